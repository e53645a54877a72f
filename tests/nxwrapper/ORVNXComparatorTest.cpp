/*
 * Checks a comparator that holds wanted values on its left side and a candidate's values on its
 * right. A criterion not set on the left counts as matched, so an empty comparator accepts any
 * candidate. Left criteria are set first, because SetupRight reads and demands just what they
 * need; IsFullMatch then gives the verdict. The candidates are fakes whose prototype, path, names
 * and flags reach the comparator through object manager hooks, which the fixture installs before
 * each test.
 */
#include "nxwrapper/ORVNXComparator.h"

#include <memory>

#include "ObjectModelTestSupport.h"
#include "nxwrapper/ORVNXTransform.h"

namespace
{
// A part reduced to a handle and a path. Two objects with the same handle play two wrappers of one
// part, and a null handle plays a part with nothing behind it.
class FakePart : public TestWrapper
{
public:
    FakePart(void* handle, std::string path) : TestWrapper(nullptr, ORV_NXOBJECT_CLASSID_NXPART, path, 1), m_path(path)
    {
        m_pHandle = handle; // unregistered: the comparator only compares handles
    }
    std::string m_path;
};

// Its fields are the answers the hooks give, so a test shapes a candidate by assigning them before
// SetupRight reads them.
class FakeComponent : public TestWrapper
{
public:
    explicit FakeComponent(std::string name) : TestWrapper(nullptr, ORV_NXOBJECT_CLASSID_NXCOMPONENT, name, 2) {}
    // Not owned: the FakePart usually lives on the test's stack and has to outlive the
    // comparisons.
    FakePart* prototype = nullptr;
    // Any value but 0 means a broken link; then brokenFile supplies the part name in place of the
    // prototype.
    int broken = 0;
    std::string brokenFile;
    std::string instanceName;
    int suppressed = 0;
    ORVNXObject* localEquivalent = nullptr;
};

// Gives null for a wrapper that is not a FakeComponent, such as a plain TestWrapper.
FakeComponent* AsComponent(ORVNXObject* object)
{
    return dynamic_cast<FakeComponent*>(object);
}

void InstallComponentHooks()
{
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // This hook and those for broken links and instance names use the cast unchecked, so they need
    // a FakeComponent. The hooks for suppression and local equivalent accept a plain wrapper too
    // and answer 0 or null.
    hooks.getPrototype = [](ORVNXObject* c) -> ORVNXObject* { return AsComponent(c)->prototype; };
    // The view points into m_path, so a comparator that keeps it relies on the FakePart staying
    // alive.
    hooks.getFullPath = [](ORVNXObject* p) -> std::string_view { return dynamic_cast<FakePart*>(p)->m_path; };
    hooks.isBroken = [](ORVNXObject* c, int) { return AsComponent(c)->broken; };
    // Here a string is returned by value, unlike the views of the path and the instance name, so
    // whoever needs the text later has to hold it.
    hooks.getBrokenLinkFileName = [](ORVNXObject* c) { return AsComponent(c)->brokenFile; };
    hooks.getInstanceName = [](ORVNXObject* c) -> std::string_view { return AsComponent(c)->instanceName; };
    hooks.isNXSuppressed = [](ORVNXObject* c) { return AsComponent(c) ? AsComponent(c)->suppressed : 0; };
    hooks.getLocalEquivalent = [](ORVNXObject* c) -> ORVNXObject*
    { return AsComponent(c) ? AsComponent(c)->localEquivalent : nullptr; };
}

// A placement moved along x, element (0, 3), to 10 + dx. The tests use tiny values of dx to probe
// the tolerance.
ORVNXTransform Shifted(double dx)
{
    ORVNXTransform t;
    t.Set(0, 3, 10.0 + dx);
    return t;
}
} // namespace

class ORVNXComparatorTest : public WrapperLogTest
{
protected:
    void SetUp() override
    {
        WrapperLogTest::SetUp();
        InstallComponentHooks();
    }
};

// One criterion at a time: the left value, the candidate's value, the verdict.
TEST_F(ORVNXComparatorTest, CriteriaTable)
{
    // A left name with a directory is compared as a whole path after "x/.." is resolved, a bare
    // file name with the file name of the candidate alone, and case counts in both. The partial
    // case fails because "A.prt" does not occur within "A_1.prt".
    struct Case
    {
        const char* name;
        const char* leftPartName; // nullptr: criterion not set
        bool partial;
        const char* candidatePath;
        const char* leftInstName;
        const char* candidateInstName;
        bool expected;
    } cases[] = {
        {"no criterion", nullptr, false, "/d/a.prt", nullptr, "I", true},
        {"name with directory, same", "/d/x/../a.prt", false, "/d/a.prt", nullptr, "", true},
        {"name with directory, other case", "/d/A.prt", false, "/d/a.prt", nullptr, "", false},
        {"file name against full path", "A.prt", false, "/d/A.prt", nullptr, "", true},
        {"file name against longer file name", "A.prt", true, "/d/A_1.prt", nullptr, "", false},
        {"instance name exact", nullptr, false, "/d/a.prt", "INST_1", "INST_1", true},
        {"instance name case", nullptr, false, "/d/a.prt", "INST_1", "inst_1", false},
    };
    for (const Case& c : cases)
    {
        FakePart prototype(FakeHandle(1), c.candidatePath);
        FakeComponent candidate("cand");
        candidate.prototype = &prototype;
        candidate.instanceName = c.candidateInstName;
        // A new comparator for each row keeps a criterion from leaking into the next one.
        ORVNXComparator comparator;
        // A null leaves the setter uncalled, which is how a row says that the criterion is absent.
        if (c.leftPartName)
            comparator.SetLeftPartNameC(c.leftPartName);
        if (c.partial)
            comparator.SetPartialPartNameComparison();
        if (c.leftInstName)
            comparator.SetLeftInstNameC(c.leftInstName);
        ASSERT_EQ(comparator.SetupRight(&candidate, nullptr), 0) << c.name;
        EXPECT_EQ(comparator.IsFullMatch(), c.expected) << c.name;
    }
}

TEST_F(ORVNXComparatorTest, PartialPartNamesWithoutDirectories)
{
    for (bool partial : {true, false})
    {
        ORVNXComparator comparator;
        comparator.SetLeftPartNameC("A");
        if (partial)
            comparator.SetPartialPartNameComparison();
        // Neither side has a directory, so the bare names meet: "A" lies within "xAy" and matches
        // in partial mode, but does not equal it.
        comparator.SetRightPartNameC("xAy");
        EXPECT_EQ(comparator.IsFullMatch(), partial);
    }
}

// A candidate's names are viewed where it keeps them; names made for the
// candidate are held, and a copy holds its own.
TEST_F(ORVNXComparatorTest, CopiesHoldTheirOwnRightNames)
{
    // Held by pointer so that it can be destroyed before its copies are asked: a copy still
    // viewing the original's storage would then read freed memory.
    auto original = std::make_unique<ORVNXComparator>();
    original->SetLeftPartNameC("a.prt");
    original->SetLeftInstNameC("I1");
    original->SetRightPartNameC("/d/a.prt");
    original->SetRightInstNameC("I1");
    ORVNXComparator copy = *original;
    ORVNXComparator assigned;
    assigned = *original;
    // Changing the original after copying must not reach the copies, which still hold I1.
    original->SetRightInstNameC("I2");
    EXPECT_FALSE(original->IsFullMatch());
    original.reset();
    EXPECT_TRUE(copy.IsFullMatch());
    EXPECT_TRUE(assigned.IsFullMatch());

    // Names viewed where the candidate keeps them stay valid in a copy.
    FakePart prototype(FakeHandle(1), "/d/a.prt");
    FakeComponent candidate("cand");
    candidate.prototype = &prototype;
    candidate.instanceName = "I1";
    auto viewing = std::make_unique<ORVNXComparator>();
    viewing->SetLeftPartNameC("a.prt");
    viewing->SetLeftInstNameC("I1");
    ASSERT_EQ(viewing->SetupRight(&candidate, nullptr), 0);
    ORVNXComparator viewCopy = *viewing;
    // The prototype and the candidate outlive the comparator, so the copied views still point at
    // live text.
    viewing.reset();
    EXPECT_TRUE(viewCopy.IsFullMatch());
}

TEST_F(ORVNXComparatorTest, TransformPartAttributesAndMarkers)
{
    SimObject nx;
    // The wrapper sits on a simulated NX object, since attributes are read from that object and
    // not from a fake's field.
    auto* registered = new TestWrapper(static_cast<NXOpen::TaggedObject*>(&nx), ORV_NXOBJECT_CLASSID_NXCOMPONENT, "c");
    registered->SetMarker(IS_NX_SUPPRESSED);
    nxsim::AttributeRecord weight;
    weight.title = "WEIGHT";
    weight.value = "5";
    nx.AttributeRecords().push_back(weight);

    const ORVNXTransform wanted = Shifted(0);
    // With x at 10, near is 5e-8 away and must match, far is 2e-7 away and must not: the tolerance
    // lies between the two.
    ORVNXTransform near = Shifted(5e-8);
    ORVNXTransform far = Shifted(2e-7);
    ORVNXTransform left = wanted;

    ORVNXComparator comparator;
    comparator.SetLeftTrafo(&left);
    comparator.SetRightTrafo(&near);
    EXPECT_TRUE(comparator.IsFullMatch());
    comparator.SetRightTrafo(&far);
    EXPECT_FALSE(comparator.IsFullMatch());
    // Back to the matching placement, so that the attribute alone decides the next verdicts.
    comparator.SetRightTrafo(&near);

    comparator.SetLeftAttributeC("WEIGHT", "5");
    comparator.SetRightAttributesObject(registered);
    EXPECT_TRUE(comparator.IsFullMatch());
    comparator.SetLeftAttributeC("MISSING", "5"); // the candidate reads the unset marker
    EXPECT_FALSE(comparator.IsFullMatch());

    ORVNXComparator markers;
    markers.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    markers.SetLeftMarker(IS_NX_SUPPRESSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    markers.SetRightMarkersObject(registered);
    EXPECT_TRUE(markers.IsFullMatch());
    // The comparator keeps the object and not a snapshot of its markers, so a marker set after
    // SetRightMarkersObject still turns the verdict.
    registered->SetMarker(IS_BROKEN);
    EXPECT_FALSE(markers.IsFullMatch());
    // Dropping the condition is enough: the object is still marked IS_BROKEN, but nobody asks for
    // it now.
    markers.UnSetLeftMarker(IS_BROKEN);
    EXPECT_TRUE(markers.IsFullMatch());

    // All four parts share one path, so the verdicts below come from the handles alone.
    FakePart same(FakeHandle(5), "/d/p.prt");
    FakePart sameNx(FakeHandle(5), "/d/p.prt");
    FakePart other(FakeHandle(6), "/d/p.prt");
    FakePart noHandle(nullptr, "/d/p.prt");
    ORVNXComparator parts;
    parts.SetLeftPart(&same);
    parts.SetRightPart(&sameNx);
    EXPECT_TRUE(parts.IsFullMatch());
    parts.SetRightPart(&other);
    EXPECT_FALSE(parts.IsFullMatch());
    // A null handle matches nothing, not even the very same object on both sides; otherwise two
    // parts without a handle would pass as one.
    parts.SetLeftPart(&noHandle);
    parts.SetRightPart(&noHandle);
    EXPECT_FALSE(parts.IsFullMatch());
}

TEST_F(ORVNXComparatorTest, TracingAndShortCircuit)
{
    // The switch turns on the trace lines of the comparator, which show what each single test
    // decided and why.
    ORVNXSysUtils_InitGenericTestSwitch("ORVNXComparator");
    ORVNXComparator open;
    EXPECT_TRUE(open.IsFullMatch());
    for (const char* line :
         {"IsPartMatch      = >YES< (No part comparison)", "IsPartNameMatch  = >YES< (No partname comparison)",
          "IsInstNameMatch  = >YES< (No instname comparison)", "IsAttributesMatch= >YES< (No attributes comparison)",
          "IsTrafoMatch     = >YES< (No trafo comparison)", "IsMarkersMatch   = >YES< (No marker comparison)"})
        EXPECT_TRUE(LogHas(line)) << line;

    ClearLog();
    // The names differ, so the verdict is known before the placement is looked at. No right
    // placement is given either, and a missing internal error confirms that the later tests were
    // skipped.
    ORVNXComparator comparator;
    ORVNXTransform transform;
    comparator.SetLeftPartNameC("a.prt");
    comparator.SetLeftTrafo(&transform);
    comparator.SetRightPartNameC("b.prt");
    EXPECT_FALSE(comparator.IsFullMatch());
    EXPECT_TRUE(LogHas("IsPartNameMatch  = >NO<     partnames = >a.prt|b.prt<"));
    EXPECT_FALSE(LogHas("IsTrafoMatch")); // later tests do not run
    EXPECT_FALSE(LogHas("Internal error"));
}

TEST_F(ORVNXComparatorTest, SetupRightErrorsLeaveTheRightSideAlone)
{
    ORVNXComparator comparator;
    comparator.SetLeftPartNameC("a.prt");
    comparator.SetRightPartNameC("kept.prt");
    EXPECT_EQ(comparator.SetupRight(nullptr, nullptr), 1);
    EXPECT_TRUE(LogHas("Internal error in ORVNXComparator::SetupRight, NULL component"));

    // Without a prototype there is no path to compare, and as the link is not broken there is no
    // substitute either, so setup fails instead of guessing.
    FakeComponent lost("lost"); // no prototype and not broken
    EXPECT_EQ(comparator.SetupRight(&lost, nullptr), 1);
    EXPECT_TRUE(LogHas("ORVNXComparator::SetupRight - Cannot get prototype from child occurrence >lost<, but "
                       "IsBroken==FALSE"));

    FakeComponent broken("broken");
    broken.broken = 2;
    broken.brokenFile = "a.prt";
    EXPECT_EQ(comparator.SetupRight(&broken, nullptr), 0);
    EXPECT_TRUE(comparator.IsFullMatch()); // a broken link still has a part name

    // The same broken candidate that passed with a name alone is refused once a placement is
    // wanted.
    ORVNXComparator withTrafo;
    ORVNXTransform transform;
    withTrafo.SetLeftTrafo(&transform);
    EXPECT_EQ(withTrafo.SetupRight(&broken, nullptr), 1);
    EXPECT_TRUE(LogHas("Internal error III in ORVNXComparator::SetupRight"));

    // With just an instance name wanted, the null component is caught by another check, which the
    // "error II" in the log tells apart from the first.
    ORVNXComparator instance;
    instance.SetLeftInstNameC("I");
    EXPECT_EQ(instance.SetupRight(nullptr, nullptr), 1);
    EXPECT_TRUE(LogHas("Internal error II in ORVNXComparator::SetupRight, NULL component"));
    // After the failed setup there is no right name. The comparison logs an error and says no; a
    // silent yes would select a candidate nobody read.
    EXPECT_FALSE(instance.IsFullMatch());
    EXPECT_TRUE(LogHas("Internal error in ORVNXComparator::IsInstNameMatch()"));
}

TEST_F(ORVNXComparatorTest, LocalEquivalentMode)
{
    FakeComponent global("global");
    FakeComponent local("local");
    // The marker is on the local component alone, so a match shows that the comparator looked
    // there and not at the global one.
    local.SetMarker(IS_ROOT_PART);
    global.localEquivalent = &local;

    ORVNXComparator late;
    // The switch to the local equivalent takes place when the object is set. Asking for it
    // afterwards would have no effect on the object already stored, so the call aborts.
    late.SetRightMarkersObject(&global);
    try
    {
        late.ApplyRightAsLocalEquivalent();
        ADD_FAILURE();
    }
    catch (const WrapperAbort& abort)
    {
        EXPECT_EQ(abort.message,
                  "Internal error, always call ApplyRightAsLocalEquivalent() before SetRightMarkersObject()");
        EXPECT_EQ(abort.returnCode, 210);
    }

    ORVNXComparator comparator;
    comparator.ApplyRightAsLocalEquivalent();
    comparator.SetLeftMarker(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    comparator.SetRightMarkersObject(&global);
    EXPECT_EQ(comparator.GetRightMarkersObject(), &local);
    EXPECT_TRUE(comparator.IsFullMatch());

    // A suppressed candidate has no local equivalent of its own: it is judged
    // itself, not by the previous candidate's equivalent.
    FakeComponent suppressed("suppressed");
    suppressed.suppressed = 1;
    // The equivalent carries the wanted marker: were it used despite the suppression, the
    // comparison would wrongly match.
    suppressed.localEquivalent = &local;
    comparator.SetRightMarkersObject(&suppressed);
    EXPECT_EQ(comparator.GetRightMarkersObject(), &suppressed);
    EXPECT_FALSE(comparator.IsFullMatch());

    ORVNXComparator empty;
    // Without a right object both getters abort instead of handing out null.
    EXPECT_THROW(empty.GetRightMarkersObject(), WrapperAbort);
    EXPECT_THROW(empty.GetRightAttributesObject(), WrapperAbort);
}

TEST_F(ORVNXComparatorTest, Dump)
{
    ORVNXComparator comparator;
    comparator.SetLeftPartNameC("a.prt");
    comparator.SetLeftInstNameC("I1");
    comparator.SetLeftAttributeC("T", "v");
    comparator.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    // The first argument indents the text, here by two blanks; the second is 0, which leaves out
    // the values of the right side.
    comparator.Dump(2, 0);
    EXPECT_EQ(Log(), "@@ INFO    :   Matching PartName: >a.prt<\n"
                     "@@ INFO    :   Matching InstName: >I1<\n"
                     "@@ INFO    :   Matching attribute:>T< v\n"
                     "@@ INFO    :   Matching marker  : >IS_BROKEN< [MUST BE SET]\n");
}

// A name holding the unset marker text sets no criterion; a right side never
// set up is dumped as that text. Markers are kept once each, by marker.
TEST_F(ORVNXComparatorTest, UnsetNamesAndMarkerOrder)
{
    ORVNXComparator comparator;
    comparator.SetLeftPartNameC("ORV_UNSET_PARTNAME_MATCH");
    comparator.SetLeftInstNameC("I1");
    EXPECT_FALSE(comparator.ComparesPartNames());
    EXPECT_TRUE(comparator.ComparesInstNames());
    // Set in the order suppressed, broken, root, the conditions are dumped in marker order. The
    // second call for IS_BROKEN replaces the first, and IS_ROOT_PART is taken out again.
    comparator.SetLeftMarker(IS_NX_SUPPRESSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    comparator.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    comparator.SetLeftMarker(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    comparator.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    comparator.UnSetLeftMarker(IS_ROOT_PART);
    comparator.Dump(0, 0);
    EXPECT_EQ(Log(), "@@ INFO    : Matching InstName: >I1<\n"
                     "@@ INFO    : Matching marker  : >IS_BROKEN< [MUST NOT BE SET]\n"
                     "@@ INFO    : Matching marker  : >IS_NX_SUPPRESSED< [MUST BE SET]\n");

    // Past the few kept in place the conditions move to the heap; order,
    // replacing, removing and copying stay the same on either side.
    ORVNXComparator many;
    for (ORV_NXOBJECT_MARKER marker : {IS_MIRROR, WAS_REMOVED, IS_BROKEN, IS_INSTANCE, IS_ROOT_PART, IS_JTWRAPPER_WRP})
        many.SetLeftMarker(marker, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    many.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    many.UnSetLeftMarker(IS_INSTANCE);
    // Copied with five conditions left of six; the removal that follows must touch the original's
    // storage alone, so just the copy still shows WAS_REMOVED.
    ORVNXComparator copy = many;
    many.UnSetLeftMarker(WAS_REMOVED);
    for (ORVNXComparator* each : {&many, &copy})
    {
        ClearLog();
        each->Dump(0, 0);
        EXPECT_EQ(Log(), std::string(each == &copy ? "@@ INFO    : Matching marker  : >WAS_REMOVED< [MUST NOT BE SET]\n"
                                                   : "") +
                             "@@ INFO    : Matching marker  : >IS_ROOT_PART< [MUST NOT BE SET]\n"
                             "@@ INFO    : Matching marker  : >IS_BROKEN< [MUST BE SET]\n"
                             "@@ INFO    : Matching marker  : >IS_JTWRAPPER_WRP< [MUST NOT BE SET]\n"
                             "@@ INFO    : Matching marker  : >IS_MIRROR< [MUST NOT BE SET]\n");
    }

    ORVNXComparator unset;
    unset.SetLeftPartNameC("a.prt");
    unset.SetLeftInstNameC("I1");
    // The unset text on the right counts as no name at all, as if the setter had not been called.
    unset.SetRightInstNameC("ORV_UNSET_INSTNAME_MATCH");
    ClearLog();
    unset.Dump(0, 1);
    EXPECT_TRUE(LogHas("Compared PartName: >ORV_UNSET_PARTNAME_MATCH<"));
    EXPECT_TRUE(LogHas("Compared InstName: >ORV_UNSET_INSTNAME_MATCH<"));
    unset.SetRightPartNameC("/d/a.prt");
    // The part names match by now, so the refusal comes from the instance name that is still
    // unset.
    EXPECT_FALSE(unset.IsFullMatch());
    EXPECT_TRUE(LogHas("Internal error in ORVNXComparator::IsInstNameMatch()"));
    unset.SetRightInstNameC("I1");
    EXPECT_TRUE(unset.IsFullMatch());
}
