#include "base/system/OrvStagedPlacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <set>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvDeferredRelease.h"
#include "base/system/OrvEndingSignalsBlocked.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvReplacingFile.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
// The placement whose files are under way, and whether its moves have begun:
// what a signal handler looks at.
struct PlacementView
{
    std::size_t count = 0;
    const char* const* places = nullptr;
    const char* volatile* staged = nullptr;
    volatile int* placed = nullptr;
    const int* listed = nullptr;
    const int* created = nullptr;
    // The record on disk; null once it is gone.
    const char* volatile record = nullptr;
    // Its descriptor, whether the leg under way is committed in it, and
    // whether it names anything besides that leg.
    volatile int recordFd = -1;
    volatile sig_atomic_t legCommitted = 0;
    volatile sig_atomic_t recordNamesOther = 0;
};
PlacementView s_view;
volatile sig_atomic_t s_viewSet = 0;
volatile sig_atomic_t s_movesBegun = 0;

// The signal handler no longer sees the record: the placement is done with it.
void HideRecordFromSignals()
{
    const OrvEndingSignalsBlocked blocked;
    s_view.record = nullptr;
    s_view.recordFd = -1;
}

std::string& RecordFolder()
{
    static std::string folder;
    return folder;
}

// The run's records: one in the folder the run holds, or, for a run that
// holds none, one in each folder that holds a placement's files. Each lives
// until the run ends, and beyond it where the next run has to finish what it
// names. Paths and whether each is still needed are kept for the signal
// handler in fixed slots.
constexpr int kMaxRecords = 8;
struct RecordSlot
{
    std::unique_ptr<OrvPlacementRecord> record;
};
std::vector<RecordSlot>& Records()
{
    static std::vector<RecordSlot> records;
    return records;
}
char s_recordPaths[kMaxRecords][4096];
volatile sig_atomic_t s_recordUsed[kMaxRecords] = {};
// Holds a leg that is not in whole, or old files left for the end of the run.
volatile sig_atomic_t s_recordNeeded[kMaxRecords] = {};

int SlotOf(const OrvPlacementRecord* record)
{
    std::vector<RecordSlot>& records = Records();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].record.get() == record)
            return static_cast<int>(i);
    return -1;
}

// What the handler is to know of the record: whether the next run needs it.
void NoteRecord(const OrvPlacementRecord* record)
{
    const int slot = SlotOf(record);
    if (slot < 0 || slot >= kMaxRecords)
        return;
    const OrvEndingSignalsBlocked blocked;
    s_recordNeeded[slot] = record->HoldsOpenLeg() || record->OldFilesLeft() ? 1 : 0;
}

void DropRecord(OrvPlacementRecord* record);

// The run's record in folder, made when there is none yet; null, with the
// reason, when it cannot be written.
OrvPlacementRecord* RecordIn(const std::string& folder, std::string& reason)
{
    const std::string normal = OrvPlacementRecord::NormalPath(folder);
    std::vector<RecordSlot>& records = Records();
    struct stat st;
    for (RecordSlot& slot : records)
        if (slot.record->IsOpen() && slot.record->Folder() == normal)
        {
            // A record that went from under the run (its folder removed as a
            // whole) is started afresh.
            if (::lstat(slot.record->Path().c_str(), &st) == 0)
                return slot.record.get();
            DropRecord(slot.record.get());
        }
    auto record = std::make_unique<OrvPlacementRecord>();
    if (!record->Open(normal, reason))
        return nullptr;
    const std::size_t index = records.size();
    if (index < static_cast<std::size_t>(kMaxRecords) && record->Path().size() < sizeof s_recordPaths[0])
    {
        const OrvEndingSignalsBlocked blocked;
        std::memcpy(s_recordPaths[index], record->Path().c_str(), record->Path().size() + 1);
        s_recordNeeded[index] = 0;
        s_recordUsed[index] = 1;
    }
    records.push_back(RecordSlot{std::move(record)});
    return records.back().record.get();
}

// Takes a record away that names nothing the next run would need.
void DropRecord(OrvPlacementRecord* record)
{
    const int slot = SlotOf(record);
    if (slot >= 0 && slot < kMaxRecords)
    {
        const OrvEndingSignalsBlocked blocked;
        s_recordUsed[slot] = 0;
        s_recordNeeded[slot] = 0;
    }
    record->Remove();
}

// Whether the file is there; for the signal handler too.
bool StagedFileIsThere(const char* path)
{
    struct stat st;
    return path != nullptr && ::lstat(path, &st) == 0;
}

std::vector<OrvStagedPlacement::PlacedFile>& PlacedList()
{
    static std::vector<OrvStagedPlacement::PlacedFile> list;
    return list;
}

// The file a save of the place writes: a part reached through a link is
// written into the link's target, so the link and every other name of the
// file keep seeing it.
std::string WrittenFile(const std::string& place)
{
    struct stat st;
    if (::lstat(place.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return place;
    char* real = ::realpath(place.c_str(), nullptr);
    if (real == nullptr)
        return place;
    std::string target(real);
    std::free(real);
    return target;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    const int fa = OrvSystemCall::Open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = fa < 0 ? -1 : OrvSystemCall::Open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 16);
    std::vector<char> bb(1 << 16);
    while (same)
    {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        if (na < 0 && errno == EINTR)
            continue;
        if (na <= 0)
        {
            same = na == 0;
            break;
        }
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(na))
        {
            const ssize_t nb = ::read(fb, bb.data() + got, static_cast<std::size_t>(na) - got);
            if (nb < 0 && errno == EINTR)
                continue;
            if (nb <= 0)
                break;
            got += static_cast<std::size_t>(nb);
        }
        same = got == static_cast<std::size_t>(na) && std::memcmp(ba.data(), bb.data(), got) == 0;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

// The nearest folder of path that exists (path itself included).
std::string ExistingFolder(std::string folder)
{
    struct stat st;
    while (::stat(folder.c_str(), &st) != 0 && folder != "/" && folder != ".")
        folder = OrvFilePort::FolderOf(folder);
    return folder;
}

bool MayAddFiles(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every link of its folders resolved, also for a file or
// folders not there yet: two names of one file give one path.
std::string Canonical(const std::string& path)
{
    std::string folder = OrvFilePort::FolderOf(path);
    std::string rest = "/" + NameOf(path);
    for (;;)
    {
        if (char* real = ::realpath(folder.c_str(), nullptr))
        {
            std::string resolved(real);
            std::free(real);
            return (resolved == "/" ? std::string() : resolved) + rest;
        }
        if (folder == "/" || folder == ".")
            return path;
        rest = "/" + NameOf(folder) + rest;
        folder = OrvFilePort::FolderOf(folder);
    }
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return OrvSystemTools::GetCurrentWorkingDir() + "/" + path;
}

// The deepest folder that holds every path.
std::string CommonFolder(const std::vector<std::string>& paths)
{
    std::string common;
    for (const std::string& path : paths)
    {
        const std::string folder = OrvFilePort::FolderOf(AbsolutePath(path));
        if (common.empty())
        {
            common = folder;
            continue;
        }
        while (common != "/" && folder != common && folder.compare(0, common.size() + 1, common + "/") != 0)
            common = OrvFilePort::FolderOf(common);
    }
    return common;
}

} // namespace

OrvStagedPlacement::OrvStagedPlacement(bool sourcesDropped) : mSourcesDropped(sourcesDropped) {}

OrvStagedPlacement::~OrvStagedPlacement()
{
    if (!mMovesBegun)
        DiscardStaged();
    Withdraw();
}

void OrvStagedPlacement::AddObsolete(const std::string& path, bool atEndOfRun)
{
    mObsolete.push_back(path);
    if (atEndOfRun)
        mObsoleteAtEnd.insert(path);
}

void OrvStagedPlacement::SetRecordFolder(const std::string& folder)
{
    RecordFolder() = folder;
}

void OrvStagedPlacement::Add(const std::string& source, const std::string& place, const std::string& modeOf,
                             bool runFile)
{
    Entry entry;
    entry.source = source;
    entry.place = place;
    entry.modeOf = modeOf;
    entry.runFile = runFile;
    mEntries.push_back(std::move(entry));
}

void OrvStagedPlacement::AddMade(const std::string& source, const std::string& place, const std::string& modeOf)
{
    Add(source, place, modeOf);
    mEntries.back().made = true;
}

void OrvStagedPlacement::MarkRunWritten(const std::set<std::string>& names)
{
    for (Entry& entry : mEntries)
        if (names.count(NameOf(entry.place)) != 0)
            entry.runWritten = true;
}

void OrvStagedPlacement::AddCopy(const std::string& source, const std::string& place, const std::string& modeOf)
{
    Add(source, place, modeOf);
    mEntries.back().copied = true;
}

std::vector<std::string> OrvStagedPlacement::Check()
{
    std::vector<std::string> refusals;
    for (Entry& entry : mEntries)
    {
        if (entry.state != State::Pending)
            continue;
        const std::string head = "Cannot put >" + entry.place + "< in place, ";
        struct stat st;
        if (::lstat(entry.source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            refusals.push_back(head + "its new file >" + entry.source + "< is missing");
            continue;
        }
        entry.target = WrittenFile(entry.place);
        entry.existed = ::stat(entry.target.c_str(), &st) == 0;
        if (entry.existed && S_ISDIR(st.st_mode))
        {
            refusals.push_back(head + "it is a folder");
            continue;
        }
        if (entry.existed && SameBytes(entry.source, entry.target))
        {
            entry.state = State::Unchanged;
            continue;
        }
        // As a save judges a part: its owner's write bit off, or a file this
        // user may not write, such as another account's, although the folder
        // would take a new file in its place.
        if (entry.existed && ((st.st_mode & S_IWUSR) == 0 || !OrvFilePort::MayWriteInPlace(entry.target)))
        {
            refusals.push_back(head + "the file is read-only");
            continue;
        }
        const std::string folder = ExistingFolder(OrvFilePort::FolderOf(entry.target));
        if (!MayAddFiles(folder))
            refusals.push_back(head + "its folder >" + folder + "< takes no new file (" + std::strerror(errno) + ")");
    }
    // Two places that are one file would both go into it: one new file would
    // be lost, and both reported in place. The same file added twice is one.
    std::map<std::string, std::size_t> byFile;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        Entry& entry = mEntries[i];
        if (entry.target.empty() || (entry.state != State::Pending && entry.state != State::Unchanged))
            continue;
        const auto [at, first] = byFile.emplace(Canonical(entry.target), i);
        if (first)
            continue;
        const Entry& other = mEntries[at->second];
        if (Canonical(other.source) == Canonical(entry.source))
            entry.state = State::Unchanged;
        else
            refusals.push_back("Cannot put >" + other.place + "< and >" + entry.place +
                               "< in place, they are one file and would take two new files");
    }
    return refusals;
}

bool OrvStagedPlacement::Stage(std::string& reason)
{
    // Sized once, before the handler may look.
    mSignalPlaces.clear();
    // Run files go with a failed run anyway: the note leaves them out.
    for (const Entry& entry : mEntries)
        mSignalPlaces.push_back(entry.runFile ? nullptr : entry.place.c_str());
    mSignalStaged.reset(new const char* volatile[mEntries.size() + 1]());
    mSignalPlaced.reset(new volatile int[mEntries.size() + 1]());
    mSignalListed.assign(mEntries.size() + 1, 0);
    mSignalCreated.assign(mEntries.size() + 1, 0);
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        Entry& entry = mEntries[i];
        if (entry.target.empty())
            entry.target = WrittenFile(entry.place);
        // A part this run saved before is listed among the saved ones already;
        // a run file goes with a failed run.
        mSignalListed[i] = !entry.runFile && !ORVNXPart::IsSavedFile(entry.place) ? 1 : 0;
        mSignalCreated[i] = entry.existed ? 0 : 1;
    }
    {
        const OrvEndingSignalsBlocked blocked;
        s_view = PlacementView{mEntries.size(),
                               mSignalPlaces.data(),
                               mSignalStaged.get(),
                               mSignalPlaced.get(),
                               mSignalListed.data(),
                               mSignalCreated.data(),
                               nullptr};
        s_movesBegun = 0;
        s_viewSet = 1;
    }
    if (!BeginRecord(reason))
        return false;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].state == State::Pending && !StageOne(i, reason))
        {
            DiscardStaged();
            return false;
        }
    }
    if (!CommitRecord(reason))
    {
        DiscardStaged();
        return false;
    }
    return true;
}

bool OrvStagedPlacement::BeginRecord(std::string& reason)
{
    std::vector<std::string> targets;
    bool anyPart = false;
    for (const std::size_t i : MoveOrder())
        if (mEntries[i].state == State::Pending)
        {
            targets.push_back(mEntries[i].target);
            anyPart = anyPart || (!mEntries[i].runFile && !mEntries[i].made);
        }
    // Nothing to put in place but files only the run reads, or copies beside
    // files that stay: nothing to finish.
    if (!anyPart)
        return true;
    const std::vector<std::string> obsolete = ObsoleteFiles();
    std::vector<std::string> everything = targets;
    everything.insert(everything.end(), obsolete.begin(), obsolete.end());
    const std::string folder = RecordFolder().empty() ? CommonFolder(everything) : RecordFolder();
    OrvPlacementRecord* record = RecordIn(folder, reason);
    const bool namesOther = record != nullptr && record->NamesAnything();
    if (record == nullptr || !record->BeginLeg(targets, obsolete, reason))
    {
        reason = "cannot write the record of the placement in >" + folder + "< (" + reason + ")";
        if (record != nullptr && !namesOther)
            DropRecord(record);
        return false;
    }
    mRecord = record;
    mSignalRecord = mRecord->Path();
    const OrvEndingSignalsBlocked blocked;
    s_view.record = mSignalRecord.c_str();
    s_view.recordFd = mRecord->Descriptor();
    s_view.legCommitted = 0;
    s_view.recordNamesOther = namesOther ? 1 : 0;
    return true;
}

bool OrvStagedPlacement::CommitRecord(std::string& reason)
{
    if (mRecord == nullptr)
        return true;
    std::vector<OrvPlacementRecord::Move> moves;
    for (const std::size_t i : MoveOrder())
    {
        const Entry& entry = mEntries[i];
        if (entry.state != State::Staged)
            continue;
        // A run file is named so that the next run can take it away: it
        // belongs to the run that ended. So does a copy made beside a file
        // that stays: the ended run renamed nothing with it.
        OrvPlacementRecord::Move move;
        move.runFile = entry.runFile || entry.made;
        move.runWritten = entry.runWritten;
        move.staged = entry.file->TempPath();
        move.target = entry.target;
        move.stagedId = OrvPlacementRecord::IdOf(move.staged);
        move.oldId = OrvPlacementRecord::IdOf(move.target);
        moves.push_back(move);
    }
    if (!mRecord->CommitLeg(moves, reason))
    {
        reason = "cannot write the record of the placement >" + mRecord->Path() + "< (" + reason + ")";
        return false;
    }
    mRecordCommitted = true;
    NoteRecord(mRecord);
    const OrvEndingSignalsBlocked blocked;
    s_view.legCommitted = 1;
    return true;
}

void OrvStagedPlacement::AbandonRecord()
{
    if (mRecord == nullptr)
        return;
    HideRecordFromSignals();
    // Every file of the leg is as it was: the record no longer asks the next
    // run to put its files in place.
    std::string reason;
    if (!mRecord->NamesAnything())
        DropRecord(mRecord);
    else
    {
        static_cast<void>(mRecord->AbandonLeg(reason));
        NoteRecord(mRecord);
        if (!mRecord->NamesAnything())
            DropRecord(mRecord);
    }
    mRecord = nullptr;
    mRecordCommitted = false;
}

void OrvStagedPlacement::CompleteRecord()
{
    if (mRecord == nullptr)
        return;
    HideRecordFromSignals();
    std::string reason;
    static_cast<void>(mRecord->LegPlaced(reason));
    // Old files left for the end of the run keep the record: a run ended
    // before they go leaves them to the next run.
    if (!DeferredObsoleteFiles().empty())
        mRecord->MarkOldFilesLeft();
    NoteRecord(mRecord);
    if (!mRecord->NamesAnything())
        DropRecord(mRecord);
    mRecord = nullptr;
    mRecordCommitted = false;
}

std::string OrvStagedPlacement::RecordPath() const
{
    return mRecord != nullptr ? mRecord->Path() : std::string();
}

bool OrvStagedPlacement::RecordOwn(const std::string& path, const std::string& identityOf)
{
    // Only the next run that holds this run's folder looks for it: a run
    // that holds none (a piece, in its parent's work folder) leaves it to
    // its parent.
    if (RecordFolder().empty())
        return false;
    std::string reason;
    OrvPlacementRecord* record = RecordIn(RecordFolder(), reason);
    if (record == nullptr || !record->AddOwn(path, reason, identityOf))
    {
        OrvHooks::DebugOutput("OrvStagedPlacement::RecordOwn",
                              "Cannot name >" + path + "< in the record of the run (" + reason + ")");
        return false;
    }
    return true;
}

void OrvStagedPlacement::RecordKept(const std::string& path)
{
    if (RecordFolder().empty())
        return;
    std::string reason;
    if (OrvPlacementRecord* record = RecordIn(RecordFolder(), reason))
        static_cast<void>(record->KeepOwn(path, reason));
}

std::vector<std::string> OrvStagedPlacement::EndRun(bool failed)
{
    std::vector<std::string> kept;
    for (RecordSlot& slot : Records())
    {
        OrvPlacementRecord* record = slot.record.get();
        if (!record->IsOpen())
            continue;
        // A run that ended well deleted its old files itself.
        if (failed && (record->HoldsOpenLeg() || record->OldFilesLeft()))
        {
            kept.push_back(record->Path());
            continue;
        }
        DropRecord(record);
    }
    return kept;
}

std::vector<std::string> OrvStagedPlacement::ObsoleteFiles() const
{
    // A file that takes a new file is no old one, whatever the caller said,
    // nor is a link through which a place reaches the file it is written
    // into: without it the place would lose its new file.
    if (mObsolete.empty())
        return {};
    std::set<std::string> places;
    for (const Entry& entry : mEntries)
    {
        places.insert(Canonical(entry.place));
        // A link that leads nowhere is replaced itself: no hop of it matters.
        std::string hop = entry.place;
        for (int depth = 0; depth < 40 && !entry.target.empty() && entry.target != entry.place; ++depth)
        {
            places.insert(Canonical(hop));
            char link[4096];
            const ssize_t size = ::readlink(hop.c_str(), link, sizeof link - 1);
            if (size <= 0)
                break;
            const std::string to(link, static_cast<std::size_t>(size));
            hop = to[0] == '/' ? to : OrvFilePort::FolderOf(hop) + "/" + to;
        }
        if (!entry.target.empty())
            places.insert(Canonical(entry.target));
    }
    std::vector<std::string> obsolete;
    for (const std::string& path : mObsolete)
        if (places.count(Canonical(path)) == 0)
            obsolete.push_back(path);
    return obsolete;
}

std::vector<std::string> OrvStagedPlacement::DeferredObsoleteFiles() const
{
    std::vector<std::string> deferred;
    for (const std::string& path : ObsoleteFiles())
        if (mObsoleteDeferred || mObsoleteAtEnd.count(path) != 0)
            deferred.push_back(path);
    return deferred;
}

void OrvStagedPlacement::DeleteObsolete()
{
    for (const std::string& path : ObsoleteFiles())
    {
        if (mObsoleteDeferred || mObsoleteAtEnd.count(path) != 0)
            continue;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        OrvHooks::Print("Deleting obsolete file >" + NameOf(path) + "<");
        if (OrvSystemCall::Unlink(path.c_str()) != 0)
            OrvHooks::Output("Kept the old file >" + path + "<, it cannot be deleted (" + std::strerror(errno) + ")",
                             "", ORV_OUT_WARNING);
    }
    OrvStatCache::Forget();
}

bool OrvStagedPlacement::StageOne(std::size_t index, std::string& reason)
{
    Entry& entry = mEntries[index];
    if (entry.target.empty())
        entry.target = WrittenFile(entry.place);
    // A new file in a folder that is not there yet: the folders are made, and
    // go again should nothing go in.
    std::vector<std::string> missing;
    for (std::string folder = OrvFilePort::FolderOf(entry.target); !folder.empty() && folder != "/" && folder != ".";
         folder = OrvFilePort::FolderOf(folder))
    {
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0)
            break;
        missing.push_back(folder);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        // Named before it is made: the next run takes it away with the new
        // files of a leg that never began its moves.
        if (mRecord != nullptr && !mRecord->AddMadeFolder(*it, reason))
        {
            reason = "cannot write the record of the placement >" + mRecord->Path() + "< (" + reason + ")";
            return false;
        }
        if (OrvSystemCall::Mkdir(it->c_str(), 0777) != 0)
        {
            reason = "cannot make the folder >" + *it + "< (" + std::strerror(errno) + ")";
            return false;
        }
        mMadeFolders.push_back(*it);
    }
    entry.file = std::make_unique<OrvReplacingFile>(entry.target);
    if (!entry.file->IsOpen())
    {
        reason = "cannot write beside >" + entry.target + "< (" + entry.file->Reason() + ")";
        return false;
    }
    mSignalStaged[index] = entry.file->TempPath().c_str();
    if (OrvSystemFault::Fails("place-stage"))
    {
        reason = "cannot write beside >" + entry.target + "< (" + std::strerror(EIO) + ")";
        return false;
    }
    if (!entry.file->Replaces())
    {
        // A new place takes the mode and group of the file it stands for.
        struct stat st;
        const bool fromModeOf = !entry.modeOf.empty() && ::stat(entry.modeOf.c_str(), &st) == 0;
        if (fromModeOf || ::stat(entry.source.c_str(), &st) == 0)
        {
            entry.file->SetMode(st.st_mode & 07777);
            entry.file->SetGroup(static_cast<long>(st.st_gid));
        }
    }
    // Taken over, the file was written (and put on disk) by whoever made it;
    // a copy is put on disk here, before it can replace anything.
    const bool takenOver = mSourcesDropped && !entry.copied && entry.file->TakeOver(entry.source);
    std::string copyReason;
    if (!takenOver && !OrvFilePort::CopyInto(entry.source, *entry.file, copyReason))
    {
        reason = "cannot copy >" + entry.source + "< beside >" + entry.target + "< (" + copyReason + ")";
        return false;
    }
    if (!entry.file->Stage(!takenOver))
    {
        reason = "cannot write beside >" + entry.target + "< (" + entry.file->Reason() + ")";
        return false;
    }
    entry.state = State::Staged;
    return true;
}

bool OrvStagedPlacement::PutInPlace(std::string& reason)
{
    {
        const OrvEndingSignalsBlocked blocked;
        mMovesBegun = true;
        s_movesBegun = 1;
    }
    // The files a move replaces give their space back together, after the
    // last move: freeing one can cost a round trip to the disk.
    std::map<std::string, std::unique_ptr<OrvDeferredRelease>> holders;
    bool ok = true;
    for (const std::size_t i : MoveOrder())
    {
        Entry& entry = mEntries[i];
        if (entry.state != State::Staged)
            continue;
        if (entry.existed)
        {
            std::unique_ptr<OrvDeferredRelease>& holder = holders[OrvFilePort::FolderOf(entry.target)];
            if (holder == nullptr)
                holder = std::make_unique<OrvDeferredRelease>(OrvFilePort::FolderOf(entry.target));
            holder->Hold(entry.target);
        }
        if (OrvSystemFault::Fails("place-move") || !entry.file->PutInPlace())
        {
            reason = "cannot put >" + entry.place + "< in place (" +
                     (entry.file->Reason().empty() ? std::string(std::strerror(EIO)) : entry.file->Reason()) + ")";
            ok = false;
            break;
        }
        OrvSystemFault::Reached("place-moved");
        entry.state = State::Placed;
        mAnyPlaced = true;
        {
            const OrvEndingSignalsBlocked blocked;
            mSignalPlaced[i] = 1;
            if (mSignalListed[i] != 0)
                PlacedList().push_back(PlacedFile{entry.place, !entry.existed});
            // Registered before a signal can come: a run ended now removes it.
            if (entry.made && !entry.existed)
                OrvRunMadeFiles::Add(entry.target);
        }
        if (entry.runFile)
            OrvRunMadeFiles::Add(entry.target, OrvRunMadeFiles::Kind::RunFile);
    }
    OrvStatCache::Forget();
    for (auto& [folder, holder] : holders)
        holder->Release();
    if (!ok && !mAnyPlaced)
    {
        // Not one went in: every file is as it was, as after a failed
        // staging, and nothing is left beside the places.
        {
            const OrvEndingSignalsBlocked blocked;
            mMovesBegun = false;
            s_movesBegun = 0;
        }
        DiscardStaged();
        Withdraw();
        OrvStatCache::Forget();
        return false;
    }
    if (!ok)
    {
        // The new files not in place stay beside their places (one may be a
        // product's only copy), for the next run that the record tells where
        // they go. A run file, or a copy made beside a file that stays, is no
        // product's only copy: its new file goes with the failed run.
        for (std::size_t i = 0; i < mEntries.size(); ++i)
        {
            Entry& entry = mEntries[i];
            if (entry.state != State::Staged)
                continue;
            if (!entry.runFile && !entry.made)
            {
                entry.file->Keep();
                continue;
            }
            {
                const OrvEndingSignalsBlocked blocked;
                mSignalStaged[i] = nullptr;
            }
            entry.file.reset();
            entry.state = State::Pending;
        }
        OrvStatCache::Forget();
        return false;
    }
    // Every new file is in: the old files go, then the record. A run ended in
    // between leaves a record the next run finishes by deleting them.
    DeleteObsolete();
    CompleteRecord();
    // Done, every file is in place: a later signal has no placement to tell of.
    Withdraw();
    return true;
}

std::vector<std::size_t> OrvStagedPlacement::MoveOrder() const
{
    // A file that another one stands for (its modeOf, a renamed file's old
    // file) is replaced only after that one is in place: what it held is in
    // its new place before it goes. Only names that swap places leave a moment
    // where a new file holds the one copy.
    std::map<std::string, std::vector<std::size_t>> takenBy;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (!mEntries[i].modeOf.empty())
            takenBy[OrvSystemTools::GetUniquePath(mEntries[i].modeOf, 0)].push_back(i);
    std::vector<std::size_t> order;
    std::vector<bool> visited(mEntries.size(), false);
    std::function<void(std::size_t)> visit = [&](std::size_t i)
    {
        if (visited[i])
            return;
        visited[i] = true;
        auto taken = takenBy.find(OrvSystemTools::GetUniquePath(mEntries[i].place, 0));
        if (taken != takenBy.end())
            for (const std::size_t next : taken->second)
                visit(next);
        order.push_back(i);
    };
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        visit(i);
    return order;
}

std::vector<std::string> OrvStagedPlacement::StateLines() const
{
    std::vector<std::string> lines;
    for (const Entry& entry : mEntries)
    {
        if (entry.runFile)
            continue;
        if (entry.state == State::Placed)
            lines.push_back(">" + entry.place + "< is new");
        else if (entry.state == State::Staged)
            lines.push_back(">" + entry.place + "< is old, its new file is kept as >" + entry.file->TempPath() + "<");
    }
    return lines;
}

std::size_t OrvStagedPlacement::Count() const
{
    std::size_t count = 0;
    for (const Entry& entry : mEntries)
        if (entry.state != State::Unchanged)
            ++count;
    return count;
}

void OrvStagedPlacement::DiscardStaged()
{
    // The record goes first: a record without the new files it names would
    // tell the next run they went in.
    AbandonRecord();
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        Entry& entry = mEntries[i];
        if (entry.file == nullptr)
            continue;
        if (mSignalStaged != nullptr)
        {
            const OrvEndingSignalsBlocked blocked;
            mSignalStaged[i] = nullptr;
        }
        entry.file.reset();
        if (entry.state == State::Staged)
            entry.state = State::Pending;
    }
    for (auto it = mMadeFolders.rbegin(); it != mMadeFolders.rend(); ++it)
        OrvSystemCall::Rmdir(it->c_str());
    mMadeFolders.clear();
}

void OrvStagedPlacement::Withdraw()
{
    const OrvEndingSignalsBlocked blocked;
    if (s_viewSet != 0 && s_view.places == mSignalPlaces.data())
    {
        s_viewSet = 0;
        s_movesBegun = 0;
        s_view = PlacementView{};
    }
}

const std::vector<OrvStagedPlacement::PlacedFile>& OrvStagedPlacement::GetPlacedFiles()
{
    return PlacedList();
}

void OrvStagedPlacement::ForgetPlacedFiles()
{
    const OrvEndingSignalsBlocked blocked;
    PlacedList().clear();
    // The records stay on disk; the process forgets them.
    Records().clear();
    for (int i = 0; i < kMaxRecords; ++i)
    {
        s_recordUsed[i] = 0;
        s_recordNeeded[i] = 0;
    }
}

void OrvStagedPlacement::RemoveStagedOnSignal()
{
    if (s_viewSet == 0)
        return;
    if (s_movesBegun != 0)
    {
        // Run files (no place shown) go with the run; the others stay for
        // the next run, which the record tells where they go.
        for (std::size_t i = 0; i < s_view.count; ++i)
            if (s_view.places[i] == nullptr && s_view.placed[i] == 0 && s_view.staged[i] != nullptr)
                ::unlink(s_view.staged[i]);
        return;
    }
    // Nothing went in: the record goes first (or, where it names more of the
    // run, gives the leg up), then the new files it names.
    if (const char* record = s_view.record)
    {
        s_view.record = nullptr;
        if (s_view.recordNamesOther == 0)
            ::unlink(record);
        else if (s_view.legCommitted != 0 && s_view.recordFd >= 0)
        {
            static const char kAbandoned[] = "abandoned\n";
            static_cast<void>(::write(s_view.recordFd, kAbandoned, sizeof kAbandoned - 1));
        }
    }
    for (std::size_t i = 0; i < s_view.count; ++i)
        if (const char* staged = s_view.staged[i])
            ::unlink(staged);
}

void OrvStagedPlacement::DropRecordsOnSignal()
{
    // A leg whose moves had begun keeps its record whatever the rest holds.
    const bool legUnderWay = s_viewSet != 0 && s_movesBegun != 0;
    for (int i = 0; i < kMaxRecords; ++i)
    {
        if (s_recordUsed[i] == 0 || s_recordNeeded[i] != 0)
            continue;
        if (legUnderWay && s_view.record != nullptr && std::strcmp(s_view.record, s_recordPaths[i]) == 0)
            continue;
        s_recordUsed[i] = 0;
        ::unlink(s_recordPaths[i]);
    }
}

const char* OrvStagedPlacement::SignalRecordOfOldFiles()
{
    for (int i = 0; i < kMaxRecords; ++i)
        if (s_recordUsed[i] != 0 && s_recordNeeded[i] != 0)
            return s_recordPaths[i];
    return nullptr;
}

std::size_t OrvStagedPlacement::SignalCount()
{
    return s_viewSet != 0 && s_movesBegun != 0 ? s_view.count : 0;
}

const char* OrvStagedPlacement::SignalPlace(std::size_t i)
{
    return i < SignalCount() ? s_view.places[i] : nullptr;
}

bool OrvStagedPlacement::SignalPlaced(std::size_t i)
{
    if (i >= SignalCount())
        return false;
    // The move is one rename: a new file no longer beside its place is in it.
    return s_view.placed[i] != 0 || (s_view.staged[i] != nullptr && !StagedFileIsThere(s_view.staged[i]));
}

const char* OrvStagedPlacement::SignalKept(std::size_t i)
{
    return i < SignalCount() && !SignalPlaced(i) ? s_view.staged[i] : nullptr;
}

bool OrvStagedPlacement::SignalUnlisted(std::size_t i)
{
    return i < SignalCount() && s_view.placed[i] == 0 && s_view.listed[i] != 0 && SignalPlaced(i);
}

bool OrvStagedPlacement::SignalCreated(std::size_t i)
{
    return i < SignalCount() && s_view.created[i] != 0;
}

const char* OrvStagedPlacement::SignalRecord()
{
    return s_viewSet != 0 ? s_view.record : nullptr;
}

std::size_t OrvStagedPlacement::Run(const std::string& what)
{
    const std::vector<std::string> refusals = Check();
    if (!refusals.empty())
    {
        for (std::size_t i = 1; i < refusals.size(); ++i)
            OrvHooks::PrintSevereWarning(refusals[i]);
        OrvHooks::AbortWithCode(240, refusals.front() + "; none of " + what + " is put in place", 1);
        return 0;
    }
    // Parts the run saved before are named by the table of saved files.
    const std::string noneWentIn = "; none of " + what + " went in, their places are as they were";
    std::string reason;
    if (!Stage(reason))
    {
        OrvHooks::AbortWithCode(240, "Cannot put " + what + " in place, " + reason + noneWentIn, 1);
        return 0;
    }
    const std::string record = RecordPath();
    if (!PutInPlace(reason))
    {
        if (!mAnyPlaced)
        {
            OrvHooks::AbortWithCode(240, "Cannot put " + what + " in place, " + reason + noneWentIn, 1);
            return 0;
        }
        OrvHooks::PrintSevereWarning("Putting " + what + " in place failed, " + reason);
        for (const std::string& line : StateLines())
            OrvHooks::PrintSevereWarning(line);
        OrvHooks::AbortWithCode(240,
                                "Cannot put all of " + what + " in place, " + reason +
                                    (record.empty() ? std::string()
                                                    : "; the next run in >" + OrvFilePort::FolderOf(record) +
                                                          "< puts the kept files in place"),
                                1);
        return 0;
    }
    return Count();
}

std::size_t OrvStagedPlacement::AddTree(const std::string& sourceRoot, const std::string& targetRoot,
                                        const std::map<std::string, std::string>& renamedFrom,
                                        const std::set<std::string>& runFiles, bool moveLines,
                                        const std::set<std::string>& leftOut)
{
    const std::string delim = OrvSystemTools::PathDelimStr();
    // The files by folder, the top first, each folder's files then its
    // folders, as a copy of the tree walks it.
    std::vector<std::string> files;
    std::set<std::string> entered;
    std::function<void(const std::string&)> walk = [&](const std::string& sub)
    {
        const std::string folder = sub.empty() ? sourceRoot : sourceRoot + delim + sub;
        std::string real = OrvSystemTools::GetUniquePath(folder, 0);
        if (OrvFilePort::IsSymLink(folder) || !entered.insert(real).second)
            return;
        std::list<std::string> names = OrvFolderTools::ScanDir(folder, "*", 1, 1, nullptr);
        // A record names paths of its own folder: it never goes elsewhere.
        names.remove_if([](const std::string& name) { return OrvPlacementRecord::IsRecordName(name); });
        int counter = 0;
        for (const std::string& name : names)
        {
            const std::string rel = sub.empty() ? name : sub + delim + name;
            OrvFolderTools::PrintCopyLine(++counter, static_cast<int>(names.size()), sub, sourceRoot + delim + rel,
                                          moveLines ? 1 : 0);
            files.push_back(rel);
        }
        for (const std::string& name : OrvFolderTools::ScanDir(folder, "*", 2, 1, nullptr))
        {
            const std::string rel = sub.empty() ? name : sub + delim + name;
            if (leftOut.count(rel) == 0)
                walk(rel);
        }
    };
    walk(std::string());

    for (const std::string& rel : files)
    {
        auto from = renamedFrom.find(rel);
        Add(sourceRoot + delim + rel, targetRoot + delim + rel,
            from != renamedFrom.end() ? from->second : std::string(), runFiles.count(rel) != 0);
    }
    return files.size();
}

std::size_t OrvStagedPlacement::PutTreeInPlace(const std::string& sourceRoot, const std::string& targetRoot,
                                               bool sourcesDropped,
                                               const std::map<std::string, std::string>& renamedFrom,
                                               const std::set<std::string>& runFiles, const std::string& what,
                                               const std::vector<std::string>& obsolete, bool obsoleteDeferred,
                                               bool moveLines)
{
    OrvStagedPlacement placement(sourcesDropped);
    placement.AddTree(sourceRoot, targetRoot, renamedFrom, runFiles, moveLines);
    for (const std::string& path : obsolete)
        placement.AddObsolete(path);
    if (obsoleteDeferred)
        placement.DeferObsolete();
    return placement.Run(what);
}
