// The rename report of OrvQuorelStats.
#include <string>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "run/OrvQuorelStats.h"

namespace
{
// Appends the lines to the list file. The file is rewritten beside itself and
// put in place whole, so a failed write leaves the former list intact.
void AppendToListFile(const std::string& listFile, const std::string& lines)
{
    std::string content;
    // A list file that does not exist yet counts as empty, so the first write holds just the new
    // lines.
    if (OrvFileTools::FileExists(listFile) != 0)
        content = OrvFileTools::ReadFileToString(listFile);
    std::string reason;
    // Former content and new lines go out in one write. The caller gets no result, so a failure
    // shows only as this warning.
    if (!OrvFilePort::WriteFileReplacing(listFile, content + lines, reason))
        OrvQuorel::PrintSevereWarning("Cannot write rename list file " + listFile, reason);
}
} // namespace

// Pairs come in the map's order, sorted by old path. One pass prints the report and gathers the
// list lines; the list file is touched only after the closing separator, and not at all when the
// map is empty.
void OrvQuorelStats::DumpRenamedFiles(const std::string& rootPath, std::map<std::string, std::string> renamed,
                                      const std::string& listFile, const std::string& excludedPath)
{
    const std::string method = OrvOpt::Text(OrvOptId::QuorelRenameMethod);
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
    std::string listLines;
    bool written = false;
    size_t remaining = renamed.size();
    for (const auto& [oldPath, newPath] : renamed)
    {
        // Counted down before the skip below, so unchanged pairs are taken off too. With three
        // entries it reads 2, 1, 0, and at 0 no blank line follows.
        --remaining;
        if (oldPath == newPath)
            continue;
        // The excluded path is kept out of the list file only; its rename is still printed.
        if (!listFile.empty() && oldPath != excludedPath)
            listLines += oldPath + "|" + newPath + "\n";
        const std::string oldDir = OrvFileTools::GetDirPath(oldPath);
        const std::string newDir = OrvFileTools::GetDirPath(newPath);
        if (oldDir == newDir || oldDir.empty() || newDir.empty())
        {
            std::string suffix;
            // Only the first printed pair can name the common folder; written is true from then
            // on.
            if (!written)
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
        written = true;
        if (remaining > 0)
            OrvQuorel::PrintInfoForced(" ");
    }
    // Reached when the map has entries but each pair has equal paths.
    if (!written)
        OrvQuorel::PrintInfoForced("  <none>");
    OrvQuorel::PrintSeparatorForced();
    // Without a list file name no lines were gathered, so an empty name never reaches
    // AppendToListFile.
    if (!listLines.empty())
        AppendToListFile(listFile, listLines);
}
