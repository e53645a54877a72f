// The rename report of a global rename.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

using RenamedFilesReportTest = AsmTest;

TEST_F(RenamedFilesReportTest, AnEmptyMapRenamedNothing)
{
    // This test sets no QuorelRenameMethod and the report then says Smart; the next test sets one
    // and finds that name in its place.
    OrvQuorelStats::DumpRenamedFiles("/w/a.prt", {}, "", "");
    EXPECT_NE(FileLog().find("Smart(a.prt) has renamed no files"), std::string::npos) << FileLog();
    EXPECT_EQ(FileLog().find("processed the following"), std::string::npos);
}

TEST_F(RenamedFilesReportTest, PairsInTheirDirectoryFormAndTheListFile)
{
    TempDir temp;
    const std::string list = temp.Path() + "/renamed.txt";
    SetOption("QuorelRenameMethod", "UF_Clone");
    // The last argument names x.prt, a pair that is still reported in the log but kept out of the
    // list file. The pair same.prt maps to itself and must show up in neither.
    OrvQuorelStats::DumpRenamedFiles("/data/w/top.prt",
                                     {{"/data/w/a.prt", "a2.prt"},
                                      {"/data/w/b.prt", "/other/b2.prt"},
                                      {"/data/w/same.prt", "/data/w/same.prt"},
                                      {"/data/w/x.prt", "x2.prt"}},
                                     list, "/data/w/x.prt");
    const std::string log = FileLog();
    EXPECT_NE(log.find("UF_Clone(top.prt) processed the following file(s):"), std::string::npos) << log;
    // Beside each other: names only, the first with the folder it lies in.
    EXPECT_NE(log.find("    a.prt\n"), std::string::npos);
    // The new name is padded to 27 columns, 6 for a2.prt and 21 blanks, before the folder note.
    EXPECT_NE(log.find(" -> a2.prt" + std::string(21, ' ') + " [within .../w]"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> x2.prt" + std::string(21, ' ') + "\n"), std::string::npos) << log;
    // Elsewhere: whole paths, the new one right-aligned.
    EXPECT_NE(log.find(" -> " + std::string(74 - 13, ' ') + "/other/b2.prt"), std::string::npos) << log;
    EXPECT_EQ(log.find("same.prt"), std::string::npos);
    std::ifstream in(list);
    std::ostringstream text;
    text << in.rdbuf();
    // The whole text is compared, so it also proves that two of the four pairs are absent. The new
    // name is written as the map gives it, bare or with its path.
    EXPECT_EQ(text.str(), "/data/w/a.prt|a2.prt\n/data/w/b.prt|/other/b2.prt\n");
}

} // namespace
