#include "base/system/OrvPlacementRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"

namespace
{
constexpr const char* kHeader = "ORV-PLACEMENT 1";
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

bool RandomTail(const std::string& text)
{
    return text.size() == kRandomChars &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string IdText(const OrvPlacementRecord::FileId& id)
{
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modified);
}

bool ReadId(const std::string& text, OrvPlacementRecord::FileId& id)
{
    std::uint64_t* const parts[] = {&id.device, &id.inode, &id.size, &id.modified};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const std::size_t colon = text.find(':', start);
        if ((colon == std::string::npos) != (i == 3))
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
        out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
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
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return FileId{};
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size),
                  static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
}

std::string OrvPlacementRecord::Field(const std::string& path) const
{
    const std::string absolute = AbsoluteOf(path);
    const std::string below = mFolder == "/" ? "/" : mFolder + "/";
    if (absolute.size() > below.size() && absolute.compare(0, below.size(), below) == 0)
        return Escape(absolute.substr(below.size()));
    return Escape(absolute);
}

bool OrvPlacementRecord::WriteAll(const std::string& text, std::string& reason)
{
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0)
    {
        if (OrvSystemFault::Fails("write"))
        {
            reason = std::strerror(EIO);
            return false;
        }
        const ssize_t n = ::write(mFd, data, size);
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

bool OrvPlacementRecord::Begin(const std::string& folder, const std::vector<std::string>& targets,
                               const std::vector<std::string>& obsolete, std::string& reason)
{
    Remove();
    mFolder = AbsoluteOf(folder);
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    std::string pattern = mFolder + (mFolder == "/" ? "" : "/") + kRecordPrefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    mFd = OrvSystemFault::Fails("mkstemp") ? -1 : ::mkostemp(buffer.data(), O_CLOEXEC);
    if (mFd < 0)
    {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    mPath.assign(buffer.data());
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& target : targets)
        text += "target " + Field(target) + "\n";
    for (const std::string& path : obsolete)
        text += "obsolete " + Field(path) + "\n";
    if (!WriteAll(text, reason))
    {
        Remove();
        return false;
    }
    return true;
}

bool OrvPlacementRecord::Commit(const std::vector<Move>& moves, std::string& reason)
{
    if (mFd < 0)
    {
        reason = "the record is not open";
        return false;
    }
    std::string text;
    for (const Move& move : moves)
        text += std::string(move.runFile ? "runmove " : "move ") + Field(move.staged) + " " + Field(move.target) + " " +
                IdText(move.stagedId) + " " + IdText(move.oldId) + "\n";
    text += "commit\n";
    if (!WriteAll(text, reason))
        return false;
    // The moves begin once the whole record is on disk, its name included.
    if (OrvSystemFault::Fails("fsync") || ::fsync(mFd) != 0)
    {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    const int folderFd = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        static_cast<void>(::fsync(folderFd));
        ::close(folderFd);
    }
    ::close(mFd);
    mFd = -1;
    return true;
}

void OrvPlacementRecord::Remove()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    if (!mPath.empty())
        ::unlink(mPath.c_str());
    mPath.clear();
}

bool OrvPlacementRecord::Read(const std::string& path, Content& content, std::string& reason)
{
    content = Content();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;)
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
    std::size_t lineNumber = 0;
    const auto resolve = [&folder](const std::string& field, std::string& out)
    {
        if (!Unescape(field, out) || out.empty())
            return false;
        if (out[0] == '/')
            return true;
        // A relative path stays below the record's folder.
        std::size_t start = 0;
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
        out = (folder == "/" ? "" : folder) + "/" + out;
        return true;
    };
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
            if (line != kHeader)
                return bad();
            continue;
        }
        if (content.committed)
            return bad();
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 1 && fields[0] == "commit")
        {
            content.committed = true;
            continue;
        }
        if (fields.size() == 2 && (fields[0] == "target" || fields[0] == "obsolete"))
        {
            std::string resolved;
            if (!resolve(fields[1], resolved))
                return bad();
            (fields[0] == "target" ? content.targets : content.obsolete).push_back(resolved);
            continue;
        }
        if (fields.size() == 5 && (fields[0] == "move" || fields[0] == "runmove"))
        {
            Move move;
            move.runFile = fields[0] == "runmove";
            if (!resolve(fields[1], move.staged) || !resolve(fields[2], move.target) ||
                !ReadId(fields[3], move.stagedId) || !ReadId(fields[4], move.oldId) ||
                OrvFilePort::FolderOf(move.staged) != OrvFilePort::FolderOf(move.target) ||
                !IsStagedNameOf(LeafOf(move.staged), LeafOf(move.target)))
                return bad();
            content.moves.push_back(move);
            continue;
        }
        return bad();
    }
    if (lineNumber == 0)
    {
        // Made, but cut off before its first line: it names nothing.
        if (!text.empty() && std::string(kHeader).compare(0, text.size(), text) != 0)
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

    // Every move is checked before the first: a placement that cannot be
    // finished whole is left as it is, for the user to look at.
    for (const Found& record : records)
    {
        if (!record.content.committed)
            continue;
        for (const Move& move : record.content.moves)
        {
            if (move.runFile)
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
        if (!result.problems.empty())
        {
            result.record = record.path;
            return result;
        }
    }

    std::set<std::string> placeFolders;
    OrvStatCache::Forget();
    for (const Found& record : records)
    {
        for (const std::string& target : record.content.targets)
            placeFolders.insert(OrvFilePort::FolderOf(target));
        if (!record.content.committed)
        {
            // Every file of that placement is old: its new files go.
            std::set<std::string> removed;
            for (const std::string& target : record.content.targets)
            {
                const std::string targetFolder = OrvFilePort::FolderOf(target);
                for (const std::string& name : NamesIn(targetFolder))
                {
                    const std::string path = (targetFolder == "/" ? "" : targetFolder) + "/" + name;
                    if (IsStagedNameOf(name, LeafOf(target)) && IsOwnPlainFile(path) && removed.insert(path).second &&
                        ::unlink(path.c_str()) == 0)
                        result.done.push_back("Removed >" + path +
                                              "<, a new file of a placement that an ended run had not begun");
                }
            }
            ::unlink(record.path.c_str());
            result.done.push_back("Removed >" + record.path +
                                  "<, the record of that placement: its files are as they were");
            continue;
        }
        result.done.push_back("Finishing the placement that an ended run recorded in >" + record.path + "<");
        std::size_t placed = 0;
        for (const Move& move : record.content.moves)
        {
            if (move.runFile || !IsPresent(move.staged))
                continue;
            if (OrvSystemFault::Fails("place-move") || ::rename(move.staged.c_str(), move.target.c_str()) != 0)
            {
                result.problems.push_back(">" + move.target + "< cannot take its new file >" + move.staged + "< (" +
                                          std::strerror(errno != 0 ? errno : EIO) + ")");
                result.record = record.path;
                return result;
            }
            ++placed;
            result.done.push_back("Put >" + move.target + "< in place, its new file was >" + move.staged + "<");
        }
        // The files only the ended run read go with it, new or in place.
        for (const Move& move : record.content.moves)
        {
            if (!move.runFile)
                continue;
            std::string gone;
            if (IsPresent(move.staged))
                gone = move.staged;
            else if (IdOf(move.target) == move.stagedId && move.oldId == FileId{})
                // Only a file the ended run made: one it replaced is gone already.
                gone = move.target;
            if (!gone.empty() && ::unlink(gone.c_str()) == 0)
                result.done.push_back("Removed >" + gone + "<, a file only the ended run read");
        }
        for (const std::string& old : record.content.obsolete)
        {
            struct stat st;
            if (::lstat(old.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            if (::unlink(old.c_str()) == 0)
                result.done.push_back("Deleted >" + old + "<, an old file of that placement");
            else
                result.done.push_back("Kept >" + old + "<, an old file of that placement, it cannot be deleted (" +
                                      std::strerror(errno) + ")");
        }
        ::unlink(record.path.c_str());
        result.done.push_back("Finished that placement, " + std::to_string(placed) + " file(s) put in place");
    }
    if (!removeLeftovers)
        return result;
    placeFolders.insert(folder);
    for (const std::string& placeFolder : placeFolders)
    {
        for (const std::string& name : NamesIn(placeFolder))
        {
            const std::string path = (placeFolder == "/" ? "" : placeFolder) + "/" + name;
            if (IsStagedName(name) && IsOwnPlainFile(path) && ::unlink(path.c_str()) == 0)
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
