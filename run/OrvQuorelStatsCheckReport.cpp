// The check report: every inconsistency the store recorded for the converted
// structure, by category, by document, as additional information and as a
// summary by part number, in "Sarnic_<root>.txt" beside the output file.
#include <algorithm>
#include <fstream>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "run/OrvQuorelStats.h"

namespace
{
using NameList = OrvQuorelStats::NameList;

const std::string kEquals(80, '=');
const std::string kHyphens(80, '-');

// Only products and NX parts are reported.
bool Reported(const std::string& name)
{
    return OrvStringTools::EndsWith(name, "CATProduct") || OrvStringTools::EndsWith(name, "prt");
}

std::string Pad(const std::string& text, int width)
{
    return OrvStringTools::FillUp(text, width, false, ' ');
}

class CheckReport
{
public:
    explicit CheckReport(std::ostream& out) : mOut(out) {}

    void Header(AsmNode* root)
    {
        if (root == nullptr)
            return;
        Line(kEquals);
        Line("Sarnic report for: ");
        Labelled("Part Number        : ", root->GetProductIdentifier());
        Labelled("Part Nomenclature  : ", root->GetProductLabel());
        Labelled("Part Revision      : ", root->GetProductRevision());
        Line(kHyphens);
        Labelled("Report User        : ", OrvSystemTools::GetLoginName());
        const char* stamp = OrvSystemTools::TimeStamp();
        Labelled("Report Date        : ", stamp != nullptr ? stamp : "");
        Line(kEquals);
        Line("");
    }

    void Sections()
    {
        Heading("INCONSISTENCIES BY CATEGORY");
        for (QUOR_STATS_TYPE value : OrvQuorelStats::GetCategoryGroup())
            Category(value);
        Line("");
        Heading("INCONSISTENCIES BY DOCUMENT");
        for (const auto& [name, stats] : OrvQuorelStats::GetFileStatsMap())
            if (Reported(name))
                Document(name);
        Line("");
        Heading("ADDITIONAL INFORMATIONS");
        for (QUOR_STATS_TYPE value : OrvQuorelStats::GetInformationGroup())
            Category(value);
        Line("");
        Heading("SUMMARY");
        Summary();
    }

    void End()
    {
        Line(kEquals);
        Line("Sarnic - end of report ");
        Line(kEquals);
    }

private:
    void Line(const std::string& text) { mOut << text << "\n"; }
    void Labelled(const std::string& label, const std::string& value)
    {
        if (!value.empty())
            Line(label + value);
    }
    void Heading(const std::string& title)
    {
        Line(kEquals);
        Line(title);
        Line(kEquals);
    }

    static bool CountsFor(QUOR_STATS_TYPE value, const std::string& name)
    {
        return OrvQuorelStats::MatchStats(value, &name).size() == 1;
    }

    void Category(QUOR_STATS_TYPE value)
    {
        NameList names = OrvQuorelStats::MatchStats(value);
        names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !Reported(n); }),
                    names.end());
        if (names.empty())
            return;
        Line(kHyphens);
        Line(OrvQuorelStats::GetValueText(value, 0));
        Line(kHyphens);
        const std::string heading = OrvQuorelStats::GetSublistHeader(value);
        for (const std::string& name : names)
        {
            if (heading.empty())
            {
                Line("  " + name);
                continue;
            }
            Line("  " + name + " - " + heading);
            Sublist(name, value, 4, false, "");
            Line("");
        }
    }

    // Products first, then parts, then V4 models, then the rest; each group
    // sorted and without repeats.
    void Sublist(const std::string& name, QUOR_STATS_TYPE value, int indent, bool onlyListedKinds,
                 const std::string& prefix)
    {
        const int type = OrvQuorelStats::GetSublistType(value);
        if (onlyListedKinds && type != 2 && type != 3 && type != 4)
            return;
        NameList texts = OrvQuorelStats::GetSublist(name, value);
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        static const char* const kPasses[] = {"CATProduct", "CATPart", "model"};
        const auto pass = [](const std::string& text)
        {
            for (int i = 0; i < 3; ++i)
                if (OrvStringTools::EndsWith(text, kPasses[i]))
                    return i;
            return 3;
        };
        std::stable_sort(texts.begin(), texts.end(),
                         [&pass](const std::string& a, const std::string& b) { return pass(a) < pass(b); });
        for (const std::string& text : texts)
            Line(std::string(static_cast<size_t>(indent), ' ') + prefix + text);
    }

    void Document(const std::string& name)
    {
        bool first = true;
        for (QUOR_STATS_TYPE value : OrvQuorelStats::GetCategoryGroup())
        {
            if (!CountsFor(value, name))
                continue;
            if (first)
            {
                Line(kHyphens);
                Line("Inconsistencies for document " + name);
                Line(kHyphens);
                first = false;
            }
            Line("  " + OrvQuorelStats::GetValueText(value, 0));
            Line(std::string(8, ' ') + OrvQuorelStats::GetSublistHeader(value));
            Sublist(name, value, 10, false, "");
        }
    }

    void Summary()
    {
        Line(Pad("Part Number", 16) + " " + Pad("Code", 4) + " " + Pad("Description", 18) + " " +
             Pad("Document (+affected links)", 24));
        for (const auto& [partNumber, names] : OrvQuorelStats::GetPartNumberMap())
        {
            bool firstRow = true;
            for (const std::string& name : names)
                if (Reported(name))
                    SummaryRows(partNumber, name, firstRow);
        }
    }

    void SummaryRows(const std::string& partNumber, const std::string& name, bool& firstRow)
    {
        for (QUOR_STATS_TYPE value : OrvQuorelStats::GetCategoryGroup())
        {
            if (!CountsFor(value, name))
                continue;
            std::string cell;
            if (firstRow)
            {
                Line(kHyphens);
                cell = partNumber;
                firstRow = false;
            }
            else
                Line(std::string(17, ' ') + std::string(63, '-'));
            Line(Pad(cell, 16) + " " + Pad(OrvQuorelStats::GetValueText(value, 2), 4) + " " +
                 Pad(OrvQuorelStats::GetValueText(value, 1), 18) + " " + Pad(name, 24));
            Sublist(name, value, 41, true, "|___");
        }
    }

    std::ostream& mOut;
};
} // namespace

void OrvQuorelStats::WriteCheckReport()
{
    BuildPartNumberMap();
    AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
    // Without a root the report has no name and nothing to head it.
    if (root == nullptr)
        return;
    std::string name = root->GetExternalName();
    OrvFileTools::RemoveExtension(name);
    const std::string path = OrvFolderTools::GetOutFileDir() + "Sarnic_" + name + ".txt";
    static std::ofstream stream;
    if (GetCheckReportStream() == nullptr)
        SetCheckReportStream(&stream);
    std::ofstream* out = GetCheckReportStream();
    if (!out->is_open())
        out->open(path, std::ios::out | std::ios::trunc);
    CheckReport report(*out);
    report.Header(root);
    report.Sections();
    report.End();
    OrvQuorel::Output("Writing report file " + path, "", ORV_OUT_INFO);
    out->close();
}
