#include "base/system/OrvPlacementRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemFault.h"

namespace
{
constexpr const char* kHeader = "ORV-PLACEMENT 2";
// What runs of an earlier version wrote: one placement, its old files named by their paths.
constexpr const char* kHeaderOne = "ORV-PLACEMENT 1";
constexpr const char* kRecordPrefix = ".orvplacement_";
constexpr const char* kStagedMarker = ".orvtmp_";
constexpr std::size_t kRandomChars = 6;

std::string LeafOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AbsoluteOf(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return path;
    return std::string(buffer) + "/" + path;
}

// The path's parts without empty and "." parts, ".." taking the part before
// it away (never climbing above the root).
std::string Lexical(const std::string& absolute)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size())
    {
        const std::size_t slash = absolute.find('/', start);
        const std::string part = absolute.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Whether path lies below folder (both in normal form); the folder itself does not.
bool IsBelow(const std::string& folder, const std::string& path)
{
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool RandomTail(const std::string& text)
{
    return text.size() == kRandomChars &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string IdText(const OrvPlacementRecord::FileId& id)
{
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modified) + ":" + std::to_string(id.born);
}

// Four numbers (a record of the earlier version) or five.
bool ReadId(const std::string& text, OrvPlacementRecord::FileId& id)
{
    id = OrvPlacementRecord::FileId{};
    std::uint64_t* const parts[] = {&id.device, &id.inode, &id.size, &id.modified, &id.born};
    const std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':')) + 1;
    if (count != 4 && count != 5)
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t colon = text.find(':', start);
        if ((colon == std::string::npos) != (i + 1 == count))
            return false;
        const std::string digits = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (digits.empty() || digits.size() > 20 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        errno = 0;
        char* end = nullptr;
        *parts[i] = std::strtoull(digits.c_str(), &end, 10);
        if (errno != 0 || end == nullptr || *end != '\0')
            return false;
        start = colon + 1;
    }
    return true;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return fields;
        start = blank + 1;
    }
}

// The names in folder, sorted; none when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsPlainFile(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A plain file this user made: what a run of this user may take away.
bool IsOwnPlainFile(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool IsPresent(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Why the place cannot take a new file the way a save replaces a part; empty
// when it can.
std::string WhyNotWritable(const std::string& target)
{
    // As the placement judged it: a link there could not be followed (the
    // placement writes through those it can), so it is replaced, not written.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return "it is a folder";
        if ((st.st_mode & S_IWUSR) == 0 || !OrvFilePort::MayWriteInPlace(target))
            return "the file is read-only";
    }
    const std::string folder = OrvFilePort::FolderOf(target);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "its folder >" + folder + "< takes no new file (" + std::strerror(errno) + ")";
    return std::string();
}

// Why the next run may not delete the old file a record names; empty when it
// may (or the file is gone already).
std::string WhyNotDeletable(const std::string& folder, const OrvPlacementRecord::Named& old)
{
    struct stat st;
    if (::lstat(old.path.c_str(), &st) != 0)
        return std::string();
    const std::string head = ">" + old.path + "< is an old file of that placement, ";
    if (!IsBelow(folder, OrvPlacementRecord::NormalPath(old.path)))
        return head + "but it lies outside >" + folder + "<";
    if (!old.identified)
        return head + "but the record does not say which file it was";
    if (st.st_uid != ::geteuid())
        return head + "but another account owns it";
    // An old folder (of a renamed kinematics) goes once it is empty: what it
    // holds, not its own size or time, tells whether it is still the one.
    const OrvPlacementRecord::FileId now = OrvPlacementRecord::IdOf(old.path);
    if (S_ISDIR(st.st_mode) ? !now.SameObject(old.id) : !(now == old.id))
        return head + "but it changed after the placement began";
    return std::string();
}

// Names the program gives what it makes for itself: the folders it extracts,
// packs and works in, the B-rep stripper's output, the run's temporary folder.
bool IsRunMadeName(const std::string& name)
{
    static const std::regex shapes(R"((tmp_unzip_|tmp_zip_|quorel_).+_[A-Za-z0-9]{6})"
                                   R"(|(tmp_archive_packaging|tmpWorkDir)_[0-9]+_[0-9]+(_[A-Za-z0-9]{6})?)"
                                   R"(|tmp_[0-9]+_to_be_stripped_by_dravonel\.jt)");
    return std::regex_match(name, shapes);
}

// Why the next run leaves what a record names as made by the ended run for
// itself: it is not that folder or file (a user's of the same name, another
// account's, a link); empty when it goes (or is gone already). An entry
// named before it was made (no identity yet) is taken for the run's when it
// is this user's and has the name the program gives such a thing; outside
// the record's folder only such a name with its identity goes.
std::string WhyNotRemovable(const std::string& folder, const OrvPlacementRecord::Named& own)
{
    struct stat st;
    if (::lstat(own.path.c_str(), &st) != 0)
        return std::string();
    const std::string head = "Kept >" + own.path + "<, ";
    const bool identified = !(own.id == OrvPlacementRecord::FileId{});
    const bool runName = IsRunMadeName(LeafOf(own.path));
    if (S_ISLNK(st.st_mode))
        return head + "a link, not what the ended run made for itself";
    if (st.st_uid != ::geteuid())
        return head + "another account's, not what the ended run made for itself";
    if (identified ? !OrvPlacementRecord::IdOf(own.path).SameObject(own.id) : !runName)
        return head + "not what the ended run made for itself";
    if (!IsBelow(folder, OrvPlacementRecord::NormalPath(own.path)) && (!identified || !runName))
        return head + "it lies outside >" + folder + "< and is not what the ended run made for itself";
    return std::string();
}

// A path of a record that the next run deletes must be one of the folder's
// own: a new file beside its place below the folder.
std::string WhyNotOwnRunFile(const std::string& folder, const OrvPlacementRecord::Move& move)
{
    if (!IsPresent(move.staged) || IsBelow(folder, OrvPlacementRecord::NormalPath(move.staged)))
        return std::string();
    return ">" + move.staged + "< is named as a new file of that placement, but it lies outside >" + folder + "<";
}
} // namespace

OrvPlacementRecord::~OrvPlacementRecord()
{
    if (mFd >= 0)
        ::close(mFd);
}

std::string OrvPlacementRecord::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte <= ' ' || byte == 0x7f)
        {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

bool OrvPlacementRecord::Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte <= ' ' || byte == 0x7f)
            return false;
        if (byte != '\\')
        {
            out += text[i];
            continue;
        }
        if (i + 3 >= text.size())
            return false;
        if (text[i + 1] != 'x' || !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 3])))
            return false;
        const int value = std::stoi(text.substr(i + 2, 2), nullptr, 16);
        // No path holds a NUL byte: the system would read the name up to it.
        if (value == 0)
            return false;
        out += static_cast<char>(value);
        i += 3;
    }
    return true;
}

bool OrvPlacementRecord::IsRecordName(const std::string& name)
{
    const std::size_t prefix = std::strlen(kRecordPrefix);
    return name.size() == prefix + kRandomChars && name.compare(0, prefix, kRecordPrefix) == 0 &&
           RandomTail(name.substr(prefix));
}

bool OrvPlacementRecord::IsStagedName(const std::string& name)
{
    const std::size_t marker = std::strlen(kStagedMarker);
    if (name.size() < 2 + marker + kRandomChars || name[0] != '.')
        return false;
    const std::size_t at = name.size() - kRandomChars - marker;
    return name.compare(at, marker, kStagedMarker) == 0 && RandomTail(name.substr(at + marker));
}

bool OrvPlacementRecord::IsStagedNameOf(const std::string& name, const std::string& placeName)
{
    return IsStagedName(name) && name.size() == 1 + placeName.size() + std::strlen(kStagedMarker) + kRandomChars &&
           name.compare(1, placeName.size(), placeName) == 0;
}

OrvPlacementRecord::FileId OrvPlacementRecord::IdOf(const std::string& path)
{
    struct statx stx;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0)
    {
        FileId id;
        id.device = (static_cast<std::uint64_t>(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
        id.inode = stx.stx_ino;
        id.size = stx.stx_size;
        id.modified = static_cast<std::uint64_t>(stx.stx_mtime.tv_sec) * 1000000000ULL + stx.stx_mtime.tv_nsec;
        if ((stx.stx_mask & STATX_BTIME) != 0)
            id.born = static_cast<std::uint64_t>(stx.stx_btime.tv_sec) * 1000000000ULL + stx.stx_btime.tv_nsec;
        return id;
    }
    return FileId{};
}

std::string OrvPlacementRecord::NormalPath(const std::string& path)
{
    // The nearest folder that exists is resolved as the system resolves it
    // (a ".." after a link leads where the link leads); the parts below it,
    // which do not exist yet, hold no link.
    const std::string absolute = AbsoluteOf(path);
    std::string folder = absolute;
    std::string rest;
    for (;;)
    {
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos)
            return Lexical(absolute);
        const std::string leaf = folder.substr(slash + 1);
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
        rest = "/" + leaf + rest;
        if (char* real = ::realpath(folder.c_str(), nullptr))
        {
            const std::string resolved(real);
            std::free(real);
            return Lexical(resolved + rest);
        }
        if (folder == "/")
            return Lexical(absolute);
    }
}

std::string OrvPlacementRecord::Field(const std::string& path) const
{
    const std::string normal = NormalPath(path);
    if (IsBelow(mFolder, normal))
        return Escape(normal.substr(mFolder == "/" ? 1 : mFolder.size() + 1));
    return Escape(normal);
}

bool OrvPlacementRecord::Holds(const std::string& path) const
{
    return !mFolder.empty() && IsBelow(mFolder, NormalPath(path));
}

bool OrvPlacementRecord::WriteAll(const std::string& text, std::string& reason)
{
    if (mFd < 0)
    {
        reason = "the record is not open";
        return false;
    }
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0)
    {
        const ssize_t n = OrvSystemCall::Write(mFd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            reason = std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool OrvPlacementRecord::Sync(std::string& reason)
{
    // The moves begin once the whole record is on disk, its name included.
    if (OrvSystemCall::Fsync(mFd) != 0)
    {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    const int folderFd = OrvSystemCall::Open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        static_cast<void>(OrvSystemCall::Fsync(folderFd));
        ::close(folderFd);
    }
    return true;
}

bool OrvPlacementRecord::Open(const std::string& folder, std::string& reason)
{
    if (IsOpen())
        return true;
    mFolder = NormalPath(folder);
    std::string pattern = mFolder + (mFolder == "/" ? "" : "/") + kRecordPrefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    mFd = OrvSystemCall::MakeTempFile(buffer.data(), O_CLOEXEC);
    if (mFd < 0)
    {
        reason = std::strerror(errno != 0 ? errno : EIO);
        mFolder.clear();
        return false;
    }
    mPath.assign(buffer.data());
    if (!WriteAll(std::string(kHeader) + "\n", reason))
    {
        Remove();
        return false;
    }
    return true;
}

bool OrvPlacementRecord::AddOwn(const std::string& path, std::string& reason, const std::string& identityOf)
{
    const FileId id = IdOf(identityOf.empty() ? path : identityOf);
    if (!WriteAll("own " + Field(path) + " " + IdText(id) + "\n", reason))
        return false;
    mOwnNamed = true;
    return true;
}

bool OrvPlacementRecord::KeepOwn(const std::string& path, std::string& reason)
{
    return WriteAll("keep " + Field(path) + "\n", reason);
}

bool OrvPlacementRecord::BeginLeg(const std::vector<std::string>& targets, const std::vector<std::string>& obsolete,
                                  std::string& reason)
{
    // The next run deletes an old file only below the folder: one elsewhere
    // could not be deleted by a run that is cut short.
    for (const std::string& path : obsolete)
        if (!Holds(path))
        {
            reason = "the old file >" + path + "< lies outside >" + mFolder + "<";
            return false;
        }
    std::string text = "leg\n";
    for (const std::string& target : targets)
        text += "target " + Field(target) + "\n";
    for (const std::string& path : obsolete)
        text += "obsolete " + Field(path) + " " + IdText(IdOf(path)) + "\n";
    mLegCommitted = false;
    return WriteAll(text, reason);
}

bool OrvPlacementRecord::AddMadeFolder(const std::string& path, std::string& reason)
{
    return WriteAll("made " + Field(path) + "\n", reason);
}

bool OrvPlacementRecord::CommitLeg(const std::vector<Move>& moves, std::string& reason)
{
    std::string text;
    for (const Move& move : moves)
        text += std::string(move.runFile      ? "runmove "
                            : move.runWritten ? "logmove "
                                              : "move ") +
                Field(move.staged) + " " + Field(move.target) + " " + IdText(move.stagedId) + " " + IdText(move.oldId) +
                "\n";
    text += "commit\n";
    if (!WriteAll(text, reason) || !Sync(reason))
        return false;
    mLegCommitted = true;
    ++mOpenLegs;
    return true;
}

bool OrvPlacementRecord::AddObsolete(const std::string& path, std::string& reason)
{
    if (!Holds(path))
    {
        reason = "the old file >" + path + "< lies outside >" + mFolder + "<";
        return false;
    }
    return WriteAll("obsolete " + Field(path) + " " + IdText(IdOf(path)) + "\n", reason);
}

bool OrvPlacementRecord::AbandonLeg(std::string& reason)
{
    if (!WriteAll("abandoned\n", reason) || !Sync(reason))
        return false;
    if (mLegCommitted)
        --mOpenLegs;
    mLegCommitted = false;
    return true;
}

bool OrvPlacementRecord::LegPlaced(std::string& reason)
{
    // Every file of the leg is in whether or not the line reaches the disk:
    // the run no longer keeps the record for it.
    const bool written = WriteAll("placed\n", reason) && Sync(reason);
    if (mLegCommitted)
        --mOpenLegs;
    mLegCommitted = false;
    return written;
}

bool OrvPlacementRecord::Begin(const std::string& folder, const std::vector<std::string>& targets,
                               const std::vector<std::string>& obsolete, std::string& reason)
{
    Remove();
    if (!Open(folder, reason))
        return false;
    if (!BeginLeg(targets, obsolete, reason))
    {
        Remove();
        return false;
    }
    return true;
}

bool OrvPlacementRecord::Commit(const std::vector<Move>& moves, std::string& reason)
{
    return CommitLeg(moves, reason);
}

void OrvPlacementRecord::Remove()
{
    if (mFd >= 0)
        OrvSystemCall::Close(mFd);
    mFd = -1;
    if (!mPath.empty())
        OrvSystemCall::Unlink(mPath.c_str());
    mPath.clear();
    mFolder.clear();
    mOpenLegs = 0;
    mLegCommitted = false;
    mOwnNamed = false;
    mOldFilesLeft = false;
}

bool OrvPlacementRecord::Read(const std::string& path, Content& content, std::string& reason)
{
    content = Content();
    const int fd = OrvSystemCall::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        reason = "it is no plain file";
        return false;
    }
    // A record steers renames and deletions: only this user's own is followed.
    if (st.st_uid != ::geteuid())
    {
        ::close(fd);
        reason = "another account made it";
        return false;
    }
    std::string text;
    char block[1 << 16];
    for (ssize_t n; (n = OrvSystemFault::Fails("read") ? -1 : ::read(fd, block, sizeof block)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);

    const std::string folder = OrvFilePort::FolderOf(AbsoluteOf(path));
    const auto resolve = [&folder](const std::string& field, std::string& out)
    {
        if (!Unescape(field, out) || out.empty())
            return false;
        // Relative below the record's folder, or absolute: either in the one
        // form the record is written in.
        const bool absolute = out[0] == '/';
        if (absolute && out == "/")
            return false;
        std::size_t start = absolute ? 1 : 0;
        for (;;)
        {
            const std::size_t slash = out.find('/', start);
            const std::string part = out.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        if (!absolute)
            out = (folder == "/" ? "" : folder) + "/" + out;
        return true;
    };
    int version = 0;
    Leg* leg = nullptr;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A line without its end was being written when the run ended: left out.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = text.substr(start, end - start);
        ++lineNumber;
        const auto bad = [&reason, lineNumber]()
        {
            reason = "line " + std::to_string(lineNumber) + " cannot be read";
            return false;
        };
        if (lineNumber == 1)
        {
            if (line == kHeader)
                version = 2;
            else if (line == kHeaderOne)
            {
                version = 1;
                content.legs.emplace_back();
                leg = &content.legs.back();
            }
            else
                return bad();
            continue;
        }
        // The earlier version ended a record with its commit line.
        if (version == 1 && leg->committed)
            return bad();
        const std::vector<std::string> fields = Fields(line);
        const std::string& kind = fields[0];
        if (version == 2 && fields.size() == 3 && kind == "own")
        {
            Named own;
            if (!resolve(fields[1], own.path) || !ReadId(fields[2], own.id))
                return bad();
            content.own.push_back(own);
            continue;
        }
        if (version == 2 && fields.size() == 2 && kind == "keep")
        {
            std::string kept;
            if (!resolve(fields[1], kept))
                return bad();
            std::erase_if(content.own, [&kept](const Named& own) { return own.path == kept; });
            continue;
        }
        if (version == 2 && fields.size() == 1 && kind == "leg")
        {
            content.legs.emplace_back();
            leg = &content.legs.back();
            continue;
        }
        if (leg == nullptr)
            return bad();
        if (fields.size() == 1 && kind == "commit" && !leg->committed && !leg->abandoned)
        {
            leg->committed = true;
            continue;
        }
        if (version == 2 && fields.size() == 1 && kind == "abandoned" && !leg->abandoned && !leg->placed)
        {
            leg->abandoned = true;
            continue;
        }
        if (version == 2 && fields.size() == 1 && kind == "placed" && leg->committed && !leg->abandoned && !leg->placed)
        {
            leg->placed = true;
            continue;
        }
        if (fields.size() == 2 && kind == "target" && !leg->committed && leg->moves.empty())
        {
            std::string resolved;
            if (!resolve(fields[1], resolved))
                return bad();
            leg->targets.push_back(resolved);
            continue;
        }
        if (kind == "obsolete" && fields.size() == (version == 1 ? 2u : 3u))
        {
            Named old;
            if (!resolve(fields[1], old.path))
                return bad();
            old.identified = version != 1;
            if (old.identified && !ReadId(fields[2], old.id))
                return bad();
            leg->obsolete.push_back(old);
            continue;
        }
        if (version == 2 && fields.size() == 2 && kind == "made" && !leg->committed)
        {
            std::string resolved;
            if (!resolve(fields[1], resolved))
                return bad();
            leg->madeFolders.push_back(resolved);
            continue;
        }
        if (fields.size() == 5 && (kind == "move" || kind == "runmove" || (version == 2 && kind == "logmove")) &&
            !leg->committed && !leg->abandoned)
        {
            Move move;
            move.runFile = kind == "runmove";
            move.runWritten = kind == "logmove";
            if (!resolve(fields[1], move.staged) || !resolve(fields[2], move.target) ||
                !ReadId(fields[3], move.stagedId) || !ReadId(fields[4], move.oldId) ||
                OrvFilePort::FolderOf(move.staged) != OrvFilePort::FolderOf(move.target) ||
                !IsStagedNameOf(LeafOf(move.staged), LeafOf(move.target)))
                return bad();
            leg->moves.push_back(move);
            continue;
        }
        return bad();
    }
    if (lineNumber == 0)
    {
        // Made, but cut off before its first line: it names nothing.
        if (!text.empty() && std::string(kHeader).compare(0, text.size(), text) != 0 &&
            std::string(kHeaderOne).compare(0, text.size(), text) != 0)
        {
            reason = "line 1 cannot be read";
            return false;
        }
    }
    return true;
}

OrvPlacementRecord::Finishing OrvPlacementRecord::FinishIn(const std::string& folderGiven, bool removeLeftovers)
{
    Finishing result;
    std::string folder = AbsoluteOf(folderGiven);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    // Paths are judged as the system resolves them.
    const std::string normalFolder = NormalPath(folder);

    struct Found
    {
        std::string path;
        Content content;
        long long modified = 0;
    };
    std::vector<Found> records;
    for (const std::string& name : NamesIn(folder))
    {
        if (!IsRecordName(name))
            continue;
        Found found;
        found.path = prefix + name;
        std::string reason;
        if (!Read(found.path, found.content, reason))
        {
            result.problems.push_back("the record cannot be read (" + reason + ")");
            result.record = found.path;
            return result;
        }
        struct stat st;
        if (::lstat(found.path.c_str(), &st) == 0)
            found.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        records.push_back(std::move(found));
    }
    // The oldest first: should runs have left several, they go in the order they were cut short.
    std::stable_sort(records.begin(), records.end(),
                     [](const Found& a, const Found& b) { return a.modified < b.modified; });

    // The new files that some record puts in place: no other record's
    // clean-up takes them.
    std::set<std::string> recordedNew;
    for (const Found& record : records)
        for (const Leg& leg : record.content.legs)
            for (const Move& move : leg.moves)
                recordedNew.insert(move.staged);

    // The old files of an open leg that a later open leg gives a new file:
    // they are that leg's places now, not old files.
    const auto placedLater = [&records](std::size_t recordIndex, std::size_t legIndex)
    {
        std::set<std::string> places;
        for (std::size_t r = recordIndex; r < records.size(); ++r)
            for (std::size_t l = r == recordIndex ? legIndex + 1 : 0; l < records[r].content.legs.size(); ++l)
                if (records[r].content.legs[l].Open())
                    for (const Move& move : records[r].content.legs[l].moves)
                        places.insert(move.target);
        return places;
    };

    // Every step is checked before the first: a record that cannot be
    // finished whole is left as it is, for the user to look at.
    for (std::size_t r = 0; r < records.size(); ++r)
    {
        const Found& record = records[r];
        for (std::size_t l = 0; l < record.content.legs.size(); ++l)
        {
            const Leg& leg = record.content.legs[l];
            if (!leg.Open())
                continue;
            for (const Move& move : leg.moves)
            {
                if (move.runFile || move.runWritten)
                {
                    const std::string why = WhyNotOwnRunFile(normalFolder, move);
                    if (!why.empty())
                        result.problems.push_back(why);
                    continue;
                }
                // What became of a place after its leg was in is no business of the next run.
                if (leg.placed)
                    continue;
                const std::string head = ">" + move.target + "< cannot take its new file >" + move.staged + "<, ";
                if (!IsPresent(move.staged))
                {
                    if (!(IdOf(move.target) == move.stagedId))
                        result.problems.push_back(">" + move.target + "< does not hold its new file >" + move.staged +
                                                  "<, which is gone");
                    continue;
                }
                if (!IsPlainFile(move.staged) || !(IdOf(move.staged) == move.stagedId))
                {
                    result.problems.push_back(head + "that is not the file the placement made");
                    continue;
                }
                if (!(IdOf(move.target) == move.oldId))
                {
                    result.problems.push_back(head + "the file in its place changed after the placement began");
                    continue;
                }
                const std::string why = WhyNotWritable(move.target);
                if (!why.empty())
                    result.problems.push_back(head + why);
            }
            const std::set<std::string> later = placedLater(r, l);
            for (const Named& old : leg.obsolete)
            {
                if (later.count(old.path) != 0)
                    continue;
                const std::string why = WhyNotDeletable(normalFolder, old);
                if (!why.empty())
                    result.problems.push_back(why);
            }
        }
        if (!result.problems.empty())
        {
            result.record = record.path;
            return result;
        }
    }

    std::set<std::string> placeFolders;
    OrvStatCache::Forget();
    for (std::size_t r = 0; r < records.size(); ++r)
    {
        const Found& record = records[r];
        bool anyOpen = false;
        for (std::size_t l = 0; l < record.content.legs.size(); ++l)
        {
            const Leg& leg = record.content.legs[l];
            for (const std::string& target : leg.targets)
                if (IsBelow(normalFolder, NormalPath(OrvFilePort::FolderOf(target))))
                    placeFolders.insert(OrvFilePort::FolderOf(target));
            if (!leg.Open())
            {
                // Every file of that leg is old: its new files go, and the
                // folders made for them once they are empty.
                std::set<std::string> removed;
                for (const std::string& target : leg.targets)
                {
                    // Beside a place outside the folder (a link's target) another
                    // run may be at work: its files are not this run's to remove.
                    const std::string targetFolder = OrvFilePort::FolderOf(target);
                    const std::string normalTargetFolder = NormalPath(targetFolder);
                    if (normalTargetFolder != normalFolder && !IsBelow(normalFolder, normalTargetFolder))
                        continue;
                    for (const std::string& name : NamesIn(targetFolder))
                    {
                        const std::string path = (targetFolder == "/" ? "" : targetFolder) + "/" + name;
                        if (IsStagedNameOf(name, LeafOf(target)) && recordedNew.count(path) == 0 &&
                            IsOwnPlainFile(path) && removed.insert(path).second &&
                            OrvSystemCall::Unlink(path.c_str()) == 0)
                            result.done.push_back("Removed >" + path +
                                                  "<, a new file of a placement that an ended run had not begun");
                    }
                }
                for (auto it = leg.madeFolders.rbegin(); it != leg.madeFolders.rend(); ++it)
                    if (IsBelow(normalFolder, NormalPath(*it)) && OrvSystemCall::Rmdir(it->c_str()) == 0)
                        result.done.push_back("Removed >" + *it +
                                              "<, a folder made for the new files of a placement that an ended run "
                                              "had not begun");
                continue;
            }
            anyOpen = true;
            std::vector<std::string> steps;
            std::size_t placed = 0;
            for (const Move& move : leg.moves)
            {
                if (leg.placed || move.runFile || move.runWritten || !IsPresent(move.staged))
                    continue;
                if (OrvSystemCall::Rename(move.staged.c_str(), move.target.c_str(), "place-move") != 0)
                {
                    result.done.push_back("Finishing the placement that an ended run recorded in >" + record.path +
                                          "<");
                    result.done.insert(result.done.end(), steps.begin(), steps.end());
                    result.problems.push_back(">" + move.target + "< cannot take its new file >" + move.staged + "< (" +
                                              std::strerror(errno != 0 ? errno : EIO) + ")");
                    result.record = record.path;
                    return result;
                }
                ++placed;
                steps.push_back("Put >" + move.target + "< in place, its new file was >" + move.staged + "<");
            }
            // The new file of a file only the ended run wrote goes: this run
            // wrote its own in its place already.
            for (const Move& move : leg.moves)
                if (move.runWritten && IsOwnPlainFile(move.staged) && IdOf(move.staged) == move.stagedId &&
                    OrvSystemCall::Unlink(move.staged.c_str()) == 0)
                    steps.push_back("Removed >" + move.staged + "<, the new file of a file only the ended run wrote");
            // The files only the ended run read go with it, new or in place.
            for (const Move& move : leg.moves)
            {
                if (!move.runFile)
                    continue;
                std::string gone;
                if (IsPresent(move.staged))
                    gone = IsOwnPlainFile(move.staged) && IdOf(move.staged) == move.stagedId ? move.staged : "";
                else if (IdOf(move.target) == move.stagedId && move.oldId == FileId{} &&
                         IsBelow(normalFolder, NormalPath(move.target)))
                    // Only a file the ended run made: one it replaced is gone already.
                    gone = move.target;
                if (!gone.empty() && OrvSystemCall::Unlink(gone.c_str()) == 0)
                    steps.push_back("Removed >" + gone + "<, a file only the ended run read");
            }
            const std::set<std::string> later = placedLater(r, l);
            for (const Named& old : leg.obsolete)
            {
                if (later.count(old.path) != 0 || !IsPresent(old.path))
                    continue;
                struct stat st;
                const bool folderOfOld = ::lstat(old.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                if (folderOfOld ? OrvSystemCall::Rmdir(old.path.c_str()) == 0
                                : OrvSystemCall::Unlink(old.path.c_str()) == 0)
                    steps.push_back("Deleted >" + old.path + "<, an old " + (folderOfOld ? "folder" : "file") +
                                    " of that placement");
                else
                    steps.push_back("Kept >" + old.path + "<, an old file of that placement, it cannot be deleted (" +
                                    std::strerror(errno) + ")");
            }
            // A leg that was in whole before the run ended says something
            // only where it left an old file or a run file.
            if (leg.placed && steps.empty())
                continue;
            result.done.push_back("Finishing the placement that an ended run recorded in >" + record.path + "<");
            result.done.insert(result.done.end(), steps.begin(), steps.end());
            result.done.push_back("Finished that placement, " + std::to_string(placed) + " file(s) put in place");
        }
        // An entry named twice (before it was made, then once made) counts
        // with what it was made as.
        std::map<std::string, Named> owned;
        std::vector<std::string> ownOrder;
        for (const Named& own : record.content.own)
        {
            const auto [at, first] = owned.emplace(own.path, own);
            if (first)
                ownOrder.push_back(own.path);
            else if (!(own.id == FileId{}))
                at->second.id = own.id;
        }
        for (const std::string& path : ownOrder)
        {
            const Named& own = owned.at(path);
            struct stat st;
            if (::lstat(own.path.c_str(), &st) != 0)
                continue;
            const std::string why = WhyNotRemovable(normalFolder, own);
            if (!why.empty())
            {
                result.done.push_back(why);
                continue;
            }
            const bool folderOfRun = S_ISDIR(st.st_mode);
            if (OrvRunTempFolder::RemoveTree(own.path))
                result.done.push_back("Removed >" + own.path + "<, a " + (folderOfRun ? "folder" : "file") +
                                      " the ended run made for itself");
            else
                result.done.push_back("Kept >" + own.path +
                                      "<, which the ended run made for itself, it cannot be "
                                      "removed (" +
                                      std::strerror(errno) + ")");
        }
        OrvSystemCall::Unlink(record.path.c_str());
        if (!anyOpen && !record.content.legs.empty())
            result.done.push_back("Removed >" + record.path +
                                  "<, the record of that placement: its files are as they were");
        else if (!anyOpen)
            result.done.push_back("Removed >" + record.path + "<, the record of what an ended run made for itself");
    }
    if (!removeLeftovers)
        return result;
    placeFolders.insert(folder);
    for (const std::string& placeFolder : placeFolders)
    {
        for (const std::string& name : NamesIn(placeFolder))
        {
            const std::string path = (placeFolder == "/" ? "" : placeFolder) + "/" + name;
            if (IsStagedName(name) && IsOwnPlainFile(path) && OrvSystemCall::Unlink(path.c_str()) == 0)
                result.done.push_back("Removed >" + path + "<, a new file that an ended run left beside its place");
        }
    }
    OrvStatCache::Forget();
    return result;
}

void OrvPlacementRecord::FinishEndedRuns(const std::string& folder, bool removeLeftovers)
{
    if (folder.empty())
        return;
    const Finishing finishing = FinishIn(folder, removeLeftovers);
    for (const std::string& line : finishing.done)
        OrvHooks::PrintInfoForced(line);
    if (finishing.problems.empty())
        return;
    // Each file that keeps it from being finished is named, the first in the
    // line that ends the run.
    for (std::size_t i = 1; i < finishing.problems.size(); ++i)
        OrvHooks::PrintSevereWarning(finishing.problems[i]);
    OrvHooks::AbortWithCode(240,
                            "Cannot finish the placement that an ended run recorded in >" + finishing.record + "<, " +
                                finishing.problems.front() +
                                "; the run ends before it reads anything, every file stays as it is",
                            1);
}
