// The rename report of OrvQuorelStats.
#include <fstream>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"

void OrvQuorelStats::DumpRenamedFiles(const std::string& rootPath, std::map<std::string, std::string> renamed,
                                      const std::string& listFile, const std::string& excludedPath)
{
    std::ofstream list;
    if (!listFile.empty())
        list.open(listFile, std::ios::out | std::ios::app);
    const std::string method = OrvOptionValue::Text("QuorelRenameMethod");
    const std::string root = OrvFileTools::ExtractFileName(rootPath);
    OrvQuorel::PrintSeparatorForced();
    if (renamed.empty())
    {
        OrvQuorel::PrintInfoForced(method + "(" + root + ") has renamed no files");
        OrvQuorel::PrintSeparatorForced();
        return;
    }
    OrvQuorel::PrintInfoForced(method + "(" + root + ") processed the following file(s):");
    OrvQuorel::PrintInfoForced(" ");
    bool written = false;
    bool firstRenamed = true;
    size_t remaining = renamed.size();
    for (const auto& [oldPath, newPath] : renamed)
    {
        --remaining;
        if (oldPath == newPath)
            continue;
        written = true;
        if (list.is_open() && oldPath != excludedPath)
            list << oldPath << "|" << newPath << "\n";
        const std::string oldDir = OrvFileTools::GetDirPath(oldPath);
        const std::string newDir = OrvFileTools::GetDirPath(newPath);
        if (oldDir == newDir || oldDir.empty() || newDir.empty())
        {
            std::string suffix;
            if (firstRenamed)
            {
                suffix =
                    " [within ..." + OrvSystemTools::PathDelimStr() + OrvFileTools::GetLastPathComponent(oldDir) + "]";
                if (OrvStringTools::Contains(suffix, "subassy_") || OrvStringTools::Contains(suffix, "tmp_"))
                    suffix.clear();
            }
            OrvQuorel::PrintInfoForced("    " + OrvFileTools::GetFileName(oldPath));
            OrvQuorel::PrintInfoForced(
                " -> " + OrvStringTools::FillUp(OrvFileTools::GetFileName(newPath), 27, false, ' ') + suffix);
        }
        else
        {
            OrvQuorel::PrintInfoForced("    " + oldPath);
            OrvQuorel::PrintInfoForced(" -> " + OrvStringTools::FillUp(newPath, 74, true, ' '));
        }
        firstRenamed = false;
        if (remaining > 0)
            OrvQuorel::PrintInfoForced(" ");
    }
    if (!written)
        OrvQuorel::PrintInfoForced("  <none>");
    OrvQuorel::PrintSeparatorForced();
}
