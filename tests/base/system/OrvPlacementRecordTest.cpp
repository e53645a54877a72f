// The record of files going in place together, and how the next run in the
// folder finishes (or refuses to finish) a placement that was cut short.

#include "OrvFileTestSupport.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemFault.h"
#include "tests/common/AsNobody.h"
#include "tests/support/OrvSystemTestState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace
{

class OrvPlacementRecordTest : public orvtest::PlacementTest
{
protected:
    std::vector<std::string> Matching(const std::string& dir, const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const std::string& name : Names(dir))
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        return names;
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& part)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // A chain rename in folder w cut short by a failed move: c.prt (new)
    // holds what b.prt held and is in, b.prt is still old with a's new file
    // kept beside it, and a.prt, the old file, is still there.
    void CutChainShort()
    {
        Write(Path("w/a.prt"), "A");
        Write(Path("w/b.prt"), "B");
        Write(Path("new/b.prt"), "A'");
        Write(Path("new/c.prt"), "B'");
        OrvStagedPlacement placement(false);
        placement.Add(Path("new/b.prt"), Path("w/b.prt"), Path("w/a.prt"));
        placement.Add(Path("new/c.prt"), Path("w/c.prt"), Path("w/b.prt"));
        placement.AddObsolete(Path("w/a.prt"));
        ASSERT_TRUE(placement.Check().empty());
        std::string reason;
        ASSERT_TRUE(placement.Stage(reason)) << reason;
        OrvSystemFault::FailNamedCall("place-move", 2);
        ASSERT_FALSE(placement.PutInPlace(reason));
        OrvSystemTestState::ResetSystemFault();
        ASSERT_EQ(Read(Path("w/c.prt")), "B'");
        ASSERT_EQ(Read(Path("w/b.prt")), "B");
        ASSERT_EQ(Matching(Path("w"), ".b.prt.orvtmp_").size(), 1u);
        ASSERT_EQ(Matching(Path("w"), ".orvplacement_").size(), 1u);
    }
};

// Every byte that could end a line or split a field is written escaped: a
// name cannot forge a line of the record, and reads back as it was.
TEST_F(OrvPlacementRecordTest, NamesCannotForgeALine)
{
    const std::string names[] = {
        "a b.prt", "x\ncommit\nobsolete /etc/passwd", "back\\x41slash", "tab\there", "del\x7f", "caf\xc3\xa9.prt"};
    for (const std::string& name : names)
    {
        std::string back;
        ASSERT_TRUE(OrvPlacementRecord::Unescape(OrvPlacementRecord::Escape(name), back)) << name;
        EXPECT_EQ(back, name);
        EXPECT_EQ(OrvPlacementRecord::Escape(name).find_first_of(" \n\t\x7f"), std::string::npos);
    }
    OrvPlacementRecord record;
    std::string reason;
    ASSERT_TRUE(record.Begin(mDir, {Path(names[1]), Path("sub/") + names[0]}, {}, reason)) << reason;
    OrvPlacementRecord::Content content;
    ASSERT_TRUE(OrvPlacementRecord::Read(record.Path(), content, reason)) << reason;
    ASSERT_EQ(content.legs.size(), 1u);
    EXPECT_EQ(content.legs[0].targets, (std::vector<std::string>{Path(names[1]), Path("sub/") + names[0]}));
    EXPECT_TRUE(content.legs[0].obsolete.empty());
    EXPECT_FALSE(content.legs[0].committed);
    // Escapes a record never holds are refused.
    for (const char* bad : {"a\\", "a\\x4", "a\\y41", "a\\xZZ"})
    {
        std::string out;
        EXPECT_FALSE(OrvPlacementRecord::Unescape(bad, out)) << bad;
    }
}

// The next run finishes the moves, deletes the old files and the record, and
// says so; it finds the record where the folder is now, moved as a whole.
TEST_F(OrvPlacementRecordTest, NextRunFinishesAPlacementCutShort)
{
    CutChainShort();
    std::filesystem::rename(Path("w"), Path("moved"));
    // New files no record names go, those that only look alike stay.
    Write(Path("moved/.x.prt.orvtmp_AbC123"), "stale");
    Write(Path("moved/.x.prt.orvtmp_AbC12"), "not ours");
    std::filesystem::create_symlink("b.prt", Path("moved/.y.prt.orvtmp_AbC123"));

    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("moved"), true);
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_EQ(Read(Path("moved/b.prt")), "A'");
    EXPECT_EQ(Read(Path("moved/c.prt")), "B'");
    EXPECT_EQ(Names(Path("moved")),
              (std::vector<std::string>{".x.prt.orvtmp_AbC12", ".y.prt.orvtmp_AbC123", "b.prt", "c.prt"}));
    EXPECT_TRUE(Holds(finishing.done, "Finishing the placement that an ended run recorded in >" + Path("moved")));
    EXPECT_TRUE(Holds(finishing.done,
                      "Put >" + Path("moved/b.prt") + "< in place, its new file was >" + Path("moved/.b.prt.orvtmp_")));
    EXPECT_TRUE(Holds(finishing.done, "Deleted >" + Path("moved/a.prt") + "<, an old file of that placement"));
    EXPECT_TRUE(Holds(finishing.done, "Finished that placement, 1 file(s) put in place"));
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + Path("moved/.x.prt.orvtmp_AbC123") +
                                          "<, a new file that an ended run left beside its place"));

    // Once finished there is nothing more to do.
    const OrvPlacementRecord::Finishing again = OrvPlacementRecord::FinishIn(Path("moved"), true);
    EXPECT_TRUE(again.done.empty());
    EXPECT_TRUE(again.problems.empty());
}

// A place that is a link leading nowhere is replaced by its new file, by the
// next run as by the placement.
TEST_F(OrvPlacementRecordTest, LinkThatLeadsNowhereIsReplacedByTheNextRunToo)
{
    Write(Path("w/a.prt"), "A");
    std::filesystem::create_symlink("loop.prt", Path("w/loop.prt"));
    Write(Path("new/a.prt"), "A'");
    Write(Path("new/loop.prt"), "L'");
    {
        OrvStagedPlacement placement(false);
        placement.Add(Path("new/a.prt"), Path("w/a.prt"));
        placement.Add(Path("new/loop.prt"), Path("w/loop.prt"));
        ASSERT_TRUE(placement.Check().empty());
        std::string reason;
        ASSERT_TRUE(placement.Stage(reason)) << reason;
        OrvSystemFault::FailNamedCall("place-move", 2);
        ASSERT_FALSE(placement.PutInPlace(reason));
        OrvSystemTestState::ResetSystemFault();
    }
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_FALSE(std::filesystem::is_symlink(Path("w/loop.prt")));
    EXPECT_EQ(Read(Path("w/loop.prt")), "L'");
    EXPECT_EQ(Names(Path("w")), (std::vector<std::string>{"a.prt", "loop.prt"}));
}

// A record without its commit line belongs to a placement whose files were
// all old: its new files go, its places and old files stay. A run asked to
// keep everything leaves new files no record names.
TEST_F(OrvPlacementRecordTest, UncommittedRecordTakesItsNewFilesAway)
{
    Write(Path("a.prt"), "A");
    Write(Path("old.prt"), "O");
    Write(Path(".a.prt.orvtmp_Xy12Zq"), "A'");
    Write(Path(".other.prt.orvtmp_Xy12Zq"), "unrecorded");
    std::string reason;
    {
        OrvPlacementRecord record;
        ASSERT_TRUE(record.Begin(mDir, {Path("a.prt")}, {Path("old.prt")}, reason)) << reason;
    }
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(mDir, false);
    EXPECT_TRUE(finishing.problems.empty());
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{".other.prt.orvtmp_Xy12Zq", "a.prt", "old.prt"}));
    EXPECT_EQ(Read(Path("a.prt")), "A");
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + Path(".a.prt.orvtmp_Xy12Zq") +
                                          "<, a new file of a placement that an ended run had not begun"));
}

// A file a program made under the free name beside its place (NX saves a
// new part there) belongs to the run that asked for the name: a run killed
// before it went in leaves a file that the next run removes, named.
TEST_F(OrvPlacementRecordTest, FileMadeUnderAFreeNameBesideItsPlaceGoesWithTheNextRun)
{
    Write(Path("w/ARR00000000.prt"), "the father of an earlier run");
    const std::string free = OrvFileTools::FreeNameBeside(Path("w/ARR00000000.prt"));
    ASSERT_FALSE(free.empty());
    EXPECT_FALSE(Exists(free));
    Write(free, "the new father");
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(finishing.problems.empty());
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + free + "<, a new file that an ended run left beside its place"));
    EXPECT_EQ(Names(Path("w")), std::vector<std::string>{"ARR00000000.prt"});
    EXPECT_EQ(Read(Path("w/ARR00000000.prt")), "the father of an earlier run");
}

// Where a placement cannot be finished whole, nothing of it is done: the new
// files, the old files and the record stay for the user to look at.
TEST_F(OrvPlacementRecordTest, PlacementThatCannotBeFinishedIsLeftAsItIs)
{
    struct Case
    {
        const char* what;
        void (*spoil)(const std::string& folder, const std::string& staged, const std::string& record);
        const char* problem;
    };
    const Case cases[] = {
        {"a read-only place",
         [](const std::string& w, const std::string&, const std::string&) { ::chmod((w + "/b.prt").c_str(), 0444); },
         "the file is read-only"},
        {"a place changed after the placement began",
         [](const std::string& w, const std::string&, const std::string&)
         {
             std::filesystem::remove(w + "/b.prt");
             Write(w + "/b.prt", "edited");
         },
         "the file in its place changed after the placement began"},
        {"a new file that is gone",
         [](const std::string& w, const std::string& staged, const std::string&)
         { std::filesystem::rename(staged, w + "/elsewhere"); },
         "which is gone"},
        {"a record that cannot be read",
         [](const std::string&, const std::string&, const std::string& record)
         { std::ofstream(record, std::ios::app) << "move nonsense\n"; },
         "cannot be read (line "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("w"));
        std::filesystem::remove_all(Path("new"));
        CutChainShort();
        const std::string staged = Path("w/" + Matching(Path("w"), ".b.prt.orvtmp_").front());
        const std::string record = Path("w/" + Matching(Path("w"), ".orvplacement_").front());
        c.spoil(Path("w"), staged, record);
        const std::vector<std::string> before = Names(Path("w"));
        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        ASSERT_FALSE(finishing.problems.empty());
        EXPECT_TRUE(Holds(finishing.problems, c.problem)) << finishing.problems.front();
        EXPECT_TRUE(finishing.done.empty());
        EXPECT_EQ(Names(Path("w")), before);
        EXPECT_EQ(Read(Path("w/a.prt")), "A");
        ::chmod(Path("w/b.prt").c_str(), 0644);
    }
}

// An old file goes only while it is the file the record names, lies in the
// record's folder and belongs to this user; a path a record names for
// deletion outside the folder, or that no record could hold, stops the next
// run before it does anything, naming the file.
TEST_F(OrvPlacementRecordTest, NextRunDeletesOnlyWhatTheRecordNames)
{
    struct Case
    {
        const char* what;
        // The record's lines after the header; {W} is the folder, {E} a folder beside it.
        const char* lines;
        void (*spoil)(const std::string& w);
        const char* problem;
    };
    const Case cases[] = {
        {"an old file edited since",
         "leg\ntarget b.prt\nobsolete a.prt {ID}\nmove .b.prt.orvtmp_Ab12Cd b.prt 0:0:0:0 0:0:0:0\ncommit\nplaced\n",
         [](const std::string& w) { std::ofstream(w + "/a.prt", std::ios::app) << "edited\n"; },
         "a.prt< is an old file of that placement, but it changed after the placement began"},
        {"an old file outside the folder", "leg\ntarget b.prt\nobsolete {E}/notes.txt {EID}\ncommit\nplaced\n", nullptr,
         "notes.txt< is an old file of that placement, but it lies outside"},
        {"an old file behind a planted link", "leg\ntarget b.prt\nobsolete sub/notes.txt {EID}\ncommit\nplaced\n",
         [](const std::string& w) { std::filesystem::create_symlink(w + "/../elsewhere", w + "/sub"); },
         "notes.txt< is an old file of that placement, but it lies outside"},
        {"a run file outside the folder",
         "leg\ntarget b.prt\nrunmove {E}/.notes.txt.orvtmp_Ab12Cd {E}/notes.txt 0:0:0:0 0:0:0:0\ncommit\n",
         [](const std::string& w) { Write(w + "/../elsewhere/.notes.txt.orvtmp_Ab12Cd", "x"); },
         "is named as a new file of that placement, but it lies outside"},
        {"an escaped NUL", "leg\ntarget b.prt\nobsolete keep.txt\\x00zz {ID}\ncommit\n", nullptr,
         "line 4 cannot be read"},
        {"a path not in its normal form", "leg\ntarget sub/../b.prt\ncommit\n", nullptr, "line 3 cannot be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Path("w"));
        std::filesystem::remove_all(Path("elsewhere"));
        Write(Path("w/a.prt"), "A");
        Write(Path("w/keep.txt"), "K");
        Write(Path("elsewhere/notes.txt"), "N");
        auto id = [](const std::string& path)
        {
            const OrvPlacementRecord::FileId fileId = OrvPlacementRecord::IdOf(path);
            return std::to_string(fileId.device) + ":" + std::to_string(fileId.inode) + ":" +
                   std::to_string(fileId.size) + ":" + std::to_string(fileId.modified);
        };
        std::string lines = c.lines;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{EID}", id(Path("elsewhere/notes.txt"))},
                                         {"{ID}", id(Path("w/a.prt"))},
                                         {"{E}", Path("elsewhere")}})
            for (std::size_t at; (at = lines.find(key)) != std::string::npos;)
                lines.replace(at, key.size(), value);
        std::ofstream(Path("w/.orvplacement_Forged")) << "ORV-PLACEMENT 2\n" << lines;
        if (c.spoil != nullptr)
            c.spoil(Path("w"));
        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        ASSERT_FALSE(finishing.problems.empty());
        EXPECT_TRUE(Holds(finishing.problems, c.problem)) << finishing.problems.front();
        EXPECT_TRUE(finishing.done.empty());
        EXPECT_TRUE(Exists(Path("w/a.prt")));
        EXPECT_TRUE(Exists(Path("w/keep.txt")));
        EXPECT_TRUE(Exists(Path("w/.orvplacement_Forged")));
        EXPECT_EQ(Read(Path("elsewhere/notes.txt")), "N");
    }
}

// What an ended run made for itself goes with the next run: a folder named
// once made, one named before it was made under a name the program gives
// such folders, a file; what is another folder or a link now stays, named,
// and so does what a record names before it was made under another name.
TEST_F(OrvPlacementRecordTest, WhatAnEndedRunMadeForItselfGoes)
{
    Write(Path("w/unpacked/x.sim"), "x");
    Write(Path("w/tmp_zip_AbC123/part.zip"), "z");
    Write(Path("w/own.txt"), "o");
    Write(Path("w/replaced/user.txt"), "u");
    Write(Path("elsewhere/keep.txt"), "k");
    std::filesystem::create_symlink(Path("elsewhere"), Path("w/linked"));
    std::string reason;
    {
        OrvPlacementRecord record;
        ASSERT_TRUE(record.Open(Path("w"), reason)) << reason;
        ASSERT_TRUE(record.AddOwn(Path("w/unpacked"), reason));
        ASSERT_TRUE(record.AddOwn(Path("w/own.txt"), reason));
        ASSERT_TRUE(record.AddOwn(Path("w/tmp_unzip_KIN_AbC123"), reason));
        ASSERT_TRUE(record.AddOwn(Path("w/pending"), reason));
        ASSERT_TRUE(record.AddOwn(Path("w/replaced"), reason));
        ASSERT_TRUE(record.AddOwn(Path("w/linked"), reason, Path("elsewhere")));
    }
    Write(Path("w/tmp_unzip_KIN_AbC123/made.txt"), "m");
    Write(Path("w/pending/a user's.txt"), "u");
    std::filesystem::remove_all(Path("w/replaced"));
    Write(Path("w/replaced/user.txt"), "a user's folder of that name");
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + Path("w/unpacked") + "<, a folder the ended run made for itself"));
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + Path("w/own.txt") + "<, a file the ended run made for itself"));
    EXPECT_TRUE(Holds(finishing.done,
                      "Removed >" + Path("w/tmp_unzip_KIN_AbC123") + "<, a folder the ended run made for itself"));
    EXPECT_TRUE(Holds(finishing.done, "Kept >" + Path("w/pending") + "<, not what the ended run made for itself"));
    EXPECT_TRUE(Holds(finishing.done, "Kept >" + Path("w/replaced") + "<, not what the ended run made for itself"));
    EXPECT_TRUE(Holds(finishing.done, "Kept >" + Path("w/linked") + "<, a link"));
    EXPECT_TRUE(Holds(finishing.done, "the record of what an ended run made for itself"));
    EXPECT_EQ(Names(Path("w")), (std::vector<std::string>{"linked", "pending", "replaced", "tmp_zip_AbC123"}));
    EXPECT_EQ(Read(Path("elsewhere/keep.txt")), "k");
}

// Another account's file where the record names an old file is never
// deleted: a run of the other user put it there after this user's run ended.
TEST_F(OrvPlacementRecordTest, AnotherAccountsOldFileStopsTheNextRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    CutChainShort();
    ASSERT_EQ(::chown(Path("w/a.prt").c_str(), 65534, 65534), 0);
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    ASSERT_FALSE(finishing.problems.empty());
    EXPECT_TRUE(Holds(finishing.problems, "a.prt< is an old file of that placement, but another account owns it"));
    EXPECT_EQ(Read(Path("w/a.prt")), "A");
}

// Of two records in a folder, the clean-up of one that never began its moves
// takes none of the new files the other puts in place.
TEST_F(OrvPlacementRecordTest, CleanUpOfOneRecordLeavesAnothersNewFiles)
{
    CutChainShort();
    std::string reason;
    {
        OrvPlacementRecord older;
        ASSERT_TRUE(older.Begin(Path("w"), {Path("w/b.prt")}, {}, reason)) << reason;
        struct timespec past[2] = {{1, 0}, {1, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, older.Path().c_str(), past, 0), 0);
    }
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_EQ(Read(Path("w/b.prt")), "A'");
    EXPECT_EQ(Read(Path("w/c.prt")), "B'");
    EXPECT_TRUE(Holds(finishing.done, "Finished that placement, 1 file(s) put in place"));
    EXPECT_EQ(Names(Path("w")), (std::vector<std::string>{"b.prt", "c.prt"}));
}

// Whatever form a caller gives a path in, the record holds the one form its
// reader takes, and names the same file.
TEST_F(OrvPlacementRecordTest, PathsGoIntoTheRecordInTheFormTheReaderTakes)
{
    Write(Path("w/a.prt"), "A");
    Write(Path("w/sub/b.prt"), "B");
    const std::string w = Path("w");
    const std::vector<std::string> given = {w + "/./a.prt", w + "/sub/../c.prt", "/" + w + "//sub//b.prt",
                                            w + "/new/../d.prt"};
    std::string reason;
    OrvPlacementRecord record;
    ASSERT_TRUE(record.Begin(w, given, {w + "/sub/./b.prt"}, reason)) << reason;
    OrvPlacementRecord::Content content;
    ASSERT_TRUE(OrvPlacementRecord::Read(record.Path(), content, reason)) << reason;
    ASSERT_EQ(content.legs.size(), 1u);
    const std::string real = OrvPlacementRecord::NormalPath(w);
    EXPECT_EQ(content.legs[0].targets,
              (std::vector<std::string>{real + "/a.prt", real + "/c.prt", real + "/sub/b.prt", real + "/d.prt"}));
    ASSERT_EQ(content.legs[0].obsolete.size(), 1u);
    EXPECT_EQ(content.legs[0].obsolete[0].path, real + "/sub/b.prt");
    EXPECT_TRUE(content.legs[0].obsolete[0].id == OrvPlacementRecord::IdOf(Path("w/sub/b.prt")));
    // An old file the next run could not delete is not recorded: the leg is refused.
    OrvPlacementRecord outside;
    EXPECT_FALSE(outside.Begin(w, {w + "/a.prt"}, {Path("x.prt")}, reason));
    EXPECT_NE(reason.find("lies outside"), std::string::npos) << reason;
}

// Old files left for the end of the run keep the run's record on disk: a run
// ended after its renames went in and before it deleted them leaves them to
// the next run, which deletes them; a run that ends well takes the record away.
TEST_F(OrvPlacementRecordTest, OldFilesLeftForTheEndOfTheRunKeepTheRecord)
{
    for (const bool failed : {true, false})
    {
        SCOPED_TRACE(failed ? "the run fails after its renames" : "the run ends well");
        std::filesystem::remove_all(Path("w"));
        std::filesystem::remove_all(Path("new"));
        OrvSystemTestState::ResetStagedPlacement();
        Write(Path("w/a.prt"), "A");
        Write(Path("new/b.prt"), "A'");
        OrvStagedPlacement::SetRecordFolder(Path("w"));
        {
            OrvStagedPlacement placement(false);
            placement.Add(Path("new/b.prt"), Path("w/b.prt"), Path("w/a.prt"));
            placement.AddObsolete(Path("w/a.prt"));
            placement.DeferObsolete();
            ASSERT_EQ(placement.Run("the renamed files"), 1u);
        }
        ASSERT_EQ(Matching(Path("w"), ".orvplacement_").size(), 1u);
        const std::vector<OrvStagedPlacement::KeptRecord> kept = OrvStagedPlacement::EndRun(failed);
        if (!failed)
        {
            EXPECT_TRUE(kept.empty());
            EXPECT_TRUE(Matching(Path("w"), ".orvplacement_").empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
        EXPECT_TRUE(Holds(finishing.done, "Deleted >" + Path("w/a.prt") + "<, an old file of that placement"));
        EXPECT_EQ(Names(Path("w")), std::vector<std::string>{"b.prt"});
    }
    OrvStagedPlacement::SetRecordFolder("");
}

// An old file that cannot be deleted keeps the record, whether the placement
// deletes it at once or the run at its end: the run learns that its renames
// are not complete, and the next run deletes it. Where the next run cannot
// delete it either, it stops and keeps the record for the run after it.
TEST_F(OrvPlacementRecordTest, AnOldFileThatCannotBeDeletedKeepsTheRecord)
{
    for (const bool atEnd : {false, true})
    {
        SCOPED_TRACE(atEnd ? "deleted at the end of the run" : "deleted by the placement");
        std::filesystem::remove_all(Path("w"));
        std::filesystem::remove_all(Path("new"));
        OrvSystemTestState::ResetStagedPlacement();
        Write(Path("w/a.jt"), "A");
        Write(Path("new/b.jt"), "A'");
        OrvStagedPlacement::SetRecordFolder(Path("w"));
        {
            OrvStagedPlacement placement(false);
            placement.Add(Path("new/b.jt"), Path("w/b.jt"), Path("w/a.jt"));
            placement.AddObsolete(Path("w/a.jt"), atEnd);
            OrvSystemFault::FailNamedCall("unlink", 1);
            ASSERT_EQ(placement.Run("the renamed files"), 1u);
            OrvSystemTestState::ResetSystemFault();
        }
        // The run's own deletion at its end fails the same way: a.jt stays.
        EXPECT_EQ(OrvStagedPlacement::OldFilesLeft(), std::vector<std::string>{Path("w/a.jt")});
        const std::vector<OrvStagedPlacement::KeptRecord> kept = OrvStagedPlacement::EndRun(true);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept[0].renames);

        OrvSystemFault::FailNamedCall("unlink", 1);
        const OrvPlacementRecord::Finishing stopped = OrvPlacementRecord::FinishIn(Path("w"), true);
        OrvSystemTestState::ResetSystemFault();
        ASSERT_FALSE(stopped.problems.empty());
        EXPECT_TRUE(Holds(stopped.problems, "a.jt< is an old file of that placement, it cannot be deleted"))
            << stopped.problems.front();
        EXPECT_EQ(Names(Path("w")),
                  (std::vector<std::string>{Matching(Path("w"), ".orvplacement_").front(), "a.jt", "b.jt"}));

        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
        EXPECT_TRUE(Holds(finishing.done, "Deleted >" + Path("w/a.jt") + "<, an old file of that placement"));
        EXPECT_EQ(Names(Path("w")), std::vector<std::string>{"b.jt"});
    }
    OrvStagedPlacement::SetRecordFolder("");
}

// A folder this user may not delete in stops the next run before it does
// anything, naming the old file: the user makes the folder writable, or
// gives the ended run up.
TEST_F(OrvPlacementRecordTest, AnOldFileInAFolderThatLetsNothingBeDeletedStopsTheNextRun)
{
    // Root deletes in a read-only folder: the account nobody tries it.
    const auto check = [this]()
    {
        CutChainShort();
        if (::chmod(Path("w").c_str(), 0555) != 0)
            return false;
        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        ::chmod(Path("w").c_str(), 0755);
        return Holds(finishing.problems, "a.prt< is an old file of that placement, but its folder >" + Path("w") +
                                             "< lets nothing be deleted") &&
               finishing.done.empty() && Read(Path("w/b.prt")) == "B";
    };
    if (::geteuid() != 0)
    {
        EXPECT_TRUE(check());
        return;
    }
    const asnobody::Outcome outcome = asnobody::Run(mDir, check);
    if (outcome == asnobody::Outcome::NotHere)
        GTEST_SKIP() << "no account nobody to try it as";
    EXPECT_EQ(outcome, asnobody::Outcome::Passed);
}

// A record of an earlier version, with identities of four numbers (the
// device as stat() gives it) and old files named by their paths alone: what
// it identifies is finished, an old file it names by path is kept and named,
// never deleted, and the record goes.
TEST_F(OrvPlacementRecordTest, RecordOfAnEarlierVersionIsFinishedWhereItIdentifiesItsFiles)
{
    Write(Path("w/asm.prt"), "ASM'");
    Write(Path("w/c.prt"), "B'");
    Write(Path("w/b.prt"), "B");
    Write(Path("w/a.prt"), "A");
    Write(Path("w/.b.prt.orvtmp_F0C9ez"), "A'");
    Write(Path("w/NXSIM1X1.log"), "clone log");
    // As the earlier version wrote them: stat()'s device, inode, size, time.
    const auto id = [](const std::string& path)
    {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return std::string("0:0:0:0");
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL + st.st_mtim.tv_nsec);
    };
    // The run's log, which the next run writes before it looks: the earlier
    // version named it as any other place.
    Write(Path("w/run.log"), "the next run's log");
    Write(Path("w/.run.log.orvtmp_Lg0001"), "the ended run's log");
    // Killed after its third move: the clone log, asm.prt and c.prt are in.
    std::ofstream(Path("w/.orvplacement_VXDqPt"))
        << "ORV-PLACEMENT 1\ntarget NXSIM1X1.log\ntarget asm.prt\ntarget c.prt\ntarget b.prt\nobsolete a.prt\n"
        << "move .run.log.orvtmp_Lg0001 run.log " << id(Path("w/.run.log.orvtmp_Lg0001")) << " 1:2:3:4\n"
        << "runmove .NXSIM1X1.log.orvtmp_o4FkHg NXSIM1X1.log " << id(Path("w/NXSIM1X1.log")) << " 0:0:0:0\n"
        << "move .asm.prt.orvtmp_aeYwsI asm.prt " << id(Path("w/asm.prt")) << " 1:2:3:4\n"
        << "move .c.prt.orvtmp_oZ8QXE c.prt " << id(Path("w/c.prt")) << " 0:0:0:0\n"
        << "move .b.prt.orvtmp_F0C9ez b.prt " << id(Path("w/.b.prt.orvtmp_F0C9ez")) << " " << id(Path("w/b.prt"))
        << "\ncommit\n";
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true, {Path("w/run.log")});
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_EQ(Read(Path("w/b.prt")), "A'");
    EXPECT_EQ(Read(Path("w/a.prt")), "A");
    EXPECT_EQ(Read(Path("w/run.log")), "the next run's log");
    EXPECT_TRUE(Holds(finishing.done, "Removed >" + Path("w/NXSIM1X1.log") + "<, a file only the ended run read"));
    EXPECT_TRUE(Holds(finishing.done, "Kept >" + Path("w/a.prt") + "<, an old file of that placement"));
    EXPECT_TRUE(Holds(finishing.warnings, "names it by its path alone"));
    EXPECT_EQ(Names(Path("w")), (std::vector<std::string>{"a.prt", "asm.prt", "b.prt", "c.prt", "run.log"}));
}

// A place whose folder is a link to a folder elsewhere: the clean-up of its
// record leaves what lies beside that place alone, however the link is
// reached.
TEST_F(OrvPlacementRecordTest, CleanUpDoesNotReachThroughAFolderLink)
{
    Write(Path("out/.o0.orvtmp_Kx81Qa"), "another run's new file");
    Write(Path("out/o0"), "o");
    Write(Path("w/a.prt"), "A");
    std::filesystem::create_directory_symlink("../out", Path("w/dlink"));
    std::ofstream(Path("w/.orvplacement_Linked")) << "ORV-PLACEMENT 2\nleg\ntarget dlink/o0\n";
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(finishing.problems.empty()) << finishing.problems.front();
    EXPECT_EQ(Read(Path("out/.o0.orvtmp_Kx81Qa")), "another run's new file");
    EXPECT_FALSE(Holds(finishing.done, "o0.orvtmp_Kx81Qa"));
}

// A record the next run cannot finish names the way out: mend what stands in
// the way, or give the ended run up by deleting the record, and which new
// files it keeps, and where, that giving it up would lose.
TEST_F(OrvPlacementRecordTest, AStoppedRecordNamesTheWayOut)
{
    CutChainShort();
    std::filesystem::remove(Path("w/c.prt"));
    const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
    ASSERT_FALSE(finishing.problems.empty());
    EXPECT_TRUE(Holds(finishing.problems, "c.prt< does not hold its new file"));
    const std::string staged = Path("w/" + Matching(Path("w"), ".b.prt.orvtmp_").front());
    ASSERT_EQ(finishing.kept.size(), 1u);
    EXPECT_EQ(finishing.kept[0].first, staged);
    const std::vector<std::string> lines = OrvPlacementRecord::WayOut(finishing);
    EXPECT_TRUE(Holds(lines, "give up what >" + finishing.record + "< records by deleting that file"));
    EXPECT_TRUE(Holds(lines, ">" + staged + "< holds the new >b.prt<"));
}

// What a run made for itself and could not remove keeps the run's record,
// also when the run ends well: the next run removes it. A run that keeps such
// things on purpose leaves no record for them.
TEST_F(OrvPlacementRecordTest, WhatTheRunCouldNotRemoveKeepsTheRecord)
{
    for (const bool keptOnPurpose : {false, true})
    {
        SCOPED_TRACE(keptOnPurpose);
        OrvSystemTestState::ResetStagedPlacement();
        OrvStagedPlacement::SetRecordFolder(Path("w"));
        std::filesystem::create_directories(Path("w"));
        const std::string clone = Path("w/tmp_clone_dir__12_3_AbC123");
        ASSERT_TRUE(OrvStagedPlacement::RecordOwn(clone));
        std::filesystem::create_directories(clone);
        const std::vector<OrvStagedPlacement::KeptRecord> kept = OrvStagedPlacement::EndRun(false, keptOnPurpose);
        if (keptOnPurpose)
        {
            EXPECT_TRUE(kept.empty());
            EXPECT_TRUE(Matching(Path("w"), ".orvplacement_").empty());
            std::filesystem::remove_all(clone);
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_FALSE(kept[0].renames);
        EXPECT_EQ(kept[0].left, std::vector<std::string>{OrvPlacementRecord::NormalPath(clone)});
        const OrvPlacementRecord::Finishing finishing = OrvPlacementRecord::FinishIn(Path("w"), true);
        EXPECT_TRUE(Holds(finishing.done, "tmp_clone_dir__12_3_AbC123<, a folder the ended run made for itself"));
        EXPECT_TRUE(Names(Path("w")).empty());
    }
    OrvStagedPlacement::SetRecordFolder("");
}

// What the next run fails to take away of an ended run's (a file only that
// run read) is named in a record of its own, and the run after removes it.
TEST_F(OrvPlacementRecordTest, WhatTheNextRunCannotRemoveIsLeftToTheRunAfter)
{
    Write(Path("w/b.prt"), "B'");
    Write(Path("w/NXSIM1X1.log"), "clone log");
    const auto id = [](const std::string& path)
    {
        const OrvPlacementRecord::FileId fileId = OrvPlacementRecord::IdOf(path);
        return std::to_string(fileId.device) + ":" + std::to_string(fileId.inode) + ":" + std::to_string(fileId.size) +
               ":" + std::to_string(fileId.modified) + ":" + std::to_string(fileId.born);
    };
    std::ofstream(Path("w/.orvplacement_Ended1")) << "ORV-PLACEMENT 2\nleg\ntarget b.prt\ntarget NXSIM1X1.log\n"
                                                  << "runmove .NXSIM1X1.log.orvtmp_AbC123 NXSIM1X1.log "
                                                  << id(Path("w/NXSIM1X1.log")) << " 0:0:0:0:0\ncommit\nplaced\n";
    OrvSystemFault::FailNamedCall("unlink", 1);
    const OrvPlacementRecord::Finishing failed = OrvPlacementRecord::FinishIn(Path("w"), true);
    OrvSystemTestState::ResetSystemFault();
    EXPECT_TRUE(failed.problems.empty()) << failed.problems.front();
    EXPECT_TRUE(Holds(failed.done, "Named what could not be removed in >")) << failed.done.size();
    const std::vector<std::string> records = Matching(Path("w"), ".orvplacement_");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0], ".orvplacement_Ended1");
    EXPECT_TRUE(Exists(Path("w/NXSIM1X1.log")));

    const OrvPlacementRecord::Finishing after = OrvPlacementRecord::FinishIn(Path("w"), true);
    EXPECT_TRUE(Holds(after.done, "Removed >" + Path("w/NXSIM1X1.log") + "<, a file the ended run made for itself"));
    EXPECT_EQ(Names(Path("w")), std::vector<std::string>{"b.prt"});
}

} // namespace
