/*
 * Exercises the assembly structure: nodes joined by links, connectors between nodes, and the
 * lookups and lists drawn from them. Append hands a new node to the global g_MasterAsmStruct,
 * which owns it until RemoveNode or ReleaseAtExit lets go of it, while a link enters itself at
 * both of its nodes when constructed. Nodes built on the stack stay outside that structure and
 * serve checks that need no lookup of nodes in it. Many outcomes show up as log text, so the tests
 * read Log() and call ClearLogs() first where an earlier message could decide the result.
 */
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "asm/AsmConnector.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStructUtils.h"

namespace
{

using AsmStructTest = AsmTest;

TEST_F(AsmStructTest, PhysicalNodeIndexAnswersAsTheSearchDoes)
{
    // The index serves passes that look up many names; for every name, old
    // or new, it must give the node the plain search gives.
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    // The external name is the file name of the path, so this node and the next both answer to
    // A.prt.
    AsmNode* first = Append(new AsmNodeNXProd("/w/A.prt"));
    Append(new AsmLeafNXPart("/w/x/A.prt")); // same name, later: the first wins
    AsmNode* component = Append(new AsmLeafNXPart("/w/K.prt"));
    component->SetIsComponent(1);
    AsmNode* renamed = Append(new AsmLeafNXPart("/w/B.prt"));
    renamed->SetExternalNameNew("B_new.prt", 0);
    for (const int useNew : {0, 1})
    {
        const auto index = AsmStructUtils::GetPhysicalNodesByExtName(g_MasterAsmStruct, useNew);
        // The expected value is the plain search's own answer, so the loop demands agreement
        // rather than fixed hits. A key absent from the index counts as nullptr, which is what the
        // search must give for missing.prt.
        for (const std::string name : {"A.prt", "K.prt", "B.prt", "B_new.prt", "missing.prt"})
        {
            const auto found = index.find(name);
            EXPECT_EQ(found != index.end() ? found->second : nullptr,
                      g_MasterAsmStruct.FindPhysicalNodeByExtName(name, useNew))
                << name << " new " << useNew;
        }
    }
    // Agreement alone would also hold if both sides took the later A.prt, so the rule that the
    // first node wins is checked against the node itself.
    EXPECT_EQ(AsmStructUtils::GetPhysicalNodesByExtName(g_MasterAsmStruct, 0).at("A.prt"), first);
}

TEST_F(AsmStructTest, RootsAndFinders)
{
    // A lone drawing is no root at first, but custom mode 6 counts it as one. Back in mode 1 the
    // structure again has no root, and GetRootNode() answers nullptr with a log entry instead of
    // aborting.
    AsmNode* drawing = Append(new AsmLeafV5("d.CATDrawing", ""));
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 0);
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodesWithMarker(""), 1);
    TestRunState::SetCustMode(6);
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 1);
    TestRunState::SetCustMode(1);
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(), nullptr);
    EXPECT_NE(Log().find("Called GetRootNode() for an assembly with NO root nodes"), std::string::npos);

    AsmNode* a = Append(new AsmNodeNXProd("/w/A.prt"));
    AsmNode* b = Append(new AsmNodeNXProd("/w/B.prt"));
    AsmNode* c = Append(new AsmNodeNXProd("/w/C.prt"));
    // With several roots the call without an index returns the first one and logs their number.
    // Valid indexes run from 0 to 2 here; the two aborts probe the first value outside on either
    // side.
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(), a);
    EXPECT_NE(Log().find("Was called for an assembly with 3 root nodes"), std::string::npos);
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(2), c);
    EXPECT_ABORT(g_MasterAsmStruct.GetRootNode(3), "Called GetRootNode(ic) with bad index >3<");
    EXPECT_ABORT(g_MasterAsmStruct.GetRootNode(-1), "bad index >-1<");
    (void)drawing;

    // The last argument decides about letter case: 0 lets a.PRT match A.prt, 1 demands the exact
    // spelling.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByExtName("a.PRT", 0, 0), a);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByExtName("a.PRT", 0, 1), nullptr);
    // No new name was set on b, yet the search over new names finds it under a prefixed form of
    // its external name. The search over old names must not know that form.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByExtName("orv_artificial_new_B.prt", 1, 1), b);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByExtName("orv_artificial_new_B.prt", 0, 1), nullptr);
    // The path is normalised before the comparison: /w/x/../C.prt becomes /w/C.prt.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByUniquePath("/w/x/../C.prt"), c);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("B.prt"), b);

    b->SetProductIdentifier("4711A");
    ClearLogs();
    // The stored identifier is 4711A, so the blank in the request rules out an exact match. The
    // lookup succeeds by ignoring blanks and logs that it did.
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("4711 A", 21, 1), b);
    EXPECT_NE(Log().find("Looking up a node 'modulo blanks', id = >4711 A<"), std::string::npos);
    // Without this the message of the lookup above would still be in the log and fail the check
    // that an exact match gets by without the blank-tolerant search.
    ClearLogs();
    EXPECT_EQ(g_MasterAsmStruct.FindNodeByProductId("4711A", 21, 1), b);
    EXPECT_EQ(Log().find("modulo blanks"), std::string::npos);
}

TEST_F(AsmStructTest, RemoveNodeAndLink)
{
    AsmNode* f1 = Append(new AsmNodeNXProd("/w/F1.prt"));
    AsmNode* f2 = Append(new AsmNodeNXProd("/w/F2.prt"));
    // The node in the middle has two fathers and three children, so its removal must undo links in
    // both directions.
    AsmNode* middle = Append(new AsmNodeNXProd("/w/M.prt"));
    AsmNode* kids[3];
    for (int i = 0; i < 3; ++i)
    {
        kids[i] = Append(new AsmLeafNXPart("/w/K" + std::to_string(i) + ".prt"));
        // The constructor enters the link at father and child, which is why the pointer need not
        // be kept; the link is reached through the nodes afterwards.
        new AsmLink(middle, kids[i], 1);
    }
    new AsmLink(f1, middle, 1);
    new AsmLink(f2, middle, 1);
    g_MasterAsmStruct.AddConnector(new AsmConnector(middle, kids[0]));
    g_MasterAsmStruct.AddConnector(new AsmConnector(f1, f2));
    // Of the six nodes five remain, and the children become roots instead of going along. The
    // connector from the middle node to kids[0] disappears with it, while the one between f1 and
    // f2 stays.
    g_MasterAsmStruct.RemoveNode(middle, 0);
    EXPECT_EQ(f1->GetNumChildren() + f2->GetNumChildren(), 0u);
    for (AsmNode* kid : kids)
        EXPECT_EQ(kid->IsRoot(), 1);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    EXPECT_EQ(g_MasterAsmStruct.GetNumConnectors(), 1);
    EXPECT_EQ(middle->IsIsolated(), 1);
    delete middle; // the caller owns a removed node

    // This node was not appended, so removing it must leave a log entry and touch nothing else.
    AsmNode stranger("x", "");
    ClearLogs();
    g_MasterAsmStruct.RemoveNode(&stranger, 0);
    EXPECT_NE(Log().find("fatal error: try to delete non-existing node"), std::string::npos);

    // RemoveLink reports whether the child lost its last father: 0 while the link from f2 still
    // holds kids[0], then 1. With the second removal the orphan also leaves the node list, so the
    // count drops from 5 to 4.
    AsmLink* l1 = new AsmLink(f1, kids[0], 1);
    new AsmLink(f2, kids[0], 1);
    EXPECT_EQ(g_MasterAsmStruct.RemoveLink(l1), 0);
    // The link from f2 has moved up to index 0, since l1 is gone from the father list.
    EXPECT_EQ(g_MasterAsmStruct.RemoveLink(kids[0]->GetFatherLink(0)), 1);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);
    // The orphaned child stays alive with the structure, which deletes it at its end.
    EXPECT_EQ(kids[0]->IsRoot(), 1);
}

// At the end of a run the nodes, their links and the connectors stay in
// memory instead of being freed one by one; the structure starts empty.
TEST_F(AsmStructTest, ReleaseAtExitKeepsNodesAndEmptiesTheStructure)
{
    AsmNode* father = Append(new AsmNodeNXProd("/w/F.prt"));
    AsmNode* child = Append(new AsmLeafNXPart("/w/K.prt"));
    new AsmLink(father, child, 1);
    g_MasterAsmStruct.AddConnector(new AsmConnector(father, child));
    g_MasterAsmStruct.ReleaseAtExit();
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    EXPECT_EQ(g_MasterAsmStruct.GetNumConnectors(), 0);
    EXPECT_FALSE(g_MasterAsmStruct.HasRootNode());
    // Read after the release: the sanitizer build would see a use after free.
    ASSERT_EQ(father->GetNumChildren(), 1u);
    EXPECT_EQ(father->GetChildLink(0)->GetChild(), child);
    // The structure must stay usable after the release. Had it kept the old father in its list,
    // that node would come back as the first root instead of this one.
    AsmNode* next = Append(new AsmNodeNXProd("/w/N.prt"));
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(), next);
}

// Removal finds nodes through the position index: the order of the rest,
// later appends and a node listed twice (in a view) all stay right.
TEST_F(AsmStructTest, RemoveNodeKeepsOrder)
{
    std::vector<AsmNode*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(Append(new AsmLeafNXPart("/w/R" + std::to_string(i) + ".prt")));
    auto listed = []
    {
        std::vector<AsmNode*> list;
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
            list.push_back(g_MasterAsmStruct.GetNode(i));
        return list;
    };
    // Removes the first, the last and an inner node, the three places where shifted positions
    // could go wrong; R1, R3 and R4 remain in that order.
    for (int i : {0, 5, 2})
    {
        g_MasterAsmStruct.RemoveNode(nodes[i], 0);
        delete nodes[i];
    }
    // Appending after removals and then removing a node in front of the new one checks that
    // recorded positions follow both kinds of change.
    AsmNode* late = Append(new AsmLeafNXPart("/w/late.prt"));
    EXPECT_EQ(listed(), (std::vector<AsmNode*>{nodes[1], nodes[3], nodes[4], late}));
    g_MasterAsmStruct.RemoveNode(nodes[3], 0);
    delete nodes[3];
    EXPECT_EQ(listed(), (std::vector<AsmNode*>{nodes[1], nodes[4], late}));
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById(late->GetId()), late);

    // The nodes belong to the master structure; the view merely lists them, and may list one
    // twice.
    AsmStruct view;
    view.SetIsView(true);
    view.AppendNode(late);
    view.AppendNode(nodes[1]);
    view.AppendNode(late);
    // One call takes out one entry, the first: late, R1, late becomes R1, late. The second call
    // leaves R1, and the third finds nothing and logs the error.
    view.RemoveNode(late, 1);
    ASSERT_EQ(view.GetNumNodes(), 2);
    EXPECT_EQ(view.GetNode(0), nodes[1]);
    EXPECT_EQ(view.GetNode(1), late);
    view.RemoveNode(late, 1);
    ASSERT_EQ(view.GetNumNodes(), 1);
    ClearLogs();
    view.RemoveNode(late, 1);
    EXPECT_NE(Log().find("fatal error: try to delete non-existing node"), std::string::npos);
}

TEST_F(AsmStructTest, NodeKinds)
{
    AsmLeafNXJT jt("/w/a.jt");
    AsmLeafNXPart part("/w/p.prt");
    AsmLeafV5 model("/w/m.model", "");
    struct Case
    {
        AsmNode* node;
        int kind;
        int expected;
    } cases[] = {
        {&jt, 24, 1},    {&jt, 25, 0},   {&jt, 26, 1},   {&jt, 19, 1},    {&part, 22, 1},
        {&part, 27, 1},  {&part, 21, 0}, {&part, 41, 0}, {&model, 5, 1},  {&model, 13, 1},
        {&model, 14, 0}, {&model, 1, 1}, {&model, 0, 0}, {nullptr, 1, 0},
    };
    // A null node is of no kind and yields 0, whereas a number without a defined kind aborts, as
    // the check below the loop shows.
    for (const Case& c : cases)
        EXPECT_EQ(AsmStructUtils::NodeIsA(c.node, c.kind), c.expected) << c.kind;
    EXPECT_ABORT(AsmStructUtils::NodeIsA(&part, 30), "Internal error in AsmStructUtils::NodeIsA");
    AsmNode named("x", "");
    named.SetExternalName("P1.catproduct", 0);
    // The text form compares the extension, here without regard to letter case. Kind number 7 does
    // not accept this plain node, so the two forms are not interchangeable.
    EXPECT_EQ(AsmStructUtils::NodeIsA(&named, "CATProduct", false), 1);
    EXPECT_EQ(AsmStructUtils::NodeIsA(&named, 7), 0);
}

TEST_F(AsmStructTest, Connectors)
{
    AsmNode a("/w/A.prt", 0);
    AsmNode b("/w/B.prt", 0);
    auto* connector = new AsmConnector(&a, &b);
    connector->SetSubType(ASM_CONNECTOR_SUBTYPE_MML);
    connector->SetMMLType(8);
    // Both ends are null, so every name query must fall back to a fixed text and GetFrom() to
    // nullptr, without an internal error in the log.
    AsmConnector placeholder(nullptr, nullptr);
    EXPECT_EQ(connector->GetTypeAsString(), "Ref-to-Ref");
    EXPECT_EQ(connector->GetFrom(), &a);
    EXPECT_EQ(connector->GetTo(), &b);
    EXPECT_EQ(connector->GetFromNodeName(1), "/w/A.prt");
    EXPECT_EQ(placeholder.GetFromNodeName(0), "<unknown target>");
    EXPECT_EQ(placeholder.GetToNodeName(1), "<unknown source>");
    EXPECT_EQ(placeholder.GetSubTypeAsString(), "<unknown>");
    EXPECT_EQ(placeholder.GetFrom(), nullptr);
    a.SetExternalName("Z.prt", 0);
    EXPECT_EQ(connector->GetFromNodeName(0), "/w/A.prt"); // taken at construction
    EXPECT_EQ(Log().find("Internal error in AsmConnector"), std::string::npos);
    ClearLogs();
    connector->Dump();
    EXPECT_NE(Log().find("           MMLType    : WAVE_PD"), std::string::npos);
    // Combined and unnamed reference types read as the wrapper names them.
    placeholder.SetSubType(ASM_CONNECTOR_SUBTYPE_MML);
    // 100 has three bits set (64 + 32 + 4) and reads as three names joined by a bar. 3 has no name
    // and gives an error text, not an abort.
    placeholder.SetMMLType(100);
    placeholder.Dump();
    EXPECT_NE(Log().find("           MMLType    : WAVE_PID|INTERPART|LINKED_PART"), std::string::npos);
    placeholder.SetMMLType(3);
    EXPECT_EQ(placeholder.GetMMLTypeAsString(), "<ORV_NXPART_REF_TYPE Error!>");

    // From here the master structure owns the connector; adding a null pointer is ignored and
    // leaves the count at 1.
    g_MasterAsmStruct.AddConnector(connector);
    g_MasterAsmStruct.AddConnector(nullptr);
    EXPECT_EQ(g_MasterAsmStruct.GetNumConnectors(), 1);
    // The argument after the node picks the direction: 1 takes connectors that start at it, 2
    // those that end at it, 0 either. The connector runs from a to b, hence 1, 0 and 1 hits.
    EXPECT_EQ(AsmStructUtils::GetConnectors(&g_MasterAsmStruct, &a, 1, 0, 0, 0).size(), 1u);
    EXPECT_EQ(AsmStructUtils::GetConnectors(&g_MasterAsmStruct, &a, 2, 0, 0, 0).size(), 0u);
    EXPECT_EQ(AsmStructUtils::GetConnectors(&g_MasterAsmStruct, &b, 0, 0, 0, 0).size(), 1u);
    // The last argument filters by MML type, with 0 for no filter. The connector has type 8, so
    // asking for 4 finds none, and the form with both ends finds it with 8.
    EXPECT_EQ(AsmStructUtils::GetConnectors(&g_MasterAsmStruct, &a, 0, 0, 0, 4).size(), 0u);
    EXPECT_EQ(AsmStructUtils::GetConnectors(&g_MasterAsmStruct, &a, &b, 0, 0, 8).size(), 1u);

    // A structure takes its connectors with it: LeakSanitizer reports them otherwise.
    {
        // Neither structure lists a node here, so what is checked is the connector alone: a view
        // has to free its own just as an ordinary structure does.
        AsmStruct own;
        own.AddConnector(new AsmConnector(&a, &b));
        AsmStruct view;
        view.SetIsView(true);
        view.AddConnector(new AsmConnector(&b, &a));
    }
}

TEST_F(AsmStructTest, MarkerSetsComeInNodeOrder)
{
    // Marked are the indexes 0, 3, 6 up to 18, which makes seven nodes, the i-th being nodes[3 *
    // i]. A set sorted by address could deliver them in a different order from run to run.
    std::vector<AsmNode*> nodes;
    for (int i = 0; i < 20; ++i)
    {
        nodes.push_back(Append(new AsmNode("n" + std::to_string(i), "")));
        if (i % 3 == 0)
            nodes.back()->SetMarker("M", "");
    }
    std::vector<AsmNode*> ordered;
    for (const auto& [node, flag] : AsmStructUtils::GetNodesWithMarker(g_MasterAsmStruct, "M"))
    {
        EXPECT_EQ(flag, 1);
        ordered.push_back(node);
    }
    ASSERT_EQ(ordered.size(), 7u);
    for (size_t i = 0; i < ordered.size(); ++i)
        EXPECT_EQ(ordered[i], nodes[3 * i]);
}

// The first argument of GetAssembledInstanceName is 1 to make the name again and 0 to take the
// kept one; the second selects the variant. In this mode variants 0, 2 and 7 build on the product
// identifier with slash and blank turned into underscores, variant 1 on the file name without its
// extension, and the link's count follows the dot.
TEST_F(AsmStructTest, AssembledInstanceNamesAreCached)
{
    AsmNodeNXProd father("/w/F.prt");
    AsmLeafNXPart child("/w/C.prt");
    auto* link = new AsmLink(&father, &child, 1);
    child.SetProductIdentifier("A/B 1");
    link->SetRelCount(4);
    TestRunState::SetCustMode(2);
    EXPECT_EQ(link->GetAssembledInstanceName(0, 0), "A_B_1.4");
    // Each variant keeps its own name, the three usual ones and any other,
    // also where two of them hold the same name and one is made again.
    EXPECT_EQ(link->GetAssembledInstanceName(0, 1), "C.4");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 2), "A_B_1.4");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 7), "A_B_1.4");
    // Changing the count does not discard kept names. Each variant shows .4 until it is itself
    // asked for with 1, so remaking variant 0 leaves 1, 2 and 7 as they were.
    link->SetRelCount(5);
    EXPECT_EQ(link->GetAssembledInstanceName(0, 0), "A_B_1.4");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 1), "C.4");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 7), "A_B_1.4");
    EXPECT_EQ(link->GetAssembledInstanceName(1, 0), "A_B_1.5");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 1), "C.4");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 2), "A_B_1.4");
    EXPECT_EQ(link->GetAssembledInstanceName(1, 7), "A_B_1.5");
    EXPECT_EQ(link->GetAssembledInstanceName(1, 1), "C.5");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 0), "A_B_1.5");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 2), "A_B_1.4");
    EXPECT_EQ(link->GetAssembledInstanceName(1, 2), "A_B_1.5");
    link->SetRelCount(6);
    EXPECT_EQ(link->GetAssembledInstanceName(1, 2), "A_B_1.6");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 0), "A_B_1.5");
    EXPECT_EQ(link->GetAssembledInstanceName(0, 1), "C.5");
    // A copy keeps the names of the link it copies.
    AsmLink copy(*link);
    // The link's count is 6 by now, so a name made afresh would end in .6. Getting .5 for variant
    // 0 and .6 for variant 2 shows that the copy took over the kept strings.
    EXPECT_EQ(copy.GetAssembledInstanceName(0, 0), "A_B_1.5");
    EXPECT_EQ(copy.GetAssembledInstanceName(0, 2), "A_B_1.6");
    // With this setting the identifier keeps its slash and blank. A count of -1 is logged as
    // uninitialized and replaced by 1, hence the ending .1.
    SetOption("QuorelAssembleInstanceName", "DontTouch");
    link->SetRelCount(-1);
    child.SetExternalName("C.prt", 0);
    EXPECT_EQ(link->GetAssembledInstanceName(1, 0), "A/B 1.1");
    EXPECT_NE(Log().find("Uninitialized link count on instance to >C.prt<"), std::string::npos);
    child.RemoveFather(0, 1);
}

} // namespace

namespace
{

TEST_F(AsmStructTest, NameMapping)
{
    TempDir directory;
    const std::string dir = directory.Path();
    // The mapping lists files that exist on disk, so a.prt and b.prt are created, empty, while
    // c.prt is left out on purpose.
    for (const char* name : {"/a.prt", "/b.prt"})
    {
        FILE* file = std::fopen((dir + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    AsmNode* renamed = Append(new AsmLeafNXPart(dir + "/a.prt"));
    renamed->SetExternalNameNew("a_new.prt", 0);
    Append(new AsmLeafNXPart(dir + "/b.prt")); // keeps its name
    AsmNode* missing = Append(new AsmNodeNXProd(dir + "/c.prt"));
    missing->SetExternalNameNew("c_new.prt", 0); // no file: no entry
    // The second argument chooses the form of the value: 1 gives the bare new name, 0 the full new
    // path. The key is the full old path in both cases.
    const auto names = AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 1, 0, 1);
    EXPECT_EQ(names, (std::map<std::string, std::string>{{dir + "/a.prt", "a_new.prt"}}));
    const auto paths = AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 0, 0, 1);
    EXPECT_EQ(paths.at(dir + "/a.prt"), dir + "/a_new.prt");
    // Kind 21 does not cover the two leaf parts, and the product c.prt has no file, so nothing is
    // left to map.
    EXPECT_TRUE(AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 1, 0, 21).empty());
}

} // namespace
