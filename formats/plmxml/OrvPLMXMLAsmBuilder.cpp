/*
 * Turns the parts and instances a PLMXML reader has parsed into nodes and links of
 * g_MasterAsmStruct. The constructor indexes both by id; Build then makes one node per part and,
 * if that succeeds, walks depth first from the root instances and links fathers to children. The
 * checks on names, ids and files come before the first node and gather their findings in a flag,
 * so that one run reports them together. The node list runs parallel to the reader's parts, which
 * is how a part reference leads to its node. The builder keeps pointers and views into the
 * reader's records, so the reader must outlive it.
 */
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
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
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"
#include "formats/plmxml/OrvPLMXMLReader.h"

namespace
{
const int kPLMXMLError = 63;

using Values = OrvPLMXMLUserValues;

// The product data a part's user values carry, each under several titles:
// the first title of a field with a value gives it.
enum ProductField
{
    kFileName,
    kPartNumber,
    kFileNameNew,
    kLabel,
    kRevision,
    kDefinition,
    kDescription,
    kIsComponent,
    // Sizes the arrays that the fields index, so it has to stay last and the fields have to count
    // up from 0 without gaps.
    kFieldCount
};

struct FieldTitle
{
    std::string_view title;
    ProductField field;
    // The lower rank wins within one field; ranks of different fields are never compared.
    int rank;
};

// The order of the rows does not matter, as a title stands here once and the rank decides. The
// form with colons comes first for file names and the identifier, but last for label, revision,
// definition, description and the component flag.
constexpr FieldTitle kFieldTitles[] = {
    {"Product File Name::", kFileName, 0},
    {"Product File Name", kFileName, 1},
    {"Product Identifier::", kPartNumber, 0},
    {"Product Identifier", kPartNumber, 1},
    {"PartNumber", kPartNumber, 2},
    {"Product File Name New::", kFileNameNew, 0},
    {"Product File Name New", kFileNameNew, 1},
    {"Nomenclature", kLabel, 0},
    {"Product Label", kLabel, 1},
    {"Product Label::", kLabel, 2},
    {"Product Revision", kRevision, 0},
    {"Product Revision::", kRevision, 1},
    {"Product Definition", kDefinition, 0},
    {"Product Definition::", kDefinition, 1},
    {"Product Description", kDescription, 0},
    {"Product Description::", kDescription, 1},
    {"Product Is Component", kIsComponent, 0},
    {"Product Is Component::", kIsComponent, 1},
};

// Each field's value by the first of its titles that has one (empty when
// none has), and whether any of its titles is given at all; one pass over
// the values.
struct ProductFields
{
    // Keeps pointers into the values instead of copies, so the values must live as long as this
    // object. With "PartNumber" = B and "Product Identifier" = A, A wins in either order, since
    // rank 1 beats rank 2; if the identifier is empty, B is taken.
    explicit ProductFields(const Values& values)
    {
        int ranks[kFieldCount];
        // Higher than any rank in the table, so the first title with a value is taken.
        for (int& rank : ranks)
            rank = 1 << 30;
        for (const Values::Entry& entry : values)
        {
            if (entry.mTitle == "ORV_NODETYPE")
            {
                // Set even for an empty value, and a later entry replaces an earlier one.
                nodeType = &entry.mValue;
                continue;
            }
            for (const FieldTitle& title : kFieldTitles)
            {
                if (entry.mTitle.size() != title.title.size() || entry.mTitle != title.title)
                    continue;
                // Noted before the value is looked at: a title with an empty value counts as
                // given, which BuildAsmNodes needs to tell an emptied attribute from a missing
                // one.
                given[title.field] = true;
                // Strictly lower, so that of one title given twice the first value that is not
                // empty stays.
                if (!entry.mValue.empty() && title.rank < ranks[title.field])
                {
                    ranks[title.field] = title.rank;
                    value[title.field] = &entry.mValue;
                }
                break;
            }
        }
    }
    std::string Get(ProductField field) const { return value[field] == nullptr ? std::string() : *value[field]; }

    const std::string* value[kFieldCount] = {};
    bool given[kFieldCount] = {};
    // The node type this program writes; null when the part gives none.
    const std::string* nodeType = nullptr;
};

// A name from the document that the run may use as a file of its folders.
// Control characters and blanks at either end would name another file than
// the one a reader of the document sees.
bool IsPlainFileName(const std::string& name)
{
    // Separators of both kinds are refused, since the name is later appended to a folder and must
    // not lead out of it. An empty name passes this function.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..")
        return false;
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// A name with its control characters written as the document writes them.
std::string Shown(const std::string& name)
{
    std::string shown;
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        // A tab in a name is shown as "&#9;", which makes visible in the message why the name was
        // refused.
        if (byte < 0x20 || byte == 0x7f)
            shown += "&#" + std::to_string(byte) + ";";
        else
            shown += c;
    }
    return shown;
}

// A text of the document in one line of the log.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text)
    {
        const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // A run of white space becomes one blank, and none is written at the start: "1 0", a line
        // break and "0 " give "1 0 0" once the last blank is dropped below.
        if (!white)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}
} // namespace

void OrvPLMXMLAsmBuilder::IdIndex::Reserve(size_t count)
{
    // The size is a power of two, so that the mask can stand in for a modulo, and at least twice
    // the count, so that half the slots stay empty. 10 ids give 32 slots, 8 give 16.
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    mSlots.assign(size, Slot());
    mMask = size - 1;
    mIdEnds.reserve(count);
}

std::string_view OrvPLMXMLAsmBuilder::IdIndex::IdAt(size_t position) const
{
    // The ids lie end to end in one string and only their ends are kept; an id begins where the
    // one before it ends. For "ab" and "c" the ends are 2 and 3, so position 1 begins at 2 and is
    // one character long.
    const size_t begin = position == 0 ? 0 : mIdEnds[position - 1];
    return std::string_view(mIds).substr(begin, mIdEnds[position] - begin);
}

// Puts an id into a hash table with linear probing and returns false if it was there already. A
// repeated id takes up a position as well, so positions stay equal to the record numbers of the
// list being indexed, while Find keeps giving the first record of that id.
bool OrvPLMXMLAsmBuilder::IdIndex::Add(std::string_view id)
{
    // At most half the slots are ever filled. The probing loops here and in Find have no other end
    // than a match or an empty slot, so this limit is what stops them. With 16 slots the ninth id
    // makes the table grow to 32.
    if (2 * (mIdEnds.size() + 1) > mSlots.size())
    {
        // More ids than reserved for: the slots are made again, twice as many.
        std::vector<Slot> old;
        old.swap(mSlots);
        mSlots.assign(std::max<size_t>(16, 2 * old.size()), Slot());
        mMask = mSlots.size() - 1;
        // Empty slots are passed over by the loop condition. The kept hash is used again, and no
        // texts are compared because the old slots hold distinct ids.
        for (const Slot& slot : old)
            for (size_t at = slot.mHash & mMask; slot.mPositionAfter != 0; at = (at + 1) & mMask)
                if (mSlots[at].mPositionAfter == 0)
                {
                    mSlots[at] = slot;
                    break;
                }
    }
    const auto hash = static_cast<uint32_t>(std::hash<std::string_view>()(id));
    // Stored before the search for a slot, since this is what gives a repeated id its position;
    // moving it behind the search would shift the positions of the records that follow.
    mIds.append(id);
    mIdEnds.push_back(mIds.size());
    for (size_t at = hash & mMask;; at = (at + 1) & mMask)
    {
        Slot& slot = mSlots[at];
        // Slots hold the position plus one, so that 0 can mean empty and a cleared table needs no
        // other mark.
        if (slot.mPositionAfter == 0)
        {
            slot = Slot{hash, static_cast<uint32_t>(mIdEnds.size())};
            return true;
        }
        // The hash is cut to 32 bits and different ids can share it, so the text decides;
        // comparing the hash first spares most text comparisons.
        if (slot.mHash == hash && IdAt(slot.mPositionAfter - 1) == id)
            return false;
    }
}

size_t OrvPLMXMLAsmBuilder::IdIndex::Find(std::string_view id) const
{
    // A table that was never reserved or added to has no slot to probe.
    if (mSlots.empty())
        return kNone;
    const auto hash = static_cast<uint32_t>(std::hash<std::string_view>()(id));
    for (size_t at = hash & mMask;; at = (at + 1) & mMask)
    {
        const Slot& slot = mSlots[at];
        if (slot.mPositionAfter == 0)
            return kNone;
        if (slot.mHash == hash && IdAt(slot.mPositionAfter - 1) == id)
            return slot.mPositionAfter - 1;
    }
}

OrvPLMXMLAsmBuilder::OrvPLMXMLAsmBuilder(OrvPLMXMLReader* reader, std::string fileName)
    : mpReader(reader), mFileName(std::move(fileName))
{
    const auto& parts = mpReader->GetParts();
    const auto& instances = mpReader->GetInstances();
    mPartIndex.Reserve(parts.size());
    // Filled by BuildAsmNodes at the same positions as the parts; until then FindPart gives a
    // record with a null node.
    mNodes.assign(parts.size(), nullptr);
    mRepeatedIds.assign(parts.size(), false);
    // Each part must be added, in order and without gaps, because the position in the index serves
    // as the index into the parts, mNodes and mRepeatedIds.
    for (size_t i = 0; i < parts.size(); ++i)
        mRepeatedIds[i] = !mPartIndex.Add(parts[i].mId);
    mInstanceIndex.Reserve(instances.size());
    std::unordered_set<size_t> repeated;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        if (mInstanceIndex.Add(instances[i].mId))
            continue;
        mInstanceIdsUnique = false;
        const size_t first = mInstanceIndex.Find(instances[i].mId);
        // Keeps one pair per id, its first record and the next one with that id. An id at
        // positions 2, 5 and 9 gives the pair 2 and 5, so it is reported once.
        if (repeated.insert(first).second)
            mRepeatedInstances.emplace_back(first, i);
    }
}

// Gives the record and the node of a part. An unknown id gives null for both; a record with a null
// node means that the part is known but no node was made for it, and BuildLinks reports these two
// cases differently.
const OrvPLMXMLPartRecord* OrvPLMXMLAsmBuilder::FindPart(const std::string& id, AsmNode*& node) const
{
    const size_t position = mPartIndex.Find(id);
    if (position == IdIndex::kNone)
    {
        node = nullptr;
        return nullptr;
    }
    node = mNodes[position];
    return &mpReader->GetParts()[position];
}

const OrvPLMXMLInstanceRecord* OrvPLMXMLAsmBuilder::FindInstance(const std::string& id, size_t& guess)
{
    const auto& instances = mpReader->GetInstances();
    size_t position = IdIndex::kNone;
    // References often follow the order of the instances, so comparing one id with the expected
    // record can save a hash lookup. With repeated ids the guess could hit a later record where
    // the index gives the first, so it is not used then.
    if (mInstanceIdsUnique && guess < instances.size() && instances[guess].mId == id)
        position = guess;
    else
        position = mInstanceIndex.Find(id);
    if (position == IdIndex::kNone)
        return nullptr;
    // The caller's next reference is expected at the following record. After a failed search the
    // guess stays as it was.
    guess = position + 1;
    return &instances[position];
}

int OrvPLMXMLAsmBuilder::Build()
{
    int result = 1;
    // Links need the nodes, so the structure is built only when no part was refused and every node
    // was made.
    if (BuildAsmNodes() == 0)
        result = BuildStructure();
    // BuildLinks marks finished nodes as visited; the marks are taken back on failure too, so that
    // they do not mislead later passes that use the same flag.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        g_MasterAsmStruct.GetNode(i)->SetVisited(0);
    // Updating the parts from what is left would drop the instance that
    // closes the cycle from its assembly.
    if (!mCycleInstance.empty())
    {
        OrvQuorel::AbortWithCode(300, "PLMXML file >" + mFileName + "< holds a cyclic structure, instance with id [" +
                                          mCycleInstance + "] places part [" + mCyclePart +
                                          "] inside itself, no part is changed");
        return 1;
    }
    return result;
}

int OrvPLMXMLAsmBuilder::BuildAsmNodes()
{
    const char* context = "OrvPLMXMLAsmBuilder::BuildAsmNodes";
    // Refused before any node is made, so that a refused document adds nothing.
    int refused = 0;
    for (const OrvPLMXMLReader::RefusedTransform& transform : mpReader->GetRefusedTransforms())
    {
        OrvMessageCatalogue::Report(kPLMXMLError, "Transform >" + OneLine(transform.mText) + "< of instance with id [" +
                                                      transform.mInstanceId + "] in >" + mFileName +
                                                      "< is no set of 16 numbers!");
        refused = 1;
    }
    // One description per part at the same index, which mRepeatedIds, plainNames and mNodes rely
    // on as well. A part that is refused still gets its entry.
    std::vector<NodeDescription> descriptions;
    descriptions.reserve(mpReader->GetParts().size());
    std::vector<bool> plainNames;
    plainNames.reserve(mpReader->GetParts().size());
    for (const OrvPLMXMLPartRecord& part : mpReader->GetParts())
    {
        NodeDescription& description = descriptions.emplace_back();
        MapUserData(part, description);
        // Must follow MapUserData, which fills the maps of revisions and CATIA file names that
        // this check searches.
        if (!part.mRevisionRef.empty() && !RevisionNamesGiven(part))
            refused = 1;
        if (mRepeatedIds[descriptions.size() - 1])
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Part with id [" + part.mId + "] given twice!");
            refused = 1;
        }
        bool plain = true;
        for (const std::string* name : {&description.mFileName, &description.mFileNameNew})
        {
            // A new name equal to the file name is not tested again, so one bad name is reported
            // once and not twice.
            if (IsPlainFileName(*name) || (name == &description.mFileNameNew && *name == description.mFileName))
                continue;
            OrvMessageCatalogue::Report(kPLMXMLError, "File name >" + Shown(*name) + "< of part with id [" + part.mId +
                                                          "] is no plain file name!");
            refused = 1;
            plain = false;
        }
        plainNames.push_back(plain);
    }
    // Placed after the loop because it compares the descriptions of different parts and needs the
    // repeated revision ids gathered while they were mapped.
    if (mpReader->GetAuthor() == ORV_PLMXML_AUTHOR_TEAMCENTER && !ServerNamesAgree(descriptions))
        refused = 1;
    // The same for every node: asked once, not twice per node (each asks the file system).
    const bool any = !mpReader->GetParts().empty();
    const std::string inFileDir = any ? OrvRunInputs::InFileDir() : std::string();
    // Called even when something was refused already, so that missing files appear in the same
    // run. plainNames keeps it from looking up a name that would lead out of the folder.
    if (!FindPartFiles(descriptions, plainNames, inFileDir))
        refused = 1;
    if (refused != 0)
        return 1;

    const int encoding = mpReader->GetEncoding();
    const bool skipMissing = OrvOpt::QuorelPLMXMLSkipMissingMetaData();
    const std::string outFileDir = any ? OrvRunInputs::OutFileDir() : std::string();
    // Appending the nodes then grows nothing.
    g_MasterAsmStruct.ReserveNodes(static_cast<size_t>(g_MasterAsmStruct.GetNumNodes()) + descriptions.size());
    size_t index = 0;
    for (NodeDescription& description : descriptions)
    {
        ++index;
        const std::string& fileName = description.mFileName;
        // Held here until the structure takes it: a setter may end the run.
        std::unique_ptr<AsmNode> held;
        // The ending of the file name picks the class of the node. The assembly flag counts for
        // ".prt" alone; a part of type assembly with a ".jt" file still becomes a JT leaf.
        if (OrvStringTools::EndsWith(fileName, ".prt"))
        {
            if (description.mIsAssembly)
                held = std::make_unique<AsmNodeNXProd>(fileName, inFileDir);
            else
                held = std::make_unique<AsmLeafNXPart>(fileName, inFileDir);
        }
        else if (OrvStringTools::EndsWith(fileName, ".jt"))
        {
            held = std::make_unique<AsmLeafNXJT>(fileName, inFileDir);
        }
        else if (OrvStringTools::EndsWith(fileName, ".zip"))
        {
            held = std::make_unique<AsmLeafNXKinArc>(fileName, inFileDir);
        }
        else
        {
            OrvQuorel::Abort(
                OrvHooks::InternalError(context, __LINE__, __FILE__, "pNode == NULL, filename = >" + fileName + "<"),
                1);
            return 1;
        }
        AsmNode* node = held.get();
        // The node's id is the part number and not the id the document uses; the latter leads to
        // the node through mNodes.
        node->SetId(description.mPartNumber);
        if (encoding != 1 && encoding != 2)
        {
            OrvQuorel::Abort(OrvHooks::InternalError(context, __LINE__, __FILE__, "Undefined input file encoding"), 1);
            return 1;
        }
        // The reader holds every text as UTF-8, whatever the document's encoding.
        node->SetMetaDataEncoding(2);
        node->SetFilenameEncoding(2);
        // With the option set, an attribute the document does not mention is left unset on the
        // node instead of being set to an empty or substituted text. A label taken from the part
        // number is such a substitute; a title given with an empty value is still passed on.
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
        // The node was made with the plain file name as its names, which is
        // how a setter would store it; only a different new name is set.
        if (description.mFileNameNew != fileName)
            node->SetExternalNameNew(description.mFileNameNew, 0);
        const std::string localName = OrvFileTools::GetOutFileName(fileName, OrvOpt::Text(OrvOptId::OutFormat));
        const std::string component = OrvStringTools::ToLower(description.mIsComponent);
        if (component == "true" || component == "yes" || component == "1")
            node->SetIsComponent(1);
        node->SetLocalname(localName);
        node->SetFilename(outFileDir + localName);
        // The old path is the folder the node was made in.
        node->SetExternalPathNew(inFileDir, 0);
        if (description.mHasNodeType)
            node->SetPLMXMLNodeType(description.mNodeType);
        for (const auto& [name, attribute] : description.mMetaAttributes)
            node->AddMetaAttribute(attribute);
        for (const auto& [name, attribute] : description.mPhysMetaAttributes)
            node->AddPhysMetaAttribute(attribute);
        // The structure takes the node over here; the plain pointer stays in mNodes so that
        // BuildLinks can find it by the position of its part.
        g_MasterAsmStruct.AppendNode(held.release());
        mNodes[index - 1] = node;
    }
    return 0;
}

// Fills the description of one part, replacing missing values step by step, so the order of the
// steps counts: the part number is settled before the label that may copy it, and the file name
// before the new file name that defaults to it.
void OrvPLMXMLAsmBuilder::MapUserData(const OrvPLMXMLPartRecord& part, NodeDescription& description)
{
    const char* context = "OrvPLMXMLAsmBuilder::MapUserData";
    const Values& values = part.mUserValues;
    const std::string& name = part.mName;
    description.mFileName = part.mLocation;
    // What this program writes names the part's file in "Product File Name";
    // its Representation names a JT of it.
    const ProductFields fields(values);
    const std::string ownFileName = fields.Get(kFileName);
    // For a document of our own with location "a.jt" and "Product File Name" = "a.prt" this gives
    // "a.prt"; with another author "a.jt" stays, and the title is used further down only if the
    // location is empty.
    if (mpReader->GetAuthor() == ORV_PLMXML_AUTHOR_OWN && !ownFileName.empty())
        description.mFileName = ownFileName;

    description.mPartNumber = fields.Get(kPartNumber);
    if (description.mPartNumber.empty())
        description.mPartNumber = name;
    // Tells whether a title was present, not whether the number came from it: a number taken from
    // the part's name leaves this false.
    description.mIdentifierGiven = fields.given[kPartNumber];
    if (description.mFileName.empty())
        description.mFileName = ownFileName.empty() ? name : ownFileName;
    description.mFileNameNew = fields.Get(kFileNameNew);
    if (description.mFileNameNew.empty())
        description.mFileNameNew = description.mFileName;
    description.mLabel = fields.Get(kLabel);
    // Our own files leave an empty label out: it reads back empty.
    if (description.mLabel.empty() && mpReader->GetAuthor() != ORV_PLMXML_AUTHOR_OWN)
        description.mLabel = description.mPartNumber;
    description.mLabelGiven = fields.given[kLabel];
    description.mRevision = fields.Get(kRevision);
    description.mRevisionGiven = fields.given[kRevision];
    description.mDefinition = fields.Get(kDefinition);
    description.mDefinitionGiven = fields.given[kDefinition];
    description.mDescription = fields.Get(kDescription);
    description.mDescriptionGiven = fields.given[kDescription];
    description.mIsComponent = fields.Get(kIsComponent);
    description.mIsAssembly = part.mType == "assembly";
    if (fields.nodeType != nullptr)
    {
        description.mHasNodeType = true;
        description.mNodeType = *fields.nodeType;
    }

    // A server-written part names its files through its product revision
    // and its instances, and carries no meta attributes.
    if (!part.mRevisionRef.empty())
    {
        MapRevisionNames(part, description);
        // Leaves before the meta attributes and before the replacement of unsuitable file names at
        // the end, neither of which may touch the names taken from the revision.
        return;
    }
    const int encoding = mpReader->GetEncoding();
    for (const OrvPLMXMLUserValues::Entry& entry : values)
    {
        const std::string& key = entry.mTitle;
        const std::string& value = entry.mValue;
        // User properties come back as user properties, physical ones as
        // physical ones, so that a document written again is the same.
        int metaType = ORV_META_TYPE_PRODUCT_USER_PROPERTY;
        std::string attributeName;
        // Tests for a prefix; 10 is the length of "USERPROP::" and of "PHYSPROP::".
        // "USERPROP_DELETE::" does not match here because of its underscore, so the order of the
        // tests is free.
        if (key.rfind("USERPROP::", 0) == 0)
        {
            attributeName = key.substr(10);
        }
        else if (key.rfind("USERPROP_DELETE::", 0) == 0)
        {
            // The whole title stays the name, prefix included, so that a deletion and a user
            // property of the same name are separate entries in the map.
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
        const int type = entry.mType;
        if (encoding != 1 && encoding != 2)
        {
            OrvQuorel::Abort(OrvHooks::InternalError(context, __LINE__, __FILE__, "Undefined input file encoding"), 1);
            return;
        }
        auto attribute = std::make_shared<OrvMetaAttribute>(attributeName, value, 2, type, metaType);
        attribute->SetCategory(entry.mCategory);
        if (attribute->Validate() == 0)
            continue;
        // The maps are keyed by name: of two valid attributes with the same name and kind, the
        // later one is kept.
        if (metaType == ORV_META_TYPE_PRODUCT_PHYS_PROPERTY)
            description.mPhysMetaAttributes[attributeName] = attribute;
        else
            description.mMetaAttributes[attributeName] = attribute;
    }
    // A name that is no plain file name is kept, so that the document is
    // refused for it instead of a name made up in its place.
    if (OrvRunState::GetCustMode() == 1 && !description.mPartNumber.empty() &&
        description.mFileName == description.mFileNameNew && !OrvStringTools::EndsWith(description.mFileName, "prt") &&
        !OrvStringTools::EndsWith(description.mFileName, "jt") && IsPlainFileName(description.mFileName))
    {
        OrvQuorel::DebugOutput(context, "Inappropriate file name >" + description.mFileName + "<, using partnumber >" +
                                            description.mPartNumber + "< for filename");
        description.mFileName = description.mPartNumber + ".prt";
        description.mFileNameNew = description.mFileName;
    }
}

void OrvPLMXMLAsmBuilder::MapRevisionNames(const OrvPLMXMLPartRecord& part, NodeDescription& description)
{
    // The maps are made once, at the first part with a revision reference, and then serve the
    // other parts; a document without such parts never pays for them.
    if (!mRevisionNamesIndexed)
    {
        mRevisionNamesIndexed = true;
        // The last record of an id, as taking each in document order would;
        // a document that gives an id twice is refused for it.
        for (const OrvPLMXMLPartRecord& revision : mpReader->GetProductRevisions())
        {
            const std::string_view id = revision.mId;
            // A false second means that the id was there before. The search keeps an id that
            // occurs three times from being listed twice.
            if (!mRevisions.insert_or_assign(id, &revision).second &&
                std::find(mRepeatedRevisionIds.begin(), mRepeatedRevisionIds.end(), id) == mRepeatedRevisionIds.end())
                mRepeatedRevisionIds.push_back(id);
        }
        for (const OrvPLMXMLInstanceRecord& instance : mpReader->GetInstances())
        {
            const std::string& name = instance.mUserValues.Value("catiaFileName");
            if (name.empty())
                continue;
            // The first name of a part is kept, and the first one that differs goes into the
            // second map. Instances naming A, A, B and C give A and B, which is enough to report
            // the conflict.
            const auto given = mCatiaFileNames.try_emplace(instance.mPartRef, &name).first;
            if (*given->second != name)
                mOtherCatiaFileNames.try_emplace(instance.mPartRef, &name);
        }
    }
    const auto revision = mRevisions.find(part.mRevisionRef);
    if (revision != mRevisions.end())
    {
        const OrvPLMXMLUserValues& values = revision->second->mUserValues;
        description.mRevision = values.Value("current_revision_id");
        // A current_id of "123" and a revision of "A" give the number "123-A" and the file
        // "123-A.CATProduct".
        description.mPartNumber = values.Value("current_id") + "-" + description.mRevision;
        description.mFileName = description.mPartNumber + ".CATProduct";
        description.mFileNameNew = description.mFileName;
    }
    const auto file = mCatiaFileNames.find(part.mId);
    if (file != mCatiaFileNames.end())
    {
        // Replaces the file names made from the revision but not the part number. If neither
        // lookup finds anything, the values MapUserData set before remain, and RevisionNamesGiven
        // refuses the part.
        description.mFileName = *file->second;
        description.mFileNameNew = description.mFileName;
    }
}

bool OrvPLMXMLAsmBuilder::RevisionNamesGiven(const OrvPLMXMLPartRecord& part)
{
    // Without these the part would get a number such as "-" and a file
    // named after it that no node can be made of.
    bool given = true;
    const auto revision = mRevisions.find(part.mRevisionRef);
    if (revision == mRevisions.end())
    {
        OrvMessageCatalogue::Report(kPLMXMLError, "ProductRevision with id [" + part.mRevisionRef +
                                                      "] of part with id [" + part.mId + "] not found!");
        given = false;
    }
    else
    {
        // Goes on after a missing value, so that both titles are reported when both are empty.
        for (const char* title : {"current_id", "current_revision_id"})
        {
            if (!revision->second->mUserValues.Value(title).empty())
                continue;
            OrvMessageCatalogue::Report(kPLMXMLError, "ProductRevision with id [" + part.mRevisionRef +
                                                          "] of part with id [" + part.mId + "] gives no " + title +
                                                          "!");
            given = false;
        }
    }
    const auto file = mCatiaFileNames.find(part.mId);
    if (file == mCatiaFileNames.end())
    {
        OrvMessageCatalogue::Report(kPLMXMLError,
                                    "No instance of part with id [" + part.mId + "] gives a catiaFileName!");
        given = false;
    }
    // Taking either name would put one file in the other's place and give
    // it the other's number.
    const auto other = mOtherCatiaFileNames.find(part.mId);
    if (other != mOtherCatiaFileNames.end())
    {
        // file is valid here: a part gets into the second map only after its first name is in
        // mCatiaFileNames.
        OrvMessageCatalogue::Report(kPLMXMLError, "Instances of part with id [" + part.mId +
                                                      "] give different catiaFileNames >" + *file->second + "< and >" +
                                                      *other->second + "<!");
        given = false;
    }
    return given;
}

bool OrvPLMXMLAsmBuilder::ServerNamesAgree(const std::vector<NodeDescription>& descriptions)
{
    // Whichever text the run took, one file would go in another's place or
    // get another product's number.
    bool agree = true;
    for (const OrvPLMXMLReader::RepeatedUserValue& repeated : mpReader->GetRepeatedUserValues())
    {
        // Other titles given twice are ignored, since neither the number nor the file name of a
        // part is made from them.
        const bool names = repeated.mOfInstance
                               ? repeated.mTitle == "catiaFileName"
                               : repeated.mTitle == "current_id" || repeated.mTitle == "current_revision_id";
        if (!names)
            continue;
        OrvMessageCatalogue::Report(kPLMXMLError, std::string(repeated.mOfInstance ? "Instance" : "ProductRevision") +
                                                      " with id [" + repeated.mId + "] gives " + repeated.mTitle +
                                                      " twice, >" + repeated.mEarlier + "< and >" + repeated.mLater +
                                                      "<!");
        agree = false;
    }
    for (const std::string_view id : mRepeatedRevisionIds)
    {
        OrvMessageCatalogue::Report(kPLMXMLError, "ProductRevision with id [" + std::string(id) + "] given twice!");
        agree = false;
    }
    // A reference and the list of roots reach the records of one id alike:
    // the parts placed and the files named would depend on the file's order.
    const auto& instances = mpReader->GetInstances();
    for (const auto& [first, later] : mRepeatedInstances)
    {
        const OrvPLMXMLInstanceRecord& one = instances[first];
        const OrvPLMXMLInstanceRecord& other = instances[later];
        const std::string& oneFile = one.mUserValues.Value("catiaFileName");
        const std::string& otherFile = other.mUserValues.Value("catiaFileName");
        std::string text = "Instance with id [" + one.mId + "] given twice";
        // Two records that agree are refused as well; the message names parts and files only when
        // these differ.
        if (one.mPartRef != other.mPartRef || oneFile != otherFile)
            text += ", placing part with id [" + one.mPartRef + "] as >" + oneFile + "< and part with id [" +
                    other.mPartRef + "] as >" + otherFile + "<";
        OrvMessageCatalogue::Report(kPLMXMLError, text + "!");
        agree = false;
    }
    const auto& parts = mpReader->GetParts();
    // The keys are views into the descriptions, which must not change while the map is in use.
    std::unordered_map<std::string_view, size_t> firstOfFile;
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        // Parts without a revision get their names in another way, and repeated ids were reported
        // by BuildAsmNodes.
        if (parts[i].mRevisionRef.empty() || mRepeatedIds[i])
            continue;
        const NodeDescription& description = descriptions[i];
        const auto [first, added] = firstOfFile.try_emplace(description.mFileName, i);
        // Two parts may share a file if their numbers agree: "x" for "123-A" twice passes, "x" for
        // "123-A" and "124-A" is refused.
        if (added || descriptions[first->second].mPartNumber == description.mPartNumber)
            continue;
        OrvMessageCatalogue::Report(kPLMXMLError, "Parts with id [" + parts[first->second].mId + "] (" +
                                                      descriptions[first->second].mPartNumber + ") and [" +
                                                      parts[i].mId + "] (" + description.mPartNumber +
                                                      ") give one catiaFileName >" + description.mFileName + "<!");
        agree = false;
    }
    return agree;
}

bool OrvPLMXMLAsmBuilder::FindPartFiles(const std::vector<NodeDescription>& descriptions,
                                        const std::vector<bool>& plainNames, const std::string& inFileDir)
{
    if (!mRequirePartFiles)
        return true;
    bool found = true;
    const auto& parts = mpReader->GetParts();
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        const NodeDescription& description = descriptions[i];
        // Assemblies without a file are made from the template; a geometry
        // part or a JT must be there under its current name, or its
        // components would be taken for obsolete and removed.
        const std::string& name = description.mFileName;
        const bool geometry = OrvStringTools::EndsWith(name, ".prt") && !description.mIsAssembly;
        // A name that is not plain was reported before and is not looked up on the disk. ".zip"
        // files and assemblies in ".prt" files are not required to exist.
        if (!plainNames[i] || (!geometry && !OrvStringTools::EndsWith(name, ".jt")))
            continue;
        const std::string path = inFileDir + name;
        if (OrvFileTools::FileExists(path) != 0)
            continue;
        OrvMessageCatalogue::Report(kPLMXMLError,
                                    "File >" + path + "< of part with id [" + parts[i].mId + "] cannot be found!");
        found = false;
    }
    return found;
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
    // Has to follow the two setters above, since an occurrence name replaces the description they
    // have set; without one the description stays.
    SetCatiaOccurrenceName(instance, link);
    return link;
}

void OrvPLMXMLAsmBuilder::SetCatiaOccurrenceName(const OrvPLMXMLInstanceRecord& instance, AsmLink* link)
{
    const std::string& name = instance.mUserValues.Value("catiaOccurrenceName");
    if (name.empty())
        return;
    link->SetInstanceName(name);
    link->SetExtInstanceName(name);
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
        // The index of the instance reference to handle next, so that a part goes on where it
        // stopped once a child has been finished.
        size_t next;
        // Where FindInstance expects that reference in the list of instances. It is kept per part,
        // because the walk through a child in between would spoil a shared one.
        size_t guess;
    };
    AsmNode* rootNode = nullptr;
    const OrvPLMXMLPartRecord* rootPart = FindPart(partId, rootNode);
    if (rootNode == nullptr || rootPart == nullptr)
    {
        OrvMessageCatalogue::Report(kPLMXMLError, "Node with id [" + partId + "] not found!");
        return 1;
    }
    // Reached when several roots place the same part or an earlier root contained it: its children
    // are linked already, and a second walk would double those links.
    if (rootNode->IsVisited() != 0)
        return 0;
    // Asked once per walk and kept for MakeLink, which would otherwise ask for every link.
    mTransposeRotation = OrvSystemTools::TestSwitchIsSetTo("TransposePLMXMLRotationInput") != 0;
    std::vector<Frame> path = {{rootNode, rootPart, 0, rootPart->mInstancesBefore}};
    std::unordered_set<AsmNode*> onPath = {rootNode};
    int result = 0;
    while (!path.empty())
    {
        Frame& frame = path.back();
        // After a failure this branch empties the whole path. The parts on it are marked as
        // visited although some children may be missing, so another root does not link their first
        // children a second time.
        if (result != 0 || frame.next >= frame.part->mInstanceRefs.size())
        {
            frame.node->SetVisited(1);
            onPath.erase(frame.node);
            path.pop_back();
            continue;
        }
        // Moves on before the instance is handled, so that the part continues with the following
        // reference after the child pushed below.
        const std::string& instanceId = frame.part->mInstanceRefs[frame.next++];
        const OrvPLMXMLInstanceRecord* instance = FindInstance(instanceId, frame.guess);
        if (instance == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Instance with id [" + instanceId + "] not found!");
            result = 1;
            continue;
        }
        AsmNode* child = nullptr;
        const OrvPLMXMLPartRecord* childPart = FindPart(instance->mPartRef, child);
        if (childPart == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Part with id [" + instance->mPartRef + "] not found!");
            result = 1;
            continue;
        }
        if (child == nullptr)
        {
            OrvMessageCatalogue::Report(kPLMXMLError, "Child node with id [" + childPart->mId + "] not found!");
            result = 1;
            continue;
        }
        // Has to come before the visited test: a part on the path is not marked until it is
        // finished, so it would be pushed again and again. If A places B and B places A, the
        // second A is found here.
        if (onPath.count(child) != 0)
        {
            // A part placed inside itself would make the structure endless;
            // Build ends the run for it.
            if (mCycleInstance.empty())
            {
                mCycleInstance = instanceId;
                mCyclePart = childPart->mId;
            }
            result = 1;
            continue;
        }
        // Made for each placement, also when the child was walked before. If A places B twice, B
        // gets two links from A, but its own children are linked once.
        MakeLink(*instance, frame.node, child);
        if (child->IsVisited() == 0)
        {
            // Growing the path may move its frames, so the reference frame must not be used after
            // this line.
            path.push_back({child, childPart, 0, childPart->mInstancesBefore});
            onPath.insert(child);
        }
    }
    return result;
}
