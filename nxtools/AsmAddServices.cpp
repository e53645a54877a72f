/*
 * Inserts one open part into another as a component with an identity transform, and names it by
 * the child's part number or, failing that, by its file. Missing input or a failed insertion
 * aborts the run.
 */
#include "nxtools/AsmAddServices.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXTransform.h"
#include "options/OrvOptionValue.h"

ORVNXComponent* AsmAddServices::AddComponent(ORVNXPart* father, ORVNXPart* child)
{
    const char* const name = "AsmAddServices::AddComponent";
    if (father == nullptr || child == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + name, 1);
        return nullptr;
    }
    ORVNXComponentAssembly* assembly = father->GetComponentAssembly();
    if (assembly == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error II in ") + name, 1);
        return nullptr;
    }
    ORVNXTransform identity;
    // Set on the assembly before the insertion below, which takes no reference set name of its
    // own.
    assembly->SetInsertionRefsetName(OrvOpt::QuorelInsertionRefsetNameProduct());
    // The placeholder of an unset part number must not become the
    // component's name in the saved file: the file's base name stands in.
    const std::string path = OrvNXPDMTools::GetFullPath(child);
    // One element longer than the limit and filled with zeros, so that a text of full length still
    // ends in a zero.
    std::vector<char> buffer(ORVNXObject::kMaxAttrValueBuffer + 1, '\0');
    std::string componentName = child->GetPartNumberC(buffer.data()) == 1 ? buffer.data() : "";
    // Catches both a part number that is not set and one that is set but empty.
    if (componentName.empty())
        componentName = OrvFileTools::GetBaseName(path);
    ORVNXComponent* component = assembly->AddComponent(path.c_str(), identity, componentName.c_str(), "");
    if (component == nullptr)
        OrvQuorel::Abort(std::string("Internal error III in ") + name, 1);
    return component;
}
