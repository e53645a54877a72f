// The warning summary and the classification texts of the statistics store.
#include <ostream>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "run/OrvQuorelStats.h"

bool OrvQuorelStats::DumpWarning(QUOR_STATS_TYPE value, int toConsole)
{
    const NameList files = MatchStats(value);
    if (files.empty())
        return false;
    std::string block = "@@ " + GetWarningText(value) + "\n";
    for (const std::string& file : files)
        block += "@@   " + file + "\n";
    if (toConsole != 0)
        *smpConsoleLog << OrvLogAlways << block << std::flush;
    else if (std::ostream* report = GetCheckReportStream(); report != nullptr)
        *report << block << std::flush;
    return true;
}

void OrvQuorelStats::DumpWarningSummary()
{
    const std::string rule = "@@ " + std::string(62, '-');
    *smpConsoleLog << OrvLogAlways << "\n" << rule << "\n@@ WARNING SUMMARY:\n" << rule << "\n" << std::flush;
    bool any = false;
    for (QUOR_STATS_TYPE value : GetWarningGroup())
        any = DumpWarning(value, 1) || any;
    if (any)
        OrvQuorel::SetStatus(2);
    else if (OrvQuorel::GetStatus() == 3)
        *smpConsoleLog << OrvLogAlways << "@@  <No Warnings>\n";
    else
        *smpConsoleLog << OrvLogAlways << "@@  <Please check the output above>\n";
    *smpConsoleLog << OrvLogAlways << rule << "\n\n" << std::flush;
}

std::string OrvQuorelStats::GetClassificationWarning(QUOR_STATS_TYPE value)
{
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
        if (!text.empty())
            text += "\n\n";
        text += block;
    }
    return text;
}

std::string OrvQuorelStats::GetAllWarningTexts()
{
    std::string text = GetWarningTexts(GetClassificationGroup());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
