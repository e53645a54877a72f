// The transientification step of the NX export as the driver installs it.

#include "nxtools/OrvNXScanServices.h"
#include "tests/asm/AsmTestSupport.h"

namespace
{

class OrvQuorelServicesNXExportTest : public AsmTest
{
protected:
    void TearDown() override
    {
        OrvNXScanServices::Reset();
        AsmTest::TearDown();
    }
};

TEST_F(OrvQuorelServicesNXExportTest, TransientificationWithoutASubProcessIsAFailure)
{
    OrvQuorel::InstallStructureServices();
    // This program runs no sub-processes: the parts would stay persistent,
    // so the step must not report success.
    EXPECT_NE(OrvNXScanServices::Get().runTrsfcnSubprocess(), 0);
    EXPECT_NE(FileLog().find("No subprocess ran the 'transientification'"), std::string::npos) << FileLog();
}
} // namespace
