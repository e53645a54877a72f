/*
 * Keeps the process-wide record of a run: its root part and the collections of files it registers.
 * The working folder, the customer mode and the directions are not stored here but written to and
 * read from OrvRunInputs, and each of their setters also reinstalls the hooks. Delete candidates
 * and persistified files are keyed by the result of GetUniquePath, on adding as well as on lookup
 * and removal, so the two sides always match. The collection getters return copies, so a caller
 * can loop over one while it adds or removes entries.
 */
#include "run/OrvRunState.h"

#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"
#include "run/OrvQuorelStats.h"

namespace
{
using Statics = OrvRunState::Statics;

// The state is a function-local static, built on the first call, so code that runs during static
// initialisation can use it whatever the order of the source files.
Statics& Run()
{
    static Statics state;
    return state;
}
} // namespace

std::string OrvRunState::GetWorkingDir(int trailingDelimiter)
{
    const std::string& dir = OrvRunInputs::WorkingDir();
    // Unset, the delimiter alone would turn relative names into names in
    // the file system's root.
    if (dir.empty())
        return dir;
    return trailingDelimiter != 0 ? dir + "/" : dir;
}

void OrvRunState::SetWorkingDir(const std::string& dir)
{
    OrvRunInputs::Edit().workingDir = dir;
    InstallHooks();
}

int OrvRunState::GetCustMode()
{
    // The stored mode is masked, not cleared: after SetCustMode(1) with no direction set this
    // returns 0, and once SetDirections turns one on it returns 1.
    return (OrvRunInputs::IsForward() || OrvRunInputs::IsReverse()) ? OrvRunInputs::CustMode() : 0;
}

void OrvRunState::SetCustMode(int mode)
{
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    // Compares with the stored mode, not with GetCustMode, so a replacement is noticed even while
    // no direction is active. Going from 0 to 1 or repeating 1 is silent; going from 1 to 2, or
    // from 1 back to 0, warns and then takes the new value.
    if (inputs.custMode != 0 && inputs.custMode != mode)
        OrvQuorel::PrintSevereWarning("Resetting the customer mode form >" + GetCustModeName(inputs.custMode) +
                                          "< to " + GetCustModeName(mode),
                                      "", 0, 1, 0, 0, 0);
    inputs.custMode = mode;
    InstallHooks();
}

std::string OrvRunState::GetCustModeName(int mode)
{
    // Mode 7 has no name of its own.
    static const char* const names[] = {
        "<Undefined Customer>", "Velmora", "Corvale", "Smarteam", "Selvane", "Korvan", "VQT",
        "<Undefined Customer>", "QJ"};
    // The bounds must follow the table, which has entries 0 to 8; -1 and 9 both give the undefined
    // name.
    if (mode < 0 || mode > 8)
        return names[0];
    return names[mode];
}

std::string OrvRunState::GetCurrentCustModeName()
{
    return GetCustModeName(GetCustMode());
}

// Unlike IsForwardActive, this checks for a conflict first and aborts when both directions are
// set.
int OrvRunState::IsActive()
{
    if (OrvRunInputs::IsForward() && OrvRunInputs::IsReverse())
        OrvQuorel::Abort("(Quorel facility active in both directions!)", 1);
    return OrvRunInputs::IsForward() ? 1 : 0;
}

bool OrvRunState::IsForwardActive()
{
    return OrvRunInputs::IsForward();
}

bool OrvRunState::IsReverseActive()
{
    if (OrvRunInputs::IsForward() && OrvRunInputs::IsReverse())
        OrvQuorel::Abort("(Quorel facility active in both directions!)", 1);
    return OrvRunInputs::IsReverse();
}

// Stores both flags without checking them against each other; a conflict shows only when IsActive
// or IsReverseActive is asked.
void OrvRunState::SetDirections(bool forward, bool reverse)
{
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    inputs.forward = forward;
    inputs.reverse = reverse;
    InstallHooks();
}

void OrvRunState::SetRootPart(ORVNXPart* part)
{
    Run().rootPart = part;
}

// Null stands for unset, so SetRootPart(nullptr) makes the next call abort again. The pointer is
// only kept here, never deleted.
ORVNXPart* OrvRunState::GetRootPart()
{
    if (Run().rootPart == nullptr)
        OrvQuorel::Abort("Root part is not set", 1);
    return Run().rootPart;
}

// A path has to pass three refusals before it is stored: no file name, the artificial root, and a
// target name that differs only in case. A refused path leaves the map unchanged, so an earlier
// entry for it stays.
void OrvRunState::AddDeleteCandidate(const std::string& path, const std::string& marker)
{
    if (OrvFileTools::ExtractFileName(path).empty())
    {
        OrvQuorel::PrintSevereWarning("OrvQuorel::AddDeleteCandidate expects full paths, input = >" + path + "<", "");
        return;
    }
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    const std::string artRoot = "ARR00000000.prt";
    // GetCustMode gives 0 without an active direction, so this exception also needs a direction to
    // be set.
    if (GetCustMode() == 1 && OrvFileTools::GetFileName(unique) == artRoot)
    {
        OrvQuorel::Print("Omit the artificial root, this is handled in the end");
        return;
    }
    const std::string word = marker == "DELETE_DEFINTIVELY" ? "(definitively)" : "";
    if (OrvStringTools::EndsWith(path, ".log"))
        OrvQuorel::DebugOutput("OrvQuorel::AddDeleteCandidate", "Adding a logfile " + word);
    else if (OrvStringTools::EndsWith(path, ".opt"))
        OrvQuorel::DebugOutput("OrvQuorel::AddDeleteCandidate", "Adding an optfile " + word);
    else
        OrvQuorel::DebugOutput("OrvQuorel::AddDeleteCandidate",
                               "Adding " + word + ": " + OrvFileTools::GetFileName(unique));
    const std::string name = OrvFileTools::GetFileName(path);
    // Refuses a name that fails the first comparison but passes the second, which by the message
    // below means a match apart from case. A name that passes the first one is still added, and
    // the RenameArtificially switch lets the others through too.
    if (AsmStructUtils::IsNewSendtoName(name, 0) == 0 && AsmStructUtils::IsNewSendtoName(name, 1) != 0 &&
        OrvSystemTools::TestSwitchIsSetTo("RenameArtificially") == 0)
    {
        OrvQuorel::Output(">" + name +
                              "< is a Clone/Sendto target name (only modulo case sensitivity!), do NOT add it to the "
                              "delete candidates",
                          "", ORV_OUT_WARNING);
        return;
    }
    // Adding the same path twice keeps one entry, and the later marker wins.
    Run().deleteCandidates[unique] = marker;
}

std::map<std::string, std::string> OrvRunState::GetDeleteCandidates()
{
    return Run().deleteCandidates;
}

void OrvRunState::RemoveDeleteCandidate(const std::string& path)
{
    // Erasing a path that was not registered does nothing.
    Run().deleteCandidates.erase(OrvSystemTools::GetUniquePath(path, 0));
}

void OrvRunState::AddConflictCandidate(const std::string& name)
{
    // Names are stored exactly as given, so two spellings that differ in case are two entries.
    Run().conflictCandidates.insert(name);
}

std::set<std::string> OrvRunState::GetConflictCandidates()
{
    return Run().conflictCandidates;
}

void OrvRunState::AddPersistifiedFile(const std::string& path)
{
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    Run().persistifiedFiles.insert(unique);
    // Statistics get the same unique path as the set, and are told on each call, even when the set
    // already holds the file.
    OrvQuorelStats::AddStats(unique, QUOR_STATS_WAS_PERSISTIFIED);
}

void OrvRunState::RemovePersistifiedFile(const std::string& path)
{
    Run().persistifiedFiles.erase(OrvSystemTools::GetUniquePath(path, 0));
}

bool OrvRunState::IsPersistifiedFile(const std::string& path)
{
    const std::set<std::string>& files = Run().persistifiedFiles;
    // Most runs have none: no path is made unique for an empty set.
    return !files.empty() && files.count(OrvSystemTools::GetUniquePath(path, 0)) != 0;
}

std::set<std::string> OrvRunState::GetPersistifiedFiles()
{
    return Run().persistifiedFiles;
}

void OrvRunState::InstallHooks()
{
    OrvHooks::Table& table = OrvHooks::Installed();
    // The lambdas adapt signatures: GetWorkingDir takes an argument and IsActive returns an int.
    // As the forward hook goes through IsActive, it also aborts when both directions are set.
    table.workingDir = [] { return GetWorkingDir(0); };
    table.custMode = &OrvRunState::GetCustMode;
    table.forwardActive = [] { return IsActive() != 0; };
    table.reverseActive = &OrvRunState::IsReverseActive;
}

OrvRunState::Statics& OrvRunState::State()
{
    return Run();
}
