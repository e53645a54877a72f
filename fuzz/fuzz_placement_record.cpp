// The next run's finishing of a record, on generated records beside a fixed
// set of files: paths relative, absolute inside and outside the folder, through
// a folder link to outside, with "." and ".." parts and doubled slashes,
// escapes (NUL among them), the right
// identity of a file, none, or a wrong one; or bytes as they come. Properties:
// nothing outside the folder changes; a record that cannot be finished changes
// nothing; a file of the folder that goes or changes is one the record names
// (an old file by its identity, a folder or file the ended run made, a place
// whose new file it names, a new file beside its place).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/system/OrvPlacementRecord.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{
namespace fs = std::filesystem;

std::string IdText(const OrvPlacementRecord::FileId& id)
{
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modified) + ":" + std::to_string(id.born);
}

bool Below(const std::string& folder, const std::string& path)
{
    return path.size() > folder.size() && path.compare(0, folder.size() + 1, folder + "/") == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQuietLogs();
    FuzzBytes in{data, size};
    const std::string root = FuzzFolder() + "/record";
    const std::string w = root + "/w";
    const std::string elsewhere = root + "/else";
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(w + "/sub");
    fs::create_directories(w + "/made");
    fs::create_directories(elsewhere);
    OrvSystemTestState::ResetStatCache();
    for (const char* name : {"a", "b", "c", "sub/d", "made/m"})
        std::ofstream(w + "/" + name) << "old-" << name;
    for (const char* name : {".a.orvtmp_AbC123", ".b.orvtmp_XyZ789", ".e.orvtmp_AbC123"})
        std::ofstream(w + "/" + name) << "new-" << name;
    std::ofstream(elsewhere + "/e") << "else-e";
    std::ofstream(elsewhere + "/.e.orvtmp_AbC123") << "else-new-e";
    // A folder of the places that is a link to the folder beside: what lies
    // there is outside.
    fs::create_directory_symlink("../else", w + "/dlink");

    const std::vector<std::string> paths = {"a",
                                            "b",
                                            "c",
                                            "sub/d",
                                            "made",
                                            "made/m",
                                            ".a.orvtmp_AbC123",
                                            ".b.orvtmp_XyZ789",
                                            ".e.orvtmp_AbC123",
                                            "e",
                                            "./a",
                                            "sub/../b",
                                            "//c",
                                            w + "/a",
                                            w + "//b",
                                            w + "/sub/../c",
                                            elsewhere + "/e",
                                            elsewhere + "/.e.orvtmp_AbC123",
                                            w + "/../else/e",
                                            "a\\x00zz",
                                            "../else/e",
                                            "dlink/e",
                                            "dlink/.e.orvtmp_AbC123",
                                            "dlink",
                                            "sub",
                                            "x\\x20y",
                                            "/"};
    const auto path = [&]() { return paths[in.Next(static_cast<unsigned>(paths.size()))]; };
    const auto id = [&](const std::string& of)
    {
        switch (in.Next(4))
        {
        case 0: return std::string("0:0:0:0:0");
        case 1: return std::string("1:2:3:4:5");
        case 2: return std::string("1:2:3:4");
        default:
        {
            const std::string real = of.empty() || of[0] != '/' ? w + "/" + of : of;
            return IdText(OrvPlacementRecord::IdOf(real));
        }
        }
    };

    std::string text = in.Next(8) == 0 ? "ORV-PLACEMENT 1\n" : "ORV-PLACEMENT 2\n";
    if (in.Next(16) == 0)
    {
        // Bytes as they come, after the header.
        while (!in.Done())
            text += static_cast<char>(in.Next(256));
    }
    else
    {
        for (unsigned lines = 1 + in.Next(12); lines > 0 && !in.Done(); --lines)
        {
            const std::string p = path();
            switch (in.Next(10))
            {
            case 0: text += "leg\n"; break;
            case 1: text += "target " + p + "\n"; break;
            case 2: text += "obsolete " + p + " " + id(p) + "\n"; break;
            case 3: text += "own " + p + " " + id(p) + "\n"; break;
            case 4: text += "made " + p + "\n"; break;
            case 5:
            {
                const std::string target = path();
                text += std::string(in.Next(3) == 0   ? "runmove "
                                    : in.Next(2) == 0 ? "logmove "
                                                      : "move ") +
                        p + " " + target + " " + id(p) + " " + id(target) + "\n";
                break;
            }
            case 6: text += "commit\n"; break;
            case 7: text += "placed\n"; break;
            case 8: text += "abandoned\n"; break;
            default: text += "keep " + p + "\n"; break;
            }
        }
    }
    const std::string recordPath = w + "/.orvplacement_Fuzz01";
    std::ofstream(recordPath, std::ios::binary) << text;

    std::map<std::string, std::string> before = FuzzSnapshot(root);
    std::map<std::string, OrvPlacementRecord::FileId> ids;
    for (const auto& [p, what] : before)
        ids[p] = OrvPlacementRecord::IdOf(p);
    OrvPlacementRecord::Content content;
    std::string reason;
    const bool readable = OrvPlacementRecord::Read(recordPath, content, reason);

    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(w, in.Next(2) == 0);
    const std::map<std::string, std::string> after = FuzzSnapshot(root);

    // Nothing outside the folder changes.
    for (const auto& [p, what] : before)
        if (!Below(w, p))
            FUZZ_CHECK(after.count(p) != 0 && after.at(p) == what);
    for (const auto& [p, what] : after)
        if (!Below(w, p))
            FUZZ_CHECK(before.count(p) != 0);
    // A record that cannot be finished changes nothing.
    if (!finishing.problems.empty() || !readable)
    {
        FUZZ_CHECK(after == before);
        return 0;
    }
    // What went or changed is named by the record.
    const auto named = [&](const std::string& p)
    {
        if (p == recordPath || OrvPlacementRecord::IsStagedName(fs::path(p).filename().string()))
            return true;
        for (const OrvPlacementRecord::Named& own : content.own)
            if (p == own.path || Below(own.path, p))
                return true;
        for (const OrvPlacementRecord::Leg& leg : content.legs)
        {
            for (const std::string& folder : leg.madeFolders)
                if (p == folder)
                    return true;
            if (!leg.Open())
                continue;
            for (const OrvPlacementRecord::Named& old : leg.obsolete)
                if (p == old.path && old.id == ids[p])
                    return true;
            for (const OrvPlacementRecord::Move& move : leg.moves)
                if (p == move.target || p == move.staged)
                    return true;
        }
        return false;
    };
    for (const auto& [p, what] : before)
        if (after.count(p) == 0 || after.at(p) != what)
            FUZZ_CHECK(named(p));
    return 0;
}
