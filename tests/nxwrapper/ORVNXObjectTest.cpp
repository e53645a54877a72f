/*
 * Exercises the ORVNXObject base wrapper against simulated NX objects, covering identity, markers,
 * validity history and attribute access. The fixture makes one simulated object and one wrapper
 * around its handle; a test then prepares the NX side through attribute records, scripted faults,
 * options or hooks, calls the wrapper, and checks the return value, the manager's registry, the
 * stored records and the captured log. Simulator, object manager, test switches and log are shared
 * by the whole process, so faults and switches must be set before the call they are to influence.
 * Wrappers built on a live handle are registered with the manager and live on the heap, while a
 * wrapper marked as removed leaves the registry and has to be deleted by the test.
 */
#include "nxwrapper/ORVNXObject.h"

#include <cstring>
#include <memory>
#include <regex>

#include "ObjectModelTestSupport.h"
#include "nxsim/BasePart.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "tests/support/ORVNXTestState.h"

namespace
{
// The cast to TaggedObject has to come before the type is lost: a void* may only be cast back to
// the pointer type it was made from, so a plain SimObject pointer would not do as a handle.
void* NxHandleOf(SimObject& object)
{
    return static_cast<NXOpen::TaggedObject*>(&object);
}

// Appends a record directly to the NX side, past the wrapper: no lock or type check, no cache
// reset and no test for an existing title. That lets tests build states such as duplicate titles
// or the type number 42. TypedReadsAsText shows the numbers in use: 1 null, 2 bool, 3 int, 4
// double, 5 string, 6 time, 7 reference.
void AddRecord(SimObject& object, const std::string& title, int type, const std::string& value, bool locked = false,
               const std::string& category = "")
{
    nxsim::AttributeRecord record;
    record.title = title;
    record.type = type;
    record.value = value;
    record.locked = locked;
    record.category = category;
    object.AttributeRecords().push_back(record);
}

// Exposes the protected slots that the library's subclasses call.
class Wrapper : public TestWrapper
{
public:
    using ORVNXObject::GetAllAttributes;
    using ORVNXObject::GetAttributeCategory;
    using ORVNXObject::GetAttributeType;
    using ORVNXObject::GetAttributeTypeAsStr;
    using ORVNXObject::SetAttributeFromString;
    using ORVNXObject::SetAttributeFromStringTZRStyle;
    using ORVNXObject::SetAttributeFromStringWCat;
    using TestWrapper::TestWrapper;
    // Counts the cache resets asked for by the writers. A successful write adds exactly one, which
    // TypedWritesConvertTheirText checks against the count taken before the call.
    int resets = 0;

protected:
    // Only counts and does not pass the call on to the base class, so the base version of this
    // hook does not run for these wrappers.
    void ResetAttributeCaches(const std::string&) override { ++resets; }
};

// A wrapper that tracks itself before its class id and initialised flag are set,
// as the component, constraint and annotation constructors do.
class EarlyTracker : public TestWrapper
{
public:
    explicit EarlyTracker(void* handle) : TestWrapper(nullptr, ORV_NXOBJECT_CLASSID_NXCONSTRAINT, "early")
    {
        // The base constructor has already run with a null handle, so the flag is lowered again to
        // get the half-built state in which subclasses make their trace call.
        m_initialized = 0;
        TrackObject("EarlyTracker::EarlyTracker", this);
        // Raised before the handle is set, because GetTag stops the run while the flag is 0 (see
        // TagBeforeInitialisationStopsTheRun).
        m_initialized = 1;
        SetHandle(handle);
    }
};
} // namespace

// Supplies a fresh simulated object and a registered wrapper named "part.prt" for each test. The
// object is owned here, the wrapper by the manager. A test that marks the wrapper as removed takes
// it out of the registry and must delete it itself; m_wrapper then dangles, so TearDown does not
// touch it.
class ORVNXObjectTest : public WrapperLogTest
{
protected:
    void SetUp() override
    {
        WrapperLogTest::SetUp();
        // Attribute locking starts out allowed, so that writes to locked attributes work without
        // first switching the option on. The two tests about the option set it back to 0
        // themselves.
        nxsim::Simulator::Get().options["UG_AllowAttributeLockingInNXOpen"] = 1;
        m_nxObject = std::make_unique<SimObject>(); // after the stand-in's reset
        m_wrapper = new Wrapper(NxHandleOf(*m_nxObject), ORV_NXOBJECT_CLASSID_NXPART, "part.prt");
    }
    void TearDown() override
    {
        WrapperLogTest::TearDown(); // releases the registered wrapper
        // The simulated object may go only now: until its release the wrapper held a raw pointer
        // to it as its handle.
        m_nxObject.reset();
    }

    std::unique_ptr<SimObject> m_nxObject;
    // Not owned here; a smart pointer would release the wrapper a second time after the manager
    // has done so.
    Wrapper* m_wrapper = nullptr;
};

// ---------------------------------------------------------------- identity and names

TEST_F(ORVNXObjectTest, IdentityComesFromTheHandleAndIsCached)
{
    EXPECT_EQ(m_wrapper->GetTag(), m_nxObject->Tag());
    EXPECT_EQ(m_wrapper->GetTagAsString(), std::to_string(m_nxObject->Tag()));
    EXPECT_EQ(m_wrapper->HasPartClass(), 1);
    // ANY matches whatever class the wrapper has, whereas a specific id matches only that class.
    EXPECT_EQ(m_wrapper->IsTypeOf(ORV_NXOBJECT_CLASSID_ANY), 1);
    EXPECT_EQ(m_wrapper->IsTypeOf(ORV_NXOBJECT_CLASSID_NXCOMPONENT), 0);
    // A bare NX object's persistent id is its tag in the stand-in.
    EXPECT_EQ(m_wrapper->GetPersistentID(), m_nxObject->Tag());

    // SetHandle(NULL) keeps registration and the cached tag.
    const int tag = m_wrapper->GetTag();
    // Clearing the handle is not a removal: the manager still finds the wrapper under its old tag,
    // and the tag is answered without a handle to read it from.
    m_wrapper->SetHandle(nullptr);
    EXPECT_EQ(m_wrapper->GetTag(), tag);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().Get(tag, ORV_NXOBJECT_CLASSID_NXPART, 0), m_wrapper);
    m_wrapper->SetHandle(NxHandleOf(*m_nxObject));

    // With no handle and no tag remembered, both ids are -1. This differs from the 0 that
    // GetPersistentID gives when the tag is known but the UF call fails.
    Wrapper noHandle(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "x");
    EXPECT_EQ(noHandle.GetTag(), -1);
    EXPECT_EQ(noHandle.GetPersistentID(), -1);
}

TEST_F(ORVNXObjectTest, PersistentIdIsZeroWhenUFFails)
{
    // The fault makes the UF call behind GetPersistentID fail. The failure is not passed on as an
    // exception: the caller gets 0, and the text of the failed call goes to the log.
    nxsim::Simulator::Get().AddFault("* uf-UF_TAG_ask_handle_from_tag 900008");
    EXPECT_EQ(m_wrapper->GetPersistentID(), 0);
    EXPECT_TRUE(LogHas("UF_TAG_ask_handle_from_tag(GetTag(), &pHandle)"));
}

TEST_F(ORVNXObjectTest, TagBeforeInitialisationStopsTheRun)
{
    // The constructor body lowers the flag after the base part is built, which leaves an object
    // that looks unfinished to GetTag.
    struct Uninitialised : TestWrapper
    {
        Uninitialised() : TestWrapper(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "u") { m_initialized = 0; }
    } object;
    try
    {
        // The stop arrives as a WrapperAbort exception that carries the message and return code.
        // If GetTag came back normally, the ADD_FAILURE after it would fail the test.
        object.GetTag();
        ADD_FAILURE();
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message, "Internal error in ORVNXObject::GetTag");
        EXPECT_EQ(abort.returnCode, 210);
    }
}

TEST_F(ORVNXObjectTest, SetHandleOnAnUndefinedClassRegistersWithAnError)
{
    SimObject nx;
    // An undefined class id brings a warning but does not prevent registration; the wrapper can
    // then be found by asking for ANY.
    auto* undefined = new Wrapper(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_UNDEFINED, "u");
    EXPECT_TRUE(LogHas("@@ WARNING!: ORVNXObject::SetHandle :  ORV_NXOBJECT_CLASSID_UNDEFINED"));
    EXPECT_EQ(ORVNXObjectManager::GetInstance().Get(nx.Tag(), ORV_NXOBJECT_CLASSID_ANY, 0), undefined);
    // Empties the manager while the local nx still exists. The fixture's wrapper was registered
    // too, so m_wrapper must not be used after this.
    ORVNXObjectManager::Cleanup();
}

TEST_F(ORVNXObjectTest, EqualityByTagAndOrderByOrdinalNumber)
{
    SimObject nx;
    Wrapper sameNx(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "part.prt");
    // Stores the handle directly instead of through SetHandle, so that a second wrapper can refer
    // to the same NX object without being registered beside m_wrapper.
    struct Copy : Wrapper
    {
        using Wrapper::Wrapper;
        void Store(void* handle) { m_pHandle = handle; }
    } copy(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "part.prt");
    copy.Store(NxHandleOf(*m_nxObject));
    // Two different wrappers compare equal because they lead to the same tag; the addresses of the
    // wrappers play no part. A null pointer compares unequal and is not followed.
    EXPECT_TRUE(*m_wrapper == &copy);
    EXPECT_FALSE(*m_wrapper == static_cast<ORVNXObject*>(nullptr));

    // Same Name(), same ordinal number: neither is smaller.
    Wrapper other(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "part.prt");
    // The ordinal number belongs to the name, not to the wrapper, so a further wrapper called
    // "part.prt" gets the number that m_wrapper has.
    EXPECT_EQ(other.GetOrdinalNumber(), m_wrapper->GetOrdinalNumber());
    EXPECT_FALSE(other.IsSmallerThan(*m_wrapper));
    EXPECT_FALSE(m_wrapper->IsSmallerThan(other));

    Wrapper a(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "a");
    Wrapper b(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "b");
    // Different names have different ordinals, so exactly one of the two calls is true. Which one
    // is left open, as the test does not fix how numbers are handed out.
    EXPECT_NE(a.IsSmallerThan(b), b.IsSmallerThan(a));
    // The operator gives the answer of the call with its sides swapped: a < b is
    // b.IsSmallerThan(a). Sorting with < therefore runs opposite to IsSmallerThan.
    EXPECT_EQ(a < b, b.IsSmallerThan(a));
}

TEST_F(ORVNXObjectTest, NameBuffersHoldAtMost511Characters)
{
    char buffer[ORVNXObject::kNameBuffer];
    // 511 characters and the terminating zero take 512 bytes, the longest name that fits.
    Wrapper fits(nullptr, ORV_NXOBJECT_CLASSID_NXPART, std::string(511, 'n'));
    fits.CharacteristicNameC(buffer);
    EXPECT_EQ(std::strlen(buffer), 511u);
    EXPECT_FALSE(LogHas("exceeds"));

    Wrapper tooLong(nullptr, ORV_NXOBJECT_CLASSID_NXPART, std::string(512, 'n'));
    // One character more and the name is not cut to fit: the buffer becomes an empty string and
    // the warning quotes the full name.
    tooLong.CharacteristicNameC(buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(LogHas("@@ WARNING!: Name exceeds maximum size : >" + std::string(512, 'n') + "<"));

    m_wrapper->ShortCharacteristicNameC(buffer);
    EXPECT_STREQ(buffer, "short part.prt");
    // This wrapper has no separate very short form, so the short name comes back.
    m_wrapper->VeryShortCharacteristicNameC(buffer);
    EXPECT_STREQ(buffer, "short part.prt");
    m_wrapper->GetClassIdAsStringC(buffer);
    EXPECT_STREQ(buffer, "NXPART");

    ClearLog();
    // The text put in beforehand shows that the base version leaves the buffer alone. It logs an
    // internal error but lets the run go on, unlike GetTag or GetDirectChild.
    std::strcpy(buffer, "kept");
    m_wrapper->GetSaveFileNameC(buffer);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_TRUE(LogHas("Internal error in ORVNXObject::GetSaveFileNameC, line "));
    EXPECT_TRUE(LogHas("< --- <better don't be here>"));
}

TEST_F(ORVNXObjectTest, StaticTexts)
{
    // A value without a name, here 9, yields a text containing the number instead of an empty
    // string or an abort.
    const std::pair<int, const char*> classIds[] = {
        {0, "UNDEFINED"}, {1, "ANY"}, {2, "NXPART"}, {5, "NXSIM"}, {21, "NXPARTMIRROR"}, {9, "<unknown classid + 9>"}};
    for (const auto& [value, text] : classIds)
        EXPECT_EQ(ORVNXObject::GetClassIdAsString(static_cast<ORV_NXOBJECT_CLASSID>(value)), text);
    EXPECT_EQ(ORVNXObject::GetChildTypeAsString(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL), "NXCOMPONENT_OCC_LOCAL");
    EXPECT_EQ(ORVNXObject::GetChildTypeAsString(static_cast<ORV_NXOBJECT_CHILDTYPE>(5)), "<unknown childtype>");

    // 22 and 33 are gaps between named markers and 99 lies beyond them, so a plain range check on
    // the value would not be enough to find a name.
    const std::pair<int, const char*> markers[] = {{0, "<void marker>"},
                                                   {22, "<unknown marker>"},
                                                   {33, "<unknown marker>"},
                                                   {99, "<unknown marker>"},
                                                   {21, "PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL"},
                                                   {61, "WO_OWNERPART"}};
    for (const auto& [value, text] : markers)
        EXPECT_EQ(ORVNXObject::GetMarkerAsString(static_cast<ORV_NXOBJECT_MARKER>(value)), text);
    // Both overloads append the filtering to the marker name. The second takes the whole struct,
    // whose class id does not appear in the text.
    EXPECT_EQ(ORVNXObject::GetMarkerAsFullString(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET),
              "IS_BROKEN [MUST BE SET]");
    EXPECT_EQ(ORVNXObject::GetMarkerAsFullString(
                  {ORV_NXOBJECT_CLASSID_NXPART, IS_ROOT_PART, static_cast<ORV_NXOBJECT_MARKER_FILTERING>(3)}),
              "IS_ROOT_PART <unknown filtering>");

    // There are two fallback texts: 0 and 42 give "<unknown attrtype>", while 9 has the entry
    // "<unknown>" of its own.
    const std::pair<int, const char*> types[] = {
        {0, "<unknown attrtype>"}, {42, "<unknown attrtype>"}, {9, "<unknown>"}, {5, "null"}, {4, "double"}};
    for (const auto& [value, text] : types)
        EXPECT_EQ(Wrapper::GetAttributeTypeAsStr(static_cast<orv_attr_type>(value)), text);
    // The fallback text has 18 characters, so 19 bytes are just enough for it and its terminating
    // zero.
    char name[19];
    ORVNXObject::GetAttributeTypeAsString(ORV_ATTR_TYPE_NOTSET, name);
    EXPECT_STREQ(name, "<unknown attrtype>");
}

TEST_F(ORVNXObjectTest, ChildrenAreAnsweredOnlyBySubclasses)
{
    // The base class answers neither child query with null or 0 but ends the run, so a subclass
    // whose children are asked for must override both.
    EXPECT_THROW(m_wrapper->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXPART), WrapperAbort);
    try
    {
        m_wrapper->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART);
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message, "Shouldn't be here....");
    }
}

// ---------------------------------------------------------------- tracking and removal

TEST_F(ORVNXObjectTest, TrackingWritesOnlyForTrackedObjects)
{
    m_wrapper->TrackObject("Context::Method", m_wrapper);
    EXPECT_FALSE(LogHas("TRACE"));

    // The entry 0 is not taken from nx, yet the wrapper made after it reports itself as tracked.
    // Tests use this to have a new wrapper traced without knowing its tag beforehand.
    ORVNXObjectManager::GetInstance().AddTrackedTag(0);
    SimObject nx;
    auto* tracked = new Wrapper(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "c");
    ASSERT_EQ(tracked->DoTrackMe(), 1);
    tracked->TrackObject("Context::Method", tracked);
    // A null pointer is allowed and is written as NULL instead of being asked for a tag. The
    // number in brackets goes up from 1 to 2 between the two calls.
    tracked->TrackObject("Context::Method", nullptr);
    EXPECT_TRUE(LogHas("[Context::Method]"));
    EXPECT_TRUE(LogHas("   [1] >" + ORVNXSysUtils_PtrToString(tracked) + "< >" + std::to_string(nx.Tag()) + "<"));
    EXPECT_TRUE(LogHas("   [2] >NULL< >"));
}

TEST_F(ORVNXObjectTest, TrackingAnObjectUnderConstructionDoesNotStopTheRun)
{
    // Tracking is switched on before the object is built, because the trace call under test
    // happens inside the constructor.
    ORVNXObjectManager::GetInstance().AddTrackedPtr("0000000000000000");
    SimObject nx;
    auto* early = new EarlyTracker(NxHandleOf(nx));
    EXPECT_TRUE(LogHas("[EarlyTracker::EarlyTracker]"));
    // The trace made without a handle must not leave a wrong tag behind: once the handle is set,
    // the wrapper answers with the tag of nx.
    EXPECT_EQ(early->GetTag(), nx.Tag());
}

TEST_F(ORVNXObjectTest, RemovedAccessLineNeedsTheSwitchAtInitialisation)
{
    // Without the switch, fetching the handle of a removed object writes no line.
    m_wrapper->SetMarker(WAS_REMOVED);
    m_wrapper->GetHandle(0);
    EXPECT_FALSE(LogHas("which was removed before"));
    // The marker has taken the wrapper out of the registry, so nobody else would release it. It
    // also makes room for a second wrapper on the same NX object.
    delete m_wrapper;

    // The switch is read when the object state is initialised, so the state is reset first;
    // setting the switch alone would come too late.
    ORVNXTestState::ResetObject();
    ORVNXSysUtils_InitGenericTestSwitch("CheckForRemovedObjects");
    auto* checked = new Wrapper(NxHandleOf(*m_nxObject), ORV_NXOBJECT_CLASSID_NXPART, "part.prt");
    checked->SetMarker(WAS_IMPLICITLY_REMOVED);
    // The argument 1 keeps GetHandle quiet about the removal, whereas 0 lets it write the line.
    checked->GetHandle(1);
    EXPECT_FALSE(LogHas("which was removed before"));
    checked->GetHandle(0);
    EXPECT_TRUE(LogHas("@@ INFO    : Trying to access NX object with tag >" + std::to_string(m_nxObject->Tag()) +
                       "< which was removed before"));
    ClearLog();
    // Turns the line off for the class as a whole at run time, even though the switch is still on.
    ORVNXObject::SetWarnOnRemovedObject(0);
    checked->GetHandle(0);
    EXPECT_EQ(Log(), "");

    // The handle guard of the readers.
    EXPECT_EQ(checked->GetAttributeAsString("A"), "<A : UNSET_ATTRIBUTE>");
    EXPECT_TRUE(
        LogHas("ORVNXObject::GetAttributeAsString : accessing removed object " + std::to_string(m_nxObject->Tag())));
    Wrapper noHandle(nullptr, ORV_NXOBJECT_CLASSID_NXPART, "n", 5);
    // Without a handle a read gives the unknown type and a write gives the failure code 1. Both
    // log the name of the method and do not end the run.
    EXPECT_EQ(noHandle.GetAttributeTypeC("A"), ORV_ATTR_TYPE_UNKNOWN);
    EXPECT_TRUE(LogHas("ORVNXObject::GetAttributeType : handle == NULL"));
    EXPECT_EQ(noHandle.SetAttributeFromStringC("A", "1", ORV_ATTR_TYPE_INT), 1);
    EXPECT_TRUE(LogHas("ORVNXObject::SetAttributeFromString : handle == NULL"));
    // Removed and therefore no longer registered, so it has to be released here.
    delete checked;
}

// ---------------------------------------------------------------- markers

TEST_F(ORVNXObjectTest, MarkerTestsAndFiltering)
{
    m_wrapper->SetMarker(IS_BROKEN);
    // Only filtering 1 asks for the marker to be set; 2 and the undefined values 0 and 7 ask for
    // its absence. The set IS_BROKEN therefore gives 1, 0, 0, 0 and the unset IS_MIRROR gives 0,
    // 1, 1, 1.
    struct Case
    {
        ORV_NXOBJECT_MARKER marker;
        int filtering;
        int expected;
    } cases[] = {{IS_BROKEN, 1, 1}, {IS_BROKEN, 2, 0}, {IS_BROKEN, 0, 0}, {IS_BROKEN, 7, 0},
                 {IS_MIRROR, 1, 0}, {IS_MIRROR, 2, 1}, {IS_MIRROR, 0, 1}, {IS_MIRROR, 7, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(m_wrapper->IsMarked(c.marker, static_cast<ORV_NXOBJECT_MARKER_FILTERING>(c.filtering)), c.expected)
            << c.marker << "/" << c.filtering;

    const ORV_NXOBJECT_MARKER_STRUCT_S forComponents{ORV_NXOBJECT_CLASSID_NXCOMPONENT, IS_MIRROR,
                                                     ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET};
    const ORV_NXOBJECT_MARKER_STRUCT_S forAll{ORV_NXOBJECT_CLASSID_ANY, IS_MIRROR,
                                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET};
    const ORV_NXOBJECT_MARKER_STRUCT_S broken{ORV_NXOBJECT_CLASSID_ANY, IS_BROKEN,
                                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET};
    // The two methods differ when the condition names another class: IsMarked says 0 because the
    // condition is not met, PassesMarkup says 1 because it does not apply.
    EXPECT_EQ(m_wrapper->IsMarked(forComponents), 0);
    EXPECT_EQ(m_wrapper->PassesMarkup(forComponents), 1); // another class: not concerned
    EXPECT_EQ(m_wrapper->PassesMarkup(forAll), 0);

    std::vector<ORV_NXOBJECT_MARKER_STRUCT_S> none;
    // Starts with an entry in it to show that PassesMarkups empties the list before use. Results
    // of an earlier call do not pile up, and an empty set of conditions passes.
    std::vector<ORV_NXOBJECT_MARKER_STRUCT_S> failed{forAll};
    EXPECT_EQ(m_wrapper->PassesMarkups(none, failed), 1);
    EXPECT_TRUE(failed.empty());
    // The check does not end at the first failure. The broken condition is met, the mirror
    // condition fails twice, and both failures are reported in order without merging the
    // duplicates.
    std::vector<ORV_NXOBJECT_MARKER_STRUCT_S> three{forAll, broken, forAll};
    EXPECT_EQ(m_wrapper->PassesMarkups(three, failed), 0);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].marker, IS_MIRROR);
    EXPECT_EQ(failed[1].marker, IS_MIRROR);
}

// Markers are bits for the named values; any other value is kept on its own
// and never taken for a named one (64 + 1 is not WAS_REMOVED).
TEST_F(ORVNXObjectTest, MarkersWithoutAnEnumeratorAreKeptApart)
{
    // The values surround the limit of a 64-bit word: 62 and 63 would still have a bit in it, 64,
    // 65 and 100 would not, and -1 has no bit at all.
    const int values[] = {62, 63, 64, 65, 100, -1};
    for (int value : values)
        m_wrapper->SetMarker(static_cast<ORV_NXOBJECT_MARKER>(value));
    for (int value : values)
        EXPECT_EQ(
            m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(value), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1)
            << value;
    // Had 65 been folded onto bit 1, the wrapper would now count as removed and would have left
    // the registry.
    EXPECT_EQ(m_wrapper->WasRemoved(), 0);
    EXPECT_TRUE(ORVNXObjectManager::GetInstance().IsRegistered(m_wrapper));
    for (ORV_NXOBJECT_MARKER named : {ORV_NXOBJECT_MARKER_VOID, WAS_REMOVED, IS_BROKEN, WO_OWNERPART})
        EXPECT_EQ(m_wrapper->IsMarked(named, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0) << named;
    // One value is taken from each side of the 64 limit. Their neighbours 64 and 62 must stay set,
    // so unsetting touches just the one value.
    m_wrapper->UnsetMarker(static_cast<ORV_NXOBJECT_MARKER>(65));
    m_wrapper->UnsetMarker(static_cast<ORV_NXOBJECT_MARKER>(63));
    EXPECT_EQ(m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(65), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);
    EXPECT_EQ(m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(63), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);
    EXPECT_EQ(m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(64), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    EXPECT_EQ(m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(62), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
}

TEST_F(ORVNXObjectTest, SettingAMarkerTwiceDoesNothingTheSecondTime)
{
    // Counts how often SetMarker reaches the hook through which subclasses add markers of their
    // own.
    struct Hooked : Wrapper
    {
        using Wrapper::Wrapper;
        int implicit = 0;
        void SetImplicitMarker(ORV_NXOBJECT_MARKER) override { ++implicit; }
    };
    // Tracking and the SetMarker switch produce separate output: tracking gives the bracketed
    // context line, the switch gives the INFO line with marker and name.
    ORVNXObjectManager::GetInstance().AddTrackedTag(0);
    ORVNXSysUtils_InitGenericTestSwitch("ORVNXObject::SetMarker");
    SimObject nx;
    auto* object = new Hooked(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_NXPART, "hooked.prt");
    object->SetMarker(IS_BROKEN);
    EXPECT_EQ(object->implicit, 1);
    // The name is right-aligned in 30 columns after one space: "short hooked.prt" has 16
    // characters, which leaves 14 columns of padding and so 15 spaces in all.
    EXPECT_TRUE(LogHas("@@ INFO    : ORVNXObject::SetMarker" + std::string(9, ' ') + ">IS_BROKEN< on" +
                       std::string(15, ' ') + "short hooked.prt"));
    EXPECT_TRUE(LogHas("[ORVNXObject::SetMarker]")); // tracked
    ClearLog();
    // The marker is already set, so the call ends without running the hook or writing to the log.
    // Code in the hook can rely on running once for each real change.
    object->SetMarker(IS_BROKEN);
    EXPECT_EQ(object->implicit, 1);
    EXPECT_EQ(Log(), "");

    // This marker removes the object, and the trace line is written with that already in force: it
    // shows "(removed)" and the tag where the short name stood before.
    object->SetMarker(WAS_CLOSED);
    EXPECT_TRUE(LogHas(">WAS_CLOSED< on (removed) " + std::to_string(nx.Tag()) + std::string(20, ' ')));
    delete object;
}

TEST_F(ORVNXObjectTest, RemovalMarkersUnregisterAndStaySticky)
{
    // The tag is kept beforehand, to look for the wrapper in the registry after its removal.
    const int tag = m_wrapper->GetTag();
    m_wrapper->SetMarker(WAS_CLOSED);
    EXPECT_EQ(m_wrapper->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    EXPECT_EQ(m_wrapper->WasRemoved(), 1);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().Get(tag, ORV_NXOBJECT_CLASSID_NXPART, 0), nullptr);
    // Clearing the marker takes back the marker alone. The removed state set along with it stays,
    // so a closed object cannot be revived this way.
    m_wrapper->UnsetMarker(WAS_CLOSED);
    EXPECT_EQ(m_wrapper->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);
    EXPECT_EQ(m_wrapper->WasRemoved(), 1);
    delete m_wrapper;
}

TEST_F(ORVNXObjectTest, DumpMarkersListsOnlyItsFixedSet)
{
    // WAS_SAVED is not in the set that is listed, so a marked object can still give an empty dump.
    m_wrapper->SetMarker(WAS_SAVED);
    m_wrapper->DumpMarkers(4);
    EXPECT_EQ(Log(), "");
    m_wrapper->SetMarker(IS_ROOT_PART);
    m_wrapper->SetMarker(IS_BROKEN);
    m_wrapper->DumpMarkers(4);
    // The order is that of the dump's own set, not the order of setting: IS_ROOT_PART was set
    // first but comes second. The argument 4 adds four spaces before the text.
    EXPECT_EQ(Log(), "@@ INFO    :     Marker being set: IS_BROKEN\n@@ INFO    :     Marker being set: IS_ROOT_PART\n");
}

// ---------------------------------------------------------------- validity history

TEST_F(ORVNXObjectTest, ValidityHistoryReportsChangesAgainstTheLastEntry)
{
    // The first entry has no predecessor to compare with and so reports no change, even though it
    // is invalid.
    EXPECT_EQ(m_wrapper->AddTimelyValidity("Check 1", ORV_OBJECT_VALIDITY_INVALID_2), ORV_OBJECT_VALIDITY_CHANGE_NONE);
    // A null reason is accepted and shown as an empty one. The result compares only with the entry
    // just before: invalid to valid is better, the way back is worse.
    EXPECT_EQ(m_wrapper->AddTimelyValidity(nullptr, ORV_OBJECT_VALIDITY_VALID), ORV_OBJECT_VALIDITY_CHANGE_BETTER);
    EXPECT_EQ(m_wrapper->AddTimelyValidity("", ORV_OBJECT_VALIDITY_INVALID_2), ORV_OBJECT_VALIDITY_CHANGE_WORSE);
    EXPECT_EQ(m_wrapper->AddTimelyValidity("", ORV_OBJECT_VALIDITY_INVALID_2), ORV_OBJECT_VALIDITY_CHANGE_NONE);
    EXPECT_EQ(m_wrapper->AddTimelyValidity(std::string(60, 'r').c_str(), ORV_OBJECT_VALIDITY_VALID),
              ORV_OBJECT_VALIDITY_CHANGE_BETTER);

    ORVNXSysUtils_SetLogLevel(1); // written whatever the level
    m_wrapper->DumpTimelyValidities(2);
    const auto lines = LogLines();
    // All five calls left an entry, including the one that reported no change.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(@@ INFO    :   \[\d\d:\d\d:\d\d\] \[Check 1\] {30} ===> INVALID \(2\))")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(@@ INFO    :   \[\d\d:\d\d:\d\d\] \[\] {37} ===> VALID)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(@@ INFO    :   \[\d\d:\d\d:\d\d\] \[r{60}\] ===> VALID)")))
        << lines[4];

    // The base class judges no validity of its own.
    EXPECT_EQ(m_wrapper->GetValidityAsString(), "UNDEFINED");
    EXPECT_STREQ(m_wrapper->GetValidityAsStringC(), "UNDEFINED");
}

TEST_F(ORVNXObjectTest, ValidityNamesAndMerging)
{
    EXPECT_EQ(ORVNXObject::GetValidityAsString(ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID), "POTENTIALLY INVALID");
    EXPECT_EQ(ORVNXObject::GetValidityAsString(ORV_OBJECT_VALIDITY_INVALID_5), "INVALID (5)");
    // Values outside the enumeration give an empty text, not an error, on both ends of the range.
    EXPECT_EQ(ORVNXObject::GetValidityAsString(static_cast<ORV_OBJECT_VALIDITY>(7)), "");
    EXPECT_EQ(ORVNXObject::GetValidityAsString(static_cast<ORV_OBJECT_VALIDITY>(-2)), "");
    // Two C texts in one statement stay distinct.
    const std::string both = std::string(ORVNXObject::GetValidityAsStringC(ORV_OBJECT_VALIDITY_VALID)) + "/" +
                             ORVNXObject::GetValidityAsStringC(ORV_OBJECT_VALIDITY_INVALID_1);
    EXPECT_EQ(both, "VALID/INVALID (1)");
    const char* first = ORVNXObject::GetValidityAsStringC(ORV_OBJECT_VALIDITY_VALID);
    const char* second = ORVNXObject::GetValidityAsStringC(ORV_OBJECT_VALIDITY_UNDEFINED);
    // The first pointer must still read VALID after the second call; a single shared buffer would
    // show UNDEFINED for both.
    EXPECT_STREQ(first, "VALID");
    EXPECT_STREQ(second, "UNDEFINED");
    // UNDEFINED gives way to a real judgement; between two judgements the worse one wins.
    EXPECT_EQ(ORVNXObject::MergeValidities(ORV_OBJECT_VALIDITY_UNDEFINED, ORV_OBJECT_VALIDITY_VALID),
              ORV_OBJECT_VALIDITY_VALID);
    EXPECT_EQ(ORVNXObject::MergeValidities(ORV_OBJECT_VALIDITY_INVALID_5, ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID),
              ORV_OBJECT_VALIDITY_INVALID_5);
}

// ---------------------------------------------------------------- attributes: reading

TEST_F(ORVNXObjectTest, TypedReadsAsText)
{
    AddRecord(*m_nxObject, "WEIGHT", 4, "12.5");
    AddRecord(*m_nxObject, "FLAG", 2, "1");
    AddRecord(*m_nxObject, "COUNT", 3, "-3");
    AddRecord(*m_nxObject, "TITLE", 5, "Bolt M8");
    AddRecord(*m_nxObject, "WHEN", 6, "14-Dec-2026 05:00");
    AddRecord(*m_nxObject, "LINK", 7, "ref-1");
    AddRecord(*m_nxObject, "EMPTY", 1, "");
    AddRecord(*m_nxObject, "ODD", 42, "x");
    AddRecord(*m_nxObject, "Weight", 5, "other");
    // Of two records of one title the first counts, also when a text follows it.
    AddRecord(*m_nxObject, "TWICE", 3, "7");
    AddRecord(*m_nxObject, "TWICE", 5, "text");
    struct Case
    {
        const char* title;
        const char* text;
        orv_attr_type type;
    } cases[] = {
        {"WEIGHT", "12.5000000", ORV_ATTR_TYPE_DOUBLE},
        {"FLAG", "1", ORV_ATTR_TYPE_BOOL},
        {"COUNT", "-3", ORV_ATTR_TYPE_INT},
        {"TITLE", "Bolt M8", ORV_ATTR_TYPE_STRING},
        {"WHEN", "14-Dec-2026 05:00", ORV_ATTR_TYPE_TIME},
        {"LINK", "ref-1", ORV_ATTR_TYPE_REF},
        {"ODD", "<unknown attrval>", ORV_ATTR_TYPE_UNKNOWN},
        {"TWICE", "7", ORV_ATTR_TYPE_INT},
        {"weight", "<weight : UNSET_ATTRIBUTE>", ORV_ATTR_TYPE_NOTSET}, // titles are case-sensitive
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_wrapper->GetAttributeAsString(c.title), c.text) << c.title;
        EXPECT_EQ(m_wrapper->GetAttributeTypeC(c.title), c.type) << c.title;
    }
    EXPECT_TRUE(LogHas("attribute is not set : >weight<"));

    ClearLog();
    // A null attribute has the same value text as the record of unknown type, but its type is
    // recognised. Callers who need to tell the two apart must ask for the type.
    EXPECT_EQ(m_wrapper->GetAttributeAsString("EMPTY"), "<unknown attrval>");
    EXPECT_TRUE(LogHas("@@ WARNING!: Attr type NXOpen::NXObject::AttributeTypeNull is not impl"));
    EXPECT_EQ(m_wrapper->GetAttributeType("EMPTY"), ORV_ATTR_TYPE_NULL);
}

TEST_F(ORVNXObjectTest, ObjectWithoutAttributes)
{
    char value[64];
    // -1 means not set, and the buffer then holds the unset marker with the title in it, not an
    // empty string.
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("A", value, sizeof(value)), -1);
    EXPECT_STREQ(value, "<A : UNSET_ATTRIBUTE>");
    EXPECT_EQ(m_wrapper->HasAttribute("A"), 0);
    EXPECT_EQ(m_wrapper->GetAttributeLock("A"), ORV_ATTR_LOCK_VAL_UNLOCKED);
    EXPECT_EQ(m_wrapper->GetAttributeCount(), 0);
    // The list of names is closed by a null pointer, so the array needs one slot more than there
    // are attributes, here one slot for none. The pointer passed in is overwritten.
    char* names[1] = {value};
    m_wrapper->GetAttributeNamesC(names);
    EXPECT_EQ(names[0], nullptr);
    // The start values of -1 prove that both lengths are really written as 0.
    int nameLength = -1, valueLength = -1;
    m_wrapper->GetMaxAttrLengths(nameLength, valueLength);
    EXPECT_EQ(nameLength, 0);
    EXPECT_EQ(valueLength, 0);
    ClearLog();
    m_wrapper->DumpAttributes(0);
    EXPECT_EQ(Log(), "");
}

TEST_F(ORVNXObjectTest, ValueBufferContract)
{
    AddRecord(*m_nxObject, "NINE", 5, std::string(9, 'v'));
    AddRecord(*m_nxObject, "TEN", 5, std::string(10, 'v'));
    AddRecord(*m_nxObject, "MAX", 5, std::string(131071, 'v'));
    AddRecord(*m_nxObject, "OVER", 5, std::string(131072, 'v'));
    struct Case
    {
        const char* title;
        int length;
        int result;
    } cases[] = {{"NINE", 10, 1}, {"TEN", 10, -3}, {"MAX", -1, 1}, {"OVER", -1, -3}, {"OVER", 131073, 1}};
    std::vector<char> buffer(131073);
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_wrapper->GetAttributeAsStringC(c.title, buffer.data(), c.length), c.result)
            << c.title << " " << c.length;
        if (c.result == 1)
        {
            EXPECT_EQ(std::strlen(buffer.data()), m_wrapper->GetAttributeAsString(c.title).size());
        }
    }
    EXPECT_TRUE(LogHas("Attribute value for >TEN< number exceeds maximum size of 9"));
    ClearLog();
    // A value too long for the default buffer still counts as present, although the check logs the
    // size warning on the way.
    EXPECT_EQ(m_wrapper->HasAttribute("OVER"), 1);
    EXPECT_TRUE(LogHas("Attribute value for >OVER< number exceeds maximum size of 131071"));

    // An attribute whose value reads as its own unset marker counts as not there.
    AddRecord(*m_nxObject, "SELF", 5, "<SELF : UNSET_ATTRIBUTE>");
    // Only the marker with the attribute's own title counts as unset, and only if it matches
    // exactly: OTHER carries the marker of SELF, and NEAR has a blank at the end.
    AddRecord(*m_nxObject, "OTHER", 5, "<SELF : UNSET_ATTRIBUTE>");
    AddRecord(*m_nxObject, "NEAR", 5, "<NEAR : UNSET_ATTRIBUTE> ");
    AddRecord(*m_nxObject, "SEVEN", 3, "7");
    EXPECT_EQ(m_wrapper->HasAttribute("SELF"), 0);
    EXPECT_EQ(m_wrapper->GetAttributeLock("SELF"), ORV_ATTR_LOCK_VAL_UNLOCKED);
    EXPECT_EQ(m_wrapper->HasAttribute("OTHER"), 1);
    EXPECT_EQ(m_wrapper->HasAttribute("NEAR"), 1);
    EXPECT_EQ(m_wrapper->HasAttribute("SEVEN"), 1);

    // A marker longer than a small buffer is cut, never written beyond it.
    char small[8];
    std::memset(small, 'x', sizeof(small));
    // Seven characters and the zero fill the buffer. The code is -3 for the cut, not -1, so a
    // caller with a small buffer cannot tell from it that the attribute is absent.
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("ABSENT", small, sizeof(small)), -3);
    EXPECT_STREQ(small, "<ABSENT");

    // An absent attribute's marker (22 characters here) just fits or is cut;
    // a value that reads like its own marker counts as unset.
    AddRecord(*m_nxObject, "SELF", 5, "<SELF : UNSET_ATTRIBUTE>");
    char marker[32];
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("AB", marker, 23), -1);
    EXPECT_STREQ(marker, "<AB : UNSET_ATTRIBUTE>");
    // One byte less than the 23 needed for 22 characters and the zero: the closing bracket is lost
    // and the result changes from -1 to -3.
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("AB", marker, 22), -3);
    EXPECT_STREQ(marker, "<AB : UNSET_ATTRIBUTE");
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("SELF", marker, sizeof(marker)), -1);
    EXPECT_STREQ(marker, "<SELF : UNSET_ATTRIBUTE>");
    // A null buffer is accepted, and the result alone says that the attribute is unset.
    EXPECT_EQ(m_wrapper->GetAttributeAsStringC("SELF", nullptr, -1), -1);
}

TEST_F(ORVNXObjectTest, LockStateAndLongNames)
{
    AddRecord(*m_nxObject, "REVISION", 5, "B", true);
    AddRecord(*m_nxObject, std::string(150, 'a'), 5, "v");
    // 150 characters is the longest title whose lock can be asked for. One more gives UNDEFINED
    // and a log line, although the attribute exists.
    AddRecord(*m_nxObject, std::string(151, 'a'), 5, "v");
    // Locked, but its value reads as its unset marker: not there, so not locked.
    AddRecord(*m_nxObject, "GONE", 5, "<GONE : UNSET_ATTRIBUTE>", true);
    EXPECT_EQ(m_wrapper->GetAttributeLock("REVISION"), ORV_ATTR_LOCK_VAL_LOCKED);
    EXPECT_EQ(m_wrapper->GetAttributeLock("GONE"), ORV_ATTR_LOCK_VAL_UNLOCKED);
    EXPECT_EQ(m_wrapper->GetAttributeLock("MISSING"), ORV_ATTR_LOCK_VAL_UNLOCKED);
    EXPECT_EQ(m_wrapper->GetAttributeLock(std::string(150, 'a').c_str()), ORV_ATTR_LOCK_VAL_UNLOCKED);
    EXPECT_EQ(m_wrapper->GetAttributeLock(std::string(151, 'a').c_str()), ORV_ATTR_LOCK_VAL_UNDEFINED);
    EXPECT_TRUE(
        LogHas("Attribute name >" + std::string(151, 'a') + "< is too long, cannot retrieve attribute lock status"));

    nxsim::Simulator::Get().AddFault("* uf-UF_ATTR_ask_locked 900006 times=2");
    // A query that fails gives UNDEFINED and not UNLOCKED, so that "not locked" stays distinct
    // from "could not be found out".
    EXPECT_EQ(m_wrapper->GetAttributeLock("REVISION"), ORV_ATTR_LOCK_VAL_UNDEFINED);
    EXPECT_EQ(LogLines().size() >= 2, true);
    EXPECT_TRUE(LogHas("Cannot retrieve lock status of attribute >REVISION<"));
}

TEST_F(ORVNXObjectTest, ListingsAndDumps)
{
    AddRecord(*m_nxObject, "B", 5, "two");
    AddRecord(*m_nxObject, "A", 3, "1", true);
    AddRecord(*m_nxObject, "B", 5, "duplicate"); // equal titles collapse; the first entry wins
    // The count works on titles and the lengths on what is left after merging: the longest value
    // is "two" with 3 characters, as the 9 characters of "duplicate" are not considered.
    EXPECT_EQ(m_wrapper->GetAttributeCount(), 2);
    EXPECT_EQ(m_wrapper->GetMaxAttrNameLength(), 1);
    EXPECT_EQ(m_wrapper->GetMaxAttrValLength(), 3);

    char n0[4], n1[4], v0[4], v1[4], t0[256], t1[256], c0[256], c1[256];
    // The last slot holds an address that must not be followed. It has to be replaced by the
    // closing null pointer, and the names before it come sorted by title rather than in record
    // order.
    char* names[3] = {n0, n1, reinterpret_cast<char*>(1)};
    m_wrapper->GetAttributeNamesC(names);
    EXPECT_STREQ(n0, "A");
    EXPECT_STREQ(n1, "B");
    EXPECT_EQ(names[2], nullptr);
    char* allNames[2] = {n0, n1};
    char* values[2] = {v0, v1};
    char* types[2] = {t0, t1};
    char* categories[2] = {c0, c1};
    // Here the arrays have exactly one slot for each attribute and none for a closing null
    // pointer, unlike in GetAttributeNamesC. The four arrays belong together by index.
    m_wrapper->GetAllAttributesC(allNames, values, types, categories);
    EXPECT_STREQ(v0, "1");
    EXPECT_STREQ(t0, "int");
    EXPECT_STREQ(v1, "two");
    EXPECT_STREQ(c1, "<No Category>");

    ClearLog();
    m_wrapper->DumpAttributes(2);
    const auto lines = LogLines();
    // The dump goes through the records themselves: it keeps their order and shows the duplicate
    // as well, hence three lines for two titles.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "@@ INFO    :   [1|3] B                         = >two<                               (string)");
    EXPECT_EQ(lines[1],
              "@@ INFO    :   [2|3] A                         = >1<                                 (int) [LOCKED]");

    ClearLog();
    // Works on a bare handle without a wrapper. The line is the same up to the value, but type and
    // lock state are left out.
    ORVNXObject::DumpAttributesInt(NxHandleOf(*m_nxObject), 0);
    EXPECT_EQ(LogLines()[1], "@@ INFO    : [2|3] A                         = >1<                                ");
}

TEST_F(ORVNXObjectTest, DumpCountersAreRightAligned)
{
    for (int i = 0; i < 10; ++i)
        AddRecord(*m_nxObject, "T" + std::to_string(i), 5, "v");
    m_wrapper->DumpAttributes(0);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 10u);
    // The counter is padded to the width of the total: with 10 records the first reads " 1". With
    // 3 records, as in ListingsAndDumps, there is no padding.
    EXPECT_EQ(lines[0].substr(0, 20), "@@ INFO    : [ 1|10]");
    EXPECT_EQ(lines[9].substr(0, 20), "@@ INFO    : [10|10]");
}

TEST_F(ORVNXObjectTest, CategoriesOnlyWithTheSwitchAndReadOnce)
{
    AddRecord(*m_nxObject, "PARTNUMBER", 5, "4711", false, "PDM");
    AddRecord(*m_nxObject, "LOCAL", 5, "x");
    char category[ORVNXObject::kTypeNameBuffer];
    // The record has a category, but without the switch NX is not asked and the default text is
    // returned. That answer is not kept, or the switch set below would have no effect.
    m_wrapper->GetAttributeCategoryC("PARTNUMBER", category);
    EXPECT_STREQ(category, "<No Category>");
    EXPECT_FALSE(LogHas("Adding"));

    ORVNXSysUtils_InitGenericTestSwitch("DoGetAttributeCategory");
    // The first question with the switch on reads the categories of all records at once, even
    // though the title asked for is not among them.
    EXPECT_EQ(m_wrapper->GetAttributeCategory("ABSENT"), "<No Category>");
    EXPECT_TRUE(LogHas("Adding PARTNUMBER => [PDM]"));
    EXPECT_TRUE(LogHas("Adding LOCAL => [<No Category>]"));
    EXPECT_TRUE(LogHas("attribute is not set : >ABSENT<"));
    m_nxObject->AttributeRecords()[0].category = "CHANGED"; // the cache is not refreshed
    ClearLog();
    EXPECT_EQ(m_wrapper->GetAttributeCategory("PARTNUMBER"), "PDM");
    // The cache answers without a word.
    EXPECT_EQ(m_wrapper->GetAttributeCategory("ABSENT"), "<No Category>");
    EXPECT_FALSE(LogHas("Adding"));
    EXPECT_FALSE(LogHas("attribute is not set"));
}

TEST_F(ORVNXObjectTest, PseudoAttributesLiveOnlyInMemory)
{
    char value[ORVNXObject::kMaxAttrValueBuffer];
    // A missing pseudo attribute gives 0 and an empty text, not the unset marker of the NX
    // attributes.
    EXPECT_EQ(m_wrapper->GetPseudoAttribute("MIRROR_SOURCE", value), 0);
    EXPECT_STREQ(value, "");
    m_wrapper->SetPseudoAttribute("MIRROR_SOURCE", "a.prt");
    // Setting a title again replaces its value; no second entry is made.
    m_wrapper->SetPseudoAttribute("MIRROR_SOURCE", "b.prt");
    EXPECT_EQ(m_wrapper->HasPseudoAttribute("MIRROR_SOURCE"), 1);
    EXPECT_EQ(m_wrapper->GetPseudoAttribute("MIRROR_SOURCE", value), 1);
    EXPECT_STREQ(value, "b.prt");
    EXPECT_EQ(m_wrapper->GetAttributeNames().count("MIRROR_SOURCE"), 0u);
    EXPECT_TRUE(m_nxObject->AttributeRecords().empty());

    // The text form has no buffer to outgrow; a removed one is gone.
    const std::string longValue(ORVNXObject::kMaxAttrValueBuffer + 10, 'v');
    m_wrapper->SetPseudoAttribute("MIRROR_SOURCE", longValue.c_str());
    std::string text;
    EXPECT_EQ(m_wrapper->GetPseudoAttributeText("MIRROR_SOURCE", text), 1);
    EXPECT_EQ(text, longValue);
    m_wrapper->RemovePseudoAttribute("MIRROR_SOURCE");
    // Removing a title that is already gone is allowed and changes nothing.
    m_wrapper->RemovePseudoAttribute("MIRROR_SOURCE");
    EXPECT_EQ(m_wrapper->GetPseudoAttributeText("MIRROR_SOURCE", text), 0);
    // The string still held the long value, so a failed read has to clear it.
    EXPECT_EQ(text, "");
    EXPECT_EQ(m_wrapper->HasPseudoAttribute("MIRROR_SOURCE"), 0);
}

TEST_F(ORVNXObjectTest, ACopiedWrapperKeepsItsOwnInMemoryState)
{
    struct Copy : Wrapper
    {
        explicit Copy(const Wrapper& other) : Wrapper(other) {}
    };
    m_wrapper->SetPseudoAttribute("MIRROR_SOURCE", "a.prt");
    // 70 has no enumerator and is therefore kept apart from the marker bits. Were that store
    // shared between copies, the copy's UnsetMarker would also remove it from the original.
    m_wrapper->SetMarker(static_cast<ORV_NXOBJECT_MARKER>(70));
    m_wrapper->AddTimelyValidity("first", ORV_OBJECT_VALIDITY_VALID);
    Copy copy(*m_wrapper);
    copy.SetPseudoAttribute("MIRROR_SOURCE", "b.prt");
    copy.UnsetMarker(static_cast<ORV_NXOBJECT_MARKER>(70));
    // WORSE is possible only if the copy took over the entry "first" with its valid state; an
    // empty history would report no change.
    EXPECT_EQ(copy.AddTimelyValidity("second", ORV_OBJECT_VALIDITY_INVALID_1), ORV_OBJECT_VALIDITY_CHANGE_WORSE);

    std::string text;
    EXPECT_EQ(m_wrapper->GetPseudoAttributeText("MIRROR_SOURCE", text), 1);
    EXPECT_EQ(text, "a.prt");
    EXPECT_EQ(copy.GetPseudoAttributeText("MIRROR_SOURCE", text), 1);
    EXPECT_EQ(text, "b.prt");
    EXPECT_EQ(m_wrapper->IsMarked(static_cast<ORV_NXOBJECT_MARKER>(70), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    // The original's history still ends with its own entry.
    EXPECT_EQ(m_wrapper->AddTimelyValidity("third", ORV_OBJECT_VALIDITY_VALID), ORV_OBJECT_VALIDITY_CHANGE_NONE);
}

// ---------------------------------------------------------------- attributes: writing

TEST_F(ORVNXObjectTest, TypedWritesConvertTheirText)
{
    // For bool, seven spellings give 1, and other text is stored as 0 with success, not refused.
    // Numbers must use the whole text and fit the type: 12abc, an empty text and 99999999999 are
    // refused. Time, null, reference and the remaining types cannot be written.
    struct Case
    {
        const char* value;
        orv_attr_type type;
        int result;
        const char* stored; // nullptr: nothing written
    } cases[] = {
        {"yes", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"Yes", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"YES", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"true", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"True", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"TRUE", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"1", ORV_ATTR_TYPE_BOOL, 0, "1"},
        {"y", ORV_ATTR_TYPE_BOOL, 0, "0"},
        {"on", ORV_ATTR_TYPE_BOOL, 0, "0"},
        {"2", ORV_ATTR_TYPE_BOOL, 0, "0"},
        {"yes ", ORV_ATTR_TYPE_BOOL, 0, "0"},
        {"-42", ORV_ATTR_TYPE_INT, 0, "-42"},
        {"12abc", ORV_ATTR_TYPE_INT, 1, nullptr},
        {"abc", ORV_ATTR_TYPE_INT, 1, nullptr},
        {"", ORV_ATTR_TYPE_INT, 1, nullptr},
        {"99999999999", ORV_ATTR_TYPE_INT, 1, nullptr},
        {"1.5", ORV_ATTR_TYPE_DOUBLE, 0, "1.5000000"},
        {"1,5", ORV_ATTR_TYPE_DOUBLE, 1, nullptr},
        {"Bolt M8", ORV_ATTR_TYPE_STRING, 0, "Bolt M8"},
        {"x", ORV_ATTR_TYPE_TIME, 1, nullptr},
        {"x", ORV_ATTR_TYPE_NULL, 1, nullptr},
        {"x", ORV_ATTR_TYPE_REF, 1, nullptr},
        {"x", ORV_ATTR_TYPE_ANY, 1, nullptr},
        {"x", ORV_ATTR_TYPE_UNKNOWN, 1, nullptr},
        {"x", ORV_ATTR_TYPE_NOTSET, 1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A new title for each case keeps the check against an existing type out of play. The
        // title is the row number, and the log checks after the loop rely on rows 12 and 19, so
        // new rows belong at the end.
        const std::string title = "T" + std::to_string(n++);
        const int resetsBefore = m_wrapper->resets;
        EXPECT_EQ(m_wrapper->SetAttributeFromStringC(title.c_str(), c.value, c.type), c.result)
            << c.value << " as " << c.type;
        if (c.stored)
        {
            EXPECT_EQ(m_wrapper->GetAttributeAsString(title), c.stored) << c.value;
            EXPECT_EQ(m_wrapper->resets, resetsBefore + 1);
        }
        else
        {
            EXPECT_EQ(m_wrapper->HasAttribute(title.c_str()), 0) << c.value << " must not be written";
        }
    }
    EXPECT_TRUE(LogHas("Cannot set attribute >T12< with type >int< from >12abc<: not a number"));
    EXPECT_TRUE(LogHas("Trying to set attribute >T19< with type >time< is NYI"));
}

TEST_F(ORVNXObjectTest, WriteKeepsTheAttributeTypeAndTracesTheValue)
{
    AddRecord(*m_nxObject, "COUNT", 3, "1");
    // The type of an existing attribute cannot be changed by writing: the call fails, the log
    // names both types, and the old value stays.
    EXPECT_EQ(m_wrapper->SetAttributeFromString("COUNT", "x", ORV_ATTR_TYPE_STRING), 1);
    EXPECT_TRUE(LogHas("@@ WARNING!: Trying to set existing attribute >COUNT< with different type (on >part.prt<),"));
    EXPECT_TRUE(LogHas("old type = >int<, new type = >string<"));
    EXPECT_EQ(m_wrapper->GetAttributeAsString("COUNT"), "1");
    EXPECT_EQ(m_wrapper->SetAttributeFromString("COUNT", "7", ORV_ATTR_TYPE_INT), 0);
    EXPECT_EQ(m_wrapper->GetAttributeAsString("COUNT"), "7");
    EXPECT_TRUE(LogHas("Start    to set attribute >COUNT<            = >7<                  on >part.prt<"));
}

TEST_F(ORVNXObjectTest, LockedAttributeIsUnlockedWrittenAndLockedAgain)
{
    AddRecord(*m_nxObject, "REVISION", 5, "A", true);
    EXPECT_EQ(m_wrapper->SetAttributeFromStringC("REVISION", "B", ORV_ATTR_TYPE_STRING), 0);
    EXPECT_EQ(m_wrapper->GetAttributeAsString("REVISION"), "B");
    // The write had to lift the lock to get through, and the caller finds it set again afterwards.
    EXPECT_EQ(m_wrapper->GetAttributeLock("REVISION"), ORV_ATTR_LOCK_VAL_LOCKED);

    // Setting the state it already has makes no NX call.
    nxsim::Simulator::Get().AddFault("* uf-UF_ATTR_set_locked 900007");
    // The scripted fault serves as a detector: had this call or the next one reached
    // UF_ATTR_set_locked, it would have returned 1 and used the fault up.
    EXPECT_EQ(m_wrapper->SetAttributeLock("REVISION", ORV_ATTR_LOCK_VAL_LOCKED), 0);
    EXPECT_EQ(m_wrapper->SetAttributeLock("ABSENT", ORV_ATTR_LOCK_VAL_LOCKED), 0);
    // The scripted failure is still pending: the unlock fails and is reported.
    EXPECT_EQ(m_wrapper->SetAttributeLock("REVISION", ORV_ATTR_LOCK_VAL_UNLOCKED), 1);
    EXPECT_TRUE(
        LogHas("Failed to unlock attribute REVISION on >short part.prt< (" + std::to_string(m_nxObject->Tag()) + ")"));
}

TEST_F(ORVNXObjectTest, LockingIsSwitchedOnOnceWhenNXHasItOff)
{
    nxsim::Simulator::Get().options["UG_AllowAttributeLockingInNXOpen"] = 0;
    // The question has a side effect: if the option is off, it tries to switch it on and answers 1
    // when that worked.
    EXPECT_EQ(ORVNXObject::AttrLockingIsAllowed(), 1);
    EXPECT_EQ(nxsim::Simulator::Get().options["UG_AllowAttributeLockingInNXOpen"], 1);
    nxsim::Simulator::Get().options["UG_AllowAttributeLockingInNXOpen"] = 0;
    EXPECT_EQ(ORVNXObject::AttrLockingIsAllowed(), 1); // worked out once per process
}

TEST_F(ORVNXObjectTest, WriteFailsWhenLockingIsDisabled)
{
    nxsim::Simulator::Get().options["UG_AllowAttributeLockingInNXOpen"] = 0;
    // Must come before the first write, because the answer about locking is worked out once and
    // then kept.
    ORVNXLoadOptions::Deactivate(); // the option cannot be switched on
    AddRecord(*m_nxObject, "REVISION", 5, "A", true);
    // The chain of failures: the attribute is locked, unlocking needs the option, the option
    // cannot be set, so the write is given up before anything changes. Value and cache therefore
    // stay as they were.
    EXPECT_EQ(m_wrapper->SetAttributeFromStringC("REVISION", "B", ORV_ATTR_TYPE_STRING), 1);
    EXPECT_TRUE(LogHas("Attribute locking is disabled for this NX session"));
    EXPECT_TRUE(LogHas("Failed to unlock attribute REVISION"));
    EXPECT_TRUE(
        LogHas("Failure trying to set attribute >REVISION< with type >string< on >part.prt<. Possible reason:"));
    EXPECT_EQ(m_wrapper->GetAttributeAsString("REVISION"), "A");
    EXPECT_EQ(m_wrapper->resets, 0);
}

TEST_F(ORVNXObjectTest, NXRefusingTheWriteIsAFailure)
{
    nxsim::Simulator::Get().AddFault("* attr-set-throws \"disk full\"");
    // The exception from NX does not reach the caller; it becomes return code 1, with its text in
    // the log as the possible reason.
    EXPECT_EQ(m_wrapper->SetAttributeFromStringC("A", "v", ORV_ATTR_TYPE_STRING), 1);
    EXPECT_TRUE(LogHas("Failure trying to set attribute >A< with type >string< on >part.prt<. Possible reason:"));
    EXPECT_TRUE(LogHas("disk full"));
}

TEST_F(ORVNXObjectTest, DeleteAttribute)
{
    // Deleting what is not there counts as success and leaves no line in the log.
    EXPECT_EQ(m_wrapper->DeleteAttribute("ABSENT"), 0);
    EXPECT_EQ(Log(), "");

    AddRecord(*m_nxObject, "OLD", 5, "x", true);
    AddRecord(*m_nxObject, "OLD", 5, "y");
    // One call clears both records of the title, and the lock on the first does not prevent it.
    EXPECT_EQ(m_wrapper->DeleteAttribute("OLD"), 0);
    EXPECT_EQ(m_wrapper->HasAttribute("OLD"), 0);
    EXPECT_EQ(m_wrapper->IsMarked(OBJECT_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    EXPECT_TRUE(LogHas("Successfully removed attribute >OLD< from >short part.prt< (" +
                       std::to_string(m_nxObject->Tag()) + ")"));

    AddRecord(*m_nxObject, "KEEP", 5, "x");
    nxsim::Simulator::Get().AddFault("* attr-delete-fails \"refused\"");
    EXPECT_EQ(m_wrapper->DeleteAttribute("KEEP"), 1);
    EXPECT_TRUE(LogHas("Failed to remove attribute >KEEP< from >short part.prt<"));
}

TEST_F(ORVNXObjectTest, TZRStyleWriterIsNotImplemented)
{
    try
    {
        m_wrapper->SetAttributeFromStringTZRStyle("A", "v", ORV_ATTR_TYPE_STRING, 0);
        ADD_FAILURE();
    }
    catch (const WrapperAbort& abort)
    {
        // Calling this writer ends the run with a message instead of returning a failure code.
        EXPECT_EQ(abort.message, "SetAttributeFromStringTZRStyle is NI");
        EXPECT_EQ(abort.returnCode, 210);
    }
}

TEST_F(ORVNXObjectTest, CategorisedWriteWithoutCategoryIsAPlainWrite)
{
    // An empty category leads to the ordinary writer, so the type int is kept; with a category,
    // values are written as strings.
    EXPECT_EQ(m_wrapper->SetAttributeFromStringWCatC("A", "7", "", 0, ORV_ATTR_TYPE_INT), 0);
    EXPECT_EQ(m_wrapper->GetAttributeType("A"), ORV_ATTR_TYPE_INT);

    // With a category a root part is needed.
    EXPECT_EQ(m_wrapper->SetAttributeFromStringWCatC("B", "v", "PDM", 1, ORV_ATTR_TYPE_INT), 1);
    EXPECT_TRUE(LogHas("ORVNXObject::SetAttributeFromStringWCat : attrtype != ORV_ATTR_TYPE_STRING is NYI, "
                       "attribute gets set as string"));
    EXPECT_TRUE(LogHas("ORVNXObject::SetAttributeFromStringWCat : isInherited = TRUE used for non-comp object "
                       ">part.prt<"));
    EXPECT_TRUE(LogHas("Cannot get root part, attribute categorization is impossible"));
}

// ---------------------------------------------------------------- deletion and categorised writes

TEST_F(ORVNXObjectTest, DeletePlacesTheObjectOnNXsDeleteListOnce)
{
    const int tag = m_wrapper->GetTag();
    m_wrapper->Delete();
    EXPECT_TRUE(LogHas("@@ WARNING : Successfully deleted NXPART >short part.prt<"));
    EXPECT_EQ(m_wrapper->WasRemoved(), 1);
    EXPECT_EQ(m_wrapper->IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().Get(tag, ORV_NXOBJECT_CLASSID_NXPART, 0), nullptr);

    ClearLog();
    // Set after the first deletion, so that it stays pending unless the second call turns to NX.
    nxsim::Simulator::Get().AddFault("* delete-object-refuses"); // would fail if NX were asked again
    m_wrapper->Delete();
    EXPECT_TRUE(LogHas("@@ WARNING : NXPART >short part.prt< was already removed"));
    EXPECT_FALSE(LogHas("Error deleting"));
    delete m_wrapper;

    SimObject nx;
    auto* refused = new Wrapper(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_NXCONSTRAINT, "c");
    // The fault that m_wrapper did not use up now strikes here. A refused deletion leaves the
    // wrapper unremoved, hence still registered, and it is not deleted by hand.
    refused->Delete();
    EXPECT_TRUE(LogHas("@@ WARNING!: Error deleting NXCONSTRAINT >short c<"));
    EXPECT_EQ(refused->WasRemoved(), 0);
}

TEST_F(ORVNXObjectTest, DeleteWithoutSessionStopsTheRun)
{
    nxsim::Simulator::Get().AddFault("* no-session");
    try
    {
        m_wrapper->Delete();
        ADD_FAILURE();
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message, "No NXSession in ORVNXObject::Delete");
        // A missing session has its own return code, unlike the 210 of the internal errors.
        EXPECT_EQ(abort.returnCode, 214);
    }
}

TEST_F(ORVNXObjectTest, CategorisedWriteGoesThroughTheRootPartsBuilder)
{
    NXOpen::Part* nxPart =
        NXOpen::Session::GetSession()->Parts()->NewDisplay("/tmp/root.prt", NXOpen::BasePart::UnitsMillimeters);
    ASSERT_NE(nxPart, nullptr);
    // Static, because the hook below is a lambda without captures and can reach only variables of
    // static storage. The value is assigned in a separate statement, as a static's initialiser
    // would run only once.
    static ORVNXObject* root = nullptr;
    root = new Wrapper(static_cast<NXOpen::TaggedObject*>(nxPart), ORV_NXOBJECT_CLASSID_NXPART, "root.prt");
    ORVNXObjectManager::GetHooks().getRootPart = []() { return root; };

    EXPECT_EQ(m_wrapper->SetAttributeFromStringWCatC("PARTNUMBER", "4711", "PDM", 0, ORV_ATTR_TYPE_STRING), 0);
    ASSERT_EQ(m_nxObject->AttributeRecords().size(), 1u);
    EXPECT_EQ(m_nxObject->AttributeRecords()[0].category, "PDM");
    EXPECT_EQ(m_wrapper->GetAttributeAsString("PARTNUMBER"), "4711");
    EXPECT_TRUE(LogHas("with category >PDM< on >part.prt<"));

    // A component with the debug switch: the value tells which picker was used.
    ORVNXSysUtils_InitGenericTestSwitch("DebugAttributePropertiesBaseBuilder");
    SimObject nx;
    auto* component = new Wrapper(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "comp");
    EXPECT_EQ(component->SetAttributeFromStringWCatC("COLOUR", "red", "PDM", 2, ORV_ATTR_TYPE_STRING), 0);
    EXPECT_EQ(component->GetAttributeAsString("COLOUR"),
              "red.ObjectOptionsOccurrence [" + std::to_string(nx.Tag()) + "]");

    // NX refusing the write (a locked attribute) is a failure.
    AddRecord(nx, "LOCKED", 5, "x", true);
    // Unlike the plain writer, this one does not lift the lock first, so a locked attribute stays
    // as it is.
    EXPECT_EQ(component->SetAttributeFromStringWCatC("LOCKED", "y", "PDM", 0, ORV_ATTR_TYPE_STRING), 1);
    // Empties the manager while nx, to which the component's handle points, still exists.
    ORVNXObjectManager::Cleanup();
}

TEST_F(ORVNXObjectTest, FailedDeleteIsStillAFailureWhenTolerated)
{
    AddRecord(*m_nxObject, "KEEP", 5, "x");
    // Tolerating the message changes only what is logged. The call still returns 1, and the object
    // is not marked as dirty because nothing was removed.
    ORVNXSession::AddToleratedErrorMessage("DeleteAttributeFailure", "known NX problem");
    nxsim::Simulator::Get().AddFault("* attr-delete-fails \"refused\"");
    EXPECT_EQ(m_wrapper->DeleteAttribute("KEEP"), 1);
    EXPECT_FALSE(LogHas("Failed to remove"));
    EXPECT_EQ(m_wrapper->IsMarked(OBJECT_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);
}

TEST_F(ORVNXObjectTest, MarkerTraceNamesTheGlobalOwnerOfAnOccurrence)
{
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // The base class learns about occurrences and their owners only through these hooks. This one
    // says yes for any object, so the class id decides below.
    hooks.isOccurrence = [](ORVNXObject*) { return 1; };
    hooks.getGlobalOwnerPartName = [](ORVNXObject*) { return std::string("TOP"); };
    // This switch turns on the same trace line as the switch "ORVNXObject::SetMarker" used further
    // up.
    ORVNXSysUtils_InitGenericTestSwitch("ORVNXWrapper");
    SimObject nx;
    auto* occurrence = new Wrapper(NxHandleOf(nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "occ");
    occurrence->SetMarker(IS_MIRROR);
    // The padding covers the short name alone: "short occ" has 9 characters, giving 21 spaces to
    // fill 30 columns plus the one separating space. The owner's name follows outside the column.
    EXPECT_TRUE(LogHas(">IS_MIRROR< on" + std::string(22, ' ') + "short occ within >TOP<"));
    // The hook calls this one an occurrence too, but for a part the line ends straight after the
    // name, which the newline in the expected text confirms.
    m_wrapper->SetMarker(IS_MIRROR); // a part: no owner suffix
    EXPECT_TRUE(LogHas(std::string(14, ' ') + "short part.prt\n"));
}
