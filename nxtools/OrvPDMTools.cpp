/*
 * Formats instance records for the sub-process info file, converts PDM revisions and prepares file
 * renames. The rename part works on a map from old to new path: CheckSendToConflicts reports
 * whether source and target names clash, and ModifyMap rewrites the map for renaming in two steps
 * through a temporary name. The second step acts on targets that carry the marker added by the
 * first, so both have to be applied to the same map in that order.
 */
#include "nxtools/OrvPDMTools.h"

#include <initializer_list>

#include "run/OrvRunState.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

std::string OrvPDMTools::FormatInstanceInfoLine(const std::string& father, const std::string& kind,
                                                const std::string& childType, const std::string& instanceName,
                                                const std::string& childPartNumber, const double* values12,
                                                const std::string& trailing)
{
    std::string placement = " ";
    for (int row = 0; row < 4; ++row)
    {
        // values12 must point to at least twelve doubles, as nothing is checked here. Row 0 reads
        // the indexes 0 to 2, and row 3, the translation, reads 9 to 11.
        for (int column = 0; column < 3; ++column)
            placement += std::string(OrvSystemTools::Ftoa(values12[row * 3 + column])) + " ";
        placement += row < 3 ? "0 " : "1 ";
    }
    std::string line = "<INSTANCES INFO>";
    // ParseInstanceInfoLine reads the fields by position, so this order must not change alone:
    // father follows the tag as field 1, placement is field 6 and trailing field 7.
    for (const std::string* field : std::initializer_list<const std::string*>{&father, &kind, &childType, &instanceName,
                                                                              &childPartNumber, &placement, &trailing})
        line += OrvSubProcInfoFile::Separator + OrvSubProcInfoFile::EscapeField(*field);
    return line;
}

std::string OrvPDMTools::ConvertRevision(const std::string& revision)
{
    const size_t blank = revision.find(' ');
    // Without a blank, find returns npos and substr takes the whole text. For "A,1 in work" head
    // is "A,1" and rest is " in work", which keeps its leading blank.
    const std::string head = revision.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : revision.substr(blank);
    const size_t comma = head.find(',');
    if (comma == std::string::npos)
        return revision;
    std::string minor = head.substr(comma + 1);
    // Just a single character is padded: "B,3" gives "B.03", "B,12" gives "B.12", and "B," gives
    // "B." because an empty minor part stays empty.
    if (minor.size() == 1)
        minor.insert(0, "0");
    return head.substr(0, comma) + "." + minor + rest;
}

namespace
{
const char* const kSendToDetail = "Perform SendTo in two steps X->TMP / TMP->Y !";
const char* const kSendToMarker = "___TEMP_ORV_SENDTO_FILENAME";

// Shares the trace of the instance records: decided once per process.
bool SendToTracing()
{
    static const bool tracing = OrvSystemTools::ClassIsTraced("OrvPDMTools");
    return tracing;
}

// Plain lines of the log file, without a message-type prefix.
void TraceLine(const std::string& text)
{
    if (SendToTracing())
        *smpFileLog << OrvLogAlways << text << "\n";
}
} // namespace

int OrvPDMTools::CheckSendToConflicts(const std::map<std::string, std::string>& sendTo)
{
    int conflict = 0;
    for (const auto& [oldPath, newPath] : sendTo)
    {
        const std::string source = OrvSystemTools::GetUniquePath(oldPath, 0);
        const std::string target = OrvSystemTools::GetUniquePath(newPath, 0);
        const std::string sourceName = OrvFileTools::GetFileName(source);
        const std::string targetName = OrvFileTools::GetFileName(target);
        // The comparison ignores case, so names that are completely identical satisfy it as well.
        if (OrvStringTools::EqualsIgnoreCase(sourceName, targetName))
        {
            OrvQuorel::Output("SendTo src/tgt name conflict, >" + sourceName + "< and >" + targetName +
                                  "< only differ in 'case sensitivity'",
                              kSendToDetail, ORV_OUT_WARNING);
            OrvRunState::RemoveDeleteCandidate(source);
            OrvRunState::RemoveDeleteCandidate(target);
            OrvRunState::AddConflictCandidate(sourceName);
            conflict = 1;
        }
        // Compares this source with the target of every entry, its own included. With a to b and b
        // to c, the source b meets the target of the first entry. The search goes on after a hit,
        // so each clash is reported.
        for (const auto& entry : sendTo)
        {
            if (OrvSystemTools::GetUniquePath(entry.second, 0) != source)
                continue;
            const std::string name = OrvFileTools::ExtractFileName(source);
            OrvQuorel::Output("SendTo src/tgt name conflict, " + name + " is source and target!", kSendToDetail,
                              ORV_OUT_WARNING);
            OrvRunState::AddConflictCandidate(name);
            conflict = 1;
        }
    }
    return conflict;
}

std::string OrvPDMTools::ModifyMap(const std::string& root, std::map<std::string, std::string>& sendTo, int firstStep)
{
    // Keeps this value to the end if no rewritten entry has the root as its source.
    std::string result = OrvSystemTools::GetUniquePath(root, 0);
    TraceLine("ModifyMap, firstStep   = " + std::to_string(firstStep));
    // Passes are repeated until one finds nothing left to rewrite. This ends because a rewritten
    // entry is skipped from then on: the first step skips marked targets, the second unmarked
    // ones.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (const auto& [key, value] : sendTo)
        {
            const std::string oldPath = OrvSystemTools::GetUniquePath(key, 0);
            const std::string newPath = OrvSystemTools::GetUniquePath(value, 0);
            TraceLine("ModifyMap, oldFullName     = " + oldPath);
            TraceLine("ModifyMap, newFullName     = " + newPath);
            const bool marked = newPath.find(kSendToMarker) != std::string::npos;
            std::string oldMod;
            std::string newMod;
            if (firstStep != 0 && !marked)
            {
                // First step: the source stays and the target gets the marker, so X to Y becomes X
                // to the temporary form of Y.
                oldMod = oldPath;
                newMod = OrvFileTools::AddPostfix(newPath, kSendToMarker);
            }
            else if (firstStep == 0 && marked)
            {
                // Second step: the temporary name becomes the source and the marker is cut from
                // the target, so X to the temporary form of Y becomes that temporary form to Y.
                oldMod = newPath;
                newMod = OrvStringTools::ReplaceSubString(newPath, kSendToMarker, "");
            }
            else
                continue;
            TraceLine("ModifyMap, oldFullName_mod = " + oldMod);
            TraceLine("ModifyMap, newFullName_mod = " + newMod);
            // key and value refer to the element erased here and must not be used afterwards. What
            // is still needed was copied into strings before, and the loop has to be left because
            // its iterator is invalid too.
            sendTo.erase(key);
            sendTo[oldMod] = newMod;
            // Compares the source that the entry had before it was rewritten, in both steps.
            if (oldPath == result)
            {
                result = newMod;
                TraceLine("ModifyMap, root_mod = " + result);
            }
            // A pass ends at its first change: the map's order changed under it.
            changed = true;
            break;
        }
    }
    TraceLine("ModifyMap done");
    return result;
}
