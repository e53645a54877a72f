/*
 * Checks the factory that creates text files and records them in a registry, and the step that
 * zips what was created. CreateFile fills the registry and ZipCreatedFiles works on the files made
 * so far, so the order of calls matters. Both go through one singleton, which is reset around each
 * test.
 */
#include "base/system/OrvFileFactory.h"

#include "OrvFileTestSupport.h"
#include "base/strings/OrvError.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{
using orvtest::FileToolsTest;

class OrvFileFactoryTest : public FileToolsTest
{
protected:
    // The base fixture goes up first and comes down last, so the factory is reset while the hooks
    // and the scratch directory still exist.
    void SetUp() override
    {
        FileToolsTest::SetUp();
        OrvSystemTestState::ResetFileFactory();
    }
    void TearDown() override
    {
        OrvSystemTestState::ResetFileFactory();
        FileToolsTest::TearDown();
    }

    static ORV_FILE_CHARACTERISTICS Text(const std::string& contents, const std::string& description = "TBSV XML file")
    {
        ORV_FILE_CHARACTERISTICS c;
        c.category = 2;
        c.subcategory = 10;
        c.description = description;
        c.textContents = contents;
        return c;
    }
};

TEST_F(OrvFileFactoryTest, CreateFile)
{
    OrvFileFactory* factory = OrvFileFactory::GetInstance();
    // The stored file ends in a newline that the given text lacks.
    EXPECT_EQ(factory->CreateFile(Path("tb.xml"), Text("<a/>")), 0);
    EXPECT_EQ(Read(Path("tb.xml")), "<a/>\n");
    EXPECT_EQ(factory->GetRegistry().size(), 1u);

    // The same file under another spelling exists already and stays as it is.
    EXPECT_EQ(factory->CreateFile(mDir + "//./tb.xml", Text("other")), 1);
    EXPECT_EQ(Read(Path("tb.xml")), "<a/>\n");
    EXPECT_TRUE(Logged("OrvFileFactory::CreateFile - file already exists: " + Path("tb.xml")));

    // The codes are 0 for created, 1 for already there and 2 for not creatable, here for want of
    // the folder. The registry stays at 1 entry after both refusals.
    EXPECT_EQ(factory->CreateFile(Path("nodir/x.xml"), Text("x")), 2);
    EXPECT_EQ(factory->GetRegistry().size(), 1u);

    ORV_FILE_CHARACTERISTICS binary = Text("x");
    binary.category = 1;
    // A category other than the text one used above, here 1, ends in an exception and not in a
    // return code.
    EXPECT_THROW(factory->CreateFile(Path("bin.dat"), binary), OrvError);
}

TEST_F(OrvFileFactoryTest, ZipOnlyInCustomerModeOne)
{
    mHooks->SetWorkingDir(mDir);
    OrvFileFactory* factory = OrvFileFactory::GetInstance();
    factory->ZipCreatedFiles(nullptr, "all.zip");
    EXPECT_EQ(Log(), "");
    mHooks->SetCustMode(1);
    factory->ZipCreatedFiles(nullptr, "all.zip");
    EXPECT_TRUE(Logged("No need  to zip all (0) newly created file(s) to >all.zip<"));
    EXPECT_FALSE(Exists(Path("all.zip")));

    ASSERT_EQ(factory->CreateFile(Path("a.xml"), Text("a", "")), 0);
    Write(Path("all.zip"), "stale");
    // A zip that fails leaves the archive there as it was.
    mOptions->Set("QuorelZipTool", "false");
    EXPECT_THROW(factory->ZipCreatedFiles(nullptr, "all.zip"), OrvError);
    EXPECT_EQ(Read(Path("all.zip")), "stale");
    // From here on the test needs a zip program on the machine.
    mOptions->Set("QuorelZipTool", "zip");
    factory->ZipCreatedFiles(nullptr, "all.zip");
    EXPECT_TRUE(Logged("all.zip already exists, replacing"));
    EXPECT_TRUE(Exists(Path("all.zip")));
    EXPECT_NE(Read(Path("all.zip")), "stale");
    EXPECT_TRUE(Exists(Path("a.xml")));
}
} // namespace
