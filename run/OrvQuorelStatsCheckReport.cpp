// The check report: every inconsistency the store recorded for the converted
// structure, by category, by document, as additional information and as a
// summary by part number, in "Sarnic_<root>.txt" beside the output file.
#include <algorithm>
#include <string>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"
#include "run/OrvQuorelStats.h"

namespace
{
// Writes the report through one stream that the store holds for the time of the writing.
// WriteCheckReport builds the part number map, names the file after the root node and hands
// OrvFilePort a callback; the callback sets the stream and runs header, sections and end in that
// order. The section methods take no stream, so they depend on the callback having set it.
// Categories, documents and summary rows all end in DumpSublist, which orders the detail texts.
const std::string kEquals(80, '=');
const std::string kHyphens(80, '-');

// Only products and NX parts are reported.
bool Reported(const std::string& name)
{
    // The suffixes are tested without their dot. CATPart files fall out here, yet a CATPart named
    // in a detail text is still printed, as DumpSublist does not ask this filter.
    return OrvStringTools::EndsWith(name, "CATProduct") || OrvStringTools::EndsWith(name, "prt");
}

std::string Pad(const std::string& text, int width)
{
    return OrvStringTools::FillUp(text, width, false, ' ');
}

void Line(const std::string& text)
{
    OrvQuorelStats::WriteLine(text, 0);
}

void Heading(const std::string& title)
{
    Line(kEquals);
    Line(title);
    Line(kEquals);
}

// The category entries under which the file counts (one name when matched
// by the value), in group order: the record is looked up once per file.
std::vector<QUOR_STATS_TYPE> CountingValues(const std::string& fileName)
{
    std::vector<QUOR_STATS_TYPE> values;
    const OrvFileStats* record = OrvQuorelStats::FindFileStats(fileName);
    // A file without a record gives an empty list, so DumpDocument and DumpSummaryRows write
    // nothing for it, not even a heading.
    if (record == nullptr)
        return values;
    for (QUOR_STATS_TYPE value : OrvQuorelStats::GetCategoryGroup())
        if (OrvQuorelStats::Counts(*record, value))
            values.push_back(value);
    return values;
}

// Kind of a detail text, in the order they are listed: products, parts,
// V4 models, the rest.
int DetailPass(const std::string& text)
{
    // The index of the matching suffix is the rank: "a.CATPart" gives 1, "b.prt" matches none and
    // gives 3. The loop bound must follow the length of this array.
    static const char* const kSuffixes[] = {"CATProduct", "CATPart", "model"};
    for (int pass = 0; pass < 3; ++pass)
        if (OrvStringTools::EndsWith(text, kSuffixes[pass]))
            return pass;
    return 3;
}
} // namespace

void OrvQuorelStats::WriteCheckReport()
{
    // DumpSummary walks this map, so it has to be built before the callback below runs.
    BuildPartNumberMap();
    AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
    if (root == nullptr)
    {
        // Without a root the report has no name and nothing to head it.
        OrvQuorel::Output("No check report: the master structure has no root node", "", ORV_OUT_WARNING);
        return;
    }
    std::string name = root->GetExternalName();
    OrvFileTools::RemoveExtension(name);
    // The folder is joined without a delimiter and so has to bring its own. A root called
    // "top.CATProduct" leads to "Sarnic_top.txt".
    const std::string path = OrvRunInputs::OutFileDir() + "Sarnic_" + name + ".txt";

    // The report is written beside its place and put there when complete, so
    // an old report survives a failed write and no reader sees half of one.
    const auto produce = [](std::ostream& out)
    {
        // Sets the store's stream for the length of the callback. The destructor clears it on an
        // exception too, so the store never keeps a pointer to a stream that is gone.
        struct Target
        {
            explicit Target(std::ostream* stream) { Instance().mCheckReportStream = stream; }
            ~Target() { Instance().mCheckReportStream = nullptr; }
        } target(&out);
        DumpReportHeader();
        DumpReportSections();
        DumpReportEnd();
    };
    std::string reason;
    if (!OrvFilePort::WriteFileReplacing(path, produce, reason))
    {
        OrvQuorel::PrintSevereWarning("Cannot write report file " + path, reason);
        return;
    }
    OrvQuorel::Output("Writing report file " + path, "", ORV_OUT_INFO);
}

void OrvQuorelStats::DumpReportHeader()
{
    AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
    if (root == nullptr)
        return;
    Line(kEquals);
    Line("Sarnic report for: ");
    WriteLabelledLine("Part Number        : ", root->GetProductIdentifier(), 0);
    WriteLabelledLine("Part Nomenclature  : ", root->GetProductLabel(), 0);
    WriteLabelledLine("Part Revision      : ", root->GetProductRevision(), 0);
    Line(kHyphens);
    WriteLabelledLine("Report User        : ", OrvSystemTools::GetLoginName(), 0);
    // The stamp comes as a plain pointer; null is turned into an empty text, and the line keeps
    // its label.
    const char* stamp = OrvSystemTools::TimeStamp();
    WriteLabelledLine("Report Date        : ", stamp != nullptr ? stamp : "", 0);
    Line(kEquals);
    Line("");
}

void OrvQuorelStats::DumpReportSections()
{
    Heading("INCONSISTENCIES BY CATEGORY");
    for (QUOR_STATS_TYPE value : GetCategoryGroup())
        DumpCategory(value);
    Line("");
    Heading("INCONSISTENCIES BY DOCUMENT");
    DumpDocuments();
    Line("");
    Heading("ADDITIONAL INFORMATIONS");
    // The same method as for the first section, only over the other group of values, so both
    // sections share one layout.
    for (QUOR_STATS_TYPE value : GetInformationGroup())
        DumpCategory(value);
    Line("");
    Heading("SUMMARY");
    DumpSummary();
}

void OrvQuorelStats::DumpCategory(QUOR_STATS_TYPE value)
{
    std::vector<const FileKey*> files = Instance().Match(value, nullptr);
    // Filtering comes before the test for empty: a category that holds nothing but unreported
    // files gets no heading. Only the vector of pointers shrinks, the store's records stay.
    std::erase_if(files, [](const FileKey* file) { return !Reported(file->name); });
    if (files.empty())
        return;
    Line(kHyphens);
    Line(GetValueText(value, 0));
    Line(kHyphens);
    const std::string heading = GetSublistHeader(value);
    for (const FileKey* file : files)
    {
        // An empty sublist header marks a category without details: its files are listed by bare
        // name, with no sublist and no blank line after them.
        if (heading.empty())
        {
            WriteIndentedLine(2, file->name, 0);
            continue;
        }
        WriteIndentedLine(2, file->name + " - " + heading, 0);
        // The details are looked up by path, while the line above shows the name.
        DumpSublist(file->path, value, 4, 0, "");
        Line("");
    }
}

void OrvQuorelStats::DumpSublist(const std::string& fileName, QUOR_STATS_TYPE value, int indent, int onlyListedKinds,
                                 const std::string& prefix)
{
    // A nonzero onlyListedKinds, as the summary passes it, lets through just the sublist types 2,
    // 3 and 4; the other callers pass 0 and get the texts of any type.
    if (onlyListedKinds != 0)
    {
        const int type = GetSublistType(value);
        if (type != 2 && type != 3 && type != 4)
            return;
    }
    NameList texts = GetSublist(fileName, value);
    // std::unique drops neighbours only, so the sort must come first. The stable sort then groups
    // by kind and keeps the alphabet within each: "b.prt", "a.CATPart", "c.CATProduct",
    // "a.CATPart" become "c.CATProduct", "a.CATPart", "b.prt".
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return DetailPass(a) < DetailPass(b); });
    for (const std::string& text : texts)
        WriteIndentedLine(indent, prefix + text, 0);
}

void OrvQuorelStats::DumpDocuments()
{
    for (const auto& [file, record] : GetFileStatsMap())
        if (Reported(file.name))
            DumpDocument(file.path);
}

void OrvQuorelStats::DumpDocument(const std::string& fileName)
{
    const std::string name = OrvFileTools::GetFileName(fileName);
    bool first = true;
    for (QUOR_STATS_TYPE value : CountingValues(fileName))
    {
        // The heading waits for the first value, so a document with nothing to report leaves no
        // trace.
        if (first)
        {
            Line(kHyphens);
            Line("Inconsistencies for document " + name);
            Line(kHyphens);
            first = false;
        }
        WriteIndentedLine(2, GetValueText(value, 0), 0);
        WriteIndentedLine(8, GetSublistHeader(value), 0);
        DumpSublist(fileName, value, 10, 0, "");
    }
}

void OrvQuorelStats::DumpSummary()
{
    // The last column starts at 16+1+4+1+18+1 = 41, the indent DumpSummaryRows gives its sublists.
    // Change a width here and the rows and that indent must follow.
    Line(Pad("Part Number", 16) + " " + Pad("Code", 4) + " " + Pad("Description", 18) + " " +
         Pad("Document (+affected links)", 24));
    for (const auto& [partNumber, files] : GetPartNumberMap())
    {
        // Shared by all files of one part number: the first row written, from whichever file,
        // shows the number and clears the flag.
        int firstRow = 1;
        for (const std::string& file : files)
            if (Reported(OrvFileTools::GetFileName(file)))
                DumpSummaryRows(partNumber, file, firstRow);
    }
}

void OrvQuorelStats::DumpSummaryRows(const std::string& partNumber, const std::string& fileName, int& firstRow)
{
    const std::string name = OrvFileTools::GetFileName(fileName);
    for (QUOR_STATS_TYPE value : CountingValues(fileName))
    {
        // Stays empty on later rows, so the part number is printed once per block.
        std::string cell;
        if (firstRow != 0)
        {
            Line(kHyphens);
            cell = partNumber;
            firstRow = 0;
        }
        else
            Line(std::string(17, ' ') + std::string(63, '-'));
        Line(Pad(cell, 16) + " " + Pad(GetValueText(value, 2), 4) + " " + Pad(GetValueText(value, 1), 18) + " " +
             Pad(name, 24));
        // Puts the affected links under the document column.
        DumpSublist(fileName, value, 41, 1, "|___");
    }
}

void OrvQuorelStats::DumpReportEnd()
{
    Line(kEquals);
    Line("Sarnic - end of report ");
    Line(kEquals);
}

void OrvQuorelStats::DumpFileList(QUOR_STATS_TYPE value)
{
    Line(GetListHeader(value));
    const NameList files = MatchStats(value);
    // Unlike DumpCategory, an empty result is stated, and the files are not passed through
    // Reported.
    if (files.empty())
        WriteIndentedLine(2, "<none>", 0);
    for (const std::string& file : files)
        WriteIndentedLine(2, file, 0);
}
