// Files put in place together, on generated sets of places (files, names
// missing, links to each other or to a store, folders) with one call of the
// file system made to fail. Properties: a refused set changes nothing; a
// staging or a first move that fails leaves every file and every source as it
// was and nothing beside the places; a placement that stops half way keeps
// each new file in its place or beside it, and the next run in the folder
// puts every one in place. Nothing is lost, and nothing but the old files that
// go is removed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemFault.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{
namespace fs = std::filesystem;

bool HoldsLeftovers(const std::map<std::string, std::string>& tree)
{
    for (const auto& [path, what] : tree)
    {
        const std::string name = fs::path(path).filename().string();
        if (OrvPlacementRecord::IsStagedName(name) || OrvPlacementRecord::IsRecordName(name) ||
            name.rfind(".orvrelease_", 0) == 0)
            return true;
    }
    return false;
}

struct Entry
{
    std::string source;
    std::string place;
    std::string content;
    bool runFile = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        OrvHooks::Installed().output = [](const std::string&, const std::string&, int, int, int, int, int) {};
        return true;
    }();
    (void)quiet;
    FuzzBytes in{data, size};
    const std::string root = FuzzFolder() + "/run";
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root + "/w");
    fs::create_directories(root + "/src");
    fs::create_directories(root + "/store");
    OrvSystemTestState::ResetStagedPlacement();
    OrvSystemTestState::ResetRunMadeFiles();
    OrvSystemTestState::ResetSystemFault();
    OrvSystemTestState::ResetStatCache();
    OrvStagedPlacement::SetRecordFolder(root);

    const char* const names[] = {"a", "b", "c", "d"};
    for (const char* name : names)
    {
        const std::string path = root + "/w/" + name;
        switch (in.Next(5))
        {
        case 0: std::ofstream(path) << "old-" << name; break;
        case 1: break;
        case 2: fs::create_symlink(names[in.Next(4)], path, error); break;
        case 3:
            std::ofstream(root + "/store/" + name) << "store-" << name;
            fs::create_symlink(std::string("../store/") + name, path, error);
            break;
        default: fs::create_directory(path, error); break;
        }
    }
    const bool dropped = in.Next(2) == 1;
    std::vector<Entry> entries(1 + in.Next(5));
    std::vector<std::string> obsolete;
    auto placement = std::make_unique<OrvStagedPlacement>(dropped);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        Entry& entry = entries[i];
        entry.source = root + "/src/e" + std::to_string(i);
        entry.place = root + "/w/" + names[in.Next(4)];
        entry.content = "new-e" + std::to_string(i);
        entry.runFile = in.Next(8) == 0;
        std::ofstream(entry.source) << entry.content;
        const std::string modeOf = in.Next(3) == 0 ? root + "/w/" + names[in.Next(4)] : std::string();
        placement->Add(entry.source, entry.place, modeOf, entry.runFile);
    }
    for (unsigned count = in.Next(3); count > 0; --count)
    {
        obsolete.push_back(root + "/w/" + names[in.Next(4)]);
        placement->AddObsolete(obsolete.back());
    }
    const char* const calls[] = {"",       "place-stage", "mkstemp", "close", "fsync",
                                 "rename", "place-move",  "write",   "link",  "mkdir"};
    const std::string call = calls[in.Next(10)];
    const long at = 1 + static_cast<long>(in.Next(6));
    const std::map<std::string, std::string> before = FuzzSnapshot(root);

    if (!placement->Check().empty())
    {
        placement.reset();
        FUZZ_CHECK(FuzzSnapshot(root) == before);
        return 0;
    }
    if (!call.empty())
        OrvSystemFault::FailNamedCall(call, at);
    std::string reason;
    const bool staged = placement->Stage(reason);
    const bool placed = staged && placement->PutInPlace(reason);
    OrvSystemTestState::ResetSystemFault();
    placement.reset();
    if (!placed)
    {
        const std::map<std::string, std::string> after = FuzzSnapshot(root);
        if (!staged || after == before)
        {
            // Nothing went in: every file as it was, the sources too.
            FUZZ_CHECK(after == before);
            return 0;
        }
        // Half way: every new file of a part is somewhere in the tree.
        for (const Entry& entry : entries)
        {
            if (entry.runFile)
                continue;
            bool found = false;
            for (const auto& [path, what] : after)
                found = found || (what == "file:" + entry.content && path.find("/src/") == std::string::npos);
            FUZZ_CHECK(found);
        }
    }
    // The next run in the folder finishes what is left, and after a complete
    // placement finds nothing to do.
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(root, true);
    FUZZ_CHECK(finishing.problems.empty());
    FUZZ_CHECK(!placed || finishing.done.empty());

    const std::map<std::string, std::string> after = FuzzSnapshot(root);
    FUZZ_CHECK(!HoldsLeftovers(after));
    std::set<std::string> changed;
    for (const Entry& entry : entries)
    {
        // A place that is a link is written into its target; the links on
        // the way stay (none of them is an old file that goes).
        fs::path hop = entry.place;
        for (int depth = 0; depth < 40; ++depth)
        {
            changed.insert(hop.lexically_normal().string());
            std::error_code linkError;
            const fs::path to = fs::read_symlink(hop, linkError);
            if (linkError)
                break;
            hop = to.is_absolute() ? to : hop.parent_path() / to;
        }
        if (!entry.runFile)
            FUZZ_CHECK(FuzzReadAll(entry.place) == entry.content);
    }
    // The old files go once every new file is in; a placement of files only
    // the run reads has nothing to finish: its old files stay.
    bool anyPart = false;
    for (const Entry& entry : entries)
        anyPart = anyPart || !entry.runFile;
    for (const std::string& path : obsolete)
    {
        struct stat st;
        const bool isFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (changed.count(path) == 0 && (placed || anyPart))
            FUZZ_CHECK(isFolder || ::lstat(path.c_str(), &st) != 0);
        else if (changed.count(path) == 0)
            FUZZ_CHECK(before.count(path) == after.count(path) &&
                       (before.count(path) == 0 || after.at(path) == before.at(path)));
    }
    for (const std::string& path : obsolete)
        changed.insert(path);
    // Every other file is as it was.
    for (const auto& [path, what] : before)
    {
        if (changed.count(path) != 0 || path.find("/src/") != std::string::npos)
            continue;
        const auto now = after.find(path);
        FUZZ_CHECK(now != after.end() && now->second == what);
    }
    return 0;
}
