// Part typing: names of the enums, the own heuristic over file content and the
// drawing option, the cached best type, findings records and closed parts.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

using nxwrappertest::TempDir;
using nxwrappertest::WriteFile;

// Has to be a global: the abort callback is a lambda without captures and can't reach a member of
// the fixture. 0 means that no abort was reported since SetUp.
int g_classifyAbortCode = 0;

// Fixture for tests that share static classificator state. That state is reset both before and
// after a test, so modes set by one test don't reach the next.
class ClassificatorTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXTestState::ResetPartClassificator();
        g_classifyAbortCode = 0;
        // The callback notes the code and returns, so a test can go on and look at an abort. It is
        // installed after the base SetUp, so nothing done there can replace it.
        ORVNXSysUtils_SetAbortCallbackMethod([](const char*, int rc) { g_classifyAbortCode = rc; });
        ORVNXSysUtils_SetLogLevel(5);
    }
    void TearDown() override
    {
        ORVNXTestState::ResetPartClassificator();
        WrapperTest::TearDown();
        ORVNXTestState::ResetPart();
    }

    // Opens a part of the given body lines without classifying it.
    ORVNXPart* OpenPart(const std::string& name, const std::string& body)
    {
        WriteFile(dir_ / name, "NXSIM-PART 1\npart uid=|units=MM\n" + body);
        // No type is handed in, so the first question a test asks about the type has to find it
        // from the file content.
        return ORVNXPart::Open((dir_ / name).c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                               ORV_NXPART_TYPE_UNDEFINED);
    }
    // Searches the whole collected log, so a line from an earlier step matches too. Call ClearLog
    // first where it matters which step wrote the text.
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }

    TempDir dir_;
};

// This line gives the part a root component. No test here writes child.prt, so the part is opened
// with a component whose file is absent.
const char* const kComp = "comp 1|C1|child.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
const char* const kDrawing = "drawing 21|SHEET1\n";
const char* const kView = "view 22|FRONT@1|0|0\n";

// Goes through the static conversions and how they treat unknown values: some log an internal
// error and return a placeholder, while an unknown validate mode reaches the abort callback.
TEST_F(ClassificatorTest, NamesOfTypesModesAndCauses)
{
    struct Case
    {
        ORV_NXPART_TYPE type;
        const char* name;
    } cases[] = {{ORV_NXPART_TYPE_UNDEFINED, "[UNDEFINED PARTTYPE]"},
                 {ORV_NXPART_TYPE_PART, "PART"},
                 {ORV_NXPART_TYPE_PRODUCT, "PRODUCT"},
                 {ORV_NXPART_TYPE_DRAWING, "DRAWING"},
                 {ORV_NXPART_TYPE_JTPRT, "JT-PRT"},
                 {ORV_NXPART_TYPE_JTASM, "JT-ASM"},
                 {ORV_NXPART_TYPE_KIN, "KIN"},
                 {ORV_NXPART_TYPE_FEM, "FEM"},
                 {ORV_NXPART_TYPE_ANY, "ANY"}};
    // Names must survive the way there and back. That includes the placeholder for UNDEFINED,
    // which counts as a valid name in both directions and logs no error.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, ORVNXPartClassificator::GetPartTypeAsString(c.type));
        EXPECT_EQ(c.type, ORVNXPartClassificator::GetPartTypeFromString(c.name));
    }
    EXPECT_FALSE(ORVNXSysUtils_ErrorOccurred());
    // Combined bits and wrong case have no name.
    EXPECT_EQ("[UNDEFINED PARTTYPE]", ORVNXPartClassificator::GetPartTypeAsString(static_cast<ORV_NXPART_TYPE>(3)));
    EXPECT_TRUE(LogHas("Internal error in ORVNXPartClassificator::GetPartTypeAsString"));
    EXPECT_EQ(ORV_NXPART_TYPE_UNDEFINED, ORVNXPartClassificator::GetPartTypeFromString("part"));
    EXPECT_TRUE(LogHas("Internal error in ORVNXPartClassificator::GetPartTypeFromString"));

    char buffer[256];
    // The TZR text is coarser than the type: JTASM gives "ASM", the same word SetKnownType logs
    // for a product, so it can't be turned back into one type.
    ORVNXPartClassificator::GetPartTypeAsTZRStringC(ORV_NXPART_TYPE_JTASM, buffer);
    EXPECT_STREQ("ASM", buffer);
    ORVNXPartClassificator::GetPartTypeAsTZRStringC(ORV_NXPART_TYPE_UNDEFINED, buffer);
    EXPECT_STREQ("[UNDEFINED PARTTYPE]", buffer);
    EXPECT_TRUE(LogHas("Internal error in ORVNXPartClassificator::GetPartTypeAsTZRString"));

    EXPECT_EQ(1, ORVNXPartClassificator::PartTypeIsVolatile(ORV_NXPART_TYPE_ANY));
    EXPECT_EQ(0, ORVNXPartClassificator::PartTypeIsVolatile(ORV_NXPART_TYPE_FEM));
    EXPECT_EQ("disallowed arrangement detected",
              ORVNXPartClassificator::InvCauseAsString(ORV_NXPART_INVALIDATION_CAUSE_ARRANGEMENT));
    EXPECT_EQ("<unknown invalidation category>",
              ORVNXPartClassificator::InvCauseAsString(static_cast<ORV_NXPART_INVALIDATION_CAUSE>(5)));
    ORVNXPartClassificator::GetClassifyValidateModeAsStringC(ORV_CLASSIFY_VALIDATE_MODE_CALL_VROOTDRW, buffer);
    EXPECT_STREQ("<CLASSIFY.ALL+VALIDATE.ROOT/DRW>", buffer);
    // The unknown part types and the unknown cause above did not abort. The mode value 7 below
    // does, with code 210, so this check must stand before it.
    EXPECT_EQ(0, g_classifyAbortCode);
    ORVNXPartClassificator::GetClassifyValidateModeAsString(static_cast<ORV_CLASSIFY_VALIDATE_MODE>(7));
    EXPECT_EQ(210, g_classifyAbortCode);

    EXPECT_EQ(ORV_CLASSIFY_VALIDATE_MODE_NONE, ORVNXPartClassificator::GetClassifyValidateMode());
    ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE_SCAN);
    EXPECT_EQ("[SCAN::IGNORE]", ORVNXPartClassificator::GetInvalidationMarkerText());
    // Going back to NONE leaves the marker text as it was under SCAN, so the text can't be used to
    // tell whether a mode is active.
    ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE_NONE);
    EXPECT_EQ("[SCAN::IGNORE]", ORVNXPartClassificator::GetInvalidationMarkerText());
}

// Writes one part file per row and compares the two types found. The attribute counts without
// matching content: "ASM" gives PRODUCT though that file has no component. The drawing option
// changes the best type but not the physical one.
TEST_F(ClassificatorTest, OwnHeuristicOverContentAndDrawingOption)
{
    // The content rows show what a drawing needs: component, drawing and view together give
    // DRAWING. Without the component the result is PART, and without the drawing it is PRODUCT
    // plus a log line about the stray view.
    struct Case
    {
        // More than a label: a text starting with "enforced" makes the loop write piece=1 into the
        // header, so renaming a row can change what it tests.
        const char* what;
        std::string body;
        const char* option; // QuorelDrawingClassification, "" unset
        ORV_NXPART_TYPE best;
        // Type before the drawing option is applied: DWG with AsGEO is PART as best type but
        // DRAWING here. Where this is UNDEFINED, the best type still falls back to PART.
        ORV_NXPART_TYPE phys;
        const char* logged; // a text the run must log, "" none
    } cases[] = {
        {"attribute ASM", "attr TZR_PARTTYPE|String|0|-|ASM\n", "", ORV_NXPART_TYPE_PRODUCT, ORV_NXPART_TYPE_PRODUCT,
         "Consistent type classification >ASM< on >"},
        {"attribute DWG as asm", "attr TZR_PARTTYPE|String|0|-|DWG\n", "AsASM", ORV_NXPART_TYPE_PRODUCT,
         ORV_NXPART_TYPE_DRAWING, "Drawing classification 'as asm' as per DrawingClassification=AsASM"},
        {"attribute DWG as part", "attr TZR_PARTTYPE|String|0|-|DWG\n", "AsGEO", ORV_NXPART_TYPE_PART,
         ORV_NXPART_TYPE_DRAWING, "Drawing classification 'as part'"},
        {"attribute DWG standard", "attr TZR_PARTTYPE|String|0|-|DWG\n", "Standard", ORV_NXPART_TYPE_DRAWING,
         ORV_NXPART_TYPE_DRAWING, ""},
        {"attribute JT", "attr TZR_PARTTYPE|String|0|-|JT\n", "", ORV_NXPART_TYPE_JTPRT, ORV_NXPART_TYPE_JTPRT, ""},
        {"attribute in lower case", "attr TZR_PARTTYPE|String|0|-|prt\n", "", ORV_NXPART_TYPE_PART,
         ORV_NXPART_TYPE_UNDEFINED, "Neither heuristic nor TZR type classification on >"},
        {"drawing, views and root", std::string(kComp) + kDrawing + kView, "", ORV_NXPART_TYPE_DRAWING,
         ORV_NXPART_TYPE_DRAWING, ""},
        {"drawing and views, no root", std::string(kDrawing) + kView, "", ORV_NXPART_TYPE_PART, ORV_NXPART_TYPE_PART,
         ""},
        {"root only", kComp, "", ORV_NXPART_TYPE_PRODUCT, ORV_NXPART_TYPE_PRODUCT, ""},
        {"nothing", "", "", ORV_NXPART_TYPE_PART, ORV_NXPART_TYPE_PART, ""},
        {"views without drawing", std::string(kComp) + kView, "", ORV_NXPART_TYPE_PRODUCT, ORV_NXPART_TYPE_PRODUCT,
         " would be NO drawing but it has 1 views (#6314-2)"},
        {"enforced piece part", std::string(kDrawing) + kView, "", ORV_NXPART_TYPE_PART, ORV_NXPART_TYPE_PART, ""},
        {"enforced piece part with root", kComp, "", ORV_NXPART_TYPE_PART, ORV_NXPART_TYPE_UNDEFINED,
         "Unexpected classification for enforced piece part >"},
    };
    // The loop doesn't close its parts, so a file name of its own (p1.prt, p2.prt and so on) keeps
    // a row from meeting the part of an earlier one.
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearLog();
        // Set even when the row has an empty value, because the store is shared: AsASM from one
        // row would otherwise still hold in the next. It has to come before the type is asked, as
        // the answer is cached.
        ORVNXOptionManager::GetInstance().Set("QuorelDrawingClassification", c.option);
        std::string body = c.body;
        std::string header = std::string(c.what).find("enforced") == 0 ? "part uid=|units=MM|piece=1\n" : "";
        std::string name = "p" + std::to_string(++number) + ".prt";
        WriteFile(dir_ / name,
                  "NXSIM-PART 1\n" + (header.empty() ? std::string("part uid=|units=MM\n") : header) + body);
        ORVNXPart* part = ORVNXPart::Open((dir_ / name).c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                          nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ASSERT_NE(nullptr, part);
        EXPECT_EQ(c.best, part->GetBestType());
        EXPECT_EQ(c.phys, part->GetBestTypePhys());
        // An empty text means that the log is not checked, not that it must be empty.
        if (*c.logged != '\0')
        {
            EXPECT_TRUE(LogHas(c.logged)) << log_.str();
        }
    }
}

// Follows one part through its cache: the first answer stays when the attribute changes, UNDEFINED
// is refused as a known type, and a real known type replaces the cached one.
TEST_F(ClassificatorTest, BestTypeIsCachedAndKnownTypesOverrideIt)
{
    ORVNXPart* part = OpenPart("a.prt", "attr TZR_PARTTYPE|String|0|-|PRT\n");
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(0, part->IsTypeOf(ORV_NXPART_TYPE_JTPRT)); // never computed by a foreign type
    EXPECT_EQ(1, part->IsTypeOf(ORV_NXPART_TYPE_ANY));
    EXPECT_EQ(1, part->IsPart());
    // A later attribute change does not change a cached type.
    part->SetAttributeFromStringC("TZR_PARTTYPE", "ASM", ORV_ATTR_TYPE_STRING);
    // Found anew, the attribute "ASM" would give PRODUCT, as in the heuristic table. PART shows
    // that the answer comes from the cache filled by IsPart above.
    EXPECT_EQ(ORV_NXPART_TYPE_PART, part->GetBestType());
    ClearLog();
    part->SetKnownType(ORV_NXPART_TYPE_UNDEFINED);
    EXPECT_TRUE(LogHas("ORVNXPartClassificator::SetKnownType : cannot set part type to 'unknown'"));
    EXPECT_EQ(ORV_NXPART_TYPE_PART, part->GetBestType());
    part->SetKnownType(ORV_NXPART_TYPE_PRODUCT);
    EXPECT_TRUE(LogHas("ORVNXPartClassificator::SetKnownType : reset part type from >PRT< to >ASM<"));
    EXPECT_EQ(1, part->IsProduct());
    char buffer[256];
    part->GetBestTypeAsStringC(buffer);
    EXPECT_STREQ("PRODUCT", buffer);

    ClearLog();
    // A second classificator made for the same part. Its heuristic line says PRODUCT, which fits
    // the "ASM" attribute set above, while the checker type stays undefined.
    ORVNXPartClassificator(part).Dump(2);
    EXPECT_TRUE(LogHas("  ORVNXPartClassificator::Dump starting for >a.prt<"));
    EXPECT_TRUE(LogHas("  GetMyOwnHeuristicType()            = >PRODUCT<"));
    EXPECT_TRUE(LogHas("  GetCheckerTZRType()                = >[UNDEFINED PARTTYPE]<"));
}

// NX shows no components of a part it holds partially: the type guessed then
// is asked again once the part is loaded fully, a type given stays.
TEST_F(ClassificatorTest, TypeGuessedWhilePartiallyLoadedIsFoundAnew)
{
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    // The load option is static and would outlive this test. The destructor puts it back even when
    // a failed ASSERT leaves the function early.
    struct Restore
    {
        ~Restore() { ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY); }
    } restore;
    WriteFile(dir_ / "leaf.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    for (const bool given : {false, true})
    {
        const std::string sub = given ? "given.prt" : "guessed.prt";
        WriteFile(dir_ / sub, "NXSIM-PART 1\npart uid=|units=MM\ncomp 1|L1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
        // Opening the parent first is what brings the sub part in as a partially loaded component.
        // The Open by path that follows then still finds it partial, which the ASSERT on the load
        // status makes sure of.
        ASSERT_NE(nullptr, OpenPart("top_" + sub, "comp 1|S1|" + sub + "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"));
        ORVNXPart* part = ORVNXPart::Open((dir_ / sub).c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                          ORV_NXPART_TYPE_UNDEFINED);
        ASSERT_NE(nullptr, part);
        ASSERT_EQ(ORV_NXPART_LOAD_STATUS_PARTIAL, part->GetLoadStatus());
        // The file has a component, but it is hidden while the part is partial, so the guess is
        // PART. Asking here matters: it makes the guess that the full load must later drop.
        EXPECT_EQ(1, part->IsPart()) << sub;
        // The known type equals the guess, so the two passes differ just in where the type came
        // from.
        if (given)
            part->SetKnownType(ORV_NXPART_TYPE_PART);
        EXPECT_EQ(ORV_NXPART_LOAD_STATUS_FULL, part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL));
        // After the full load the guessed part shows its component and becomes a product, while
        // the given PART stays, so IsProduct is 0 there.
        EXPECT_EQ(given ? 0 : 1, part->IsProduct()) << sub;
    }
}

TEST_F(ClassificatorTest, ClosedPartHasNoTypeAndValidationDoesNotEndTheRun)
{
    // With its component this part would be a PRODUCT if open, so UNDEFINED below comes from the
    // closing and not from the content.
    ORVNXPart* part = OpenPart("closed.prt", kComp);
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(0, part->Close());
    ASSERT_EQ(1, part->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    // A closed part has no type to find; nothing is cached.
    ORVNXPartClassificator classificator(part);
    EXPECT_EQ(ORV_NXPART_TYPE_UNDEFINED, classificator.GetBestType());
    EXPECT_EQ(0, classificator.IsProduct());
    // Asked a second time to show that neither the first call nor IsProduct left a type behind.
    EXPECT_EQ(ORV_NXPART_TYPE_UNDEFINED, classificator.GetBestType());
    EXPECT_EQ(0, classificator.DoClassifyAndValidateSize(0));
    EXPECT_EQ(0, g_classifyAbortCode);
    EXPECT_EQ(0, part->ClassifyOrValidate(ORV_CLASSIFY_VALIDATE_MODE_ONLY_C, ORV_NXPART_INVDATA_REFRESH_MODE_ALWAYS));
    EXPECT_EQ(0, g_classifyAbortCode);
}

TEST_F(ClassificatorTest, ValidationIsANoOpAndHonoursItsSwitches)
{
    ORVNXPart* part = OpenPart("asm.prt", kComp);
    ASSERT_NE(nullptr, part);
    ORVNXPartClassificator classificator(part);
    // Returns 0 and logs a start and a finish line around the no-op message, so those lines don't
    // mean that anything was validated.
    EXPECT_EQ(0, classificator.DoClassifyAndValidateSize(1));
    EXPECT_TRUE(LogHas("ORVNXPartClassificator::DoClassifyAndValidate is a no-op"));
    EXPECT_TRUE(LogHas("Start    TZr-style classification/validation of >asm.prt<"));
    EXPECT_TRUE(LogHas("Finished TZr-style classification/validation of >asm.prt<"));
    // A single part check is not supported by the checker stand-in.
    classificator.DoClassifyAndValidate(0);
    EXPECT_EQ(210, g_classifyAbortCode);
    // The log names SetCheckerTZRType, not the method called here. The product answer below needs
    // no checker type, since the part's component already leads to it.
    classificator.SetTZRType(ORV_NXPART_TYPE_PRODUCT);
    EXPECT_TRUE(LogHas("[!ORV_USE_TZR_CHECKER] Cannot use ORVNXPartClassificator::SetCheckerTZRType"));
    EXPECT_EQ(1, classificator.IsProduct());
}

TEST_F(ClassificatorTest, FailingUfCallsReadAsNoDrawingAndNotEnforced)
{
    // Both faults must be in place before the part is opened and typed, or the calls could succeed
    // first and their result be kept.
    nxsim::Simulator::Get().AddFault("* uf-UF_PART_ask_enforce_piece_part 7");
    nxsim::Simulator::Get().AddFault("* uf-UF_OBJ_cycle_objs_in_part 7");
    // The content is picked so that the outcomes differ: piece=1 read properly stands for PART,
    // and component, drawing and view for DRAWING. PRODUCT is left when both calls fail.
    WriteFile(dir_ / "e.prt", std::string("NXSIM-PART 1\npart uid=|units=MM|piece=1\n") + kComp + kDrawing + kView);
    ORVNXPart* part = ORVNXPart::Open((dir_ / "e.prt").c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(nullptr, part);
    // Neither enforced nor a drawing: a root component makes it a product.
    EXPECT_EQ(ORV_NXPART_TYPE_PRODUCT, part->GetBestType());
    EXPECT_TRUE(LogHas("UF_PART_ask_enforce_piece_part( mpPart->GetTag(), &isEnforcedPiecePart )"));
    // The view is still counted although no drawing is found, which gives the same message as a
    // part with views and no drawing.
    EXPECT_TRUE(LogHas("would be NO drawing but it has 1 views"));
}

TEST_F(ClassificatorTest, CopyingAFindingKeepsTheTargetTextWhenTooLong)
{
    // One character more than the longest text that is copied. At 131071 the target keeps
    // "<unknown>" whole, with no cut-off text, while the other fields are still taken over; at
    // 131070 the text is copied.
    std::string longText(131071, 'x');
    // The first value is a made-up address that is just compared, so it must not be dereferenced.
    // The message points into longText, which has to outlive the record.
    ORVNXInvalidationData from{
        reinterpret_cast<void*>(0x1), ORV_NXPART_INVALIDATION_CAUSE_FUNCTION, longText.data(), 42, nullptr, 7, 1};
    // The record holds a bare pointer to its text, so the target's memory belongs to the caller
    // and must be large enough before copying.
    std::vector<char> buffer(ORVNXPartClassificator::kInvalidationMessageBuffer);
    std::strcpy(buffer.data(), "<unknown>");
    ORVNXInvalidationData to{nullptr, ORV_NXPART_INVALIDATION_CAUSE_UNKNOWN, buffer.data(), 0, nullptr, 0, 0};
    ORVNXPartClassificator::CopyInvalidationData(&from, &to);
    EXPECT_STREQ("<unknown>", to.message);
    EXPECT_EQ(from.userData, to.userData);
    EXPECT_EQ(ORV_NXPART_INVALIDATION_CAUSE_FUNCTION, to.cause);
    EXPECT_EQ(42, to.objectTag);
    EXPECT_EQ(7, to.info);
    EXPECT_EQ(1, to.suppressed);
    // from.message is not set again, so this relies on the shortened string keeping its storage,
    // with the new end mark one place earlier.
    longText.resize(131070);
    ORVNXPartClassificator::CopyInvalidationData(&from, &to);
    EXPECT_EQ(131070u, std::strlen(to.message));
    ORVNXPartClassificator::CopyInvalidationData(nullptr, &to); // nothing happens

    ClearLog();
    // A null message is allowed in a dump and printed as a placeholder, as is the faulty object,
    // which has no text in this record either.
    to.message = nullptr;
    ORVNXPartClassificator::DumpInvalidationData(&to, 2);
    EXPECT_TRUE(LogHas("  Category      = >disallowed function detected<"));
    EXPECT_TRUE(LogHas("  Message       = ><Unknown invalidation cause><"));
    EXPECT_TRUE(LogHas("  Faulty object = ><Unknown object/objecttype><"));
}

} // namespace
