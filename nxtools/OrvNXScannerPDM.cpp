/*
 * Turns NX part files into a tree of nodes and links. CreateAsmStruct takes a file or a folder;
 * for a folder, GetRootDocuments first finds the products that no other file uses, and these are
 * then scanned one by one. CreateAsmStruct opens a part and gives its components to ProcessChild,
 * which finds or makes the child node, links it and calls CreateAsmStruct for the level below.
 * Sets of visited and currently expanding paths, a node index and cached file facts are shared
 * along this walk. PostProcessScan must run after it, while FlatScan and GetAllChildren build
 * plain file lists without nodes.
 */
#include "run/OrvRunState.h"
#include "nxtools/AsmStructNXPasses.h"
#include "asm/AsmInstanceNames.h"
#include "nxtools/OrvTaskEstimates.h"
#include "nxtools/OrvNXScannerPDM.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvBinaryFile.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"
#include "masterdata/OrvMDManager.h"
#include "asm/OrvMetaAttribute.h"
#include "nxtools/OrvNXDRWTools.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxtools/OrvNXExportChecks.h"
#include "nxtools/OrvNXKinMgr.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXPartAttributes.h"
#include "nxtools/OrvNXInvDataMgr.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXTransform.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"

namespace
{
const char* const kCreate = "OrvNXScannerPDM::CreateAsmStruct";
const char* const kAccept = "OrvNXScannerPDM::AcceptFile";
// Node count from which a structure is no longer written to the log: 499 nodes are still dumped,
// 500 are not, unless the switch tested in StructureIsSmall forces it.
const int kDumpLimit = 500;

// The one state object behind the helpers here and behind State(). As a function-local static it
// is built at first use, so no static initialisation order has to be kept, and scanner objects
// share it.
OrvNXScannerPDM::Statics& ScannerState()
{
    static OrvNXScannerPDM::Statics state;
    return state;
}

bool ScannerTracing()
{
    return ScannerState().trace.On();
}

// Objects whose user properties were read, known by address. ScanUserProps gives an empty result
// for an object already in this set, so a second scanner instance does not read it again either.
std::set<ORVNXObject*>& ScannedObjects()
{
    return ScannerState().scannedObjects;
}

bool ScannerSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

void ScannerDebug(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::DebugOutput(kCreate, text, detail);
}

// The scan writes several debug lines per component: their texts are put
// together only when a log takes them.
template <typename MakeText> void ScannerDebugLazy(MakeText makeText)
{
    // DebugOutput is called in both cases; when no log takes the line, it gets an empty text and
    // makeText does not run. A makeText must therefore not do work that the scan depends on.
    OrvQuorel::DebugOutput(kCreate, OrvQuorel::DebugLineIsWritten() ? makeText() : std::string());
}

void ScannerInfo(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::Print(text, detail, ORV_OUT_INFO);
}

void ScannerWarning(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
}

std::string ShortName(ORVNXObject* object)
{
    return object != nullptr ? object->ShortCharacteristicName() : std::string("<unknown short object name>");
}

std::string CharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->CharacteristicName() : std::string("<unknown object name>");
}

// The forcing switch is asked only when the count has reached the limit, because the count is
// tested first.
bool StructureIsSmall(AsmStruct& structure)
{
    return structure.GetNumNodes() < kDumpLimit || ScannerSwitch("EnforceAsmDump");
}

// A file name taken from a part file must not lead elsewhere: a leaf name
// only, without separators, drive, way up or characters no file name holds
// on the data's home platform (the wrapper's placeholder for a refused name
// has them).
bool IsLeafName(const std::string& name)
{
    // The dot names are refused only as whole names: "bolt.prt" and "a..b.prt" pass, ".." is
    // refused, and "../bolt.prt" fails on its separator. The caller joins an accepted name to the
    // father's folder, so a name passed here stays in that folder.
    return !name.empty() && name.find_first_of("/\\:<>|\"?*") == std::string::npos && name != "." && name != "..";
}

// The first four characters of the two name hashes read as a number: a
// negative father hash contributes its sign. The father's hash is made once
// for all its children; mostly it fills the four characters alone.
int HashKey(const std::string& fatherHash, AsmNode* child)
{
    // With four or more characters the child's name plays no part, so the children of one father
    // get the same key. "1234567" gives 1234; "-1234" is cut to "-123" and gives 123, as the sign
    // takes one of the four places.
    if (fatherHash.size() >= 4)
        return std::abs(std::atoi(fatherHash.substr(0, 4).c_str()));
    // A short father hash is filled up from the child: "57" and "9081" make "579081", cut to
    // "5790", which gives 5790. The number ends at the first character that is no digit, so "5"
    // and "-381" give just 5.
    const std::string text = fatherHash + OrvSystemTools::GetHashAsStr(child->GetExternalName());
    return std::abs(std::atoi(text.substr(0, 4).c_str()));
}

// Value checks of the typed user properties.
} // namespace

namespace
{
// Gives the child list back to the wrapper on every way out, aborts included.
struct ChildListGuard
{
    explicit ChildListGuard(ORVNXComponentList* list) : mList(list) {}
    ~ChildListGuard() { ORVNXComponent::TidyChildrenList(mList); }
    // Copying is switched off because two guards on one list would hand it back twice.
    ChildListGuard(const ChildListGuard&) = delete;
    ChildListGuard& operator=(const ChildListGuard&) = delete;
    ORVNXComponentList* mList;
};
} // namespace

// What one child step needs of its father.
struct OrvNXScannerPDM::ChildContext
{
    std::string fatherPath;
    // Normal form of fatherPath. The child's path is compared in the same form, so another
    // spelling of the father's own path is still recognised.
    std::string uniqueFatherPath;
    std::string fatherFileName;
    AsmNode* father = nullptr;
    AsmStruct* structure = nullptr;
    // Depth of the father; ProcessChild passes this value plus one for the child.
    int level = 1;
    // Whether components with a broken link stay in the structure as nodes. If false, ProcessChild
    // leaves them out with a message.
    bool scanBroken = true;
    bool addSuppressed = false;
    OrvOptEnum::QuorelBrokenLinkToleration tolerance = OrvOptEnum::QuorelBrokenLinkToleration::All;
    // The hash of the father's name, made at the first child that needs it.
    std::string fatherHash;
    // A separate flag rather than a test for an empty fatherHash, so the hash is made once
    // whatever text it yields.
    bool fatherHashed = false;
};

OrvNXScannerPDM::Statics& OrvNXScannerPDM::State()
{
    return ScannerState();
}

// Looks a file node up through a map instead of walking the structure for each component. The map
// counts as current while it belongs to this structure and the node count is unchanged; otherwise
// it is rebuilt. Nodes that are components are left out, and of several nodes with one path the
// first wins, because emplace does not replace an entry. Returns null when the path is unknown.
AsmNode* OrvNXScannerPDM::FindNode(AsmStruct& structure, const std::string& uniquePath)
{
    if (mpIndexed != &structure || mIndexedCount != structure.GetNumNodes())
    {
        mNodeIndex.clear();
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            if (node->IsComponent() == 0)
                mNodeIndex.emplace(node->GetUniqueExternalFullPath(), node);
        }
        mpIndexed = &structure;
        mIndexedCount = structure.GetNumNodes();
    }
    const auto found = mNodeIndex.find(uniquePath);
    return found != mNodeIndex.end() ? found->second : nullptr;
}

// Appends through the structure and keeps the index of FindNode in step with it. Nodes the scan
// creates should go in this way: an append past this method changes the count and costs a full
// rebuild at the next lookup.
void OrvNXScannerPDM::AppendNode(AsmStruct& structure, AsmNode* node)
{
    // This must be determined before the append, which changes the count. With 40 nodes indexed
    // and 40 present the index is current, so the new node is added and 41 is recorded. An
    // outdated index is left alone for FindNode to rebuild.
    const bool current = mpIndexed == &structure && mIndexedCount == structure.GetNumNodes();
    structure.AppendNode(node);
    if (current)
    {
        if (node->IsComponent() == 0)
            mNodeIndex.emplace(node->GetUniqueExternalFullPath(), node);
        mIndexedCount = structure.GetNumNodes();
    }
}

// Expands one file below the given father; a null father marks the top file, for which the method
// also makes the node and runs the closing steps. The node and link of a nested file already exist
// when it is called, so an early return leaves them in place without children. The flags from
// drawings to disallowed matter only for a folder or a top file.
void OrvNXScannerPDM::CreateAsmStruct(const std::string& path, int broken, int suppressed, AsmStruct& structure,
                                      AsmNode* father, int drawings, int designTables, int kinematics, int masterData,
                                      int disallowed, int level)
{
    ScannerTracing();
    const std::string fileName = OrvFileTools::GetFileName(path);
    ScannerDebugLazy([&] { return "Entering for >" + fileName + "< on level " + std::to_string(level); });

    // A path already visited was a file then: each further use of a shared
    // part asks the file system nothing.
    const bool visited = mVisited.count(path) != 0;
    if (!visited && OrvFileTools::IsDirectory(path) != 0)
    {
        // Here each sub-folder is scanned as a directory of its own, with no closing step
        // requested except drawings. The structure handed in is emptied afterwards, so the caller
        // gets no nodes back from it.
        if (ScannerSwitch("ScanAllSubDirs"))
        {
            for (const std::string& directory : OrvFolderTools::GetSubdirectories(path, 1, 1, nullptr))
                CreateAsmStructFromDirectory(directory, structure, drawings, 0, 0, 0, 0);
            structure.DeleteArtificialRoot();
            structure.Clear();
            return;
        }
        CreateAsmStructFromDirectory(path, structure, drawings, designTables, kinematics, masterData, disallowed);
        return;
    }

    // The first top file fixes the root folder that AcceptFile measures children against. A
    // directory scan has set it before, and that value stays, even if the first root document were
    // to lie elsewhere.
    if (mRootDir.empty())
        mRootDir = OrvFileTools::GetDirPath(path);
    // Each level is a step of this walk and of every later walk over the structure.
    if (level > AsmStructUtils::kMaxDepth)
    {
        // The depth test stands before the visited test, so a known file reached by a link that is
        // too deep is reported as well. Later walks would follow that link too.
        OrvQuorel::AbortWithCode(299,
                                 "The assembly is nested deeper than " + std::to_string(AsmStructUtils::kMaxDepth) +
                                     " levels at >" + path + "<, which this program does not handle",
                                 1);
        return;
    }
    // A shared part needs just its additional link, which ProcessChild has made by now. Its own
    // children were attached at the first visit; going on would attach them a second time.
    if (visited)
    {
        ScannerDebugLazy([&] { return "Exiting  for >" + fileName + "< (already visited)"; });
        return;
    }
    // Recorded before the test for broken and suppressed links, so further links to the same path
    // end in the branch above.
    mVisited.insert(path);
    // There is nothing to expand behind such a link. The component stays in the structure as a
    // node without children.
    if (broken != 0 || suppressed != 0)
    {
        ScannerDebug("Exiting  for >" + fileName + "< " + (broken != 0 ? "(isBroken)" : "") +
                     (suppressed != 0 ? "(isSuppressed)" : ""));
        return;
    }

    // The walk below the top file only reads the part files: what the file
    // system said about one holds until the walk ends. The steps after it
    // may write files and ask afresh.
    std::optional<OrvStatCache::Scope> walk;
    if (father == nullptr)
        walk.emplace();

    OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
    // A file that does not exist gives null without a call to Open, so a missing file and one NX
    // cannot open both end in the same warning below.
    ORVNXPart* part = OrvFileTools::FileExists(path) != 0
                          ? ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                                            OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), nullptr,
                                            ORV_NXPART_TYPE_UNDEFINED)
                          : nullptr;
    // The file system tells letter cases apart: an input file found only in
    // another case is reported (children are checked where they are linked).
    if (part == nullptr && father == nullptr && OrvFileTools::FileExists(path) == 0)
        OrvQuorelUtils::VerifyLowerCasing(path, "");
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Cannot open file >" + path + "<");
        return;
    }
    // A conflict ends the run only under the Abort setting; under other settings the scan goes on
    // without a message from here.
    if (part->HasRefdFileNameConflict() != 0 &&
        OrvOpt::QuorelCaseSensitivityToleration() == OrvOptEnum::QuorelCaseSensitivityToleration::Abort)
        OrvQuorel::Abort("Detcted filename casing conflicts, aborting. Consider to set "
                         "-QuorelCaseSensitivityToleration=Warning",
                         1);

    // The files being expanded on the way down from the top file: a
    // component that leads back to one of them closes a cycle.
    const std::string expanding = OrvSystemTools::GetUniquePath(path, 0);
    // The path goes in while the children are processed and comes out afterwards. If A holds B and
    // C, and C holds B too, B has been taken out again by the time C is processed, so its second
    // use is not mistaken for a cycle.
    mExpanding.insert(expanding);
    // Takes the path out on each return further down, including those after an error. It holds a
    // reference to the string declared before it; locals are destroyed in reverse order, so the
    // string is still alive when the guard runs.
    struct ExpandingGuard
    {
        std::set<std::string>& set;
        const std::string& path;
        ~ExpandingGuard() { set.erase(path); }
    } expandingGuard{mExpanding, expanding};

    const bool top = father == nullptr;
    if (top)
    {
        // Marks a single scanned file as root in the same way as GetRootDocumentsClassic marks the
        // roots it finds in a folder.
        part->SetMarker(IS_ROOT_PART);
        ORVNXSession::DumpLoadedParts(2);
    }

    ChildContext context;
    using ScanBroken = OrvOptEnum::QuorelScanBrokenLinks;
    const ScanBroken scanBroken = OrvOpt::QuorelScanBrokenLinks();
    // Two of the option's values keep broken components; with any other value ProcessChild drops
    // them.
    context.scanBroken = scanBroken == ScanBroken::All || scanBroken == ScanBroken::DoclocBroken;

    if (top)
    {
        if (ScannerTracing())
            part->Dump(0, static_cast<dump_type>(2));
        // Nested files come with a node made by ProcessChild; the top file has no father and gets
        // its node here. The tests run in the order product, part, drawing and the first hit
        // decides. If none fits, node stays null and the run is aborted with code 298.
        AsmNode* node = nullptr;
        if (part->IsProduct() != 0)
            node = new AsmNodeNXProd(path);
        else if (part->IsPart() != 0)
            node = new AsmLeafNXPart(path);
        else if (part->IsDrawing() != 0)
            node = new AsmLeafNXDrw(path);
        if (node == nullptr)
        {
            OrvQuorel::AbortWithCode(
                298, "Cannot uniquely classify 'father document' >" + path + "< as PRODUCT/PART/DRAWING", 1);
            return;
        }
        node->AdjustFileNames(0);
        // The top file is not used through a component, so null stands in the place where
        // ProcessChild passes the occurrence.
        AsmStructNXPasses::SynchFrom(node, part, nullptr);
        AppendNode(structure, node);
        // From here on the top file is handled like a nested one: its new node is the father of
        // the links made below.
        father = node;
    }

    ORVNXComponent* root = part->GetRootComponent();
    context.tolerance = OrvOpt::QuorelBrokenLinkToleration();
    context.addSuppressed = OrvOpt::QuorelAddSuppressedLinks();

    // A part without a root component is normal for plain geometry, so this is worth a debug line
    // only. The closing steps for a top file still follow.
    if (root == nullptr)
        ScannerDebug("Cannot get root component for >" + fileName + "<");
    else
    {
        ORVNXComponentList* children = root->GetDirectChildrenOfRoot();
        if (children == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Cannot get child list from >" + path + "<");
            return;
        }
        // Declared directly after the null test, so that the list goes back to the wrapper however
        // the loop below ends.
        const ChildListGuard guard(children);
        ScannerDebugLazy(
            [&] { return "Father >" + fileName + "< has >" + std::to_string(children->mCount) + "< children"; });
        context.fatherPath = path;
        context.uniqueFatherPath = expanding;
        context.fatherFileName = fileName;
        context.father = father;
        context.structure = &structure;
        context.level = level;
        for (int i = 0; i < children->mCount; ++i)
        {
            // The two arrays run in parallel: slot i of both describes the same component.
            // ProcessChild takes the transform from the instance, and state, type and name from
            // the occurrence. A slot that lacks either is reported and skipped, and the other
            // children are still processed.
            ORVNXComponent* instance = children->mInstances != nullptr ? children->mInstances[i] : nullptr;
            ORVNXComponent* occurrence = children->mOccurrences != nullptr ? children->mOccurrences[i] : nullptr;
            if (instance == nullptr || occurrence == nullptr)
            {
                OrvQuorel::PrintSevereWarning("Cannot get child instance/occurrence >" + std::to_string(i) + "<");
                continue;
            }
            ProcessChild(context, i, children->mCount, instance, occurrence);
        }
    }

    // Ends the validity of the remembered file answers before FinishTopFile. In nested calls the
    // optional is empty and this does nothing, so the scope opened by the top call covers the
    // whole descent.
    walk.reset();
    if (top)
        FinishTopFile(part, structure, drawings, designTables, kinematics, masterData, disallowed);
    // Reached at each expanded level, unlike the similar dump in FinishTopFile, which is written
    // for top files.
    if (ScannerSwitch("REALLYDumpManagedNXObjects"))
        OrvNXPDMTools::DumpMagicInfo(part);
}

// Closing steps once the walk below a top file has ended. It also runs for each root document of a
// folder, but then with all flags 0, so PostProcessScan starts none of its optional steps;
// CreateAsmStructFromDirectory requests them once, after the last root.
void OrvNXScannerPDM::FinishTopFile(ORVNXPart* part, AsmStruct& structure, int drawings, int designTables,
                                    int kinematics, int masterData, int disallowed)
{
    // A single scanned file contributes no orphan files; the collector step still runs.
    std::map<std::string, std::string> noGeometry;
    std::map<std::string, std::string> noDrawings;
    AsmStructNXPasses::CreateOrphansAsm(noGeometry, noDrawings);
    PostProcessScan(structure, drawings, designTables, kinematics, masterData, disallowed);
    // Comes after PostProcessScan, which can still add drawings and design tables to the
    // structure.
    OrvTaskEstimates::SetupForAsm();
    if (StructureIsSmall(g_MasterAsmStruct))
    {
        ScannerInfo(std::string("Asm in the end of ") + kCreate);
        g_MasterAsmStruct.Dump(1);
        if (ScannerSwitch("DumpManagedNXObjects"))
            OrvNXPDMTools::DumpMagicInfo(part);
    }
}

// Takes one component from NX to a node, a link and the level below. It settles the load state
// first, then the file path, then whether the file belongs to the scan, and only then touches the
// structure. A component that is turned down on the way has therefore left neither node nor link.
void OrvNXScannerPDM::ProcessChild(ChildContext& context, int index, int count, ORVNXComponent* instance,
                                   ORVNXComponent* occurrence)
{
    AsmStruct& structure = *context.structure;
    // The component's name shows only in messages: asked for when the first
    // one is written, and kept from then on.
    std::string nameText;
    bool named = false;
    const auto name = [&]() -> const std::string&
    {
        if (!named)
        {
            nameText = ShortName(occurrence);
            named = true;
        }
        return nameText;
    };
    ScannerDebugLazy([] { return std::string(75, '-'); });
    ScannerDebugLazy(
        [&]
        {
            return "Processing child component " + OrvStringTools::CounterText(index + 1, count) + " " + name() +
                   " of father >" + context.fatherFileName + "<";
        });

    // Suppression is lifted before the prototype is requested below. The reload is needed because
    // the part behind a suppressed component may not have been loaded.
    if (occurrence->IsNXSuppressed() != 0 && context.addSuppressed)
    {
        ScannerWarning("Unsuppressing >" + name() + "< due to -QuorelAddSuppressedLinks=Yes");
        occurrence->SetSuppression(ORV_NXCOMP_NOT_SUPPRESSED);
        occurrence->ReloadPrototype();
    }

    ORVNXPart* prototype = occurrence->GetPrototype();
    // NX shows no components of a part it holds only partially: loaded so, a
    // sub-assembly would read as a geometry part and lose its children.
    if (prototype != nullptr && prototype->GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
        prototype->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL);
    if (prototype != nullptr)
        ScannerDebugLazy([&] { return "Child part via GetPrototype() is >" + CharacteristicName(prototype) + "<"; });
    const ORV_NXPART_LOAD_FAILURE_CAUSE cause = occurrence->IsBroken(0);
    // Kept apart from the cause because a successful reopening further down clears this flag while
    // the cause stays as NX reported it.
    bool broken = cause != LOAD_OK;
    // Asked again after the attempt to lift the suppression, so it tells whether that worked. A
    // component that is still suppressed although the option wants it goes on and is treated like
    // a link that cannot be loaded.
    const bool suppressed = occurrence->IsNXSuppressed() != 0;
    ScannerDebugLazy([&] { return "IsBroken()     = >" + ORVNXPart::GetLoadFailureCauseAsString(cause) + "<"; });
    ScannerDebugLazy([&] { return "IsSuppressed() = >" + std::string(suppressed ? "1" : "0") + "<"; });

    if (suppressed && !context.addSuppressed)
    {
        ScannerInfo("Component >" + name() + "< of >" + context.fatherFileName + " < is suppressed",
                    "This will not be part of the scanned structure; consider to set -AddSuppressedLinks=Yes");
        return;
    }
    if (occurrence->IsDraftingComponent() != 0)
    {
        ScannerInfo("Component >" + name() + "< of >" + context.fatherFileName +
                        " < is a drafting component ('white sheet icon')",
                    "This will not be part of the scanned structure");
        return;
    }

    std::string linkFileName;
    std::string childPath;
    // Without a prototype there is no loaded part to ask for its path, so the path is put together
    // from the link's text. For a father /data/asm/top.prt and the link text "bolt.prt" this names
    // /data/asm/bolt.prt.
    if (prototype == nullptr)
    {
        linkFileName = OrvNXPDMTools::GetBrokenLinkFileName(occurrence);
        if (!IsLeafName(linkFileName))
        {
            OrvQuorel::PrintSevereWarning("Component >" + name() + "< of >" + context.fatherFileName +
                                              "< points to the file name >" + linkFileName +
                                              "<, which is no plain file name",
                                          "This will not be part of the scanned structure");
            return;
        }
        // Relative links are stored relative to the part that holds them.
        childPath = OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(context.fatherPath) + "/" + linkFileName, 0);
    }

    // A file that exists but was reported as corrupt gets a second chance by being opened
    // directly, without classification. On success it counts as loaded, and the steps below work
    // with the reopened part.
    if (prototype == nullptr && !ScannerSwitch("Jira6974") && OrvFileTools::FileExists(childPath) != 0 &&
        cause == LOAD_FAILURE_CAUSE_CORRUPT_FILE)
    {
        ScannerWarning("Try to explicitly open the exisiting file >" + OrvFileTools::ExtractFileName(childPath) + "<",
                       "which could not be retrieved via the referencing component (refset conflict? non-geometric "
                       "component?)");
        if (ORVNXPart* reopened = ORVNXPart::Open(childPath.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, "",
                                                  ORV_NXPART_TYPE_UNDEFINED))
        {
            prototype = reopened;
            broken = false;
        }
    }

    // Stands after the attempt to reopen, so a component rescued there is not dropped. A broken
    // one that stays in is later given a node without children.
    if (broken && !context.scanBroken)
    {
        ScannerInfo("Component >" + name() + "< of >" + context.fatherFileName + " < is broken",
                    "This will not be part of the scanned structure; consider to set -AddBrokenLinks=All");
        return;
    }

    bool tcBased = false;
    std::map<std::string, std::string> keys;
    // A loaded part knows where NX found it, and that path counts. The path put together from the
    // link's text remains in use only for components without a prototype.
    if (prototype != nullptr)
        childPath = OrvNXPDMTools::GetFullPath(prototype);
    else
    {
        // The key attributes are read from the occurrence itself, since there is no part to ask.
        // They serve below to find a matching node, which the path alone may not identify.
        if (occurrence->IsTCBased() != 0)
        {
            tcBased = true;
            GetTCKeysFromOpt(occurrence, nullptr, keys);
        }
        const std::string fatherFile = OrvFileTools::GetFileName(context.fatherPath);
        const bool exists = OrvFileTools::FileExists(childPath) != 0;
        // A component that has no prototype and yet is neither broken nor suppressed contradicts
        // itself. The messages below rely on one of the two being set.
        if (!broken && !suppressed)
        {
            OrvQuorel::Abort(std::string("Unexpected flow (II) in ") + kCreate + ", childname >" + linkFileName +
                                 "< == fathername >" + fatherFile + "<",
                             1);
            return;
        }
        // Reached only when suppressed components are wanted, as they have been turned away
        // further up otherwise.
        if (exists && suppressed)
            ScannerWarning("Cannot load suppressed component " + name() + " of >" + fatherFile +
                           "< pointing to the existing file >" + linkFileName + "<");
        else if (exists)
        {
            // The file is there but could not be loaded, which is treated more strictly than a
            // missing one: anything but the Abort setting gives a severe warning.
            OrvQuorelStats::AddStats(context.fatherPath, QUOR_STATS_C_STRUCT_HAS_BROKEN_UUID, &linkFileName);
            const std::string text = "Cannot load component " + CharacteristicName(occurrence) + " of >" + fatherFile +
                                     "< pointing to the existing file >" + linkFileName +
                                     "<, assume a file corruption or an empty refset conflict";
            if (context.tolerance == OrvOptEnum::QuorelBrokenLinkToleration::Abort)
                OrvQuorel::Abort(text, 1);
            else
                OrvQuorel::PrintSevereWarning(text);
        }
        else
        {
            // For a missing file the setting has three outcomes: Abort ends the run, Warning
            // writes a warning, and any other value writes a plain message. After the last two the
            // component is processed further as a broken or suppressed link.
            OrvQuorelStats::AddStats(context.fatherPath, QUOR_STATS_C_STRUCT_HAS_BROKEN, &linkFileName);
            const std::string text = "Cannot get prototype from child occurrence >" + linkFileName + "<, assume a" +
                                     (broken ? " broken" : "") + (suppressed ? " suppressed" : "") + " link";
            if (context.tolerance == OrvOptEnum::QuorelBrokenLinkToleration::Abort)
                OrvQuorel::Abort(text, 1);
            else if (context.tolerance == OrvOptEnum::QuorelBrokenLinkToleration::Warning)
                ScannerWarning(text);
            else
                ScannerInfo(text);
        }
    }

    // Refers to an entry of the cache that FactsOf keeps. Its uses all come before the recursive
    // call at the end of this method, which can add further entries.
    const FileFacts& childFacts = FactsOf(childPath);
    const std::string& uniqueChildPath = childFacts.uniquePath;
    // A part that contains itself directly ends the run. The father's path is also in mExpanding,
    // so this test has to come first; otherwise such a part would merely be reported as a cycle.
    if (uniqueChildPath == context.uniqueFatherPath)
    {
        OrvQuorel::Abort(std::string("Unexpected flow in ") + kCreate + ", childname >" + childPath +
                             "< == fathername >" + context.fatherPath + "< !",
                         1);
        return;
    }
    // Covers longer cycles. If A holds B, B holds C and C holds A again, then A, B and C are all
    // in the set while the children of C are processed, and the link back to A is left out.
    if (mExpanding.count(uniqueChildPath) != 0)
    {
        OrvQuorel::PrintSevereWarning("Cyclic reference to >" + childPath + "< below >" + context.fatherPath + "<",
                                      "This component will not be part of the scanned structure");
        // What is written lacks this link: the run must not end as a success.
        OrvQuorel::SetErrorCodeIfUnset(300);
        return;
    }
    if (AcceptFile(childPath, childFacts) == 0)
        return;

    // The answers are turned into 0 or 1 so that they can be added up in the test below.
    const int product = occurrence->IsProduct() != 0 ? 1 : 0;
    const int isPart = occurrence->IsPart() != 0 ? 1 : 0;
    const int drawing = occurrence->IsDrawing() != 0 ? 1 : 0;
    const ORV_JT_WRAPPER_TYPE jtType = occurrence->IsJTWrapper();
    const int jtWrapper = jtType == ORV_JT_WRAPPER_TYPE_WRAPPER ? 1 : 0;
    const int jt = jtType == ORV_JT_WRAPPER_TYPE_JT ? 1 : 0;
    // Part, JT wrapper and JT count as one kind. A component that reports itself as both part and
    // JT gives 1 here and not 2, and so still passes the test that follows.
    const int geometry = isPart != 0 || jtWrapper != 0 || jt != 0 ? 1 : 0;
    // A loaded component must be of exactly one kind. Part and JT together add up to 1 and pass;
    // product and part together add up to 2, and no kind at all gives 0, and both abort with code
    // 298. Broken components are let through because no kind may be known for them.
    if (!broken && geometry + product + drawing != 1)
    {
        OrvQuorel::AbortWithCode(298,
                                 std::string("Internal error in ") + kCreate + ", >" + childPath +
                                     "< does not uniquely qualify as product, part or drawing(isprod = >" +
                                     std::to_string(product) + "< ispart = >" + std::to_string(isPart) + "< isJT = >" +
                                     std::to_string(jt) + "< isJTWrp = >" + std::to_string(jtWrapper) + "< isdraw = >" +
                                     std::to_string(drawing) + "<) + isbroken = >0<)",
                                 1);
        return;
    }

    AsmNode* child = nullptr;
    // A component based on Teamcenter is looked up by path together with its key attributes.
    // Others are identified by their normalised path alone, through the index.
    if (tcBased)
    {
        child = structure.FindNodeByPathAndAttributes(childPath, keys, 0);
        if (child != nullptr && !keys.empty())
        {
            ScannerInfo("Found an existing TC-based node >" + childPath + "< matching the following attribute(s):");
            OrvSTLTools::DumpMap(keys, "[COMP-ATTRS]", true);
        }
        else if (child != nullptr)
            ScannerDebug("Found an existing TC-based node >" + childPath + "< (no attribute matching)");
    }
    else
        child = FindNode(structure, uniqueChildPath);
    if (child == nullptr)
    {
        // The order of these tests matters. JT is asked before part, since a component can be
        // both. A broken component that is neither product nor JT becomes a part leaf, even if it
        // reports itself as a drawing, because the broken test stands in the branch before that.
        if (product != 0)
            child = new AsmNodeNXProd(childPath);
        else if (jt != 0)
            child = new AsmLeafNXJT(childPath);
        else if (isPart != 0 || jtWrapper != 0 || broken)
            child = new AsmLeafNXPart(childPath);
        else if (drawing != 0)
            child = new AsmLeafNXDrw(childPath);
        else
        {
            OrvQuorel::Abort(std::string("Internal error (V) in ") + kCreate, 1);
            return;
        }
        child->AdjustFileNames(0);
        // For a broken component the prototype is null, so the occurrence is the only NX object
        // left to fill the node from.
        AsmStructNXPasses::SynchFrom(child, prototype, occurrence);
        AppendNode(structure, child);
    }

    // A link is made for each component, also when the node was found and not created. Three bolts
    // from one file give one node and three links, each with the transform of its own instance.
    auto* link = new AsmLink(context.father, child, 1);
    link->SetFromTransform(instance->GetTransform());
    const std::string instanceName = OrvNXPDMTools::GetCompInstanceName(occurrence);
    if (!ScannerSwitch("DontAddPersistentIDs"))
    {
        // The name hash is the same for all children of this father, so it is kept in the context
        // and reused by the following calls.
        if (!context.fatherHashed && !ScannerSwitch("DontAddHash"))
        {
            context.fatherHash = OrvSystemTools::GetHashAsStr(context.father->GetExternalName());
            context.fatherHashed = true;
        }
        // The ID stored on the link is the sum of the hash key and the component's persistent ID.
        // A father hash of "1234567" and ID 42 give 1234 + 42 = 1276; with the hash switched off
        // the ID stays 42.
        const int hashKey = ScannerSwitch("DontAddHash") ? 0 : HashKey(context.fatherHash, child);
        const int componentId =
            ScannerSwitch("useInstPID") ? instance->GetPersistentID() : occurrence->GetPersistentID();
        link->SetInstPID(hashKey + componentId);
    }
    // A broken link offers no part to read properties from, so they are taken from the occurrence.
    // The 0 makes AddUserPropsToNode use the option for broken components.
    if (broken)
        AddUserPropsToNode(occurrence, child, 0);
    // A name containing this marker means that NX had no instance name to give, so the link gets
    // none. The count is set from the link after its name, because it is derived from that name.
    if (instanceName.find("UNSET_ATTRIBUTE") == std::string::npos)
    {
        link->SetInstanceName(instanceName);
        AsmInstanceNames::SetRelCountFromInstanceName(link);
        if (link->GetRelCount() < 1 && OrvRunState::GetCustMode() == 1)
            ScannerInfo("Cannot determine j0RelCount attribute from TZR_INSTANCENAME >" + instanceName +
                        "<, prodid = >" + child->GetProductIdentifier() + "<");
    }

    // A link that finds its file only in another letter case is reported
    // before the child counts as missing (AcceptFile has looked at the disk).
    if (!childFacts.exists)
        OrvQuorelUtils::VerifyLowerCasing(childPath, context.fatherPath);
    // Goes down into the child, which now has its node and its link. The closing flags are 0
    // because these steps belong to the top file, and the father passed is not null, so the child
    // is not taken for one.
    CreateAsmStruct(childPath, broken ? 1 : 0, suppressed ? 1 : 0, structure, child, 0, 0, 0, 0, 0, context.level + 1);
}

// Scans a folder: finds the root documents, expands each into the same structure, and runs the
// closing steps once for all of them. Files already visited below one root are not expanded again
// below the next. Parts and drawings collected during the search are passed on at the end as
// possible orphans.
void OrvNXScannerPDM::CreateAsmStructFromDirectory(const std::string& path, AsmStruct& structure, int drawings,
                                                   int designTables, int kinematics, int masterData, int disallowed)
{
    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    // The measurement of the scan is halted while the root documents are searched, as
    // GetRootDocuments runs under a task of its own. Otherwise that time would be counted in both.
    OrvMeasuredTask* task = tasks->GetTask(kCreate);
    if (task != nullptr)
        task->End(0);
    std::map<std::string, std::string> dependencies;
    std::map<std::string, std::string> geometry;
    std::map<std::string, std::string> drawingParts;
    const std::list<std::string> roots = GetRootDocuments(path, dependencies, geometry, drawingParts);
    if (task != nullptr)
        task->Start();
    // Has to be set before the loop. CreateAsmStruct takes the folder of the first file only if
    // nothing is set, and AcceptFile would then measure from there and not from the scanned
    // folder.
    mRootDir = path;

    if (!roots.empty())
    {
        // The flags are 0 here, so the closing steps do not run once per root; the call after the
        // loop passes the real ones.
        for (const std::string& root : roots)
            CreateAsmStruct(root, 0, 0, structure, nullptr, 0, 0, 0, 0, 0, 1);
        PostProcessScan(structure, drawings, designTables, kinematics, masterData, disallowed);
    }
    else if (OrvMDManager::GetQlnSubMode() == 1)
    {
        // In this mode a folder without product roots is no cause for a warning; the check of the
        // part files is the work to be done.
        OrvNXExportChecks::CheckForDisallowedNXPrts();
    }
    else
        ScannerWarning("No (product) root documents found in directory " + path);

    AsmStructNXPasses::CreateOrphansAsm(geometry, drawingParts);
    // Either one common root is put above the roots or, if the structure has none, the present
    // roots are marked as the original ones.
    if (ScannerSwitch("CreateArtificialRoot"))
        AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    else if (g_MasterAsmStruct.HasArtificialRoot() == 0)
        g_MasterAsmStruct.MarkOrigRoots();
    if (StructureIsSmall(g_MasterAsmStruct))
    {
        ScannerInfo("Asm in the end of OrvNXScannerPDM::CreateAsmStructFromDirectory");
        structure.Dump(1);
    }
}

// Wraps the search with timing and messages and writes the list files. The three maps are filled
// for the caller; they serve as sets, with the path as key and "1" as value.
std::list<std::string> OrvNXScannerPDM::GetRootDocuments(const std::string& directory,
                                                         std::map<std::string, std::string>& dependencies,
                                                         std::map<std::string, std::string>& geometry,
                                                         std::map<std::string, std::string>& drawings)
{
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask("OrvNXScannerPDM::GetRootDocuments", 1);
    OrvQuorel::PrintInfoForced("Begin    scanning directory >" + directory + "< for root documents");
    OrvTime start;
    start.SetNow();
    const std::list<std::string> roots = GetRootDocumentsClassic(directory, dependencies, geometry, drawings);
    WriteRootAndOrphanLists(roots, dependencies, geometry);
    const std::string count = roots.empty() ? std::string("not a single") : std::to_string(roots.size());
    OrvSystemTools::DumpTimeDiff(start,
                                 "Finished scanning directory >" + directory + "< for (well, " + count +
                                     ") root document" + (roots.size() >= 2 ? "s" : ""),
                                 1);
    if (task != nullptr)
        task->End(1);
    return roots;
}

namespace
{
// Opens a part and makes sure it is fully loaded. Returns null both for a file that does not exist
// and for one NX cannot open; the caller decides whether that ends the run.
ORVNXPart* OpenForDiscovery(const std::string& path)
{
    ORVNXPart* part = OrvFileTools::FileExists(path) != 0
                          ? ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                                            OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), nullptr,
                                            ORV_NXPART_TYPE_UNDEFINED)
                          : nullptr;
    // A part an assembly of the folder loaded partially shows no components
    // and would pass for a geometry part; opened first, it would not.
    if (part != nullptr && part->GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
        part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL);
    return part;
}

bool IsFem(ORVNXPart* part)
{
    return part->IsMarked(IS_TZR_FEM, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
}

// NX resolves references without regard to case, as on the data's home
// platform; a dependency written in another spelling is the same file.
std::string DependencyKey(const std::string& path)
{
    return OrvStringTools::ToLower(OrvSystemTools::GetUniquePath(path, 0));
}
} // namespace

// Finds the roots in two passes. The first collects what the products depend on; the second keeps
// the products that are no one's dependency. One pass is not enough, since a part may be listed
// before the assembly that uses it. With top.prt using sub.prt, sub.prt is a dependency and
// top.prt the root. If two products use each other, the one listed first becomes the root: the
// second is then known as a dependency and not analysed itself.
std::list<std::string> OrvNXScannerPDM::GetRootDocumentsClassic(const std::string& directory,
                                                                std::map<std::string, std::string>& dependencies,
                                                                std::map<std::string, std::string>& geometry,
                                                                std::map<std::string, std::string>& drawings)
{
    const bool tracing = ScannerTracing();
    OrvTime start;
    start.SetNow();
    const bool binaryAnalysis = OrvOpt::QuorelBinaryAnalysis();
    std::list<std::string> parts;
    std::list<std::string> jts;
    // With binary analysis just the files that may be products are looked at and JT files are not
    // listed at all. The maps of geometry and drawings then hold only what turns up among these
    // files.
    if (binaryAnalysis)
        parts = GetPotentialProducts(directory);
    else
    {
        parts = OrvFolderTools::ScanDir(directory, "prt$", 1, 0, nullptr);
        jts = OrvFolderTools::ScanDir(directory, "jt$", 1, 0, nullptr);
    }
    // An empty folder ends the run with code 260, except when sub-folders are scanned one by one,
    // where a folder without part files is to be expected.
    if (parts.empty() && jts.empty() && !ScannerSwitch("ScanAllSubDirs"))
    {
        OrvQuorel::AbortWithCode(260, "Found NO files to scan in " + OrvRunState::GetWorkingDir(0), 0);
        return {};
    }
    if (ScannerSwitch("DumpLoadedParts"))
    {
        ScannerInfo("Loaded Parts (I)");
        ORVNXSession::DumpLoadedParts(0);
    }

    std::set<std::string> dependencyKeys;
    const int total = static_cast<int>(parts.size());
    int index = 0;
    for (const std::string& file : parts)
    {
        ++index;
        const std::string fileName = OrvFileTools::GetFileName(file);
        // With tracing on, each file is reported. Otherwise every 25th is, and only from 200 files
        // on: 250 files give ten lines, 199 give none.
        if (tracing || (index % 25 == 0 && total >= 200))
            OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(index, total) + " GetRootDocuments - processing >" +
                                       fileName + "<");
        OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
        const std::string path = OrvSystemTools::GetUniquePath(file, 0);
        ORVNXPart* part = OpenForDiscovery(path);
        // The file was listed a moment ago, so failing to open it is an error. It is passed over
        // if the toleration check allows it; otherwise the search ends with code 220.
        if (part == nullptr)
        {
            OrvQuorelUtils::DumpUnloadableFileInfo(path);
            const std::string message = "Cannot open existing file >" + path + "<";
            if (OrvNXPDMTools::CheckLoadFailureToleration(path) != 0)
            {
                OrvQuorel::PrintSevereWarning(message);
                continue;
            }
            OrvQuorel::AbortWithCode(220, message, 1);
            return {};
        }
        // Both maps are filled before the test for FEM parts, so a FEM file that has one of these
        // types is listed too, although its dependencies are not analysed.
        if (OrvNXPDMTools::IsTypeOf(path, ORV_NXPART_TYPE_PART) != 0)
            geometry[path] = "1";
        if (OrvNXPDMTools::IsTypeOf(path, ORV_NXPART_TYPE_DRAWING) != 0)
            drawings[path] = "1";
        if (IsFem(part))
        {
            ScannerInfo(">" + path + "< is a FEM part, skipping");
            continue;
        }
        // A product already known as a dependency was analysed with its user.
        if (OrvNXPDMTools::IsTypeOf(path, ORV_NXPART_TYPE_PRODUCT) == 0 ||
            dependencyKeys.count(DependencyKey(path)) != 0)
            continue;
        // File names are UTF-8 here, on disk as in NX's answers: the
        // dependencies keep their bytes.
        const std::string ownKey = DependencyKey(path);
        for (const std::string& dependency :
             OrvNXPDMTools::GetDependentPrts(path, 1, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY, 0))
        {
            // A file named among its own dependencies is passed over, since it would otherwise
            // rule itself out as a root. Insert reports whether the key is new, so of several
            // spellings of one file the first is kept in the map.
            const std::string key = DependencyKey(dependency);
            if (key == ownKey || !dependencyKeys.insert(key).second)
                continue;
            dependencies[dependency] = "1";
        }
    }
    for (const std::string& jt : jts)
        geometry[jt] = "1";
    if (tracing)
    {
        OrvSTLTools::DumpMap(dependencies, "[ALLDEPS]");
        OrvSTLTools::DumpMap(geometry, "[ALLGEOS]");
    }
    OrvSystemTools::DumpTimeDiff(start, "Scanning directory for root documents: Phase I finished.", 0);
    if (ScannerSwitch("DumpLoadedParts"))
    {
        ScannerInfo("Loaded Parts (II)");
        ORVNXSession::DumpLoadedParts(0);
    }

    std::list<std::string> roots;
    int products = 0;
    for (const std::string& file : parts)
    {
        const std::string path = OrvSystemTools::GetUniquePath(file, 0);
        const std::string fileName = OrvFileTools::GetFileName(file);
        ORVNXPart* part = nullptr;
        // The type is asked by path first, so files of other types are not opened again in this
        // pass. The opened part is then tested itself, because a file can be a product by type and
        // still be a FEM part.
        if (OrvNXPDMTools::IsTypeOf(path, ORV_NXPART_TYPE_PRODUCT) != 0)
        {
            part = OpenForDiscovery(path);
            OrvSystemTools::TrackMemoryUsage("After opening >" + fileName + "<");
        }
        if (part == nullptr || part->IsProduct() == 0 || IsFem(part))
            continue;
        // Counts the products and not the files, so the numbers in the messages run without gaps.
        ++products;
        const std::string shown = OrvStringTools::FillUp(fileName, 30, false, ' ');
        if (dependencyKeys.count(DependencyKey(path)) != 0)
        {
            OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(products, -1) + " File " + shown +
                                       " is not     a root document");
            continue;
        }
        OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(products, -1) + " File " + shown +
                                   " qualifies as root document");
        // Roots are passed on in normal form. The order of the list is kept, and it decides which
        // root is expanded first.
        roots.push_back(path);
        part->SetMarker(IS_ROOT_PART);
    }
    if (ScannerSwitch("DumpLoadedParts"))
    {
        ScannerInfo("Loaded Parts (III)");
        ORVNXSession::DumpLoadedParts(0);
    }
    return roots;
}

// Sorts out files by their raw content, so that NX need not open them all. A hit only makes a file
// a candidate; GetRootDocumentsClassic still opens it and tests its type.
std::list<std::string> OrvNXScannerPDM::GetPotentialProducts(const std::string& directory)
{
    const char* const context = "OrvNXScannerPDM::GetPotentialProducts";
    const bool tracing = ScannerTracing();
    const std::list<std::string> files = OrvFolderTools::ScanDir(directory, "prt$", 1, 0, nullptr);
    const int64_t threshold = OrvOpt::QuorelAsmSizeThreshold();
    const int total = static_cast<int>(files.size());
    std::list<std::string> result;
    int index = 0;
    for (const std::string& file : files)
    {
        ++index;
        const std::string path = OrvSystemTools::GetUniquePath(file, 0);
        const std::string fileName = OrvFileTools::GetFileName(file);
        if (tracing)
            OrvQuorel::DebugOutput(context, "Processing " + fileName);
        const uint64_t size = OrvFileTools::GetFileSize(path);
        if (index % 25 == 0)
            OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(index, total) + " Starting binary analysis for " +
                                       OrvStringTools::FillUp(">" + fileName + "<", 25, false, ' ') + "  " +
                                       OrvFileTools::GetFileSizeStr(path));
        // A file exactly as large as the threshold is still read. The cast makes both sides
        // unsigned: a negative threshold becomes a huge number, and then no file is skipped for
        // its size.
        if (size > static_cast<uint64_t>(threshold))
        {
            if (tracing)
                OrvQuorel::DebugOutput(context, "Skipping due to filesize threshold: " + fileName + " " +
                                                    OrvFileTools::GetFileSizeStr(path));
            continue;
        }
        OrvBinaryFile binary;
        binary.SetFileName(path);
        const bool potential = binary.ContainsString("Arrangements") != 0;
        OrvQuorel::DebugOutput("", std::string("Binary analysis gives IS_POTENTIAL_PRODUCT = ") +
                                       (potential ? "TRUE " : "FALSE") + " for >" + fileName + "<");
        if (potential)
            result.push_back(path);
    }
    return result;
}

// Writes the found roots and the geometry files that nothing uses into two text files in the
// working directory. Both can be switched off separately.
void OrvNXScannerPDM::WriteRootAndOrphanLists(const std::list<std::string>& roots,
                                              const std::map<std::string, std::string>& dependencies,
                                              const std::map<std::string, std::string>& geometry)
{
    // An environment variable of the same name stops the writing as well. It just has to be
    // non-empty, so the value "0" stops it too.
    const auto stopped = [](const char* name)
    { return ScannerSwitch(name) || !OrvSystemTools::GetEnvVar(name).empty(); };
    const auto listFile = [](const char* name)
    { return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + name); };
    // An old list is removed and reported before the new one is written, so that nothing from an
    // earlier run remains.
    const auto freshFile = [](const std::string& path)
    {
        if (OrvFileTools::FileExists(path) != 0)
        {
            ScannerWarning(">" + path + "< exists, deleting");
            OrvFileTools::RemoveFile(path);
        }
    };
    if (!stopped("DontWriteRootInfoFile"))
    {
        const std::string path = listFile("NXScannerRootProductFiles.txt");
        ScannerInfo("Writing the root   file info to >" + path + "<");
        freshFile(path);
        OrvFileTools::WriteLinesToFile(roots, path);
    }
    // This also skips the search for orphans and the warnings about them, not just the file.
    if (stopped("DontWriteOrphanInfoFile"))
        return;
    // Dependencies were collected in NX's spelling; an orphan is a file no
    // dependency names in any spelling.
    std::set<std::string> used;
    for (const auto& [dependency, unused] : dependencies)
        used.insert(DependencyKey(dependency));
    // With bolt.prt and nut.prt as geometry and a dependency spelled BOLT.PRT, just nut.prt is an
    // orphan, because both sides are compared in lower case. The map keeps the original spelling
    // for the output.
    std::map<std::string, std::string> orphans;
    for (const auto& [file, value] : geometry)
        if (used.count(DependencyKey(file)) == 0)
            orphans[file] = value;
    const std::string path = listFile("NXScannerOrphanProductFiles.txt");
    ScannerInfo("Writing the orphan file info to >" + path + "<");
    freshFile(path);
    OrvFileTools::WriteLinesToFile(orphans, path);
    if (orphans.empty())
        return;
    ScannerWarning("Found 'orphan' GEO-PRTs/JTs which will not be integral part of the scanned assembly structure");
    using ScanOrphans = OrvOptEnum::QuorelScanOrphans;
    // Tells the user what will happen to the orphans; nothing is added to the structure here.
    const ScanOrphans scanOrphans = OrvOpt::QuorelScanOrphans();
    if (scanOrphans == ScanOrphans::Geo || scanOrphans == ScanOrphans::DrwGeo || scanOrphans == ScanOrphans::GeoDrw)
        ScannerWarning("Still they will be added as 'NON-ASSIGNABLE FILE(s)");
    OrvSTLTools::DumpMap(orphans, "[ORPHAN GEO-PRTs/JTs]");
}

// ---- flat dependency scan

void OrvNXScannerPDM::FlatScan()
{
    // Writes a plain list of the files that an input depends on, without building nodes or links.
    // The result is keyed by file name, so a part used by several inputs appears once. A second
    // file records which inputs were analysed.
    const char* const context = "OrvNXScannerPDM::FlatScan";
    const std::string inFile = OrvRunInputs::InFile();
    const bool directory = OrvFileTools::IsDirectory(inFile) != 0;
    if (!directory && OrvFileTools::FileExists(inFile) == 0)
    {
        OrvQuorel::AbortWithCode(
            224,
            OrvStringTools::InternalError(context, __LINE__, __FILE__,
                                          "-InFile points to an invalid file/directory >" + inFile + "<"),
            1);
        return;
    }
    const std::list<std::string> inputs =
        directory ? OrvFolderTools::ScanDir(inFile, "prt$", 1, 0, nullptr) : std::list<std::string>{inFile};
    std::map<std::string, std::string> result;
    for (const std::string& input : inputs)
    {
        std::map<std::string, std::string> children = GetAllPartChildren(input);
        // The input itself is entered as well, so a part without components, or one that cannot be
        // opened, still shows up in the result.
        children[OrvFileTools::GetFileName(input)] = "1";
        OrvSTLTools::MergeMap(result, children);
    }
    OrvQuorel::DebugOutput(context, "result for >" + inFile + "<");
    OrvSTLTools::DumpMap(result, "[ALL PRTS]", false);
    // Since each input enters itself, this can be reached only if the list of inputs is empty,
    // which means a folder without matching files.
    if (result.empty())
    {
        ScannerWarning("Did not find ANY dependencies for -InFile=" + inFile);
        return;
    }
    std::string outFile = OrvOpt::OutFile();
    // If the option names a folder, a default file name is added: /tmp/out becomes
    // /tmp/out/DependentParts.txt, and the list of inputs goes to
    // /tmp/out/DependentParts.txt.analyzed_files.txt.
    if (OrvFileTools::IsDirectory(outFile) != 0)
        outFile += OrvSystemTools::PathDelimStr() + "DependentParts.txt";
    OrvSTLTools::WriteMapToFile(result, outFile, false, "");
    OrvSTLTools::WriteMapToFile(OrvSTLTools::ListToMap(inputs), outFile + ".analyzed_files.txt", false, "");
    OrvQuorel::PrintInfoForced("'Flat Scan' result was written to >" + outFile + "<");
}

// Opens the file without classification, since only the names of its components are needed. On
// failure it warns and returns an empty map, so that FlatScan goes on with the next input.
std::map<std::string, std::string> OrvNXScannerPDM::GetAllPartChildren(const std::string& path)
{
    const std::string subject = "to retrieve all part children of >" + OrvFileTools::ExtractFileName(path) + "<";
    ScannerInfo("Start    " + subject);
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("OrvNXScannerPDM::GetAllPartChildren - file >" + path + "< does not exist");
        return {};
    }
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("OrvNXScannerPDM::GetAllPartChildren - file >" + path + "< cannot be opened");
        return {};
    }
    std::map<std::string, std::string> children = GetAllPartChildren(part);
    ScannerInfo("Finished " + subject);
    return children;
}

// A missing root component is no error here: a geometry part has no components, and the result is
// simply empty.
std::map<std::string, std::string> OrvNXScannerPDM::GetAllPartChildren(ORVNXPart* part)
{
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("OrvNXScannerPDM::GetAllPartChildren - NULL part");
        return {};
    }
    ORVNXComponent* root = part->GetRootComponent();
    if (root == nullptr)
    {
        OrvQuorel::DebugOutput("OrvNXScannerPDM::GetAllPartChildren", "NULL root component, this is okay for geo prts");
        return {};
    }
    return GetAllCompChildren(root);
}

// Collects file names from the components' display names and not from their paths. As map keys
// they appear once: five components shown as "bolt" give the single entry "bolt.prt". The caller
// gets an empty map for a null component or a missing list.
std::map<std::string, std::string> OrvNXScannerPDM::GetAllCompChildren(ORVNXComponent* component)
{
    std::map<std::string, std::string> names;
    if (component == nullptr)
        return names;
    ORVNXComponentList* list = component->GetAllChildren();
    if (list == nullptr)
        return names;
    const ChildListGuard guard(list);
    for (int i = 0; i < list->mCount; ++i)
    {
        ORVNXComponent* occurrence = list->mOccurrences != nullptr ? list->mOccurrences[i] : nullptr;
        if (occurrence == nullptr)
        {
            ScannerWarning("OrvNXScannerPDM::GetAllCompChildren - unexpected NULL OCC");
            continue;
        }
        // Starts out as an empty text, so that the string built from it is well defined even if
        // the call writes nothing.
        char buffer[513] = "";
        occurrence->DisplayNameC(buffer);
        names[std::string(buffer) + ".prt"] = "1";
    }
    OrvQuorel::DebugOutput("OrvNXScannerPDM::GetAllCompChildren", "result for >" + ShortName(component) + "<");
    OrvSTLTools::DumpMap(names, "[ALL OCCS]", false);
    return names;
}

// A part used by many components is asked about once per scan; the paths
// the stand-in of NX gives hold a double delimiter, whose normal form is
// worth keeping.
const OrvNXScannerPDM::FileFacts& OrvNXScannerPDM::FactsOf(const std::string& path)
{
    // The key is the path as it was given, so two spellings make two entries with the same
    // uniquePath. The existence of a file is asked at the first request and not again for that
    // entry.
    auto facts = mFileFacts.find(path);
    if (facts == mFileFacts.end())
    {
        std::string uniqueDirectory = OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(path), 0);
        std::string uniquePath = OrvSystemTools::GetUniquePath(path, 0);
        const bool exists = OrvFileTools::FileExists(path) != 0;
        facts = mFileFacts.emplace(path, FileFacts{std::move(uniqueDirectory), std::move(uniquePath), exists}).first;
    }
    return facts->second;
}

// For callers that have no facts at hand; ProcessChild passes those it has already fetched.
int OrvNXScannerPDM::AcceptFile(const std::string& path)
{
    return AcceptFile(path, FactsOf(path));
}

// Returns 1 if a file belongs to the scan and 0 if not, measured from the root folder. With root
// /data/asm, /data/asm/a.prt passes even if it is missing, /data/asm/sub/b.prt passes with a
// message, and /data/lib/c.prt is refused with a warning, whether it exists or not.
int OrvNXScannerPDM::AcceptFile(const std::string& path, const FileFacts& facts)
{
    // Keeps the normal form of the root folder together with the text it was made from. It is
    // renewed only when mRootDir has changed and not for each component.
    if (mUniqueRootDir.first != mRootDir)
        mUniqueRootDir = {mRootDir, OrvSystemTools::GetUniquePath(mRootDir, 0)};
    const bool exists = facts.exists;
    // Name and folder show only for files outside the root directory.
    const bool inRoot = facts.uniqueDirectory == mUniqueRootDir.second;
    const std::string fileName = inRoot ? std::string() : OrvFileTools::GetFileName(path);
    const std::string directory = inRoot ? std::string() : OrvFileTools::GetDirPath(path);
    int result = 0;
    // Files directly in the root folder are decided by comparing two strings. The branches below,
    // which build messages and compare paths, are left to the rest.
    if (inRoot)
        result = 1;
    else if (exists)
    {
        if (OrvFolderTools::IsSubPath(mRootDir, directory) != 0)
        {
            ScannerInfo("The (existing) node >" + fileName + "< is located in a subpath >" + directory +
                            "< relative to the root node",
                        "This file will still be part of the scanned structure (with the subpath)");
            result = 1;
        }
        else
            ScannerWarning("The (existing) node >" + fileName + "< has a different (non-sub) path >" + directory +
                               "< than the root node",
                           "This file will not be part of the scanned structure");
    }
    else if (fileName.empty())
        ScannerWarning("Encountered empty file name >" + fileName + "<");
    // A missing file is only a node where an existing one would be: inside
    // the scanned tree, not anywhere a link text points to.
    else if (OrvFolderTools::IsSubPath(mRootDir, directory) == 0)
        ScannerWarning("The non-existing file >" + fileName + "< has a different (non-sub) path >" + directory +
                           "< than the root node",
                       "This file will not be part of the scanned structure");
    else
    {
        ScannerInfo("The non-existing file >" + fileName + "< will be part of the scanned structure");
        result = 1;
    }
    if (ScannerTracing())
        OrvQuorel::DebugOutput(kAccept, "ret(" + path + ") = " + std::to_string(result));
    return result;
}

// Runs the steps that need the complete structure, each under its own flag. Drawings and design
// tables come first, so that kinematics and master data find them in the structure.
void OrvNXScannerPDM::PostProcessScan(AsmStruct& structure, int drawings, int designTables, int kinematics,
                                      int masterData, int disallowed)
{
    using DrawAssoc = OrvOptEnum::QuorelDrawAssocAnalysis;
    const DrawAssoc drawAssoc = OrvOpt::QuorelDrawAssocAnalysis();
    // Both the caller's flag and the option have to allow drawings. The option's value Only is
    // treated like Yes, with a warning.
    if (drawings != 0 && drawAssoc != DrawAssoc::No)
    {
        if (drawAssoc == DrawAssoc::Only)
            ScannerWarning("DrawAssocAnalysis=Only is not supported for NX (only for V5), continue like with "
                           "DrawAssocAnalysis=Yes");
        structure.ScanForDrawingNodes(0);
        OrvNXDRWTools::AddDrawingsToAsmStruct(structure, false, false, false);
    }
    // The reverse scan makes the design tables documents of the structure.
    if (designTables != 0)
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&structure, 0, 0);
    if (kinematics != 0)
        OrvNXKinMgr::GetInstance().ProcessScan(OrvRunState::GetWorkingDir(0), structure);
    // Needs a certain mode as well as the flag. The external data is read first, and after that
    // the findings are passed on to the nodes.
    if (masterData != 0 && OrvMDManager::GetQlnMode() == 2 && OrvMDManager::GetQlnSubMode() != 1)
    {
        OrvMDManager::ReadPRTFtrExt(&structure);
        if (ScannerSwitch("DumpLoadedParts"))
            ORVNXSession::DumpLoadedParts(0);
        // The findings computed when the parts were opened reach the nodes.
        OrvNXInvDataMgr::SynchToNodes(structure, ORV_NXPART_INVDATA_REFRESH_MODE_OMIT);
        if (ScannerSwitch("DumpLoadedParts"))
            ORVNXSession::DumpLoadedParts(0);
    }
    if (disallowed != 0)
        OrvNXExportChecks::CheckForDisallowedNXPrts();
}

// Appends the files below the given one to the list; entries the caller had in it stay untouched.
// If the file cannot be opened, it warns and leaves the list as it was.
void OrvNXScannerPDM::GetAllChildren(const std::string& path, int directOnly, int includeProducts,
                                     std::vector<std::string>& list)
{
    ORVNXPart* part = OrvFileTools::FileExists(path) != 0
                          ? ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                                            OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), nullptr,
                                            ORV_NXPART_TYPE_UNDEFINED)
                          : nullptr;
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("OrvNXScannerPDM::GetAllChildren - Cannot open >" + path + "<");
        return;
    }
    // Remembers a position and not an iterator, since appending can move the vector's storage.
    // With x in the list and a, a, b, a appended, the result is x, a, b, a.
    const size_t start = list.size();
    GetAllChildren(part, directOnly, includeProducts, list);
    // Consecutive repeats only; the same file under two fathers stays twice.
    list.erase(std::unique(list.begin() + static_cast<std::ptrdiff_t>(start), list.end()), list.end());
}

// Starts the recursion with fresh sets. The starting part is entered as open, so that a reference
// back to it is recognised as a cycle.
void OrvNXScannerPDM::GetAllChildren(ORVNXPart* part, int directOnly, int includeProducts,
                                     std::vector<std::string>& list)
{
    std::set<std::string> open;
    std::set<std::string> done;
    if (part != nullptr)
        open.insert(OrvNXPDMTools::GetFullPath(part));
    GetAllChildren(part, directOnly, includeProducts, list, open, done);
}

// The set open holds the files on the way down to this part, while done holds those already
// expanded. A file is listed at each use but expanded once, so a widely shared sub-assembly does
// not multiply the work.
void OrvNXScannerPDM::GetAllChildren(ORVNXPart* part, int directOnly, int includeProducts,
                                     std::vector<std::string>& list, std::set<std::string>& open,
                                     std::set<std::string>& done)
{
    if (part == nullptr)
        return;
    ORVNXObjectList* children = part->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART);
    if (children == nullptr)
        return;
    for (std::uint64_t i = 0; i < children->Size(); ++i)
    {
        auto* child = dynamic_cast<ORVNXPart*>(children->Get(i));
        if (child == nullptr)
            continue;
        const std::string path = OrvNXPDMTools::GetFullPath(child);
        // Leaving out products affects just the list; the parts inside a product are still visited
        // further down.
        if (includeProducts != 0 || child->IsProduct() == 0)
            list.push_back(path);
        if (directOnly != 0)
            continue;
        // Has to be asked before done: a file being expanded below the start is in both sets, so
        // the other order would pass over a cycle without a warning.
        if (open.count(path) != 0)
        {
            OrvQuorel::PrintSevereWarning("OrvNXScannerPDM::GetAllChildren - Cyclic reference to >" + path +
                                              "< below >" + OrvNXPDMTools::GetFullPath(part) + "<",
                                          "The part files below it are not listed again");
            continue;
        }
        // A shared sub-assembly is expanded once; its files are listed then.
        if (!done.insert(path).second)
            continue;
        // The path is open only during the call. Taking it out again keeps a later use under
        // another father from being reported as a cycle.
        open.insert(path);
        GetAllChildren(child, directOnly, includeProducts, list, open, done);
        open.erase(path);
    }
    ORVNXObjectList::Tidy(children);
}

// ---- user properties, additional properties and Teamcenter keys

void OrvNXScannerPDM::AddUserPropsToNode(ORVNXObject* object, AsmNode* node, int isPart)
{
    // Copies an object's user properties to a node, if the matching option asks for them. The
    // node's class selects the option; with isPart 0 the one for broken components replaces it.
    if (object == nullptr || node == nullptr)
        return;
    std::string props;
    if (node->HasClassId(ASMNODE_LEAF_NXPART) != 0)
        props = OrvOpt::QuorelMetaDataAddtlPropsPart();
    else if (node->HasClassId(ASMNODE_NXPROD) != 0)
        props = OrvOpt::QuorelMetaDataAddtlPropsProduct();
    else if (node->HasClassId(ASMNODE_LEAF_NXDRW) != 0)
        props = OrvOpt::QuorelMetaDataAddtlPropsDraw();
    if (isPart == 0)
        props = OrvOpt::QuorelMetaDataAddtlPropsBrokenComp();
    // Only "*" reads anything; a list of names is not a selection.
    if (props != "*")
        return;
    // ScanUserProps delivers an object's properties at the first request only, so the node passed
    // with that request is the one that gets them.
    for (const auto& [name, attribute] : ScanUserProps(object))
        node->AddMetaAttribute(attribute);
    // The cast gives null if the object is no part, and ScanAdditionalProps returns at once in
    // that case.
    if (isPart != 0)
        ScanAdditionalProps(dynamic_cast<ORVNXPart*>(object), node);
}

// Reads the user properties of an NX object and turns them into typed attributes. An object is
// read once; a repeated request gets an empty map, the same as an object without properties.
OrvNXScannerPDM::UserProps OrvNXScannerPDM::ScanUserProps(ORVNXObject* object)
{
    const char* const context = "OrvNXScannerPDM::ScanUserProps";
    UserProps props;
    if (object == nullptr)
        return props;
    char classId[129] = "";
    object->GetClassIdAsStringC(classId);
    OrvQuorel::DebugOutput(context,
                           std::string("Entering for ") + classId + " >" + object->VeryShortCharacteristicName() + "<");
    if (!ScannedObjects().insert(object).second)
    {
        if (ScannerTracing())
            OrvQuorel::DebugOutput(context, "hProd was already visited");
        return props;
    }
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> categories;
    const std::map<std::string, std::string> values = OrvNXObjectUtils::GetAllProperties(object, types, categories);
    const int total = static_cast<int>(values.size());
    int counter = 0;
    for (const auto& [name, value] : values)
    {
        if (name.empty())
            continue;
        // The lookup adds an empty entry if the name is missing from the map, so a property
        // without a type and one with an empty type end in the same warning.
        const std::string& typeName = types[name];
        if (typeName.empty())
        {
            ScannerWarning("Property >" + name + "< with value >" + value + "< has no valid type, skipping");
            continue;
        }
        // These three names are not taken over as user properties. They are passed over before the
        // counter is raised, so the numbers in the log can end below the total.
        if (name == "PARTNUMBER" || name == "NOMENCLATURE" || name == "REVISION")
            continue;
        const std::string& category = categories[name];
        ++counter;
        OrvQuorel::DebugOutput(context, OrvStringTools::CounterText(counter, total) + " Adding   " +
                                            OrvStringTools::FillUp(">" + name + "<", 30, false, ' ') + " with value " +
                                            OrvStringTools::FillUp(">" + value + "<", 30, false, ' ') + " type = >" +
                                            typeName + "<, category = >" + category + "<");
        auto attribute = std::make_shared<OrvMetaAttribute>(
            name, value, 2, OrvMetaAttribute::AttrTypeNameAsType(typeName), ORV_META_TYPE_PRODUCT_USER_PROPERTY);
        attribute->SetCategory(category);
        // A value that does not fit its type is dropped; Validate has said why.
        if (attribute->Validate() != 0)
            props[name] = attribute;
    }
    OrvQuorel::DebugOutput(context, "Exiting");
    return props;
}

// Puts the version that last saved the part on the node, either in full or shortened, as the
// option says. With the option at No the node is left unchanged.
void OrvNXScannerPDM::ScanAdditionalProps(ORVNXPart* part, AsmNode* node)
{
    const char* const context = "OrvNXScannerPDM::ScanAdditionalProps";
    if (part == nullptr || node == nullptr)
        return;
    const std::string fileName = OrvNXPDMTools::GetFileName(part);
    OrvQuorel::DebugOutput(context, "Entering for NXPART >" + fileName + "<");
    using LastSaveVersion = OrvOptEnum::QuorelScanLastSaveVersion;
    const LastSaveVersion mode = OrvOpt::QuorelScanLastSaveVersion();
    if (mode != LastSaveVersion::No)
    {
        char buffer[257] = "";
        part->DumpVersionInfo(0, buffer, sizeof(buffer));
        const std::string full = buffer;
        OrvQuorel::DebugOutput(context, "LastSaveVersion>" + fileName + "<  = >" + full + "<");
        std::string version = full;
        // The short form is the text before the first dot: "NX 12.0.1" becomes "NX 12". A text
        // starting with U is stored as "NX 10", and one with another first letter stays in full.
        // An empty first piece does no harm, since index 0 of an empty string gives the null
        // character.
        if (mode == LastSaveVersion::Short)
        {
            const std::list<std::string> pieces = OrvStringTools::Tokenize(full, ".", 1);
            if (pieces.empty())
                ScannerWarning("Version format of (" + full + ") is not as expected, go with the full version string");
            else if (pieces.front()[0] == 'N')
                version = pieces.front();
            else if (pieces.front()[0] == 'U')
                version = "NX 10";
        }
        if (!version.empty())
        {
            OrvQuorel::DebugOutput(context, "AsmNode::LastSaveVersion := >" + version + "<");
            node->SetGenAttr("LastSaveVersion", version);
        }
    }
    OrvQuorel::DebugOutput(context, "Exiting");
}

// Collects the attributes that identify a node based on Teamcenter, named in the option and
// separated by semicolons. They are read from the component if there is one, otherwise from the
// node; with neither, the run is aborted.
void OrvNXScannerPDM::GetTCKeysFromOpt(ORVNXComponent* component, AsmNode* node,
                                       std::map<std::string, std::string>& keys)
{
    for (const std::string& name : OrvStringTools::Tokenize(OrvOpt::QuorelTCKeys(), ";", 1))
    {
        std::string value;
        if (component != nullptr)
        {
            // An unset attribute and an empty one are treated alike: a warning, and no key.
            value = component->HasAttribute(name.c_str()) != 0 ? component->GetAttributeAsString(name) : "";
            if (value.empty())
                ScannerWarning("Cannot use unset/empty attribute >" + name + "< as a key for node identification",
                               "(unset/empty within NX occurrence " + ShortName(component) + " of " +
                                   ShortName(component->GetDirectOwnerPart()) + ")");
        }
        else if (node != nullptr)
        {
            if (std::shared_ptr<OrvMetaAttribute> attribute = node->GetMetaAttribute(name))
                value = attribute->GetStringValue();
            else
                ScannerWarning("Cannot use unset/empty attribute >" + name + "< as a key for node identification",
                               "(unset/empty within PLMXML node for " + node->GetExternalName() + ")");
        }
        else
        {
            OrvQuorel::Abort(
                OrvStringTools::InternalError("OrvNXScannerPDM::GetTCKeysFromOpt", __LINE__, __FILE__, "Missing input"),
                1);
            return;
        }
        // Just values that are set become keys. With the names ID and REV and an empty REV, the
        // map gets ID alone, and the later comparison of nodes does not ask for REV.
        if (!value.empty())
            keys[name] = value;
    }
}

// Connects the structure code with the NX side through callbacks, so that it can ask for the
// classification mode without knowing the NX classes. It has to run before that code asks for the
// mode.
void OrvNXScannerPDM::InstallStructureServices()
{
    OrvNXObjectUtils::InstallMasterDataHooks();
    AsmStructServices& services = AsmStructServices::Get();
    // Reads the mode from the singleton at each call and does not store it, so a mode changed
    // later is seen as well.
    services.getClassificationMode = []
    { return static_cast<int>(OrvNXSingleton::GetInstance()->GetClassificationAndValidation()); };
}
