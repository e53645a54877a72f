#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"

#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/plmxml/OrvPLMXMLReader.h"

namespace
{
const int kPLMXMLError = 63;

// Looked up by the literal keys without making a text of each.
using Values = std::map<std::string, std::string, std::less<>>;

bool Present(const Values& values, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (values.count(key) != 0)
            return true;
    return false;
}

std::string FirstNonEmpty(const Values& values, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
    {
        const auto found = values.find(key);
        if (found != values.end() && !found->second.empty())
            return found->second;
    }
    return "";
}

// A name from the document that the run may use as a file of its folders.
bool IsPlainFileName(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." && name != "..";
}
} // namespace

OrvPLMXMLAsmBuilder::OrvPLMXMLAsmBuilder(OrvPLMXMLReader* reader) : mpReader(reader)
{
    mPartsById.reserve(mpReader->GetParts().size());
    mInstancesById.reserve(mpReader->GetInstances().size());
    for (const OrvPLMXMLPartRecord& part : mpReader->GetParts())
        mPartsById.emplace(part.mId, PartEntry{&part, nullptr});
    for (const OrvPLMXMLInstanceRecord& instance : mpReader->GetInstances())
        mInstancesById.emplace(instance.mId, &instance);
}

const OrvPLMXMLAsmBuilder::PartEntry* OrvPLMXMLAsmBuilder::FindPart(const std::string& id) const
{
    const auto found = mPartsById.find(id);
    return found == mPartsById.end() ? nullptr : &found->second;
}

const OrvPLMXMLInstanceRecord* OrvPLMXMLAsmBuilder::FindInstance(const std::string& id) const
{
    const auto found = mInstancesById.find(id);
    return found == mInstancesById.end() ? nullptr : found->second;
}

int OrvPLMXMLAsmBuilder::Build()
{
    int result = 1;
    if (mpReader->GetAuthor() == ORV_PLMXML_AUTHOR_TEAMCENTER)
    {
        // Its parts name CATIA documents, which this program has no node for.
        OrvMessageCatalogue::Report(kPLMXMLError, "PLMXML files written by TEAMCENTER cannot be read, their parts "
                                                  "name CATIA documents");
    }
    else if (BuildAsmNodes() == 0)
    {
        result = BuildStructure();
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        g_MasterAsmStruct.GetNode(i)->SetVisited(0);
    return result;
}

int OrvPLMXMLAsmBuilder::BuildAsmNodes()
{
    const char* context = "OrvPLMXMLAsmBuilder::BuildAsmNodes";
    // Refused before any node is made, so that a refused document adds nothing.
    int refused = 0;
    std::unordered_set<std::string_view> ids;
    ids.reserve(mpReader->GetParts().size());
    std::vector<NodeDescription> descriptions;
    descriptions.reserve(mpReader->GetParts().size());
    for (const OrvPLMXMLPartRecord& part : mpReader->GetParts())
    {
        NodeDescription& description = descriptions.emplace_back();
        MapUserData(part, description);
        if (!ids.insert(part.mId).second)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Part with id [" + part.mId + "] given twice!");
            refused = 1;
        }
        for (const std::string* name : {&description.mFileName, &description.mFileNameNew})
        {
            if (IsPlainFileName(*name) || (name == &description.mFileNameNew && *name == description.mFileName))
                continue;
            OrvMessageCatalogue::Report(kPLMXMLError, "File name >" + *name + "< of part with id [" + part.mId +
                                                          "] is no plain file name!");
            refused = 1;
        }
    }
    if (refused != 0)
        return 1;

    const int encoding = mpReader->GetEncoding();
    const bool skipMissing = OrvOpt::QuorelPLMXMLSkipMissingMetaData();
    // The same for every node: asked once, not twice per node (each asks the file system).
    const bool any = !mpReader->GetParts().empty();
    const std::string inFileDir = any ? OrvFolderTools::GetInFileDir() : std::string();
    const std::string outFileDir = any ? OrvFolderTools::GetOutFileDir() : std::string();
    size_t index = 0;
    for (const OrvPLMXMLPartRecord& part : mpReader->GetParts())
    {
        NodeDescription& description = descriptions[index++];
        const std::string& fileName = description.mFileName;
        // Held here until the structure takes it: a setter may end the run.
        std::unique_ptr<AsmNode> held;
        if (OrvStringTools::EndsWith(fileName, ".prt"))
        {
            if (description.mIsAssembly)
                held = std::make_unique<AsmNodeNXProd>(fileName);
            else
                held = std::make_unique<AsmLeafNXPart>(fileName);
        }
        else if (OrvStringTools::EndsWith(fileName, ".jt"))
        {
            held = std::make_unique<AsmLeafNXJT>(fileName);
        }
        else if (OrvStringTools::EndsWith(fileName, ".zip"))
        {
            held = std::make_unique<AsmLeafNXKinArc>(fileName);
        }
        else
        {
            OrvQuorel::Abort(
                OrvHooks::InternalError(context, __LINE__, __FILE__, "pNode == NULL, filename = >" + fileName + "<"),
                1);
            return 1;
        }
        AsmNode* node = held.get();
        node->SetId(description.mPartNumber);
        if (encoding != 1 && encoding != 2)
        {
            OrvQuorel::Abort(OrvHooks::InternalError(context, __LINE__, __FILE__, "Undefined input file encoding"), 1);
            return 1;
        }
        node->SetMetaDataEncoding(encoding);
        node->SetFilenameEncoding(encoding);
        if (!skipMissing || description.mIdentifierGiven)
            node->SetProductIdentifier(description.mPartNumber);
        if (!skipMissing || description.mLabelGiven)
            node->SetProductLabel(description.mLabel);
        if (!skipMissing || description.mRevisionGiven)
            node->SetProductRevision(description.mRevision);
        if (!skipMissing || description.mDefinitionGiven)
            node->SetProductDefinition(description.mDefinition);
        if (!skipMissing || description.mDescriptionGiven)
            node->SetProductDescription(description.mDescription);
        node->SetExternalName(fileName, 0);
        node->SetExternalNameNew(description.mFileNameNew, 0);
        const std::string localName = OrvFileTools::GetOutFileName(fileName);
        const std::string component = OrvStringTools::ToLower(description.mIsComponent);
        if (component == "true" || component == "yes" || component == "1")
            node->SetIsComponent(1);
        node->SetLocalname(localName);
        node->SetFilename(outFileDir + localName);
        node->SetExternalPath(inFileDir, 0);
        node->SetExternalPathNew(inFileDir, 0);
        const auto nodeType = part.mUserValues.find("ORV_NODETYPE");
        if (nodeType != part.mUserValues.end())
            node->SetPLMXMLNodeType(nodeType->second);
        for (const auto& [name, attribute] : description.mMetaAttributes)
            node->AddMetaAttribute(attribute);
        for (const auto& [name, attribute] : description.mPhysMetaAttributes)
            node->AddPhysMetaAttribute(attribute);
        g_MasterAsmStruct.AppendNode(held.release());
        mPartsById[part.mId].node = node;
    }
    return 0;
}

void OrvPLMXMLAsmBuilder::MapUserData(const OrvPLMXMLPartRecord& part, NodeDescription& description)
{
    const char* context = "OrvPLMXMLAsmBuilder::MapUserData";
    const Values& values = part.mUserValues;
    const std::string& name = part.mName;
    description.mFileName = part.mLocation;
    // What this program writes names the part's file in "Product File Name";
    // its Representation names a JT of it.
    const std::string ownFileName = FirstNonEmpty(values, {"Product File Name::", "Product File Name"});
    if (mpReader->GetAuthor() == ORV_PLMXML_AUTHOR_OWN && !ownFileName.empty())
        description.mFileName = ownFileName;

    description.mPartNumber = FirstNonEmpty(values, {"Product Identifier::", "Product Identifier", "PartNumber"});
    if (description.mPartNumber.empty())
        description.mPartNumber = name;
    description.mIdentifierGiven = Present(values, {"PartNumber", "Product Identifier", "Product Identifier::"});
    if (description.mFileName.empty())
        description.mFileName = ownFileName.empty() ? name : ownFileName;
    description.mFileNameNew = FirstNonEmpty(values, {"Product File Name New::", "Product File Name New"});
    if (description.mFileNameNew.empty())
        description.mFileNameNew = description.mFileName;
    description.mLabel = FirstNonEmpty(values, {"Nomenclature", "Product Label", "Product Label::"});
    if (description.mLabel.empty())
        description.mLabel = description.mPartNumber;
    description.mLabelGiven = Present(values, {"Nomenclature", "Product Label", "Product Label::"});
    description.mRevision = FirstNonEmpty(values, {"Product Revision", "Product Revision::"});
    description.mRevisionGiven = Present(values, {"Product Revision", "Product Revision::"});
    description.mDefinition = FirstNonEmpty(values, {"Product Definition", "Product Definition::"});
    description.mDefinitionGiven = Present(values, {"Product Definition", "Product Definition::"});
    description.mDescription = FirstNonEmpty(values, {"Product Description", "Product Description::"});
    description.mDescriptionGiven = Present(values, {"Product Description", "Product Description::"});
    description.mIsComponent = FirstNonEmpty(values, {"Product Is Component", "Product Is Component::"});
    description.mIsAssembly = part.mType == "assembly";

    // Teamcenter documents are refused before any node is made.
    if (!part.mRevisionRef.empty())
        return;
    const int encoding = mpReader->GetEncoding();
    for (const auto& [key, value] : values)
    {
        // User properties come back as user properties, physical ones as
        // physical ones, so that a document written again is the same.
        int metaType = ORV_META_TYPE_PRODUCT_USER_PROPERTY;
        std::string attributeName;
        if (key.rfind("USERPROP::", 0) == 0)
        {
            attributeName = key.substr(10);
        }
        else if (key.rfind("USERPROP_DELETE::", 0) == 0)
        {
            attributeName = key;
            metaType = ORV_META_TYPE_UNDEFINED;
        }
        else if (key.rfind("PHYSPROP::", 0) == 0)
        {
            attributeName = key.substr(10);
            metaType = ORV_META_TYPE_PRODUCT_PHYS_PROPERTY;
        }
        else
        {
            continue;
        }
        int type = ORV_VALUE_TYPE_STRING;
        const auto typeFound = part.mUserValueTypes.find(key);
        if (typeFound == part.mUserValueTypes.end())
            OrvQuorel::Output("Missing attribute type for attr >" + key + "<", "", ORV_OUT_WARNING);
        else
            type = typeFound->second;
        const auto categoryFound = part.mUserValueCategories.find(key);
        if (encoding != 1 && encoding != 2)
        {
            OrvQuorel::Abort(OrvHooks::InternalError(context, __LINE__, __FILE__, "Undefined input file encoding"), 1);
            return;
        }
        auto attribute = std::make_shared<OrvMetaAttribute>(attributeName, value, encoding, type, metaType);
        attribute->SetCategory(categoryFound == part.mUserValueCategories.end() ? "" : categoryFound->second);
        if (attribute->Validate() == 0)
            continue;
        if (metaType == ORV_META_TYPE_PRODUCT_PHYS_PROPERTY)
            description.mPhysMetaAttributes[attributeName] = attribute;
        else
            description.mMetaAttributes[attributeName] = attribute;
    }
    if (OrvRunState::GetCustMode() == 1 && !description.mPartNumber.empty() &&
        description.mFileName == description.mFileNameNew && !OrvStringTools::EndsWith(description.mFileName, "prt") &&
        !OrvStringTools::EndsWith(description.mFileName, "jt"))
    {
        OrvQuorel::DebugOutput(context, "Inappropriate file name >" + description.mFileName + "<, using partnumber >" +
                                            description.mPartNumber + "< for filename");
        description.mFileName = description.mPartNumber + ".prt";
        description.mFileNameNew = description.mFileName;
    }
}

int OrvPLMXMLAsmBuilder::BuildStructure()
{
    std::vector<const OrvPLMXMLInstanceRecord*> roots;
    for (const OrvPLMXMLInstanceRecord& instance : mpReader->GetInstances())
        if (instance.mIsRoot)
            roots.push_back(&instance);
    if (roots.empty())
    {
        OrvQuorel::PrintSevereWarning("No root instance found in document!");
        return 1;
    }
    for (const OrvPLMXMLInstanceRecord* root : roots)
        BuildLinks(root->mPartRef);
    return 0;
}

AsmLink* OrvPLMXMLAsmBuilder::MakeLink(const OrvPLMXMLInstanceRecord& instance, AsmNode* father, AsmNode* child)
{
    auto* link = new AsmLink(father, child, 1);
    const bool transpose = mTransposeRotation;
    double rotation[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            (transpose ? rotation[j][i] : rotation[i][j]) = instance.mRotation[3 * i + j];
    link->SetTransformation(rotation, instance.mTranslation, 1.0);
    link->SetInstanceName(instance.mDescription);
    link->SetExtInstanceName(instance.mDescription);
    SetCatiaOccurrenceName(instance, link);
    return link;
}

void OrvPLMXMLAsmBuilder::SetCatiaOccurrenceName(const OrvPLMXMLInstanceRecord& instance, AsmLink* link)
{
    const auto found = instance.mUserValues.find("catiaOccurrenceName");
    if (found == instance.mUserValues.end() || found->second.empty())
        return;
    link->SetInstanceName(found->second);
    link->SetExtInstanceName(found->second);
}

// Depth first along the instance refs, with the path on a stack of its own
// so that deep assemblies need no deep recursion. Each part's children are
// linked once; a failure stops the rest of the part and of every part on
// the path above it.
int OrvPLMXMLAsmBuilder::BuildLinks(const std::string& partId)
{
    struct Frame
    {
        AsmNode* node;
        const OrvPLMXMLPartRecord* part;
        size_t next;
    };
    const PartEntry* rootEntry = FindPart(partId);
    const OrvPLMXMLPartRecord* rootPart = rootEntry != nullptr ? rootEntry->part : nullptr;
    AsmNode* rootNode = rootEntry != nullptr ? rootEntry->node : nullptr;
    if (rootNode == nullptr || rootPart == nullptr)
    {
        OrvMessageCatalogue::Report(kPLMXMLError, "Node with id [" + partId + "] not found!");
        return 1;
    }
    if (rootNode->IsVisited() != 0)
        return 0;
    mTransposeRotation = OrvSystemTools::TestSwitchIsSetTo("TransposePLMXMLRotationInput") != 0;
    std::vector<Frame> path = {{rootNode, rootPart, 0}};
    std::unordered_set<AsmNode*> onPath = {rootNode};
    int result = 0;
    while (!path.empty())
    {
        Frame& frame = path.back();
        if (result != 0 || frame.next >= frame.part->mInstanceRefs.size())
        {
            frame.node->SetVisited(1);
            onPath.erase(frame.node);
            path.pop_back();
            continue;
        }
        const std::string& instanceId = frame.part->mInstanceRefs[frame.next++];
        const OrvPLMXMLInstanceRecord* instance = FindInstance(instanceId);
        if (instance == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Instance with id [" + instanceId + "] not found!");
            result = 1;
            continue;
        }
        const PartEntry* childEntry = FindPart(instance->mPartRef);
        if (childEntry == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Part with id [" + instance->mPartRef + "] not found!");
            result = 1;
            continue;
        }
        const OrvPLMXMLPartRecord* childPart = childEntry->part;
        AsmNode* child = childEntry->node;
        if (child == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Child node with id [" + childPart->mId + "] not found!");
            result = 1;
            continue;
        }
        if (onPath.count(child) != 0)
        {
            // A part placed inside itself would make the structure endless.
            OrvMessageCatalogue::Report(kPLMXMLError, "Instance with id [" + instanceId + "] places part [" +
                                                          childPart->mId + "] inside itself!");
            result = 1;
            continue;
        }
        MakeLink(*instance, frame.node, child);
        if (child->IsVisited() == 0)
        {
            path.push_back({child, childPart, 0});
            onPath.insert(child);
        }
    }
    return result;
}
