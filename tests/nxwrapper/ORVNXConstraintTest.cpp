// Constraint, PMI and drawing wrappers against the NX stand-in: validity from
// solver status and references, suppression, NX failures kept inside the wrapper.

#include <gtest/gtest.h>

#include <string>

#include "NxWrapperTestSupport.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXAnnotation.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

using nxwrappertest::TempDir;
using nxwrappertest::WriteFile;
using nxwrappertest::WritePart;

const ORV_CLASSIFY_VALIDATE_MODE kNone = static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1);

// Shared ground for these tests: part files are written into dir_, opened through the wrapper, and
// judged by return values and by the text captured in log_. The table tests also call TearDown and
// SetUp themselves to start each row afresh.
class ORVNXConstraintTest : public nxwrappertest::WrapperTest
{
protected:
    // The base class goes first, then the log level. The level matters because the tests look for
    // particular messages and, in places, for a completely empty log.
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXSysUtils_SetLogLevel(5);
    }
    // Undoes SetUp in reverse: the object manager is emptied while the base fixture is still in
    // place. Tests don't delete the parts and constraints they obtain, so pointers from before
    // this call must not be used after it.
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        WrapperTest::TearDown();
    }

    // An assembly of two children A_1 (id 1) and B_1 (id 2) with the given content records.
    ORVNXPart* Assembly(const std::string& records)
    {
        // The ids 1 and 2 given here are what the reference field of a "cst" record names, so
        // "1,9" has one hit and one id without a component. The records go in verbatim at the end,
        // so callers supply their own line breaks.
        WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                    "comp 1|A_1|a.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                    "comp 2|B_1|b.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 5\n" +
                                        records);
        WritePart(dir_ / "a.prt");
        WritePart(dir_ / "b.prt");
        return ORVNXPart::Open((dir_ / "asm.prt").c_str(), nullptr, 0, 0, kNone, nullptr, ORV_NXPART_TYPE_UNDEFINED);
    }
    // Fetches the single constraint of a part. The check is an EXPECT because gtest's ASSERT
    // macros need a function returning void. The pointer is used after its list is tidied, so the
    // constraint has to outlive the list.
    ORVNXConstraint* Only(ORVNXPart* part)
    {
        ORVNXObjectList* list = part->GetConstraints(-1, 1);
        EXPECT_EQ(list->Size(), 1u);
        auto* constraint = static_cast<ORVNXConstraint*>(list->Get(0));
        ORVNXObjectList::Tidy(list);
        return constraint;
    }
    // Searches everything logged since the last ClearLog, so clear first when a message must come
    // from one particular call.
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }

    TempDir dir_;
};

// Validity merges the solver status with the worst finding over the references.
TEST_F(ORVNXConstraintTest, ValidityFromStatusAndTheWorstReference)
{
    struct Case
    {
        const char* record;
        ORV_OBJECT_VALIDITY validity;
        const char* reason; // in the 'valid per status' warning, when one is due
    };
    // The third field is the solver status, the last one the references: a plain number is a
    // component id, "?1" a reference without geometry, "*" a null reference, "-" none at all. For
    // "9,?1" the missing component gives INVALID_1 and the later, milder geometry finding leaves
    // both result and reason unchanged.
    const Case cases[] = {
        {"cst 7|Touch|Solved|0|1,2", ORV_OBJECT_VALIDITY_VALID, nullptr},
        {"cst 7|Touch|Suppressed|0|1,2", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID, nullptr},
        {"cst 7|Touch|OverConstrained|0|1,2", ORV_OBJECT_VALIDITY_INVALID_1, nullptr},
        {"cst 7|Touch|16|0|1,2", ORV_OBJECT_VALIDITY_VALID, nullptr}, // unknown status: the references decide
        {"cst 7|Touch|Solved|0|1,9", ORV_OBJECT_VALIDITY_INVALID_1, "(NULL reference movable object)"},
        {"cst 7|Touch|Solved|0|?1", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID, "(NULL reference geometry)"},
        {"cst 7|Touch|Solved|0|*,1", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID, "(NULL constraint reference)"},
        // A milder finding after a missing movable object does not hide it.
        {"cst 7|Touch|Solved|0|9,?1", ORV_OBJECT_VALIDITY_INVALID_1, "(NULL reference movable object)"},
        {"cst 7|Touch|Solved|0|-", ORV_OBJECT_VALIDITY_VALID, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record);
        // Every row reuses asm.prt, so the previous row's objects are dropped first. Tearing down
        // before setting up keeps the calls paired with the ones gtest makes around the test body.
        TearDown();
        SetUp();
        ORVNXPart* part = Assembly(std::string(c.record) + "\n");
        ASSERT_NE(part, nullptr);
        ORVNXConstraint* constraint = Only(part);
        ClearLog();
        EXPECT_EQ(constraint->GetValidity(), c.validity);
        // Checked both ways: a row without a reason fails if the warning appears. It is due only
        // when the status says Solved but a reference says otherwise.
        EXPECT_EQ(LogHas("is 'valid per status' >Solved<"), c.reason != nullptr);
        if (c.reason != nullptr)
        {
            EXPECT_TRUE(LogHas(c.reason)) << log_.str();
        }
    }
}

TEST_F(ORVNXConstraintTest, ReadsNamesTypesAndReferencedComponents)
{
    // Type and status are written in lower case on purpose; the getters must return the canonical
    // spelling, "Fix" and "NotSolved".
    ORVNXPart* part = Assembly("cst 7|fix|notsolved|0|2\n");
    ORVNXConstraint* constraint = Only(part);
    EXPECT_EQ(constraint->GetName(), "CST within >asm.prt<"); // NX gives no name: the maker's stays
    EXPECT_EQ(constraint->GetType(), "Fix");
    EXPECT_EQ(constraint->GetStatus(), "NotSolved");
    const std::string names = constraint->AssembleRefCompNames(); // the one component once
    EXPECT_TRUE(names.size() > 2 && names.front() == '[' && names.back() == ']' && names.find(',') == std::string::npos)
        << names;
    // The fields are padded to columns, and the blanks after the last one belong to the expected
    // value.
    EXPECT_EQ(constraint->CharacteristicName(), "[asm.prt]         [Fix]      [NotSolved]    ");
    ClearLog();
    constraint->Dump(2);
    EXPECT_TRUE(LogHas("  CST Validity = >INVALID (1)<")) << log_.str();
    ClearLog();
    constraint->DumpReferencedComponents(4);
    EXPECT_TRUE(LogHas("    Constraint reference component >")) << log_.str();
    ClearLog();
    std::string reason;
    // Looks at the references alone: component 2 exists, so the answer is VALID although the
    // NotSolved status makes the whole constraint INVALID. With no finding, the reason keeps its
    // placeholder text.
    EXPECT_EQ(constraint->GetReferencedComponentsStatus(reason, -1), ORV_OBJECT_VALIDITY_VALID);
    EXPECT_EQ(reason, "<unknown reason>");
    EXPECT_EQ(log_.str(), ""); // silent below indent 0
}

// Suppression answers what NX holds: a refused change is a failure, a
// constraint without NX object has no known state.
TEST_F(ORVNXConstraintTest, SuppressionReportsFailuresAsSuch)
{
    ORVNXPart* part = Assembly("cst 7|Touch|Solved|0|1,2\n");
    ORVNXConstraint* constraint = Only(part);
    EXPECT_EQ(constraint->GetSuppression(), ORV_CST_SUPPRESSION_OFF);
    // With times=1 only the next change is refused, so the same call succeeds when repeated below.
    nxsim::Simulator::Get().AddFault("asm.prt cst-suppress-refuses times=1");
    EXPECT_EQ(constraint->SetSuppression(true), 1);
    EXPECT_TRUE(LogHas("Last NXOpen error message")) << log_.str();
    // A refused change must not be remembered as a suppression.
    EXPECT_EQ(constraint->WasSuppressed(), 0);
    EXPECT_EQ(constraint->SetSuppression(true), 0);
    EXPECT_EQ(constraint->GetSuppression(), ORV_CST_SUPPRESSION_ON);
    EXPECT_EQ(constraint->WasSuppressed(), 1);
    ClearLog();
    EXPECT_EQ(constraint->SetSuppression(true), 0); // already so: nothing to say
    EXPECT_EQ(log_.str(), "");
    EXPECT_EQ(constraint->SetSuppression(false), 0);
    EXPECT_TRUE(LogHas("Successfully unsuppressed constraint [asm.prt]")) << log_.str();
    EXPECT_EQ(constraint->WasSuppressed(), 1); // unsuppressing keeps the memory

    // Calls the creation hook directly with a null NX object, so the test deletes the result
    // itself. The dynamic_cast also turns an object of the wrong class into null, which the
    // assertion catches.
    ORVNXConstraint* orphan = dynamic_cast<ORVNXConstraint*>(
        ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCONSTRAINT](nullptr));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->GetSuppression(), ORV_CST_SUPPRESSION_UNKNOWN);
    EXPECT_EQ(orphan->SetSuppression(true), 1);
    EXPECT_EQ(orphan->GetValidity(), ORV_OBJECT_VALIDITY_UNDEFINED);
    EXPECT_EQ(orphan->AssembleRefCompNames(), "");
    EXPECT_TRUE(LogHas("Refcomps are not yet read"));
    delete orphan;
}

// An NX failure while judging a constraint stays in the wrapper: reported, validity unknown.
TEST_F(ORVNXConstraintTest, NXFailuresAreCaughtAtTheWrapper)
{
    ORVNXPart* part = Assembly("cst 7|Touch|Solved|0|1,2\n");
    ORVNXConstraint* constraint = Only(part);
    // Added only after the part is open and the constraint fetched, so those steps run
    // undisturbed. Without a times limit the fault hits both calls below; the same record without
    // it is VALID.
    nxsim::Simulator::Get().AddFault("asm.prt cst-read-throws \"solver gone\"");
    ClearLog();
    EXPECT_EQ(constraint->GetValidity(), ORV_OBJECT_VALIDITY_UNDEFINED);
    EXPECT_EQ(constraint->ReadFromNX(), 1);
    EXPECT_TRUE(LogHas("solver gone")) << log_.str();
}

TEST_F(ORVNXConstraintTest, AnnotationsReadNothingAndAreValid)
{
    ORVNXPart* part = Assembly("pmi 9|NOTE\n");
    ORVNXObjectList* list = part->GetAnnotations();
    ASSERT_EQ(list->Size(), 1u);
    auto* pmi = static_cast<ORVNXAnnotation*>(list->Get(0));
    ORVNXObjectList::Tidy(list);
    EXPECT_EQ(pmi->ReadFromNX(), 0);
    EXPECT_EQ(pmi->GetName(), "CST within >asm.prt<");
    EXPECT_EQ(pmi->GetType(), "");
    EXPECT_EQ(pmi->GetValidity(), ORV_OBJECT_VALIDITY_VALID);
    // Even with nothing referenced the result is a real, empty list, which the caller has to tidy.
    ORVNXObjectList* fresh = pmi->RetrieveReferencedComponents();
    EXPECT_EQ(fresh->Size(), 0u);
    ORVNXObjectList::Tidy(fresh);
    ClearLog();
    pmi->Dump(2);
    // The doubled "<" is right: the name itself ends in one and the dump adds its own.
    EXPECT_TRUE(LogHas("  PMI Name     = >CST within >asm.prt<<")) << log_.str();
    EXPECT_TRUE(LogHas("  PMI Validity = >VALID<"));
}

// The worst finding over views and sheets; each listing of a view is checked.
TEST_F(ORVNXConstraintTest, DrawingValidity)
{
    struct Case
    {
        const char* records;
        ORV_OBJECT_VALIDITY validity;
        // Null means the log is not checked for that row, unlike the constraint table, where null
        // demands that the warning be absent.
        const char* line;
    };
    // In the third row V1 is broken and VX merely out-of-date; the broken view decides, giving
    // INVALID_1. A part without sheets or views counts as VALID, but the log says that nothing was
    // checked.
    const Case cases[] = {
        {"drawing 1|SHT1|0|1\nview 2|V1|0|0|1\n", ORV_OBJECT_VALIDITY_VALID, nullptr},
        {"drawing 1|SHT1|1|0\nview 2|V1|0|0|1\n", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID,
         "Sheet >SHT1< is out-of-date"},
        {"view 2|V1|0|1\nview 3|VX|1|0\n", ORV_OBJECT_VALIDITY_INVALID_1, "View  >V1<       is broken"},
        {"view 3|VX|1|0\n", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID, "View  >VX<       is out-of-date"},
        {"", ORV_OBJECT_VALIDITY_VALID, "NO drawing views could be checked for >drw.prt<."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.records);
        TearDown();
        SetUp();
        WriteFile(dir_ / "drw.prt", std::string("NXSIM-PART 1\npart uid=|units=MM\n") + c.records);
        ORVNXPart* part =
            ORVNXPart::Open((dir_ / "drw.prt").c_str(), nullptr, 0, 0, kNone, nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ASSERT_NE(part, nullptr);
        ClearLog();
        EXPECT_EQ(ORVNXDrawing(*part).GetValidity(), c.validity);
        if (c.line != nullptr)
        {
            EXPECT_TRUE(LogHas(c.line)) << log_.str();
        }
    }
    // A view on a sheet is listed twice and checked twice; only the part's own views count.
    ClearLog();
    // A new file name, because drw.prt from the last row is still open in this session.
    WriteFile(dir_ / "two.prt", "NXSIM-PART 1\npart uid=|units=MM\ndrawing 1|SHT1|0|2\nview 2|V1|0|0|1\n");
    ORVNXPart* two =
        ORVNXPart::Open((dir_ / "two.prt").c_str(), nullptr, 0, 0, kNone, nullptr, ORV_NXPART_TYPE_UNDEFINED);
    ORVNXDrawing drawing(*two);
    EXPECT_EQ(drawing.GetNumberOfViews(), 1);
    drawing.Dump(2);
    EXPECT_TRUE(LogHas("  view #1      = >V1<")) << log_.str();
    // The drawing object already exists when the fault is added, so UNDEFINED shows that validity
    // is read from NX at the time of the call.
    nxsim::Simulator::Get().AddFault("two.prt drawing-read-throws \"no sheets\"");
    EXPECT_EQ(drawing.GetValidity(), ORV_OBJECT_VALIDITY_UNDEFINED);
    EXPECT_TRUE(LogHas("no sheets"));
}

} // namespace
