// The after-line dump saves through the registry's NX exporter once the
// program's hooks are installed.

#include "base/strings/OrvHooks.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvInstallHooks.h"
#include "tests/nxtools/OrvNXExportTestSupport.h"
#include "tests/support/OrvMainTestState.h"

namespace
{

// Puts the program's own hook table in place around the test, so that the after-line dump reaches
// the registry's exporter. The earlier table waits in mSaved and goes back before the base fixture
// tears down.
class OrvNXExportSaveAllTest : public OrvNXExportTest
{
protected:
    void SetUp() override
    {
        OrvNXExportTest::SetUp();
        OrvMainTestState::ResetExportRegistry();
        mSaved = OrvHooks::Installed();
        OrvInstallHooks();
    }
    void TearDown() override
    {
        OrvHooks::Installed() = mSaved;
        OrvMainTestState::ResetExportRegistry();
        OrvNXExportTest::TearDown();
    }

    OrvHooks::Table mSaved;
};

TEST_F(OrvNXExportSaveAllTest, SaveAllHookSavesThroughTheRegistrysExporter)
{
    ThreeParts();
    // The 7 in the option picks the call: ProcessAfterLineDump(6) saves nothing,
    // ProcessAfterLineDump(7) saves all.
    SetOption("QuorelProcessAfterLineDump", "(SAVEALL::7)");
    OrvQuorel::ProcessAfterLineDump(6);
    EXPECT_TRUE(SavedInOrder().empty());
    OrvQuorel::ProcessAfterLineDump(7);
    EXPECT_EQ(SavedInOrder(), (std::vector<std::string>{"sheet.prt", "asm.prt", "geo.prt"}));
}

} // namespace
