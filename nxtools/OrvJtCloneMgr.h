#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OrvStagedPlacement;
class AsmNode;
class OrvQLNEntity;

enum ORV_JT_CLONE_WORKAROUND_METHOD : int32_t
{
    ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME = 0,
    ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS = 1,
    ORV_JT_CLONE_WORKAROUND_METHOD_NX_EDIT = 2
};

// Decides how JT files get their new names when NX clones their assemblies,
// and whether transientification needs a sub-process of its own. One
// instance per process, made on first use, after the structure exists.
class OrvJtCloneMgr
{
public:
    static OrvJtCloneMgr& GetInstance();

    int GetWorkaroundMethod() const { return m_workaroundMethod; }
    // Also shows the method in option QuorelJTRenameWorkaround (main process only).
    void SetWorkaroundMethod(int method);
    int TrsfcnSubprocIsNeeded() const;
    void SetTrsfcnSubprocIsNeeded(int needed);
    // Prepares every JT node of the master structure for the rename of the
    // NX export after an import (revert 0), or turns prepared post-renames
    // into simple renames (revert 1).
    void StartupJTRenames(int revertToSimpleHandling);
    // Falls back to the simple rename before a run is split into sub-processes.
    void SwitchBackToSimpleRename();
    // For the QLN file: the node's entity gets its original file name back;
    // returns the new name the packed original name held ("" when none).
    std::string RevertQlnChanges(AsmNode* node, OrvQLNEntity* entity);
    // After the export: moves the JT files prepared for a post-rename to
    // their new names.
    void PostProcessJTRenames();
    // In a copy-collection repair import: JT-only assemblies the run created
    // take the name of their original part number.
    void ModifyAsmForMissingCdiass();

    // The check before the first save (or the first piece): each place that
    // a renamed JT file still has to go to and that cannot take it, one line
    // each. Nothing is written; nothing to say before an import made the
    // instance.
    static std::vector<std::string> CheckJTRenamePlaces();
    // After the saves: the simple renames whose new name was the old file of
    // another JT go in, all together, and then the old files of the simple
    // renames go, each unless it is a new name itself.
    static void FinishJTRenames();
    // The same renames and old files, added to the placement of a run's
    // other renames so that they go in as one whole with them; afterwards
    // FinishJTRenames has nothing left to do.
    static void AddJTRenamesTo(OrvStagedPlacement& placement);

    OrvJtCloneMgr(const OrvJtCloneMgr&) = delete;
    OrvJtCloneMgr& operator=(const OrvJtCloneMgr&) = delete;

    // The class's process-wide state.
    struct Statics
    {
        std::unique_ptr<OrvJtCloneMgr> instance;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    OrvJtCloneMgr();

    // A JT file this run gives a new name, by full paths.
    struct JtRename
    {
        std::string oldPath;
        std::string newPath;
    };

    void StartupJTRename(AsmNode* node, int revert);
    // Refuses a new name that is a file the renames leave alone (nothing is
    // written then), and makes each new name the export loads as a copy the
    // run made beside its old file.
    void MakeNewJTNames();
    // The post-renames the markers ask for that move a file; with log, the
    // lines of the post-processing for each node.
    std::vector<JtRename> PostRenames(bool log);
    void PreProcessJTRenames(AsmNode* node);
    void PrepareForPostProcessOfJTRenames(AsmNode* node, int revert);
    static std::string AssembleOrigFileNameWA(const std::string& oldName, const std::string& newName);
    static std::string DisAssembleOrigFileNameWA(const std::string& packed, std::string& newName);

    int32_t m_workaroundMethod = ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME;
    int32_t m_trsfcnSubprocIsNeeded = 0;
    int32_t m_trace = 0;
    int32_t m_jtRenamesStarted = 0;
    // Every simple rename of this process, in order; the first
    // m_simpleRenamesMade have had their new names made.
    std::vector<JtRename> m_simpleRenames;
    std::size_t m_simpleRenamesMade = 0;
    // The simple renames whose new name is the old file of another one (a
    // swap, a chain): they go in after the saves.
    std::vector<JtRename> m_pendingRenames;
};
