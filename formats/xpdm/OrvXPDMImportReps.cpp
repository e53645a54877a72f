// Files and 3D representations of a product: the <File>, <Rep3DAggr>,
// <Rep3DInst> and <Rep3D> elements become its document nodes.
#include <string>
#include <vector>

#include "asm/AsmNode.h"
#include "base/log/OrvQuorel.h"
#include "formats/xpdm/OrvXPDMImport.h"

namespace
{
// ReadRep3DInst puts this value back into mRepInstanceId once an instance has been read, so that
// the name of one instance does not linger for whatever is read next.
const char* const kRepsUnset = "<ORV_UNSET_STRING>";
// The marker of a geometry node, made once instead of for every look-up.
const std::string kGeometryMarker = "ASM_NODE_XPDM_GEO_NODE_FOR_NON_3DPART";
} // namespace

// Resolves the id to a <File> element and hands over to the overload below. The result is null for
// an id that names no <File>, whether or not that is tolerated, so callers test the node before
// they ask it for a marker.
AsmNode* OrvXPDMImport::ReadFileEntity(std::string_view fileId, std::string_view productId,
                                       const std::string& identifier)
{
    const Element file = FindFileEntity(fileId);
    if (file != kNone)
        return ReadFileEntity(file, productId, identifier);
    const std::string text = "Did not find <File> entity with ID >" + std::string(fileId) + "<";
    // Tolerance changes only how the missing file is told: a printed line instead of an internal
    // error.
    if (IgnoreMissingFiles())
        OrvQuorel::Print(text);
    else
        InternalError("OrvXPDMImport::ReadFileEntity", __LINE__, text);
    return nullptr;
}

// Only the file name comes from the <File> element. The product id and identifier are those of the
// product that led here, so one <File> reached from two products goes to CreateNode with two
// different ids.
AsmNode* OrvXPDMImport::ReadFileEntity(Element file, std::string_view productId, const std::string& identifier)
{
    IndentMore();
    if (file == kNone || mpDocument == nullptr || mpDocument->GetKind(file) != OrvXPDMDocument::kFile)
    {
        InternalError("OrvXPDMImport::ReadFileEntity", __LINE__, "No <File> entity");
        return nullptr;
    }
    DebugIndented({"Processing <File> >", IdOf(file), "<"});
    const Element name = mpDocument->GetUniqueChild(file, OrvXPDMDocument::kName);
    const std::string fileName = ToProgram(mpDocument->GetChildCDataView(file, name, "Name", 0));
    // The cleaned name would lose the line feed and name another file.
    if (const std::string* withLineFeeds = mpDocument->GetCDataWithLineFeeds(name))
        RefuseFileName(ToProgram(*withLineFeeds), "the product id >" + std::string(productId) + "<");
    AsmNode* node = CreateNode(fileName, productId, identifier);
    IndentLess();
    return node;
}

// Entry for callers that know only the product's id. ReadProductHead already holds the slot and
// calls the slot overload directly, which saves this look-up.
std::vector<AsmNode*> OrvXPDMImport::ReadRep3DAggr(std::string_view productId, const std::string& identifier,
                                                   int& ignored)
{
    return ReadRep3DAggr(OwnerSlot(kAggrsByOwner, productId), productId, identifier, ignored);
}

AsmNode* OrvXPDMImport::ReadRep3DInst(std::string_view productId, const std::string& identifier)
{
    return ReadRep3DInst(OwnerSlot(kRepInstsByOwner, productId), productId, identifier);
}

// The slot ties together what belongs to one product id: MatchesOf takes it to get the elements of
// a keyed list, and mSlots[slot].product is the product itself. The element that FindById returns
// is dropped here because only the slot is wanted.
uint32_t OrvXPDMImport::OwnerSlot(KeyedList list, std::string_view productId)
{
    if (mpDocument == nullptr)
        return kNone;
    // The owners' texts get their slots with the list's index, the product of
    // that id its place in the slot with the product index.
    if (!mKeyed[list].indexed)
        IndexKeyedList(list);
    uint32_t slot = kNone;
    FindById(productId, OrvXPDMDocument::kProducts, mProductsIndexed, &Slot::product, slot);
    return slot;
}

// Reports the elements of a list that have no owner, up to the element about to be read. With
// ownerless elements 4, 9 and 20 and matches 7 and 15, the calls report 4, then 9, and the closing
// call with kNone reports 20. The cursor told keeps an element from being reported twice within
// one pass, and the comparison relies on withoutOwner being in ascending order.
void OrvXPDMImport::WarnOfMissingOwners(KeyedList list, Element before, size_t& told)
{
    const std::vector<Element>& missing = mKeyed[list].withoutOwner;
    // The text is not used: the look-up is made for the message it gives about the absent <Owned>.
    for (; told < missing.size() && (before == kNone || missing[told] < before); ++told)
        mpDocument->GetChildCDataView(missing[told], OrvXPDMDocument::kOwned, 0);
}

// Gives one entry for each aggregate read, in list order. An entry is null where no node could be
// made, so the size counts aggregates rather than usable nodes. ignored is only ever set to 1 and
// never cleared: the caller starts it at 0, and one aggregate without a file is enough to mark the
// whole product.
std::vector<AsmNode*> OrvXPDMImport::ReadRep3DAggr(uint32_t slot, std::string_view productId,
                                                   const std::string& identifier, int& ignored)
{
    std::vector<AsmNode*> nodes;
    const std::span<const Element> matches = MatchesOf(kAggrsByOwner, slot);
    size_t told = 0;
    for (size_t i = 0; i < matches.size(); ++i)
    {
        WarnOfMissingOwners(kAggrsByOwner, matches[i], told);
        // A single aggregate is fine for either product type, so the product is looked at only
        // from the second one on. By then the first node is already in the result, and it is
        // returned with the early exits.
        if (i > 0)
        {
            const Element owner = mSlots[slot].product;
            if (owner == kNone)
            {
                InternalError("OrvXPDMImport::ReadRep3DAggr", __LINE__,
                              "Cannot find <Product> with id >" + std::string(productId) + "<");
                return nodes;
            }
            if (ReadProductType(owner) == 1)
            {
                OrvQuorel::Abort("Found two Rep3DAggr entities with owner >" + std::string(productId) +
                                     "<, which is not allowed for <Product> of type [<3DPart>]",
                                 1);
                return nodes;
            }
        }
        nodes.push_back(ReadRep3DAggr(matches[i], identifier, ignored));
    }
    // Reports the ownerless elements behind the last match, or all of them when the product has no
    // match.
    WarnOfMissingOwners(kAggrsByOwner, kNone, told);
    if (matches.empty())
        DebugIndented({"Did not find a <Rep3DAggr> with <Owned> = ", productId});
    return nodes;
}

AsmNode* OrvXPDMImport::ReadRep3DAggr(Element aggregate, const std::string& identifier, int& ignored)
{
    const char* const method = "OrvXPDMImport::ReadRep3DAggr";
    IndentMore();
    if (aggregate == kNone || mpDocument == nullptr || mpDocument->GetKind(aggregate) != OrvXPDMDocument::kRep3DAggr)
    {
        InternalError(method, __LINE__, "No <Rep3DAggr> entity");
        return nullptr;
    }
    const std::string_view representationId = IDChildOf(aggregate);
    const std::string_view id = IdOf(aggregate);
    DebugIndented({"Processing <Rep3DAggr> >", id, "<"});
    const bool tolerate = IgnoreMissingFiles();
    const std::string_view fileRef =
        mpDocument->GetChildCDataView(aggregate, OrvXPDMDocument::kFileRef, tolerate ? 1 : 0);
    // The view in owned may point into this string, so it has to live until the node has been
    // made.
    std::string ownedScratch;
    const std::string_view owned =
        ToProgram(mpDocument->GetChildCDataView(aggregate, OrvXPDMDocument::kOwned, 0), ownedScratch);
    AsmNode* node = nullptr;
    if (fileRef.empty())
    {
        const std::string text = "Found a <Rep3DAggr> entity without <FileRef>, id = >" + std::string(id) + "<";
        if (!tolerate)
        {
            InternalError(method, __LINE__, text);
            return nullptr;
        }
        OrvQuorel::Print(Indent() + text);
        // Makes ReadProductHead stop after the aggregates: it stores a node for the product, but
        // reads neither its <Rep3DInst> nor its instances.
        ignored = 1;
        node = CreateDummyNode(owned, identifier);
    }
    else
    {
        node = ReadFileEntity(fileRef, owned, identifier);
        // A node with this marker is identified by its representation, not by the product. With
        // product identifier "A1" and aggregate <ID> "R7", the node is created with "A1" and then
        // changed to "R7".
        if (node != nullptr && node->HasMarker(kGeometryMarker) != 0)
        {
            const std::string converted = ToProgram(representationId);
            OrvQuorel::Print("Setting product identifier Rep3DAggr::ID >" + converted + "< on >" +
                             node->GetExternalName() + "<");
            node->SetProductIdentifier(converted);
        }
    }
    IndentLess();
    return node;
}

AsmNode* OrvXPDMImport::CreateDummyNode(std::string_view ownerId, const std::string& identifier)
{
    IndentMore();
    // Counted up before the name is built, so each dummy gets its own file name: a counter at 4
    // gives DUMMY5.CATPart.
    ++smState.dummyNodeCount;
    AsmNode* node = CreateNode("DUMMY" + std::to_string(smState.dummyNodeCount) + ".CATPart", ownerId, identifier);
    node->SetMarker("ASM_NODE_DUMMY_XPDM_PARTNODE", "Created in OrvXPDMImport::CreateDummyNode");
    IndentLess();
    return node;
}

// The last match wins: a second <Rep3DInst> is only printed, and its result replaces the first
// node even when it is null. Aggregates differ, as ReadProductHead takes the first of those as
// geometry.
AsmNode* OrvXPDMImport::ReadRep3DInst(uint32_t slot, std::string_view productId, const std::string& identifier)
{
    const std::span<const Element> matches = MatchesOf(kRepInstsByOwner, slot);
    AsmNode* node = nullptr;
    size_t told = 0;
    for (size_t i = 0; i < matches.size(); ++i)
    {
        WarnOfMissingOwners(kRepInstsByOwner, matches[i], told);
        if (i > 0)
            OrvQuorel::Print("Found (at least) two Rep3DInst entities with owner >" + std::string(productId) + "<");
        node = ReadRep3DInst(matches[i], identifier);
    }
    WarnOfMissingOwners(kRepInstsByOwner, kNone, told);
    if (matches.empty())
        DebugIndented({"Did not find a <Rep3DInst> with <Owned> = ", productId});
    return node;
}

AsmNode* OrvXPDMImport::ReadRep3DInst(Element instance, const std::string& identifier)
{
    IndentMore();
    if (instance == kNone || mpDocument == nullptr || mpDocument->GetKind(instance) != OrvXPDMDocument::kRep3DInst)
    {
        InternalError("OrvXPDMImport::ReadRep3DInst", __LINE__, "No <Rep3DInst> entity");
        return nullptr;
    }
    DebugIndented({"Processing <Rep3DInst> >", IdOf(instance), "<"});
    const std::string_view instancing = mpDocument->GetChildCDataView(instance, OrvXPDMDocument::kInstancing, 0);
    const std::string_view owned = mpDocument->GetChildCDataView(instance, OrvXPDMDocument::kOwned, 0);
    const std::string name = ToProgram(IDChildOf(instance));
    // Set before the representation is read, so that the name is in place while its node is being
    // made. An empty <ID> leaves the member as it was.
    if (!name.empty())
        mRepInstanceId = name;
    AsmNode* node = ReadRep3D(instancing, owned, identifier);
    mRepInstanceId = kRepsUnset;
    IndentLess();
    return node;
}

// A representation id must be unique. The first match is read before a second one is noticed, so
// the abort comes after its node exists. No match gives null and a debug line.
AsmNode* OrvXPDMImport::ReadRep3D(std::string_view id, std::string_view ownerId, const std::string& identifier)
{
    const std::span<const Element> matches = Matches(kRepsById, id);
    AsmNode* node = nullptr;
    for (size_t i = 0; i < matches.size(); ++i)
    {
        if (i > 0)
        {
            OrvQuorel::Abort("Found two Rep3D entities with ID >" + std::string(id) + "<", 1);
            return node;
        }
        node = ReadRep3D(matches[i], ownerId, identifier);
        // The identifier comes from the <ID> of the <Rep3D>, not from that of the <Rep3DInst>
        // which places it.
        if (node != nullptr && node->HasMarker(kGeometryMarker) != 0)
        {
            const std::string representationId = ToProgram(GetIDChild(matches[i]));
            OrvQuorel::Print("Setting product identifier Rep3D::ID >" + representationId + "< on >" +
                             node->GetExternalName() + "<");
            node->SetProductIdentifier(representationId);
        }
    }
    if (matches.empty())
        DebugIndented({"Did not find a <Rep3D> with <Owned> = ", ownerId});
    return node;
}

// The owner is handed down from the <Owned> of the <Rep3DInst>, so the node carries the product's
// id and not the representation's. Unlike an aggregate, a <Rep3D> with an empty <FileRef> gets no
// dummy node: the empty id goes to the <File> look-up like any other.
AsmNode* OrvXPDMImport::ReadRep3D(Element representation, std::string_view ownerId, const std::string& identifier)
{
    IndentMore();
    if (representation == kNone || mpDocument == nullptr ||
        mpDocument->GetKind(representation) != OrvXPDMDocument::kRep3D)
    {
        InternalError("OrvXPDMImport::ReadRep3D", __LINE__, "No <Rep3D> entity");
        return nullptr;
    }
    DebugIndented({"Processing <Rep3D> >", IdOf(representation), "<"});
    const std::string_view fileRef = mpDocument->GetChildCDataView(representation, OrvXPDMDocument::kFileRef, 0);
    std::string ownerScratch;
    AsmNode* node = ReadFileEntity(fileRef, ToProgram(ownerId, ownerScratch), identifier);
    IndentLess();
    return node;
}
