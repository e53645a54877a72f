/*
 * Writes NX parts to disk, keeps the books on which files were written or failed, and sets a part
 * as display or work part or closes it. Save() first runs through the reasons to skip a part, then
 * notes the state of the old file, lets NX write, and judges the result by NX's status and by the
 * file itself; family parts branch off to SaveFamilyPart(), which goes through SaveAs(). Outcomes
 * travel as markers on the part and as m_saveFailed, while the lists of saved and unsaved files,
 * the path cache and the closed wrappers live in the shared State(). IsDueForSave() repeats the
 * skip rules without writing, so the two must change together.
 */
#include "nxwrapper/ORVNXPart.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "nxsim/NXOpen.h"
#include "nxsim/Annotations.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXAnnotation.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXMotion.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPartHelpers.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

using namespace ORVNXPartHelpers;

// ============================================================ saving

namespace
{

// Appended to the whole file name, extension included: "a.prt" is written as
// "a.prt.unfamiliar.tmp.prt" before it is moved back onto "a.prt".
const char* const kFamilyTmpSuffix = ".unfamiliar.tmp.prt";

// Text for the status that PartCollection::SetDisplay() returns, used in the log of
// ORVNXPart::SetDisplay(). A value outside 0 to 5 still yields a text, so the caller need not
// check the range.
std::string SdpsStatusAsString(int status)
{
    switch (status)
    {
    case 0: return "The work part was set successfully";
    case 1: return "The modeling application is not active";
    case 2: return "A drawing is currently displayed";
    case 3: return "The Part List module is active";
    case 4: return "The Tolerancing module is active";
    case 5: return "The work part and displayed part have different units";
    default: return "<unknown SdpsStatus>";
    }
}

// Size text of a file: decimal digits grouped by "." and right-aligned in 10 characters.
std::string GroupedSize(std::uint64_t size)
{
    // For example 1234567 becomes "1.234.567", nine characters, and gets one blank in front.
    return ORVNXSysUtils_PadString(ORVNXSysUtils_GroupDigits(std::to_string(size), ".", 3), 10, 1, " ");
}

// The bytes of a file, so that a save that keeps the size but changes the bytes
// still counts as a change; false for a file that cannot be read. Compared as
// they are: a hash of both files cost more than the reading.
bool ReadContent(const std::string& path, std::string& content)
{
    // Emptied before the open, so a file that cannot be opened leaves an empty text and not the
    // one of an earlier call.
    content.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Read in large blocks: byte by byte through the stream cost more than
    // the save itself, and copying the stream buffer asks the system for the
    // file's status first. The block is not cleared before a read: growing
    // the text by a cleared block cost more than reading a small part file.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    // The last block is usually short: read() then reports failure although gcount() still holds
    // the bytes it got. A file of 70000 bytes gives 65536, then 4464 with a failed read, then 0,
    // which ends the loop. Without the gcount() test the tail would be lost. An empty file ends at
    // once and returns true with an empty text.
    while (in.read(block.get(), static_cast<std::streamsize>(kBlock)) || in.gcount() > 0)
        content.append(block.get(), static_cast<std::size_t>(in.gcount()));
    return true;
}

} // namespace

std::string ORVNXPart::FormattedSize(const std::string& path)
{
    return GroupedSize(ORVNXSysUtils_GetFileSize(path));
}

// A result of 0 does not mean that the file was written: skipped parts and failed writes end in 0
// as well. What happened is told by WAS_SAVED, WAS_NOT_SAVED and COULD_NOT_BE_SAVED and by
// m_saveFailed. 210 stands for a part that was removed, has no handle or is not fully loaded; a
// family part passes on the result of SaveAs().
int ORVNXPart::Save()
{
    const char* const context = "ORVNXPart::Save";
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            return 210;
        if (!GetHandle(1))
        {
            ORVNXSysUtils_LogError(std::string(context) + " : handle == NULL");
            return 210;
        }
    }
    // An earlier decision to skip the part sticks: the tests below are not run again while this
    // marker is set.
    if (Marked(this, WAS_NOT_SAVED))
        return 0;
    if (Marked(this, MUST_NOT_BE_SAVED))
    {
        ORVNXSysUtils_LogWarning("Do not save >" + Name() + "< due to 'markup' " +
                                 GetMarkerAsString(MUST_NOT_BE_SAVED));
        return 0;
    }
    // A successful save clears PART_IS_DIRTY, so a part that carries both markers was changed
    // after it was last written and has to go through the whole save again.
    if (Marked(this, WAS_SAVED))
    {
        ORVNXSysUtils_LogTrace(context, ">" + Name() + "< was already saved");
        if (!Marked(this, PART_IS_DIRTY))
            return 0;
        ORVNXSysUtils_LogTrace(context, "...but is dirty again, save it again");
    }
    if (IsJTWrapper() == ORV_JT_WRAPPER_TYPE_JT)
    {
        ORVNXSysUtils_LogInfoAlways("Do not save unwrapped JT        : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    if (HasSwitch("DumpDrawingViews"))
        DumpDrawingData(0);
    if (HasSwitch("DumpMotionData"))
        DumpMotionData(0);
    const bool transienceChanged = GetTransience() != m_targetTransience;
    if (transienceChanged)
    {
        ORVNXSysUtils_LogInfoAlways("Current transience != target transience (" +
                                    ORVNXSysUtils_IntToString(m_targetTransience) + ")");
        SetTransience(m_targetTransience);
    }
    // Either dirty marker is enough to have the part written, and the switch has it written
    // without one. Parts for which IsPart() is false are not held back here.
    if (!HasSwitch("DoSaveGeoParts") && IsPart() && !Marked(this, PART_IS_DIRTY) && !Marked(this, OBJECT_IS_DIRTY))
    {
        ORVNXSysUtils_LogInfoAlways("Do not save unchanged geo part  : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    // Asked after the switch to the target transience above, so that the state reached by then
    // decides and not the one the part came with.
    if (GetTransience() != 0)
    {
        ORVNXSysUtils_LogInfoAlways("Do not save transient part      : " + Name());
        SetMarker(WAS_NOT_SAVED);
        return 0;
    }
    // By default this only warns and the save goes on; the part is skipped just when the switch
    // asks for it.
    if (IsExactMirrorPart())
    {
        if (HasSwitch("DontSaveMirrorParts"))
        {
            ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                     "< is an 'exact mirror part', which cannot be saved");
            SetMarker(WAS_NOT_SAVED);
            return 0;
        }
        ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                 "< is an 'exact mirror part', save may fail (#57037)");
    }
    // Here the default is the other way round from mirror parts: the part is skipped unless the
    // switch asks for the save, and even then an error is logged about its geometry.
    if (Marked(this, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL) && IsPart())
    {
        const std::string prefix =
            ">" + ShortCharacteristicName() + "< is a geo part, which could only be loaded with 'UPDATE_ACCEPT_ALL'.";
        if (!HasSwitch("DoSaveReloadedParts"))
        {
            ORVNXSysUtils_LogError(prefix, "Do not save it to avoid wrongly updated geometry. Meta data for this file "
                                           "will not be up-to-date!");
            SetMarker(WAS_NOT_SAVED);
            return 0;
        }
        ORVNXSysUtils_LogError(prefix + " Geometry may be in a bad update status.");
    }
    // Unlike the skips above this counts as a failure, hence COULD_NOT_BE_SAVED and 210 in place
    // of WAS_NOT_SAVED and 0.
    if (GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
    {
        ORVNXSysUtils_LogError("Cannot save >" + Name() + "< unless it is loaded completely");
        // Without a marker the caller, who judges saves by markers only, would see "never saved".
        SetMarker(COULD_NOT_BE_SAVED);
        return 210;
    }
    if (HasSwitch("SetDisplayBeforeSave"))
        SetDisplay();
    if (HasSwitch("SetWorkBeforeSave"))
        SetWork();
    // Family parts leave here, so the update lock, the UFAPI switch and the comparison with the
    // old file below do not apply to them; SaveAs() does its own checks and bookkeeping.
    if (IsFamilyPart())
    {
        ORVNXSysUtils_LogWarning(">" + ShortCharacteristicName() +
                                     "< is an 'NX family part', which needs to be 'SavedAs()'",
                                 "Note that the part will no longer be an 'NX family part' afterwards");
        return SaveFamilyPart();
    }

    // The file is written and checked under this path, but the list of unsaved files is keyed by
    // GetFullPath(). Keep the two apart when changing either.
    const std::string savePath = GetSaveFullPath();
    const std::string saveName = OrvGetSaveFileName();
    NXOpen::BasePart* part = AsPart(GetHandle(0));
    std::string sizeText = " [NEW DOC]";
    std::string formerSize;
    std::string formerContent;
    bool formerReadable = false;
    ORVNXFileStamp formerStamp;
    bool formerStamped = false;
    // The old size, bytes and stamp must be taken now, as the write replaces them. For a new
    // document, or when no file exists yet, formerSize stays empty, and that is what later tells a
    // created file from a replaced one.
    if (!IsNewDoc() && ORVNXSysUtils_FileExists(savePath))
    {
        formerSize = FormattedSize(savePath);
        formerReadable = ReadContent(savePath, formerContent);
        formerStamped = ORVNXSysUtils_GetFileStamp(savePath, formerStamp);
        sizeText = " [formerly " + formerSize + " bytes]";
    }
    // The lock is released by a plain call at the end of the method and not by a guard object, so
    // a return added in between would leave it set. The switch is read once, so that setting and
    // releasing go together.
    const bool locked = HasSwitch("UpdateLockingForSave");
    if (locked)
        ORVNXLoadOptions::SetUpdateLock(true);
    const std::string startText = "saving the document    : " + ORVNXSysUtils_PadString(saveName, 30, 0, " ");
    ORVNXSysUtils_LogInfoAlways("Start    " + startText + sizeText);

    // The flag may still be set from an earlier attempt. HandleSaveFailure() and
    // HandleUnwrittenSave() raise it again if this one fails.
    m_saveFailed = 0;
    if (HasSwitch("SaveViaUFAPI"))
    {
        // The call below takes no part as argument and saves whatever is the work part, so this
        // part has to become the work part first.
        SetWork();
        const int rc = UF_PART_save_work_only();
        // Called after each write attempt, the failed ones included, and before the file at
        // savePath is looked at again.
        ORVNXSysUtils_FilesChanged();
        if (rc != 0)
        {
            ORVNX_UF_REPORT("UF_PART_save_work_only()", rc);
            // The old file would pass the file check below: the failure must not read as a save.
            HandleSaveFailure();
        }
    }
    else
    {
        try
        {
            // Writes this part alone and leaves it open; components are saved through their own
            // wrappers. The status object is owned here and declared before the wrapper that reads
            // it, so it is destroyed after the wrapper.
            std::unique_ptr<NXOpen::PartSaveStatus> nxStatus(
                part->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
            ORVNXSysUtils_FilesChanged();
            ORVNXPartSaveStatus status(nxStatus.get());
            if (status.TestSaveFailure(this) == 1)
            {
                status.Print(0);
                HandleSaveFailure();
            }
        }
        catch (const NXOpen::NXException& e)
        {
            // When Save() throws, the same call after it in the try block is not reached, so it is
            // repeated here.
            ORVNXSysUtils_FilesChanged();
            ORVNXException::HandleException(e, 0);
            HandleSaveFailure();
        }
    }

    std::string newSize;
    ORVNXFileStamp stamp;
    // An unchanged stamp after a reported success means that NX did not touch the file. This needs
    // a stamp from before, so a new file is only checked for existence. After a failed save the
    // old file may still be there and reach the "Finished" branch; m_saveFailed then keeps it from
    // being marked as saved.
    if (!m_saveFailed && formerStamped && ORVNXSysUtils_GetFileStamp(savePath, stamp) && stamp == formerStamp)
    {
        HandleUnwrittenSave(savePath);
    }
    else if (ORVNXSysUtils_FileExists(savePath))
    {
        newSize = FormattedSize(savePath);
        ORVNXSysUtils_LogInfoAlways("Finished " + startText + " [now      " + newSize + " bytes]");
    }
    else
    {
        // Tolerating a failed save keeps the old file; with no file at all the part would exist nowhere.
        ORVNXSysUtils_Abort("Failure saving >" + savePath + "<, file does not exist after Save()", 240);
        SetMarker(COULD_NOT_BE_SAVED);
        m_saveFailed = 1;
    }
    if (!m_saveFailed)
    {
        std::string newContent;
        // The order matters. Differing size texts, say 1.234 and 1.240, settle it without reading
        // the new file. Only for equal sizes does ReadContent() fill newContent, which the last
        // test then compares. A file unreadable both before and after counts as unchanged, as both
        // texts are empty.
        if (formerSize.empty() || formerSize != newSize || ReadContent(savePath, newContent) != formerReadable ||
            newContent != formerContent)
            SetMarker(FILE_CHANGED_BY_SAVE);
        else
            ORVNXSysUtils_LogInfoAlways(
                "File size >" + ORVNXSysUtils_GroupDigits(std::to_string(ORVNXSysUtils_GetFileSize(savePath)), ".", 3) +
                "< of >" + saveName + "< did not change after Save()");
        SetFinalSaveMarkers();
        RecordSavedFile(savePath, formerSize.empty());
        // A part that failed in an earlier attempt and is written now must no longer be listed as
        // unsaved.
        State().unsavedFiles.erase(GetFullPath());
    }
    if (locked)
        ORVNXLoadOptions::SetUpdateLock(false);
    return 0;
}

// Writes the part under a temporary name in its own folder, moves that file onto the real name and
// opens the part again from there. The part is reopened after a failed SaveAs() too, and the
// result is that of SaveAs() alone, so a failed move or reopening does not show in it.
int ORVNXPart::SaveFamilyPart()
{
    // Name and path are read before SaveAs(), because afterwards NX knows the part by the
    // temporary name.
    const std::string fileName = GetFileName();
    const std::string tmpName = fileName + kFamilyTmpSuffix;
    const std::string fullPath = GetFullPath();
    const int result = SaveAs(tmpName);
    // SaveAs() also returns 0 when NX reported a failure but a file is there, so m_saveFailed has
    // to be asked too. Otherwise a bad file could be moved over the good one.
    if (result == 0 && !m_saveFailed)
    {
        ORVNXSysUtils_LogTrace("ORVNXPart::SaveFamilyPart", "Moving SaveAs-result to the target name " + fileName);
        // Built by the same call as the target in SaveAs(), so that both get the same path. If one
        // is changed, the move would look for a file that was not written.
        const std::string saved = ORVNXSysUtils_GetUniquePathInDir(ORVNXSysUtils_GetDirectory(fullPath), tmpName);
        ORVNXSysUtils_ORVMoveFile(saved, fullPath);
        // The move is judged by its source being gone. SaveAs() has recorded the temporary path as
        // saved, so the record is swapped for the real path, listed as replaced and not as
        // created. If the source is still there, the record keeps naming it.
        if (!ORVNXSysUtils_FileExists(saved))
        {
            ForgetSavedFile(saved);
            RecordSavedFile(fullPath, false);
        }
    }
    // NX now holds the part under the temporary name: forget everything about it and open it afresh.
    void* oldHandle = GetHandle(1);
    ORVNXObjectManager::GetInstance().Remove(this);
    // The cache is keyed by the NX handle, which is why the old one was fetched before the wrapper
    // is unregistered and set up anew.
    if (oldHandle)
        State().truePathCache.erase(oldHandle);
    InitNonOpenPart();
    void* reopened = OpenInternal(fullPath, std::string(), 0, 0, std::string(), ORV_NXPART_TYPE_UNDEFINED);
    if (!reopened && m_pSameFileWrapper)
        m_pSameFileWrapper = nullptr;
    if (GetHandle(1) && IsFamilyPart())
        ORVNXSysUtils_LogError(GetFileName() + " is still a family part...");
    return result;
}

// Saves the part under another name in its present folder. Returns 210 for a refused name or a
// transient part and 240 if no file exists afterwards. It returns 0 otherwise, even when NX
// reported a failure, so callers have to look at m_saveFailed as well.
int ORVNXPart::SaveAs(const std::string& newFileName)
{
    const std::string fileName = GetFileName();
    if (newFileName == fileName)
    {
        ORVNXSysUtils_Abort("SaveAs with identical names is NYI", 210);
        return 210;
    }
    // Only the file name changes, and the part stays in its folder: a name with
    // a directory part or ".." would write elsewhere.
    if (newFileName.empty() || newFileName == "." || newFileName == ".." ||
        ORVNXSysUtils_HasPathSeparator(newFileName) != 0)
    {
        ORVNXSysUtils_Abort("SaveAs needs a file name without directory, not >" + newFileName + "<", 210);
        return 210;
    }
    const std::string target = ORVNXSysUtils_GetUniquePathInDir(ORVNXSysUtils_GetDirectory(GetFullPath()), newFileName);
    // Must be asked before the removal below, since it decides whether the file is later recorded
    // as created or as replaced.
    const bool targetExisted = ORVNXSysUtils_FileExists(target) != 0;
    if (targetExisted)
    {
        ORVNXSysUtils_LogError("SaveAs will overwrite the existing >" + target + "<");
        // With the old file out of the way, a file found at the target afterwards speaks for this
        // SaveAs() and not for an earlier one.
        ORVNXSysUtils_ORVRemoveFile(target);
    }
    if (GetTransience() != 0)
    {
        ORVNXSysUtils_Abort(">" + ShortCharacteristicName() + "< is transient, 'SaveAs()' will not work", 210);
        return 210;
    }
    std::string sizeText = " [NEW DOC]";
    // This is the size of the part's present file, not of the target that may just have been
    // removed.
    if (!IsNewDoc() && ORVNXSysUtils_FileExists(GetFullPath()))
        sizeText = " [formerly " + FormattedSize(GetFullPath()) + " bytes]";
    const std::string startText =
        "saving the document    : " + ORVNXSysUtils_PadString(fileName, 30, 0, " ") + " as " + newFileName;
    ORVNXSysUtils_LogInfoAlways("Start    " + startText + sizeText);
    // SaveFamilyPart() reads this flag after the call, so a value left from an earlier save must
    // not survive.
    m_saveFailed = 0;
    try
    {
        std::unique_ptr<NXOpen::PartSaveStatus> nxStatus(AsPart(GetHandle(0))->SaveAs(target));
        ORVNXSysUtils_FilesChanged();
        ORVNXPartSaveStatus status(nxStatus.get());
        if (status.TestSaveFailure(this) == 1)
        {
            status.Print(0);
            HandleSaveFailure();
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_FilesChanged();
        ORVNXException::HandleException(e, 0);
        HandleSaveFailure();
    }
    if (ORVNXSysUtils_FileExists(target))
    {
        ORVNXSysUtils_LogInfoAlways("Finished " + startText + " [now      " + FormattedSize(target) + " bytes]");
    }
    else
    {
        ORVNXSysUtils_Abort("Failure saving >" + target + "<, file does not exist after SaveAs()", 240);
        SetMarker(COULD_NOT_BE_SAVED);
        m_saveFailed = 1;
        return 240;
    }
    if (!m_saveFailed)
    {
        SetFinalSaveMarkers();
        RecordSavedFile(target, !targetExisted);
        // Keyed by the part's full path, as in HandleSaveFailure(), and not by the target just
        // written.
        State().unsavedFiles.erase(GetFullPath());
    }
    return 0;
}

// Returns 1 if Save() would get as far as writing the part. It sets no marker and logs nothing
// itself, so it can be asked ahead of the saves. A new reason to skip in Save() needs its
// counterpart here.
int ORVNXPart::IsDueForSave()
{
    // Save()'s own decisions, in its order, up to the write itself.
    if (m_checkForRemoved && (WasRemoved() || !GetHandle(1)))
        return 0;
    if (Marked(this, WAS_NOT_SAVED) || Marked(this, MUST_NOT_BE_SAVED))
        return 0;
    if (Marked(this, WAS_SAVED) && !Marked(this, PART_IS_DIRTY))
        return 0;
    if (IsJTWrapper() == ORV_JT_WRAPPER_TYPE_JT)
        return 0;
    if (!HasSwitch("DoSaveGeoParts") && IsPart() && !Marked(this, PART_IS_DIRTY) && !Marked(this, OBJECT_IS_DIRTY))
        return 0;
    if (GetTransience() != 0)
        return 0;
    // Without the switch a mirror part is due, because Save() only warns about it and goes on.
    if (IsExactMirrorPart() && HasSwitch("DontSaveMirrorParts"))
        return 0;
    if (Marked(this, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL) && IsPart() && !HasSwitch("DoSaveReloadedParts"))
        return 0;
    // Save() treats a part that is not fully loaded as a failure and not as a skip, but nothing is
    // written either way, so the answer is 0.
    return GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL ? 1 : 0;
}

int ORVNXPart::CanWriteSaveFile(std::string& reason)
{
    // A family part is written under a second name and moved onto its own.
    return ORVNXSysUtils_CanReplaceFile(IsFamilyPart() ? GetFullPath() : GetSaveFullPath(), reason);
}

// This is the live list and not a copy: a later save may add to it or drop the temporary file of a
// family part, which invalidates iterators held by the caller.
const std::vector<ORVNXPart::SavedFile>& ORVNXPart::GetSavedFiles()
{
    return State().savedFiles;
}

// Looks in the set that is kept beside the list, so the list need not be searched. The path has to
// be spelled as it was when it was recorded.
bool ORVNXPart::IsSavedFile(const std::string& path)
{
    return State().savedFileSet.count(path) != 0;
}

namespace
{
// A run ended by a signal lists the saved files from its handler: the list
// changes with the ending signals blocked, so the handler never sees it half
// changed.
class EndingSignalsBlocked
{
public:
    // Blocks the three signals for the calling thread and keeps its former mask. A signal that
    // arrives meanwhile stays pending and is delivered once the mask is restored, so it is delayed
    // and not lost.
    EndingSignalsBlocked()
    {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGHUP);
        ::pthread_sigmask(SIG_BLOCK, &ending, &mBefore);
    }
    // Restores the former mask instead of unblocking the three signals, so one that was already
    // blocked before stays blocked and guards can be nested.
    ~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &mBefore, nullptr); }
    // A copy would restore the old mask a second time, possibly in the middle of another blocked
    // stretch.
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t mBefore;
};
} // namespace

// Set and list change together under the block. The first record of a path wins: a file created by
// this run and then saved again comes in with created = false the second time, but stays listed
// once and as created.
void ORVNXPart::RecordSavedFile(const std::string& path, bool created)
{
    Statics& state = State();
    const EndingSignalsBlocked blocked;
    if (state.savedFileSet.insert(path).second)
        state.savedFiles.push_back(SavedFile{path, created});
}

// Takes the path out of both the set and the list. A path that was not recorded changes nothing.
void ORVNXPart::ForgetSavedFile(const std::string& path)
{
    Statics& state = State();
    const EndingSignalsBlocked blocked;
    if (state.savedFileSet.erase(path) != 0)
        std::erase_if(state.savedFiles, [&path](const SavedFile& file) { return file.path == path; });
}

// Marker, flag and list entry are set before the abort, so they hold however the abort ends. With
// toleration on, only a warning is logged and the caller goes on, so it must check m_saveFailed
// before it treats the part as saved.
void ORVNXPart::HandleSaveFailure()
{
    SetMarker(COULD_NOT_BE_SAVED);
    m_saveFailed = 1;
    State().unsavedFiles.insert(GetFullPath());
    if (m_saveFailureTolerated)
        ORVNXSysUtils_LogWarning("Failed to save >" + GetFullPath() +
                                 "< but this is tolerated as per option switches!");
    else
        ORVNXSysUtils_Abort("Failed to save >" + GetFullPath() + "<. " + ORVNXError::GetLastNXErrorMessage(), 240);
}

// Handles the case where the stamp of the file is the same before and after. It differs from
// HandleSaveFailure() in that a tolerated failure also gets WAS_NOT_SAVED, which makes Save() and
// IsDueForSave() pass over the part from then on.
void ORVNXPart::HandleUnwrittenSave(const std::string& savePath)
{
    // NX reported success, but the file is the one from before: the part's
    // changes are in no file, which is no update.
    SetMarker(COULD_NOT_BE_SAVED);
    m_saveFailed = 1;
    State().unsavedFiles.insert(GetFullPath());
    const std::string failure = "Failure saving >" + savePath + "<, Save() left the file as it was";
    if (!m_saveFailureTolerated)
    {
        ORVNXSysUtils_Abort(failure, 240);
        return;
    }
    ORVNXSysUtils_LogError(failure);
    ORVNXSysUtils_LogWarning("Failed to save >" + GetFullPath() + "< but this is tolerated as per option switches!");
    // Not saved: a later pass over the parts does not try again.
    SetMarker(WAS_NOT_SAVED);
}

// Hands out a copy, sorted by path and without duplicates because it comes from a set, so later
// saves do not change it.
std::vector<std::string> ORVNXPart::GetUnsavedFiles()
{
    const std::set<std::string>& files = State().unsavedFiles;
    return std::vector<std::string>(files.begin(), files.end());
}

// Only switches toleration on; there is no argument to turn it off again.
void ORVNXPart::SetSaveFailureToleration()
{
    m_saveFailureTolerated = 1;
}

// WAS_SAVED together with a cleared PART_IS_DIRTY is what lets the next Save() return early.
// Leaving the dirty marker set would have the part written again on each pass.
void ORVNXPart::SetFinalSaveMarkers()
{
    SetMarker(WAS_SAVED);
    UnsetMarker(WAS_NOT_SAVED);
    UnsetMarker(PART_IS_DIRTY);
}

// ============================================================ display, work, transience, closing

int ORVNXPart::SetDisplay()
{
    const std::string name = ShortCharacteristicName();
    // Leaving the step out on request counts as success, so the result is 0 here. A missing
    // session, a refusal by NX and an exception give 1.
    if (HasSwitch("OmitSetDisplay"))
    {
        ORVNXSysUtils_LogWarning("Omit to set >" + name + "< to display part as per test switch");
        return 0;
    }
    // Read once, so that the dump before the change is matched by one after it, also when the
    // change fails.
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways("Loaded parts before SetDisplay for >" + name + "<");
        ORVNXSession::DumpLoadedParts(0);
    }
    int result = 0;
    NXOpen::PartCollection* parts = ORVNXObjectManager::GetInstance().GetSession() ? NXParts() : nullptr;
    if (!parts)
    {
        ORVNXSysUtils_LogError("Cannot set >" + name + "< to display part, no session");
        result = 1;
    }
    else
    {
        try
        {
            NXOpen::PartLoadStatus* loadStatus = nullptr;
            const int status = parts->SetDisplay(AsPart(GetHandle(0)), true, true, &loadStatus);
            // NX hands the load status over through the pointer argument; taking ownership right
            // after the call frees it on the failure path too. It may be null, hence the test
            // before printing.
            std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
            if (status != 0)
            {
                if (loadStatus)
                    ORVNXPartLoadStatus(loadStatus).Print(0);
                ORVNXSysUtils_LogWarning("Cannot set >" + name + "< to display part, status = >" +
                                         ORVNXSysUtils_IntToString(status) + "< = >" + SdpsStatusAsString(status) +
                                         "<");
                result = 1;
            }
        }
        catch (const NXOpen::NXException& e)
        {
            ORVNXException::HandleException(e, 0);
            result = 1;
        }
    }
    if (result == 0)
        ORVNXSysUtils_LogTrace("ORVNXPart::SetDisplay", "Successfully set >" + name + "< to display part");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways("Loaded parts after  SetDisplay for >" + name + "<");
        ORVNXSession::DumpLoadedParts(0);
    }
    return result;
}

int ORVNXPart::SetWork()
{
    const std::string name = ShortCharacteristicName();
    if (HasSwitch("OmitSetWork"))
    {
        ORVNXSysUtils_LogWarning("Omit to set >" + name + "< to work part as per test switch");
        return 0;
    }
    NXOpen::PartCollection* parts = ORVNXObjectManager::GetInstance().GetSession() ? NXParts() : nullptr;
    if (!parts)
    {
        ORVNXSysUtils_LogError("Cannot set >" + name + "< to work part, no session");
        return 1;
    }
    // The NX root component is all NX needs; no component wrapper is made for it.
    void* root = GetRootComponentHandle();
    // A part without a root component stays as it is and gives 0, so the result does not prove
    // that the part is now the work part.
    if (!root)
    {
        ORVNXSysUtils_LogWarning("ORVNXPart::SetWork - No root component, cannot set >" + name +
                                 "< to work part. This is legal for standalone ASM prts.");
        return 0;
    }
    int result = 0;
    try
    {
        NXOpen::PartLoadStatus* loadStatus = nullptr;
        parts->SetWorkComponent(static_cast<NXOpen::Assemblies::Component*>(root), &loadStatus);
        std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
        // NX may well have made the switch, but with some parts left unloaded the result is still
        // 1, and the load status and the session are dumped to show why.
        if (loadStatus && loadStatus->NumberUnloadedParts() > 0)
        {
            ORVNXSysUtils_LogWarning("Probably could set >" + name + "< to work part, see load stats dump below");
            result = 1;
            ORVNXPartLoadStatus(loadStatus).Print(0);
            ORVNXSession::Dump(1, 1, 0);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        result = 1;
    }
    if (result == 0)
        ORVNXSysUtils_LogInfo("Successfully set >" + name + "< to work part");
    return result;
}

// Only notes the wish; the switch itself is tried in Save(), before it decides whether a transient
// part is skipped. The marker is set only if the target differs from the present state.
void ORVNXPart::SetTargetTransience(int target)
{
    ORVNXSysUtils_LogInfo("Set target transience = >" + ORVNXSysUtils_IntToString(target) + "< on >" +
                          ShortCharacteristicName() + "<");
    m_targetTransience = target;
    if (target != GetTransience())
        SetMarker(target != 0 ? PERSISTENT_TO_TRANSIENT : TRANSIENT_TO_PERSISTENT);
}

int ORVNXPart::SetTransience(int transience)
{
    const ORV_NXPART_TYPE type = GetBestType();
    const int permission = ORVNXObjectManager::GetInstance().GetTransienceSwitchPermission(type);
    // Permission 0 forbids both directions, 2 allows only the way to persistent and 3 only the way
    // to transient; 1 passes both tests.
    if (transience == 0 && (permission == 0 || permission == 3))
    {
        ORVNXSysUtils_LogWarning("It is not allowed to switch parts of type >" +
                                 ORVNXPartClassificator::GetPartTypeAsString(type) +
                                 "< from transient to persistent (" + ORVNXSysUtils_IntToString(permission) + ")");
        return 1;
    }
    if (transience == 1 && (permission == 0 || permission == 2))
    {
        ORVNXSysUtils_LogWarning("It is not allowed to switch parts of type >" +
                                 ORVNXPartClassificator::GetPartTypeAsString(type) +
                                 "< from persistent to transient (" + ORVNXSysUtils_IntToString(permission) + ")");
        return 1;
    }
    if (!ORVNXSession::MultiCADIsEnabled())
    {
        ORVNXSysUtils_LogError("Cannot alter transience unless Multi-CAD is enabled");
        return 1;
    }
    ORVNXSysUtils_Abort(PartInternalError("ORVNXPart::SetTransience", __LINE__, __FILE__, "is not impl."), 210);
    return 1;
}

// Every part this system opens is persistent.
int ORVNXPart::GetTransience()
{
    return 0;
}

// No persistence flag is kept: parts are always persistent.
void ORVNXPart::SetPersistenceFlag() {}

int ORVNXPart::GetPersistenceFlag()
{
    return 0;
}

int ORVNXPart::Close()
{
    const std::string name = ShortCharacteristicName();
    // Makes a second call harmless: NX is not asked again, and the wrapper gets into retiredParts
    // only once.
    if (Marked(this, WAS_CLOSED))
    {
        ORVNXSysUtils_LogTrace("", "Already closed : >" + name + "<");
        return 0;
    }
    void* handle = GetHandle(1);
    // Without a handle there is nothing to close in NX; the result is 0 all the same, but
    // WAS_CLOSED is not set.
    if (handle)
    {
        ORVNXSysUtils_LogTrace("", "Closing >" + name + "<");
        // Closes this part alone and not the tree below it. The handle is kept in a local variable
        // because it is still needed afterwards as the key of the cached path.
        AsPart(handle)->Close(NXOpen::BasePart::CloseWholeTreeFalse, NXOpen::BasePart::CloseModifiedUseResponses,
                              nullptr);
        // NX may hand the same address to another part later: the cached path must not outlive this one.
        State().truePathCache.erase(handle);
        SetMarker(WAS_CLOSED);
        // The registry no longer owns the wrapper; keep it alive for the callers that hold it.
        State().retiredParts.push_back(this);
        // Its components and the occurrences below it went with it.
        ORVNXObjectManager::GetInstance().ForgetObjectsNXLetGo();
    }
    return 0;
}
