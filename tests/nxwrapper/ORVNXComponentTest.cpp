// Components: broken links, relations, child lists, placement, names and dumps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "NxWrapperTestSupport.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "ObjectModelTestSupport.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

// Fixture for tests that write their own small assembly. OpenAssembly writes asm.prt from the
// given comp lines, opens it and stores its local occurrences, which Occurrence then hands out by
// index. There is one list member, so a test that opens several assemblies in a row has to tidy
// the list before the next call replaces the pointer.
class ORVNXComponentTest : public nxwrappertest::WrapperTest
{
protected:
    // The list is released before the manager is cleaned up, and the base class comes last. The
    // generic test switch is set through a free function outside the fixture, so a name set by a
    // test would otherwise outlive it.
    void TearDown() override
    {
        // Runs also when OpenAssembly failed before it assigned the list, and a second time after
        // the wrapper link test, which tidies at the end of each round.
        ORVNXObjectList::Tidy(occurrences_);
        ORVNXObjectManager::Cleanup();
        ORVNXSysUtils_InitGenericTestSwitch("");
        WrapperTest::TearDown();
    }
    // Opens an assembly with the given component lines and returns its occurrences.
    void OpenAssembly(const std::string& comps)
    {
        // A comp line holds, separated by bars, a number, the component's name, the file it points
        // at, MODEL, the suppression flag, nine rotation values and three origin values in the
        // units of the part. The number starts at 1, while the occurrences are indexed from 0, so
        // comp 4 is Occurrence(3).
        nxwrappertest::WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\n" + comps);
        ORVNXPart* assembly =
            ORVNXPart::Open((dir_ / "asm.prt").c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                            nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ASSERT_NE(assembly, nullptr);
        occurrences_ = assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
        ASSERT_NE(occurrences_, nullptr);
    }
    // The cast holds because OpenAssembly asks for component occurrences. The tests assert the
    // size of the list before they use an index.
    ORVNXComponent* Occurrence(std::size_t i) { return static_cast<ORVNXComponent*>(occurrences_->Get(i)); }

    nxwrappertest::TempDir dir_;
    ORVNXObjectList* occurrences_ = nullptr;
};

// One component for each cause: a loadable file, a file without the NXSIM-PART header, a file that
// is not written at all, and a loadable file whose comp line has the suppression flag set. The
// argument of IsBroken says whether suppression is looked at.
TEST_F(ORVNXComponentTest, IsBrokenTellsTheCauseAndKeepsIt)
{
    nxwrappertest::WriteFile(dir_ / "good.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    nxwrappertest::WriteFile(dir_ / "bad.prt", "not a part\n");
    OpenAssembly("comp 1|G|good.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 2|B|bad.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 3|M|missing.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 4|S|good.prt|MODEL|1|1 0 0 0 1 0 0 0 1|0 0 0\n");
    ASSERT_EQ(occurrences_->Size(), 4u);
    EXPECT_EQ(Occurrence(0)->IsBroken(1), LOAD_OK);
    EXPECT_EQ(Occurrence(1)->IsBroken(1), LOAD_FAILURE_CAUSE_CORRUPT_FILE);
    EXPECT_EQ(Occurrence(2)->IsBroken(1), LOAD_FAILURE_CAUSE_MISSING_FILE);
    // The link name is the bare file name of the comp line, while the log message below shows the
    // path resolved against the folder of the assembly.
    EXPECT_EQ(Occurrence(2)->GetBrokenLinkFileName(), "missing.prt");
    EXPECT_NE(log_.str().find("because the pointed file >" + (dir_ / "missing.prt") + "< does not exist."),
              std::string::npos);

    // Decided without the suppression check, the cause stays until it is reset.
    ORVNXComponent* suppressed = Occurrence(3);
    EXPECT_EQ(suppressed->IsBroken(0), LOAD_OK);
    EXPECT_EQ(suppressed->IsBroken(1), LOAD_OK);
    // good.prt itself loads, so the new answer after the reset comes from the suppression flag
    // alone. Without the reset the LOAD_OK decided by IsBroken(0) would be given again.
    suppressed->ResetIsBroken();
    EXPECT_EQ(suppressed->IsBroken(1), LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT);
}

// A component of the original structure that points to an existing JT file
// whose wrapper part cannot be loaded is a broken wrapper link; the other
// cases load.
TEST_F(ORVNXComponentTest, IsBrokenFindsBrokenWrapperLinksOfOriginalComponents)
{
    nxwrappertest::WriteFile(dir_ / "x.jt", "NXSIM-JT 1\n");
    // The first row has both conditions and is the broken one; each other row drops one of them
    // and loads. So neither the marker nor the unloadable wrapper is enough by itself.
    const struct
    {
        bool original;
        bool unloadable;
        ORV_NXPART_LOAD_FAILURE_CAUSE cause;
    } cases[] = {{true, true, LOAD_FAILURE_CAUSE_PARTVERSION}, {true, false, LOAD_OK}, {false, true, LOAD_OK}};
    for (const auto& c : cases)
    {
        // Names a failing round by its two flags: "10" is an original component whose wrapper part
        // can be loaded.
        SCOPED_TRACE(std::to_string(c.original) + std::to_string(c.unloadable));
        // The variables belong to the process, not to the fixture, so each round sets them before
        // it opens the assembly and removes them at its end. The last argument replaces a value
        // that is already there.
        setenv("UGII_ENABLE_NATIVE_MULTICAD", "1", 1);
        setenv("UGII_JT_TEMPLATE_FILE", "jt-template.prt", 1);
        // Repeated in each round because the previous one ended with Cleanup, and done before the
        // assembly is opened.
        ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_JT);
        if (c.unloadable)
            ORVNXObjectManager::GetInstance().AddUnloadablePart(dir_ / "x_jt.prt", "test");
        OpenAssembly("comp 1|J|x.jt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
        ASSERT_EQ(occurrences_->Size(), 1u);
        ORVNXComponent* component = Occurrence(0);
        // The prototype is there in the broken round too. A check for a missing prototype would
        // therefore not find this kind of broken link.
        ASSERT_NE(component->GetPrototype(), nullptr);
        // The marker has to be set before IsBroken is asked, since the first answer is kept.
        if (c.original)
            component->SetMarker(IS_IN_ORIGINAL);
        EXPECT_EQ(component->IsBroken(1), c.cause);
        // Compares two truth values, so the message must be in the log in the broken round and
        // absent in the two that load.
        EXPECT_EQ(log_.str().find("< points to the existing >x.jt<, but appears to be a broken wrapper link to "
                                  ">x_jt.prt<") != std::string::npos,
                  c.cause != LOAD_OK);
        unsetenv("UGII_ENABLE_NATIVE_MULTICAD");
        unsetenv("UGII_JT_TEMPLATE_FILE");
        // Same order as in TearDown: first the list, then the manager. The next OpenAssembly
        // overwrites the pointer.
        ORVNXObjectList::Tidy(occurrences_);
        ORVNXObjectManager::Cleanup();
        // The first round writes the message. Left in the log, it would be found again in the
        // rounds that expect none.
        ClearLog();
    }
}

// The name "<odd>" has no extension, and both answers end in .prt, so the extension is added with
// and without the brackets. The same component is asked twice and answers differently, which shows
// that the switch takes effect on a name that was already asked for.
TEST_F(ORVNXComponentTest, BrokenLinkFileNameDropsBracesUnlessSwitchedOff)
{
    OpenAssembly("comp 1|X|<odd>|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    ASSERT_EQ(occurrences_->Size(), 1u);
    EXPECT_EQ(Occurrence(0)->GetBrokenLinkFileName(), "odd.prt");
    ORVNXSysUtils_InitGenericTestSwitch("OmitBraceRemovalForBrokenLinkNames");
    EXPECT_EQ(Occurrence(0)->GetBrokenLinkFileName(), "<odd>.prt");
}

} // namespace

namespace
{

// top (mm) -> sub twice (inch) -> bolt, a child pointing at a missing file, a bolt
// suppressed in NX and flagged by the checker, and one flagged only by the checker.
class ComponentTreeTest : public nxwrappertest::WrapperTest
{
protected:
    // Builds the tree on disk before top.prt is opened, then takes the root and its list of direct
    // children, which most helpers below work on. A failed ASSERT here makes gtest skip the test
    // body, so tests may rely on five children being present.
    void SetUp() override
    {
        WrapperTest::SetUp();
        // At this level trace lines reach the log as well; several tests search for them. The
        // transform test lowers the level to 4 to show that they stop.
        ORVNXSysUtils_SetLogLevel(5);
        // Turns an abort of the wrapper into an exception, which ChildListsAtOneAndAllLevels
        // expects as WrapperAbort.
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
        // Carries its own bars on both sides, so it fits between the suppression flag and the
        // origin of a comp line.
        const std::string identity = "|1 0 0 0 1 0 0 0 1|";
        // The number after cattr is that of the comp line. The attribute reads YES on comp 4 and
        // NO on comp 5, yet both count as flagged by the checker: its presence decides, not its
        // value. Only comp 2 has an origin other than zero, which tells the two uses of sub.prt
        // apart by placement.
        nxwrappertest::WriteFile(dir_ / "top.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                                   "comp 1|SUB_A|sub.prt|MODEL|0" +
                                                       identity +
                                                       "0 0 0\n"
                                                       "comp 2|SUB_B|sub.prt|MODEL|0" +
                                                       identity +
                                                       "100 0 0\n"
                                                       "comp 3|GONE|missing.prt|MODEL|0" +
                                                       identity +
                                                       "0 0 0\n"
                                                       "comp 4|SUPP|bolt.prt|MODEL|1" +
                                                       identity +
                                                       "0 0 0\n"
                                                       "comp 5|FLAG|bolt.prt|MODEL|0" +
                                                       identity +
                                                       "0 0 0\n"
                                                       "cattr 4|SuppressedByTZr|String|0|-|YES\n"
                                                       "cattr 5|SuppressedByTZr|String|0|-|NO\n");
        // The origin is in inches, so the bolt sits at 25.4, 50.8 and 76.2 when the wrapper
        // answers in millimetres.
        nxwrappertest::WriteFile(dir_ / "sub.prt", "NXSIM-PART 1\npart uid=|units=INCH\n"
                                                   "comp 1|BOLT_1|bolt.prt|MODEL|0" +
                                                       identity + "1 2 3\n");
        nxwrappertest::WritePart(dir_ / "bolt.prt");
        top_ = Open("top.prt");
        ASSERT_NE(top_, nullptr);
        root_ = top_->GetRootComponent();
        ASSERT_NE(root_, nullptr);
        children_ = root_->GetDirectChildren();
        ASSERT_NE(children_, nullptr);
        // The component with the missing file and the suppressed one are listed like the others.
        ASSERT_EQ(children_->mCount, 5);
    }
    // Releases the child list before the base class tears down. The pointer may still be null if
    // SetUp stopped early, which TidyChildrenList accepts. The abort callback is taken back so
    // that it does not stay installed after the test.
    void TearDown() override
    {
        ORVNXComponent::TidyChildrenList(children_);
        ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
        WrapperTest::TearDown();
    }
    // Opening a part that is already loaded gives the same wrapper again: tests compare the result
    // with GetPrototype and GetDirectChild. They use it to look up a part as well as to load one.
    ORVNXPart* Open(const std::string& name)
    {
        return ORVNXPart::Open((dir_ / name).c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                               nullptr, ORV_NXPART_TYPE_UNDEFINED);
    }
    // mOccurrences and mInstances run in parallel, so the same index gives the two sides of one
    // component. Index 2 is the missing file, 3 the suppressed bolt and 4 the one flagged only by
    // the checker.
    ORVNXComponent* Occurrence(int i) { return children_->mOccurrences[i]; }
    ORVNXComponent* Instance(int i) { return children_->mInstances[i]; }
    // The bolt occurrence below the i-th sub occurrence of top.
    ORVNXComponent* BoltBelow(int i)
    {
        // The global type keeps the answer in the tree of top. With the local type the same call
        // gives the occurrence that belongs to sub.prt itself.
        return static_cast<ORVNXComponent*>(
            Occurrence(i)->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    }
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }
    // Counts lines, not hits: a line that holds the text twice adds one.
    int CountLines(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    nxwrappertest::TempDir dir_;
    ORVNXPart* top_ = nullptr;
    ORVNXComponent* root_ = nullptr;
    ORVNXComponentList* children_ = nullptr;
};

// An instance is the entry in the file of the owning part; an occurrence is that entry seen from
// the root of one tree. The test follows the links between them for the children of top, then for
// the bolt one level deeper, where local and global differ.
TEST_F(ComponentTreeTest, OccurrencesInstancesAndOwners)
{
    ORVNXPart* sub = Open("sub.prt");
    ORVNXPart* bolt = Open("bolt.prt");
    // Display names are the file names without extension, in the order of the comp lines. A
    // component whose file is missing still has one.
    const char* names[] = {"sub", "sub", "missing", "bolt", "bolt"};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Occurrence(i)->DisplayName(), names[i]);
        ASSERT_NE(Instance(i), nullptr);
        EXPECT_EQ(Occurrence(i)->IsOccurrence(), 1);
        EXPECT_EQ(Instance(i)->IsOccurrence(), 0);
        EXPECT_TRUE(Instance(i)->IsMarked(IS_INSTANCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
        // Instance and occurrence find each other.
        EXPECT_EQ(Occurrence(i)->GetOccurrenceAsInstance(), Instance(i));
        EXPECT_EQ(Instance(i)->GetInstanceAsLocalOccurrence(), Occurrence(i));
        // For a direct child the part that holds the entry and the part at the root of the tree
        // are the same, which makes the occurrence its own local equivalent.
        EXPECT_EQ(Occurrence(i)->GetDirectOwnerPart(), top_);
        EXPECT_EQ(Occurrence(i)->GetGlobalOwnerPart(), top_);
        EXPECT_EQ(Occurrence(i)->IsLocalEquivalent(), 1);
    }
    EXPECT_EQ(root_->IsRootOccurrence(), 1);
    EXPECT_EQ(Occurrence(0)->IsRootOccurrence(), 0);
    EXPECT_EQ(Occurrence(0)->GetPrototype(), sub);
    EXPECT_EQ(Instance(0)->GetGlobalOwnerPart(), top_);

    // One instance of sub's bolt, two global occurrences of it in top, one local in sub.
    ORVNXComponent* boltA = BoltBelow(0);
    ORVNXComponent* boltB = BoltBelow(1);
    // Asked from sub's own root, even the global type gives sub's local occurrence, because here
    // sub is the top of the tree.
    ORVNXComponent* local = static_cast<ORVNXComponent*>(
        sub->GetRootComponent()->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    ASSERT_NE(boltA, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(boltA, boltB);
    EXPECT_EQ(boltA->GetOccurrenceAsInstance(), boltB->GetOccurrenceAsInstance());
    EXPECT_EQ(boltA->GetOccurrenceAsInstance(), local->GetOccurrenceAsInstance());
    EXPECT_EQ(boltA->GetPrototype(), bolt);
    // The global owner is the part at the root of the tree, the direct owner the part whose file
    // holds the comp line. For this bolt they differ, so it is not a local equivalent.
    EXPECT_EQ(boltA->GetGlobalOwnerPart(), top_);
    EXPECT_EQ(boltA->GetDirectOwnerPart(), sub);
    EXPECT_EQ(boltA->GetContext(), "top.prt");
    EXPECT_EQ(boltA->IsLocalEquivalent(), 0);
    EXPECT_EQ(boltA->GetLocalEquivalent(), local);
    EXPECT_EQ(local->IsLocalEquivalent(), 1);
    EXPECT_EQ(Occurrence(0)->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL), local);
    // The lookup works from the local occurrence outwards; asked of a global occurrence, as below,
    // the same method gives an empty list.
    ORVNXObjectList equivalents = local->GetGlobalEquivalents();
    EXPECT_EQ(equivalents.Size(), 3u);
    EXPECT_NE(equivalents.GetByTag(boltA->GetTag()), nullptr);
    EXPECT_NE(equivalents.GetByTag(boltB->GetTag()), nullptr);
    EXPECT_EQ(boltA->GetGlobalEquivalents().Size(), 0u);

    // The names tell where a component lives.
    const std::string inst = boltA->GetOccurrenceAsInstance()->GetTagAsString();
    // GLOB and LOC show the two owners, PROT the file of the prototype, INST the tag of the
    // instance, and the last bracket the tag of the occurrence itself.
    EXPECT_EQ(boltA->CharacteristicName(),
              "[bolt][GLOB:top.prt][LOC:sub.prt][PROT:bolt.prt][INST:" + inst + "][" + boltA->GetTagAsString() + "]");
    EXPECT_EQ(boltA->GetOccurrenceAsInstance()->CharacteristicName(), "<no dispname>[" + inst + "]");
    // An instance has no display name of its own. The short form borrows name and tag from its
    // local occurrence and puts its own tag behind I:.
    EXPECT_EQ(boltA->GetOccurrenceAsInstance()->ShortCharacteristicName(),
              "[bolt][" + local->GetTagAsString() + "]I:[" + inst + "]");
    // Name gives the second field of the comp line. The instance name is a separate attribute,
    // unset here, so its marker text comes back.
    EXPECT_EQ(Occurrence(0)->Name(), "SUB_A");
    EXPECT_EQ(Occurrence(0)->GetInstanceName(), "<TZR_INSTANCENAME : UNSET_ATTRIBUTE>");

    // A marker set on an occurrence reaches its instance, unless the occurrence is suppressed.
    Occurrence(0)->SetMarker(IS_BROKEN);
    EXPECT_TRUE(Instance(0)->IsMarked(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    // Index 3 is the component suppressed in NX, so the marker stays on the occurrence.
    Occurrence(3)->SetMarker(IS_BROKEN);
    EXPECT_FALSE(Instance(3)->IsMarked(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
}

// The effective part number is read once per instance, set or not.
TEST_F(ComponentTreeTest, EffectivePartNumberSetOrUnset)
{
    // Has to come before the first GetEffPartNum, since the value is read once. Instances 0 and 1
    // both point at sub.prt, so the different answers show that the number belongs to the instance
    // and not to the part.
    ASSERT_EQ(Instance(0)->SetAttributeFromStringC("EFFECTIVE_PART_NUMBER", "P-100", ORV_ATTR_TYPE_STRING), 0);
    const std::string unset = "<EFFECTIVE_PART_NUMBER : UNSET_ATTRIBUTE>";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(Instance(0)->GetEffPartNum(), "P-100");
        EXPECT_EQ(Instance(1)->GetEffPartNum(), unset);
        // The filler shows whether the C form really wrote: if it left the buffer alone for an
        // unset value, "x" would remain.
        char buffer[ORVNXObject::kNameBuffer] = "x";
        Instance(1)->GetEffPartNumC(buffer);
        EXPECT_EQ(std::string(buffer), unset);
        Instance(0)->GetEffPartNumC(buffer);
        EXPECT_EQ(std::string(buffer), "P-100");
    }
}

// An instance name that is not set reads as its marker every time, and one
// set later is read afresh, not the unset answer kept from before.
TEST_F(ComponentTreeTest, InstanceNameSetUnsetAndSetLater)
{
    ASSERT_EQ(Instance(0)->SetAttributeFromStringC("TZR_INSTANCENAME", "SUB_A_1", ORV_ATTR_TYPE_STRING), 0);
    const std::string unset = "<TZR_INSTANCENAME : UNSET_ATTRIBUTE>";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(Instance(0)->GetInstanceName(), "SUB_A_1");
        EXPECT_EQ(Instance(1)->GetInstanceName(), unset);
        char buffer[ORVNXObject::kNameBuffer] = "x";
        Instance(1)->GetInstanceNameC(buffer);
        EXPECT_EQ(std::string(buffer), unset);
    }
    ASSERT_EQ(Instance(1)->SetAttributeFromStringC("TZR_INSTANCENAME", "SUB_B_1", ORV_ATTR_TYPE_STRING), 0);
    EXPECT_EQ(Instance(1)->GetInstanceName(), "SUB_B_1");
    // The marker text stored as a value reads exactly like an attribute that is not set; the
    // result does not tell the two apart.
    ASSERT_EQ(Instance(1)->SetAttributeFromStringC("TZR_INSTANCENAME", unset.c_str(), ORV_ATTR_TYPE_STRING), 0);
    EXPECT_EQ(Instance(1)->GetInstanceName(), unset);
    // An empty name is set, not unset; short ones (up to seven bytes, any
    // byte values) and long ones come back whole.
    for (const std::string& name : {std::string(), std::string("SEVEN_7"), std::string("EIGHT__8"),
                                    std::string("\xC3\xA9t\xC3\xA9"), std::string(300, 'n') + "_1"})
    {
        // The same instance gets a new name in each turn, so an answer kept from the turn before
        // would fail. The names lie on both sides of the length limit: empty, 7 bytes, 8 bytes, 5
        // bytes with values above 127, and 302 bytes.
        ASSERT_EQ(Instance(2)->SetAttributeFromStringC("TZR_INSTANCENAME", name.c_str(), ORV_ATTR_TYPE_STRING), 0);
        EXPECT_EQ(Instance(2)->GetInstanceName(), name);
        // The second read checks the kept answer, the first one the value taken from the
        // attribute.
        EXPECT_EQ(Instance(2)->GetInstanceName(), name);
    }
}

TEST_F(ComponentTreeTest, BrokenAndSuppressedChildren)
{
    ORVNXComponent* missing = Occurrence(2);
    // The occurrence exists without a prototype, so callers have to expect null here. Number of
    // children and characteristic name still give an answer.
    EXPECT_EQ(missing->GetPrototype(), nullptr);
    EXPECT_EQ(missing->IsBroken(1), LOAD_FAILURE_CAUSE_MISSING_FILE);
    EXPECT_EQ(missing->GetBrokenLinkFileName(), "missing.prt");
    EXPECT_NE(missing->CharacteristicName().find("[PROT:<none>]"), std::string::npos);
    EXPECT_EQ(missing->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), 0);

    // The checker's flag lives on the instance; the occurrence shows it.
    ORVNXComponent* suppressed = Occurrence(3);
    EXPECT_EQ(suppressed->IsNXSuppressed(), 1);
    EXPECT_EQ(Instance(3)->IsNXSuppressed(), 1);
    // Component 4 has the suppression flag in NX and the checker's attribute, which gives the
    // combined value. Component 5 below has the attribute alone.
    EXPECT_EQ(suppressed->IsSuppressed(), ORV_NXCOMP_SUPPRESSED_IN_NX_TZR);
    EXPECT_EQ(suppressed->IsBroken(1), LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT);
    // The order matters: had IsBroken(0) come first, LOAD_OK would have been kept instead, as the
    // first test of the other fixture shows.
    EXPECT_EQ(suppressed->IsBroken(0), LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT); // kept
    const std::string name = suppressed->CharacteristicName();
    // The text compared is 14 characters long, so the suppression note has to be the very end of
    // the name.
    EXPECT_EQ(name.substr(name.size() - 14), " [SUPPRESSED!]");

    EXPECT_EQ(Occurrence(4)->IsSuppressed(), ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR);
    EXPECT_TRUE(LogHas("< is not suppressed, but shows the attribute SuppressedByTZr"));
    // The checker's flag alone does not break the link, although IsSuppressed reports it.
    EXPECT_EQ(Occurrence(4)->IsBroken(1), LOAD_OK);
    EXPECT_EQ(Occurrence(0)->IsSuppressed(), ORV_NXCOMP_NOT_SUPPRESSED);
    // 7 lies outside the named values; the conversion answers with a text instead of failing.
    EXPECT_EQ(ORVNXComponent::SuppressionAsString(static_cast<ORV_NXCOMP_SUPPRESSION>(7)), "<unknown>");
}

// Every occurrence of an instance shares its suppression: a change made
// through one wrapper shows in the others, whatever they were told before.
TEST_F(ComponentTreeTest, SuppressionChangeShowsInEveryWrapperOfTheInstance)
{
    ORVNXComponent* first = BoltBelow(0);
    ORVNXComponent* second = BoltBelow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // Taken from the second occurrence, while the change below goes through the first, so the
    // result has to travel through the shared instance.
    ORVNXComponent* instance = second->GetOccurrenceAsInstance();
    ASSERT_NE(instance, nullptr);
    // The bolt in sub.prt starts unsuppressed. The first round expects 0 before and 1 after, the
    // second 1 before and 0 after.
    for (const ORV_NXCOMP_SUPPRESSION target : {ORV_NXCOMP_SUPPRESSED_IN_NX, ORV_NXCOMP_NOT_SUPPRESSED})
    {
        const int before = target == ORV_NXCOMP_NOT_SUPPRESSED ? 1 : 0;
        // Asking all three first makes each of them answer with the old state, so a kept answer
        // that is not renewed would show after the change.
        for (ORVNXComponent* component : {first, second, instance})
            EXPECT_EQ(component->IsNXSuppressed(), before);
        EXPECT_EQ(first->SetSuppression(target), 0);
        for (ORVNXComponent* component : {first, second, instance})
            EXPECT_EQ(component->IsNXSuppressed(), 1 - before);
    }
}

TEST_F(ComponentTreeTest, ChildListsAtOneAndAllLevels)
{
    ORVNXComponentList* all = root_->GetAllChildren();
    ASSERT_NE(all, nullptr);
    // The direct children first, then the list of each child in turn.
    ASSERT_EQ(all->mCount, 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all->mOccurrences[i], Occurrence(i));
    EXPECT_EQ(all->mOccurrences[5], BoltBelow(0));
    EXPECT_EQ(all->mOccurrences[6], BoltBelow(1));
    // Two occurrences, one instance: an entry in the instance array may repeat, so it does not
    // identify a place in the tree.
    EXPECT_EQ(all->mInstances[5], all->mInstances[6]);
    // Takes the pointer by reference and sets it to null, so that the call can be repeated, as
    // done next.
    ORVNXComponent::TidyChildrenList(all);
    EXPECT_EQ(all, nullptr);
    ORVNXComponent::TidyChildrenList(all);
    // Counting does not filter by these types: the component with the missing file has no part,
    // yet it is counted for the part type too.
    for (auto type : {ORV_NXOBJECT_CHILDTYPE_UNDEFINED, ORV_NXOBJECT_CHILDTYPE_NXPART})
    {
        EXPECT_EQ(root_->GetNumAllChildren(type), 7);
        EXPECT_EQ(root_->GetNumDirectChildren(type), 5);
        EXPECT_EQ(root_->GetNumChildren(type, 1), 7);
    }

    // A walk by index gives the entries of the direct list in every form.
    const int count = root_->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(root_->GetDirectChild(i, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), Occurrence(i));
        EXPECT_EQ(root_->GetDirectChild(i, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST), Instance(i));
    }
    EXPECT_EQ(root_->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXPART), Open("sub.prt"));
    // A valid index may also give null: the component with the missing file has no part to return.
    // Null by itself does not mean the end of the list.
    EXPECT_EQ(root_->GetDirectChild(2, ORV_NXOBJECT_CHILDTYPE_NXPART), nullptr);
    // With five children the valid indexes are 0 to 4. The message prints the count as its second
    // number, hence [0,5] here and [0,0] for a leaf.
    EXPECT_EQ(root_->GetDirectChild(5, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), nullptr);
    EXPECT_TRUE(LogHas("Index >5< is out of range [0,5]"));
    // The undefined type is accepted for counting above, but not for fetching a child, where the
    // wrapper aborts.
    EXPECT_THROW(root_->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_UNDEFINED), WrapperAbort);

    // A leaf has an empty list, and a walk that counted none finds no child.
    EXPECT_EQ(BoltBelow(0)->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), 0);
    EXPECT_EQ(BoltBelow(0)->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), nullptr);
    EXPECT_TRUE(LogHas("Index >0< is out of range [0,0]"));
    ORVNXComponentList* none = BoltBelow(0)->GetDirectChildren();
    // No children gives an empty list, not a null pointer, and it has to be tidied like any other.
    // The one-line dump prints both the same.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->mCount, 0);
    EXPECT_EQ(ORVNXComponent::DumpComponentListOneLine(none), "<>");
    ORVNXComponent::TidyChildrenList(none);
    EXPECT_EQ(ORVNXComponent::DumpComponentListOneLine(none), "<>");
    EXPECT_EQ(ORVNXComponent::DumpComponentListOneLine(children_).substr(0, 6), "<[sub]");
}

// Only a root occurrence's children are the local occurrences of their
// instances: below any other occurrence they are global ones.
TEST_F(ComponentTreeTest, DirectChildrenOfARootTellTheInstancesTheirLocalOccurrences)
{
    // Occurrence(0) is not a root, so its list is filled but must not make top's bolt the local
    // occurrence of the instance.
    ORVNXComponentList* belowSub = Occurrence(0)->GetDirectChildrenOfRoot();
    ASSERT_NE(belowSub, nullptr);
    ASSERT_EQ(belowSub->mCount, 1);
    EXPECT_EQ(belowSub->mOccurrences[0], BoltBelow(0));
    ORVNXPart* sub = Open("sub.prt");
    ORVNXComponentList* ofSub = sub->GetRootComponent()->GetDirectChildrenOfRoot();
    ASSERT_NE(ofSub, nullptr);
    ASSERT_EQ(ofSub->mCount, 1);
    EXPECT_EQ(ofSub->mInstances[0], belowSub->mInstances[0]);
    EXPECT_NE(ofSub->mOccurrences[0], BoltBelow(0));
    // Both lists hold this one instance, and it names the occurrence from sub's own tree.
    EXPECT_EQ(belowSub->mInstances[0]->GetInstanceAsLocalOccurrence(), ofSub->mOccurrences[0]);
    ORVNXComponent::TidyChildrenList(belowSub);
    ORVNXComponent::TidyChildrenList(ofSub);

    ORVNXComponentList* ofTop = root_->GetDirectChildrenOfRoot();
    ASSERT_NE(ofTop, nullptr);
    ASSERT_EQ(ofTop->mCount, children_->mCount);
    for (int i = 0; i < ofTop->mCount; ++i)
    {
        EXPECT_EQ(ofTop->mOccurrences[i], Occurrence(i));
        EXPECT_EQ(ofTop->mInstances[i], Instance(i));
        EXPECT_EQ(Instance(i)->GetInstanceAsLocalOccurrence(), Occurrence(i));
    }
    ORVNXComponent::TidyChildrenList(ofTop);
}

// A listing again takes the instances its occurrences found before; one whose
// wrapper is no longer the registered one is asked for anew.
TEST_F(ComponentTreeTest, ListingAgainTakesTheInstancesTheOccurrencesKnowWhileRegistered)
{
    // Makes each occurrence find its instance first, so that the listing below has something known
    // to reuse.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Occurrence(i)->GetOccurrenceAsInstance(), Instance(i));
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    ORVNXComponent* dropped = Instance(1);
    // The handle is taken while the wrapper is still registered; it is the key for looking up the
    // old and the new wrapper.
    void* handle = dropped->GetHandle(1);
    manager.Remove(dropped);
    // After Remove the test owns the wrapper. It stays alive to the end of the test, so the new
    // wrapper cannot get the same address and the comparison of pointers and tags below stays
    // meaningful.
    const std::unique_ptr<ORVNXComponent> owned(dropped);
    ASSERT_EQ(manager.Find(handle), nullptr);

    ORVNXComponentList* again = root_->GetDirectChildren();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->mCount, 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(again->mOccurrences[i], Occurrence(i));
        if (i != 1)
        {
            EXPECT_EQ(again->mInstances[i], Instance(i));
        }
    }
    ASSERT_NE(again->mInstances[1], nullptr);
    EXPECT_NE(again->mInstances[1], dropped);
    // The replacement is registered under the same handle and has the same tag: a new wrapper for
    // the same NX object.
    EXPECT_EQ(manager.Find(handle), again->mInstances[1]);
    EXPECT_EQ(again->mInstances[1]->GetTag(), dropped->GetTag());
    ORVNXComponent::TidyChildrenList(again);
}

// The assembly object links a part with its root component and takes its name from the owner part,
// in the long and the short form alike.
TEST_F(ComponentTreeTest, ComponentAssemblyOfAPart)
{
    ORVNXComponentAssembly* assembly = top_->GetComponentAssembly();
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(assembly->GetOwnerPart(), top_);
    EXPECT_EQ(assembly->GetRootComponent(), root_);
    EXPECT_EQ(assembly->CharacteristicName(), "ComponentAssembly of [top.prt]");
    EXPECT_EQ(assembly->ShortCharacteristicName(), assembly->CharacteristicName());
    EXPECT_FALSE(assembly->IsMarked(WO_OWNERPART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    ClearLog();
    assembly->Dump(0);
    EXPECT_TRUE(LogHas("Start    dumping component assembly >ComponentAssembly of [top.prt]<"));
    EXPECT_TRUE(LogHas("OwnerPart    = >" + (dir_ / "top.prt") + "<"));

    // A part without components has no root component, and says so only for a product.
    ORVNXPart* bolt = Open("bolt.prt");
    // The next check expects a message to be absent, so earlier lines have to go first.
    ClearLog();
    EXPECT_EQ(bolt->GetComponentAssembly()->GetRootComponent(), nullptr);
    EXPECT_FALSE(LogHas("No root component for >"));
}

// An assembly that contains itself: the walk ends with an error instead of going on for ever.
TEST_F(ComponentTreeTest, CyclicStructureEndsTheWalk)
{
    nxwrappertest::WritePart(dir_ / "a.prt", {"b.prt"});
    nxwrappertest::WritePart(dir_ / "b.prt", {"a.prt"});
    ORVNXPart* a = Open("a.prt");
    ASSERT_NE(a, nullptr);
    int count = 0;
    // Two entries are counted: b below a, and a below b. That second a is the part the walk began
    // with, so it is listed but not entered again.
    a->GetRootComponent()->GetChildren(1, 1, count);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(LogHas("< contains its own assembly, its children are not listed"));
    ClearLog();
    a->GetRootComponent()->DumpChildren(0, dump_all_children);
    EXPECT_TRUE(LogHas("< contains its own assembly, its children are not dumped"));
}

// SetTransform answers 0 when the component is already in place, 1 when it was moved and -1 on
// failure. The steps build on each other: each one starts from the placement, the kept transforms
// and the used-up faults the steps before it left, so they cannot be reordered freely.
TEST_F(ComponentTreeTest, TransformsCrossInMillimetres)
{
    ORVNXPart* sub = Open("sub.prt");
    ORVNXComponent* local = static_cast<ORVNXComponent*>(
        sub->GetRootComponent()->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    ASSERT_NE(local, nullptr);
    // The bolt sits at (1, 2, 3) inch in sub.
    ORVNXTransform placed = BoltBelow(0)->GetTransform();
    EXPECT_DOUBLE_EQ(placed.Get(0, 3), 25.4);
    EXPECT_DOUBLE_EQ(placed.Get(1, 3), 50.8);
    EXPECT_DOUBLE_EQ(placed.Get(2, 3), 76.2);
    EXPECT_DOUBLE_EQ(Occurrence(1)->GetTransform().Get(0, 3), 100.0); // top is in millimetres

    // Read once: a later NX failure reaches only a component that never read it.
    ORVNXTesting_AddFault("bolt.prt uf-UF_ASSEM_ask_component_data 7 times=1");
    EXPECT_EQ(BoltBelow(0)->GetTransform(), placed);
    EXPECT_DOUBLE_EQ(BoltBelow(1)->GetTransform().Get(0, 3), 0.0);
    EXPECT_EQ(local->SetTransform(placed), 0); // already there
    EXPECT_TRUE(LogHas("No need to reposition component >[bolt]<"));
    // Below the trace level a component in place writes nothing.
    ORVNXSysUtils_SetLogLevel(4);
    // The length of the log is compared instead of a text, so a line of whatever wording would be
    // noticed.
    const std::size_t logged = log_.str().size();
    EXPECT_EQ(local->SetTransform(placed), 0);
    EXPECT_EQ(log_.str().size(), logged);
    ORVNXSysUtils_SetLogLevel(5);

    // Only a local occurrence is moved; the instance keeps the file's units.
    EXPECT_EQ(BoltBelow(0)->SetTransform(placed), -1);
    EXPECT_TRUE(
        LogHas("ORVNXComponent::SetTransform : called for non-local component " + BoltBelow(0)->GetTagAsString()));
    ORVNXTransform target = placed;
    // 254 mm is 10 inch, the value expected further down in the origin of the instance, which
    // stays in the units of sub.prt.
    target.Set(0, 3, 254.0);
    EXPECT_EQ(local->SetTransform(target), 1);
    EXPECT_EQ(local->GetTransform(), target);
    // Every occurrence of the moved instance answers the new placement, also one that read the old.
    EXPECT_EQ(BoltBelow(0)->GetTransform(), target);
    EXPECT_EQ(BoltBelow(1)->GetTransform(), target);
    double origin[3];
    // Asks NX directly with the tag of the instance, past the wrapper and the transform it keeps.
    ASSERT_EQ(UF_ASSEM_ask_component_data(local->GetOccurrenceAsInstance()->GetTag(), nullptr, nullptr, nullptr, origin,
                                          nullptr, nullptr),
              0);
    EXPECT_DOUBLE_EQ(origin[0], 10.0);

    // A failing read-back keeps the last good transform, scaled once.
    ORVNXTesting_AddFault("bolt.prt uf-UF_ASSEM_ask_component_data 7 times=2");
    target.Set(0, 3, 508.0);
    EXPECT_EQ(local->SetTransform(target), -1);
    EXPECT_TRUE(LogHas("(double-check of result failed)."));
    EXPECT_DOUBLE_EQ(local->GetTransform().Get(0, 3), 254.0);
    EXPECT_EQ(local->GetTransform(), target);

    // NX cannot mirror by repositioning: the warning, then the failed double check.
    ORVNXTransform mirror = target;
    // One axis with its sign turned makes the determinant -1, which no rotation can reach.
    mirror.Set(2, 2, -1.0);
    EXPECT_EQ(local->SetTransform(mirror), -1);
    EXPECT_TRUE(LogHas("Target trafo is a MIRROR trafo!"));
    // A broken component is not moved.
    ORVNXTransform moved;
    moved.Set(0, 3, 1.0);
    // Index 2 is a direct child of top and so a local occurrence; it is refused for its broken
    // link, not for being global.
    EXPECT_EQ(Occurrence(2)->SetTransform(moved), -1);
    EXPECT_TRUE(LogHas("Cannot set modified transformation on broken component >[missing]["));

    // A turned placement is kept whole: a failing read answers it unchanged.
    ORVNXTransform turned = target;
    // A quarter turn about the third axis, determinant 1, so NX can reach it. Rotation and offset
    // both have to survive the failed read, while the steps before differed in the offset alone.
    turned.Set(0, 0, 0.0);
    turned.Set(0, 1, -1.0);
    turned.Set(1, 0, 1.0);
    turned.Set(1, 1, 0.0);
    EXPECT_EQ(local->SetTransform(turned), 1);
    // Same pattern as before: the first answer is the kept turned placement, the second the target
    // that NX did reach.
    ORVNXTesting_AddFault("bolt.prt uf-UF_ASSEM_ask_component_data 7 times=2");
    EXPECT_EQ(local->SetTransform(target), -1);
    EXPECT_EQ(local->GetTransform(), turned);
    EXPECT_EQ(local->GetTransform(), target);

    // Constraints that hold the component: NX leaves it, the double check reports it.
    ORVNXTesting_AddFault("bolt.prt reposition-held");
    target.Set(0, 3, 0.0);
    EXPECT_EQ(local->SetTransform(target), -1);
    // The component still stands where the previous step left it, at 508 mm, not at the requested
    // 0.
    EXPECT_DOUBLE_EQ(local->GetTransform().Get(0, 3), 508.0);
}

// The object manager indexes names when they are first asked for; a later
// change of a component's name must not hide it.
TEST_F(ComponentTreeTest, ComponentIsFoundUnderItsNewName)
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    ORVNXComponent* flag = Occurrence(4);
    const std::string before = flag->CharacteristicName();
    // This lookup makes the manager build its name index while the old name is still valid.
    // Without it the index would first be built after the change and the test would show nothing.
    EXPECT_EQ(manager.GetC(Occurrence(0)->CharacteristicName().c_str(), ORV_NXOBJECT_CLASSID_NXCOMPONENT),
              Occurrence(0));
    // Suppression adds a note to the characteristic name, which makes it a handy way to rename the
    // component.
    ASSERT_EQ(flag->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX), 0);
    const std::string after = flag->CharacteristicName();
    ASSERT_NE(after, before);
    EXPECT_EQ(manager.GetC(after.c_str(), ORV_NXOBJECT_CLASSID_NXCOMPONENT), flag);
    // The old entry has to go as well, otherwise a lookup by the old name would still lead to the
    // component.
    EXPECT_EQ(manager.GetC(before.c_str(), ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);
}

TEST_F(ComponentTreeTest, ReferenceSets)
{
    char buffer[264];
    // With no preferred reference set the buffer receives a marker text, so callers have to
    // compare with it and not with an empty string.
    Occurrence(0)->GetPreferredReferenceSetC(buffer);
    EXPECT_STREQ(buffer, "<undefined string value>");
    Occurrence(0)->SetPreferredReferenceSet("MODEL");
    Occurrence(0)->GetPreferredReferenceSetC(buffer);
    EXPECT_STREQ(buffer, "MODEL");

    // 0 means the set was changed. An unknown set, a component that is not loaded and an error
    // thrown by NXOpen give 1.
    EXPECT_EQ(Occurrence(0)->SetReferenceSet("Entire Part"), 0);
    char refset[MAX_ENTITY_NAME_BUFSIZE];
    ASSERT_EQ(UF_ASSEM_ask_component_data(Instance(0)->GetTag(), nullptr, refset, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_STREQ(refset, "Entire Part");
    EXPECT_EQ(Occurrence(0)->SetReferenceSet("NO SUCH SET"), 1);
    EXPECT_EQ(Occurrence(2)->SetReferenceSet("Entire Part"), 1); // not loaded
    // The exception does not reach the caller: SetReferenceSet turns it into its return value and
    // the text goes to the log.
    ORVNXTesting_AddFault("top.prt refset-throws \"Cannot change reference set\"");
    EXPECT_EQ(Occurrence(0)->SetReferenceSet("Empty"), 1);
    EXPECT_TRUE(LogHas("Last NXOpen error message = >Cannot change reference set<"));
}

TEST_F(ComponentTreeTest, DumpsIndentEachLevel)
{
    root_->DumpChildren(0, dump_all_children);
    // Instance 2 blanks deeper than its parent occurrence, the occurrence 4.
    EXPECT_EQ(CountLines("@@ INFO    :   Start    dumping INST-COMP >"), 5);
    EXPECT_EQ(CountLines("@@ INFO    :     Start    dumping OCC-COMP >"), 5);
    // The bolts start from their parent occurrence at 4 blanks, which gives 6 for the instance and
    // 8 for the occurrence. One more blank in each text is the separator after the colon.
    EXPECT_EQ(CountLines("@@ INFO    :       Start    dumping INST-COMP >"), 2);
    EXPECT_EQ(CountLines("@@ INFO    :         Start    dumping OCC-COMP >[bolt][GLOB:top.prt][LOC:sub.prt]"), 2);
    EXPECT_TRUE(LogHas("    Prototype    = >missing< --- Not loaded or not retrievable"));
    EXPECT_TRUE(LogHas("    BL-FN        = >missing.prt<"));
    EXPECT_TRUE(LogHas("OCC-COMP >[sub][GLOB:top.prt][LOC:top.prt][PROT:sub.prt]"));
    EXPECT_TRUE(LogHas("<  [T*]")); // the second sub is moved

    ClearLog();
    // Restricted to direct children, the dump writes the instances and leaves out their
    // occurrences.
    root_->DumpChildren(0, dump_only_direct_children);
    EXPECT_EQ(CountLines("Start    dumping INST-COMP >"), 5);
    EXPECT_EQ(CountLines("OCC-COMP >"), 0);

    ClearLog();
    ORVNXComponent::DumpComponentList(children_);
    EXPECT_TRUE(LogHas("  INST #2 - <no dispname>[" + Instance(2)->GetTagAsString() + "]"));
    EXPECT_TRUE(LogHas("  OCC  #2 - [missing][GLOB:top.prt]"));
}

// With "CheckForRemovedObjects" removed components and instances asked occurrence questions give neutral answers.
TEST_F(ComponentTreeTest, RemovalGuard)
{
    // The switch is set before the test state is reset, and the part is opened after both, so the
    // components under test are made with the guard on.
    ORVNXSysUtils_InitGenericTestSwitch("CheckForRemovedObjects");
    ORVNXTestState::ResetObject();
    nxwrappertest::WritePart(dir_ / "guard.prt", {"bolt.prt"});
    ORVNXPart* guard = Open("guard.prt");
    ASSERT_NE(guard, nullptr);
    ORVNXComponentList* list = guard->GetRootComponent()->GetDirectChildren();
    ASSERT_NE(list, nullptr);
    ORVNXComponent* occurrence = list->mOccurrences[0];
    ORVNXComponent* instance = list->mInstances[0];
    // Releases the list but not the components in it; both pointers taken from it are used below.
    ORVNXComponent::TidyChildrenList(list);
    // An arbitrary start value that shows the count is left untouched when the question is
    // refused. Callers should not read it after a null result.
    int count = -7;
    EXPECT_EQ(instance->GetChildren(0, 0, count), nullptr);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(instance->GetOccurrenceAsInstance(), nullptr);
    EXPECT_TRUE(
        LogHas("ORVNXComponent::GetOccurrenceAsInstance : Called for non-occ component " + instance->GetTagAsString()));

    // The marker alone makes the wrapper treat the component as removed; nothing is deleted, so
    // the tag can still be put in the texts.
    occurrence->SetMarker(WAS_REMOVED);
    EXPECT_EQ(occurrence->Name(), "<unknown name: " + occurrence->GetTagAsString() + ">");
    EXPECT_EQ(occurrence->GetPrototype(), nullptr);
    EXPECT_EQ(occurrence->IsBroken(1), LOAD_FAILURE_CAUSE_UNDEFINED);
    // Needed because the whole log is compared next: the dump of a removed component is a single
    // line, indented by the 2 blanks passed in.
    ClearLog();
    occurrence->Dump(2);
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"@@ INFO    :   Component >" + occurrence->GetTagAsString() + "< was removed"});
    // The TearDown of this class does not touch the switch, so the test sets it back itself, in
    // the same order as at the start.
    ORVNXSysUtils_InitGenericTestSwitch("");
    ORVNXTestState::ResetObject();
}

TEST_F(ComponentTreeTest, JtAndTeamcenterClassification)
{
    // Each name becomes one component pointing at that file. None of the files is written, so the
    // names and the failed loads are what the classification has to go by.
    nxwrappertest::WritePart(dir_ / "jts.prt",
                             {"clamp_jt.prt", "bracket.jt", "x%UL=1.prt", "y%ul=1.prt", "my..part.prt", "<a:b>"});
    ORVNXPart* jts = Open("jts.prt");
    ASSERT_NE(jts, nullptr);
    ORVNXComponentList* list = jts->GetRootComponent()->GetDirectChildren();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->mCount, 6);
    EXPECT_EQ(list->mOccurrences[0]->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_WRAPPER);
    // NX shows a JT file by its wrapper's name; the failed JT load makes it the JT again.
    EXPECT_EQ(list->mOccurrences[1]->GetBrokenLinkFileName(), "bracket.jt");
    EXPECT_EQ(list->mOccurrences[1]->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_JT);
    // The part of the name behind the percent sign is case sensitive: %UL= marks a Teamcenter
    // based component, %ul= does not.
    EXPECT_EQ(list->mOccurrences[2]->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_NONE);
    EXPECT_EQ(list->mOccurrences[2]->IsTCBased(), 1);
    EXPECT_EQ(list->mOccurrences[3]->IsTCBased(), 0);
    // A display name without a separator stays in the owner's folder: it is the file's name.
    EXPECT_EQ(list->mOccurrences[4]->GetBrokenLinkFileName(), "my..part.prt");
    // The angle brackets are dropped and .prt is added, while the colon inside the name stays.
    EXPECT_EQ(list->mOccurrences[5]->GetBrokenLinkFileName(), "a:b.prt");
    EXPECT_FALSE(LogHas("Refusing display name"));
    // The file does not exist, so a reload has nothing to load and answers null.
    EXPECT_EQ(list->mOccurrences[4]->ReloadPrototype(), nullptr);
    ORVNXComponent::TidyChildrenList(list);
}

} // namespace
