/*
 * Scans a directory for NX kinematics and turns a found one into a leaf node of the product
 * structure. FindAllKinematics picks the zipped and unzipped searches, FindAllKinematicsSub runs
 * each of them, and FilterDups reduces the merged result to one object per root part file name.
 * The scans return newly allocated objects that the caller must own or delete; DumpAllKinematics
 * is such a caller and discards them itself. One process-wide state object remembers scans without
 * a result, the size of the last dump and the trace setting, so earlier calls influence later
 * ones.
 */
#include "nxtools/OrvNXKinTools.h"

#include <list>

#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"
#include "run/OrvSubAssManager.h"

namespace
{

// Built on first use. The three accessors below return references into this one object, so
// assigning through them changes the state for the whole process.
OrvNXKinTools::Statics& KinToolsState()
{
    static OrvNXKinTools::Statics state;
    return state;
}

std::map<std::string, int>& ScanMemo()
{
    return KinToolsState().scanMemo;
}

int& LastDumpCount()
{
    return KinToolsState().lastDumpCount;
}

int& NodeTrace()
{
    return KinToolsState().nodeTrace;
}

std::string KinToolsError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

// Deletes the objects behind the keys and then empties the map, so that no dangling pointer stays
// in it. Use it only on maps whose objects nobody else holds.
void Discard(std::map<OrvNXKinematics*, int>& kinematics)
{
    for (auto& entry : kinematics)
        delete entry.first;
    kinematics.clear();
}

} // namespace

// Every value other than the two zipped ones maps to unzipped, which makes FindAllKinematics leave
// out the zipped search.
int OrvNXKinTools::GetScanModeFromOption(OrvOptEnum::QuorelKinScanMode value)
{
    if (value == OrvOptEnum::QuorelKinScanMode::Unzipped_And_ZippedSimple)
        return ORV_NXKIN_ZIPPED_SIMPLE;
    if (value == OrvOptEnum::QuorelKinScanMode::Unzipped_And_ZippedExact)
        return ORV_NXKIN_ZIPPED_EXACT;
    return ORV_NXKIN_UNZIPPED;
}

// An unknown mode gives an empty string, which the scan's log line would show as "[]".
std::string OrvNXKinTools::GetScanModeAsString(int mode)
{
    switch (mode)
    {
    case ORV_NXKIN_UNZIPPED: return "unzipped";
    case ORV_NXKIN_ZIPPED_SIMPLE: return "zipped (simple)";
    case ORV_NXKIN_ZIPPED_EXACT: return "zipped (exact)";
    default: return std::string();
    }
}

std::string OrvNXKinTools::ValidityAsString(int validity)
{
    return OrvNXKinematics::ValidityAsString(validity);
}

// Runs up to two searches and merges them. With kinds 1 and a scan mode of unzipped neither search
// runs, and the result is empty.
std::map<OrvNXKinematics*, int> OrvNXKinTools::FindAllKinematics(const std::string& path, int onlyValid, int kinds)
{
    const int scanMode = GetScanModeFromOption(OrvOpt::QuorelKinScanMode());
    // The transientification sub-process works on what its parent found.
    if (OrvSubAssManager::GetSubProcMode() == 7)
        return {};
    // Both searches start enabled and kinds switches one off: 0 the zipped, 1 the unzipped. 2
    // leaves both on, and any other value aborts.
    bool zippedSearch = true;
    bool unzippedSearch = true;
    if (kinds == 0)
        zippedSearch = false;
    else if (kinds == 1)
        unzippedSearch = false;
    else if (kinds != 2)
        OrvQuorel::AbortWithCode(
            297, KinToolsError("OrvNXKinTools::FindAllKinematics", __LINE__, "Bad enum " + std::to_string(kinds)), 1);
    std::map<OrvNXKinematics*, int> found;
    if (zippedSearch && scanMode != ORV_NXKIN_UNZIPPED)
        found = FindAllKinematicsSub(path, onlyValid, scanMode);
    if (unzippedSearch)
    {
        const std::map<OrvNXKinematics*, int> unzipped = FindAllKinematicsSub(path, onlyValid, ORV_NXKIN_UNZIPPED);
        // Each search allocates its own objects, so the two maps share no key. The same kinematics
        // may still be present twice under different pointers, which is what FilterDups resolves
        // by name.
        OrvSTLTools::MergeMap(found, unzipped);
    }
    return FilterDups(found);
}

// First a cheap look at the directory rules out places that cannot hold the wanted kind, then each
// root part file is tried as a kinematics.
std::map<OrvNXKinematics*, int> OrvNXKinTools::FindAllKinematicsSub(const std::string& path, int onlyValid, int kind)
{
    static const std::string kContext = "OrvNXKinTools::FindAllKinematicsSub";
    // All three arguments belong in the key because each changes the result. Path "in/" with
    // onlyValid 1 and a kind of value 2 gives "in/_1_2".
    const std::string key = path + "_" + std::to_string(onlyValid) + "_" + std::to_string(kind);
    const auto memo = ScanMemo().find(key);
    // Only a remembered 0 saves the scan. A positive count cannot, since the caller needs new
    // objects, so the directory is read again. Files that appear after an empty scan are not seen
    // under the same key.
    if (memo != ScanMemo().end() && memo->second == 0)
        return {};
    // A missing path is not remembered, so a later call looks again.
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::Output(">" + path + "< does not exist", "", ORV_OUT_WARNING);
        return {};
    }
    const std::string dir = OrvFileTools::GetDirPath(path);
    std::string display = dir;
    // Affects the log text only: a directory such as "work/tmp_12/" is shown as "<subdir>", while
    // the scan goes on using dir.
    if (OrvStringTools::Contains(dir, "subassy_") || OrvStringTools::Contains(dir, "tmp_"))
        display = "<subdir>";
    // The longest text, "[valid+invalid] [zipped (simple)]", has 33 characters, so the width of 34
    // below lines up the messages of all kinds.
    const std::string bracket =
        "[" + std::string(onlyValid != 0 ? "only valid" : "valid+invalid") + "] [" + GetScanModeAsString(kind) + "]";
    OrvQuorel::DebugOutput(kContext, "Start    scanning for " + OrvStringTools::FillUp(bracket, 34, false, ' ') +
                                         " NX kinematics within >" + display + "<");
    if (kind == ORV_NXKIN_ZIPPED_SIMPLE || kind == ORV_NXKIN_ZIPPED_EXACT)
    {
        if (OrvFolderTools::ScanDir(dir, "*.zip", 1, 0, nullptr).empty())
        {
            OrvQuorel::DebugOutput(kContext, "No zip files present");
            ScanMemo()[key] = 0;
            return {};
        }
    }
    else
    {
        const std::list<std::string> subDirs = OrvFolderTools::ScanDir(dir, "*", 2, 0, nullptr);
        if (subDirs.empty())
            OrvQuorel::DebugOutput(kContext, "No subdirs present");
        bool anyRoot = false;
        // One sub-directory with a root part beside it is enough to go on. The trailing delimiter
        // has to go first: "in/arm/" must become "in/arm.prt", not "in/arm/.prt".
        for (const std::string& subDir : subDirs)
            if (OrvFileTools::FileExists(OrvStringTools::RemoveTrailingDelimiter(subDir) + ".prt") != 0)
            {
                anyRoot = true;
                break;
            }
        // Also covers a directory without sub-directories, where the loop never ran.
        if (!anyRoot)
        {
            ScanMemo()[key] = 0;
            return {};
        }
    }
    std::map<OrvNXKinematics*, int> result;
    // Sorting fixes the order of the warnings. The result itself is keyed by pointer and so
    // ordered by address, which is why callers pass it through SortMap before walking it.
    for (const std::string& rootPart : OrvSTLTools::SortList(OrvFolderTools::ScanDir(dir, "*.prt", 1, 0, nullptr)))
    {
        // Every path through the loop body must either store this object in result or delete it,
        // as nothing else holds it.
        auto* kinematics = new OrvNXKinematics(rootPart, static_cast<ORV_NXKIN_KIND>(kind));
        // Each question reads the disk afresh; the lookup of an archive's
        // name warns of a second archive of the folder each time.
        if (!kinematics->IsCandidate())
        {
            delete kinematics;
            continue;
        }
        if (kinematics->IsValid())
        {
            result[kinematics] = 1;
            continue;
        }
        // Given for invalid kinematics in both modes. onlyValid decides only whether the object is
        // then returned or deleted.
        OrvQuorel::Output("Detected a file conglomerate in subdir [" + kinematics->GetKinDirName() +
                              "] that looks like an NX kinematics, but cannot be processed",
                          "Reason: " + ValidityAsString(kinematics->GetValidity()), ORV_OUT_WARNING);
        if (onlyValid == 0)
            result[kinematics] = 1;
        else
            delete kinematics;
    }
    const size_t count = result.size();
    OrvQuorel::DebugOutput(kContext, "Finished scanning for (" + std::to_string(count) + ") NX kinematic" +
                                         (count == 1 ? "" : "s"));
    // A 0 stored here, when root parts exist but none was accepted, also stops later scans with
    // this key.
    ScanMemo()[key] = static_cast<int>(count);
    return result;
}

// The losing objects are deleted although the argument is const, since only the map is copied and
// not what its keys point to. Callers must go on with the returned map and drop the one they
// passed in.
std::map<OrvNXKinematics*, int> OrvNXKinTools::FilterDups(const std::map<OrvNXKinematics*, int>& kinematics)
{
    static const std::string kContext = "OrvNXKinTools::FilterDups";
    OrvQuorel::DebugOutput(kContext, "Start    scanning for duplicates in map of size (" +
                                         std::to_string(kinematics.size()) + ")");
    std::map<OrvNXKinematics*, int> result = kinematics;
    for (bool removed = true; removed;)
    {
        removed = false;
        for (auto a = result.begin(); a != result.end() && !removed; ++a)
            for (auto b = result.begin(); b != result.end() && !removed; ++b)
            {
                if (a->first == b->first || a->first->GetRootPartFileName() != b->first->GetRootPartFileName())
                    continue;
                // On equal kinds the comparison is false and b's object is the one to go.
                OrvNXKinematics* gone = a->first->GetKind() < b->first->GetKind() ? a->first : b->first;
                // The message reads the directory name from the object, so it has to come before
                // the delete.
                OrvQuorel::Output("'Removing' duplicate kinematics node [" + gone->GetKinDirName() +
                                      "], maybe it's data is present both zipped *AND* unzipped",
                                  "", ORV_OUT_WARNING);
                result.erase(gone);
                delete gone;
                removed = true;
            }
    }
    OrvQuorel::DebugOutput(kContext,
                           "Finished scanning for duplicates, ret size = (" + std::to_string(result.size()) + ")");
    return result;
}

AsmNode* OrvNXKinTools::AddKinAsmNode(AsmStruct& structure, AsmNode& root, int useNewNames, OrvNXKinematics* kinematics)
{
    static const std::string kContext = "OrvNXKinTools::AddKinAsmNode";
    // Decided once, on the first call. Changing either test switch afterwards has no effect.
    if (NodeTrace() < 0)
        NodeTrace() = OrvSystemTools::TestSwitchIsSetTo("OrvNXKinTools") != 0 ||
                              OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0
                          ? 1
                          : 0;
    if (NodeTrace() != 0)
    {
        OrvQuorel::DebugOutput(kContext, "Asm before Kin addition:");
        structure.Dump(1);
    }
    const std::string zipPath = kinematics->GetZipFullName();
    // Used only in the product texts, for example "NX kinematics for arm.prt". The node's own
    // names all come from the zip path.
    const std::string rootName = useNewNames != 0 ? root.GetExternalNameNew() : root.GetExternalName();
    auto* node = new AsmLeafNXKinArc(zipPath);
    node->SetLocalname("NX Kinematics");
    node->SetFilename(zipPath);
    node->SetId(node->GetAddressText());
    // Old and new name, and likewise old and new path, get the same values, so the archive is
    // found under either naming.
    node->SetExternalName(OrvFileTools::ExtractFileName(zipPath), 0);
    node->SetExternalNameNew(OrvFileTools::ExtractFileName(zipPath), 0);
    node->SetExternalPath(OrvFileTools::GetDirPath(zipPath), 0);
    node->SetExternalPathNew(OrvFileTools::GetDirPath(zipPath), 0);
    node->SetMetaDataEncoding(1);
    node->SetProductIdentifier("NX kinematics for " + rootName);
    node->SetProductRevision("");
    node->SetProductLabel("NX kinematics for " + rootName);
    structure.AppendNode(node);
    // Comes after AppendNode, so the node already belongs to the structure when it is placed below
    // the root.
    AsmStructUtils::AddAsLeaf(*node, root);
    if (NodeTrace() != 0)
    {
        OrvQuorel::DebugOutput(kContext, "Asm after Kin addition:");
        structure.Dump(1);
    }
    return node;
}

AsmNode* OrvNXKinTools::GetKinAsmRootNode(OrvNXKinematics* kinematics, AsmStruct& structure)
{
    return OrvNXKinematics::FindRootNode(kinematics, structure);
}

void OrvNXKinTools::DumpAllKinematics(const std::string& path, int onlyValid, int kinds)
{
    // The initial -1 lets the first dump through. Only an actual count of 0 ends dumping for the
    // rest of the process, and the empty result in sub-process mode 7 counts as one.
    if (LastDumpCount() == 0)
        return;
    if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapperOnly)
        return;
    std::map<OrvNXKinematics*, int> found = FindAllKinematics(path, onlyValid, kinds);
    for (OrvNXKinematics* kinematics : OrvSTLTools::SortMap(found))
        OrvFolderTools::DumpDir(kinematics->GetKinDirFullName(), "*", 0, 1, 0, 0, 0);
    // Must be read before Discard, which empties the map.
    LastDumpCount() = static_cast<int>(found.size());
    Discard(found);
}

// Tolerates a null node, a node without a QLN file entity and an entity without the attribute; in
// these cases nothing changes.
void OrvNXKinTools::DeactivateContainedFiles(AsmNode* node)
{
    if (node == nullptr)
        return;
    OrvQLNEntity* entity = node->GetQlnFileEntity();
    if (entity != nullptr && entity->HasAttr("Containedfiles") != 0)
        entity->ActivateAttr("Containedfiles", 0);
}

// Returns the object the functions above work on, so a change made through it takes effect in them
// at once.
OrvNXKinTools::Statics& OrvNXKinTools::State()
{
    return KinToolsState();
}
