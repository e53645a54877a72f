// Files put in place together: checked first, staged whole, moved in order,
// and kept beside their places when the moves stop half way.

#include "OrvFileTestSupport.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSignalNote.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemFault.h"
#include "tests/common/AsNobody.h"
#include "tests/support/OrvSystemTestState.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace
{

class OrvStagedPlacementTest : public orvtest::PlacementTest
{
protected:
    // A swap: new/a.prt holds what b.prt held and the other way round.
    void MakeSwap()
    {
        Write(Path("a.prt"), "A");
        Write(Path("b.prt"), "B");
        Write(Path("new/a.prt"), "B'");
        Write(Path("new/b.prt"), "A'");
    }
};

// Every file goes in, each in its place; a file whose place holds its bytes
// already is left out; the placed files are recorded, new or updated.
TEST_F(OrvStagedPlacementTest, PutsEveryFileInPlaceAndLeavesOutUnchangedOnes)
{
    MakeSwap();
    Write(Path("same.prt"), "S");
    Write(Path("new/same.prt"), "S");
    Write(Path("new/c.prt"), "C");
    OrvStagedPlacement placement(false);
    for (const char* name : {"a.prt", "b.prt", "same.prt", "c.prt"})
        placement.Add(Path(std::string("new/") + name), Path(name));
    EXPECT_TRUE(placement.Check().empty());
    EXPECT_EQ(placement.Count(), 3u);
    std::string reason;
    ASSERT_TRUE(placement.Stage(reason)) << reason;
    ASSERT_TRUE(placement.PutInPlace(reason)) << reason;
    EXPECT_EQ(Read(Path("a.prt")), "B'");
    EXPECT_EQ(Read(Path("b.prt")), "A'");
    EXPECT_EQ(Read(Path("c.prt")), "C");
    // Nothing staged is left beside the places; the sources were copied.
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.prt", "b.prt", "c.prt", "new", "same.prt"}));
    EXPECT_EQ(Read(Path("new/c.prt")), "C");
    const auto& placed = OrvStagedPlacement::GetPlacedFiles();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_FALSE(placed[0].created);
    EXPECT_TRUE(placed[2].created);
    EXPECT_EQ(placed[2].path, Path("c.prt"));
}

// A place the check refuses, or a staging that fails (a new file or the
// record of the placement), leaves every file as it was and nothing beside
// it; sources taken over go back where they lay.
TEST_F(OrvStagedPlacementTest, RefusalOrStagingFailureChangesNothing)
{
    struct Case
    {
        const char* what;
        const char* failingCall; // null: a read-only place instead
        long at;
        const char* named;     // in the reason
        long atWhenCopied = 0; // a copy is put on disk too: the n-th call then
    };
    const Case cases[] = {
        {"read-only place", nullptr, 0, ""},
        {"staging fails", "place-stage", 2, "b.prt"},
        // The record is made first.
        {"mkstemp fails", "mkstemp", 3, "b.prt"},
        {"close fails", "close", 2, "b.prt"},
        // Taken over, the source lies under the new file's name until it is opened there.
        {"the new file cannot be opened", "open", 1, "a.prt"},
        {"the record cannot be made", "mkstemp", 1, "the record"},
        {"the record cannot be completed", "fsync", 1, "the record", 3},
        // Not one went in: as if the staging had failed.
        {"the first move fails", "place-move", 1, "a.prt"},
    };
    for (const bool dropped : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (dropped ? ", sources taken over" : ", sources copied"));
            std::filesystem::remove_all(mDir + "/new");
            MakeSwap();
            ::chmod(Path("b.prt").c_str(), 0644);
            if (c.failingCall == nullptr)
                ::chmod(Path("b.prt").c_str(), 0444);
            OrvStagedPlacement placement(dropped);
            placement.Add(Path("new/a.prt"), Path("a.prt"));
            placement.Add(Path("new/b.prt"), Path("b.prt"));
            const std::vector<std::string> refusals = placement.Check();
            EXPECT_EQ(!refusals.empty(), c.failingCall == nullptr);
            if (c.failingCall == nullptr)
            {
                EXPECT_EQ(refusals.front(), "Cannot put >" + Path("b.prt") + "< in place, the file is read-only");
            }
            else
            {
                OrvSystemFault::FailNamedCall(c.failingCall, !dropped && c.atWhenCopied != 0 ? c.atWhenCopied : c.at);
                std::string reason;
                const bool moving = std::string(c.failingCall) == "place-move";
                EXPECT_NE(placement.Stage(reason), !moving) << reason;
                if (moving)
                {
                    EXPECT_FALSE(placement.PutInPlace(reason));
                }
                EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
                OrvSystemTestState::ResetSystemFault();
            }
            EXPECT_EQ(Read(Path("a.prt")), "A");
            EXPECT_EQ(Read(Path("b.prt")), "B");
            EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.prt", "b.prt", "new"}));
            EXPECT_EQ(Read(Path("new/a.prt")), "B'");
            EXPECT_EQ(Read(Path("new/b.prt")), "A'");
            EXPECT_TRUE(OrvStagedPlacement::GetPlacedFiles().empty());
        }
}

// A move that fails keeps the new files not yet in place beside their
// places, also when the placement goes, and says which file is which.
TEST_F(OrvStagedPlacementTest, FailedMoveKeepsTheNewFilesNotInPlace)
{
    MakeSwap();
    std::vector<std::string> lines;
    {
        OrvStagedPlacement placement(true);
        // b's new file stands for a: a goes in only after b.
        placement.Add(Path("new/a.prt"), Path("a.prt"), Path("b.prt"));
        placement.Add(Path("new/b.prt"), Path("b.prt"), Path("a.prt"));
        ASSERT_TRUE(placement.Check().empty());
        std::string reason;
        ASSERT_TRUE(placement.Stage(reason)) << reason;
        OrvSystemFault::FailNamedCall("place-move", 2);
        EXPECT_FALSE(placement.PutInPlace(reason));
        lines = placement.StateLines();
    }
    ASSERT_EQ(lines.size(), 2u);
    // The kept file, the record of the placement for the next run, the places.
    const std::vector<std::string> names = Names(mDir);
    ASSERT_EQ(names.size(), 5u) << names.size();
    const std::string kept = names[0];
    EXPECT_EQ(names[1].rfind(".orvplacement_", 0), 0u) << names[1];
    EXPECT_EQ(kept.rfind(".a.prt.", 0), 0u) << kept;
    EXPECT_EQ(lines[0], ">" + Path("a.prt") + "< is old, its new file is kept as >" + Path(kept) + "<");
    EXPECT_EQ(lines[1], ">" + Path("b.prt") + "< is new");
    // Both products are still somewhere: A in b.prt, B in the kept file.
    EXPECT_EQ(Read(Path("b.prt")), "A'");
    EXPECT_EQ(Read(Path("a.prt")), "A");
    EXPECT_EQ(Read(Path(kept)), "B'");
}

// A place that held no file before is no old file: the log of a failed move
// and the note of a signal say so, with the new file kept for it.
TEST_F(OrvStagedPlacementTest, APlaceThatHeldNoFileIsNotCalledOld)
{
    Write(Path("a.prt"), "A");
    Write(Path("new/a.prt"), "A'");
    Write(Path("new/n.prt"), "N");
    OrvStagedPlacement placement(false);
    placement.Add(Path("new/a.prt"), Path("a.prt"));
    placement.Add(Path("new/n.prt"), Path("n.prt"));
    ASSERT_TRUE(placement.Check().empty());
    std::string reason;
    ASSERT_TRUE(placement.Stage(reason)) << reason;
    OrvSystemFault::FailNamedCall("place-move", 2);
    EXPECT_FALSE(placement.PutInPlace(reason));
    const std::vector<std::string> lines = placement.StateLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ">" + Path("a.prt") + "< is new");
    EXPECT_EQ(lines[1].rfind(">" + Path("n.prt") + "< has no file yet, its new file is kept as >" + Path(".n.prt."), 0),
              0u)
        << lines[1];

    const std::string logPath = Path("note.log");
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(log, 0);
    const int console = ::open("/dev/null", O_WRONLY);
    const int stdoutFd = ::dup(STDOUT_FILENO);
    ::dup2(console, STDOUT_FILENO);
    OrvSignalNote::SetLogFile(log);
    OrvSignalNote::Write(SIGTERM);
    OrvSignalNote::SetLogFile(-1);
    ::dup2(stdoutFd, STDOUT_FILENO);
    for (const int fd : {stdoutFd, console, log})
        ::close(fd);
    const std::string note = Read(logPath);
    EXPECT_NE(note.find(">" + Path("n.prt") + "< has no file yet, its new file is kept as"), std::string::npos) << note;
    EXPECT_EQ(note.find("n.prt< is old"), std::string::npos) << note;
}

// A new name made beside a file that stays counts among the files the run
// made once it is in; one a failed move leaves out is dropped, not kept, as
// it is never the only copy of anything.
TEST_F(OrvStagedPlacementTest, MadeFilesCountAmongTheRunsFilesAndAreNeverKept)
{
    Write(Path("a.jt"), "A");
    Write(Path("b.jt"), "B");
    ::chmod(Path("a.jt").c_str(), 0640);
    std::vector<std::string> lines;
    {
        OrvStagedPlacement placement(false);
        placement.AddMade(Path("a.jt"), Path("c.jt"), Path("a.jt"));
        placement.AddMade(Path("b.jt"), Path("d.jt"), Path("b.jt"));
        ASSERT_TRUE(placement.Check().empty());
        std::string reason;
        ASSERT_TRUE(placement.Stage(reason)) << reason;
        OrvSystemFault::FailNamedCall("place-move", 2);
        EXPECT_FALSE(placement.PutInPlace(reason));
        lines = placement.StateLines();
    }
    EXPECT_EQ(lines, std::vector<std::string>{">" + Path("c.jt") + "< is new"});
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.jt", "b.jt", "c.jt"}));
    struct stat st;
    ASSERT_EQ(::stat(Path("c.jt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(OrvRunMadeFiles::WasMade(Path("c.jt")));
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{Path("c.jt")});
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.jt", "b.jt"}));
}

// Where the places are results, a file the run made for itself that stands in
// one of them (the father of a rename pass) is a result once the moves begin:
// the next run finishes them, so a run that ends now keeps it. A placement
// whose first move fails put nothing in, and the file goes with the run again;
// elsewhere (a JT file the run rewrites) it stays the run's own.
TEST_F(OrvStagedPlacementTest, AFileTheRunMadeInAPlaceIsAResultOnceTheMovesBegin)
{
    struct Case
    {
        const char* what;
        bool fatherChanges; // the father has a new file too, which goes in after r.prt
        long failingMove;   // 0: none
        bool fatherStays;
        bool results = true;
    };
    const Case cases[] = {
        {"its place left as it is", false, 0, true},
        {"its place left as it is, the first move fails", false, 1, false},
        {"its own move fails after the first", true, 2, true},
        {"the first move fails", true, 1, false},
        {"the places are no results", false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrvSystemTestState::ResetStagedPlacement();
        std::filesystem::remove_all(mDir);
        Write(Path("r.prt"), "R");
        Write(Path("father.prt"), "F");
        Write(Path("new/r.prt"), "R'");
        Write(Path("new/father.prt"), c.fatherChanges ? "F'" : "F");
        OrvRunMadeFiles::Add(Path("father.prt"), OrvRunMadeFiles::Kind::RunFile);
        {
            OrvStagedPlacement placement(false);
            placement.Add(Path("new/r.prt"), Path("r.prt"));
            placement.Add(Path("new/father.prt"), Path("father.prt"));
            if (c.results)
                placement.PlacesAreResults();
            ASSERT_TRUE(placement.Check().empty());
            std::string reason;
            ASSERT_TRUE(placement.Stage(reason)) << reason;
            if (c.failingMove != 0)
                OrvSystemFault::FailNamedCall("place-move", c.failingMove);
            EXPECT_EQ(placement.PutInPlace(reason), c.failingMove == 0) << reason;
            OrvSystemTestState::ResetSystemFault();
        }
        const std::vector<std::string> removed = OrvRunMadeFiles::RemoveUnchanged();
        EXPECT_EQ(removed.empty(), c.fatherStays);
        EXPECT_EQ(std::filesystem::exists(Path("father.prt")), c.fatherStays);
        OrvStagedPlacement::EndRun(false);
    }
}

// A file two placements put in (a piece's result that the rename pass puts
// in again) is listed once, new or updated as it first went in; the signal
// handler does not list it again when it overtakes the note of its move.
TEST_F(OrvStagedPlacementTest, AFileTwoPlacementsPutInIsListedOnce)
{
    Write(Path("a.prt"), "A");
    Write(Path("new/a.prt"), "A'");
    Write(Path("new/c.prt"), "C");
    std::string reason;
    {
        OrvStagedPlacement first(false);
        first.Add(Path("new/a.prt"), Path("a.prt"));
        first.Add(Path("new/c.prt"), Path("c.prt"));
        ASSERT_TRUE(first.Check().empty());
        ASSERT_TRUE(first.Stage(reason)) << reason;
        ASSERT_TRUE(first.PutInPlace(reason)) << reason;
    }
    Write(Path("again/a.prt"), "A''");
    Write(Path("again/c.prt"), "C'");
    Write(Path("again/b.prt"), "B");
    OrvStagedPlacement second(false);
    second.Add(Path("again/b.prt"), Path("b.prt"));
    second.Add(Path("again/c.prt"), Path("c.prt"));
    second.Add(Path("again/a.prt"), Path("a.prt"));
    ASSERT_TRUE(second.Check().empty());
    ASSERT_TRUE(second.Stage(reason)) << reason;
    OrvSystemFault::FailNamedCall("place-move", 3);
    EXPECT_FALSE(second.PutInPlace(reason));
    const auto& placed = OrvStagedPlacement::GetPlacedFiles();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].path, Path("a.prt"));
    EXPECT_FALSE(placed[0].created);
    EXPECT_EQ(placed[1].path, Path("c.prt"));
    EXPECT_TRUE(placed[1].created);
    EXPECT_EQ(placed[2].path, Path("b.prt"));
    // a.prt went in right before a signal, which the placement had no time
    // to note: listed already, the handler leaves it out.
    ASSERT_NE(OrvStagedPlacement::SignalKept(2), nullptr);
    std::filesystem::rename(OrvStagedPlacement::SignalKept(2), Path("a.prt"));
    EXPECT_TRUE(OrvStagedPlacement::SignalPlaced(2));
    EXPECT_FALSE(OrvStagedPlacement::SignalUnlisted(2));
}

// Two places that are one file (a link to the other, the same name twice)
// would both go into it, one new file lost: refused, both named. The same
// file added twice is one file.
TEST_F(OrvStagedPlacementTest, TwoPlacesThatAreOneFileAreRefused)
{
    Write(Path("a.prt"), "A");
    std::filesystem::create_symlink("a.prt", Path("link.prt"));
    std::filesystem::create_symlink(".", Path("here"));
    Write(Path("new/x.prt"), "X");
    Write(Path("new/y.prt"), "Y");
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
        const char* secondSource;
    };
    const Case cases[] = {
        {"a link to the other", "a.prt", "link.prt", "new/y.prt"},
        {"the same name twice", "a.prt", "a.prt", "new/y.prt"},
        {"a new file through a linked folder", "c.prt", "here/c.prt", "new/y.prt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrvStagedPlacement placement(false);
        placement.Add(Path("new/x.prt"), Path(c.first));
        placement.Add(Path(c.secondSource), Path(c.second));
        const std::vector<std::string> refusals = placement.Check();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals.front(), "Cannot put >" + Path(c.first) + "< and >" + Path(c.second) +
                                        "< in place, they are one file and would take two new files");
    }
    OrvStagedPlacement twice(false);
    twice.Add(Path("new/x.prt"), Path("a.prt"));
    twice.Add(Path("new/x.prt"), Path("link.prt"));
    EXPECT_TRUE(twice.Check().empty());
    EXPECT_EQ(twice.Count(), 1u);
    std::string reason;
    ASSERT_TRUE(twice.Stage(reason)) << reason;
    ASSERT_TRUE(twice.PutInPlace(reason)) << reason;
    EXPECT_EQ(Read(Path("a.prt")), "X");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.prt")));
}

// The old files of a rename go once every new file is in, a place among
// them stays; a run file's new file goes with a move that failed (it is no
// product's only copy), and only the part's is kept for the next run.
TEST_F(OrvStagedPlacementTest, OldFilesGoAfterTheMovesAndRunFilesWithAFailure)
{
    MakeSwap();
    Write(Path("old.prt"), "O");
    // via.prt is the way the place link.prt reaches its file: no old file.
    Write(Path("store/l.prt"), "L");
    std::filesystem::create_symlink("store/l.prt", Path("via.prt"));
    std::filesystem::create_symlink("via.prt", Path("link.prt"));
    Write(Path("new/link.prt"), "L'");
    {
        OrvStagedPlacement placement(false);
        placement.Add(Path("new/a.prt"), Path("a.prt"));
        placement.Add(Path("new/link.prt"), Path("link.prt"));
        placement.AddObsolete(Path("old.prt"));
        placement.AddObsolete(Path("a.prt"));
        placement.AddObsolete(Path("via.prt"));
        ASSERT_TRUE(placement.Check().empty());
        std::string reason;
        ASSERT_TRUE(placement.Stage(reason)) << reason;
        ASSERT_TRUE(placement.PutInPlace(reason)) << reason;
    }
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.prt", "b.prt", "link.prt", "new", "store", "via.prt"}));
    EXPECT_EQ(Read(Path("a.prt")), "B'");
    EXPECT_EQ(Read(Path("link.prt")), "L'");

    Write(Path("new/.NXSIM1X1.log"), "clone log");
    Write(Path("new/c.prt"), "C");
    OrvStagedPlacement placement(false);
    placement.Add(Path("new/b.prt"), Path("b.prt"));
    placement.Add(Path("new/.NXSIM1X1.log"), Path(".NXSIM1X1.log"), std::string(), true);
    placement.Add(Path("new/c.prt"), Path("c.prt"));
    ASSERT_TRUE(placement.Check().empty());
    std::string reason;
    ASSERT_TRUE(placement.Stage(reason)) << reason;
    OrvSystemFault::FailNamedCall("place-move", 2);
    EXPECT_FALSE(placement.PutInPlace(reason));
    const std::vector<std::string> names = Names(mDir);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0].rfind(".c.prt.orvtmp_", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind(".orvplacement_", 0), 0u) << names[1];
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"a.prt", "b.prt", "link.prt", "new", "store", "via.prt"}));
    EXPECT_EQ(Read(Path("b.prt")), "A'");
}

// A linked place is written into the link's target; a replaced file keeps
// its mode, a new one takes the mode of the file it stands for.
TEST_F(OrvStagedPlacementTest, WritesIntoALinksTargetAndKeepsModes)
{
    Write(Path("store/asm.prt"), "old");
    ::chmod(Path("store/asm.prt").c_str(), 0600);
    std::filesystem::create_symlink("store/asm.prt", Path("asm.prt"));
    Write(Path("old.prt"), "x");
    ::chmod(Path("old.prt").c_str(), 0640);
    Write(Path("new/asm.prt"), "new");
    Write(Path("new/renamed.prt"), "x'");
    ::chmod(Path("new/renamed.prt").c_str(), 0644);
    OrvStagedPlacement placement(true);
    placement.Add(Path("new/asm.prt"), Path("asm.prt"));
    placement.Add(Path("new/renamed.prt"), Path("renamed.prt"), Path("old.prt"));
    ASSERT_TRUE(placement.Check().empty());
    std::string reason;
    ASSERT_TRUE(placement.Stage(reason)) << reason;
    ASSERT_TRUE(placement.PutInPlace(reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(Path("asm.prt")));
    EXPECT_EQ(Read(Path("store/asm.prt")), "new");
    struct stat st;
    ASSERT_EQ(::stat(Path("store/asm.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(Path("renamed.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another account's file is refused although its folder would take a new one.
TEST_F(OrvStagedPlacementTest, AnotherAccountsFileIsRefused)
{
    Write(Path("theirs.prt"), "T");
    Write(Path("new/theirs.prt"), "T'");
    ::chmod(mDir.c_str(), 0777);
    ::chmod(Path("new").c_str(), 0777);
    ::chmod(Path("new/theirs.prt").c_str(), 0644);
    const std::string dir = mDir;
    const asnobody::Outcome outcome = asnobody::Run(mDir,
                                                    [dir]
                                                    {
                                                        OrvStagedPlacement placement(false);
                                                        placement.Add(dir + "/new/theirs.prt", dir + "/theirs.prt");
                                                        return placement.Check().size() == 1;
                                                    });
    if (outcome == asnobody::Outcome::NotHere)
        GTEST_SKIP() << "needs root and the account nobody";
    EXPECT_EQ(outcome, asnobody::Outcome::Passed);
    EXPECT_EQ(Read(Path("theirs.prt")), "T");
}

// The signal handler's view: nothing while staging (staged files are
// removed then), each file's state once the moves have begun.
TEST_F(OrvStagedPlacementTest, SignalViewFollowsTheMoves)
{
    MakeSwap();
    OrvStagedPlacement placement(false);
    placement.Add(Path("new/a.prt"), Path("a.prt"));
    placement.Add(Path("new/b.prt"), Path("b.prt"));
    ASSERT_TRUE(placement.Check().empty());
    std::string reason;
    ASSERT_TRUE(placement.Stage(reason)) << reason;
    EXPECT_EQ(OrvStagedPlacement::SignalCount(), 0u);
    OrvStagedPlacement::RemoveStagedOnSignal();
    EXPECT_EQ(Names(mDir), (std::vector<std::string>{"a.prt", "b.prt", "new"}));

    OrvStagedPlacement again(false);
    again.Add(Path("new/a.prt"), Path("a.prt"));
    again.Add(Path("new/b.prt"), Path("b.prt"));
    ASSERT_TRUE(again.Check().empty());
    ASSERT_TRUE(again.Stage(reason)) << reason;
    OrvSystemFault::FailNamedCall("place-move", 2);
    EXPECT_FALSE(again.PutInPlace(reason));
    ASSERT_EQ(OrvStagedPlacement::SignalCount(), 2u);
    EXPECT_TRUE(OrvStagedPlacement::SignalPlaced(0));
    EXPECT_EQ(OrvStagedPlacement::SignalKept(0), nullptr);
    EXPECT_FALSE(OrvStagedPlacement::SignalPlaced(1));
    ASSERT_NE(OrvStagedPlacement::SignalKept(1), nullptr);
    // Once the moves have begun, a signal keeps what is not in place.
    OrvStagedPlacement::RemoveStagedOnSignal();
    EXPECT_EQ(Read(OrvStagedPlacement::SignalKept(1)), "A'");
    EXPECT_FALSE(OrvStagedPlacement::SignalUnlisted(1));
    // A move the placement had no time to note counts as what the folder
    // holds: in place, and missing from the list of placed files.
    std::filesystem::rename(OrvStagedPlacement::SignalKept(1), Path("b.prt"));
    EXPECT_TRUE(OrvStagedPlacement::SignalPlaced(1));
    EXPECT_EQ(OrvStagedPlacement::SignalKept(1), nullptr);
    EXPECT_TRUE(OrvStagedPlacement::SignalUnlisted(1));
    EXPECT_FALSE(OrvStagedPlacement::SignalCreated(1));
}

// The fault seam chooses a call by its name, whatever other calls come first.
TEST_F(OrvStagedPlacementTest, FaultSeamCountsNamedCalls)
{
    OrvSystemFault::FailNamedCall("place-move", 2);
    EXPECT_FALSE(OrvSystemFault::Fails("rename"));
    EXPECT_FALSE(OrvSystemFault::Fails("place-move"));
    EXPECT_FALSE(OrvSystemFault::Fails("rename"));
    EXPECT_TRUE(OrvSystemFault::Fails("place-move"));
    EXPECT_EQ(OrvSystemFault::FailedCall(), "place-move");
    EXPECT_FALSE(OrvSystemFault::Fails("place-move"));
}

} // namespace
