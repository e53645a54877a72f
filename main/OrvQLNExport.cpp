/*
 * Turns the assembly structure into up to two text outputs: a classic file of items and relations,
 * and an internal file that holds the serialized nodes and links themselves. The write mode must
 * be settled before OutOpen, which derives both names and opens one replacing stream per enabled
 * file. WriteAllFiles then writes the whole master structure, while SaveOutput writes a single
 * node with its subtree. Both walk depth first, handling a node, then each child followed by the
 * link to it, and a set of written nodes keeps shared nodes from being repeated. Finally the
 * streams are committed and dropped.
 */
#include "run/OrvRunState.h"
#include "asm/OrvQLNExportTypes.h"
#include "main/OrvQLNExport.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmLinkSerialize.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "main/OrvDriver.h"
#include "main/OrvQLNValidator.h"

namespace
{
// Goes in front of the file name and not of the whole path, so the internal file lands in the
// folder of the classic one.
const char* const kInternalPrefix = "quorel_internal_asm.";

// One state for the whole process: every exporter object shares the trace answer and the node
// counter.
OrvQLNExport::Statics gState;

bool Trace()
{
    // A negative value means the switches have not been asked yet. The answer is then kept as 0 or
    // 1, so this check, which runs on every node and link, costs one comparison, and a switch that
    // is set later has no effect.
    if (gState.trace < 0)
        gState.trace = OrvSystemTools::TestSwitchIsSetTo("OrvQLNExport") != 0 ||
                               OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG") != 0
                           ? 1
                           : 0;
    return gState.trace != 0;
}

// The contexts are literals: no text is made unless the trace is on.
void TraceLine(std::string_view context, std::string_view text, std::string_view detail = {})
{
    if (Trace())
        OrvQuorel::DebugOutput(context, text, detail);
}

// The address texts of nodes and links are formatted only for a trace.
template <typename Item> void TraceLine(std::string_view context, const char* text, Item* item)
{
    // GetAddressText stays inside the condition, so an untraced run builds no text for the nodes
    // and links it passes.
    if (Trace())
        OrvQuorel::DebugOutput(context, text + item->GetAddressText(), "");
}

// Files of sub-assembly and temporary folders are shown by name only.
std::string DisplayName(const std::string& name)
{
    // Only the folder part is tested: "x/subassy_3/a.qln" is shown as "<subdir>/a.qln", while a
    // file that merely has "tmp_" in its own name keeps its full path.
    const std::string dir = OrvFileTools::GetDirPath(name);
    if (OrvStringTools::Contains(dir, "subassy_") || OrvStringTools::Contains(dir, "tmp_"))
        return "<subdir>/" + OrvFileTools::GetFileName(name);
    return name;
}

bool IsParkedForExport(AsmNode* node)
{
    // The marker counts only while the sub-process export value is 0; with another value a marked
    // node is classified like an unmarked one.
    return node->HasMarker("ASM-NODE-IS-PARKED-PRODUCT") != 0 && OrvDriver::GetQlnExportForSubProc() == 0;
}

// Interpart link types of the multi-model links: INTERPART, WAVE_PID and 100.
bool IsInterpartLinkType(int type)
{
    return type == 4 || type == 32 || type == 100;
}

std::string ProgressCount(int count)
{
    return OrvStringTools::FillUp(std::to_string(count), 4, true, ' ');
}
} // namespace

OrvQLNExport::OrvQLNExport()
{
    // The loop does not stop at the first hit, so with several switches set the last one in this
    // table wins: WriteOnlyClassicFile together with WriteOnlyAsmFile gives the internal file
    // alone.
    const std::pair<const char*, write_asm_file> switches[] = {{"WriteOnlyClassicFile", write_asm_file_classic},
                                                               {"WriteOnlyAsmFile", write_asm_file_asm},
                                                               {"WriteClassicAndAsmFile", write_asm_file_both}};
    for (const auto& [name, mode] : switches)
    {
        if (OrvSystemTools::TestSwitchIsSetTo(name) == 0)
            continue;
        SetWriteAsmFile(mode);
        // Remembered so that Initialize does not replace the chosen mode in a reverse run.
        mModeFromSwitch = true;
    }
}

// Has to run before OutOpen, which opens streams by the flags as they stand at that moment. A flag
// raised after that would leave WriteAllFiles with a missing stream, and it would abort.
void OrvQLNExport::Initialize()
{
    SpareHook();
    // The classic file of a reverse run holds no structure, so the structure
    // goes into the internal file beside it; a test switch may choose otherwise.
    if (OrvRunState::IsReverseActive() && !mModeFromSwitch)
        SetWriteAsmFile(write_asm_file_both);
}

// A cycle cut short by an abort drops its new files; the old ones stay.
OrvQLNExport::~OrvQLNExport() = default;

OrvSpecExport* OrvQLNExport::Create()
{
    // A failed allocation of the object gives the caller a null pointer instead of an exception.
    return new (std::nothrow) OrvQLNExport();
}

bool OrvQLNExport::IsQLNFormat(const std::string& formatName)
{
    return formatName == "QLN";
}

// The caller owns the returned array and must release it with delete[]. The name must not be null,
// because its length is taken at once.
const char* OrvQLNExport::CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    // Leaves nine spare characters behind the terminator: for "abc", 13 are allocated and 4 are
    // copied. The spare ones are not initialized.
    char* copy = new char[length + 10];
    std::memcpy(copy, name, length + 1);
    return copy;
}

write_asm_file OrvQLNExport::GetWriteAsmFile()
{
    // Folds the two flags into one number: classic alone gives 1, internal alone 2, both 3 and
    // neither 0. The enumerators must keep these values, or the mode read here differs from the
    // one given to SetWriteAsmFile.
    return static_cast<write_asm_file>(mWriteClassic + 2 * mWriteInternal);
}

void OrvQLNExport::SetWriteAsmFile(write_asm_file mode)
{
    switch (mode)
    {
    case write_asm_file_classic: mWriteClassic = 1, mWriteInternal = 0; break;
    case write_asm_file_asm: mWriteClassic = 0, mWriteInternal = 1; break;
    case write_asm_file_both: mWriteClassic = 1, mWriteInternal = 1; break;
    // An unknown mode only warns; both flags keep their previous values.
    default: OrvQuorel::PrintSevereWarning("Internal error in SetWriteAsmFile"); break;
    }
}

// ---------------------------------------------------------------------------
// Open and save

std::unique_ptr<OrvReplacingFile> OrvQLNExport::OpenStream(const std::string& name, std::string& reason)
{
    // On failure the half-made stream is destroyed on return and only its reason text survives, so
    // a non-null result is always an open stream.
    auto stream = std::make_unique<OrvReplacingFile>(name);
    if (!stream->IsOpen())
    {
        reason = stream->Reason();
        return nullptr;
    }
    return stream;
}

// Commits the stream and gives it up. Apart from a stream that was null from the start, it is
// destroyed whether or not the commit succeeded, so a second call for the same file reports that
// it was not opened.
bool OrvQLNExport::FinishStream(std::unique_ptr<OrvReplacingFile>& stream, const std::string& name, std::string& reason)
{
    if (stream == nullptr)
    {
        reason = "it was not opened";
        return false;
    }
    const bool complete = stream->Commit();
    // The reason belongs to the stream object and must be fetched before the reset below destroys
    // it.
    if (!complete)
        reason = stream->Reason();
    stream.reset();
    if (!complete)
        return false;
    // Looks at the disk as well, after the stream is gone: a commit that reports success still
    // counts as failed when no file stands under the name.
    if (OrvFileTools::FileExists(name) == 0)
    {
        reason = "it does not exist after saving";
        return false;
    }
    return true;
}

// Settles both file names and opens the enabled streams. The node argument is not used, and every
// path returns 1, so a failure shows in the abort call and not in the result.
int OrvQLNExport::OutOpen(AsmNode*, const std::string& name)
{
    const char* context = "OrvQLNExport::OutOpen";
    std::string classic = name;
    // An empty name and the literal "dummy" both mean that no name was given; then
    // QuorelWriteQlnFile decides, and OutFile when that is empty too.
    if (classic.empty() || classic == "dummy")
    {
        classic = OrvOpt::QuorelWriteQlnFile();
        if (classic.empty())
            classic = OrvOpt::OutFile();
    }
    // A name that ends in a folder gets the root's file name in that folder;
    // a bare file name is the user's choice and stays.
    const bool endsInFolder = !classic.empty() && (classic.back() == '/' || classic.back() == '\\');
    if (endsInFolder)
    {
        AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
        // The folder form takes its file name from the first root, so an empty structure cannot be
        // opened this way.
        if (root == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Output file " + classic +
                                              " cannot be opened (no root node to name the file after)");
            return 1;
        }
        classic += OrvFileTools::GetFileName(root->GetExternalName(0));
    }
    // The extension is replaced last, so it also covers a name taken from the root: "out/" with
    // the root file "bolt.CATPart" becomes "out/bolt.CATPart" and then "out/bolt.qln". Both names
    // are set whatever the mode is, since the error messages use them even for a stream that was
    // not opened.
    mClassicName = OrvFileTools::ReplaceExtension(classic, "qln");
    // No separator is added between the parts, so this relies on GetDirPath returning the folder
    // with its trailing one.
    mInternalName = OrvFileTools::GetDirPath(mClassicName) + kInternalPrefix + OrvFileTools::GetFileName(mClassicName);

    if (mWriteClassic != 0)
    {
        std::string reason;
        mClassicStream = OpenStream(mClassicName, reason);
        if (mClassicStream == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Output file " + mClassicName + " cannot be opened (" + reason + ")");
            return 1;
        }
        OrvQuorel::DebugOutput(context, "Opened output file " + DisplayName(mClassicName));
    }
    if (mWriteInternal != 0)
    {
        std::string reason;
        mInternalStream = OpenStream(mInternalName, reason);
        if (mInternalStream == nullptr)
        {
            OrvQuorel::Abort("Asm output file " + mInternalName + " cannot be opened (" + reason + ")");
            return 1;
        }
        OrvQuorel::DebugOutput(context, "Opened asm output file " + mInternalName);
    }
    return 1;
}

// The flag separates the two callers: WriteAllFiles asks for an abort with code 299, SaveOutput
// for one without a code.
void OrvQLNExport::SaveClassic(bool withCode)
{
    std::string reason;
    if (!FinishStream(mClassicStream, mClassicName, reason))
    {
        const std::string text = "Could not save output file " + mClassicName + " (" + reason + ")";
        if (withCode)
            OrvQuorel::AbortWithCode(299, text);
        else
            OrvQuorel::Abort(text);
        return;
    }
    OrvQuorel::Print("Finished saving output file " + DisplayName(mClassicName), "", ORV_OUT_INFO, 1, 0, 1, 0);
    if (OrvSystemTools::TestSwitchIsSetTo("AppendOutFileToLog") != 0)
        OrvFileTools::AppendFileToLog(mClassicName, "[QLN OUTPUT FILE]", nullptr, "", 0, 0);
}

void OrvQLNExport::SaveInternal()
{
    std::string reason;
    if (!FinishStream(mInternalStream, mInternalName, reason))
    {
        OrvQuorel::Abort("Could not save asm output file " + mInternalName + " (" + reason + ")");
        return;
    }
    OrvQuorel::Print("Finished saving asm output file " + mInternalName, "", ORV_OUT_INFO, 1, 0, 1, 0);
}

// Writes the whole master structure to the enabled files. The classic file is written, committed
// and validated before the internal one is begun, so in the mode with both files the internal pass
// sees the structure after the classic pass has deleted the artificial root.
void OrvQLNExport::WriteAllFiles()
{
    OrvMeasuredTask* task = nullptr;
    if (OrvRunState::IsReverseActive())
        task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask("OrvQLNExport::WriteAllFiles", 1);
    if (mWriteClassic != 0)
    {
        if (mClassicStream == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Internal error in OrvQLNExport, cannot save output file " + mClassicName);
            return;
        }
        OutAsmStruct(g_MasterAsmStruct);
        SaveClassic(true);
        using Validation = OrvOptEnum::QuorelQlnValidation;
        // The validator is given the file name and not the stream, so it must run after
        // SaveClassic has put the new file in place.
        const Validation validation = OrvOpt::QuorelQlnValidation();
        if (validation == Validation::All || validation == Validation::XfileOut)
            OrvQLNValidator::Process(mClassicName);
    }
    if (mWriteInternal != 0)
    {
        if (mInternalStream == nullptr)
        {
            OrvQuorel::Abort("Internal error in OrvQLNExport, cannot save asm output file " + mInternalName);
            return;
        }
        OutAsmStructAsAsm(g_MasterAsmStruct);
        SaveInternal();
    }
    // Comes after both files are committed, so the reverse post-processing can rely on them being
    // on disk.
    if (OrvMDManager::GetQlnMode() == ORV_QLN_MODE_IMPORT_CREATE)
        OrvDriver::PostProcessReverse();
    if (task != nullptr)
        task->End(1);
}

// The counterpart of WriteAllFiles for one node and its subtree. It neither validates the classic
// file nor starts the reverse post-processing, and a null node aborts as soon as either file is
// enabled.
void OrvQLNExport::SaveOutput(AsmNode* node)
{
    // Restarts the progress count, so the messages of OutAsmNodeAsAsm count the nodes of this save
    // alone.
    gState.internalNodeCounter = 0;
    if (mWriteClassic != 0)
    {
        if (mClassicStream == nullptr || node == nullptr)
        {
            OrvQuorel::Abort("Internal error in OrvQLNExport, cannot save output file " + mClassicName);
            return;
        }
        OutAsmStruct(node);
        SaveClassic(false);
    }
    if (mWriteInternal != 0)
    {
        if (mInternalStream == nullptr || node == nullptr)
        {
            OrvQuorel::Abort("Internal error in OrvQLNExport, cannot save asm output file " + mInternalName);
            return;
        }
        OutAsmStructAsAsm(node);
        SaveInternal();
    }
}

// ---------------------------------------------------------------------------
// Ids of the objects that stand for a node

// Keyed by the node's serial number, not its address: a freed node and a
// new one at the same address must not share ids.
std::string OrvQLNExport::ObjectId(AsmNode* node, const char* suffix)
{
    // Asked up to three times per link: the key is put together in place.
    char digits[16];
    // to_chars writes no terminator; the returned end pointer is what gives the number of digits
    // below.
    const char* end = std::to_chars(digits, digits + sizeof digits, node->GetSerialNo()).ptr;
    std::string key;
    key.reserve(1 + static_cast<size_t>(end - digits) + std::strlen(suffix));
    key += 'N';
    key.append(digits, static_cast<size_t>(end - digits));
    key += suffix;
    // For serial number 42 and "_VsnID" the key is "N42_VsnID". Links ask again for ids of nodes
    // handled earlier, and they meet the same objects only because the same node and suffix give
    // the same key.
    return OrvQLNExportUtils::GetIntQLNID(key);
}

// The suffix is all that tells the five objects of one node apart, so no two of these getters may
// share one. OutAsmNode also uses the master id as its mark for a written node.
std::string OrvQLNExport::GetMasterID(AsmNode* node)
{
    return ObjectId(node, "_MstID");
}

std::string OrvQLNExport::GetVersionID(AsmNode* node)
{
    return ObjectId(node, "_VsnID");
}

std::string OrvQLNExport::GetPrimFolderID(AsmNode* node)
{
    return ObjectId(node, "_1FdID");
}

std::string OrvQLNExport::GetSecFolderID(AsmNode* node)
{
    return ObjectId(node, "_2FdID");
}

std::string OrvQLNExport::GetFileID(AsmNode* node)
{
    return ObjectId(node, "_FilID");
}

// This body writes nothing and returns a placeholder. Callers pass the result on as an id, so a
// body that does write an item should return the id the matching getter gives: OutAsmLink takes
// its ids from the getters and not from here.
std::string OrvQLNExport::OutItemEntity(const std::string&, AsmNode*)
{
    return "<unknown qln item id>";
}

// Called for relations inside one node, with the node set and the link null, and for relations
// between nodes, with the link set and the node null. A body that uses either argument must allow
// for null.
std::string OrvQLNExport::OutRelationEntity(const std::string&, AsmNode*, AsmLink*, const std::string&,
                                            const std::string&, const std::string&, const std::string&)
{
    return "";
}

std::string OrvQLNExport::OutConnectorRelation(const std::string&, AsmConnector*, const std::string&,
                                               const std::string&, const std::string&, const std::string&)
{
    return "";
}

// ---------------------------------------------------------------------------
// The classic traversal

void OrvQLNExport::OutAsmStruct(AsmStruct& structure)
{
    const char* context = "OrvQLNExport::OutAsmStruct";
    if (Trace())
    {
        OrvQuorel::DebugOutput(context, "Entering");
        structure.Dump(1);
    }
    // A missing stream ends the pass silently, while an open stream with the classic flag off is a
    // contradiction and aborts.
    if (mClassicStream == nullptr)
        return;
    if (mWriteClassic == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return;
    }
    // The set belongs to one file; without the clearing, a second pass would leave out every node
    // that the first one wrote.
    mWrittenNodes.clear();
    // Changes the structure that was passed in, and must come before the roots are collected so
    // that the walk starts at the real ones.
    structure.DeleteArtificialRoot();
    OrvQLNExportUtils::WriteHeader(mClassicStream.get(), mClassicName);
    std::vector<AsmNode*> roots;
    structure.GetRootNodes(roots);
    int i = 0;
    for (AsmNode* root : roots)
    {
        ++i;
        const std::string counted = std::to_string(i) + " / " + root->GetProductIdentifier();
        OrvQuorel::DebugOutput(context, "Start    processing root node " + counted);
        OutAsmNode(root);
        OrvQuorel::DebugOutput(context, "Finished processing root node " + counted);
    }
    // Connectors refer to the file ids of nodes anywhere in the structure, so they follow after
    // all roots have been walked.
    OutAsmConnectors(structure);
    if (OrvRunState::IsReverseActive())
        OrvQLNExportUtils::WriteNoteEntity(mClassicStream.get());
    OrvQLNExportUtils::WriteTrailer(mClassicStream.get());
    TraceLine(context, "Exiting");
}

// Entry check shared by the two single-node passes. The trace comes before the checks, so a call
// that is refused still leaves its state in the log; that is why the trace text has to cope with a
// null node.
bool OrvQLNExport::EnterStructWrite(const char* context, AsmNode* top, bool streamOpen, int writeFile)
{
    if (Trace())
    {
        OrvQuorel::DebugOutput(context, "Entering for " + (top != nullptr ? top->GetAddressText() : std::string()),
                               "and the following global asm");
        g_MasterAsmStruct.Dump(1);
    }
    if (!streamOpen || top == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return false;
    }
    // The second error text tells a disabled file apart from a missing stream or node.
    if (writeFile == 0)
    {
        OrvQuorel::Abort(std::string("Internal error II in ") + context);
        return false;
    }
    return true;
}

// Writes just the subtree of this node: unlike the pass over a structure, it deletes no artificial
// root and adds neither connectors nor the note entity.
void OrvQLNExport::OutAsmStruct(AsmNode* top)
{
    const char* context = "OrvQLNExport::OutAsmStruct";
    if (!EnterStructWrite(context, top, mClassicStream != nullptr, mWriteClassic))
        return;
    mWrittenNodes.clear();
    OrvQLNExportUtils::WriteHeader(mClassicStream.get(), mClassicName);
    OrvQuorel::DebugOutput(context, "Start    processing root node " + top->GetProductIdentifier());
    OutAsmNode(top);
    OrvQuorel::DebugOutput(context, "Finished processing root node " + top->GetProductIdentifier());
    OrvQLNExportUtils::WriteTrailer(mClassicStream.get());
    TraceLine(context, "Exiting");
}

// Writes a node, then its subtree, then calls the finish hook. For A with the children B and C the
// order is A, B, link A-B, C, link A-C, finish of A.
void OrvQLNExport::OutAsmNode(AsmNode* node)
{
    const char* context = "OrvQLNExport::OutAsmNode";
    TraceLine(context, "Entering for ", node);
    if (mClassicStream == nullptr)
        return;
    // The node is marked before its children are visited, which also ends the recursion if the
    // structure leads back to it. A node used by two fathers is written once with its own child
    // links, but each father still gets its link to it, because OutAsmLink is called in the
    // father's loop.
    if (mWrittenNodes.insert(GetMasterID(node)).second)
    {
        bool componentLike = node->IsComponent() != 0;
        if (IsParkedForExport(node))
        {
            OrvQuorel::Print("Do not serialize 'parked product' >" + node->GetExternalName(0) + "|" +
                             node->GetExternalNameNew(0) + "< as a file, but like a component");
            componentLike = true;
        }
        const int lu = node->GetLU();
        // Being a product type is not enough: a CATProduct with an LU of 2 falls through to the
        // leaf case and gets a file item but no master or version. The component test below takes
        // precedence over this one.
        const bool product =
            (AsmStructUtils::NodeIsA(node, "CATProduct", false) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0) &&
            (lu == 0 || lu == 4 || lu == 5);
        if (componentLike)
            OutAsmNodeComp(node);
        else if (product)
            OutAsmNodeProduct(node);
        else
            OutAsmNodeLeaf(node);
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            // The child goes first, so that its items come before the relation that names them.
            OutAsmNode(link->GetChild());
            OutAsmLink(link);
        }
        OutAsmNodeFinish(node);
    }
    TraceLine(context, "Exiting for ", node);
}

void OrvQLNExport::OutAsmNodeComp(AsmNode* node)
{
    TraceLine("OrvQLNExport::OutAsmNodeComp", "Entering for ", node);
    // The ids are received and dropped: a component has no file item that would have to be tied to
    // its version or folder.
    std::string versionId, primFolderId, secFolderId;
    OutAsmNodeProductNoFile(node, versionId, primFolderId, secFolderId);
    TraceLine("OrvQLNExport::OutAsmNodeComp", "Exiting for ", node);
}

// Creates what a product has apart from its file: master, version, the ItemRev relation between
// them and, in folder write mode 1, the folders. The ids go back to the caller, which may attach a
// file.
void OrvQLNExport::OutAsmNodeProductNoFile(AsmNode* node, std::string& versionId, std::string& primFolderId,
                                           std::string& secFolderId)
{
    const char* context = "OrvQLNExport::OutAsmNodeProductNoFile";
    TraceLine(context, "Entering for ", node);
    // Preset for the paths that create no folder: the primary id then stays a readable placeholder
    // and the secondary one stays empty.
    versionId = "<unknown version ID>";
    primFolderId = "<unknown prim folder ID>";
    secFolderId.clear();
    std::string partInfo;
    const std::string masterClass = OrvQLNExportTypes::GetQlnMasterType(node, 0, partInfo);
    const std::string versionClass = OrvQLNExportTypes::GetQlnVersionType(node, 0);
    const std::string masterId = OutItemEntity(masterClass, node);
    versionId = OutItemEntity(versionClass, node);
    OutRelationEntity("ItemRev", node, nullptr, masterId, versionId, masterClass, versionClass);
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
    {
        // Type 17: a child that is no CATIA product.
        if (node->IsComponent() == 0 || AsmStructUtils::HasChildOfType(node, 17, 0) != 0)
        {
            // Each node that is no component gets this folder, even without children, because
            // OutAsmNodeProduct attaches the node's own file to it. A component needs it only for
            // children of type 17.
            primFolderId = OutItemEntity("j0ProDoc", node);
            OutRelationEntity("j2PProDc", node, nullptr, versionId, primFolderId, versionClass, "j0ProDoc");
        }
        // The second folder holds the cgr children; OutAsmLink picks it by the same type test on
        // the child.
        if (AsmStructUtils::HasChildOfType(node, "cgr", 0) != 0)
        {
            secFolderId = OutItemEntity("j0ProDoc", node);
            OutRelationEntity("j2PProDc", node, nullptr, versionId, secFolderId, versionClass, "j0ProDoc");
        }
    }
    TraceLine(context, "Exiting for ", node);
}

void OrvQLNExport::OutAsmNodeProduct(AsmNode* node)
{
    const char* context = "OrvQLNExport::OutAsmNodeProduct";
    TraceLine(context, "Entering for ", node);
    std::string versionId, primFolderId, secFolderId;
    OutAsmNodeProductNoFile(node, versionId, primFolderId, secFolderId);
    const std::string fileId = OutItemEntity(OrvQLNExportTypes::GetNodeFileType(node, 0), node);
    // In folder mode the file hangs on the primary folder, which exists here because nodes that
    // are components do not reach this method; otherwise it hangs directly on the version.
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        OutRelationEntity("j2Attach", node, nullptr, primFolderId, fileId, "j0ProDoc",
                          OrvQLNExportTypes::GetNodeFileType(node, 0));
    else
        OutRelationEntity("j2PbiDti", node, nullptr, versionId, fileId, OrvQLNExportTypes::GetQlnVersionType(node, 0),
                          OrvQLNExportTypes::GetNodeFileType(node, 0));
    TraceLine(context, "Exiting for ", node);
}

// A leaf gets its file item alone, without master or version; its tie to the father is written by
// OutAsmLink.
void OrvQLNExport::OutAsmNodeLeaf(AsmNode* node)
{
    const char* context = "OrvQLNExport::OutAsmNodeLeaf";
    TraceLine(context, "Entering for ", node);
    OutItemEntity(OrvQLNExportTypes::GetNodeFileType(node, 0), node);
    TraceLine(context, "Exiting for ", node);
}

void OrvQLNExport::OutAsmLink(AsmLink* link)
{
    const char* context = "OrvQLNExport::OutAsmLink";
    TraceLine(context, "Entering with ", link);
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    // A class text that starts with "<" stands for a pair of types without a valid relation. It is
    // replaced by a fixed class and the link is still written, so the structure stays connected.
    std::string relationClass = OrvQLNExportTypes::GetQlnRelType(link, 0);
    if (OrvStringTools::StartsWith(relationClass, "<"))
    {
        OrvQuorel::Print("Cannot create a valid qln relation between >" + father->GetExternalName(0) + "< and >" +
                             child->GetExternalName(0) + "<",
                         "(qlnRelType = " + relationClass + ")");
        relationClass = "j2pPrdSt";
        OrvQuorel::Print("The relation will still be part of the scanned structure (as a " + relationClass + ")",
                         "but the father and/or child Quellin type needs to be adjusted manually");
    }
    std::string partInfo;
    // The relation class decides which objects are joined: an assembly relation goes from the
    // father's version to the child's master, any other from the father's folder or version to the
    // child's file.
    if (OrvQLNTypeUtils::IsAssemblyRelType(relationClass) != 0)
    {
        TraceLine(context, "link part version to part master");
        const std::string childMasterClass = OrvQLNExportTypes::GetQlnMasterType(child, 0, partInfo);
        const std::string fatherVersionClass = OrvQLNExportTypes::GetQlnVersionType(father, 0);
        const std::string childMasterId = GetMasterID(child);
        const std::string fatherVersionId = GetVersionID(father);
        OutRelationEntity(relationClass, nullptr, link, fatherVersionId, childMasterId, fatherVersionClass,
                          childMasterClass);
    }
    else if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
    {
        TraceLine(context, "link folder to file");
        // Must match the folders made in OutAsmNodeProductNoFile. For a father with serial number
        // 7 the key is "N7_1FdID", or "N7_2FdID" when the child is a cgr.
        std::string folderId = GetPrimFolderID(father);
        if (AsmStructUtils::NodeIsA(child, "cgr", false) != 0)
            folderId = GetSecFolderID(father);
        const std::string childFileClass = OrvQLNExportTypes::GetNodeFileType(child, 0);
        const std::string childFileId = GetFileID(child);
        OutRelationEntity(relationClass, nullptr, link, folderId, childFileId, "j0ProDoc", childFileClass);
    }
    else
    {
        TraceLine(context, "link version to file");
        const std::string fatherVersionId = GetVersionID(father);
        const std::string childFileClass = OrvQLNExportTypes::GetNodeFileType(child, 0);
        const std::string fatherVersionClass = OrvQLNExportTypes::GetQlnVersionType(father, 0);
        const std::string childFileId = GetFileID(child);
        OutRelationEntity(relationClass, nullptr, link, fatherVersionId, childFileId, fatherVersionClass,
                          childFileClass);
    }
    TraceLine(context, "Exiting for ", link);
}

void OrvQLNExport::OutAsmConnectors(AsmStruct& structure)
{
    TraceLine("OrvQLNExport::OutAsmConnectors", "Entering");
    for (int i = 0; i < structure.GetNumConnectors(); ++i)
        OutAsmConnector(structure, structure.GetConnector(i));
    TraceLine("OrvQLNExport::OutAsmConnectors", "Exiting");
}

void OrvQLNExport::OutAsmConnector(AsmStruct& structure, AsmConnector* connector)
{
    const char* context = "OrvQLNExport::OutAsmConnector";
    if (Trace())
    {
        OrvQuorel::DebugOutput(context, "Entering");
        OrvQuorel::DebugOutput(context, "Start to process the following connector:");
        connector->Dump();
    }
    // Connectors of other types are passed over without a warning, since the trace line shows only
    // when tracing is on.
    if (!IsInterpartLinkType(connector->GetMMLType()))
    {
        TraceLine(context, "Do not serialize connectors, which are not ref-ref");
        return;
    }
    const std::string fromName = connector->GetFromNodeName(0);
    // Connectors name their ends by path, so each end has to be looked up. An end that is not
    // found costs a warning and this one connector; the loop in OutAsmConnectors carries on.
    AsmNode* from = structure.FindPhysicalNodeByPath(fromName, 0);
    if (from == nullptr)
    {
        OrvQuorel::Output("Cannot find node with name >" + fromName + "<,", "cannot add MML info for this target",
                          ORV_OUT_WARNING);
        return;
    }
    const std::string toName = connector->GetToNodeName(0);
    AsmNode* to = structure.FindPhysicalNodeByPath(toName, 0);
    if (to == nullptr)
    {
        OrvQuorel::Output("Cannot find node with name >" + toName + "<,", "cannot add MML info for this source",
                          ORV_OUT_WARNING);
        return;
    }
    const std::string toClass = OrvQLNExportTypes::GetNodeFileType(to, 0);
    const std::string fromClass = OrvQLNExportTypes::GetNodeFileType(from, 0);
    const std::string toId = GetFileID(to);
    const std::string fromId = GetFileID(from);
    OutConnectorRelation("j2CCPLnk", connector, fromId, toId, fromClass, toClass);
    TraceLine(context, "Exiting");
}

// ---------------------------------------------------------------------------
// The internal structure file

void OrvQLNExport::OutAsmStructAsAsm(AsmStruct& structure)
{
    const char* context = "OrvQLNExport::OutAsmStructAsAsm";
    if (Trace())
    {
        OrvQuorel::DebugOutput(context, "Entering");
        structure.Dump(1);
    }
    if (mInternalStream == nullptr)
        return;
    if (mWriteInternal == 0)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return;
    }
    mWrittenAsmNodes.clear();
    // The setting is not tied to this exporter, so it must be switched back before the method
    // ends. Both early returns lie above this line for that reason; a new one below it would have
    // to reset the setting first.
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(1);
    OrvQLNExportUtils::WriteHeader(mInternalStream.get(), mInternalName);
    std::vector<AsmNode*> roots;
    // Takes the roots as they stand: this pass deletes no artificial root itself.
    structure.GetRootNodes(roots);
    int i = 0;
    for (AsmNode* root : roots)
    {
        ++i;
        const std::string counted = std::to_string(i) + " / " + root->GetProductIdentifier();
        OrvQuorel::DebugOutput(context, "Start    processing root node " + counted);
        OutAsmNodeAsAsm(root);
        OrvQuorel::DebugOutput(context, "Finished processing root node " + counted);
    }
    OrvQLNExportUtils::WriteTrailer(mInternalStream.get());
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(0);
    TraceLine(context, "Exiting");
}

// The single-node form of the pass above, with the same duty to switch the serialize setting back
// at the end.
void OrvQLNExport::OutAsmStructAsAsm(AsmNode* top)
{
    const char* context = "OrvQLNExport::OutAsmStructAsAsm";
    if (!EnterStructWrite(context, top, mInternalStream != nullptr, mWriteInternal))
        return;
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(1);
    mWrittenAsmNodes.clear();
    OrvQLNExportUtils::WriteHeader(mInternalStream.get(), mInternalName);
    OrvQuorel::DebugOutput(context, "Start    processing root node " + top->GetProductIdentifier());
    OutAsmNodeAsAsm(top);
    OrvQuorel::DebugOutput(context, "Finished processing root node " + top->GetProductIdentifier());
    OrvQLNExportUtils::WriteTrailer(mInternalStream.get());
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(0);
    TraceLine(context, "Exiting");
}

void OrvQLNExport::OutAsmNodeAsAsm(AsmNode* node)
{
    const char* context = "OrvQLNExport::OutAsmNodeAsAsm";
    TraceLine(context, "Entering for ", node);
    if (mInternalStream == nullptr)
        return;
    // Compares node addresses, not the ids of the classic pass. That holds because the set is
    // cleared at the start of each pass and addresses are compared only within it. A shared node
    // is serialized once, while the link from each father is still written.
    if (!mWrittenAsmNodes.insert(node).second)
        return;
    ++gState.internalNodeCounter;
    // Reports at 100, 200, 300 and so on; repeated visits to a node returned above and are not
    // counted.
    if (gState.internalNodeCounter % 100 == 0)
        OrvQuorel::PrintInfoForced("Finished serializing the first " + ProgressCount(gState.internalNodeCounter) +
                                   " assembly nodes (as asm)");
    {
        // The extra block ends the serializer's life before the recursion, so a deep structure
        // does not keep one alive per level.
        AsmNodeSerialize serializer(node);
        serializer.Write(mInternalStream.get());
    }
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmLink* link = node->GetChildLink(i);
        OutAsmNodeAsAsm(link->GetChild());
        OutAsmLinkAsAsm(link);
    }
    TraceLine(context, "Exiting for ", node);
}

void OrvQLNExport::OutAsmLinkAsAsm(AsmLink* link)
{
    const char* context = "OrvQLNExport::OutAsmLinkAsAsm";
    TraceLine(context, "Entering with ", link);
    AsmLinkSerialize serializer(link);
    // Uses the stream unchecked; OutAsmNodeAsAsm, which calls this, has already returned if there
    // is none.
    serializer.Write(mInternalStream.get());
    TraceLine(context, "Exiting for ", link);
}

OrvQLNExport::Statics& OrvQLNExport::State()
{
    // Hands out the shared state itself, so changes by the caller take effect for all exporters;
    // setting the trace value below zero makes Trace ask the switches again.
    return gState;
}

// Counts serialized nodes since the last SaveOutput began; WriteAllFiles adds to the number
// without resetting it.
int OrvQLNExport::GetInternalNodeCounter()
{
    return gState.internalNodeCounter;
}
