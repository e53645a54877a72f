#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/OrvSpecExport.h"
#include "base/system/OrvClassTrace.h"
#include "nxtools/OrvNXComponentMatchIndex.h"
#include "nxwrapper/ORVNXHandleTable.h"
#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXComparator;
class ORVNXComponent;
class ORVNXComponentAssembly;
class ORVNXObject;
class ORVNXPart;
class ORVNXTransform;

// The exporter that writes the master structure into NX parts. The export
// registry creates it for the output format "NX"; after the converter's
// walk the driver has it save every part it touched.
class OrvNXExport : public OrvSpecExport
{
public:
    OrvNXExport() = default;

    OrvExportType GetType() override { return ORV_EXPORT_TYPE_NX; }
    // A new array of the name's length plus 10; the caller owns it.
    const char* CopyName(const char* name) override;
    // NX writes nothing per node: parts are saved by WriteAllFiles.
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override;
    // NX needs no set-up before the converter's walk.
    void Initialize() override {}
    int OutOpen(AsmNode* root, const std::string& fileName) override;
    void OutAddRefBegin(AsmLink* link) override;
    // A reference is placed whole by OutAddRefBegin; nothing is left to close.
    void OutAddRefEnd(AsmLink*) override {}
    // The node's part gets no more children: its part of the match index goes.
    void OutChildrenEnd(AsmNode* node) override;
    // While the parts are open: transience, metadata, master data, obsolete
    // and broken components, constraints, design tables, classification.
    void PostProcessOpen() override;
    // After saving: renaming, the artificial root, the result file, closing,
    // old files and the transientification sub-process.
    void PostProcessClosed() override;

    // Once per part: records the children it had before the update.
    virtual void PreProcessOpen(ORVNXPart* part, AsmNode* node);
    virtual void SetInitialChildMarkers(ORVNXPart* part);
    virtual void RemoveInstanceLinks();
    // Whole-session steps of the post-processing.
    virtual void ProcessDTs();
    virtual void AddTZRTypes();
    virtual void ClassifyAndValidateAll();
    static void AddMetaDatas();
    static void AddMDs();
    // Deletes invalid assembly constraints of every product (QuorelCleanInvalidCSTs).
    static void RemoveInvalidConstraints();

    // A node whose file exists but is not open yet: a persistified JT-only
    // assembly is set aside to be created anew as a transient one, and JT
    // files lose their boundary representation.
    static void PreProcessClosed(AsmNode* node);
    // Check pass (effective 0): marks the nodes that turn transient; effective
    // pass: makes their parts transient, their files removed after the run
    // when deleteFiles is set.
    static void TransientifyAll(int effective, int deleteFiles);
    static void Transientify(ORVNXPart* part, int deleteFile);

    // Per-part clean-up while the part is pre-processed.
    virtual void RemoveBrokenWrapperLinks(ORVNXPart* part);
    virtual void RemoveTZrSuppressions(ORVNXPart* part);
    virtual void RemoveHideStatus(ORVNXPart* part);

    // Swaps components that reference a Teamcenter item for the file the
    // structure names for that child.
    static void ReplaceTCBasedLinks(ORVNXPart* part, AsmNode* node);
    static void ReplaceTCBasedLink(ORVNXPart* part, AsmLink* link);
    static void ReplaceTCBasedOccs(ORVNXPart* part, const std::string& uid,
                                   const std::map<std::string, std::string>& keys, const std::string& newPath);
    // Removes the direct children of every product's assembly (or only the
    // given part's) that match the comparator; kind 1 obsolete, 2 broken.
    static void RemoveInstanceLinks(ORVNXPart* part, ORVNXComparator& comparator, int kind);

    // The first unclaimed child component of the assembly that stands for the
    // link: by old instance name, new instance name, place, then file alone.
    // With an index only the children of the child's file are looked at.
    static ORVNXComponent* GetBestMatch(ORVNXComponentAssembly& assembly, std::string_view oldInstanceName,
                                        std::string_view newInstanceName, const std::string& childPath, bool transient,
                                        ORVNXTransform& transform, int* matchedByNewName,
                                        OrvNXComponentMatchIndex* index = nullptr);
    // No replacement candidate is sought.
    static ORVNXComponent* GetBestReplaceMatch(ORVNXPart*, AsmNode*) { return nullptr; }
    // 1 moved, 0 unchanged or switched off, -1 failed.
    // The label names the component in the lines written about a change.
    static int TransformComponent(ORVNXPart* part, ORVNXComponent* component, ORVNXTransform& target,
                                  const std::function<std::string()>& makeLabel, int allowSuppression);

    // Saves every managed part of the type (ANY: all) that passes the marker
    // filter and is not named in the skip set.
    static void SaveAllParts(ORV_NXPART_TYPE type, std::set<std::string>& skip, ORV_NXOBJECT_MARKER marker,
                             ORV_NXOBJECT_MARKER_FILTERING filtering);
    // Ends the run (240) before anything is saved when a part that is due for
    // saving cannot be written; a part whose save failure is tolerated is
    // left to its save.
    static void CheckPartsCanBeSaved();
    // Drawing data of every managed drawing, under the test switch "DumpDrawingViews".
    static void DumpDrawingViews();

    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace fullTrace{"OrvNXExportFull"};
        // Part/identifier pairs already replaced in this run, and the tags
        // of the components replaced for the current part.
        std::set<std::string> handledTCLinks;
        std::set<int> replacedTags;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    // Parts already pre-processed by this exporter (asked per placement); the
    // wrappers are not owned.
    std::unordered_set<ORVNXPart*> mPreProcessed;
    // Parts whose instances the suppression and the hiding clean-up have walked:
    // asked once per placement, so kept in one open-addressed array (a
    // node-based set cost a division and a node's cache miss per placement).
    ORVNXHandleTable<bool> mSuppressionWalked;
    ORVNXHandleTable<bool> mHideWalked;
    // The direct children (occurrences) of components as the preparation of
    // one part asked NX for them: its later steps walk the same components,
    // and are served from here while nothing changed the structure.
    struct ChildLists
    {
        bool active = false;
        std::uint64_t generation = 0;
        std::unordered_map<ORVNXComponent*, std::vector<ORVNXComponent*>> of;
    };
    ChildLists mChildLists;
    // While a part is prepared: the occurrences its clean-up walks reached
    // below its own components, and the components whose children they
    // listed. In a top part's context these are all placements of its
    // sub-assemblies, wrapped for these walks alone.
    struct WalkedBelow
    {
        bool active = false;
        std::vector<ORVNXComponent*> occurrences;
        std::vector<ORVNXComponent*> parents;
    };
    WalkedBelow mWalkedBelow;
    // Releases the wrappers of those occurrences that the preparation made
    // (made: every wrapper registered meanwhile).
    void ReleaseWalkedWrappers(const std::vector<ORVNXObject*>& made);
    // The component's direct children (null where NX gave no list).
    const std::vector<ORVNXComponent*>* DirectChildren(ORVNXComponent* component, std::vector<ORVNXComponent*>& own);
    void ForgetChildLists();
    void DropChildLists();
    // True for the parts of the structure this run walked (and prepared).
    bool HoldsPart(ORVNXPart* part) const;
    // The fathers' children while the structure is placed. A father's
    // entry goes when its node's links are done: held for every assembly
    // to the end of the placement, the entries were the largest passing
    // holder of a large update's heap.
    OrvNXComponentMatchIndex mMatchIndex;
    // The assembly each father node was indexed under.
    std::unordered_map<AsmNode*, ORVNXComponentAssembly*> mIndexedFathers;
    // The father of the last link placed, its part and assembly, and the
    // structure generation they were taken at.
    struct LastFather
    {
        AsmNode* node = nullptr;
        ORVNXPart* part = nullptr;
        ORVNXComponentAssembly* assembly = nullptr;
        std::uint64_t generation = 0;
    };
    LastFather mLastFather;

    static bool IsFullTrace();
    static bool IsTraced(const std::string& method);
};
