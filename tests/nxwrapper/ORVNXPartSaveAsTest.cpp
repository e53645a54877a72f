// Saving a part under a new file name: the new name stays in the part's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NxWrapperTestSupport.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

// Checks that saving a part under a new name takes a bare file name and ends in an abort for an
// empty name, for ".." and for names with a directory in them. The fixture installs a callback
// that turns the wrapper's abort into a C++ exception, so a refused save unwinds into the test,
// which reads code and message from it. Both tests start from a.prt in a work folder one level
// below the temporary directory.
struct SaveAsAbort
{
    std::string message;
    int returnCode;
};

void ThrowAbort(const char* message, int returnCode)
{
    // A null message becomes empty text, since a std::string must not be built from a null
    // pointer.
    throw SaveAsAbort{message ? message : "", returnCode};
}

class ORVNXPartSaveAsTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowAbort);
        ASSERT_FALSE(mTemp.Path().empty());
        // The extra level gives "../escaped.prt" a target inside the temporary directory, where
        // the test can look for it.
        mDir = mTemp.Path() + "/work";
        std::filesystem::create_directory(mDir);
        nxwrappertest::WritePart(mDir + "/a.prt");
    }
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
        WrapperTest::TearDown();
    }
    ORVNXPart* OpenA()
    {
        return ORVNXPart::Open((mDir + "/a.prt").c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                               nullptr, ORV_NXPART_TYPE_UNDEFINED);
    }

    nxwrappertest::TempDir mTemp;
    std::string mDir;
};

TEST_F(ORVNXPartSaveAsTest, WritesTheNewNameBesideThePart)
{
    ORVNXPart* part = OpenA();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->SaveAs("b.prt"), 0);
    EXPECT_TRUE(std::filesystem::exists(mDir + "/b.prt"));
    EXPECT_TRUE(std::filesystem::exists(mDir + "/a.prt"));
}

TEST_F(ORVNXPartSaveAsTest, RefusesNamesThatLeaveTheFolder)
{
    for (const std::string name : {"../escaped.prt", "sub/b.prt", "sub\\b.prt", "..", "", "/tmp/abs.prt"})
    {
        ORVNXPart* part = OpenA();
        ASSERT_NE(part, nullptr);
        bool aborted = false;
        try
        {
            part->SaveAs(name);
        }
        catch (const SaveAsAbort& abort)
        {
            aborted = true;
            EXPECT_EQ(abort.returnCode, 210) << name;
            EXPECT_NE(abort.message.find("SaveAs needs a file name without directory"), std::string::npos) << name;
        }
        EXPECT_TRUE(aborted) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/escaped.prt"));
    EXPECT_FALSE(std::filesystem::exists(mDir + "/sub"));
}

} // namespace
