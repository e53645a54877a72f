// The exchange framework's export side: format names to exporters, one
// kept exporter per format, selection failures, and the interface defaults.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/strings/OrvStyling.h"
#include "main/OrvExportRegistry.h"
#include "asm/OrvModel.h"
#include "asm/OrvModelList.h"
#include "asm/OrvSpecExport.h"
#include "asm/OrvSpecImport.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Gives every test a fresh registry, an empty model list and a console log that writes into a
// string. Registry, model list, option list and console log are shared by the whole process, so
// each test starts from a reset and hands the real console stream back at the end.
class OrvExportRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvMainTestState::ResetExportRegistry();
        OrvAsmTestState::ResetModelList();
        OrvAsmTestState::ResetModelIds();
        mSavedConsole = smpConsoleLog->GetStream();
        smpConsoleLog->SetStream(&mConsole);
    }
    void TearDown() override
    {
        // The stream must go back before the fixture ends: mConsole is destroyed with it, while
        // the console log lives on.
        smpConsoleLog->SetStream(mSavedConsole);
        OrvMainTestState::ResetExportRegistry();
        OrvAsmTestState::ResetModelList();
        // A test may have registered a list that is local to its body; the pointer is dropped so
        // that the next test does not reach it.
        OrvOptionList::Set(nullptr);
    }
    std::ostringstream mConsole;
    std::ostream* mSavedConsole = nullptr;
};

TEST_F(OrvExportRegistryTest, FormatNamesSelectTheNXExporter)
{
    // The accepted names are two characters long and match NX, in either case, in at least one
    // position: "N_" has the N and " x" the X. "NX2" and "NXP" begin correctly but are too long.
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {{"NX", true},   {"nx", true}, {"Nx", true}, {"N_", true},  {" x", true},
                 {"NX2", false}, {"N", false}, {"", false},  {"NXP", false}};
    for (const auto& c : cases)
    {
        // Get answers an unknown name with null, while the Select functions tested below throw.
        OrvSpecExport* exporter = OrvExportRegistry::Get(c.name);
        EXPECT_EQ(exporter != nullptr, c.accepted) << c.name;
        if (exporter != nullptr)
        {
            EXPECT_EQ(exporter->GetType(), ORV_EXPORT_TYPE_NX) << c.name;
        }
    }
}

TEST_F(OrvExportRegistryTest, OneKeptExporterPerFormatAndUnkeptOnesBelongToTheCaller)
{
    OrvSpecExport* first = OrvExportRegistry::Get("NX");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OrvExportRegistry::Get("nx"), first);

    // CreateExport hands out a separate object that the registry does not keep, so deleting it
    // must leave the kept one in place.
    OrvSpecExport* own = OrvExportRegistry::CreateExport("NX");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(OrvExportRegistry::Get("NX"), first);
    delete own;

    // Kept exporters go with the registry (the sanitizer build sees a leak or a double delete).
    OrvExportRegistry::DestroyInstance();
    // Here first points to a deleted exporter and must not be used. The new one may lie at the
    // same address, so the test asks only that there is one.
    EXPECT_NE(OrvExportRegistry::Get("NX"), nullptr);
}

TEST_F(OrvExportRegistryTest, SelectingAnUnsupportedFormatStopsTheRun)
{
    // The error carries this text without a final line break; the console gets the same text with
    // one.
    const std::string text = "@@ Output format not supported - execution stopped.\n"
                             "@@ Reason: This module does not support the chosen output format.\n"
                             "@@ " +
                             std::string(62, '-');
    // Both selectors have the same signature, so one loop over function pointers covers them.
    for (auto select : {&OrvExportRegistry::SelectExport, &OrvExportRegistry::SelectSecondExport})
    {
        // Emptied for each selector, or the second would pass on the output of the first.
        mConsole.str("");
        try
        {
            select("STEP");
            ADD_FAILURE() << "no OrvError";
        }
        catch (const OrvError& error)
        {
            EXPECT_EQ(error.GetMessage(), text);
        }
        EXPECT_NE(mConsole.str().find(text + "\n"), std::string::npos) << mConsole.str();
    }
    // A failed selection must not leave a half-chosen exporter behind, neither as current nor as
    // second.
    EXPECT_EQ(OrvExportRegistry::GetCurrentExport(), nullptr);
    EXPECT_EQ(OrvExportRegistry::GetSecondExport(), nullptr);
}

TEST_F(OrvExportRegistryTest, CurrentAndSecondExport)
{
    // Both selections lead to the one kept exporter, so current and second may be the same object.
    OrvExportRegistry::SelectExport("NX");
    OrvExportRegistry::SelectSecondExport("nx");
    EXPECT_EQ(OrvExportRegistry::GetCurrentExport(), OrvExportRegistry::Get("NX"));
    EXPECT_EQ(OrvExportRegistry::GetSecondExport(), OrvExportRegistry::Get("NX"));
    // Only a PLMXML second export writes: the NX one is not opened (it would stop the run).
    EXPECT_NO_THROW(OrvExportRegistry::WriteSecondExport());
    OrvMainTestState::ResetSecondExport();
    EXPECT_EQ(OrvExportRegistry::GetSecondExport(), nullptr);
    EXPECT_NO_THROW(OrvExportRegistry::WriteSecondExport());
}

TEST_F(OrvExportRegistryTest, NXCopyNameGivesACopyTheCallerOwns)
{
    OrvSpecExport* exporter = OrvExportRegistry::Get("NX");
    const char* copy = exporter->CopyName("abc");
    EXPECT_STREQ(copy, "abc");
    // The copy is an array, so it takes delete[]. RecordingExport below returns the name it was
    // given instead, which must not be deleted.
    delete[] copy;
}

// An exporter that records the materials it is asked to write.
class RecordingExport : public OrvSpecExport
{
public:
    // The overrides do as little as possible, so that what the tests see comes from the base
    // class: OutOpen reports 1 without opening anything, and the two reference calls pass straight
    // on to the base. OutMaterial alone keeps its arguments, color and flag at the same index.
    OrvExportType GetType() override { return ORV_EXPORT_TYPE_UNKNOWN; }
    const char* CopyName(const char* name) override { return name; }
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override {}
    void Initialize() override {}
    int OutOpen(AsmNode*, const std::string&) override { return 1; }
    void OutAddRefBegin(AsmLink* link) override { OrvSpecExport::OutAddRefBegin(link); }
    void OutAddRefEnd(AsmLink* link) override { OrvSpecExport::OutAddRefEnd(link); }
    void OutMaterial(COLOR color, bool flag) override
    {
        mColors.push_back(color);
        mFlags.push_back(flag);
    }
    std::vector<COLOR> mColors;
    std::vector<bool> mFlags;
};

TEST_F(OrvExportRegistryTest, InterfaceDefaultsAndTypeNames)
{
    RecordingExport exporter;
    EXPECT_EQ(exporter.PerformDirectProcessing("anything"), -9999);
    EXPECT_EQ(exporter.IsPrefixed(), 0);
    EXPECT_EQ(exporter.GetDefLabel("x"), "");
    EXPECT_EQ(exporter.GetWriteAsmFile(), write_asm_file_none);
    EXPECT_FALSE(exporter.SupportsFeature(ORV_EXPORT_FEATURE_NONE));
    EXPECT_TRUE(exporter.GetWriteToDisk());
    // No option list is registered in this test, and the mode is then 6, the same as for CC6 in
    // the next test.
    EXPECT_EQ(exporter.GetAsmMapMode(), 6);

    EXPECT_EQ(OrvSpecExport::GetName(26), "Unknown");
    EXPECT_EQ(OrvSpecExport::GetName(14), "PLMXML");
    EXPECT_EQ(OrvSpecExport::GetName(3), "CATIA V5");
    EXPECT_EQ(OrvSpecExport::GetName(4), "Unknown");
    // Import and export number their formats separately: PLMXML is 14 for export and 16 for
    // import.
    EXPECT_EQ(OrvSpecImport::GetName(18), "Unknown");
    EXPECT_EQ(OrvSpecImport::GetName(19), "Unknown");
    EXPECT_EQ(OrvSpecImport::GetName(17), "QLN");
    EXPECT_EQ(OrvSpecImport::GetName(16), "PLMXML");
}

TEST_F(OrvExportRegistryTest, AsmMapOptionSetsTheMappingModeOfNewExporters)
{
    OrvOptionListImpl options;
    OrvOptionList::Set(&options);
    for (const auto& [value, mode] : std::vector<std::pair<std::string, int>>{{"CC1", 1}, {"CC2", 2}, {"CC6", 6}})
    {
        options.GetOption("AsmMap")->SetValue(value);
        // Built after the option is set and anew for each value, since the test is about the mode
        // an exporter starts with.
        RecordingExport exporter;
        EXPECT_EQ(exporter.GetAsmMapMode(), mode) << value;
    }
}

TEST_F(OrvExportRegistryTest, StylingComesFromTheCurrentModel)
{
    RecordingExport exporter;
    // Without a current model there is no styling, and emitting one must write nothing rather than
    // fail.
    EXPECT_FALSE(exporter.HasStyling(5));
    exporter.EmitStyling(5);
    EXPECT_TRUE(exporter.mColors.empty());

    OrvModel* model = OrvModelList::GetInstance()->AddModel(1, "m");
    COLOR red;
    red.red = 1.0f;
    OrvStyling styling("paint", red);
    model->AddStyling(5, &styling);
    EXPECT_FALSE(exporter.HasStyling(5)); // not current yet
    ASSERT_TRUE(OrvModelList::GetInstance()->SetCurrentModel("m"));
    EXPECT_TRUE(exporter.HasStyling(5));
    EXPECT_FALSE(exporter.HasStyling(6));
    // Number 6 has no styling and must add nothing, so the single color recorded afterwards can
    // only come from number 5.
    exporter.EmitStyling(6);
    exporter.EmitStyling(5);
    ASSERT_EQ(exporter.mColors.size(), 1u);
    EXPECT_EQ(exporter.mColors[0], red);
    EXPECT_FALSE(exporter.mFlags[0]);
}

} // namespace
