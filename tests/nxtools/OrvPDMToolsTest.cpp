// Revision texts and send-to renames through a temporary name.

#include <map>
#include <string>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvPDMTools.h"
#include "tests/base/log/LogTestFixture.h"

namespace
{
class OrvPDMToolsTest : public LogTest
{
protected:
    // Counts matches in everything logged since the test began. The search resumes one character
    // after each hit, so overlapping matches count too: "aa" is found twice in "aaa".
    int Count(const std::string& text) const
    {
        const std::string log = mFile.str();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(OrvPDMToolsTest, ConvertRevisionWritesTheMinorWithTwoDigits)
{
    // The comma becomes a dot and a single digit after it gets a leading zero; longer minors are
    // not cut, and text behind the number is kept. Without a digit after the comma only the dot
    // changes. "1.2" and "A 1,2", with its blank ahead of the comma, come back as they are.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"A,1", "A.01"},   {"A,12", "A.12"}, {"A,123", "A.123"}, {"A,1 in work", "A.01 in work"},
                 {"A", "A"},        {"A, x", "A. x"}, {"1.2", "1.2"},     {"", ""},
                 {"A 1,2", "A 1,2"}};
    for (const auto& c : cases)
        EXPECT_EQ(OrvPDMTools::ConvertRevision(c.in), c.out) << c.in;
}

TEST_F(OrvPDMToolsTest, SendToConflictsAreReportedAndRegistered)
{
    const std::string dir = TempDir();
    // Source and target differ by more than case and no target is also a source, so the result is
    // 0.
    const std::map<std::string, std::string> plain = {{dir + "/c.prt", dir + "/d.prt"}};
    EXPECT_EQ(OrvPDMTools::CheckSendToConflicts(plain), 0);

    const std::map<std::string, std::string> casing = {{dir + "/a.prt", dir + "/A.prt"}};
    EXPECT_EQ(OrvPDMTools::CheckSendToConflicts(casing), 1);
    EXPECT_EQ(Count("SendTo src/tgt name conflict, >a.prt< and >A.prt< only differ in 'case sensitivity'"), 1)
        << mFile.str();
    EXPECT_EQ(Count("Perform SendTo in two steps X->TMP / TMP->Y !"), 1);

    // b is the target of one entry and the source of another.
    const std::map<std::string, std::string> chain = {{dir + "/a.prt", dir + "/b.prt"},
                                                      {dir + "/b.prt", dir + "/c.prt"}};
    EXPECT_EQ(OrvPDMTools::CheckSendToConflicts(chain), 1);
    EXPECT_EQ(Count("SendTo src/tgt name conflict, b.prt is source and target!"), 1);
    // Candidates are registered under the bare file name, without the folder.
    EXPECT_EQ(OrvRunState::GetConflictCandidates().count("b.prt"), 1u);
    EXPECT_EQ(OrvRunState::GetConflictCandidates().count("a.prt"), 1u);
}

// The last argument picks the step: 1 maps each source to a temporary name, 0 maps the temporary
// names to the final ones. The map is rewritten in place, and the second call needs it as the
// first one left it, because the temporary targets become the new sources.
TEST_F(OrvPDMToolsTest, TwoStepsGoThroughTheTemporaryName)
{
    const std::string dir = TempDir();
    std::map<std::string, std::string> map = {{dir + "/x.prt", dir + "/y.prt"}, {dir + "/p.prt", dir + "/q"}};
    const std::string root = OrvPDMTools::ModifyMap(dir + "/x.prt", map, 1);
    // The suffix goes in front of the extension, so the file remains a .prt; "q" has no extension
    // and gets it at the end.
    const std::string temp = dir + "/y___TEMP_ORV_SENDTO_FILENAME.prt";
    EXPECT_EQ(root, temp);
    const std::map<std::string, std::string> first = {{dir + "/x.prt", temp},
                                                      {dir + "/p.prt", dir + "/q___TEMP_ORV_SENDTO_FILENAME"}};
    EXPECT_EQ(map, first);
    // Each step names the root by its name before the first one.
    EXPECT_EQ(OrvPDMTools::ModifyMap(dir + "/x.prt", map, 0), dir + "/y.prt");
    const std::map<std::string, std::string> second = {{temp, dir + "/y.prt"},
                                                       {dir + "/q___TEMP_ORV_SENDTO_FILENAME", dir + "/q"}};
    EXPECT_EQ(map, second);
    // Without the trace no plain trace line is written.
    EXPECT_EQ(Count("ModifyMap"), 0);
}
} // namespace
