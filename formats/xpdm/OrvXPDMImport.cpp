// The importer's frame and the building of the master structure: root
// products, lookups by id, nodes, links and meta attributes.
#include "formats/xpdm/OrvXPDMImport.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmMetaRouting.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "formats/xpdm/OrvXPDMFile.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

namespace
{
const char* const kUnset = "<ORV_UNSET_STRING>";

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text in lower case into out.
const std::string& LowerAscii(std::string_view text, std::string& out)
{
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = LowerChar(text[i]);
    return out;
}

const std::string kEmpty;

// A key text of the document with its hash, for a pass over a list.
struct Key
{
    std::string_view text;
    uint32_t hash = 0;
    bool used = false;
};
// How many keys ahead a pass asks for their entries.
constexpr size_t kAhead = 16;

void Debug(const std::string& text)
{
    OrvQuorel::DebugOutput(kEmpty, text);
}

} // namespace

OrvXPDMImport::Statics OrvXPDMImport::smState;

OrvXPDMImport::OrvXPDMImport() : mRepInstanceId(kUnset) {}

OrvXPDMImport::~OrvXPDMImport() = default;

OrvSpecImport* OrvXPDMImport::Create()
{
    return new OrvXPDMImport();
}

bool OrvXPDMImport::IsXPDMFileName(const std::string& fileName)
{
    return OrvStringTools::EndsWith(fileName, "xpdm", false);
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

std::string OrvXPDMImport::Indent()
{
    return OrvStringTools::FillUp("", smState.traceIndent, true, ' ');
}

void OrvXPDMImport::IndentMore()
{
    smState.traceIndent += 2;
}

void OrvXPDMImport::IndentLess()
{
    if (smState.traceIndent > 1)
        smState.traceIndent -= 2;
}

bool OrvXPDMImport::DebugIsWritten()
{
    return OrvQuorel::DebugLineIsWritten();
}

void OrvXPDMImport::DropDebugLine()
{
    // Callers have asked already: the line only keeps its number, its
    // heartbeat and its hook, as any DEBUG line that no log takes.
    OrvQuorel::ConsoleOutput(kEmpty, kEmpty, ORV_OUT_DEBUG);
}

void OrvXPDMImport::DebugIndented(std::initializer_list<std::string_view> pieces)
{
    // The line still counts when it is not written, but its text is only
    // joined when it is.
    if (!OrvQuorel::DebugLineIsWritten())
    {
        DropDebugLine();
        return;
    }
    std::string text = Indent();
    for (std::string_view piece : pieces)
        text += piece;
    OrvQuorel::DebugOutput(kEmpty, text);
}

void OrvXPDMImport::InternalError(const char* method, int line, const std::string& text)
{
    OrvQuorel::Abort(OrvStringTools::InternalError(method, line, __FILE__, text), 1);
}

std::string OrvXPDMImport::ToProgram(std::string_view text) const
{
    std::string result;
    return std::string(ToProgram(text, result));
}

std::string_view OrvXPDMImport::ToProgram(std::string_view text, std::string& scratch) const
{
    if (mpDocument != nullptr && mpDocument->GetEncoding() == 2)
        return text;
    scratch.clear();
    scratch.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            scratch += c;
            continue;
        }
        scratch += static_cast<char>(0xC0 | (byte >> 6));
        scratch += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return scratch;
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

const AsmMetaRouting& OrvXPDMImport::Routing()
{
    if (!mHoldSettings)
        return AsmMetaRouting::FromOption();
    if (!mRouting)
        mRouting = std::make_unique<AsmMetaRouting>(AsmMetaRouting::FromOption());
    return *mRouting;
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

bool OrvXPDMImport::IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // One pass over the name for every character a plain name may not hold.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

void OrvXPDMImport::RefuseFileName(const std::string& name, const std::string& what)
{
    // Control characters are shown as the document would write them: the
    // line stays one line.
    std::string shown;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
        {
            shown += c;
            continue;
        }
        static const char kHex[] = "0123456789ABCDEF";
        shown += "&#x";
        if (byte >= 0x10)
            shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
        shown += ';';
    }
    OrvQuorel::Abort("XPDM input names the file >" + shown + "< for " + what +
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
    mInputFile = fileName;
    OrvXPDMFile* file = OrvXPDMFile::GetInstance();
    file->Open(fileName, fileName + ".modified.xml");
    file->Read();
    mpDocument = file->GetRoot();
    if (mpDocument == nullptr)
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
            import.mRouting.reset();
            import.mProductFolder.clear();
            import.mProductFolderChecks = 0;
            import.mProductFolderListed = false;
            import.mProductFolderNames = OrvXPDMTextIndex();
            import.mHoldSettings = true;
        }
        ~HoldSettings() { import.mHoldSettings = false; }
    } hold(*this);
    IndentMore();
    int rootCount = 0;
    static const std::vector<Element> kNoElements;
    const std::vector<Element>& structures =
        mpDocument != nullptr ? mpDocument->GetList(OrvXPDMDocument::kStructures) : kNoElements;
    // The node indexes are sized for all products at once (a product and its
    // geometry each have a node): growing them rehashes every entry.
    const size_t products = mpDocument != nullptr ? mpDocument->GetList(OrvXPDMDocument::kProducts).size() : 0;
    mNodeById.Reserve(2 * products);
    mNodeByName.Reserve(2 * products);
    const size_t representations = mpDocument != nullptr ? mpDocument->GetList(OrvXPDMDocument::kRep3DInsts).size() : 0;
    mInstanceNameIndex.Reserve(representations);
    mInstanceFileIndex.Reserve(representations);
    mSlotByKey.Reserve(2 * products);
    mNodesMade.reserve(2 * products);
    mSlots.reserve(2 * products);
    g_MasterAsmStruct.ReserveNodes(static_cast<size_t>(g_MasterAsmStruct.GetNumNodes()) + 2 * products);
    for (Element structure : structures)
    {
        // One blank between two ids: a second blank gives an empty id, which
        // names no product and ends the run. A missing "rootRefs" reads as
        // the XML layer's placeholder text, the one id that is not found.
        const bool given = mpDocument->HasAttr(structure, "rootRefs");
        const std::string refs = mpDocument->GetAttrVal(structure, "rootRefs");
        const std::vector<std::string> ids =
            given ? OrvStringTools::TokenizeToVector(refs, " ", 0) : std::vector<std::string>{refs};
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
    const Element product = FindProductEntity(id);
    if (product == kNone)
    {
        InternalError("OrvXPDMImport::ReadProduct", __LINE__, "Did not find <Product> entity with ID >" + id + "<");
        return;
    }
    ReadProduct(product);
}

void OrvXPDMImport::SetProductNode(uint32_t slot, AsmNode* node)
{
    if (node != nullptr && slot != kNone)
        mSlots[slot].productNode = node;
}

AsmNode* OrvXPDMImport::ProductNodeOf(uint32_t slot, std::string_view id) const
{
    if (slot != kNone && mSlots[slot].productNode != nullptr)
        return mSlots[slot].productNode;
    std::string scratch;
    return g_MasterAsmStruct.FindNodeById(std::string(ToProgram(id, scratch)));
}

// ---------------------------------------------------------------------------
// Element lists and lookups

uint32_t OrvXPDMImport::SlotFor(std::string_view key, uint32_t hash)
{
    bool added = false;
    const uint32_t slot = mSlotByKey.Insert(key, hash, static_cast<uint32_t>(mSlots.size()), added);
    if (added)
        mSlots.emplace_back();
    return slot;
}

uint32_t OrvXPDMImport::FindSlot(std::string_view key) const
{
    if (mLastSlot != kNone && key == mLastKey)
        return mLastSlot;
    const uint32_t found = mSlotByKey.Find(key);
    if (found == OrvXPDMTextIndex::kNone)
        return kNone;
    mLastKey.assign(key);
    mLastSlot = found;
    return mLastSlot;
}

void OrvXPDMImport::IndexKeyedList(KeyedList list)
{
    static const OrvXPDMDocument::List kLists[kKeyedListCount] = {
        OrvXPDMDocument::kProductInsts, OrvXPDMDocument::kRep3DAggrs, OrvXPDMDocument::kRep3DInsts,
        OrvXPDMDocument::kRep3Ds};
    KeyedTable& table = mKeyed[list];
    table.indexed = true;
    // One pass over the elements instead of one per lookup; an element
    // without the key text is reported here, once.
    const std::vector<Element>& elements = mpDocument->GetList(kLists[list]);
    std::vector<uint32_t> slotOf(elements.size(), kNone);
    // The keys first, then their slots: the slots' entries are asked for
    // ahead of their look-ups.
    std::vector<Key> keys(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (i + kAhead / 4 < elements.size())
            mpDocument->Prefetch(elements[i + kAhead / 4]);
        const Element element = elements[i];
        Key& key = keys[i];
        if (list == kRepsById)
        {
            if (!mpDocument->HasAttr(element, "id"))
                continue;
            key.text = mpDocument->GetAttrIfPresent(element, "id");
        }
        else
        {
            // The key must outlive this pass: the child's text in the
            // document, or the empty text of a missing child. A missing
            // representation owner is warned of by every lookup.
            const Element child = mpDocument->GetUniqueChild(element, OrvXPDMDocument::kOwned);
            if (child != kNone)
                key.text = mpDocument->GetCData(child);
            else if (list == kInstsByOwner)
                mpDocument->GetChildCDataView(element, OrvXPDMDocument::kOwned, 0);
            else
                table.withoutOwner.push_back(element);
        }
        key.used = true;
        key.hash = OrvXPDMTextIndex::Hash(key.text);
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (i + kAhead < keys.size() && keys[i + kAhead].used)
            mSlotByKey.Prefetch(keys[i + kAhead].hash);
        if (!keys[i].used)
            continue;
        slotOf[i] = SlotFor(keys[i].text, keys[i].hash);
        ++mSlots[slotOf[i]].count[list];
    }
    // Each key's elements one after the other, in document order.
    std::vector<uint32_t> next(mSlots.size());
    uint32_t at = 0;
    for (size_t slot = 0; slot < mSlots.size(); ++slot)
    {
        mSlots[slot].begin[list] = at;
        next[slot] = at;
        at += mSlots[slot].count[list];
    }
    table.elements.resize(at);
    for (size_t i = 0; i < elements.size(); ++i)
        if (slotOf[i] != kNone)
            table.elements[next[slotOf[i]]++] = elements[i];
}

std::span<const OrvXPDMImport::Element> OrvXPDMImport::Matches(KeyedList list, std::string_view text)
{
    if (mpDocument == nullptr)
        return {};
    if (!mKeyed[list].indexed)
        IndexKeyedList(list);
    return MatchesOf(list, FindSlot(text));
}

std::span<const OrvXPDMImport::Element> OrvXPDMImport::MatchesOf(KeyedList list, uint32_t slot)
{
    if (mpDocument == nullptr)
        return {};
    if (!mKeyed[list].indexed)
        IndexKeyedList(list);
    if (slot == kNone)
        return {};
    const Slot& found = mSlots[slot];
    return std::span<const Element>(mKeyed[list].elements).subspan(found.begin[list], found.count[list]);
}

OrvXPDMImport::Element OrvXPDMImport::FindFileEntity(std::string_view id)
{
    uint32_t slot = kNone;
    return FindById(id, OrvXPDMDocument::kFiles, mFilesIndexed, &Slot::file, slot);
}

OrvXPDMImport::Element OrvXPDMImport::FindProductEntity(std::string_view id)
{
    uint32_t slot = kNone;
    return FindById(id, OrvXPDMDocument::kProducts, mProductsIndexed, &Slot::product, slot);
}

OrvXPDMImport::Element OrvXPDMImport::FindById(std::string_view id, OrvXPDMDocument::List list, bool& indexed,
                                               Element Slot::*field, uint32_t& slot)
{
    slot = kNone;
    if (mpDocument == nullptr)
        return kNone;
    if (!indexed)
    {
        indexed = true;
        // An element without "id" cannot be referred to; of two with the same
        // id the later one counts. The slots' entries are asked for ahead.
        const std::vector<Element>& elements = mpDocument->GetList(list);
        std::vector<Key> keys(elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
        {
            if (i + kAhead / 4 < elements.size())
                mpDocument->Prefetch(elements[i + kAhead / 4]);
            if (!mpDocument->HasAttr(elements[i], "id"))
                continue;
            keys[i].text = mpDocument->GetAttrIfPresent(elements[i], "id");
            keys[i].hash = OrvXPDMTextIndex::Hash(keys[i].text);
            keys[i].used = true;
        }
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (i + kAhead < keys.size() && keys[i + kAhead].used)
                mSlotByKey.Prefetch(keys[i + kAhead].hash);
            if (keys[i].used)
                mSlots[SlotFor(keys[i].text, keys[i].hash)].*field = elements[i];
        }
    }
    slot = FindSlot(id);
    return slot == kNone ? kNone : mSlots[slot].*field;
}

std::string OrvXPDMImport::GetIdAttribute(Element element) const
{
    return std::string(IdOf(element));
}

std::string_view OrvXPDMImport::IdOf(Element element) const
{
    if (element == kNone || mpDocument == nullptr)
        return std::string_view();
    if (mpDocument->HasAttr(element, "id"))
        return mpDocument->GetAttrIfPresent(element, "id");
    // A missing id reads as the XML layer's placeholder text, with its DEBUG
    // line. No element without an id is found by an id, so the text shows
    // only in lines about the element.
    const std::string placeholder = mpDocument->GetAttrVal(element, "id");
    if (mMissingId != placeholder)
        mMissingId = placeholder;
    return mMissingId;
}

std::string OrvXPDMImport::GetIDChild(Element element) const
{
    return std::string(IDChildOf(element));
}

std::string_view OrvXPDMImport::IDChildOf(Element element) const
{
    return element == kNone || mpDocument == nullptr ? std::string_view()
                                                     : mpDocument->GetChildCDataView(element, OrvXPDMDocument::kID, 0);
}

void OrvXPDMImport::WarnPropertyWithoutName(Element property) const
{
    OrvQuorel::Print("<Property> without 'name':", "", ORV_OUT_WARNING);
    mpDocument->Dump(property, 2, 1);
}

// ---------------------------------------------------------------------------
// Nodes and links

std::string OrvXPDMImport::GetNewProductFileName(const std::string& identifier, Element product)
{
    // A text that lost a line feed must not name the new file: the name as
    // the document gives it is built beside the result and refused.
    const std::string* identifierWithLineFeeds =
        product != kNone && mpDocument != nullptr
            ? mpDocument->GetCDataWithLineFeeds(mpDocument->FindLastChild(product, OrvXPDMDocument::kID))
            : nullptr;
    bool lostLineFeed = identifierWithLineFeeds != nullptr;
    std::string asGiven = lostLineFeed ? ToProgram(*identifierWithLineFeeds) : identifier;
    const auto refuseLostLineFeed = [&](const std::string& name)
    {
        if (lostLineFeed)
            RefuseFileName(name + ".CATProduct", "the product id >" + std::string(IdOf(product)) + "<");
    };
    std::string result = identifier + ".CATProduct";
    const std::string& pattern = NewFileNameConfig();
    if (pattern == "<ID>" || OrvFileTools::FileExistsInDir(result, WorkingDir()) != 0)
    {
        refuseLostLineFeed(asGiven);
        return result;
    }
    result.clear();
    const std::string identifierAsGiven = asGiven;
    asGiven.clear();
    lostLineFeed = false;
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
            std::string valueAsGiven;
            if (product != kNone && mpDocument != nullptr)
            {
                const Element child = mpDocument->GetUniqueChild(product, field);
                if (child != kNone)
                {
                    value = ToProgram(std::string(mpDocument->GetCData(child)));
                    const std::string* withLineFeeds = mpDocument->GetCDataWithLineFeeds(child);
                    valueAsGiven = withLineFeeds != nullptr ? ToProgram(*withLineFeeds) : value;
                    lostLineFeed = lostLineFeed || withLineFeeds != nullptr;
                }
            }
            if (value.empty() && field == "ID")
            {
                value = identifier;
                valueAsGiven = identifierAsGiven;
                lostLineFeed = lostLineFeed || identifierWithLineFeeds != nullptr;
            }
            result += value;
            asGiven += valueAsGiven;
        }
        else if (inField)
        {
            field += c;
        }
        else
        {
            result += c;
            asGiven += c;
        }
    }
    refuseLostLineFeed(asGiven);
    result += ".CATProduct";
    OrvQuorel::DebugOutput(
        "", "Using the configured file name >" + result + "< (new CATProduct for <product> >" + identifier + "< )",
        "as per option -NewFileNameConfig=" + pattern);
    return result;
}

AsmNode* OrvXPDMImport::CreateNode(const std::string& fileName, std::string_view refId, const std::string& identifier)
{
    const bool geometry = mProductType == 0 && OrvStringTools::EndsWith(fileName, "CATPart", true);
    std::string& nodeId = mNodeIdScratch;
    nodeId.assign(refId);
    if (geometry)
    {
        nodeId += "___";
        nodeId += fileName;
    }
    // The look-ups below each read an entry far apart in memory: their
    // entries are asked for at once.
    const uint32_t idHash = OrvXPDMTextIndex::Hash(nodeId);
    mNodeById.Prefetch(idHash);
    const std::string& lowerName = LowerAscii(fileName, mNameScratch);
    const uint32_t nameHash = OrvXPDMTextIndex::Hash(lowerName);
    mNodeByName.Prefetch(nameHash);
    if (mRepInstanceId != kUnset)
    {
        const uint32_t instanceHash = OrvXPDMTextIndex::Hash(mRepInstanceId);
        mInstanceNameIndex.Prefetch(instanceHash);
        const uint32_t fileHash = OrvXPDMTextIndex::Hash(fileName);
        mInstanceFileIndex.Prefetch(fileHash);
        bool added = false;
        const uint32_t name = mInstanceNameIndex.Insert(mRepInstanceId, instanceHash,
                                                        static_cast<uint32_t>(mInstanceNames.size()), added);
        if (added)
            mInstanceNames.push_back({mRepInstanceId, kNone});
        const uint32_t file =
            mInstanceFileIndex.Insert(fileName, fileHash, static_cast<uint32_t>(mInstancesOfFile.size()), added);
        if (added)
            mInstancesOfFile.emplace_back();
        mInstanceNames[name].file = file;
        mInstancesOfFile[file].push_back(name);
    }
    // Each index is searched once: the entry is made here and filled below.
    bool added = false;
    uint32_t& byId = mNodeById.Insert(nodeId, idHash, kNone, added);
    if (byId != kNone)
    {
        DebugIndented({"Node for >", nodeId, "< already exists, do not recreate. fileName = >", fileName, "<"});
        return mNodesMade[byId];
    }
    // The file name itself unless it is taken: no copy of it.
    std::string postfixed;
    const std::string* effectiveName = &fileName;
    uint32_t* byName = &mNodeByName.Insert(lowerName, nameHash, kNone, added);
    if (*byName != kNone)
    {
        postfixed = OrvFileTools::AddPostfix(fileName, "___" + nodeId);
        effectiveName = &postfixed;
        // The first node of a name stays the one found by it.
        byName = &mNodeByName.Insert(LowerAscii(postfixed, mNameScratch), kNone, added);
        OrvQuorel::Print("Node for >" + nodeId + "< does NOT YET exist, but node for >" + fileName + "< already exists",
                         "Using effective file name >" + postfixed + "< instead (but keeping the product identifier)",
                         ORV_OUT_WARNING);
    }
    const std::string& effective = *effectiveName;
    CheckPlainFileName(effective, [&refId] { return "the product id >" + std::string(refId) + "<"; });
    DebugIndentedMade(
        [&]
        {
            return "Creating a node for >" + effective + "<, refId = " + std::string(refId) +
                   (nodeId != refId ? ", nodeId " + nodeId : std::string());
        });
    // The documents lie beside the input file, wherever the run was started.
    auto* node = new AsmNode(effective, WorkingDir(), 0);
    node->SetId(nodeId);
    node->SetProductIdentifier(identifier);
    // The markers' texts are made once, not for every node.
    static const std::string kGeometryMarker = "ASM_NODE_XPDM_GEO_NODE_FOR_NON_3DPART";
    static const std::string kGeometryValue = "6219.2";
    static const std::string kTypeMarkers[] = {ProductTypeAsString(0), ProductTypeAsString(1), ProductTypeAsString(2)};
    static const std::string kTypeValue = "XPDM productType (#6909)";
    if (geometry)
        node->SetMarker(kGeometryMarker, kGeometryValue);
    node->SetMarker(kTypeMarkers[mProductType == 0 || mProductType == 1 ? mProductType : 2], kTypeValue);
    g_MasterAsmStruct.AppendNode(node);
    byId = static_cast<uint32_t>(mNodesMade.size());
    if (*byName == kNone)
        *byName = byId;
    mNodesMade.push_back(node);
    if (nodeId.find("___") != std::string::npos)
        mMadeWithPrefix.push_back(byId);
    return node;
}

AsmLink* OrvXPDMImport::CreateLink(AsmNode* father, AsmNode* child)
{
    DebugIndentedMade(
        [father, child]
        {
            return "Creating a link between father >" + father->GetExternalName() + "< and child >" +
                   child->GetExternalName() + "<";
        });
    return new AsmLink(father, child, 1);
}

void OrvXPDMImport::CreateDirectLinks()
{
    // A geometry node goes below the first CATProduct node in index order
    // whose id, followed by "___", begins its own id. The CATProduct nodes
    // are found by the prefixes of that id instead of by comparing every
    // pair of nodes; the links are made in the order of the pairwise walk.
    std::vector<std::pair<int, int>> pairs;
    if (NodesMadeAreTheStructure())
        PairDirectLinksByIdIndex(pairs);
    else
        PairDirectLinks(pairs);
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [productAt, geometryAt] : pairs)
    {
        AsmNode* product = g_MasterAsmStruct.GetNode(productAt);
        AsmNode* geometry = g_MasterAsmStruct.GetNode(geometryAt);
        const std::string geometryName = geometry->GetExternalName();
        std::string between = " link between >";
        between += product->GetExternalName();
        between += "<  (id = ";
        between += product->GetId();
        between += ") and >";
        between += geometryName;
        between += "< (id = ";
        between += geometry->GetId();
        between += ')';
        const std::set<std::string> names = GetInstanceNames(geometryName);
        // The marker's texts are made once, not for every link.
        static const std::string kMarker = "ASM_LINK_IGNORE_CONTENTS";
        static const std::string kMarkerValue = "OrvXPDMImport::CreateDirectLinks";
        if (names.empty())
        {
            OrvQuorel::Print("Creating a 'direct' Rep3DAggr" + between);
            auto* link = new AsmLink(product, geometry, 1);
            link->SetMarker(kMarker, kMarkerValue);
            continue;
        }
        for (const std::string& name : names)
        {
            OrvQuorel::Print("Creating a 'direct' Rep3DInst" + between);
            auto* link = new AsmLink(product, geometry, 1);
            link->SetMarker(kMarker, kMarkerValue);
            OrvQuorel::Print("Setting link instance name >" + name + "<");
            link->SetExtInstanceName(name);
        }
    }
}

bool OrvXPDMImport::NodesMadeAreTheStructure() const
{
    const int count = g_MasterAsmStruct.GetNumNodes();
    if (count < 0 || static_cast<size_t>(count) != mNodesMade.size())
        return false;
    for (int i = 0; i < count; ++i)
        if (g_MasterAsmStruct.GetNode(i) != mNodesMade[static_cast<size_t>(i)])
            return false;
    return true;
}

void OrvXPDMImport::PairDirectLinks(std::vector<std::pair<int, int>>& pairs) const
{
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
    std::string prefix;
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr || isProduct[static_cast<size_t>(i)] != 0 || node->GetNumFathers() != 0)
            continue;
        const std::string id = node->GetId();
        int best = -1;
        for (size_t at = id.find("___"); at != std::string::npos; at = id.find("___", at + 1))
        {
            prefix.assign(id, 0, at);
            const auto found = productIndex.find(prefix);
            if (found != productIndex.end() && (best < 0 || found->second < best))
                best = found->second;
        }
        if (best >= 0)
            pairs.emplace_back(best, i);
    }
}

void OrvXPDMImport::PairDirectLinksByIdIndex(std::vector<std::pair<int, int>>& pairs) const
{
    // Every node of the structure was made here, in the same order, each
    // under its own id: the index of ids made then gives the node of a
    // prefix, and only a node that has a prefix is asked for its kind.
    constexpr signed char kUnknown = -1;
    std::vector<signed char> isProduct(mNodesMade.size(), kUnknown);
    auto productAt = [&](size_t at)
    {
        if (isProduct[at] == kUnknown)
            isProduct[at] = AsmStructUtils::NodeIsA(mNodesMade[at], 7) != 0 ? 1 : 0;
        return isProduct[at] != 0;
    };
    // A node whose id holds no "___" has no prefix: only the others are
    // looked at.
    for (const uint32_t i : mMadeWithPrefix)
    {
        AsmNode* node = mNodesMade[i];
        if (node == nullptr || node->GetNumFathers() != 0)
            continue;
        const std::string id = node->GetId();
        size_t at = id.find("___");
        if (at == std::string::npos || productAt(i))
            continue;
        int best = -1;
        for (; at != std::string::npos; at = id.find("___", at + 1))
        {
            const uint32_t found = mNodeById.Find(std::string_view(id).substr(0, at));
            if (found != OrvXPDMTextIndex::kNone && (best < 0 || static_cast<int>(found) < best) && productAt(found))
                best = static_cast<int>(found);
        }
        if (best >= 0)
            pairs.emplace_back(best, static_cast<int>(i));
    }
}

std::set<std::string> OrvXPDMImport::GetInstanceNames(const std::string& fileName)
{
    std::set<std::string> result;
    const uint32_t file = mInstanceFileIndex.Find(fileName);
    if (file == OrvXPDMTextIndex::kNone)
        return result;
    std::vector<uint32_t> names;
    names.swap(mInstancesOfFile[file]);
    for (const uint32_t name : names)
        if (mInstanceNames[name].file == file)
            result.insert(mInstanceNames[name].id);
    for (const std::string& key : result)
    {
        // The text is made only for a line that is written; the line counts either way.
        Debug(OrvQuorel::DebugLineIsWritten()
                  ? "Use instance name >" + key + "< for Rep3DInst-AsmLink pointing to >" + fileName + "<"
                  : std::string());
    }
    // An ID names one direct link only.
    for (const uint32_t name : names)
        if (mInstanceNames[name].file == file)
            mInstanceNames[name].file = kNone;
    return result;
}

void OrvXPDMImport::AddMetaAttributes(AsmNode* node, Element product)
{
    if (node == nullptr)
        return;
    if (product == kNone || mpDocument == nullptr)
    {
        InternalError("OrvXPDMImport::AddMetaAttributes", __LINE__,
                      "NULL XML <product> entity in OrvXPDMImport::AddMetaAttributes");
        return;
    }
    // The node's texts are the program's UTF-8, those of an ISO 8859-1
    // document converted like its names: one node holds one encoding.
    const int encoding = 2;
    node->SetMetaDataEncoding(encoding);
    // Only a property that a rule takes becomes an attribute: the others
    // would be dropped by the node.
    const AsmMetaRouting& routing = Routing();
    for (Element child = mpDocument->GetFirstChild(product); child != kNone; child = mpDocument->GetNextSibling(child))
    {
        std::string_view name;
        std::string_view value;
        int kind = 1;
        if (mpDocument->GetKind(child) == OrvXPDMDocument::kProperty)
        {
            if (!mpDocument->HasAttr(child, "name"))
            {
                WarnPropertyWithoutName(child);
                continue;
            }
            name = mpDocument->GetAttrIfPresent(child, "name");
            value = mpDocument->GetChildCDataView(child, OrvXPDMDocument::kValue, 1);
            kind = 2;
        }
        else
        {
            name = mpDocument->GetName(child);
            value = mpDocument->GetCData(child);
        }
        if (name.empty())
            continue;
        std::string nameScratch;
        const std::string_view programName = ToProgram(name, nameScratch);
        if (routing.Target(programName, kind) == nullptr)
            continue;
        auto attribute = std::make_shared<OrvMetaAttribute>(std::string(programName), ToProgram(value), encoding,
                                                            ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
        attribute->SetPropertyOrigin(kind);
        node->AddMetaAttributePerOption(attribute, routing);
    }
}
