// The importer's frame and the building of the master structure: root
// products, lookups by id, nodes, links and meta attributes.
#include "formats/xpdm/OrvXPDMImport.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xpdm/OrvXPDMFile.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

namespace
{
const char* const kUnset = "<ORV_UNSET_STRING>";
const char* const kSource = "OrvXPDMImport";

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerChar(c);
    return text;
}

bool SameNameIgnoringCase(std::string_view name, const std::string& wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (LowerChar(name[i]) != LowerChar(wanted[i]))
            return false;
    return true;
}

void Debug(const std::string& text)
{
    OrvQuorel::DebugOutput("", text);
}

// Ids in "rootRefs" are separated by white space of any length; XML turns
// line breaks in an attribute into blanks.
std::vector<std::string> SplitOnWhiteSpace(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos)
            break;
        const size_t end = text.find_first_of(" \t\r\n", start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return pieces;
}
} // namespace

std::unordered_set<const OrvXMLEntity*> OrvXPDMImport::smProcessed;
int OrvXPDMImport::smDummyPartNumber = 0;
int OrvXPDMImport::smDummyNodeCount = 0;
int OrvXPDMImport::smTraceIndent = 0;

OrvXPDMImport::OrvXPDMImport() : mRepInstanceId(kUnset) {}

OrvXPDMImport::~OrvXPDMImport() = default;

OrvSpecImport* OrvXPDMImport::Create()
{
    return new OrvXPDMImport();
}

bool OrvXPDMImport::IsXPDMFileName(const std::string& fileName)
{
    return OrvStringTools::EndsWith(fileName, "xpdm", true);
}

void OrvXPDMImport::SwitchOptions()
{
    OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelAssembleInstanceName);
    if (option != nullptr && !option->IsSet())
        option->SwitchValue("XPDM");
}

std::string OrvXPDMImport::ProductTypeAsString(int type)
{
    switch (type)
    {
    case 0: return "<standard>";
    case 1: return "<3DPart>";
    default: return "<undefined>";
    }
}

void OrvXPDMImport::ResetForTests()
{
    smProcessed.clear();
    smDummyPartNumber = 0;
    smDummyNodeCount = 0;
    smTraceIndent = 0;
    OrvXPDMFile::Reset();
}

std::string OrvXPDMImport::Indent()
{
    return OrvStringTools::FillUp("", smTraceIndent, true, ' ');
}

void OrvXPDMImport::IndentMore()
{
    smTraceIndent += 2;
}

void OrvXPDMImport::IndentLess()
{
    if (smTraceIndent > 1)
        smTraceIndent -= 2;
}

void OrvXPDMImport::DebugIndented(std::initializer_list<std::string_view> pieces)
{
    // The line still counts when it is not written, but its text is only
    // joined when it is.
    if (!OrvQuorel::DebugLineIsWritten())
    {
        OrvQuorel::DebugOutput("", std::string());
        return;
    }
    std::string text = Indent();
    for (std::string_view piece : pieces)
        text += piece;
    OrvQuorel::DebugOutput("", text);
}

void OrvXPDMImport::InternalError(const char* method, int line, const std::string& text)
{
    OrvQuorel::Abort(OrvStringTools::InternalError(method, line, kSource, text), 1);
}

std::string OrvXPDMImport::ToProgram(const std::string& text) const
{
    if (mpTree != nullptr && mpTree->GetEncoding() == 2)
        return text;
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            result += c;
            continue;
        }
        result += static_cast<char>(0xC0 | (byte >> 6));
        result += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return result;
}

bool OrvXPDMImport::IgnoreMissingFiles()
{
    if (mIgnoreMissingFiles < 0 || !mHoldSettings)
        mIgnoreMissingFiles = OrvOpt::QuorelIgnoreMissingRep3DFile() ? 1 : 0;
    return mIgnoreMissingFiles != 0;
}

const std::string& OrvXPDMImport::NewFileNameConfig()
{
    if (!mHasNewFileNameConfig || !mHoldSettings)
    {
        mNewFileNameConfig = OrvOpt::NewFileNameConfig();
        mHasNewFileNameConfig = true;
    }
    return mNewFileNameConfig;
}

const std::string& OrvXPDMImport::WorkingDir()
{
    if (!mHasWorkingDir || !mHoldSettings)
    {
        mWorkingDir = OrvRunState::GetWorkingDir(0);
        mHasWorkingDir = true;
    }
    return mWorkingDir;
}

void OrvXPDMImport::CheckPlainFileName(const std::string& name, const std::string& what) const
{
    bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            plain = false;
    if (!plain)
        OrvQuorel::Abort("XPDM input names the file >" + name + "< for " + what +
                             ", which is no plain file name; no part is changed",
                         1);
}

// ---------------------------------------------------------------------------
// The run of one import

void OrvXPDMImport::ReadFile(const std::string& fileName)
{
    if (g_MasterAsmStruct.GetNumNodes() > 0)
        return;
    const std::string what = "scanning  the master structure (XPDM input file)";
    OrvQuorel::PrintInfoForced("Start    " + what);
    OrvXPDMFile* file = OrvXPDMFile::GetInstance();
    file->Open(fileName, fileName + ".modified.xml");
    file->Read();
    mpTree = file->GetRoot();
    if (mpTree == nullptr)
    {
        InternalError("OrvXPDMImport::ReadFile", __LINE__, "Empty internal XML data");
        return;
    }
    OrvQuorel::Print("Finished " + what);
    CreateAsmStruct();
    PostProcess();
}

int OrvXPDMImport::CreateAsmStruct()
{
    if (g_MasterAsmStruct.GetNumNodes() > 0)
        InternalError("OrvXPDMImport::CreateAsmStruct", __LINE__, "Asm is not empty");
    OrvQuorel::PrintInfoForced("Start    to set up the master structure");
    ReadProductStructure();
    g_MasterAsmStruct.FilterNodes();
    OrvQuorel::PrintInfoForced("Finished to set up the master structure");
    g_MasterAsmStruct.Dump(1);
    return 0;
}

void OrvXPDMImport::ReadProductStructure()
{
    struct HoldSettings
    {
        OrvXPDMImport& import;
        explicit HoldSettings(OrvXPDMImport& owner) : import(owner)
        {
            import.mIgnoreMissingFiles = -1;
            import.mHasNewFileNameConfig = false;
            import.mHasWorkingDir = false;
            import.mHoldSettings = true;
        }
        ~HoldSettings() { import.mHoldSettings = false; }
    } hold(*this);
    IndentMore();
    int rootCount = 0;
    // Queried anew, not kept.
    ElementList structures;
    Fill(structures, "/XPDMXML/ProductStructure");
    // The node indexes are sized for all products at once (a product and its
    // geometry each have a node): growing them rehashes every entry.
    Fill(mProducts, "/XPDMXML/ProductStructure/Product");
    const size_t nodes = 2 * mProducts.elements.size();
    mNodeById.reserve(nodes);
    mNodeByName.reserve(nodes);
    mProductNodes.reserve(mProducts.elements.size());
    smProcessed.reserve(smProcessed.size() + mProducts.elements.size());
    for (OrvXMLEntity* structure : structures.elements)
    {
        // Without "rootRefs" there is no root: the XML layer's placeholder
        // text must not read as an id.
        const std::string refs = structure->HasAttr("rootRefs") ? structure->GetAttrVal("rootRefs") : std::string();
        const std::vector<std::string> ids = SplitOnWhiteSpace(refs);
        rootCount = static_cast<int>(ids.size());
        for (const std::string& id : ids)
        {
            DebugIndented({"Processing rootRefId >", id, "<"});
            ReadProduct(id);
        }
    }
    CreateDirectLinks();
    const int roots = g_MasterAsmStruct.GetNumRootNodes();
    if (roots != rootCount)
    {
        g_MasterAsmStruct.Dump(1);
        OrvQuorel::Print("XPDM ProductStructure indicates >" + std::to_string(rootCount) +
                             "< root nodes (rootRefs), but the internally built structure has >" +
                             std::to_string(roots) + "< nodes",
                         "", ORV_OUT_WARNING);
    }
    IndentLess();
}

void OrvXPDMImport::ReadProduct(const std::string& id)
{
    OrvXMLEntity* product = FindProductEntity(id);
    if (product == nullptr)
    {
        InternalError("OrvXPDMImport::ReadProduct", __LINE__, "Did not find <Product> entity with ID >" + id + "<");
        return;
    }
    ReadProduct(product);
}

// ---------------------------------------------------------------------------
// Element lists and lookups

void OrvXPDMImport::Fill(ElementList& list, const char* path)
{
    if (list.loaded != 0)
        return;
    list.loaded = 1;
    if (mpTree == nullptr)
        return;
    // The elements whose whole path equals the path, letter case ignored, in
    // document order: found by walking down the path's names from the roots,
    // which visits elements of one depth in document order, instead of
    // testing the path of every element of the document.
    const std::vector<std::string> names = OrvStringTools::TokenizeToVector(path, "/", 1);
    std::vector<OrvXMLEntity*> level;
    for (OrvXMLEntity* root : mpTree->GetRootEntities())
        if (root != nullptr && !names.empty() && SameNameIgnoringCase(root->GetNameView(), names[0]))
            level.push_back(root);
    for (size_t depth = 1; depth < names.size(); ++depth)
    {
        std::vector<OrvXMLEntity*> next;
        for (OrvXMLEntity* element : level)
            for (OrvXMLEntity* child : element->GetChildren())
                if (child != nullptr && SameNameIgnoringCase(child->GetNameView(), names[depth]))
                    next.push_back(child);
        level.swap(next);
    }
    list.elements = std::move(level);
}

const std::vector<OrvXMLEntity*>& OrvXPDMImport::Matches(ElementList& list, const char* path, const char* key,
                                                         const std::string& text)
{
    if (!list.indexed)
    {
        list.indexed = true;
        Fill(list, path);
        // One pass over the elements instead of one per lookup; an element
        // without the key text is reported here, once.
        const bool byId = std::string(key) == "id";
        list.byKey.reserve(list.elements.size());
        for (OrvXMLEntity* element : list.elements)
        {
            if (byId)
            {
                if (element->HasAttr("id"))
                    list.byKey[element->GetAttrVal("id")].push_back(element);
            }
            else
            {
                list.byKey[element->GetChildCData(key, 0)].push_back(element);
            }
        }
    }
    static const std::vector<OrvXMLEntity*> kNone;
    const auto found = list.byKey.find(text);
    return found == list.byKey.end() ? kNone : found->second;
}

OrvXMLEntity* OrvXPDMImport::FindById(ElementList& list, std::unordered_map<std::string, OrvXMLEntity*>& byId,
                                      const char* path, const std::string& id)
{
    if (!list.indexed)
    {
        list.indexed = true;
        Fill(list, path);
        byId.reserve(list.elements.size());
        for (OrvXMLEntity* element : list.elements)
        {
            // An element without "id" cannot be referred to; of two with the
            // same id the later one counts.
            if (element->HasAttr("id"))
                byId[element->GetAttrVal("id")] = element;
        }
    }
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

OrvXMLEntity* OrvXPDMImport::FindFileEntity(const std::string& id)
{
    return FindById(mFiles, mFileById, "/XPDMXML/File", id);
}

OrvXMLEntity* OrvXPDMImport::FindProductEntity(const std::string& id)
{
    return FindById(mProducts, mProductById, "/XPDMXML/ProductStructure/Product", id);
}

std::string OrvXPDMImport::GetIdAttribute(OrvXMLEntity* element)
{
    if (element == nullptr)
        return std::string();
    // A missing id is empty here, after the XML layer's DEBUG line: its
    // placeholder text must not become a node id or a name.
    const std::string value = element->GetAttrVal("id");
    return element->HasAttr("id") ? value : std::string();
}

std::string OrvXPDMImport::GetIDChild(OrvXMLEntity* element)
{
    return element == nullptr ? std::string() : element->GetChildCData("ID", 0);
}

// ---------------------------------------------------------------------------
// Nodes and links

std::string OrvXPDMImport::GetNewProductFileName(const std::string& identifier, OrvXMLEntity* product)
{
    std::string result = identifier + ".CATProduct";
    const std::string& pattern = NewFileNameConfig();
    if (pattern == "<ID>")
        return result;
    if (OrvFileTools::FileExistsInDir(result, WorkingDir()) != 0)
        return result;
    result.clear();
    std::string field;
    bool inField = false;
    for (char c : pattern)
    {
        if (c == '<')
        {
            field.clear();
            inField = true;
        }
        else if (c == '>')
        {
            inField = false;
            std::string value;
            if (product != nullptr)
                if (OrvXMLEntity* child = product->GetUniqueChild(field))
                    value = ToProgram(child->GetAttrValIfPresent(OrvXMLEntity::kCDataAttr));
            if (value.empty() && field == "ID")
                value = identifier;
            result += value;
        }
        else if (inField)
        {
            field += c;
        }
        else
        {
            result += c;
        }
    }
    result += ".CATProduct";
    OrvQuorel::DebugOutput(
        "", "Using the configured file name >" + result + "< (new CATProduct for <product> >" + identifier + "< )",
        "as per option -NewFileNameConfig=" + pattern);
    return result;
}

AsmNode* OrvXPDMImport::CreateNode(const std::string& fileName, const std::string& refId, const std::string& identifier)
{
    const bool geometry = mProductType == 0 && OrvStringTools::EndsWith(fileName, "CATPart", true);
    const std::string nodeId = geometry ? refId + "___" + fileName : refId;
    if (mRepInstanceId != kUnset)
    {
        const auto [entry, added] = mInstanceNames.try_emplace(mRepInstanceId);
        if (!added)
            mInstanceNamesByFile[entry->second].erase(mRepInstanceId);
        entry->second = fileName;
        mInstanceNamesByFile[fileName].insert(mRepInstanceId);
    }
    const auto existing = mNodeById.find(nodeId);
    if (existing != mNodeById.end())
    {
        DebugIndented({"Node for >", nodeId, "< already exists, do not recreate. fileName = >", fileName, "<"});
        return existing->second;
    }
    std::string effective = fileName;
    std::string lowerName = LowerAscii(fileName);
    if (mNodeByName.count(lowerName) != 0)
    {
        effective = OrvFileTools::AddPostfix(fileName, "___" + nodeId);
        lowerName = LowerAscii(effective);
        OrvQuorel::Print("Node for >" + nodeId + "< does NOT YET exist, but node for >" + fileName + "< already exists",
                         "Using effective file name >" + effective + "< instead (but keeping the product identifier)",
                         ORV_OUT_WARNING);
    }
    CheckPlainFileName(effective, "the product id >" + refId + "<");
    DebugIndented({"Creating a node for >", effective, "<, refId = ", refId,
                   (nodeId != refId ? ", nodeId " + nodeId : std::string())});
    // The documents lie beside the input file, wherever the run was started.
    auto* node = new AsmNode(effective, WorkingDir(), 0);
    node->SetId(nodeId);
    node->SetProductIdentifier(identifier);
    if (geometry)
        node->SetMarker("ASM_NODE_XPDM_GEO_NODE_FOR_NON_3DPART", "6219.2");
    node->SetMarker(ProductTypeAsString(mProductType), "XPDM productType (#6909)");
    g_MasterAsmStruct.AppendNode(node);
    mNodeById.emplace(nodeId, node);
    mNodeByName.emplace(std::move(lowerName), node);
    return node;
}

AsmLink* OrvXPDMImport::CreateLink(AsmNode* father, AsmNode* child)
{
    DebugIndented({"Creating a link between father >", father->GetExternalName(), "< and child >",
                   child->GetExternalName(), "<"});
    return new AsmLink(father, child, 1);
}

void OrvXPDMImport::CreateDirectLinks()
{
    // A geometry node goes below the first CATProduct node in index order
    // whose id, followed by "___", begins its own id. The CATProduct nodes
    // are found by the prefixes of that id instead of by comparing every
    // pair of nodes; the links are made in the order of the pairwise walk.
    std::unordered_map<std::string, int> productIndex;
    const int count = g_MasterAsmStruct.GetNumNodes();
    // Each node's kind is asked once: it is a test of its name.
    std::vector<char> isProduct(static_cast<size_t>(count), 0);
    productIndex.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && AsmStructUtils::NodeIsA(node, 7) != 0)
        {
            isProduct[static_cast<size_t>(i)] = 1;
            productIndex.emplace(node->GetId(), i);
        }
    }
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr || isProduct[static_cast<size_t>(i)] != 0 || node->GetNumFathers() != 0)
            continue;
        const std::string& id = node->GetId();
        int best = -1;
        for (size_t at = id.find("___"); at != std::string::npos; at = id.find("___", at + 1))
        {
            const auto found = productIndex.find(id.substr(0, at));
            if (found != productIndex.end() && (best < 0 || found->second < best))
                best = found->second;
        }
        if (best >= 0)
            pairs.emplace_back(best, i);
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [productAt, geometryAt] : pairs)
    {
        AsmNode* product = g_MasterAsmStruct.GetNode(productAt);
        AsmNode* geometry = g_MasterAsmStruct.GetNode(geometryAt);
        const std::string between = " link between >" + product->GetExternalName() + "<  (id = " + product->GetId() +
                                    ") and >" + geometry->GetExternalName() + "< (id = " + geometry->GetId() + ")";
        const std::set<std::string> names = GetInstanceNames(geometry->GetExternalName());
        if (names.empty())
        {
            OrvQuorel::Print("Creating a 'direct' Rep3DAggr" + between);
            auto* link = new AsmLink(product, geometry, 1);
            link->SetMarker("ASM_LINK_IGNORE_CONTENTS", "OrvXPDMImport::CreateDirectLinks");
            continue;
        }
        for (const std::string& name : names)
        {
            OrvQuorel::Print("Creating a 'direct' Rep3DInst" + between);
            auto* link = new AsmLink(product, geometry, 1);
            link->SetMarker("ASM_LINK_IGNORE_CONTENTS", "OrvXPDMImport::CreateDirectLinks");
            OrvQuorel::Print("Setting link instance name >" + name + "<");
            link->SetExtInstanceName(name);
        }
    }
}

std::set<std::string> OrvXPDMImport::GetInstanceNames(const std::string& fileName)
{
    std::set<std::string> result;
    const auto found = mInstanceNamesByFile.find(fileName);
    if (found == mInstanceNamesByFile.end())
        return result;
    // An ID names one direct link only.
    result.swap(found->second);
    for (const std::string& key : result)
    {
        Debug("Use instance name >" + key + "< for Rep3DInst-AsmLink pointing to >" + fileName + "<");
        mInstanceNames[key] = kUnset;
    }
    return result;
}

void OrvXPDMImport::AddMetaAttributes(AsmNode* node, OrvXMLEntity* product)
{
    if (node == nullptr)
        return;
    if (product == nullptr)
    {
        InternalError("OrvXPDMImport::AddMetaAttributes", __LINE__,
                      "NULL XML <product> entity in OrvXPDMImport::AddMetaAttributes");
        return;
    }
    const int encoding = mpTree != nullptr && mpTree->GetEncoding() == 2 ? 2 : 1;
    node->SetMetaDataEncoding(encoding);
    const std::vector<OrvXMLEntity*> children = product->GetChildren();
    for (OrvXMLEntity* child : children)
    {
        if (child == nullptr)
            continue;
        std::string name;
        std::string value;
        int kind = 1;
        if (child->GetNameView() == "Property")
        {
            if (!child->HasAttr("name"))
            {
                OrvQuorel::Print("<Property> without 'name':", "", ORV_OUT_WARNING);
                child->Dump(2, 1);
                continue;
            }
            name = child->GetAttrVal("name");
            value = child->GetChildCData("Value", 1);
            kind = 2;
        }
        else
        {
            name = child->GetName();
            value = child->GetAttrValIfPresent(OrvXMLEntity::kCDataAttr);
        }
        if (name.empty())
            continue;
        auto attribute =
            std::make_shared<OrvMetaAttribute>(name, value, encoding, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
        attribute->SetPropertyOrigin(kind);
        node->AddMetaAttributePerOption(attribute);
    }
}

AsmNode* OrvXPDMImport::GetProductNode(const std::string& productId) const
{
    const auto found = mProductNodes.find(productId);
    return found == mProductNodes.end() ? nullptr : found->second;
}

void OrvXPDMImport::SetProductNode(const std::string& productId, AsmNode* node)
{
    if (node != nullptr)
        mProductNodes[productId] = node;
}
