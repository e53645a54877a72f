/*
 * Logs the folders of NX kinematics on request and passes the tags and addresses to be traced on
 * to the NX object manager. The dump first collects the folders that qualify, then dumps them and
 * keeps their number in a file-wide counter. A 0 in that counter silences later dumps until the
 * reset puts it back to -1. The tracking setup shares no state with the dump.
 */
#include "main/OrvRunDiagnostics.h"

#include <algorithm>
#include <cctype>
#include <list>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "options/OrvOptionValue.h"

namespace
{
// -1 means that no dump has run to its end yet; a positive count lets the next call scan again.
int s_lastDumpCount = -1;

// The names are lowered but the suffix is not, so it has to be given in lower case: "Motion.SIM"
// matches ".sim".
bool HasFileEndingIn(const std::list<std::string>& names, const std::string& suffix)
{
    for (const std::string& name : names)
        if (OrvStringTools::EndsWith(OrvStringTools::ToLower(name), suffix))
            return true;
    return false;
}
} // namespace

void OrvDumpAllKinematics(const std::string& path, int onlyValid, int kinds)
{
    if (s_lastDumpCount == 0)
        return;
    if (OrvOptionValue::Text("QuorelJTInstantiation") == "JtAsWrapperOnly")
        return;
    // This return leaves the stored count alone, so a wrong path does not silence a later call
    // with a good one.
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::Output(">" + path + "< does not exist", "", ORV_OUT_WARNING);
        return;
    }
    const std::string dir = OrvFolderTools::IsDir(path) != 0 ? path : OrvFileTools::GetDirPath(path);
    std::list<std::string> found;
    // Zipped kinematics are not looked for: only folders beside their root part.
    if (kinds != 1)
    {
        for (const std::string& name : OrvFolderTools::ScanDir(dir, "*", 2, 1, nullptr))
        {
            const std::string kinDir = dir + "/" + name;
            // The sub-directory "crank" of /data needs /data/crank.prt beside it, else it is
            // passed over without a message.
            if (OrvFileTools::FileExists(dir + "/" + name + ".prt") == 0)
                continue;
            const std::list<std::string> files = OrvFolderTools::ScanDir(kinDir, "*", 1, 1, nullptr);
            // A folder with a.sim and a.prt is valid; a.fem in the same folder makes it invalid.
            const bool valid = HasFileEndingIn(files, ".sim") && !HasFileEndingIn(files, ".fem");
            if (!valid)
            {
                OrvQuorel::Output("Detected a file conglomerate in subdir [" + name +
                                      "] that looks like an NX kinematics, but cannot be processed",
                                  "Reason: no single simulation without its model", ORV_OUT_WARNING);
                if (onlyValid != 0)
                    continue;
            }
            found.push_back(kinDir);
        }
    }
    for (const std::string& kinDir : found)
        OrvFolderTools::DumpDir(kinDir, "*", 0, 1, 0, 0, 0);
    s_lastDumpCount = static_cast<int>(found.size());
}

void OrvResetKinematicsDump()
{
    s_lastDumpCount = -1;
}

namespace
{
// NX tags are positive 32-bit numbers.
bool IsTag(const std::string& text)
{
    // Nine digits reach at most 999999999, which fits an int, so the std::stoi on an accepted tag
    // cannot overflow and throw.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
} // namespace

void OrvSetupObjectTracking()
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectTags"), ",", 1))
    {
        const std::string tag = OrvStringTools::Trim(item);
        if (tag.empty())
            continue;
        // Anything but a number would track tag 0, which means all.
        if (!IsTag(tag))
        {
            OrvQuorel::Output("Ignoring the NX object tag >" + tag + "<, it is no number", "", ORV_OUT_WARNING);
            continue;
        }
        manager.AddTrackedTag(std::stoi(tag));
    }
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectPtrs"), ",", 1))
    {
        const std::string address = OrvStringTools::Trim(item);
        if (!address.empty())
            manager.AddTrackedPtr(address.c_str());
    }
}
