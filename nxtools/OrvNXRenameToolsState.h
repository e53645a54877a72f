#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

class OrvNXKinematics;

// The process-wide state of OrvNXRenameTools: its trace decision and the
// names that the single clones of a global rename handled.
struct OrvNXRenameToolsState
{
    std::optional<bool> traced;
    // File name of every cloned source, with the full path it was cloned from.
    std::map<std::string, std::string> clonedSources;
    // File name of every clone target.
    std::set<std::string> clonedTargets;
    // File name of every clone target that is a new name, with the full path
    // of the file that gets it.
    std::map<std::string, std::string> renamedFrom;
    // File names of the clone logs the single clones left in their target directory.
    std::set<std::string> cloneLogs;
    // The renamed kinematics whose archives went in with the renames' other
    // files: checked and packed from the gathered results already.
    std::set<const OrvNXKinematics*> packedKinematics;

    static OrvNXRenameToolsState& Get();
    // Registers the file for deletion at the end of the run.
    void AddDeleteCandidate(const std::string& path);
};
