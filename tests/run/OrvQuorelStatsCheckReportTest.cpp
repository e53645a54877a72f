// The check report of a reverse run: the recorded inconsistencies of
// products and NX parts by category, by document and by part number.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvProcessStatus.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

OrvQuorelStats::NameList PartNumbersOf(const std::string& file)
{
    if (file == "top.prt" || file == "sub.prt")
        return {"TOP-1"};
    return {};
}

class OrvCheckReportTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
        OrvQuorelStats::Reset();
        OrvQuorelStats::SetPartNumberSource(&PartNumbersOf);
        SetOption("OutFile", mDir.Path() + "/out.qln");
        AsmNode* root = Append(new AsmNode(mDir.Path() + "/top.prt", 0), "TOP-1");
        root->SetMetaDataEncoding(1);
        root->SetProductLabel("Top assembly");
    }
    void TearDown() override
    {
        OrvQuorelStats::Reset();
        OrvProcessStatus::GetInstance()->Reset();
        AsmTest::TearDown();
    }
    std::string File(const std::string& name) const
    {
        const std::string path = mDir.Path() + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    void Record(const std::string& name, QUOR_STATS_TYPE value, const std::string& detail = "")
    {
        OrvQuorelStats::AddStats(File(name), value, detail.empty() ? nullptr : &detail);
    }
    std::string Report() const
    {
        std::ifstream in(mDir.Path() + "/Sarnic_top.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TempDir mDir;
};

TEST_F(OrvCheckReportTest, ListsProductsAndPartsByCategoryDocumentAndPartNumber)
{
    for (const char* detail : {"a", "b.CATPart", "x.CATProduct", "a"})
        Record("top.prt", QUOR_STATS_ATTR_CHANGED, detail);
    Record("top.prt", QUOR_STATS_C_STRUCT_HAS_FLEXIBLE);
    Record("sub.prt", QUOR_STATS_ATTR_CHANGED, "c");
    Record("LOUD.PRT", QUOR_STATS_ATTR_CHANGED, "d"); // upper-case ending: not reported
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    const std::string equals(80, '='), hyphens(80, '-');
    const std::string changed = OrvQuorelStats::GetValueText(QUOR_STATS_ATTR_CHANGED, 0);
    const std::string flexible = OrvQuorelStats::GetValueText(QUOR_STATS_C_STRUCT_HAS_FLEXIBLE, 0);

    EXPECT_EQ(report.rfind(equals +
                               "\nSarnic report for: \nPart Number        : TOP-1\n"
                               "Part Nomenclature  : Top assembly\n" +
                               hyphens + "\nReport User        : ",
                           0),
              0u)
        << report;
    // Details: products first, then parts, then the rest; repeats once.
    EXPECT_NE(report.find(hyphens + "\n" + changed + "\n" + hyphens +
                          "\n  sub.prt - List of changed attributes:\n    c\n\n"
                          "  top.prt - List of changed attributes:\n    x.CATProduct\n    b.CATPart\n    a\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Inconsistencies for document top.prt\n" + hyphens + "\n  " + changed +
                          "\n        List of changed attributes:\n          x.CATProduct\n"),
              std::string::npos)
        << report;
    // 53 stands twice in the category group: twice in each section.
    EXPECT_EQ(Count(report, flexible), 4u) << report;
    EXPECT_EQ(report.find("LOUD.PRT"), std::string::npos);
    // One part number over two files: the second row has an empty cell.
    EXPECT_NE(report.find("Part Number      Code Description        Document (+affected links)\n" + hyphens +
                          "\nTOP-1            "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(std::string(17, ' ') + std::string(63, '-') + "\n" + std::string(16, ' ') + " "),
              std::string::npos);
    EXPECT_TRUE(report.ends_with(equals + "\nSarnic - end of report \n" + equals + "\n")) << report;
    EXPECT_NE(Log().find("Writing report file " + mDir.Path() + "/Sarnic_top.txt"), std::string::npos);
}

TEST_F(OrvCheckReportTest, WithoutRecordsOnlyTheHeadingsAreWritten)
{
    OrvQuorelStats::WriteCheckReport();
    const std::string report = Report();
    for (const char* heading :
         {"INCONSISTENCIES BY CATEGORY", "INCONSISTENCIES BY DOCUMENT", "ADDITIONAL INFORMATIONS", "SUMMARY"})
        EXPECT_EQ(Count(report, heading), 1u) << heading;
    EXPECT_EQ(report.find("Inconsistencies for document"), std::string::npos);
    EXPECT_NE(report.find("SUMMARY\n" + std::string(80, '=') +
                          "\nPart Number      Code Description        Document (+affected links)\n" +
                          std::string(80, '=') + "\nSarnic - end of report "),
              std::string::npos)
        << report;
}

} // namespace
