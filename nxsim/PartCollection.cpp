/*
 * Opens, creates, finds, saves and closes the parts of a session. OpenBase looks for a loaded part
 * first, then tries LoadJt and at last LoadPart, which reads the file and works through its
 * components level by level; PlaceNewlyLoaded then fills components that earlier lookups left
 * empty. AddPart enters a part in the order list, both path indexes and the owning list m_owned.
 * The other containers and the display and work parts are plain pointers, so whatever destroys a
 * part has to clear them as well.
 */
#include "nxsim/PartCollection.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "nxsim/ComponentAssembly.h"
#include "nxsim/FileNew.h"
#include "nxsim/LoadOptions.h"
#include "nxsim/NXException.h"
#include "nxsim/PartFile.h"
#include "nxsim/PartLoadStatus.h"
#include "nxsim/PartSaveStatus.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"
#include "nxsim/Update.h"

namespace NXOpen
{
namespace
{

std::string Key(const std::string& path)
{
    return nxsim::NormalisePath(path);
}

// Parts whose paths differ only in case share this key: "/w/Sub.prt" and "/w/SUB.prt" both give
// "/w/sub.prt". The index behind it therefore holds a list of parts per key, not one part.
std::string FoldedKey(const std::string& path)
{
    return nxsim::LowerCase(nxsim::NormalisePath(path));
}

std::string Join(const std::string& directory, const std::string& name)
{
    // The current directory adds no prefix, and the root adds no second slash: "/" and "a.prt"
    // give "/a.prt".
    if (directory.empty() || directory == ".")
    {
        return name;
    }
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// What a load status says of a file that gave no part, with its code.
struct Failure
{
    nxsim::ReadResult result;
    int code;
    const char* description;
};
// The table is read both ways: CodeOf turns a result into the code an exception carries, and
// ResultOfCode turns it back in LoadComponents. The first match wins, so results and codes must
// each stay distinct.
constexpr Failure kFailures[] = {
    {nxsim::ReadResult::Missing, UF_err_file_not_found, "Failed to find file using current search options"},
    {nxsim::ReadResult::Invalid, UF_err_invalid_part_file, "File is not a valid part file"},
    {nxsim::ReadResult::Newer, UF_err_part_version_newer, "Part version is newer than the current release"},
    {nxsim::ReadResult::NoAccess, UF_err_file_access_denied, "No read access to the file"},
    {nxsim::ReadResult::Folder, UF_err_file_is_directory, "File is a directory, not a part file"},
    {nxsim::ReadResult::Empty, UF_err_file_is_empty, "File is empty, not a valid part file"},
};

const char* DescriptionOf(nxsim::ReadResult result)
{
    for (const Failure& failure : kFailures)
        if (failure.result == result)
            return failure.description;
    return "";
}

int CodeOf(nxsim::ReadResult result)
{
    for (const Failure& failure : kFailures)
        if (failure.result == result)
            return failure.code;
    return 0;
}

nxsim::ReadResult ResultOfCode(int code)
{
    for (const Failure& failure : kFailures)
        if (failure.code == code)
            return failure.result;
    // An unknown code counts as a missing file, which lets the component search go on to its next
    // candidate.
    return nxsim::ReadResult::Missing;
}

bool RelaxedUpdateSettings()
{
    Session* session = Session::GetSession();
    bool lock = session != nullptr && session->UpdateManager()->UpdateLock();
    // Either the session's update lock or the accept-all option is enough; without a session only
    // the option counts.
    return lock || nxsim::Simulator::Get().updateFailOption == UF_MODL_UPDATE_ACCEPT_ALL;
}

// Finds name below directory (depth first, sorted), for search directories with sub-directories.
std::string FindBelow(const std::string& directory, const std::string& name)
{
    // With an error code, a directory that cannot be opened yields an empty iteration instead of
    // an exception.
    std::error_code ec;
    std::vector<std::string> subDirectories;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
    {
        // Links are not followed, so a link cycle cannot make the search endless.
        if (!entry.is_symlink(ec) && entry.is_directory(ec))
        {
            subDirectories.push_back(entry.path().string());
        }
    }
    // Directory iteration has no fixed order; sorting makes the same file win each time when
    // several sub-directories hold the name.
    std::sort(subDirectories.begin(), subDirectories.end());
    for (const std::string& sub : subDirectories)
    {
        std::string candidate = Join(sub, name);
        if (!nxsim::ResolveCaseInsensitive(candidate).empty())
        {
            return candidate;
        }
        // One sub-directory is searched to the bottom before the next is looked at: with a/x/p.prt
        // and b/p.prt, the result is a/x/p.prt. The starting directory itself is not tested, since
        // Candidates lists that path separately.
        std::string deeper = FindBelow(sub, name);
        if (!deeper.empty())
        {
            return deeper;
        }
    }
    return "";
}

// The paths a component reference is looked for under, by the load options.
std::vector<std::string> Candidates(const std::string& parentPath, const std::string& reference)
{
    // For the parent "/w/top.prt" and the reference "sub/a.prt", option 0 gives "/w/a.prt",
    // because only the leaf is kept, while the as-saved default gives "/w/sub/a.prt". The order of
    // the result is the order of the search.
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    std::string parentDirectory = nxsim::DirectoryOf(parentPath);
    std::string leaf = nxsim::LeafOf(reference);
    bool absolute = !reference.empty() && (reference[0] == '/' || reference[0] == '\\');
    std::vector<std::string> candidates;
    switch (sim.assemOptions.load_options)
    {
    case 0: // from the directory of the referencing part
        candidates.push_back(Join(parentDirectory, leaf));
        break;
    case 1: // search directories in order
        for (std::size_t i = 0; i < sim.searchDirectories.size(); ++i)
        {
            candidates.push_back(Join(sim.searchDirectories[i], leaf));
            // The flags may be fewer than the directories; a directory without a flag is searched
            // without its sub-directories. A find below comes after the directory's own path, so a
            // direct hit wins.
            if (i < sim.searchSubDirs.size() && sim.searchSubDirs[i])
            {
                std::string below = FindBelow(sim.searchDirectories[i], leaf);
                if (!below.empty())
                {
                    candidates.push_back(below);
                }
            }
        }
        // Without search directories the list would be empty, so the referencing part's directory
        // stands in.
        if (sim.searchDirectories.empty())
        {
            candidates.push_back(Join(parentDirectory, leaf));
        }
        break;
    default: // as saved
        candidates.push_back(absolute ? reference : Join(parentDirectory, reference));
        break;
    }
    return candidates;
}

bool MultiCADEnabled()
{
    Session* session = Session::GetSession();
    if (session == nullptr)
        return false;
    NXString value = session->GetEnvironmentVariableValue("UGII_ENABLE_NATIVE_MULTICAD");
    // Whatever non-empty value is set switches it on, even "0"; an unset or empty variable means
    // off.
    return value.GetText() != nullptr && !value.str().empty();
}

} // namespace

// Returns null when the request does not concern a JT file, and the caller then goes on with an
// ordinary part file. A JT file that is missing or unreadable throws instead.
BasePart* PartCollection::LoadJt(const std::string& requested, bool fully)
{
    std::string jtRequest;
    if (nxsim::EndsWithNoCase(requested, ".jt"))
    {
        jtRequest = requested;
    }
    else if (nxsim::EndsWithNoCase(requested, "_jt.prt") && nxsim::ResolveCaseInsensitive(requested).empty() &&
             MultiCADEnabled())
    {
        // Seven characters are the length of "_jt.prt", so "x_jt.prt" becomes "x.jt". This is done
        // only when no such wrapper is on disk, as an existing one is read like any other part.
        jtRequest = requested.substr(0, requested.size() - 7) + ".jt";
    }
    else
    {
        return nullptr;
    }
    std::string wrapperPath = jtRequest.substr(0, jtRequest.size() - 3) + "_jt.prt";
    bool multiCAD = MultiCADEnabled();
    // The part's path in session depends on the mode: for "/w/x.jt" it is "/w/x_jt.prt" with
    // Multi-CAD on and "/w/x.jt" with it off. The lookup below uses this path, so asking for
    // either form with Multi-CAD on finds the one loaded part.
    std::string fullPath = multiCAD ? wrapperPath : jtRequest;
    if (BasePart* loaded = FindLoaded(fullPath))
    {
        return loaded;
    }
    std::string disk = nxsim::ResolveCaseInsensitive(jtRequest);
    nxsim::PartRecord record;
    std::string error;
    nxsim::ReadResult result = disk.empty() ? nxsim::ReadResult::Missing : nxsim::ReadJtFile(disk, record, error);
    if (result != nxsim::ReadResult::Ok)
    {
        throw NXException(std::string(DescriptionOf(result)) + " >" + jtRequest + "<", CodeOf(result));
    }
    record.jtSource = nxsim::LeafOf(jtRequest);
    // With Multi-CAD off NX builds a new wrapper part that a save writes as "X_jt.prt".
    Part* part = AddPart(std::make_unique<Part>(fullPath, multiCAD ? "" : wrapperPath, std::move(record)));
    part->SetFullyLoaded(fully);
    part->m_jtPart = multiCAD;
    part->m_new = !multiCAD;
    // SaveAll passes over unmodified parts, so without this mark it would not write the wrapper.
    part->MarkModified();
    return part;
}

PartCollection::PartCollection() : m_loadOptions(new NXOpen::LoadOptions()) {}

PartCollection::~PartCollection()
{
    // Parts refer to each other through components: drop them all at once.
    m_order.clear();
    m_byPath.clear();
    m_byFoldedPath.clear();
    // The owners go last, so the lists above hold no pointers to destroyed parts while the
    // destructors run.
    m_owned.clear();
}

PartCollection::iterator PartCollection::begin() const
{
    // Iterates over m_order itself, in the order parts were added. Opening, creating or closing a
    // part changes that vector and can invalidate the iterators.
    return m_order.begin();
}
PartCollection::iterator PartCollection::end() const
{
    return m_order.end();
}
std::size_t PartCollection::Count() const
{
    return m_order.size();
}

// Tries the exact path first and then a match that ignores case. Returns null when no loaded part
// fits.
BasePart* PartCollection::FindLoaded(const std::string& path) const
{
    auto it = m_byPath.find(Key(path));
    if (it != m_byPath.end())
        return it->second;
    auto twins = m_byFoldedPath.find(FoldedKey(path));
    if (twins == m_byFoldedPath.end() || twins->second.empty())
        return nullptr;
    // On Linux "sub.prt" and "SUB.prt" can both be there: the path means the
    // file it resolves to, and only a part loaded from that file is it.
    const std::string disk = nxsim::ResolveCaseInsensitive(path);
    // With no file to decide by, as for a part created but not yet saved, the part registered
    // first under the folded path is taken.
    if (disk.empty())
        return twins->second.front();
    for (BasePart* part : twins->second)
        if (nxsim::NormalisePath(part->DiskPath()) == nxsim::NormalisePath(disk))
            return part;
    // The path resolves to a file that none of these parts came from, so it counts as not loaded
    // and can be opened beside its twin.
    return nullptr;
}

// A second part with the same exact path takes over the entry in m_byPath, while the folded list
// keeps both. The list does not check for duplicates, so a part must be unregistered before it is
// registered anew.
void PartCollection::Register(BasePart* part, const std::string& path)
{
    m_byPath[Key(path)] = part;
    m_byFoldedPath[FoldedKey(path)].push_back(part);
}

void PartCollection::Unregister(BasePart* part, const std::string& path)
{
    auto it = m_byPath.find(Key(path));
    // The entry may belong to another part that registered the same path later; that one must stay
    // findable.
    if (it != m_byPath.end() && it->second == part)
        m_byPath.erase(it);
    auto twins = m_byFoldedPath.find(FoldedKey(path));
    if (twins != m_byFoldedPath.end())
    {
        twins->second.erase(std::remove(twins->second.begin(), twins->second.end(), part), twins->second.end());
        if (twins->second.empty())
            m_byFoldedPath.erase(twins);
    }
}

BasePart* PartCollection::FindObject(const NXString& name) const
{
    BasePart* part = FindLoaded(name.str());
    if (part == nullptr)
    {
        throw NXException("No object found with this name: " + name.str());
    }
    return part;
}

// Takes ownership and returns a plain pointer that is valid until RemovePart, CloseAll or the
// collection's end destroys the part.
Part* PartCollection::AddPart(std::unique_ptr<Part> part)
{
    Part* raw = part.get();
    raw->m_collection = this;
    Register(raw, raw->FullPath().str());
    m_order.push_back(raw);
    m_owned.push_back(std::move(part));
    return raw;
}

void PartCollection::Rekey(BasePart* part, const std::string& newPath)
{
    // The old keys come from FullPath, so this has to run while the part still reports its old
    // path.
    Unregister(part, part->FullPath().str());
    Register(part, newPath);
}

void PartCollection::RemovePart(BasePart* part)
{
    Unregister(part, part->FullPath().str());
    // Taken out before the loop below, which then visits only the remaining parts.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), part), m_order.end());
    if (m_display == part)
        m_display = nullptr;
    if (m_work == part)
        m_work = nullptr;
    // Occurrences below this part go with it; instances that placed it are broken now.
    for (BasePart* other : m_order)
    {
        Assemblies::ComponentAssembly* assembly = other->ComponentAssembly();
        if (Assemblies::Component* root = assembly->RootComponent())
            root->ForgetBelow(part);
        for (const auto& instance : assembly->Instances())
        {
            if (instance->PlacedPart() == part)
                instance->SetPrototype(nullptr);
        }
    }
    // The part is destroyed last because the loop above still passes its pointer to ForgetBelow
    // and compares against it. Afterwards the caller's pointer is dangling.
    auto owned = std::find_if(m_owned.begin(), m_owned.end(), [&](const auto& p) { return p.get() == part; });
    if (owned != m_owned.end())
    {
        m_owned.erase(owned);
    }
}

// Only a failure of the requested file itself throws; components that cannot be loaded are listed
// in status, and their parent is loaded all the same.
BasePart* PartCollection::LoadPart(const std::string& requestedPath, const std::string& diskPath, bool fully,
                                   PartLoadStatus& status)
{
    nxsim::PartRecord record;
    std::string error;
    nxsim::ReadResult result = nxsim::ReadPartFile(diskPath, record, error);
    if (result != nxsim::ReadResult::Ok)
    {
        throw NXException(std::string(DescriptionOf(result)) + " >" + requestedPath + "<", CodeOf(result));
    }
    // The part is registered before its components are read, so a component that refers back to it
    // finds it in session instead of reading the file again.
    Part* part = AddPart(std::make_unique<Part>(requestedPath, diskPath, std::move(record)));
    part->SetFullyLoaded(fully);
    // Children are loaded breadth first with a work list, so deep assemblies need no deep stack.
    std::deque<BasePart*> pending{part};
    while (!pending.empty())
    {
        BasePart* current = pending.front();
        pending.pop_front();
        // LoadComponents appends each part it loads to m_order, so the entries from this index on
        // are the new ones. Parts already in session are not queued again, which ends the loop
        // even when files refer to each other.
        std::size_t before = m_order.size();
        LoadComponents(current, status);
        for (std::size_t i = before; i < m_order.size(); ++i)
        {
            pending.push_back(m_order[i]);
        }
    }
    return part;
}

// Makes one instance for each component record, with or without a part behind it, so instance i
// belongs to record i.
void PartCollection::LoadComponents(BasePart* part, PartLoadStatus& status)
{
    const nxsim::PartRecord& record = part->Record();
    if (record.components.empty())
    {
        return;
    }
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    std::vector<std::unique_ptr<Assemblies::Component>> instances;
    for (std::size_t i = 0; i < record.components.size(); ++i)
    {
        const nxsim::ComponentRecord& c = record.components[i];
        BasePart* prototype = nullptr;
        if (sim.assemOptions.load_components != 0)
        {
            std::vector<std::string> candidates = Candidates(part->FullPath().str(), c.file);
            nxsim::ReadResult failure = nxsim::ReadResult::Missing;
            // When no candidate exists, the first path looked for is the one reported; a file that
            // is there but fails replaces it below.
            std::string tried = candidates.empty() ? c.file : candidates.front();
            for (const std::string& candidate : candidates)
            {
                prototype = FindLoaded(candidate);
                if (prototype != nullptr)
                    break;
                // LoadJt gives null for a wrapper that is on disk or while Multi-CAD is off; such
                // a candidate falls through to the ordinary read below.
                if (nxsim::EndsWithNoCase(candidate, ".jt") || nxsim::EndsWithNoCase(candidate, "_jt.prt"))
                {
                    try
                    {
                        prototype = LoadJt(candidate, sim.assemOptions.load_fully == 1);
                    }
                    catch (const NXException& e)
                    {
                        failure = ResultOfCode(e.ErrorCode());
                        tried = candidate;
                        // A file that is there but gives no part is the answer;
                        // a missing one leaves the next candidate to try.
                        if (failure != nxsim::ReadResult::Missing)
                            break;
                        continue;
                    }
                    if (prototype != nullptr)
                        break;
                }
                std::string disk = nxsim::ResolveCaseInsensitive(candidate);
                if (disk.empty())
                    continue;
                nxsim::PartRecord childRecord;
                std::string error;
                nxsim::ReadResult result = nxsim::ReadPartFile(disk, childRecord, error);
                if (result != nxsim::ReadResult::Ok)
                {
                    // An unreadable file ends the search just as in the JT branch: later
                    // candidates are not tried, and this failure is the one reported.
                    failure = result;
                    tried = candidate;
                    break;
                }
                // NX keeps the casing of the reference, not of the file on disk.
                Part* child = AddPart(std::make_unique<Part>(candidate, disk, std::move(childRecord)));
                child->SetFullyLoaded(sim.assemOptions.load_fully == 1);
                prototype = child;
                break;
            }
            if (prototype == nullptr)
            {
                // A count above zero makes PlaceNewlyLoaded scan for empty components after a
                // load.
                ++m_unplaced;
                bool reported = false;
                for (int k = 0; k < status.NumberUnloadedParts(); ++k)
                {
                    // Several components may refer to the same file; each path is listed once, so
                    // ten instances of one missing part give one entry.
                    reported = reported || status.GetPartName(k).str() == tried;
                }
                if (!reported)
                {
                    status.Add({tried, CodeOf(failure), DescriptionOf(failure)});
                }
            }
        }
        instances.push_back(Assemblies::Component::NewInstance(part, static_cast<int>(i), prototype));
    }
    part->ComponentAssembly()->SetInstances(std::move(instances));
    part->ComponentAssembly()->SetRoot(Assemblies::Component::NewRoot(part));
}

// The parameter first is the size of m_order before the load, so the parts from that index on are
// those just added.
void PartCollection::PlaceNewlyLoaded(std::size_t first)
{
    // As in NX, a component whose part failed to load (or was not loaded) places the part
    // once the part is opened, instead of staying empty for the rest of the session.
    std::set<BasePart*> added(m_order.begin() + static_cast<std::ptrdiff_t>(first), m_order.end());
    if (added.empty() || m_unplaced == 0)
    {
        return;
    }
    // Also within one load: a read that failed for one component of a part
    // and succeeded for the next leaves the part in session for both.
    std::size_t unplaced = 0;
    for (BasePart* owner : m_order)
    {
        for (const auto& instance : owner->ComponentAssembly()->Instances())
        {
            const nxsim::ComponentRecord* record = instance->Record();
            if (instance->PlacedPart() != nullptr || record == nullptr)
                continue;
            bool placed = false;
            for (const std::string& candidate : Candidates(owner->FullPath().str(), record->file))
            {
                BasePart* found = FindLoaded(candidate);
                // Only parts of this load are placed here; an older part under a candidate path is
                // passed over, and the next candidate is tried.
                if (found == nullptr || added.count(found) == 0)
                    continue;
                // Files that hold each other stay apart: an assembly never contains itself.
                placed = !Assemblies::ComponentAssembly::Contains(found, owner);
                if (placed)
                    owner->ComponentAssembly()->PlaceLoaded(instance.get(), found);
                // The first newly loaded match decides, even when it was refused for containing
                // the owner. Such a component stays empty and is counted again.
                break;
            }
            unplaced += placed ? 0 : 1;
        }
    }
    m_unplaced = unplaced;
}

BasePart* PartCollection::OpenBase(const NXString& path, PartLoadStatus** loadStatus)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // The caller receives and owns the status only if it passed a pointer for it; otherwise it is
    // freed on return. When an exception is thrown, the caller's pointer is left untouched.
    auto status = std::make_unique<PartLoadStatus>();
    const std::string requested = path.str();
    // A loaded part is returned with an empty status, before the faults below are looked at.
    if (BasePart* loaded = FindLoaded(requested))
    {
        if (loadStatus != nullptr)
            *loadStatus = status.release();
        return loaded;
    }
    // A session that hangs or dies while loading, as NX does now and then.
    if (sim.Take("load-hangs", requested) != nullptr)
        for (;;)
            ::pause();
    if (sim.Take("load-kills", requested) != nullptr)
        ::raise(SIGKILL);
    if (const nxsim::Fault* f = sim.Take("load-throws", requested))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    if (sim.Take("load-returns-null", requested) != nullptr)
    {
        if (loadStatus != nullptr)
            *loadStatus = status.release();
        return nullptr;
    }
    if (sim.Has("load-needs-relaxed", nxsim::LeafOf(requested)) && !RelaxedUpdateSettings())
    {
        throw NXException("Update failed while loading >" + requested + "<; relaxed update settings needed");
    }
    // Comes before the check for the file on disk, because a requested "x_jt.prt" may exist only
    // as "x.jt".
    if (BasePart* jt = LoadJt(requested, true))
    {
        if (loadStatus != nullptr)
            *loadStatus = status.release();
        return jt;
    }
    std::string disk = nxsim::ResolveCaseInsensitive(requested);
    if (disk.empty())
    {
        throw NXException("File not found >" + requested + "<", UF_err_file_not_found);
    }
    // Must be taken before LoadPart, or PlaceNewlyLoaded would not see the new parts as new.
    std::size_t first = m_order.size();
    BasePart* part = LoadPart(requested, disk, true, *status);
    PlaceNewlyLoaded(first);
    // A file that failed for one component may have loaded for a later one; names that are in
    // session by now are no longer failures.
    status->DropLoaded([this](const std::string& name) { return FindLoaded(name) != nullptr; });
    if (sim.Has("partial-only", nxsim::LeafOf(requested)))
    {
        part->SetFullyLoaded(false);
    }
    if (loadStatus != nullptr)
        *loadStatus = status.release();
    return part;
}

Part* PartCollection::NewDisplay(const NXString& path, BasePart::Units units)
{
    if (nxsim::Simulator::Get().Take("newdisplay-null", path.str()) != nullptr)
    {
        return nullptr;
    }
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("create-throws", path.str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    struct stat st;
    // Both tests are needed: a part created but not saved is known only to the session, and a file
    // not opened is known only to the disk.
    if (FindLoaded(path.str()) != nullptr || ::stat(path.str().c_str(), &st) == 0)
    {
        throw NXException("File already exists >" + path.str() + "<");
    }
    nxsim::PartRecord record;
    record.units = units == BasePart::UnitsInches ? "INCH" : "MM";
    // The disk path is empty because nothing is written here; the part exists only in session
    // until it is saved.
    Part* part = AddPart(std::make_unique<Part>(path.str(), "", std::move(record)));
    part->MarkModified();
    part->m_new = true;
    m_display = part;
    m_work = part;
    return part;
}

FileNew* PartCollection::FileNew()
{
    if (nxsim::Simulator::Get().Take("filenew-null") != nullptr)
    {
        return nullptr;
    }
    // The collection owns the builder, and the next call destroys it, so a returned pointer must
    // not be kept beyond that. The qualified name is needed because this method hides the class of
    // the same name.
    m_fileNew.reset(new NXOpen::FileNew(this));
    return m_fileNew.get();
}

PartCollection::SdpsStatus PartCollection::SetDisplay(BasePart* part, bool makeWork, bool /*showWork*/,
                                                      PartLoadStatus** loadStatus)
{
    // Set before the tests, so the caller gets a status to own on each return path, failures
    // included.
    if (loadStatus != nullptr)
        *loadStatus = new PartLoadStatus();
    if (part == nullptr)
    {
        return SdpsStatusNotInSession;
    }
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("display-status", part->FullPath().str()))
    {
        // The fault's first argument is the status to return, 5 if it has none; display and work
        // part stay as they were.
        return static_cast<SdpsStatus>(f->args.empty() ? 5 : std::atoi(f->args[0].c_str()));
    }
    m_display = part;
    if (makeWork)
    {
        m_work = part;
    }
    return SdpsStatusSuccess;
}

void PartCollection::SetWorkComponent(Assemblies::Component* component, PartLoadStatus** loadStatus)
{
    auto status = std::make_unique<PartLoadStatus>();
    // A null component makes the display part the work part again. A component without a loaded
    // part leaves the session with no work part.
    BasePart* work = component == nullptr ? m_display : component->PlacedPart();
    if (work != nullptr)
    {
        if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("work-unloaded", work->FullPath().str()))
        {
            status->Add({f->args.empty() ? "unloaded.prt" : f->args[0], UF_err_file_not_found,
                         "Failed to find file using current search options"});
        }
    }
    // The work part changes even when the status lists an unloaded part.
    m_work = work;
    if (loadStatus != nullptr)
        *loadStatus = status.release();
}

BasePart* PartCollection::Display() const
{
    return m_display;
}
BasePart* PartCollection::Work() const
{
    return m_work;
}

void PartCollection::SaveAll(bool* anyPartsModified, PartSaveStatus** saveStatus)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("saveall-throws"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    auto all = std::make_unique<PartSaveStatus>();
    bool any = false;
    // The loop runs over a copy, so a change to m_order during a save cannot disturb it.
    std::vector<BasePart*> parts = m_order;
    for (BasePart* part : parts)
    {
        if (!part->IsModified())
            continue;
        // Set before the save, so it tells that something was modified, not that it was written.
        any = true;
        std::unique_ptr<PartSaveStatus> one;
        try
        {
            // Components are left out because each modified part gets its own turn in this loop.
            one.reset(part->Save(BasePart::SaveComponentsFalse, BasePart::CloseAfterSaveFalse));
        }
        catch (const NXException&)
        {
            // A part that throws is recorded and the loop goes on, so one failure does not keep
            // the others from being saved.
            all->Add(part, UF_err_save_failed);
            continue;
        }
        for (int i = 0; i < one->NumberUnsavedParts(); ++i)
        {
            all->Add(one->GetPart(i), one->GetStatus(i));
        }
    }
    if (anyPartsModified != nullptr)
        *anyPartsModified = any;
    if (saveStatus != nullptr)
        *saveStatus = all.release();
}

// Both arguments are ignored: modified parts are dropped without being saved, and pointers to
// parts held outside become invalid.
void PartCollection::CloseAll(BasePart::CloseModified /*closeModified*/, PartCloseResponses* /*responses*/)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("closeall-throws"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    m_display = nullptr;
    m_work = nullptr;
    m_order.clear();
    m_byPath.clear();
    m_byFoldedPath.clear();
    m_owned.clear();
}

LoadOptions* PartCollection::LoadOptions()
{
    // The collection keeps ownership; callers change the options in place and must not delete
    // them.
    return m_loadOptions.get();
}

} // namespace NXOpen
