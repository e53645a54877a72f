// The output operations of the reports, the warning summary and the
// classification texts of the statistics store.
#include <algorithm>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "run/OrvQuorelStats.h"

// ---------------------------------------------------------------------------
// Output

void OrvQuorelStats::Write(const std::string& text, int toConsole)
{
    // Any nonzero toConsole selects the console log. Otherwise the text goes to the report stream,
    // and is dropped silently while no stream is set.
    if (toConsole != 0)
        *smpConsoleLog << text;
    else if (std::ostream* report = Instance().mCheckReportStream; report != nullptr)
        *report << text;
}

void OrvQuorelStats::WriteIndented(int indent, const std::string& text, int toConsole)
{
    // A negative indent counts as 0. Cast unclamped, -1 would become the largest size_t and the
    // string constructor would throw.
    Write(std::string(static_cast<size_t>(std::max(indent, 0)), ' ') + text, toConsole);
}

void OrvQuorelStats::WriteEndl(int toConsole)
{
    // A plain newline does not flush; DumpWarningSummary flushes once at its end.
    Write("\n", toConsole);
}

void OrvQuorelStats::WriteLine(const std::string& text, int toConsole)
{
    Write(text + "\n", toConsole);
}

void OrvQuorelStats::WriteIndentedLine(int indent, const std::string& text, int toConsole)
{
    WriteIndented(indent, text + "\n", toConsole);
}

void OrvQuorelStats::WriteLabelledLine(const std::string& label, const std::string& value, int /*toConsole*/)
{
    // An empty value drops the label as well. The line goes to the report stream whatever the
    // caller passes for toConsole.
    if (!value.empty())
        WriteLine(label + value, 0);
}

// ---------------------------------------------------------------------------
// Warning summary

bool OrvQuorelStats::DumpWarning(QUOR_STATS_TYPE value, int toConsole)
{
    // The result tells the caller whether a block was written; with no matching files not even the
    // title appears.
    const NameList files = MatchStats(value);
    if (files.empty())
        return false;
    WriteLine("@@ " + GetWarningText(value), toConsole);
    for (const std::string& file : files)
        WriteLine("@@   " + file, toConsole);
    return true;
}

void OrvQuorelStats::DumpWarningSummary()
{
    const std::string rule = "@@ " + std::string(62, '-');
    // Every line of the summary is written whatever the verbosity.
    *smpConsoleLog << OrvLogAlways;
    WriteEndl(1);
    WriteLine(rule, 1);
    WriteLine("@@ WARNING SUMMARY:", 1);
    WriteLine(rule, 1);
    bool any = false;
    // DumpWarning stands left of the || on purpose: with any first, short-circuiting would skip
    // all groups after the first one that has files.
    for (QUOR_STATS_TYPE value : GetWarningGroup())
        any = DumpWarning(value, 1) || any;
    // Listed warnings set status 2. With none listed, the all-clear is written only if the status
    // already is 3; another status points the reader to the earlier output. The status must
    // therefore be settled before this call.
    if (any)
        OrvQuorel::SetStatus(2);
    else if (OrvQuorel::GetStatus() == 3)
        WriteLine("@@  <No Warnings>", 1);
    else
        WriteLine("@@  <Please check the output above>", 1);
    WriteLine(rule, 1);
    WriteEndl(1);
    *smpConsoleLog << std::flush;
}

// ---------------------------------------------------------------------------
// Classification texts

std::string OrvQuorelStats::GetClassificationWarning(QUOR_STATS_TYPE value)
{
    // A header is never returned alone: without lines the whole text is empty, which
    // GetWarningTexts relies on to skip the value.
    const std::string lines = GetClassificationLines(value);
    return lines.empty() ? std::string() : GetClassificationHeader(value) + "\n\n" + lines;
}

std::string OrvQuorelStats::GetWarningTexts(const ValueGroup& values)
{
    std::string text;
    for (QUOR_STATS_TYPE value : values)
    {
        const std::string block = GetClassificationWarning(value);
        if (block.empty())
            continue;
        // The separator goes before each block except the first one kept, so blocks A, empty, B
        // give A, one blank line, B, with nothing trailing.
        if (!text.empty())
            text += "\n\n";
        text += block;
    }
    return text;
}

std::string OrvQuorelStats::GetAllWarningTexts()
{
    return GetWarningTexts(GetClassificationGroup());
}
