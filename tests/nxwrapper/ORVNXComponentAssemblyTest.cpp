// Components, write side: matching, removing, adding and replacing children.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "ObjectModelTestSupport.h"
#include "nxsim/PartFile.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "nxwrapper/ORVNXTransform.h"

namespace
{

// The nine numbers of an unrotated placement, with the separators a component record needs around
// them.
const char* const kIdentity = "|1 0 0 0 1 0 0 0 1|";

// Builds one component record of a part file. Comp(1, "B1", "bolt.prt") gives "comp
// 1|B1|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0" and a line end; origin is the x, y and z of the
// placement.
std::string Comp(int id, const std::string& name, const std::string& file, const std::string& origin = "0 0 0",
                 int suppressed = 0)
{
    return "comp " + std::to_string(id) + "|" + name + "|" + file + "|MODEL|" + std::to_string(suppressed) + kIdentity +
           origin + "\n";
}

// Each test writes its own assembly next to two ready parts, bolt.prt and nut.prt, and edits it
// through the wrapper. The fixture holds one child list at a time in children_ and releases it
// itself, so tests do not tidy what Children returns.
class ComponentEditTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXSysUtils_SetLogLevel(5);
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
        WritePart("bolt.prt", "attr PARTNUMBER|String|0|-|B-1\n");
        WritePart("nut.prt", "attr PARTNUMBER|String|0|-|N-1\n");
    }
    void TearDown() override
    {
        // The list refers to wrappers, so it is let go before the base class takes down the rest.
        ORVNXComponent::TidyChildrenList(children_);
        ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
        // Switches set by a test hold for the whole process; emptied here, they do not reach the
        // next test.
        ORVNXSysUtils_InitGenericTestSwitch("");
        WrapperTest::TearDown();
    }
    // Puts the file header in front of the body, so a test passes just the attribute and component
    // records. The units matter where placements are converted.
    void WritePart(const std::string& name, const std::string& body, const std::string& units = "MM")
    {
        nxwrappertest::WriteFile(dir_ / name, "NXSIM-PART 1\npart uid=|units=" + units + "\n" + body);
    }
    ORVNXPart* Open(const std::string& name)
    {
        return ORVNXPart::Open((dir_ / name).c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                               nullptr, ORV_NXPART_TYPE_UNDEFINED);
    }
    // The direct children of the part's root component, kept in children_.
    ORVNXComponentList* Children(ORVNXPart* part)
    {
        // The list from the previous call is released first, so a list pointer kept from before is
        // dead after this call or after ChildFiles. The component pointers taken out of it remain
        // usable.
        ORVNXComponent::TidyChildrenList(children_);
        ORVNXComponent* root = part->GetRootComponent();
        // A part without children has no root component; null then stands for the empty list.
        children_ = root ? root->GetDirectChildren() : nullptr;
        return children_;
    }
    std::vector<std::string> ChildFiles(ORVNXPart* part)
    {
        std::vector<std::string> files;
        ORVNXComponentList* list = Children(part);
        for (int i = 0; list && i < list->mCount; ++i)
            files.push_back(list->mOccurrences[i]->DisplayName());
        return files;
    }
    int CountLines(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Asks the registry about the address. A removed wrapper leaves the registry but can still be
    // asked for its markers, which the tests make use of.
    bool Registered(ORVNXObject* object) { return ORVNXObjectManager::GetInstance().IsRegistered(object); }

    nxwrappertest::TempDir dir_;
    ORVNXComponentList* children_ = nullptr;
};

TEST_F(ComponentEditTest, RemovesEveryMatchingChildAndCountsOnlyRealRemovals)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt") + Comp(3, "B2", "bolt.prt") +
                             Comp(4, "N2", "nut.prt") + Comp(5, "B3", "bolt.prt"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentList* list = Children(top);
    ASSERT_EQ(list->mCount, 5);
    // Each child has two wrappers, the occurrence and the instance behind it, and removal has to
    // retire both.
    ORVNXComponent* firstBolt = list->mOccurrences[0];
    ORVNXComponent* firstBoltInstance = list->mInstances[0];
    ORVNXComparator comparator;
    const std::string bolt = dir_ / "bolt.prt";
    comparator.SetLeftPartNameC(bolt.c_str());

    // Starts at -1 so that a count that was never written would show.
    int removed = -1;
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(ChildFiles(top), (std::vector<std::string>{"nut", "nut"}));
    // The removed wrappers leave the registry: nothing can reach the deleted NX objects through them.
    EXPECT_TRUE(firstBolt->IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    EXPECT_FALSE(Registered(firstBolt));
    EXPECT_FALSE(Registered(firstBoltInstance));
    // Without this marker a later Save could take the part for unchanged and the removal would not
    // reach the file.
    EXPECT_TRUE(top->IsMarked(PART_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));

    // Nothing left to match: a second call removes nothing.
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 0);
}

TEST_F(ComponentEditTest, ToleratedRefusalLeavesTheChildSuppressedAndUncounted)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "B2", "bolt.prt") + Comp(3, "N1", "nut.prt"));
    // The tolerated text is tied to a tag, so the same message is forgiven during component
    // removal.
    ORVNXSession::AddToleratedErrorMessage("Cannot modify object controlled by rule", "[COMPONENT-REMOVAL]");
    // With times=1 the refusal hits B1 alone; B2 is removed normally, which gives the count of 1.
    ORVNXTesting_AddFault("bolt.prt remove-throws \"Cannot modify object controlled by rule\" times=1");
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponent* refused = Children(top)->mOccurrences[0];
    ORVNXComparator comparator;
    const std::string bolt = dir_ / "bolt.prt";
    comparator.SetLeftPartNameC(bolt.c_str());

    int removed = -1;
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(ChildFiles(top), (std::vector<std::string>{"bolt", "nut"}));
    // The refused child is still a valid, registered wrapper of the component NX kept.
    EXPECT_TRUE(Registered(refused));
    EXPECT_FALSE(refused->WasRemoved());
    // The fallback for a child NX will not give up: it stays in the assembly but is suppressed,
    // and the marker CANNOT_BE_REMOVED remembers the failure.
    EXPECT_EQ(refused->IsSuppressed(), ORV_NXCOMP_SUPPRESSED_IN_NX);
    EXPECT_TRUE(refused->IsMarked(CANNOT_BE_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    EXPECT_EQ(CountLines("Removal of the component failed, but this is tolerated; at least suppress the component"), 1);

    // A later request leaves it alone with the skip line and does not call NX.
    ClearLog();
    // The simulated refusal is used up by now, so a real attempt would succeed. The result 2 and
    // the unchanged number of children show that the marker alone stopped it.
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponent(*refused), 2);
    EXPECT_EQ(CountLines("(has already failed before)"), 1);
    EXPECT_EQ(ChildFiles(top).size(), 2u);
}

TEST_F(ComponentEditTest, RefusalsThatAreNotToleratedOrComePatternMasters)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt"));
    ORVNXTesting_AddFault("nut.prt remove-throws \"Object is locked\"");
    // The refusal comes once, so the second attempt, made after the patterns are deleted, goes
    // through.
    ORVNXTesting_AddFault("bolt.prt pattern-master times=1");
    ORVNXSession::AddToleratedErrorMessage("Cannot delete the master component of a Component Pattern.",
                                           "[COMPONENT-REMOVAL]");
    // Deleting patterns to free their master is done under this switch.
    ORVNXSysUtils_InitGenericTestSwitch("AllowComponentPatternDeletion");
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentAssembly* assembly = top->GetComponentAssembly();
    ORVNXComponent* bolt = Children(top)->mOccurrences[0];
    // The call to Children in the line before has filled children_, so both pointers come from one
    // list.
    ORVNXComponent* nut = children_->mOccurrences[1];

    // A pattern master: the patterns go and the second attempt removes it.
    EXPECT_EQ(assembly->RemoveChildComponent(*bolt), 0);
    EXPECT_EQ(CountLines("Re-start to remove the child component >B1<"), 1);
    EXPECT_TRUE(bolt->WasRemoved());

    try
    {
        assembly->RemoveChildComponent(*nut);
        FAIL() << "an untolerated refusal must stop the run";
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.returnCode, 300);
        EXPECT_NE(abort.message.find("Failed to remove the child component >N1<"), std::string::npos);
    }
    // The stop comes before the wrapper is retired, so it still stands for a component that
    // exists.
    EXPECT_FALSE(nut->WasRemoved());
}

// Traced, the removal runs in passes and writes each one; it removes the same.
TEST_F(ComponentEditTest, TracedRemovalShowsItsPassesAndRemovesTheSame)
{
    ORVNXSysUtils_InitGenericTestSwitch("ORVNXComponent::");
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt") + Comp(3, "B2", "bolt.prt"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComparator comparator;
    const std::string bolt = dir_ / "bolt.prt";
    comparator.SetLeftPartNameC(bolt.c_str());
    // Opening the part writes trace lines as well; they must not count among the passes.
    ClearLog();
    int removed = -1;
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(ChildFiles(top), (std::vector<std::string>{"nut"}));
    // Two passes remove one bolt each, the third finds none.
    EXPECT_EQ(CountLines("ORVNXComponent::RemoveChildComponents : childlist:"), 3);
    EXPECT_EQ(CountLines("ORVNXComponent::RemoveChildComponents : matching  child #"), 2);
    EXPECT_EQ(CountLines("ORVNXComponent::RemoveChildComponents : comparing child #0 - "), 3);

    // The only child gone, no further pass is asked of the root component.
    WritePart("one.prt", Comp(1, "B1", "bolt.prt"));
    ORVNXPart* one = Open("one.prt");
    ASSERT_NE(one, nullptr);
    ClearLog();
    // Called on the root component itself, which is retired along with its last child. A further
    // pass would ask a component that no longer exists.
    EXPECT_EQ(one->GetRootComponent()->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(CountLines("ORVNXComponent::RemoveChildComponents : childlist:"), 1);
    EXPECT_EQ(CountLines("child list == NULL"), 0);
}

TEST_F(ComponentEditTest, RemovingTheOnlyChildRetiresTheRootComponent)
{
    // The final 1 suppresses the only child, so the removal has to cope with a child that NX does
    // not show as loaded.
    WritePart("top.prt", Comp(1, "B1", "bolt.prt", "0 0 0", 1));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponent* root = top->GetRootComponent();
    ORVNXComponent* child = Children(top)->mOccurrences[0];
    // Without any criterion the comparator matches each child.
    ORVNXComparator comparator;
    int removed = -1;
    EXPECT_EQ(root->RemoveChildComponents(comparator, 0, removed), 0);
    EXPECT_EQ(removed, 1);
    // A suppressed child is orphaned like any other.
    EXPECT_FALSE(Registered(child));
    EXPECT_TRUE(root->IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    // An assembly without children has no root component, so the wrapper for it must not be handed
    // out any longer.
    EXPECT_EQ(top->GetRootComponent(), nullptr);
    // An assembly without root component removes nothing and says nothing.
    ClearLog();
    EXPECT_EQ(top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed), 0);
    // The 1 from the first call has been overwritten, so the count is set even where there is
    // nothing to walk.
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(top->GetComponentAssembly()->GetMatchingChildComponent(comparator, 0), nullptr);
    EXPECT_EQ(log_.str(), "");
}

TEST_F(ComponentEditTest, RemovingByIndexChecksTheRange)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentAssembly* assembly = top->GetComponentAssembly();
    // The values just outside the valid range of 0 to 1 for two children.
    for (int index : {-1, 2})
    {
        try
        {
            assembly->RemoveChildComponent(index);
            ADD_FAILURE() << index;
        }
        catch (const WrapperAbort& abort)
        {
            EXPECT_EQ(abort.returnCode, 300);
            EXPECT_NE(abort.message.find("child from a total of >2< child components"), std::string::npos);
        }
    }
    // When the stop returns, nothing is read outside the list.
    ORVNXSysUtils_SetAbortCallbackMethod([](const char*, int) {});
    EXPECT_EQ(assembly->RemoveChildComponent(7), 0);
    EXPECT_EQ(assembly->RemoveChildComponent(1), 0);
    EXPECT_EQ(ChildFiles(top), (std::vector<std::string>{"bolt"}));
    // The last child takes the root component with it, wrapper included.
    ORVNXComponent* root = top->GetRootComponent();
    EXPECT_EQ(assembly->RemoveChildComponent(0), 0);
    EXPECT_EQ(top->GetRootComponent(), nullptr);
    EXPECT_TRUE(root->WasRemoved());
    EXPECT_FALSE(Registered(root));
}

TEST_F(ComponentEditTest, MatchingReturnsTheFirstMatchOrWithTheSwitchTheLast)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt") + Comp(3, "B2", "bolt.prt"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentList* list = Children(top);
    ORVNXComparator comparator;
    const std::string bolt = dir_ / "bolt.prt";
    comparator.SetLeftPartNameC(bolt.c_str());
    ORVNXComponentAssembly* assembly = top->GetComponentAssembly();
    // By default the search ends at the first match, so the second bolt is not noticed and no
    // duplicate is reported.
    EXPECT_EQ(assembly->GetMatchingChildComponent(comparator, 0), list->mOccurrences[0]);
    EXPECT_EQ(CountLines("Found a duplicate child"), 0);
    EXPECT_EQ(list->mOccurrences[2]->Matches(comparator), 1);
    EXPECT_EQ(list->mOccurrences[1]->Matches(comparator), 0);

    ORVNXSysUtils_InitGenericTestSwitch("FindDuplicateChildMatches");
    // With the switch the search runs through to the end. It logs B2 as a duplicate of B1 and
    // returns the later one.
    EXPECT_EQ(assembly->GetMatchingChildComponent(comparator, 0), list->mOccurrences[2]);
    EXPECT_EQ(CountLines("Found a duplicate child"), 1);
}

TEST_F(ComponentEditTest, MatchingByPlacementReadsEachCandidatesPlacement)
{
    WritePart("top.prt",
              Comp(1, "B1", "bolt.prt") + Comp(2, "B2", "bolt.prt", "10 0 0") + Comp(3, "B3", "bolt.prt", "20 0 0"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentList* list = Children(top);
    ASSERT_EQ(list->mCount, 3);
    ORVNXComponentAssembly* assembly = top->GetComponentAssembly();
    const std::string bolt = dir_ / "bolt.prt";
    ORVNXTransform placement;
    // Element (0, 3) is the x offset, so this is the origin "20 0 0" of B3. The three children
    // share one file and differ in nothing else but name and x.
    placement.Set(0, 3, 20.0);
    ORVNXComparator byPlacement;
    byPlacement.SetLeftPartNameC(bolt.c_str());
    byPlacement.SetLeftTrafo(&placement);
    EXPECT_EQ(assembly->GetMatchingChildComponent(byPlacement, 0), list->mOccurrences[2]);
    EXPECT_EQ(list->mOccurrences[1]->Matches(byPlacement), 0);
    EXPECT_EQ(list->mOccurrences[2]->Matches(byPlacement), 1);
    int removed = 0;
    // Were the placement read once and reused for the other candidates, the wrong bolts or all
    // three would go.
    EXPECT_EQ(assembly->RemoveChildComponents(byPlacement, 0, removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(ChildFiles(top).size(), 2u);

    // A comparator without a placement takes the first of the file.
    ORVNXComparator byName;
    byName.SetLeftPartNameC(bolt.c_str());
    // ChildFiles has replaced the list held by the fixture, so it is fetched again; the old
    // pointer must not be used.
    list = Children(top);
    EXPECT_EQ(assembly->GetMatchingChildComponent(byName, 0), list->mOccurrences[0]);
    EXPECT_EQ(list->mOccurrences[1]->Matches(byName), 1);
}

TEST_F(ComponentEditTest, AddingPlacesInTheOwnersUnitsAndRefusesEveryCycle)
{
    // The part that receives the child is in inches while the others are in millimetres.
    WritePart("sub.prt", Comp(1, "B1", "bolt.prt"), "INCH");
    WritePart("top.prt", Comp(1, "S1", "sub.prt"));
    ORVNXPart* top = Open("top.prt");
    ORVNXPart* sub = Open("sub.prt");
    ORVNXPart* nut = Open("nut.prt");
    ASSERT_TRUE(top && sub && nut);

    ORVNXTransform transform;
    // In inches these offsets are 1 and -2. A conversion applied when writing but not when
    // reading, or the other way round, would show in the comparison of the transforms below.
    transform.Set(0, 3, 25.4);
    transform.Set(2, 3, -50.8);
    ORVNXComponent* added = sub->GetComponentAssembly()->AddComponent(*nut, transform, "", "");
    ASSERT_NE(added, nullptr);
    // With an empty name given, the component takes its name from the PARTNUMBER attribute of
    // nut.prt.
    EXPECT_EQ(added->Name(), "N-1");
    EXPECT_EQ(added->GetTransform(), transform);
    EXPECT_EQ(ChildFiles(sub), (std::vector<std::string>{"bolt", "nut"}));
    // The occurrence of sub in top shows the new child as well.
    EXPECT_EQ(ChildFiles(top).size(), 1u);
    EXPECT_EQ(children_->mOccurrences[0]->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), 2);

    // Into itself, and into its own child: both would make an assembly contain itself.
    for (ORVNXPart* target : {top, sub})
    {
        try
        {
            target->GetComponentAssembly()->AddComponent(*top, transform, "", "");
            ADD_FAILURE() << "cycle accepted";
        }
        catch (const WrapperAbort& abort)
        {
            EXPECT_EQ(abort.returnCode, 300);
            EXPECT_NE(abort.message.find("Trying to create a child of it's own on >"), std::string::npos);
        }
    }
    // The refused insertion has left nothing behind: still the bolt and the nut.
    EXPECT_EQ(ChildFiles(sub).size(), 2u);

    // A file that does not exist is not inserted.
    EXPECT_EQ(top->GetComponentAssembly()->AddComponent((dir_ / "none.prt").c_str(), transform, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CountLines(" : cannot insert non-existing part >"), 1);
}

// The parts' referencing components and the instances' local occurrences are
// answered from indexes: after each edit they must equal a fresh walk.
TEST_F(ComponentEditTest, ReferencingComponentsAndLocalOccurrencesFollowEdits)
{
    // The x offsets 1, 2 and 3 differ so that a mixed-up pair of instance and occurrence shows in
    // the values.
    WritePart("top.prt", Comp(1, "B1", "bolt.prt", "1 0 0") + Comp(2, "N1", "nut.prt", "2 0 0") +
                             Comp(3, "B2", "bolt.prt", "3 0 0"));
    ORVNXPart* top = Open("top.prt");
    ORVNXPart* bolt = Open("bolt.prt");
    ORVNXPart* nut = Open("nut.prt");
    ASSERT_TRUE(top && bolt && nut);

    // Every registered occurrence placing the part, in registry order.
    auto walk = [](ORVNXPart* part)
    {
        std::vector<ORVNXObject*> found;
        // The void marker sets no condition, so the list holds every registered component,
        // instances included; the loop below filters them out.
        ORVNXObjectList all = ORVNXObjectManager::GetInstance().Get(
            ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        for (std::uint64_t i = 0; i < all.Size(); ++i)
        {
            auto* component = static_cast<ORVNXComponent*>(all.Get(i));
            // The prototype may be null and is checked first. Parts are compared by tag, which
            // does not depend on how the index under test finds them.
            if (component->IsOccurrence() == 1 && component->GetPrototype() &&
                component->GetPrototype()->GetTag() == part->GetTag())
                found.push_back(component);
        }
        return found;
    };
    auto referencing = [](ORVNXPart* part)
    {
        std::vector<ORVNXObject*> found;
        // A reference to the list the part keeps, so it is not tidied here. The entries are
        // copied, as the next edit may change the list.
        ORVNXObjectList& list = part->GetReferencingComponents();
        for (std::uint64_t i = 0; i < list.Size(); ++i)
            found.push_back(list.Get(i));
        return found;
    };
    // Each local occurrence of top found from its instance, with the instance's placement.
    auto checkTop = [&](const std::vector<double>& xs)
    {
        ORVNXObjectList* occurrences = top->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
        ASSERT_NE(occurrences, nullptr);
        std::vector<double> placed;
        for (std::uint64_t i = 0; i < occurrences->Size(); ++i)
        {
            auto* occurrence = static_cast<ORVNXComponent*>(occurrences->Get(i));
            // From the occurrence to its instance and back must lead to the same object; an index
            // left stale by an edit would give null or another occurrence.
            ORVNXComponent* instance = occurrence->GetOccurrenceAsInstance();
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->GetInstanceAsLocalOccurrence(), occurrence) << occurrence->Name();
            placed.push_back(instance->GetTransform().Get(0, 3));
        }
        // This list, unlike the one for referencing components, belongs to the caller and has to
        // be released.
        ORVNXObjectList::Tidy(occurrences);
        // The order is compared too: the values have to follow the order of the children in the
        // assembly.
        EXPECT_EQ(placed, xs);
        for (ORVNXPart* part : {bolt, nut})
            EXPECT_EQ(referencing(part), walk(part)) << part->GetFullPath();
    };

    checkTop({1, 2, 3});
    EXPECT_EQ(referencing(bolt).size(), 2u);
    EXPECT_EQ(referencing(nut).size(), 1u);

    ORVNXTransform transform;
    transform.Set(0, 3, 4);
    ORVNXComponent* added = top->GetComponentAssembly()->AddComponent(*bolt, transform, "B3", "");
    ASSERT_NE(added, nullptr);
    // The new child comes last and the three others keep their places.
    checkTop({1, 2, 3, 4});
    EXPECT_EQ(referencing(bolt).size(), 3u);

    ORVNXComponent* firstBolt = Children(top)->mOccurrences[0];
    // Makes sure that the child about to be removed is the one at x = 1, on which the expected
    // values rely.
    ASSERT_EQ(firstBolt->GetTransform().Get(0, 3), 1);
    ASSERT_EQ(top->GetComponentAssembly()->RemoveChildComponent(*firstBolt), 0);
    checkTop({2, 3, 4});
    EXPECT_EQ(referencing(bolt).size(), 2u);

    // The nut placed by a bolt now: both parts' answers move.
    ORVNXComponent* nutOccurrence = Children(top)->mOccurrences[0];
    ASSERT_EQ(nutOccurrence->GetPrototype(), nut);
    const std::string boltPath = dir_ / "bolt.prt";
    // Without the check the call gives no result: the occurrence itself places the bolt now.
    ORVNXComponent::ReplaceComponentCPP(nutOccurrence, boltPath.c_str(), 0);
    ASSERT_EQ(nutOccurrence->GetPrototype(), bolt);
    // The replaced child keeps its placement at x = 2; just the part behind it changes.
    checkTop({2, 3, 4});
    // Two bolts were left after the removal and the former nut makes three.
    EXPECT_EQ(referencing(bolt).size(), 3u);
    EXPECT_TRUE(referencing(nut).empty());
}

TEST_F(ComponentEditTest, EditsSurviveSaveAndReload)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt") + Comp(2, "N1", "nut.prt", "1 2 3"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentAssembly* assembly = top->GetComponentAssembly();
    ORVNXTransform moved;
    moved.Set(1, 3, 40);
    ORVNXComponent* added = assembly->AddComponent((dir_ / "bolt.prt").c_str(), moved, "EXTRA", "");
    ASSERT_NE(added, nullptr);
    ORVNXTransform repositioned;
    repositioned.Set(0, 3, 7);
    // SetTransform answers 1 for a placement that was changed; the method for suppression below
    // answers 0 on success.
    EXPECT_EQ(Children(top)->mOccurrences[1]->SetTransform(repositioned), 1);
    // children_ is still the list fetched one line earlier, so entry 0 is B1.
    EXPECT_EQ(assembly->RemoveChildComponent(*children_->mOccurrences[0]), 0);
    // With B1 gone the entries move up: 0 is now N1 and 1 is EXTRA, and the list has to be fetched
    // anew to see that.
    EXPECT_EQ(Children(top)->mOccurrences[0]->SetNXHidden(1), 1);
    EXPECT_EQ(children_->mOccurrences[1]->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX), 0);
    ASSERT_EQ(top->Save(), 0);

    // The reset throws away the state the list refers to, so the list is released while its
    // components still exist.
    ORVNXComponent::TidyChildrenList(children_);
    ORVNXTesting_ResetAll();
    // Stream and callback are set again after the reset, as the base class and SetUp did before.
    ORVNXSysUtils_SetLogStream(&log_, "", "");
    ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
    // Nothing is left in memory, so whatever is found now must have come from the saved file.
    ORVNXPart* reloaded = Open("top.prt");
    ASSERT_NE(reloaded, nullptr);
    ORVNXComponentList* list = Children(reloaded);
    ASSERT_EQ(list->mCount, 2);
    // N1 lost its position behind B1 but kept its own record: the new x of 7 replaces its old
    // origin 1 2 3.
    EXPECT_EQ(list->mOccurrences[0]->Name(), "N1");
    EXPECT_EQ(list->mOccurrences[0]->GetTransform(), repositioned);
    EXPECT_EQ(list->mOccurrences[0]->IsNXHidden(), 1);
    EXPECT_EQ(list->mOccurrences[1]->Name(), "EXTRA");
    EXPECT_EQ(list->mOccurrences[1]->GetTransform(), moved);
    EXPECT_EQ(list->mOccurrences[1]->IsSuppressed(), ORV_NXCOMP_SUPPRESSED_IN_NX);
}

// A part loaded without children counts as an unchanged geometry part, which
// Save skips: its first child must still reach the file.
TEST_F(ComponentEditTest, FirstChildOfAGeometryPartIsSaved)
{
    WritePart("leaf.prt", "attr PARTNUMBER|String|0|-|L-1\n");
    ORVNXPart* leaf = Open("leaf.prt");
    ASSERT_NE(leaf, nullptr);
    // A precondition: if the part counted as an assembly from the start, the save would not be put
    // to the test.
    ASSERT_TRUE(leaf->IsPart());
    ORVNXTransform identity;
    ASSERT_NE(leaf->GetComponentAssembly()->AddComponent((dir_ / "bolt.prt").c_str(), identity, "B", ""), nullptr);
    ASSERT_EQ(leaf->Save(), 0);
    // The skip line would mean that the kind noted when loading was used, although the part has a
    // child by now.
    EXPECT_EQ(CountLines("Do not save unchanged geo part  : leaf.prt"), 0);

    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&log_, "", "");
    ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
    ORVNXPart* reloaded = Open("leaf.prt");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(ChildFiles(reloaded), (std::vector<std::string>{"bolt"}));
}

TEST_F(ComponentEditTest, ReplacementReportsTheNewChildAndAnUnchangedList)
{
    WritePart("top.prt", Comp(1, "B1", "bolt.prt"));
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponent* occurrence = Children(top)->mOccurrences[0];
    const std::string nut = dir_ / "nut.prt";
    // With the last argument 1 the call compares the child lists before and after and returns the
    // child that is new.
    ORVNXComponent* result = ORVNXComponent::ReplaceComponentCPP(occurrence, nut.c_str(), 1);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->GetPrototype(), nullptr);
    EXPECT_EQ(result->GetPrototype()->GetFullPath(), nut);
    EXPECT_EQ(CountLines("Finished to replace component >"), 2);
    EXPECT_EQ(CountLines(" , new tag = " + result->GetTagAsString()), 1);
    // A replacement that worked must not block the saving of the assembly that owns the child.
    EXPECT_FALSE(top->IsMarked(MUST_NOT_BE_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));

    // The same part again changes nothing. Without the check that is a warning
    // and the owner is saved as usual; with it the owner is held back.
    ClearLog();
    // The child already places nut.prt, so no new child turns up; without the check the result is
    // null.
    EXPECT_EQ(ORVNXComponent::ReplaceComponentCPP(result, nut.c_str(), 0), nullptr);
    EXPECT_EQ(CountLines("WARNING : Replacement seems not to have worked, old/new child occ lists are identical"), 1);
    EXPECT_EQ(CountLines("ReplaceComponent() has failed"), 0);
    EXPECT_FALSE(top->IsMarked(MUST_NOT_BE_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    // Marked by hand, so that Save has a reason to write and WAS_SAVED shows that nothing held it
    // back.
    top->SetMarker(PART_IS_DIRTY);
    ASSERT_EQ(top->Save(), 0);
    EXPECT_TRUE(top->IsMarked(WAS_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    // With the check the child that was passed in, already placing the wanted part, does for a
    // result and null is not returned.
    EXPECT_NE(ORVNXComponent::ReplaceComponentCPP(result, nut.c_str(), 1), nullptr);
    EXPECT_EQ(CountLines("ReplaceComponent() : pPointed = >"), 0);
    EXPECT_EQ(CountLines("ReplaceComponent() has failed for component >"), 0);

    // The older interface substitutes and gives the local occurrence.
    ORVNXComponent* substituted = ORVNXComponent::ReplaceComponent(result, (dir_ / "bolt.prt").c_str());
    ASSERT_NE(substituted, nullptr);
    EXPECT_EQ(substituted->GetPrototype()->GetFullPath(), dir_ / "bolt.prt");

    try
    {
        // A null component is a mistake of the caller and stops the run, whatever the check
        // argument says.
        ORVNXComponent::ReplaceComponentCPP(nullptr, nut.c_str(), 1);
        ADD_FAILURE() << "null accepted";
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.returnCode, 210);
    }
}

TEST_F(ComponentEditTest, SuppressionHidingAndOrphans)
{
    WritePart("sub.prt", Comp(1, "B1", "bolt.prt"));
    // The cattr record carries id 3, so the flag belongs to B3, while NX itself has none of the
    // three suppressed.
    WritePart("top.prt", Comp(1, "S1", "sub.prt") + Comp(2, "B2", "bolt.prt") + Comp(3, "B3", "bolt.prt") +
                             "cattr 3|SuppressedByTZr|String|0|-|YES\n");
    ORVNXPart* top = Open("top.prt");
    ASSERT_NE(top, nullptr);
    ORVNXComponentList* list = Children(top);
    ORVNXComponent* sub = list->mOccurrences[0];
    ORVNXComponent* bolt = list->mOccurrences[1];
    ORVNXComponent* flagged = list->mOccurrences[2];

    // This mode cannot be requested. The call returns 0 as a successful one does, so the log line
    // is the one sign that nothing was done.
    EXPECT_EQ(bolt->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX_TZR), 0);
    EXPECT_EQ(CountLines("ORVNXComponent::SetSuppression - input NYI"), 1);
    EXPECT_EQ(bolt->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX), 0);
    EXPECT_EQ(bolt->IsSuppressed(), ORV_NXCOMP_SUPPRESSED_IN_NX);
    // The extra marker records that the wrapper did the suppressing, as opposed to a component
    // that was loaded suppressed.
    EXPECT_TRUE(bolt->IsMarked(IS_NX_SUPPRESSED_BY_DRAVONEL, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    EXPECT_EQ(bolt->SetSuppression(ORV_NXCOMP_NOT_SUPPRESSED), 0);
    EXPECT_EQ(bolt->IsSuppressed(), ORV_NXCOMP_NOT_SUPPRESSED);
    // Flagged by the checker only: unsuppressing just drops the flag.
    EXPECT_EQ(flagged->IsSuppressed(), ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR);
    EXPECT_EQ(flagged->SetSuppression(ORV_NXCOMP_NOT_SUPPRESSED), 0);
    EXPECT_EQ(flagged->IsSuppressed(), ORV_NXCOMP_NOT_SUPPRESSED);

    // The result says whether the visibility changed. Showing a visible child gives 0, hiding it
    // 1, hiding it again 0, and so just one success line is logged.
    EXPECT_EQ(bolt->SetNXHidden(0), 0);
    EXPECT_EQ(bolt->SetNXHidden(1), 1);
    EXPECT_EQ(bolt->IsNXHidden(), 1);
    EXPECT_EQ(bolt->SetNXHidden(1), 0);
    EXPECT_EQ(CountLines("Successfully changed visibility of component >"), 1);
    ORVNXSysUtils_InitGenericTestSwitch("ShowComponentsExact");
    ORVNXTransform identity;
    // The switch is set before the child is added, because it is the insertion that then shows the
    // component and logs the call.
    ASSERT_NE(top->GetComponentAssembly()->AddComponent((dir_ / "nut.prt").c_str(), identity, "N", ""), nullptr);
    EXPECT_EQ(CountLines("ShowExact("), 1);

    // Orphans of a suppressed local occurrence: itself, its instance and everything below.
    ASSERT_EQ(sub->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX), 0);
    // The list is still the one from the start, and ChildFiles or Children must not be called
    // before this line, or it would be gone.
    ORVNXComponent* subInstance = list->mInstances[0];
    // The children below a suppressed occurrence can still be listed, which MarkOrphans needs to
    // reach them.
    ORVNXComponentList* below = sub->GetDirectChildren();
    ASSERT_EQ(below->mCount, 1);
    ORVNXComponent* grandChild = below->mOccurrences[0];
    // Releases the list and not the components in it, so grandChild stays valid for the check.
    ORVNXComponent::TidyChildrenList(below);
    EXPECT_EQ(sub->MarkOrphans(), 0);
    // Each of the three would otherwise stay in the registry and could lead a caller to an NX
    // object that suppression has unloaded.
    for (ORVNXComponent* orphan : {sub, subInstance, grandChild})
        EXPECT_FALSE(Registered(orphan));
}

} // namespace
