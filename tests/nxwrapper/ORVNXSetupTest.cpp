/*
 * Drives the NX UF start through ORVNXSetup and checks that its result shows up both as a return
 * code and in the flag IsUFInitialized reads. Faults are added to the simulator before the start,
 * so one and the same call can succeed, return a code or throw. The last test pins the fixed
 * answers of two further entry points.
 */
#include "nxwrapper/ORVNXSetup.h"

#include "NxWrapperTestSupport.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXSetupTest : public WrapperTest
{
};

TEST_F(ORVNXSetupTest, UFStartSucceeds)
{
    ORVNXSysUtils_SetLogLevel(4);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 0);
    EXPECT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 1);
    // A repeated start returns 0 as well and leaves the flag at 1.
    EXPECT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ORVNXSetupTest, UFStartFails)
{
    // times=1 spends the fault on the first start, so the second one below can succeed.
    nxsim::Simulator::Get().AddFault("* uf-UF_initialize 949 times=1");
    EXPECT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 949);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 0);
    // A later successful start sets the flag.
    EXPECT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 0);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 1);
}

TEST_F(ORVNXSetupTest, AnExceptionDuringTheStartIsReported)
{
    nxsim::Simulator::Get().AddFault("* uf-init-throws \"no licence\"");
    // The exception does not escape: it turns into return code 1, and its text reaches the log.
    EXPECT_EQ(ORVNXSetup::UFInitialize(0, nullptr), 1);
    EXPECT_EQ(ORVNXSetup::IsUFInitialized(), 0);
    EXPECT_TRUE(HasLine("@@ WARNING!: Failure from UF_initialize"));
    EXPECT_TRUE(HasLine("@@ WARNING!: Last NXOpen error message = >no licence<"));
}

TEST_F(ORVNXSetupTest, CheckerEntryPointsGiveFixedAnswers)
{
    EXPECT_EQ(ORVNXSetup::TZrInitialize(1), 0);
    char first[256] = "old";
    char second[256] = "old";
    char* a = first;
    char* b = second;
    ORVNXSetup::GetTZrVersion(a, b);
    EXPECT_STREQ(first, "<none>");
    // The escaped question marks keep the compiler from reading a trigraph; the text is three
    // plain ones.
    EXPECT_STREQ(second, "<?\?\?>");
    EXPECT_TRUE(Lines().empty());
}

} // namespace
