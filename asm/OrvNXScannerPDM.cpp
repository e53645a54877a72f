/*
 * Copies the attributes of an NX object to a structure node as string-valued user properties, if
 * the option for that kind of node allows it. The option is chosen first, from isPart and the
 * node's class, and its value then decides between all attributes and none.
 */
#include "asm/OrvNXScannerPDM.h"

#include <memory>
#include <string>

#include "asm/AsmNode.h"
#include "asm/OrvMetaAttribute.h"
#include "nxwrapper/ORVNXObject.h"
#include "options/OrvOptionValue.h"

namespace
{
std::string StringOption(const std::string& name)
{
    return OrvOptionValue::Text(name);
}
} // namespace

void OrvNXScannerPDM::AddUserPropsToNode(ORVNXObject* object, AsmNode* node, int isPart)
{
    if (object == nullptr || node == nullptr)
        return;
    std::string optionName;
    // For a broken link's component the node's class is not asked. Otherwise the first matching
    // class decides, and a node of no listed class keeps the name empty and gets nothing.
    if (isPart == 0)
        optionName = "QuorelMetaDataAddtlPropsBrokenComp";
    else if (node->HasClassId(ASMNODE_LEAF_NXPART) != 0)
        optionName = "QuorelMetaDataAddtlPropsPart";
    else if (node->HasClassId(ASMNODE_NXPROD) != 0)
        optionName = "QuorelMetaDataAddtlPropsProduct";
    else if (node->HasClassId(ASMNODE_LEAF_NXDRW) != 0)
        optionName = "QuorelMetaDataAddtlPropsDraw";
    // Only "*" reads anything; a list of names is not a selection.
    if (optionName.empty() || StringOption(optionName) != "*")
        return;
    for (const auto& entry : object->GetAttributeNames())
    {
        const std::string& name = entry.first;
        if (name.empty() || name == "PARTNUMBER" || name == "NOMENCLATURE" || name == "REVISION")
            continue;
        node->AddMetaAttribute(std::make_shared<OrvMetaAttribute>(
            name, object->GetAttributeAsString(name), 2, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_PRODUCT_USER_PROPERTY));
    }
}
