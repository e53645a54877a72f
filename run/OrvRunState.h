#pragma once

#include <map>
#include <set>
#include <string>

class ORVNXPart;

// The state of a run that every layer from here up reads directly: the
// working folder, the customer mode and the directions (kept with the run's
// inputs, OrvRunInputs), the root part of the NX export, the files the run
// registers for deletion or renaming and the product files it created in
// place of missing ones. The layers below read the folder, the mode and the
// directions through the hooks of OrvHooks, which InstallHooks points here.
class OrvRunState
{
public:
    OrvRunState() = delete;

    // The working folder, with a trailing delimiter when asked; empty while unset.
    static std::string GetWorkingDir(int trailingDelimiter = 0);
    // This setter and those of the mode and the directions fill the run's
    // inputs: only while they are not settled.
    static void SetWorkingDir(const std::string& dir);

    // The customer mode; 0 while no direction is active.
    static int GetCustMode();
    // A set mode replaced by a different one is a severe warning.
    static void SetCustMode(int mode);
    static std::string GetCustModeName(int mode);
    static std::string GetCurrentCustModeName();

    // The forward direction; asking evaluates nothing.
    static int IsActive();
    static bool IsForwardActive();
    // Both directions at once end the run.
    static bool IsReverseActive();
    static void SetDirections(bool forward, bool reverse);

    // The root part of the NX export; asked for before it is set, the run ends.
    static void SetRootPart(ORVNXPart* part);
    static ORVNXPart* GetRootPart();

    // Files to delete at the end of the run, with their marker; a path
    // without a file name is refused.
    static void AddDeleteCandidate(const std::string& path, const std::string& marker);
    static std::map<std::string, std::string> GetDeleteCandidates();
    static void RemoveDeleteCandidate(const std::string& path);
    // File names whose send-to must go through a temporary name.
    static void AddConflictCandidate(const std::string& name);
    static std::set<std::string> GetConflictCandidates();

    // Product files this run created from a template in place of missing
    // ones (paths made unique); adding one records it in the statistics.
    static void AddPersistifiedFile(const std::string& path);
    static void RemovePersistifiedFile(const std::string& path);
    static bool IsPersistifiedFile(const std::string& path);
    static std::set<std::string> GetPersistifiedFiles();

    // Points the working-folder, customer-mode and direction hooks of the
    // lower layers at this state.
    static void InstallHooks();

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        ORVNXPart* rootPart = nullptr;
        std::map<std::string, std::string> deleteCandidates;
        std::set<std::string> conflictCandidates;
        std::set<std::string> persistifiedFiles;
    };

private:
    friend class OrvRunTestState;
    static Statics& State();
};
