/*
 * Exercises ORVNXObjectManager, the process-wide registry that finds wrappers by NX handle, tag,
 * name, class and prototype, and makes missing ones through a table of hooks. A TestWrapper built
 * with a handle registers itself, so most tests construct wrappers and then query the manager
 * without calling Add. The registry owns what it holds until Release or Cleanup; a wrapper taken
 * out by a removal marker or by a replacement belongs to the test, which deletes it. The singleton
 * and its hooks are shared state, and errors show up as log lines or as a WrapperAbort.
 */
#include "tests/common/TempFolder.h"
#include "nxwrapper/ORVNXObjectManager.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "ObjectModelTestSupport.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"

namespace
{
// Factory function for the hooks' create table, which stores its address. It does not keep the
// pointer, because the wrapper registers itself under the handle and the registry then owns it.
ORVNXObject* CreateComponent(void* handle)
{
    return new TestWrapper(handle, ORV_NXOBJECT_CLASSID_NXCOMPONENT, "component");
}

ORVNXObject* CreatePart(void* handle)
{
    return new TestWrapper(handle, ORV_NXOBJECT_CLASSID_NXPART, "part");
}

// Converts to the TaggedObject base before the pointer becomes void*. With several bases the
// address of the base can differ from that of the whole object, and code casting the handle back
// to TaggedObject* needs the base's address.
void* HandleOf(SimObject& object)
{
    return static_cast<NXOpen::TaggedObject*>(&object);
}
} // namespace

class ORVNXObjectManagerTest : public WrapperLogTest
{
protected:
    // Asks for the instance on every call instead of keeping a reference, so tests that run
    // Cleanup or ReleaseAtExit do not go on with one fetched before it.
    ORVNXObjectManager& Manager() { return ORVNXObjectManager::GetInstance(); }
};

TEST_F(ORVNXObjectManagerTest, LookupsByHandleTagNameAndClassWithMarkers)
{
    auto* part = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "/data/a.prt", 900001);
    // Shares its name with the part above but not its class, so a name lookup that ignored the
    // class could return the wrong one of the two.
    auto* component = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "/data/a.prt", 900002);
    auto* other = new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXPART, "/data/b.prt", 900003);
    other->SetMarker(IS_ROOT_PART);

    EXPECT_EQ(&Manager().Get(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART), part);
    // The last argument 0 means that no wrapper may be made for the tag. Unlike in the name
    // lookup, ANY does match every class here.
    EXPECT_EQ(Manager().Get(900002, ORV_NXOBJECT_CLASSID_ANY, 0), component);
    EXPECT_EQ(Manager().Get(900002, ORV_NXOBJECT_CLASSID_NXCOMPONENT, 0), component);

    // Name lookup: exact class (ANY is no wildcard here), exact name, case included.
    EXPECT_EQ(Manager().GetC("/data/a.prt", ORV_NXOBJECT_CLASSID_NXPART), part);
    EXPECT_EQ(Manager().GetC("/data/a.prt", ORV_NXOBJECT_CLASSID_NXCOMPONENT), component);
    EXPECT_EQ(Manager().GetC("/data/a.prt", ORV_NXOBJECT_CLASSID_ANY), nullptr);
    EXPECT_EQ(Manager().GetC("/data/A.prt", ORV_NXOBJECT_CLASSID_NXPART), nullptr);

    EXPECT_EQ(Manager().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                           ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET),
              2);
    // With MARKER_VOID there is no marker to filter by, so even the cast value 7 as filtering mode
    // still counts all three wrappers.
    EXPECT_EQ(Manager().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_ANY, ORV_NXOBJECT_MARKER_VOID,
                                           static_cast<ORV_NXOBJECT_MARKER_FILTERING>(7)),
              3);
    const ORVNXObjectList roots =
        Manager().Get(ORV_NXOBJECT_CLASSID_NXPART, IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    ASSERT_EQ(roots.Size(), 1u);
    EXPECT_EQ(roots.Get(0), other);
    // Of the three wrappers only b.prt carries the marker, so part and component remain.
    const ORVNXObjectList notRoots =
        Manager().Get(ORV_NXOBJECT_CLASSID_ANY, IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    EXPECT_EQ(notRoots.Size(), 2u);
}

TEST_F(ORVNXObjectManagerTest, ClassListsFollowTagOrderAndDropRemovedWrappers)
{
    // Registered out of tag order, of three classes, with handles (addresses,
    // which differ from run to run) in the reverse of the tags' order: lists
    // follow the tags, so that passes over them log in the same order in
    // every run.
    auto* partB = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXPART, "b.prt", 900005);
    auto* assembly = new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXCOMPASSY, "asm", 900004);
    auto* component = new TestWrapper(FakeHandle(4), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "c", 900003);
    auto* partA = new TestWrapper(FakeHandle(5), ORV_NXOBJECT_CLASSID_NXPART, "a.prt", 900002);
    // Queries the manager anew on each call, so every check below sees the registry as it stands
    // at that moment. Copying into a vector lets one comparison cover both the content and the
    // order.
    const auto list = [this](ORV_NXOBJECT_CLASSID classId)
    {
        std::vector<ORVNXObject*> objects;
        const ORVNXObjectList found =
            Manager().Get(classId, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        for (std::uint64_t i = 0; i < found.Size(); ++i)
            objects.push_back(found.Get(i));
        return objects;
    };
    // partA was registered last but has tag 900002, so it comes before partB with 900005.
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_NXPART), (std::vector<ORVNXObject*>{partA, partB}));
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_NXCOMPASSY), (std::vector<ORVNXObject*>{assembly}));
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_NXCOMPONENT), (std::vector<ORVNXObject*>{component}));
    // Across classes the order is still by tag alone: 900002, 900003, 900004, 900005. The classes
    // are not listed one after the other.
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_ANY), (std::vector<ORVNXObject*>{partA, component, assembly, partB}));
    EXPECT_TRUE(list(ORV_NXOBJECT_CLASSID_NXCONSTRAINT).empty());

    // Removed wrappers belong to nobody and are listed no more (a stale
    // entry would be read after the delete).
    partA->SetMarker(WAS_CLOSED);
    assembly->SetMarker(WAS_REMOVED);
    // Deleting is right only after the markers are set: they take the wrappers out of the
    // registry, which owned them until then and would otherwise release them a second time.
    delete partA;
    delete assembly;
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_NXPART), (std::vector<ORVNXObject*>{partB}));
    EXPECT_TRUE(list(ORV_NXOBJECT_CLASSID_NXCOMPASSY).empty());
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_ANY), (std::vector<ORVNXObject*>{component, partB}));

    // A new wrapper of a class whose list had emptied is listed again.
    auto* again = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXCOMPASSY, "asm2", 900001);
    EXPECT_EQ(list(ORV_NXOBJECT_CLASSID_NXCOMPASSY), (std::vector<ORVNXObject*>{again}));
}

// The occurrences placing a part come in the class list's order too: by
// tag, whatever the order of the handles NX hands out.
TEST_F(ORVNXObjectManagerTest, OccurrencesOfAPrototypeFollowTagOrder)
{
    // The hook lambdas capture nothing, so what they return must have static storage. The value is
    // assigned in a separate statement because a static initializer runs only once per process,
    // while a repeated test needs a fresh wrapper each time.
    static ORVNXObject* prototype = nullptr;
    prototype = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "bolt.prt", 900001);
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    hooks.isOccurrence = [](ORVNXObject*) { return 1; };
    hooks.getPrototype = [](ORVNXObject*) { return prototype; };
    std::vector<ORVNXObject*> byTag;
    // Handles fall from 9 to 6 while tags rise from 900010 to 900013, so a result in handle order
    // would come out exactly reversed.
    for (int i = 0; i < 4; ++i)
        byTag.push_back(
            new TestWrapper(FakeHandle(9 - i), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "c" + std::to_string(i), 900010 + i));
    const auto items = [](const ORVNXObjectList& found)
    {
        std::vector<ORVNXObject*> objects;
        for (std::uint64_t i = 0; i < found.Size(); ++i)
            objects.push_back(found.Get(i));
        return objects;
    };
    EXPECT_EQ(items(Manager().Get(ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID,
                                  ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET)),
              byTag);
    // The argument is the tag of the prototype, not of an occurrence; 900001 belongs to bolt.prt.
    EXPECT_EQ(items(Manager().GetOccurrencesOfPrototype(900001)), byTag);
    // Asked again, from the index alone.
    EXPECT_EQ(items(Manager().GetOccurrencesOfPrototype(900001)), byTag);

    // A component whose prototype changed moves to the new one's list; one
    // that leaves the registry leaves the index.
    static ORVNXObject* other = nullptr;
    static ORVNXObject* moved = nullptr;
    other = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXPART, "nut.prt", 900002);
    moved = byTag[1];
    hooks.getPrototype = [](ORVNXObject* component) { return component == moved ? other : prototype; };
    // The component is already indexed under tag 900001. This call tells the manager to ask the
    // getPrototype hook again, which now answers with the nut part for this one component.
    Manager().PrototypeMayHaveChanged(moved);
    EXPECT_EQ(items(Manager().GetOccurrencesOfPrototype(900001)),
              (std::vector<ORVNXObject*>{byTag[0], byTag[2], byTag[3]}));
    EXPECT_EQ(items(Manager().GetOccurrencesOfPrototype(900002)), (std::vector<ORVNXObject*>{moved}));
    // Release returns how many wrappers it gave back. The pointer byTag[3] must not be used after
    // this, so the expected list below names only the entries 0 and 2.
    EXPECT_EQ(Manager().Release({byTag[3]}), 1u);
    EXPECT_EQ(items(Manager().GetOccurrencesOfPrototype(900001)), (std::vector<ORVNXObject*>{byTag[0], byTag[2]}));
}

TEST_F(ORVNXObjectManagerTest, NameLookupFollowsRenamesAndRemovals)
{
    auto* part = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "old.prt", 900001);
    EXPECT_EQ(Manager().GetC("old.prt", ORV_NXOBJECT_CLASSID_NXPART), part);

    part->Rename("new.prt");
    // Rename changes the wrapper alone; the manager learns of the new name through this call.
    Manager().NameChanged(part);
    EXPECT_EQ(Manager().GetC("new.prt", ORV_NXOBJECT_CLASSID_NXPART), part);
    EXPECT_EQ(Manager().GetC("old.prt", ORV_NXOBJECT_CLASSID_NXPART), nullptr);

    // A rename nobody announced is still never answered with a wrong wrapper.
    part->Rename("third.prt");
    // The manager was last told the name new.prt, so an index entry is not proof enough: the
    // wrapper's present name has to agree before it is returned. The next lookup shows that the
    // unannounced name is found all the same.
    EXPECT_EQ(Manager().GetC("new.prt", ORV_NXOBJECT_CLASSID_NXPART), nullptr);
    EXPECT_EQ(Manager().GetC("third.prt", ORV_NXOBJECT_CLASSID_NXPART), part);

    part->SetMarker(WAS_CLOSED);
    EXPECT_EQ(Manager().GetC("third.prt", ORV_NXOBJECT_CLASSID_NXPART), nullptr);
    // Setting the marker has removed the tag entry as well as the name entry. The 0 matters, as it
    // keeps the lookup from making a new wrapper.
    EXPECT_EQ(Manager().Get(900001, ORV_NXOBJECT_CLASSID_ANY, 0), nullptr);
    // WAS_CLOSED counts as removed too, not only WAS_REMOVED.
    EXPECT_EQ(part->WasRemoved(), 1);
    delete part; // removed wrappers belong to nobody
}

TEST_F(ORVNXObjectManagerTest, NameLookupOfOneClassKeepsTheOtherClassesRight)
{
    // Each lookup names only wrappers of its own class; the others wait,
    // including renames announced in between.
    auto* part = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "a.prt", 900001);
    auto* component = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "a.prt", 900002);
    EXPECT_EQ(Manager().GetC("a.prt", ORV_NXOBJECT_CLASSID_NXPART), part);

    component->Rename("b.prt");
    // At this point only a part lookup has been made, so the rename reaches a component that may
    // not have been named yet. It must then be found under b.prt alone, with nothing left under
    // a.prt.
    Manager().NameChanged(component);
    EXPECT_EQ(Manager().GetC("a.prt", ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);
    EXPECT_EQ(Manager().GetC("b.prt", ORV_NXOBJECT_CLASSID_NXCOMPONENT), component);
    EXPECT_EQ(Manager().GetC("b.prt", ORV_NXOBJECT_CLASSID_NXPART), nullptr);

    auto* later = new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXPART, "c.prt", 900003);
    // The component lookup comes while the new part is still waiting to be named. It must not use
    // up or lose that part, which the next line then has to find.
    EXPECT_EQ(Manager().GetC("c.prt", ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);
    EXPECT_EQ(Manager().GetC("c.prt", ORV_NXOBJECT_CLASSID_NXPART), later);
    EXPECT_EQ(Manager().GetC("a.prt", ORV_NXOBJECT_CLASSID_NXPART), part);
}

TEST_F(ORVNXObjectManagerTest, ComponentsWrappedBeforeAndAfterTheFirstQuestionAreFound)
{
    // Components wait for naming and for the prototype index in the
    // registry itself until the first question, in queues after it.
    static ORVNXObject* prototype = nullptr;
    prototype = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "bolt.prt", 900001);
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    hooks.isOccurrence = [](ORVNXObject*) { return 1; };
    hooks.getPrototype = [](ORVNXObject*) { return prototype; };
    auto* early = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "early", 900002);
    auto* gone = new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "gone", 900003);
    // Released before any lookup, so this wrapper must also vanish from whatever still waits to be
    // indexed; a later lookup would otherwise read a deleted object.
    EXPECT_EQ(Manager().Release({gone}), 1u);
    // ANY is no wildcard for names, so this question finds nothing, and it must not spoil the
    // component lookup that follows.
    EXPECT_EQ(Manager().GetC("early", ORV_NXOBJECT_CLASSID_ANY), nullptr);
    EXPECT_EQ(Manager().GetC("early", ORV_NXOBJECT_CLASSID_NXCOMPONENT), early);
    EXPECT_EQ(Manager().GetC("gone", ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);
    const ORVNXObjectList first = Manager().GetOccurrencesOfPrototype(900001);
    ASSERT_EQ(first.Size(), 1u);
    EXPECT_EQ(first.Get(0), early);

    // By now the name lookup and the prototype lookup have both been used for components, so this
    // wrapper has to reach each of them as a later arrival.
    auto* late = new TestWrapper(FakeHandle(4), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "late", 900004);
    EXPECT_EQ(Manager().GetC("late", ORV_NXOBJECT_CLASSID_NXCOMPONENT), late);
    const ORVNXObjectList second = Manager().GetOccurrencesOfPrototype(900001);
    ASSERT_EQ(second.Size(), 2u);
    // The earlier occurrence stays in the list and the new one joins by tag, 900002 before 900004.
    EXPECT_EQ(second.Get(0), early);
    EXPECT_EQ(second.Get(1), late);
}

TEST_F(ORVNXObjectManagerTest, ComponentReleasedOnceComponentsAreNamedLeavesTheNameIndex)
{
    // Until a lookup names components, a release skips the name index; after it, it must not.
    auto* first = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "first", 900002);
    // This lookup is what gets the component into the name index, which sets up the case to be
    // tested.
    EXPECT_EQ(Manager().GetC("first", ORV_NXOBJECT_CLASSID_NXCOMPONENT), first);
    EXPECT_EQ(Manager().Release({first}), 1u);
    // Reuses the handle of the released wrapper under another name and tag, so the old handle
    // entry must be gone for it to register.
    auto* second = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "second", 900003);
    // An entry left under this name would point to a wrapper that has already been released.
    EXPECT_EQ(Manager().GetC("first", ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);
    EXPECT_EQ(Manager().GetC("second", ORV_NXOBJECT_CLASSID_NXCOMPONENT), second);
}

TEST_F(ORVNXObjectManagerTest, WrapperThatLostItsTagEntryIsStillFoundByTag)
{
    auto* a = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "a", 900001);
    // Two handles with one tag: both wrappers stay registered by handle, but the tag entry passes
    // to the later one, b.
    auto* b = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "b", 900001);
    EXPECT_TRUE(LogHas("Adding the same object tag 900001 twice"));
    EXPECT_EQ(Manager().Get(900001, ORV_NXOBJECT_CLASSID_ANY, 0), b);
    b->SetMarker(WAS_REMOVED);
    // Removing b took the shared tag entry with it. The wrapper a has none of its own any more,
    // yet it is still registered by handle and must be found.
    EXPECT_EQ(Manager().Get(900001, ORV_NXOBJECT_CLASSID_ANY, 0), a);
    EXPECT_EQ(Manager().Get(900001, ORV_NXOBJECT_CLASSID_NXPART, 0), a);
    // Only b is deleted here; a is still owned by the registry.
    delete b;
}

TEST_F(ORVNXObjectManagerTest, FactoryReusesMatchingWrapperAndReplacesOnClassMismatch)
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCOMPONENT] = &CreateComponent;
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXPART] = &CreatePart;
    SimObject nx;

    // Nothing is registered for this handle yet, so the first call makes the wrapper through the
    // hook, and the second must return that same wrapper.
    ORVNXObject& first = Manager().Get(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXPART);
    ORVNXObject& again = Manager().Get(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXPART);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(Manager().GetRegistrySize(), 1u);
    EXPECT_FALSE(LogHas("WARNING"));
    // The wrapper's own flag answers as the registry does, at every step below.
    const auto held = [this](ORVNXObject& object)
    {
        EXPECT_EQ(object.IsHeldByRegistry(), Manager().IsRegistered(&object));
        return object.IsHeldByRegistry();
    };
    EXPECT_TRUE(held(first));

    // Same handle, other class: the manager makes a component wrapper and puts it in place of the
    // part wrapper. The part wrapper is not deleted, since callers may still hold the reference
    // they were given.
    ORVNXObject& replacement = Manager().Get(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT);
    EXPECT_NE(&replacement, &first);
    EXPECT_EQ(replacement.GetClassId(), ORV_NXOBJECT_CLASSID_NXCOMPONENT);
    EXPECT_FALSE(held(first));
    EXPECT_TRUE(held(replacement));
    {
        // A second wrapper of a registered handle is not taken in.
        TestWrapper second(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "second");
        // This wrapper lives on the stack, so a registry that took it in would be left with a
        // dangling pointer after the block. Its end must not disturb the replacement's entry
        // either.
        EXPECT_FALSE(held(second));
        EXPECT_TRUE(held(replacement));
    }
    EXPECT_TRUE(
        LogHas("@@ WARNING!: Found an object matching >" + ORVNXSysUtils_PtrToString(HandleOf(nx)) +
               "<, but it's class ID >NXCOMPONENT< does not match >NXPART<, tag = " + std::to_string(nx.Tag())));
    EXPECT_TRUE(LogHas("@@ WARNING : Adding the same object tag " + std::to_string(nx.Tag()) + " twice"));
    // Both wrappers stand for one NX object and so have one tag; the tag entry must end up with
    // the replacement.
    EXPECT_EQ(Manager().Get(nx.Tag(), ORV_NXOBJECT_CLASSID_ANY, 0), &replacement);
    EXPECT_EQ(Manager().GetRegistrySize(), 1u);
    // The stale part wrapper has left the class lists too.
    EXPECT_EQ(Manager().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                           ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET),
              0);
    EXPECT_EQ(Manager().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID,
                                           ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET),
              1);

    // The stale wrapper is still a valid object; closing it must not
    // unregister the live wrapper of the same NX object.
    EXPECT_EQ(first.GetClassId(), ORV_NXOBJECT_CLASSID_NXPART);
    // The stale wrapper still has the same handle and tag as the live one. Removal therefore has
    // to check which wrapper an entry holds, not just that an entry exists.
    first.SetMarker(WAS_CLOSED);
    EXPECT_EQ(Manager().Get(nx.Tag(), ORV_NXOBJECT_CLASSID_ANY, 0), &replacement);
    EXPECT_EQ(&Manager().Get(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT), &replacement);
    replacement.SetMarker(WAS_REMOVED); // and the live one still unregisters cleanly
    EXPECT_EQ(Manager().GetRegistrySize(), 0u);
    EXPECT_FALSE(held(replacement));
    // The registry is empty and owns neither wrapper, so the test deletes both.
    delete &first;
    delete &replacement;
}

TEST_F(ORVNXObjectManagerTest, TagLookupFallsBackToNXAndFactorsOnlyWhenAsked)
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCOMPONENT] = &CreateComponent;
    SimObject nx;
    auto* part = new TestWrapper(HandleOf(nx), ORV_NXOBJECT_CLASSID_NXPART, "part");
    const int tag = nx.Tag();

    // The tag is registered, but for a part, so the search for a component goes on to NX. NX knows
    // the object, yet the 0 forbids making a wrapper and the answer is null.
    EXPECT_EQ(Manager().Get(tag, ORV_NXOBJECT_CLASSID_NXCOMPONENT, 0), nullptr);
    EXPECT_TRUE(LogHas("Did not find a managed (NXCOMPONENT) object for tag >" + std::to_string(tag) +
                       "<, lookup within NX directly"));
    EXPECT_TRUE(LogHas("Lookup within NX successful"));

    // With 1 the same lookup goes through the factory. The new component wrapper takes over the
    // handle from the part wrapper, which explains the class mismatch warning checked below.
    ORVNXObject* component = Manager().Get(tag, ORV_NXOBJECT_CLASSID_NXCOMPONENT, 1);
    ASSERT_NE(component, nullptr);
    EXPECT_NE(component, part);
    EXPECT_EQ(component->GetClassId(), ORV_NXOBJECT_CLASSID_NXCOMPONENT);
    EXPECT_TRUE(LogHas("Factor it..."));
    EXPECT_TRUE(LogHas("does not match >NXPART<"));
    delete part; // replaced, no longer owned by the registry

    // Expressions are made by their part, never by the factory.
    SimObject expression;
    // NX knows this tag, but a lookup by tag answers null for a class it cannot make, whereas the
    // lookup by handle stops the run, as FactoryStopsForClassesItCannotMake shows.
    EXPECT_EQ(Manager().Get(expression.Tag(), ORV_NXOBJECT_CLASSID_NXEXPRESSION, 1), nullptr);

    // A tag NX does not know either.
    ClearLog();
    EXPECT_EQ(Manager().Get(987654, ORV_NXOBJECT_CLASSID_NXPART, 1), nullptr);
    EXPECT_TRUE(
        LogHas("@@ WARNING : Did not find a managed (NXPART) object for tag >987654< , even with direct lookup"));
}

TEST_F(ORVNXObjectManagerTest, FactoryStopsForClassesItCannotMake)
{
    // Three ways to have no factory: a class that is never made here, one whose hook is empty, and
    // a number outside the known classes, which also checks the fallback text for its name.
    struct Case
    {
        ORV_NXOBJECT_CLASSID classId;
        const char* name;
    } cases[] = {{ORV_NXOBJECT_CLASSID_NXEXPRESSION, "NXEXPRESSION"},
                 {ORV_NXOBJECT_CLASSID_NXCONSTRAINT, "NXCONSTRAINT"}, // no class plugged in
                 {static_cast<ORV_NXOBJECT_CLASSID>(99), "<unknown classid + 99>"}};
    for (const Case& c : cases)
    {
        ClearLog();
        try
        {
            Manager().Get(FakeHandle(7), c.classId);
            // Reached only if Get returns instead of throwing.
            ADD_FAILURE() << c.name << ": the run must stop";
        }
        catch (const WrapperAbort& abort)
        {
            EXPECT_EQ(abort.message, "Severe error in ORVNXObjectManager::Get()");
            EXPECT_EQ(abort.returnCode, 210);
        }
        // The class is named only in the log; the abort itself carries the same general message in
        // all three cases.
        EXPECT_TRUE(LogHas(std::string("Cannot create managed object, classId >") + c.name + "<")) << c.name;
    }
    // A 1 speaks for the class and not for the hook: NXCONSTRAINT gets 1 although Get has just
    // stopped the run for it. Callers cannot take it as a promise that Get will succeed.
    EXPECT_EQ(Manager().CanFactor(ORV_NXOBJECT_CLASSID_NXCONSTRAINT), 1);
    EXPECT_EQ(Manager().CanFactor(ORV_NXOBJECT_CLASSID_NXEXPRESSION), 0);
    EXPECT_EQ(Manager().CanFactor(ORV_NXOBJECT_CLASSID_ANY), 0);
}

TEST_F(ORVNXObjectManagerTest, AddAndRemoveErrors)
{
    // Null pointers and null handles are only warned about, and the call returns. The aborts
    // further down are for wrappers that have a handle but do not match the registry's entries.
    Manager().Add(nullptr);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot set managed object from NULL"));
    TestWrapper noHandle(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "none", 900009);
    Manager().Add(&noHandle);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot set managed object with NULL handle"));
    Manager().Remove(nullptr);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot remove managed object from NULL"));
    Manager().Remove(&noHandle);
    EXPECT_TRUE(LogHas("@@ WARNING!: Cannot remove managed object with NULL handle"));

    // A keeps its handle entry, but its tag entry went to B, which was then removed.
    auto* a = new TestWrapper(FakeHandle(20), ORV_NXOBJECT_CLASSID_NXPART, "a", 900011);
    // Takes over the tag entry for 900011, which is then erased when b is removed. That leaves a
    // with a handle entry alone.
    auto* b = new TestWrapper(FakeHandle(21), ORV_NXOBJECT_CLASSID_NXPART, "b", 900011);
    b->SetMarker(WAS_REMOVED);
    try
    {
        Manager().Remove(a);
        ADD_FAILURE() << "a missing tag entry must stop the run";
    }
    catch (const WrapperAbort& abort)
    {
        // The (II) tells this failure, a missing tag entry, from the missing handle entry tested
        // below, whose message lacks it.
        EXPECT_EQ(abort.message, "Cannot remove unmanaged object (II)");
        EXPECT_EQ(abort.returnCode, 210);
    }
    delete a;
    delete b;

    // A wrapper whose handle was never registered.
    struct Unregistered : TestWrapper
    {
        using TestWrapper::TestWrapper;
        // Sets the handle after construction, past the point where a wrapper registers itself.
        // This gives a wrapper with a handle that the registry has never seen.
        void Store(void* handle) { m_pHandle = handle; }
    } stranger(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "stranger", 900015);
    stranger.Store(FakeHandle(30));
    try
    {
        Manager().Remove(&stranger);
        ADD_FAILURE() << "removing an unmanaged object must stop the run";
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message, "Cannot remove unmanaged object");
        EXPECT_EQ(abort.returnCode, 210);
    }
}

TEST_F(ORVNXObjectManagerTest, CleanupReleasesEverythingAndStartsAfresh)
{
    // The pointers are dropped on purpose, as the wrappers register themselves and Cleanup has to
    // release them.
    new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "a", 900001);
    new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "b", 900002);
    Manager().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    ORVNXObjectManager::Cleanup(); // releases both; the sanitizer build sees any leak or double release
    EXPECT_EQ(Manager().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_ANY, ORV_NXOBJECT_MARKER_VOID,
                                           ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET),
              0);
    // Cleanup also resets the run-wide settings: -1 is the value read before any mode has been
    // set.
    EXPECT_EQ(Manager().GetJtInstantiation(), -1);
}

// A step that wrapped objects for itself alone gives back the wrappers it
// made; those holding what NX would not tell a new wrapper stay registered.
TEST_F(ORVNXObjectManagerTest, ReleaseGivesBackOnlyWrappersThatHoldNothingOfTheirOwn)
{
    // Made before the noting starts, so it must not appear in the collected vector and must
    // survive the release.
    auto* before = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "before", 900001);
    std::vector<ORVNXObject*> made;
    // Directs the manager to record each newly registered wrapper in this vector. The return value
    // is the vector used before, null here, so that nested steps can restore it.
    EXPECT_EQ(Manager().NoteNewWrappers(&made), nullptr);
    auto* plain = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "plain", 900002);
    new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXPART, "plain.prt", 900003);
    auto* marked = new TestWrapper(FakeHandle(4), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "marked", 900004);
    marked->SetMarker(IS_BROKEN);
    auto* attributed = new TestWrapper(FakeHandle(5), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "attributed", 900005);
    attributed->SetPseudoAttribute("kept", "1");
    auto* judged = new TestWrapper(FakeHandle(6), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "judged", 900006);
    judged->AddTimelyValidity("checked", ORV_OBJECT_VALIDITY_INVALID_1);
    auto* equivalent = new TestWrapper(FakeHandle(7), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "equivalent", 900007);
    // The equivalence is kept in ORVNXEquiManager and not in the wrapper, so Release has to take
    // that manager into account as well.
    ORVNXEquiManager::GetInstance().Add(before, equivalent);
    auto* tracked = new TestWrapper(FakeHandle(8), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "tracked", 900008);
    tracked->SetTrackMe();
    ASSERT_EQ(Manager().GetC("plain", ORV_NXOBJECT_CLASSID_NXCOMPONENT), plain);
    // Ends the noting and returns the vector that was in use, so the later pushes and wrappers
    // stay separate from it.
    EXPECT_EQ(Manager().NoteNewWrappers(nullptr), &made);
    // Seven wrappers were made while noting was on: plain, plain.prt, marked, attributed, judged,
    // equivalent and tracked.
    ASSERT_EQ(made.size(), 7u);
    made.push_back(plain); // named twice
    made.push_back(nullptr);

    // Only plain and plain.prt hold nothing of their own, which gives 2. The repeated pointer must
    // be neither counted nor released twice, and the null is skipped.
    EXPECT_EQ(Manager().Release(made), 2u);
    std::vector<ORVNXObject*> left;
    const ORVNXObjectList all =
        Manager().Get(ORV_NXOBJECT_CLASSID_ANY, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < all.Size(); ++i)
        left.push_back(all.Get(i));
    EXPECT_EQ(left, (std::vector<ORVNXObject*>{before, marked, attributed, judged, equivalent, tracked}));
    EXPECT_EQ(Manager().GetC("plain", ORV_NXOBJECT_CLASSID_NXCOMPONENT), nullptr);

    // Asked for again, the objects get new wrappers under their old handles and tags.
    auto* again = new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "plain", 900002);
    EXPECT_EQ(&Manager().Get(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT), again);
    EXPECT_EQ(Manager().Get(900002, ORV_NXOBJECT_CLASSID_ANY, 0), again);
    EXPECT_EQ(Manager().GetC("plain", ORV_NXOBJECT_CLASSID_NXCOMPONENT), again);
    // A handle or tag entry left behind by Release would have caused a warning about adding the
    // same object twice.
    EXPECT_FALSE(LogHas("twice")) << Log();
}

// At the end of the process the wrappers stay with the process's memory;
// tracked wrappers are released one by one, for their lines.
TEST_F(ORVNXObjectManagerTest, ReleaseAtExitStartsAfreshAndKeepsWrappersUntilTheEnd)
{
    auto* kept = new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "kept", 900001);
    ORVNXObjectManager::ReleaseAtExit();
    EXPECT_EQ(Manager().GetRegistrySize(), 0u);
    // The registry has let go of the wrapper without deleting it, so reading it is still allowed.
    EXPECT_EQ(kept->CharacteristicName(), "kept"); // still there: the sanitizer build sees a use after release
    EXPECT_FALSE(Manager().IsRegistered(kept));

    new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXPART, "tracked", 900002);
    // One tracked tag is enough to make ReleaseAtExit delete the wrappers instead of leaving them
    // in memory.
    Manager().AddTrackedTag(900002);
    ORVNXObjectManager::ReleaseAtExit(); // a Cleanup: the sanitizer build sees a leak or double release
    EXPECT_EQ(Manager().GetRegistrySize(), 0u);
    // The tracked tags are cleared along with the wrappers.
    EXPECT_EQ(Manager().IsTrackedTag(900002), 0);
}

TEST_F(ORVNXObjectManagerTest, DumpListsEveryWrapperOfTheClass)
{
    new TestWrapper(FakeHandle(1), ORV_NXOBJECT_CLASSID_NXPART, "a", 900001);
    new TestWrapper(FakeHandle(2), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "b", 900002);
    new TestWrapper(FakeHandle(3), ORV_NXOBJECT_CLASSID_NXPART, "c", 900003);
    // The numbers in the headings count only wrappers of the class asked for: a is #0 and c is #1,
    // while b between them gets neither a heading nor a number. The 3 is passed on to each wrapper
    // as its dump level.
    Manager().Dump(3, ORV_NXOBJECT_CLASSID_NXPART);
    const std::string expected = "@@ INFO    : ===========================\n"
                                 "@@ INFO    : Managed NXPART (#0)\n"
                                 "@@ INFO    : ===========================\n"
                                 "@@ INFO    : dump of a level 3\n"
                                 "@@ INFO    : ===========================\n"
                                 "@@ INFO    : Managed NXPART (#1)\n"
                                 "@@ INFO    : ===========================\n"
                                 "@@ INFO    : dump of c level 3\n";
    EXPECT_EQ(Log(), expected);
}

TEST_F(ORVNXObjectManagerTest, RunWideSettings)
{
    ORVNXObjectManager& m = Manager();
    EXPECT_EQ(m.IsTrackedTag(5), 0);
    m.AddTrackedTag(5);
    EXPECT_EQ(m.IsTrackedTag(5), 1);
    EXPECT_EQ(m.IsTrackedTag(6), 0);
    // Tag 0 works as a wildcard: from here on 6 counts as tracked although it was never added.
    m.AddTrackedTag(0);
    EXPECT_EQ(m.IsTrackedTag(6), 1);
    m.AddTrackedPtr("00000000DEADBEEF");
    EXPECT_EQ(m.IsTrackedPtr("00000000DEADBEEF"), 1);
    // Pointers are compared as text, so the case of the hex digits matters.
    EXPECT_EQ(m.IsTrackedPtr("00000000deadbeef"), 0);
    m.AddTrackedPtr("0000000000000000");
    EXPECT_EQ(m.IsTrackedPtr("anything"), 1);

    // The default option "(JT-PRT:TPO)(JT-ASM:TPO)".
    m.SetTransienceSwitchPermission(ORV_NXPART_TYPE_JTPRT, ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_TPO);
    m.SetTransienceSwitchPermission(ORV_NXPART_TYPE_JTASM, ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_TPO);
    EXPECT_TRUE(LogHas("Permission[JT-PRT] = 2"));
    EXPECT_EQ(m.GetTransienceSwitchPermission(ORV_NXPART_TYPE_JTASM), ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_TPO);
    // A part type without a setting of its own gets NONE, so switches are refused unless they were
    // allowed explicitly. The log records that this default was used.
    EXPECT_EQ(m.GetTransienceSwitchPermission(ORV_NXPART_TYPE_PART), ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_NONE);
    EXPECT_TRUE(LogHas("No definition for partType >PART<, disallow all switches"));

    EXPECT_EQ(m.GetEnforceFullLoad(ORV_NXPART_TYPE_DRAWING), 0);
    // ANY applies to all part types, so DRAWING changes from 0 to 1 without being named. The reset
    // below is checked with another type, PRODUCT.
    m.SetEnforceFullLoad(ORV_NXPART_TYPE_ANY);
    EXPECT_EQ(m.GetEnforceFullLoad(ORV_NXPART_TYPE_DRAWING), 1);
    EXPECT_TRUE(LogHas("GetEnforceFullLoad[DRAWING] = >1<"));
    m.ResetEnforceFullLoad();
    EXPECT_EQ(m.GetEnforceFullLoad(ORV_NXPART_TYPE_PRODUCT), 0);

    const ORV_NX_PERMISSION wrappers = ORV_NX_PERMISSION_FOR_WRAPPERS;
    EXPECT_EQ(m.IsPermitted(wrappers), 0);
    m.AddPermission(wrappers);
    EXPECT_EQ(m.IsPermitted(wrappers), 1);
}

TEST_F(ORVNXObjectManagerTest, JtInstantiationModes)
{
    ORVNXObjectManager& m = Manager();
    EXPECT_EQ(m.GetJtInstantiation(), -1);
    m.SetJtInstantiation(ORV_JT_WRAPPER_TYPE_JT); // Multi-CAD is off in the stand-in by default
    // The request for JT is not refused but turned into WRAPPER, with a log line; callers must
    // read the mode back to know which one is in force.
    EXPECT_EQ(m.GetJtInstantiation(), ORV_JT_WRAPPER_TYPE_WRAPPER);
    EXPECT_TRUE(LogHas("Cannot handle 'JTs as JTs' unless Multi-CAD is enabled. Use native JT wrapping instead."));
    try
    {
        m.SetJtInstantiation(ORV_JT_WRAPPER_TYPE_NONE);
        ADD_FAILURE() << "mode 0 must stop the run";
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.returnCode, 210);
        // The message contains a source line number that shifts with each edit, so the test
        // compares only the text before and after it.
        EXPECT_NE(abort.message.find("Internal error in ORVNXObjectManager::SetJtInstantiation, line "),
                  std::string::npos);
        EXPECT_NE(abort.message.find("< --- Invalid input 0"), std::string::npos);
    }
    // The invalid value was rejected before anything was stored, so the earlier mode still holds.
    EXPECT_EQ(m.GetJtInstantiation(), ORV_JT_WRAPPER_TYPE_WRAPPER);
}

TEST_F(ORVNXObjectManagerTest, UnloadablePartsAreKeyedByFileName)
{
    ORVNXObjectManager& m = Manager();
    // Both paths, one with backslashes and one with slashes, are cut down to bolt.prt. The second
    // call therefore replaces the reason given by the first.
    m.AddUnloadablePart("C:\\lib\\bolt.prt", "first");
    m.AddUnloadablePart("/data/other/bolt.prt", "second");
    std::string reason = "untouched";
    EXPECT_EQ(m.IsUnloadablePart("bolt.prt", &reason), 1);
    EXPECT_EQ(reason, "second");
    // Only the adding side cuts off the folder. A query is compared as given, so callers must pass
    // the bare file name, in the right case.
    EXPECT_EQ(m.IsUnloadablePart("/data/other/bolt.prt", &reason), 0);
    EXPECT_EQ(m.IsUnloadablePart("Bolt.prt", nullptr), 0);
    EXPECT_TRUE(LogHas("Adding >bolt.prt< (first)"));

    char buffer[16];
    // Filled beforehand to show that a lookup without a match empties the buffer, so that no old
    // reason is taken for a new one.
    std::strcpy(buffer, "junk");
    EXPECT_EQ(m.IsUnloadablePartC("nut.prt", buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(m.IsUnloadablePartC("bolt.prt", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "second");
    // Forty characters do not fit into the 16-byte buffer. The part is still reported as
    // unloadable, but the reason is left empty instead of being cut short, and the log notes it.
    m.AddUnloadablePart("big.prt", std::string(40, 'r'));
    EXPECT_EQ(m.IsUnloadablePartC("big.prt", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, ""); // too long for the buffer: not copied
    EXPECT_TRUE(LogHas("Unloadable reason exceeds maximum size : >"));
}

TEST_F(ORVNXObjectManagerTest, SaveAllPartsSavesModifiedPartsOrStopsWith240)
{
    const std::string dir = MakeTempFolderOrDie("orv-saveall-");
    const std::string path = dir + "/new.prt";
    // The new part exists in the session and is to be written by SaveAllParts; the file check
    // below is what proves that it was saved.
    NXOpen::Session::GetSession()->Parts()->NewDisplay(path, NXOpen::BasePart::UnitsMillimeters);
    Manager().SaveAllParts(ORV_NXPART_TYPE_DRAWING); // the part type is not used
    EXPECT_EQ(ORVNXSysUtils_FileExists(path), 1);

    // Makes the simulator's save throw from here on. The manager must turn that exception into an
    // abort with return code 240, where the other aborts tested here use 210.
    nxsim::Simulator::Get().AddFault("* saveall-throws \"disk full\"");
    try
    {
        Manager().SaveAllParts(ORV_NXPART_TYPE_ANY);
        ADD_FAILURE();
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message, "Failed to save all parts");
        EXPECT_EQ(abort.returnCode, 240);
    }
    // The file has to go first, because rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}
