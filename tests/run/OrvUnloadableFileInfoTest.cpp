// Why NX could not load a file, and a hex summary of a small non-part file.

#include <fstream>
#include <string>

#include "nxwrapper/ORVNXObjectManager.h"
#include "run/OrvQuorelUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

class OrvUnloadableFileInfoTest : public AsmTest
{
protected:
    // The unloadable parts are recorded in a singleton, so they would still be known to the next
    // test without this clean-up.
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        AsmTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& contents) const
    {
        const std::string path = mDir.Path() + "/" + name;
        std::ofstream(path) << contents;
        return path;
    }
    TempDir mDir;
};

TEST_F(OrvUnloadableFileInfoTest, ReportsTheReasonAndShowsSmallNonPartFiles)
{
    // The text has 26 bytes with its line end, and its first 8 are the word "password", which
    // gives the hex values 70 to 64 expected below. The word "hunter2" starts at byte 10, beyond
    // what is shown.
    const std::string text = Write("notes.prt", "password=hunter2 and more\n");
    // With 6001 bytes this file is over the limit for the hex summary, so only its reason is
    // reported.
    const std::string big = Write("big.prt", std::string(6000, 'x') + "\n");
    const std::string locked = Write("locked.prt", "x\n");
    const std::string fine = Write("fine.prt", "x\n");
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    manager.AddUnloadablePart(text, "Not a part file");
    manager.AddUnloadablePart(big, "Not a part file");
    // An empty reason still counts as unloadable: the file is reported, with a fixed text in place
    // of the reason.
    manager.AddUnloadablePart(locked, "");

    for (const std::string& path : {text, big, locked, fine})
        OrvQuorelUtils::DumpUnloadableFileInfo(path);
    const std::string log = Log();
    EXPECT_NE(log.find("notes.prt cannot be loaded, NX tells us: \"Not a part file\""), std::string::npos) << log;
    // Size and leading bytes in hex only: the content itself never reaches the log.
    EXPECT_NE(log.find("[CONTENTS OF UNLOADABLE FILE] size 26 bytes, first 8 bytes: 70 61 73 73 77 6f 72 64"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find("big.prt cannot be loaded"), std::string::npos);
    EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos); // too big to show
    EXPECT_NE(log.find("locked.prt cannot be loaded, NX tells us: <unfortunately NOTHING...>"), std::string::npos);
    // This file exists but was never added as unloadable, so the dump must stay silent about it.
    EXPECT_EQ(log.find("fine.prt"), std::string::npos);
}

} // namespace
