/*
 * Drives AsmNode and its leaf classes through constructors, setters, copies and links, then
 * compares the getters or the text collected in Log(). Names and folders exist in a current and a
 * New form, and the path cases follow both from the setters to the joined and the normalised
 * paths. Options, test switches, run modes and g_MasterAsmStruct lie outside the nodes, so a case
 * has to set them before the call that depends on them. Links are created with new and entered in
 * both nodes, so cases take them out of the child before the father ends.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNX.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvMetaAttribute.h"
#include "options/OrvOptionS.h"

namespace
{

// Adds nothing to AsmTest. It gives these cases a suite name of their own and is the base on which
// the postfix fixture builds its SetUp.
class AsmNodeTest : public AsmTest
{
};

TEST_F(AsmNodeTest, ConstructorsDeriveNames)
{
    // With a string as second argument the path feeds the local name and the id, cut after the
    // last slash, while the external name stays empty until a setter fills it.
    AsmNode plain("/work/b.CATPart", "");
    EXPECT_EQ(plain.GetLocalname(), "b.CATPart");
    EXPECT_EQ(plain.GetId(), "b.CATPart");
    EXPECT_EQ(plain.GetExternalName(), "");

    // With an integer as second argument the path is split into external name and folder:
    // "/work/a.prt" becomes "a.prt" and "/work/", the slash staying with the folder. The New pair
    // starts out with the same values.
    AsmNode fromPath("/work/a.prt", 0);
    EXPECT_EQ(fromPath.GetExternalName(), "a.prt");
    EXPECT_EQ(fromPath.GetExternalPath(), "/work/");
    EXPECT_EQ(fromPath.GetExternalNameNew(), "a.prt");
    EXPECT_EQ(fromPath.GetExternalPathNew(), "/work/");
    EXPECT_EQ(fromPath.GetUniqueExternalFullPath(), "/work/a.prt");
    EXPECT_EQ(fromPath.GetUniqueExternalFullPathNew(), "/work/a.prt");
    EXPECT_EQ(fromPath.GetId(), "a.prt");

    AsmLeafNXPart part("/work/a.prt");
    EXPECT_EQ(part.GetClassId(), ASMNODE_LEAF_NXPART);
    EXPECT_EQ(part.GetUniqueExternalFullPath(), "/work/a.prt");
    EXPECT_EQ(part.GetNumFathers() + part.GetNumChildren(), 0u);

    // The leaf class is also given two strings, but unlike the plain node above it ends up with an
    // external name and marked as external.
    AsmLeafV5 v5("a.CATPart", "");
    EXPECT_EQ(v5.GetClassId(), ASMNODE_LEAFV5);
    EXPECT_EQ(v5.IsExternal(), 1);
    EXPECT_EQ(v5.GetExternalName(), "a.CATPart");
    EXPECT_EQ(v5.IsV5Document(), 1);
    EXPECT_EQ(v5.IsCGR(), 0);
}

// The node of a plain name in a folder is the node of the name moved into
// the folder; a folder of that name in the current directory does not make
// the name a folder.
TEST_F(AsmNodeTest, PlainNameInAFolder)
{
    TempDir here;
    std::filesystem::create_directory(here / "a.CATPart");
    const std::filesystem::path before = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is changed just for the one
    // constructor call and put back before the first expectation can fail.
    std::filesystem::current_path(here.Path());
    AsmNode inFolder("a.CATPart", "/work", 0);
    std::filesystem::current_path(before);

    AsmNode moved("a.CATPart", 0);
    moved.SetExternalPath("/work", 0);
    // Both ways of building the node must agree in every getter. The folder goes into the current
    // path alone: the New folder stays empty, so the New unique path is the bare name.
    for (const AsmNode* node : {&inFolder, &moved})
    {
        EXPECT_EQ(node->GetFilename(), "a.CATPart");
        EXPECT_EQ(node->GetLocalname(), "a.CATPart");
        EXPECT_EQ(node->GetId(), "a.CATPart");
        EXPECT_EQ(node->GetExternalName(), "a.CATPart");
        EXPECT_EQ(node->GetExternalPath(), "/work");
        EXPECT_EQ(node->GetExternalNameNew(), "a.CATPart");
        EXPECT_EQ(node->GetExternalPathNew(), "");
        EXPECT_EQ(node->GetUniqueExternalFullPath(), "/work/a.CATPart");
        EXPECT_EQ(node->GetUniqueExternalFullPathNew(), "a.CATPart");
    }
    // An empty folder adds no slash in front of the name.
    EXPECT_EQ(AsmNode("b.prt", "", 0).GetUniqueExternalFullPath(), "b.prt");
}

TEST_F(AsmNodeTest, SerialNumbersAndHash)
{
    // The serial numbers come from a counter shared by the nodes and the case expects it to start
    // at 0, so a node created above this line would shift every number checked below.
    AsmNode first("a", "");
    AsmNode second(first, false);
    AsmNode third("c", "");
    third.CopyFrom(first);
    EXPECT_EQ(first.GetSerialNo(), 0);
    EXPECT_EQ(second.GetSerialNo(), 1);
    EXPECT_EQ(third.GetSerialNo(), 3); // c took 2, CopyFrom the next

    AsmNode node("b", "");
    node.SetProductIdentifier("P1");
    const uint32_t hash = node.GetHash();
    EXPECT_EQ(hash, static_cast<uint32_t>(OrvSystemTools::GetHash("P1b0")));
    node.SetProductIdentifier("P2");
    EXPECT_EQ(node.GetHash(), hash); // cached
    // The cached hash does not travel with a copy. The source still answers with the hash made for
    // P1, while the copy works out its own from the identifier it received, P2.
    AsmNode copy(node, false);
    EXPECT_EQ(copy.GetHash(), static_cast<uint32_t>(OrvSystemTools::GetHash("P2b0")));
}

TEST_F(AsmNodeTest, HashComparisonIsUnsigned)
{
    // Find two identifiers whose hashes straddle 2^31, so a signed comparison would invert them.
    AsmNode* high = nullptr;
    AsmNode* low = nullptr;
    // The vector owns the nodes through pointers, so the addresses kept in high and low stay valid
    // when it grows.
    std::vector<std::unique_ptr<AsmNode>> nodes;
    // Stops as soon as one hash of each half has been found. The limit of 200 ends the search if
    // one half never turns up, and the assertion after the loop then reports it.
    for (int i = 0; i < 200 && (high == nullptr || low == nullptr); ++i)
    {
        nodes.push_back(std::make_unique<AsmNode>("n", ""));
        nodes.back()->SetProductIdentifier("P" + std::to_string(i));
        const uint32_t hash = nodes.back()->GetHash();
        if (hash >= 0x80000000u && high == nullptr)
            high = nodes.back().get();
        if (hash < 0x80000000u && hash > 0 && low == nullptr)
            low = nodes.back().get();
    }
    ASSERT_TRUE(high != nullptr && low != nullptr);
    // Read as a signed number, a hash such as 0x90000000 is negative and would rank below
    // 0x10000000. Both directions are asked, so an answer that is the same for either order fails
    // too.
    EXPECT_TRUE(high->IsHashGreaterThan(low));
    EXPECT_FALSE(low->IsHashGreaterThan(high));
}

TEST_F(AsmNodeTest, CreateAndClassIds)
{
    const int withoutClass[] = {ASMNODE_NX, ASMNODE_VRML, ASMNODE_CREO, ASMNODE_LEAF_SWPART};
    for (int classId : withoutClass)
    {
        // Emptied on each pass, so the message looked for below must come from this class id and
        // not from the one before.
        ClearLogs();
        AsmNodeNX source("/w/a.prt");
        // Only the class id decides; a node of another class id is made the same way.
        struct Probe : AsmNode
        {
            // Overwrites the class id after the base constructor has set its own, which gives a
            // node with any wanted id without needing the matching class.
            Probe(int id) : AsmNode("x", "") { mClassId = id; }
        } probe(classId);
        EXPECT_EQ(AsmNode::Create(probe, false), nullptr) << classId;
        EXPECT_NE(Log().find("AsmNode::Create - returning NULL"), std::string::npos);
    }
    AsmLeafNXDrw drawing("/w/d.prt");
    // The caller takes over the object that Create returns. The copy is then checked by class id
    // and by dynamic type, since an id alone would not show that the right class was built.
    std::unique_ptr<AsmNode> copy(AsmNode::Create(drawing, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassId(), ASMNODE_LEAF_NXDRW);
    EXPECT_NE(dynamic_cast<AsmLeafNXDrw*>(copy.get()), nullptr);
    // Ids without a name give a fixed text instead of failing: 1015 still has a name, while 1016
    // just above it and 999 have none.
    EXPECT_EQ(AsmNode::GetClassIdAsString(1016), "<unknown classid>");
    EXPECT_EQ(AsmNode::GetClassIdAsString(999), "<unknown classid>");
    EXPECT_EQ(AsmNode::GetClassIdAsString(1015), "ASMNODE_LEAF_NX_KIN_ARC");
    EXPECT_EQ(drawing.GetNodeTypeText(), "DRW-PRT");
}

TEST_F(AsmNodeTest, LinkRemoval)
{
    AsmNode father("F", "");
    AsmNode child("C", "");
    // Creating the link enters it in both nodes, the father's children and the child's fathers. It
    // has to come from new because the father's list owns it.
    auto* link = new AsmLink(&father, &child, 1);
    EXPECT_EQ(child.IsRoot(), 0);
    EXPECT_EQ(father.IsRoot(), 1);
    // With one father link the sole valid index is 0. One past the end and -1 must both abort, and
    // the count checked afterwards shows that the list was left as it was.
    EXPECT_ABORT(child.RemoveFather(1, 1), "Removing father link >1<");
    EXPECT_ABORT(child.RemoveFather(-1, 1), "Removing father link >-1<");
    EXPECT_EQ(child.GetNumFathers(), 1u);

    AsmLink stranger(nullptr, nullptr, 0);
    child.RemoveFatherLink(&stranger, 0); // not in the list: nothing deleted
    EXPECT_EQ(child.GetNumFathers(), 1u);

    child.RemoveFather(0, 1); // kept: the father's list still owns it
    EXPECT_EQ(child.IsRoot(), 1);
    // The flag 1 in the step before kept the link object alive, which this call needs because it
    // looks the link up by address. The owner's list therefore comes last.
    father.RemoveChildLink(link, 0);
    EXPECT_EQ(father.GetNumChildren(), 0u);
}

TEST_F(AsmNodeTest, CopyWithLinksDoesNotDeleteTheSourcesLinks)
{
    // Made with new so that the father can be ended by hand at a chosen moment, after the copy and
    // while the child still exists.
    auto* father = new AsmNode("F", "");
    AsmNode child("C", "");
    new AsmLink(father, &child, 1);
    {
        AsmNode copy(*father, true);
        EXPECT_EQ(copy.GetNumChildren(), 1u);
    } // the copy's end must leave the link alone
    // Reads through the link after the copy is gone. Had the copy deleted it, this would touch
    // freed memory.
    EXPECT_EQ(child.GetFatherLink(0)->GetFather(), father);
    // The child gives up its entry before the father is deleted. The father takes the link with
    // it, and the child would otherwise be left holding a pointer to a freed link.
    child.RemoveFather(0, 1);
    delete father;
}

TEST_F(AsmNodeTest, SubTreeWalksVisitEachNodeOnceAndEndOnCycles)
{
    AsmNode product("P", "");
    AsmNode part("X", "");
    AsmNode leaf("L", "");
    // The part hangs under the product twice, so a walk reaches it by two ways, and the leaf leads
    // back to the product. A walk that did not remember visited nodes would never end.
    new AsmLink(&product, &part, 1);
    new AsmLink(&product, &part, 1);
    new AsmLink(&part, &leaf, 1);
    auto* back = new AsmLink(&leaf, &product, 1); // cycle
    // The last argument 1 carries the value down the whole subtree. With 0, as used on the part
    // further below, just the node itself changes.
    product.SetIsExternal(1, 1);
    EXPECT_EQ(part.IsExternal(), 1);
    EXPECT_EQ(leaf.IsExternal(), 1);
    product.SetExternalPath("/new/", 1);
    EXPECT_EQ(leaf.GetExternalPath(), "/new/");
    // The leaf has no external name, so its full path is the folder alone, slash included.
    EXPECT_EQ(leaf.GetExternalFullPath(), "/new/");
    part.SetIsExternal(0, 0);
    EXPECT_EQ(product.IsExternal(), 1);
    EXPECT_EQ(part.IsExternal(), 0);
    // Break the cycle before the nodes end (each deletes its child links).
    product.RemoveFatherLink(back, 1);
    for (AsmNode* node : {&part, &leaf})
    {
        // Index 0 is removed each time because the list shrinks; the part needs two rounds for its
        // double link. The flag 1 leaves the link objects to the fathers, which delete them at
        // their own end.
        while (node->GetNumFathers() > 0)
            node->RemoveFather(0, 1);
    }
}

TEST_F(AsmNodeTest, FullPathsAndUniquePaths)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* full;
        // The two full paths join differently. The current one adds no second slash to "/work/",
        // giving "/work/a.prt", while the New one puts a slash after any non-empty folder, giving
        // "/work//a.prt". The unique forms come out equal again.
        const char* fullNew;
        const char* unique;
    } cases[] = {
        {"/work/", "a.prt", "/work/a.prt", "/work//a.prt", "/work/a.prt"},
        {"", "a.prt", "a.prt", "a.prt", "a.prt"},
        {"/work/sub/../x", "a.prt", "/work/sub/../x/a.prt", "/work/sub/../x/a.prt", "/work/x/a.prt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        AsmNode node("n", "");
        node.SetExternalName(c.name, 0);
        node.SetExternalPath(c.path, 0);
        node.SetExternalNameNew(c.name, 0);
        node.SetExternalPathNew(c.path, 0);
        EXPECT_EQ(node.GetExternalFullPath(), c.full);
        EXPECT_EQ(node.GetExternalFullPathNew(), c.fullNew);
        EXPECT_EQ(node.GetUniqueExternalFullPath(), c.unique);
        EXPECT_EQ(node.GetUniqueExternalFullPathNew(), c.unique);
    }
}

// The full path is kept with the node: every way of changing the name or
// the folder, and every copy, must leave it current.
TEST_F(AsmNodeTest, FullPathFollowsEveryChangeOfNameAndFolder)
{
    // Each expectation directly follows a single change, so a kept path that was not renewed shows
    // up at the setter or copy that missed it.
    AsmNode node("/work/sub/a.prt", 0);
    EXPECT_EQ(node.GetExternalFullPath(), "/work/sub/a.prt");
    EXPECT_EQ(AsmNode("c.prt", "/dir", 0).GetExternalFullPath(), "/dir/c.prt");
    EXPECT_EQ(AsmNode("n", "").GetExternalFullPath(), "");
    node.SetExternalName("b.prt", 0);
    EXPECT_EQ(node.GetExternalFullPath(), "/work/sub/b.prt");
    // Trailing slashes are reduced when the folder is set: "/other//" joined with "b.prt" gives
    // "/other/b.prt".
    node.SetExternalPath("/other//", 0);
    EXPECT_EQ(node.GetExternalFullPath(), "/other/b.prt");
    node.SetExternalPath("", 0);
    EXPECT_EQ(node.GetExternalFullPath(), "b.prt");
    node.SetExternalPath("/last", 0);
    const AsmNode copy(node, false);
    EXPECT_EQ(copy.GetExternalFullPath(), "/last/b.prt");
    // The target starts with an empty full path, so the result after CopyFrom can only have come
    // from the source.
    AsmNode target("t", "");
    target.CopyFrom(node);
    EXPECT_EQ(target.GetExternalFullPath(), "/last/b.prt");
}

// The unique forms are joined from folder and name; they must equal the
// normalised full path for every kind of folder and name, also when many
// nodes share a folder and after the normalisation is switched off.
TEST_F(AsmNodeTest, UniquePathsEqualTheNormalisedFullPaths)
{
    const char* folders[] = {"/work", "/work/",  "/work/sub/../x", "./rel", ".",     "/",
                             "a",     "\\share", "//net/dir",      "../up", "x/./y/"};
    const char* names[] = {"a.prt", "b.prt", "..", ".", "sub/c.prt", "d\\e.prt", "..."};
    // The same folder on and off in turn: a head worked out before the
    // switch changed must not be used after.
    for (const char* folder : folders)
        for (const char* switches : {"", "OmitGetUniquePath", ""})
        {
            // Must be set before the node is built and the expected value is computed, as both
            // sides of the comparison depend on it. The third pass goes back to the first setting
            // to catch a result kept from the second.
            SetTestSwitch(switches);
            for (const char* name : names)
            {
                SCOPED_TRACE(std::string(switches) + " " + folder + " " + name);
                AsmNode node(name, folder, 0);
                EXPECT_EQ(node.GetUniqueExternalFullPath(),
                          OrvSystemTools::GetUniquePath(node.GetExternalFullPath(), 0));
                // The constructor with name and folder leaves the New folder empty, so it is set
                // here before the New paths are compared.
                node.SetExternalPathNew(folder, 0);
                EXPECT_EQ(node.GetUniqueExternalFullPathNew(),
                          OrvSystemTools::GetUniquePath(node.GetExternalFullPathNew(), 0));
            }
        }
    // The literal check that follows needs normalisation switched on: ".." takes back "sub", so
    // "/work/sub/.." and "a.prt" give "/work/a.prt".
    SetTestSwitch("");
    EXPECT_EQ(AsmNode("a.prt", "/work/sub/..", 0).GetUniqueExternalFullPath(), "/work/a.prt");
}

TEST_F(AsmNodeTest, ExternalNameSetters)
{
    AsmNode node("n", "");
    // The name "/NULL" is stored as it stands, neither split at the slash nor shortened.
    node.SetExternalName("/NULL", 0);
    EXPECT_EQ(node.GetExternalName(), "/NULL");
    // The flag 1 leads to the abort, yet the new name is in place afterwards, as the next
    // expectation shows.
    EXPECT_ABORT(node.SetExternalName("b.prt", 1), "Obsolete usage of AsmNode::SetExternalName");
    EXPECT_EQ(node.GetExternalName(), "b.prt");
    node.SetExternalNameNew("", 0);
    EXPECT_NE(Log().find("Setting empty new extname"), std::string::npos);
    EXPECT_EQ(node.GetExternalNameNew(), "");
    // The name is normalised but keeps its folder part: "dir/./c.prt" becomes "dir/c.prt". Leaving
    // off the suffix then cuts just ".prt".
    node.SetExternalName("dir/./c.prt", 0);
    EXPECT_EQ(node.GetExternalName(), "dir/c.prt");
    EXPECT_EQ(node.GetExternalNameNoSuffix(), "dir/c");
}

TEST_F(AsmNodeTest, ProductData)
{
    AsmNode node("n", "");
    // The first identifier set is remembered as the initial one and later calls do not change it.
    // The Quellin and original identifiers were never set here, so their getters answer with the
    // current one, P2.
    node.SetProductIdentifier("P1");
    node.SetProductIdentifier("P2");
    EXPECT_EQ(node.GetInitialProductIdentifier(), "P1");
    EXPECT_EQ(node.GetProductIdentifier(), "P2");
    EXPECT_EQ(node.GetProductIdentifierQuellin(), "P2");
    EXPECT_EQ(node.GetOriginalProductIdentifier(), "P2");
    EXPECT_EQ(node.IsProductIdentifierSet(), 1);
    EXPECT_EQ(node.IsProductLabelSet(), 0);
    EXPECT_EQ(node.GetProductLabelEn(), "");

    // A label is refused until the metadata encoding is known, so the encoding has to be set
    // first, as is done below.
    EXPECT_ABORT(node.SetProductLabel("label"), "Internal error in AsmNode::SetProductLabel, productId = >P2<");
    node.SetMetaDataEncoding(2);
    // Setting the same encoding again is accepted. A different value, including 0, aborts once one
    // has been set.
    node.SetMetaDataEncoding(2);
    EXPECT_ABORT(node.SetMetaDataEncoding(1), "resetting the value");
    EXPECT_ABORT(node.SetMetaDataEncoding(0), "resetting the value");
    node.SetProductLabel("label");
    EXPECT_EQ(node.GetProductLabel(), "label");
    EXPECT_EQ(node.IsProductLabelSet(), 1);
    EXPECT_EQ(node.GetMetaDataEncodingAsString(), "[UTF-8]");
    EXPECT_EQ(node.GetFilenameEncodingAsString(), "[UNDEF]");
}

// The fields most nodes leave empty travel with a copy; copying another
// node's data over a node takes them too but keeps the node's own
// invalidations, also from a node that never set any of them.
TEST_F(AsmNodeTest, RarelySetFieldsTravelWithCopies)
{
    AsmNode source("s", "");
    source.SetMetaDataEncoding(2);
    source.SetProductIdentifier("P");
    source.SetProductIdentifierQuellin("Q");
    source.SetOriginalSNR("O");
    source.SetProductLabelEn("label en");
    source.SetDocUUID("uuid");
    source.AddDTDoc("/t/dt.xls", 1);
    source.SetExternalNameIt("it.prt");
    source.SetExternalNameNewIt("newit.prt");
    source.AddInvalidation("from source");
    // Shared by both ways of copying, so the copy constructor and CopyFrom are held to the same
    // list of fields.
    const auto expectCarried = [](const AsmNode& node)
    {
        EXPECT_EQ(node.GetProductIdentifierQuellin(), "Q");
        EXPECT_EQ(node.GetOriginalProductIdentifier(), "O");
        EXPECT_EQ(node.GetProductLabelEn(), "label en");
        EXPECT_EQ(node.GetDocUUID(), "uuid");
        EXPECT_EQ(node.GetDTDocs(), (std::map<std::string, int>{{"/t/dt.xls", 1}}));
        EXPECT_EQ(node.HasActiveDTDoc(), 1);
        EXPECT_EQ(node.GetExternalNameIt(), "it.prt");
        EXPECT_EQ(node.GetExternalNameNewIt(), "newit.prt");
    };
    const AsmNode copy(source, false);
    expectCarried(copy);
    EXPECT_EQ(copy.GetInvalidations(), (std::map<std::string, std::string>{{"from source", "1"}}));

    AsmNode target("t", "");
    target.AddInvalidation("own");
    target.CopyFrom(source);
    expectCarried(target);
    EXPECT_EQ(target.GetInvalidations(), (std::map<std::string, std::string>{{"own", "1"}}));

    AsmNode plain("p", "");
    plain.SetProductIdentifier("P2");
    target.CopyFrom(plain);
    // The values "Q" and "O" from the earlier copy must be gone. An empty source field overwrites
    // a filled one, after which these getters fall back to the identifier P2.
    EXPECT_EQ(target.GetProductIdentifierQuellin(), "P2");
    EXPECT_EQ(target.GetOriginalProductIdentifier(), "P2");
    EXPECT_EQ(target.GetProductLabelEn(), "");
    EXPECT_EQ(target.GetDocUUID(), "");
    EXPECT_TRUE(target.GetDTDocs().empty());
    EXPECT_EQ(target.GetExternalNameIt(), "");
    EXPECT_EQ(target.GetNumInvalidations(), 1);
    // Copying a node onto itself must be harmless and must not bring in entries that were not
    // there before.
    plain.CopyFrom(plain);
    EXPECT_EQ(plain.GetNumInvalidations(), 0);
    EXPECT_EQ(plain.GetDocUUID(), "");
}

TEST_F(AsmNodeTest, LongProductIdentifier)
{
    // Separators from the pattern come out as underscores and appear only between parts that have
    // a value. "#PN#-#RE#" gives "A100_B" with revision B but plain "A100" without one. An empty
    // pattern, or one whose parts are all empty, falls back to the identifier.
    struct Case
    {
        const char* pattern;
        const char* revision;
        const char* label;
        const char* expected;
    } cases[] = {
        {"", "B", "L", "A100"},    {"#PN#-#RE#", "B", "", "A100_B"},         {"#PN#-#RE#", "", "", "A100"},
        {"#NO#", "B", "", "A100"}, {"#RE#/#PN#/#NO#", "B", "L", "B_A100_L"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        SetOption("CatiaNodeProductIdentifierLong", c.pattern);
        AsmNode node("n", "");
        node.SetMetaDataEncoding(1);
        node.SetProductIdentifier("A100");
        node.SetProductRevision(c.revision);
        node.SetProductLabel(c.label);
        EXPECT_EQ(node.GetLongProductIdentifier(nullptr), c.expected);
    }
}

TEST_F(AsmNodeTest, RevisionTagEndsWhenAPartsFatherIsItsDrawing)
{
    AsmLeafNXDrw drawing("/w/d.prt");
    AsmLeafNXPart part("/w/p.prt");
    drawing.SetProductRevision("B");
    part.SetProductRevision("A");
    new AsmLink(&drawing, &part, 1);
    // The part's first father is the drawing: the tag goes one step each way.
    EXPECT_EQ(drawing.GetRevisionTag(), "[B][A]");
    EXPECT_EQ(part.GetRevisionTag(), "[A][B]");
    AsmNode plain("x", "");
    EXPECT_EQ(plain.GetRevisionTag(), "");
    plain.SetProductRevision("C");
    EXPECT_EQ(plain.GetRevisionTag(), "[C]");
    // The link stands in two lists. The part drops it first with the flag 1, which keeps the
    // object, and the drawing as the father then removes it from its children.
    part.RemoveFather(0, 1);
    drawing.RemoveChild(0, 0);
}

TEST_F(AsmNodeTest, DesignTableDocuments)
{
    AsmNode node("n", "");
    node.AddDTDoc("/a/t.xls", 1);
    // The same file name from a second folder is refused while both entries are active, and the
    // first one stays. As an inactive entry the same path is accepted just below, making two.
    node.AddDTDoc("/b/t.xls", 1);
    EXPECT_NE(Log().find("Active DT doc has already been added with another path"), std::string::npos);
    EXPECT_EQ(node.GetDTDocs().size(), 1u);
    node.AddDTDoc("/b/t.xls", 0);
    EXPECT_EQ(node.GetDTDocs().size(), 2u);
    EXPECT_EQ(node.HasActiveDTDoc(), 1);
    AsmNode single("s", "");
    single.AddDTDoc("/a/t.xls", 1);
    single.AddDTDoc("/a/t.xls", 0); // the same path gets the new flag
    EXPECT_EQ(single.GetDTDocs().at("/a/t.xls"), 0);
    EXPECT_EQ(single.HasActiveDTDoc(), 0);
}

TEST_F(AsmNodeTest, MarkersAndClassification)
{
    AsmNode node("n", "");
    // The log messages checked below identify the node by its external name, so it needs one.
    node.SetExternalName("n.prt", 0);
    node.SetMarker("M", "1");
    node.SetMarker("M", "1");
    EXPECT_EQ(Log().find("Resetting marker"), std::string::npos);
    node.SetMarker("M", "2");
    EXPECT_NE(Log().find("Resetting marker on >n.prt< from >1< to >2<"), std::string::npos);
    // A marker with an empty value still counts as present, unlike a missing one.
    node.SetMarker("E", "");
    EXPECT_EQ(node.HasMarker("E"), 1);
    // Starts out filled to show that a failed lookup clears the output instead of leaving the old
    // text in it.
    std::string value = "old";
    EXPECT_EQ(node.GetMarker("missing", value), 0);
    EXPECT_EQ(value, "");
    ClearLogs();
    node.DeleteMarker("missing");
    EXPECT_EQ(Log(), "");
    node.DeleteMarker("E");
    EXPECT_NE(Log().find("Deleting marker >E< on >n.prt<"), std::string::npos);

    AsmNode other("o", "");
    other.SetMarker("M", "3");
    other.SetMarker("X", "x");
    // The other node's value wins for a marker both have: M goes from 2 to 3, and X is added.
    node.CopyMarkers(other);
    EXPECT_EQ(node.GetMarkers(), (std::map<std::string, std::string>{{"M", "3"}, {"X", "x"}}));

    EXPECT_EQ(node.GetClassification(), CLASSIF_NOT_DEFINED);
    // Indexed by the classification value, so just 2 and 3 count as classified.
    const int classified[] = {0, 0, 1, 1, 0};
    for (int value : {0, 1, 2, 3, 4})
    {
        node.SetClassification(value);
        EXPECT_EQ(node.IsClassified(), classified[value]) << value;
    }
}

TEST_F(AsmNodeTest, LUKindsAndComponents)
{
    AsmNode node("n", "");
    // An empty string is taken as 0, while text that is not a number, such as "x3" below, is
    // logged and leaves the previous value.
    node.SetLUFromString("");
    EXPECT_EQ(node.GetLU(), 0);
    node.SetLUFromString("3");
    EXPECT_EQ(node.GetLUAsString(), "<Export 46 LU>");
    EXPECT_EQ(g_MasterAsmStruct.HasLUNodes(), 0);
    node.SetLUFromString("-1");
    EXPECT_EQ(node.GetLUAsString(), "<unknown LU>");
    node.SetLUFromString("x3");
    EXPECT_NE(Log().find("Trying to set non-integer value >x3<"), std::string::npos);
    EXPECT_EQ(node.GetLU(), -1);
    node.SetLU(0);
    EXPECT_EQ(g_MasterAsmStruct.HasLUNodes(), 0);
    // The values 3, -1 and 0 set so far did not make the global structure report LU nodes; 4 is
    // the first that does.
    node.SetLU(4);
    EXPECT_EQ(g_MasterAsmStruct.HasLUNodes(), 1);

    // Clearing the flag is accepted before any run mode is chosen. Setting it depends on the mode:
    // it aborts under import create and works under import patch.
    node.SetIsComponent(0);
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_CREATE);
    EXPECT_ABORT(node.SetIsComponent(1), "components are not supported for NX repair");
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    node.SetIsComponent(1);
    EXPECT_EQ(node.IsComponent(), 1);
}

TEST_F(AsmNodeTest, OriginalRootOfADrawingGoesToItsModel)
{
    AsmLeafNXDrw drawing("/w/d.prt");
    AsmLeafNXPart model("/w/m.prt");
    new AsmLink(&drawing, &model, 1);
    // The argument 0 does not mean "not a root" here: the call still marks a node, and that node
    // is the drawing's model instead of the drawing.
    drawing.SetOrigRoot(0);
    EXPECT_EQ(model.IsOrigRoot(), 1);
    EXPECT_EQ(drawing.IsOrigRoot(), 0);
    model.SetOrigRoot(0); // cannot be taken back
    EXPECT_EQ(model.IsOrigRoot(), 1);
    model.RemoveFather(0, 1);
    drawing.RemoveChild(0, 0);
}

TEST_F(AsmNodeTest, GenericAttributesAreSharedByCopies)
{
    AsmNode node("n", "");
    node.SetExternalName("n.prt", 0);
    node.SetGenAttr("A", "1");
    node.SetGenAttr("A", "1");
    EXPECT_EQ(Log().find("Resetting attribute"), std::string::npos);
    // The new value is 150 characters long and the log is compared up to the thirtieth, so the
    // check also holds when the message shortens long values.
    node.SetGenAttr("A", std::string(150, 'x'));
    EXPECT_NE(Log().find("Resetting attribute >A< on >n.prt< from >1< to >" + std::string(30, 'x')), std::string::npos);
    EXPECT_EQ(node.GetGenAttr("missing"), "");
    AsmNode other("o", "");
    other.CopyGenAttrs(node);
    EXPECT_EQ(other.GetGenAttr("A"), std::string(150, 'x'));
    // Setting a value on the copy must put a new attribute in its place. Changing the shared one
    // would alter the source as well.
    other.SetGenAttr("A", "2");
    EXPECT_EQ(node.GetGenAttr("A"), std::string(150, 'x'));
    EXPECT_EQ(node.GetGenAttrs().at("A")->GetEncoding(), 2);
    // The encoding of an attribute is chosen when it is set: 2 under the settings before this
    // line, 1 once the option says No.
    SetOption("QuorelEnableUTF8", "No");
    node.SetGenAttr("B", "b");
    EXPECT_EQ(node.GetGenAttrs().at("B")->GetEncoding(), 1);
}

TEST_F(AsmNodeTest, MetaAttributes)
{
    AsmNode node("n", "");
    node.AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_NODETYPE", "ASM-PRT", 2, 2, 0));
    EXPECT_EQ(node.GetPLMXMLNodeType(), "ASM-PRT");
    // The first attribute of a name wins. The second is logged and dropped, so the value stays
    // "ASM-PRT".
    node.AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_NODETYPE", "GEO-PRT", 2, 2, 0));
    EXPECT_NE(Log().find("Attribute with name >ORV_NODETYPE< is already present"), std::string::npos);
    EXPECT_EQ(node.GetMetaAttribute("ORV_NODETYPE")->GetStringValue(), "ASM-PRT");
    EXPECT_EQ(node.GetPhysMetaAttribute("ORV_NODETYPE"), nullptr);
    EXPECT_EQ(AsmStructUtils::NodeIsA(&node, 21), 1); // the node-type text counts first
}

TEST_F(AsmNodeTest, MetaAttributeRoutingByOption)
{
    auto property = [](const std::string& name, const std::string& value, int origin)
    {
        auto attribute = std::make_shared<OrvMetaAttribute>(name, value, 2, 2, 0);
        attribute->SetPropertyOrigin(origin);
        return attribute;
    };
    // Rules are read from left to right and the first match decides, so <Omit> works before the
    // catch-all rule and has no effect after it. One star takes origin 1 but not 2, three stars
    // take both. A rule with "::" inside the target or without its opening bracket stores nothing.
    struct Case
    {
        const char* rules;
        const char* name;
        int origin;
        bool stored;
    } cases[] = {
        {"", "Mass", 1, false},
        {"(*::<Added Properties>)", "Mass", 1, true},
        {"(*::<Added Properties>)", "Mass", 2, false},
        {"(***::<Added Properties>)", "Mass", 2, true},
        {"(Mass::<Omit>)(***::<Added Properties>)", "Mass", 1, false},
        {"(Mass::<Omit>)(***::<Added Properties>)", "Other", 1, true},
        {"(***::<Added Properties>)(Mass::<Omit>)", "Mass", 1, true},
        {"(***::<Added::Properties>)", "Mass", 1, false},
        {"***::<Added Properties>)", "Mass", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rules) + " " + c.name);
        SetOption("QuorelMetaDataAddtlPropsProduct", c.rules);
        AsmNode node("n", "");
        node.AddMetaAttributePerOption(property(c.name, "5", c.origin));
        EXPECT_EQ(node.GetMetaAttribute(c.name) != nullptr, c.stored);
    }
    // A rule can also lead a property into a field of the node, here PN into the product
    // identifier. An empty value is refused with a log entry, so "old" survives until a real value
    // arrives.
    SetOption("QuorelMetaDataAddtlPropsProduct", "(PN::<Part Number>)");
    AsmNode node("n", "");
    node.SetProductIdentifier("old");
    node.AddMetaAttributePerOption(property("PN", "", 1));
    EXPECT_EQ(node.GetProductIdentifier(), "old");
    EXPECT_NE(Log().find("Setting the product identifier to an empty string is not allowed"), std::string::npos);
    node.AddMetaAttributePerOption(property("PN", "new", 1));
    EXPECT_EQ(node.GetProductIdentifier(), "new");
}

TEST_F(AsmNodeTest, QlnSlotsKeepTheFirstSetAndOwnOnlyTheirCopies)
{
    // Declared before the nodes that refer to them, so these entities outlive every one of them.
    OrvQLNEntity shared("J0prtver", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity other("J0prtver", ORV_QLN_SOURCE_INFILE);
    shared.SetAttrVal("I4torque", "12", ORV_QLN_ATTR_ENCODING_UTF8);
    AsmNode source("s", "");
    source.SetQlnVersionEntity(&shared, 0);
    // Without the force flag a slot that is already filled keeps its entity, so &shared stays and
    // this call changes nothing.
    source.SetQlnVersionEntity(&other, 0);
    EXPECT_EQ(source.GetQlnVersionEntity(), &shared);
    EXPECT_EQ(source.GetTorque(), "12");
    EXPECT_EQ(source.HasTorque(), 1);
    EXPECT_EQ(source.GetQlnVersionEntityAttr("missing"), "");
    EXPECT_EQ(source.GetQlnClass(), "j0PrtVer");

    {
        AsmNode owner("o", "");
        owner.CopyQlnEntities(source);
        EXPECT_EQ(owner.OwnsQlnEntities(), 1);
        ASSERT_NE(owner.GetQlnVersionEntity(), nullptr);
        EXPECT_NE(owner.GetQlnVersionEntity(), &shared);
        // The copy is told apart from its original by address and by source: the original was made
        // as INFILE, the copy is INTERNAL.
        EXPECT_EQ(owner.GetQlnVersionEntity()->GetSource(), ORV_QLN_SOURCE_INTERNAL);
        // A forced set of a shared entity into an owning node: the node must not
        // delete it at its end, and the replaced copy must not leak.
        owner.SetQlnVersionEntity(&other, 1);
        EXPECT_FALSE(owner.OwnsQlnEntity(ASMNODE_QLN_VERSION));
        // Empties the slots while the node still exists, so both this call and the node's end must
        // spare the entity that it does not own.
        owner.ResetQlnEntities();
    }
    EXPECT_EQ(other.GetPrefixedId(), "ID<unknown qln entity ID>"); // still alive

    // The force flag also allows a slot to be emptied with a null pointer. The class name then
    // turns into a message, of which the last check compares just the beginning.
    source.SetQlnVersionEntity(nullptr, 1);
    EXPECT_EQ(source.GetQlnVersionEntity(), nullptr);
    EXPECT_EQ(source.GetQlnClass().rfind("<Unknown qln class for node ", 0), 0u);
}

TEST_F(AsmNodeTest, QlnAttributeAccessorsWithoutEntity)
{
    AsmNode node("n", "");
    EXPECT_EQ(node.GetQlnMasterEntityAttr("X"), "");
    EXPECT_NE(Log().find("[DBGWARNING] GetQlnMasterEntityAttr: AsmNode "), std::string::npos);
    ClearLogs();
    EXPECT_EQ(node.GetQlnFileEntityAttr("X"), "");
    EXPECT_EQ(Log().find("GetQlnFileEntityAttr"), std::string::npos); // only in customer mode 1
    // The same call is silent before this line and logs a warning after it, whereas the master
    // accessor above warned without this mode.
    TestRunState::SetCustMode(1);
    node.GetQlnFileEntityAttr("X");
    EXPECT_NE(Log().find("[DBGWARNING] GetQlnFileEntityAttr: AsmNode "), std::string::npos);

    OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INFILE);
    node.SetQlnMasterEntity(&master, 0);
    // With an entity present, an unknown attribute gives a text saying so instead of an empty
    // string. The version accessor in the case before gave an empty string for the same situation.
    EXPECT_NE(node.GetQlnMasterEntityAttr("X").find(": unknown attrval"), std::string::npos);
}

TEST_F(AsmNodeTest, RenameAndReplaceValues)
{
    OrvQLNEntity file("J0nxprt", ORV_QLN_SOURCE_INFILE);
    file.SetAttrVal("J0originalfilename", "keep", ORV_QLN_ATTR_ENCODING_UTF8);
    file.SetAttrVal("Name", "old.prt", ORV_QLN_ATTR_ENCODING_UTF8);
    file.SetAttrVal("Path", "/x/old.prt", ORV_QLN_ATTR_ENCODING_UTF8);
    file.SetAttrVal("Obid", "old.prt", ORV_QLN_ATTR_ENCODING_UTF8);
    AsmNode node("/x/old.prt", "");
    node.SetExternalName("old.prt", 0);
    node.SetQlnFileEntity(&file, 0);
    // The second name goes to the node and the third into the entity, which is why the node ends
    // with "mid.prt" and the entity's Name with "new.prt".
    node.Rename("P9", "mid.prt", "new.prt", {{"J0originalfilename", 1}});
    EXPECT_EQ(node.GetProductIdentifier(), "P9");
    EXPECT_EQ(node.GetExternalName(), "mid.prt");
    EXPECT_EQ(file.GetAttrVal("Name"), "new.prt");
    EXPECT_EQ(file.GetAttrVal("Path"), "/x/old.prt"); // only whole values change
    // Obid keeps "old.prt" although its whole value equals the old name, so an equal value alone
    // is not enough for a replacement.
    EXPECT_EQ(file.GetAttrVal("Obid"), "old.prt");
    EXPECT_EQ(file.GetAttrVal("J0originalfilename"), "keep");
    // This attribute was not set before; renaming creates it with the new name.
    EXPECT_EQ(file.GetAttrVal("Workingrelativepath"), "new.prt");
    // The file name keeps its folder and just the last part is exchanged: "/x/old.prt" becomes
    // "/x/mid.prt".
    EXPECT_EQ(node.GetFilename(), "/x/mid.prt");
    EXPECT_EQ(node.GetLocalname(), "mid.prt");
    // The same reason given twice is stored once.
    node.AddInvalidation("x");
    node.AddInvalidation("x");
    EXPECT_EQ(node.GetNumInvalidations(), 1);
}

TEST_F(AsmNodeTest, ExportifyProdId)
{
    struct Case
    {
        const char* id;
        const char* expected;
    } cases[] = {{"A/B:C*D", "A_B_C_D"}, {"A\\B!C", "A_B_C"}, {"A_B", "A_B"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ClearLogs();
        AsmNode node("n", "");
        node.SetProductIdentifier(c.id);
        // The result is returned and also written back to the node. Each replaced character gives
        // one underscore, so "A/B:C*D" becomes "A_B_C_D".
        EXPECT_EQ(node.ExportifyProdId(), c.expected);
        EXPECT_EQ(node.GetProductIdentifier(), c.expected);
        // Compares two truth values: the change must be logged when the identifier differs from
        // the expected one, and not logged for "A_B", which stays the same.
        EXPECT_EQ(Log().find("Changing product identifier from >") != std::string::npos,
                  std::string(c.id) != c.expected);
    }
}

class AsmNodePostFixTest : public AsmNodeTest
{
protected:
    // The base runs first, so these settings are made on top of what it prepares. The cases below
    // rely on both options and on the import patch mode.
    void SetUp() override
    {
        AsmNodeTest::SetUp();
        SetOption("QuorelQlnExport", "Yes");
        SetOption("QuorelCPPostfixing", "Yes");
        OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    }
};

TEST_F(AsmNodePostFixTest, PostfixesIdentifierAndFileNameOnce)
{
    // The folder must not exist, because PostFix aborts when the file is already there.
    AsmNodeNXProd product("/nonexisting/P1.prt");
    product.SetProductIdentifier("P1");
    product.PostFix();
    EXPECT_EQ(product.GetProductIdentifier(), "P1_A");
    EXPECT_EQ(product.GetInitialProductIdentifier(), "P1");
    EXPECT_EQ(product.GetExternalName(), "P1_A.prt");
    EXPECT_EQ(product.GetExternalNameNew(), "P1_A.prt");
    // A second call must recognise the identifier as done, or it would grow to "P1_A_A".
    product.PostFix();
    EXPECT_EQ(product.GetProductIdentifier(), "P1_A");

    AsmNodeNXProd nameless("/nonexisting/Q.prt");
    // The identifier is postfixed on its own here. The name "/NULL" is left alone and the log says
    // so.
    nameless.SetExternalName("/NULL", 0);
    nameless.SetProductIdentifier("Q");
    nameless.PostFix();
    EXPECT_EQ(nameless.GetProductIdentifier(), "Q_A");
    EXPECT_EQ(nameless.GetExternalName(), "/NULL");
    EXPECT_NE(Log().find("NOT Changing product file name  from >/NULL<"), std::string::npos);
}

TEST_F(AsmNodePostFixTest, AbortingChecks)
{
    TempDir directory;
    const std::string existing = directory / "E.prt";
    // An empty file is enough, since its existence is what the check looks at. It is closed before
    // the node is built.
    FILE* file = std::fopen(existing.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    AsmNodeNXProd present(existing);
    EXPECT_ABORT(present.PostFix(), "< exists");

    AsmNodeNXProd component("/nonexisting/C.prt");
    component.SetExternalName("/NULL", 0);
    component.SetIsComponent(1);
    EXPECT_ABORT(component.PostFix(), "< is a component node");

    AsmLeafNXPart part("/nonexisting/G.prt");
    EXPECT_ABORT(part.PostFix(), "< is a non-product node");
}

TEST_F(AsmNodePostFixTest, OffWithoutQlnExportForTheWholeRun)
{
    // Overrides the fixture's setting before the first PostFix call. That call settles the matter
    // for the run, so switching the option back on further down no longer has an effect.
    SetOption("QuorelQlnExport", "No");
    AsmNodeNXProd product("/nonexisting/P1.prt");
    product.SetProductIdentifier("P1");
    product.PostFix();
    SetOption("QuorelQlnExport", "Yes");
    product.PostFix();
    EXPECT_EQ(product.GetProductIdentifier(), "P1");
}

} // namespace

namespace
{

TEST_F(AsmNodeTest, LabelCarriesOptionSettings)
{
    AsmNode node("n", "");
    node.SetMetaDataEncoding(2);
    // The setting is cut off the label together with the blank before it, leaving "Bracket", and
    // its value goes into the option of that name.
    node.SetProductLabel("Bracket -QuorelInsertionRefsetNameProduct=MODEL");
    EXPECT_EQ(node.GetProductLabel(), "Bracket");
    // The lookup result is cast to the string option class to read its value; a null here means a
    // missing option or one of another type.
    auto* refset = dynamic_cast<OrvOptionS*>(mOptions.GetOption("QuorelInsertionRefsetNameProduct"));
    ASSERT_NE(refset, nullptr);
    EXPECT_EQ(refset->GetStringValue(), "MODEL");
    node.SetProductLabel("plain label");
    EXPECT_EQ(node.GetProductLabel(), "plain label");
}

} // namespace
