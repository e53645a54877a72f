/*
 * Covers the XML entity and the tree that holds it: attributes, children, fathers, paths, writing
 * to a file and line numbers. Links between entities go two ways and are set separately, AddChild
 * for walking down and SetFather for the path upwards. The tree keeps one list of roots and one of
 * all entities, and it frees what was added to it. Several calls take a 0 or 1 that changes their
 * layout or how loudly they report. Further tests build an entity from an NX part and walk a very
 * deep document, which must not use the call stack.
 */
#include <string>
#include <vector>

#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/common/ExpectAbort.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

class OrvXMLEntityTest : public XmlTest
{
protected:
    // root(a, b) with child(c=3) and an empty second child.
    OrvXMLFileGeneric& SmallTree()
    {
        auto* root = new OrvXMLEntity("root");
        root->SetAttr("b", "2");
        root->SetAttr("a", "1");
        auto* child = new OrvXMLEntity("child");
        child->SetAttr("c", "3");
        auto* leaf = new OrvXMLEntity("leaf");
        // The 1 marks a root, which must not have a father; the children are added with 0 and
        // appear just in the list of all entities.
        mTree.AddEntity(root, 1);
        for (OrvXMLEntity* entity : {child, leaf})
        {
            // Both directions are needed: the child list leads the writer down the tree, and the
            // father gives the child its path.
            root->AddChild(entity);
            entity->SetFather(root);
            mTree.AddEntity(entity, 0);
        }
        return mTree;
    }

    // Owns the entities made by SmallTree, so the tests using it do not delete them.
    OrvXMLFileGeneric mTree;
};

TEST_F(OrvXMLEntityTest, AttributesKeepNameOrderAndReportReplacement)
{
    OrvXMLEntity entity("e");
    // Names are kept in byte order: the empty name first, then capitals before small letters,
    // whatever the order of setting.
    for (const char* name : {"m", "b", "z", "a", "OrvInternalValueCData", ""})
        entity.SetAttr(name, std::string("v") + name);
    entity.SetAttr("count", -5);
    entity.SetAttr("ratio", 1.5);
    EXPECT_EQ(entity.GetAttrCount(), 8);
    std::vector<std::string> names;
    for (const auto& [name, value] : entity.GetAttributes())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "OrvInternalValueCData", "a", "b", "count", "m", "ratio", "z"}));
    EXPECT_EQ(entity.GetAttrVal("count"), "-5");
    // A floating-point value is stored as text with seven decimals, an integer without any.
    EXPECT_EQ(entity.GetAttrVal("ratio"), "1.5000000");
    EXPECT_EQ(Log(), "");

    entity.SetAttr("m", std::string(300, 'x'));
    entity.SetAttr("m", "second");
    EXPECT_EQ(entity.GetAttrVal("m"), "second");
    EXPECT_EQ(entity.GetAttrCount(), 8);
    EXPECT_EQ(entity.GetAttrVal("z"), "vz");
    const std::string resetting = "Resetting attribute >m< on xml entity >e<";
    // The first and last hit differ, so the message is there at least twice, once for each of the
    // two replacements of m.
    EXPECT_NE(Log().find(resetting), Log().rfind(resetting)) << Log();
    EXPECT_TRUE(LogHas("@@ WARNING :")) << Log();
}

TEST_F(OrvXMLEntityTest, MissingAttributeGivesTheFallbackOrNothing)
{
    OrvXMLEntity entity("e");
    // The fallback text names the attribute and the entity, so a missing value can be recognised
    // wherever it ends up.
    EXPECT_EQ(entity.GetAttrVal("colour"), "<HalvexNX: unknown attrval for attr [colour] within xml entity ID-1>");
    EXPECT_TRUE(LogHas("[DBGWARNING] Try to access non-existing attribute >colour< within xml entity ID-1")) << Log();
    ClearLog();
    // With 1 the missing attribute gives an empty text and no log entry, as GetAttrValIfPresent
    // does.
    EXPECT_EQ(entity.GetAttrVal("colour", 1), "");
    EXPECT_EQ(entity.GetAttrValIfPresent("colour"), "");
    EXPECT_FALSE(entity.HasAttr("colour"));
    EXPECT_EQ(Log(), "");
}

TEST_F(OrvXMLEntityTest, ChildrenByNameAndTheirCharacterData)
{
    OrvXMLEntity father("f");
    OrvXMLEntity first("Value");
    OrvXMLEntity second("Value");
    OrvXMLEntity third("Value");
    OrvXMLEntity other("Other");
    third.SetAttr("OrvInternalValueCData", "three");
    for (OrvXMLEntity* child : {&first, &other, &second, &third})
        father.AddChild(child);
    // With three children of that name the last one wins, and the two surplus finds are both
    // reported.
    EXPECT_EQ(father.GetUniqueChild("Value"), &third);
    const std::string twice = "Found two child entities with name >Value<";
    EXPECT_NE(Log().find(twice), std::string::npos);
    EXPECT_NE(Log().find(twice), Log().rfind(twice));
    EXPECT_EQ(father.GetUniqueChild("value"), nullptr);

    // The child exists but has no character data, which also gives an empty text.
    EXPECT_EQ(father.GetChildCData("Other", 0), "");
    ClearLog();
    // The 1 lowers the message to a plain log line. With 0 it becomes a warning and the father is
    // dumped as well.
    EXPECT_EQ(father.GetChildCData("Missing", 1), "");
    EXPECT_TRUE(LogHas("<f> has no <Missing> child")) << Log();
    EXPECT_FALSE(LogHas("WARNING!"));
    ClearLog();
    EXPECT_EQ(father.GetChildCData("Missing", 0), "");
    EXPECT_TRUE(LogHas("@@ WARNING!: <f> has no <Missing> child")) << Log();
    EXPECT_TRUE(LogHas("<f>\n")) << Log();
}

TEST_F(OrvXMLEntityTest, MadeFromAnNXPartItCarriesThePartsAttributes)
{
    // The simulated NX state is shared by the whole process, so it is reset before the test and
    // again after it.
    ORVNXTesting_ResetAll();
    const std::string path = mDir.Write("gear.prt", "NXSIM-PART 1\npart uid=G-1|units=MM\n"
                                                    "attr PARTNUMBER|String|0|-|4711\n"
                                                    "attr Bezeichnung|String|1|PDM|Zahnrad \xC3\xA4\n"
                                                    "attr WEIGHT|Real|0|-|12.5\n");
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(part, nullptr);
    {
        // The inner block ends the entity's life before Cleanup releases the part it was made
        // from.
        OrvXMLEntity entity(part);
        EXPECT_EQ(entity.GetName(), "gear.prt");
        EXPECT_EQ(entity.GetAttributes(),
                  (std::map<std::string, std::string>{
                      {"Bezeichnung", "Zahnrad \xC3\xA4"}, {"PARTNUMBER", "4711"}, {"WEIGHT", "12.5000000"}}));
    }
    // The cast selects the constructor for parts. A null part is tolerated and gives a placeholder
    // name and no attributes.
    OrvXMLEntity none(static_cast<ORVNXPart*>(nullptr));
    EXPECT_EQ(none.GetName(), "<unknown short object name>");
    EXPECT_EQ(none.GetAttrCount(), 0);
    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
}

TEST_F(OrvXMLEntityTest, FatherPathAndRepeatedFather)
{
    OrvXMLEntity a("A");
    OrvXMLEntity b("B");
    OrvXMLEntity c("C");
    b.SetFather(&a);
    c.SetFather(&b);
    EXPECT_EQ(a.GetPathString(), "/A");
    EXPECT_EQ(c.GetPathString(), "/A/B/C");
    // The buffer form leaves nothing of what the buffer held before.
    std::string buffer = "a longer text left from before";
    // Writing a shorter path after a longer one shows that the buffer is replaced and not partly
    // overwritten.
    c.WritePathString(buffer);
    EXPECT_EQ(buffer, "/A/B/C");
    a.WritePathString(buffer);
    EXPECT_EQ(buffer, "/A");
    EXPECT_EQ(c.GetPath().GetDepth(), 3);
    EXPECT_EQ(Log(), "");
    // Changing the father warns, but the new one is taken all the same.
    c.SetFather(&a);
    EXPECT_TRUE(LogHas("@@ WARNING!: Resetting direct father of xml entity >C< to >A<")) << Log();
    EXPECT_EQ(c.GetFather(), &a);
}

TEST_F(OrvXMLEntityTest, WrittenTreeAndLineNumbers)
{
    OrvXMLFileGeneric& tree = SmallTree();
    tree.WriteToFile(mDir / "multi.xml", 0);
    EXPECT_EQ(TempDir::ReadFile(mDir / "multi.xml"), "<root>\n"
                                                     "  a=\"1\"\n"
                                                     "  b=\"2\"\n"
                                                     "    <child>\n"
                                                     "      c=\"3\"\n"
                                                     "    </child>\n"
                                                     "    <leaf>\n"
                                                     "    </leaf>\n"
                                                     "</root>\n");
    tree.AssignLineNumbers();
    const std::vector<OrvXMLEntity*>& all = tree.GetAllEntities();
    EXPECT_EQ(all[0]->GetLineNumber(), 1);
    EXPECT_EQ(all[1]->GetLineNumberText(), "4");
    EXPECT_EQ(all[2]->GetLineNumber(), 7);

    tree.WriteToFile(mDir / "one.xml", 1);
    EXPECT_EQ(TempDir::ReadFile(mDir / "one.xml"), "<root  a=\"1\"  b=\"2\">\n"
                                                   "    <child  c=\"3\">\n"
                                                   "    </child>\n"
                                                   "    <leaf>\n"
                                                   "    </leaf>\n"
                                                   "</root>\n");
    // Writing in the compact layout numbers the entities anew, counting from 0: root 0, child 1,
    // its closing tag 2, leaf 3. Numbers from AssignLineNumbers do not survive such a write.
    EXPECT_EQ(all[0]->GetLineNumber(), 0);
    EXPECT_EQ(all[2]->GetLineNumber(), 3);

    tree.Dump(0);
    EXPECT_TRUE(LogHas("@@ INFO    :   <root>\n")) << Log();
    EXPECT_TRUE(LogHas("@@ INFO    :         c=\"3\"\n")) << Log();

    ClearLog();
    // A missing folder is not created. The write gives a warning with the system's reason, and the
    // program carries on.
    tree.WriteToFile(mDir / "no-such-folder/copy.xml", 0);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot initialize outstream to >" + (mDir / "no-such-folder/copy.xml") + "<"))
        << Log();
    EXPECT_TRUE(LogHas("No such file or directory")) << Log();
    EXPECT_FALSE(std::filesystem::exists(mDir / "no-such-folder"));
}

TEST_F(OrvXMLEntityTest, TreeOwnsItsEntitiesAndRefusesARootWithAFather)
{
    OrvXMLFileGeneric& tree = SmallTree();
    EXPECT_EQ(tree.GetRootEntities().size(), 1u);
    EXPECT_EQ(tree.GetAllEntities().size(), 3u);
    auto* orphan = new OrvXMLEntity("orphan");
    orphan->SetFather(tree.GetRootEntities()[0]);
    EXPECT_ABORT(tree.AddEntity(orphan, 1), "Adding a 'root' entity with father");
    // The tree refused the entity before taking it over, so it still belongs to the test.
    delete orphan;
    EXPECT_EQ(tree.GetAllEntities().size(), 3u);
    tree.DeleteAll();
    EXPECT_TRUE(tree.GetRootEntities().empty());
    EXPECT_TRUE(tree.GetAllEntities().empty());
    // Deleting an already empty tree must do nothing, which requires the lists to have been
    // emptied and not just their entities freed.
    tree.DeleteAll();
}

TEST_F(OrvXMLEntityTest, DeeplyNestedDocumentsAreWalkedWithoutRecursion)
{
    // Deep enough that one stack frame per level would be likely to exhaust the stack, so parsing,
    // numbering and deleting have to use loops.
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<d>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    // Preset to 1, so the 0 checked below must have been written by the reader.
    int result = 1;
    auto reader = Read(text, "deep.xml", &result);
    ASSERT_EQ(result, 0);
    OrvXMLFileGeneric* tree = reader->GetXMLFile();
    tree->AssignLineNumbers();
    EXPECT_EQ(tree->GetAllEntities().back()->GetLineNumber(), depth);
    tree->GetAllEntities().back()->Dump(0, 1);
    EXPECT_TRUE(LogHas("OrvInternalValueCData=\"x\"")) << Log();

    // The chain is built without a tree, so nothing but DeleteChildren frees it; top itself lives
    // on the stack and must not be deleted.
    OrvXMLEntity top("top");
    OrvXMLEntity* father = &top;
    for (int i = 0; i < depth; ++i)
    {
        auto* child = new OrvXMLEntity("d");
        father->AddChild(child);
        father = child;
    }
    top.DeleteChildren();
    // The slot of the deleted child stays in the list as null, so code that walks the children
    // afterwards has to expect null entries.
    EXPECT_EQ(top.GetChildren(), std::vector<OrvXMLEntity*>{nullptr});
}

} // namespace
