/*
 * Runs the static functions of OrvFolderTools against real folders on disk and compares return
 * values, the resulting tree and the log text. The tests build small trees with Write, mkdir and
 * symlink below the fixture's folder, reached through Path, then look at what a call left behind.
 * Several use links to material outside the tree, to prove that it survives. Two things belong to
 * the whole process rather than to the fixture, the current directory and TMPDIR, so a test that
 * changes one has to put it back before it ends.
 */
#include "base/system/OrvFolderTools.h"

#include "OrvFileTestSupport.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvStringTools.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using orvtest::FileToolsTest;
using FO = OrvFolderTools;

// Adds nothing to the shared fixture; Path, Write, Read, Logged, mDir, mOptions and mHooks all
// come from the base class.
class OrvFolderToolsTest : public FileToolsTest
{
};

TEST_F(OrvFolderToolsTest, ScanDirPatternsAndKinds)
{
    // B.PRT shows that matching respects case, and c.prt_old has prt in the middle, which
    // separates an anchored pattern from a plain one.
    for (const char* name : {"b.prt", "a.prt", "B.PRT", "c.prt_old", "x.zip"})
        Write(Path(std::string("d/") + name), "x");
    ::mkdir(Path("d/sub.prt").c_str(), 0755);
    const std::string dir = Path("d");
    using L = std::list<std::string>;
    // One call of ScanDir: kind 1 lists files, 2 folders and 0 both. The expected names are in
    // listing order, so a wrong order fails as well as a wrong selection.
    struct Case
    {
        const char* pattern;
        int kind;
        L names;
    };
    // A trailing dollar ties the pattern to the end of the name, so "prt$" skips c.prt_old while
    // "prt" finds it. The dollar alone and the empty pattern let all names through, but a star
    // combined with a dollar matches nothing here.
    const Case cases[] = {
        {"prt$", 1, {"a.prt", "b.prt"}},
        {"prt$", 0, {"a.prt", "b.prt", "sub.prt"}},
        {"*.prt$", 1, {}},
        {"$", 1, {"B.PRT", "a.prt", "b.prt", "c.prt_old", "x.zip"}},
        {"", 2, {"sub.prt"}},
        {"*", 0, {"B.PRT", "a.prt", "b.prt", "c.prt_old", "sub.prt", "x.zip"}},
        {"prt", 1, {"a.prt", "b.prt", "c.prt_old"}},
        {"*.zip", 7, {"x.zip"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(FO::ScanDir(dir, c.pattern, c.kind, 1, nullptr), c.names);
    }
    // The fourth argument chooses the form of the result: 1 gives bare names, 0 puts the folder in
    // front.
    EXPECT_EQ(FO::ScanDir(dir, "zip$", 1, 0, nullptr), L{dir + "/x.zip"});
    // The folder is joined as it was passed in, so its own trailing slash stays and the result has
    // two.
    EXPECT_EQ(FO::ScanDir(dir + "/", "zip$", 1, 0, nullptr), L{dir + "//x.zip"});
    EXPECT_TRUE(FO::ScanDir(Path("missing"), "*", 0, 0, nullptr).empty());
}

TEST_F(OrvFolderToolsTest, ScanDirListsInByteOrder)
{
    // Names that agree in their first eight bytes or end there, bytes above
    // 127 and upper case: the listing must keep plain byte order.
    const std::vector<std::string> files = {
        "L0_10.prt",    "L0_1.prt",     "L0_2.prt", "L10_0.prt",    "abcdefgh",    "abcdefghi",
        "abcdefgh.prt", "abcdefgg.zzz", "abcdefg",  "ab",           "B.prt",       "a",
        "\xc3\xa4.prt", "z.prt",        "~x",       "0123456789ab", "0123456789aa"};
    for (const std::string& name : files)
        Write(Path("d/" + name), "x");
    for (const char* name : {"abcdefgh_dir", "L0_0"})
        ::mkdir(Path(std::string("d/") + name).c_str(), 0755);
    // With kind 0 the folders are mixed in among the files by name, not grouped. std::string
    // compares its bytes as unsigned values, which makes std::sort a fitting reference: L0_1.prt
    // comes before L0_10.prt because the dot is lower than the zero, and the name starting with
    // byte 0xc3 comes after ~x.
    std::vector<std::string> all = files;
    all.insert(all.end(), {"abcdefgh_dir", "L0_0"});
    std::sort(all.begin(), all.end());
    EXPECT_EQ(FO::ScanDir(Path("d"), "*", 0, 1, nullptr), std::list<std::string>(all.begin(), all.end()));
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(FO::ScanDir(Path("d"), "*", 1, 1, nullptr), std::list<std::string>(sorted.begin(), sorted.end()));
}

TEST_F(OrvFolderToolsTest, ListNamesGivesEveryEntryAsItIs)
{
    for (const char* name : {"b.prt", "A.PRT"})
        Write(Path(std::string("d/") + name), "x");
    ::mkdir(Path("d/sub").c_str(), 0755);
    // The link's target does not exist, so an implementation that looked through links would lose
    // this entry.
    std::filesystem::create_symlink(Path("d/gone"), Path("d/dangling"));
    // The old content shows that the vector is replaced, not appended to; the failing call below
    // has to empty it too.
    std::vector<std::string> names = {"left over"};
    ASSERT_TRUE(FO::ListNames(Path("d"), names));
    // Sorted here because the test does not count on an order from ListNames, unlike ScanDir.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.PRT", "b.prt", "dangling", "sub"}));
    EXPECT_FALSE(FO::ListNames(Path("no such folder"), names));
    EXPECT_TRUE(names.empty());
}

TEST_F(OrvFolderToolsTest, SubdirectoriesDepthFirst)
{
    for (const char* d : {"t/a/x", "t/a/y", "t/b"})
        ASSERT_EQ(FO::CreateDir(Path(d)), 1);
    Write(Path("t/file.txt"), "x");
    using L = std::list<std::string>;
    const std::string t = Path("t");
    // The second argument asks for the whole depth, the third for the starting folder itself as
    // the first entry. A parent comes directly before its own children.
    EXPECT_EQ(FO::GetSubdirectories(t, 0, 0, nullptr), (L{t + "/a", t + "/b"}));
    EXPECT_EQ(FO::GetSubdirectories(t, 1, 1, nullptr), (L{t, t + "/a", t + "/a/x", t + "/a/y", t + "/b"}));
    // Given a file, the search starts in the folder that holds it. That folder keeps its trailing
    // slash, hence the double slashes in the entries below it.
    EXPECT_EQ(FO::GetSubdirectories(t + "/file.txt", 0, 1, nullptr), (L{t + "/", t + "//a", t + "//b"}));
    // A link back up the tree is listed, not followed for ever.
    ::symlink(t.c_str(), Path("t/b/loop").c_str());
    // The five are a, a/x, a/y, b and b/loop; entering the link would add a and b again beneath
    // it.
    EXPECT_EQ(FO::GetSubdirectories(t, 1, 0, nullptr).size(), 5u);
    // The pattern is matched against the full path, so one entry for a also lets through a/x and
    // a/y, while b and the link below it drop out.
    std::vector<OrvMatchPattern> onlyA = {{"*/t/a*", static_cast<string_match_type>(5), 0}};
    EXPECT_EQ(FO::GetSubdirectories(t, 1, 0, &onlyA), (L{t + "/a", t + "/a/x", t + "/a/y"}));
    EXPECT_TRUE(FO::GetSubdirectories(Path("missing"), 1, 0, nullptr).empty());
    EXPECT_TRUE(Logged("OrvFolderTools::GetSubdirectories - wrong input " + Path("missing")));

    // A bare file name lies in the current folder, not below the root.
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(t.c_str()), 0);
    // The old directory is restored before anything is asserted, since an ASSERT leaves the
    // function at once and would strand later tests in this tree.
    const L beside = FO::GetSubdirectories("file.txt", 1, 1, nullptr);
    ::chdir(old);
    std::free(old);
    ASSERT_EQ(beside.size(), 6u); // itself and the five below, the link among them
    // Compared by identity, because the current directory may be spelled differently from Path
    // when links lie on the way. The check runs after the change back, so the entry has to be
    // valid from another directory.
    EXPECT_TRUE(std::filesystem::equivalent(beside.front(), t)) << beside.front();
}

TEST_F(OrvFolderToolsTest, CreateAndEnsure)
{
    // CreateDir returns 1 on success, makes missing parents and accepts a folder that already
    // exists. A name without any delimiter is refused with 0.
    EXPECT_EQ(FO::CreateDir(Path("a/b/c")), 1);
    EXPECT_EQ(FO::IsDir(Path("a/b/c")), 1);
    EXPECT_EQ(FO::CreateDir(Path("a/b/c")), 1);
    EXPECT_EQ(FO::CreateDir("nodelimiter"), 0);
    EXPECT_EQ(FO::CreateDir(Path("t/")), 1);

    Write(Path("e/old.txt"), "x");
    // EnsureDir reports success as 0, the reverse of CreateDir. The second argument asks for the
    // folder to be emptied.
    EXPECT_EQ(FO::EnsureDir(Path("e"), 1), 0);
    EXPECT_TRUE(FO::ScanDir(Path("e"), "*", 0, 0, nullptr).empty());
    mOptions->SetBool("KeepBatchConversionTmpDir", true);
    Write(Path("e/old.txt"), "x");
    // With the keep option set the call still succeeds, but the old content stays, so a caller
    // cannot count on an empty folder.
    EXPECT_EQ(FO::EnsureDir(Path("e"), 1), 0);
    EXPECT_TRUE(Exists(Path("e/old.txt")));
}

// A complete directory takes the place of another; the other is kept, and a
// link in the place is left alone.
TEST_F(OrvFolderToolsTest, SwapInDirKeepsWhatWasThere)
{
    std::string kept;
    Write(Path("fresh/a.txt"), "new");
    // Nothing was at the target, so there is nothing to keep and the last argument stays empty.
    EXPECT_EQ(FO::SwapInDir(Path("fresh"), Path("target"), "target_kept", kept), 0);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(Exists(Path("target/a.txt")));
    EXPECT_FALSE(Exists(Path("fresh")));

    Write(Path("fresh/b.txt"), "newer");
    EXPECT_EQ(FO::SwapInDir(Path("fresh"), Path("target"), "target_kept", kept), 0);
    EXPECT_TRUE(Exists(Path("target/b.txt")));
    EXPECT_FALSE(Exists(Path("target/a.txt")));
    ASSERT_FALSE(kept.empty());
    // The replaced folder lands beside the target under the given name plus an underscore and a
    // further part. The full path comes back in kept, the only way for a caller to find it.
    EXPECT_EQ(kept.rfind(Path("target_kept_"), 0), 0u) << kept;
    EXPECT_TRUE(Exists(kept + "/a.txt"));
    EXPECT_FALSE(Exists(Path("fresh")));

    Write(Path("fresh/c.txt"), "c");
    Write(Path("elsewhere/keep.txt"), "k");
    std::filesystem::create_directory_symlink(Path("elsewhere"), Path("link"));
    // The refusal returns 1 and leaves the fresh folder where it was, so the caller still owns
    // complete data.
    EXPECT_EQ(FO::SwapInDir(Path("fresh"), Path("link"), "link_kept", kept), 1);
    EXPECT_TRUE(Exists(Path("elsewhere/keep.txt")));
    EXPECT_TRUE(Exists(Path("fresh/c.txt")));
}

TEST_F(OrvFolderToolsTest, TreeRemovalStaysInsideTheTree)
{
    Write(Path("outside/precious.txt"), "keep me");
    Write(Path("tree/a.txt"), "x");
    Write(Path("tree/sub/b.txt"), "x");
    Write(Path("tree/sub/ro.txt"), "x");
    ::chmod(Path("tree/sub/ro.txt").c_str(), 0444);
    ::symlink(Path("outside").c_str(), Path("tree/link").c_str());
    ::symlink(Path("outside").c_str(), Path("tree/sub/link2").c_str());
    // Links sit both at the top and one level down, so the recursion is tested as well as the
    // first level. The read-only file must not stop the removal.
    EXPECT_EQ(FO::RemoveDirRec(Path("tree")), 0);
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(Read(Path("outside/precious.txt")), "keep me");

    // The plain removal does not follow links either.
    Write(Path("tree2/a.txt"), "x");
    ::symlink(Path("outside").c_str(), Path("tree2/link").c_str());
    FO::RemoveDir(Path("tree2"), 0);
    EXPECT_FALSE(Exists(Path("tree2")));
    EXPECT_EQ(Read(Path("outside/precious.txt")), "keep me");

    // A tree reached through a link: only the link goes.
    ::symlink(Path("outside").c_str(), Path("alias").c_str());
    EXPECT_EQ(FO::RemoveDirRec(Path("alias")), 0);
    EXPECT_FALSE(Exists(Path("alias")));
    EXPECT_EQ(Read(Path("outside/precious.txt")), "keep me");

    EXPECT_EQ(FO::RemoveDirRec(Path("outside/precious.txt")), 1);
    EXPECT_TRUE(Logged("Called RemoveDirRec for non-directory >" + Path("outside/precious.txt") + "<"));
}

TEST_F(OrvFolderToolsTest, CdaLibraryDirectoryIsOnlyEverOurOwn)
{
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate the pointer from getenv. Afterwards oldTmp
    // serves only to tell an unset variable from an empty one when the value is restored.
    const std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", mDir.c_str(), 1);
    FO::CreateCDALibDir();
    // The variable holds the bare folder name, not a path; it has to be combined with TMPDIR. The
    // copy keeps the name usable after the removal.
    const std::string name = std::getenv("ORV_CDA_LIB");
    EXPECT_EQ(name.rfind("cdalib_", 0), 0u);
    EXPECT_TRUE(FO::IsDir(Path(name)));
    FO::RemoveCDALibDir();
    EXPECT_FALSE(Exists(Path(name)));

    // A link prepared under the foreseeable name is neither used nor followed.
    Write(Path("elsewhere/keep.txt"), "x");
    ::symlink(Path("elsewhere").c_str(), Path(name).c_str());
    // This relies on the name being the same for a second call in one process. The link occupies
    // it, so creation has to throw instead of using the folder behind the link.
    EXPECT_THROW(FO::CreateCDALibDir(), OrvError);
    FO::RemoveCDALibDir();
    EXPECT_EQ(Read(Path("elsewhere/keep.txt")), "x");

    // A temporary folder that cannot be made is named as it is, without a trailing delimiter.
    Write(Path("file"), "x");
    ::setenv("TMPDIR", Path("file/tmp").c_str(), 1);
    // Cleared so that the record can only come from the next call. That call fails because the
    // parent of the wanted folder is a regular file.
    ClearLog();
    EXPECT_THROW(FO::CreateCDALibDir(), OrvError);
    EXPECT_TRUE(mHooks->HasRecord("Cannot create directory " + Path("file/tmp"), "")) << Log();
    if (oldTmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(OrvFolderToolsTest, TreeRemovalCountsAndKeepSettings)
{
    // Starting at 100 gives all names three digits, so name order equals number order. In that
    // order f124 is the 25th file and gets a progress line, while f125, the 26th, gets none.
    for (int i = 0; i < 30; ++i)
        Write(Path("t/f" + std::to_string(100 + i)), "x");
    FO::RemoveDirRec(Path("t"));
    EXPECT_TRUE(Logged("Deleting file >f124<                    from temporary directory"));
    EXPECT_FALSE(Logged(">f125<"));

    // Keeping the directories still deletes the files.
    mOptions->SetBool("KeepBatchConversionTmpDir", true);
    Write(Path("k/sub/f"), "x");
    FO::RemoveDirRec(Path("k"));
    // Weaker than what EnsureDir does under the same option: there the files stay too, here only
    // the folders do.
    EXPECT_TRUE(FO::IsDir(Path("k/sub")));
    EXPECT_FALSE(Exists(Path("k/sub/f")));
}

TEST_F(OrvFolderToolsTest, PathRelations)
{
    // The first argument is the parent, and a path counts as lying below itself. Whole components
    // are compared, so /w/ab is not below /w/a although the text begins the same.
    EXPECT_EQ(FO::IsSubPath("/w/a", "/w/a"), 1);
    EXPECT_EQ(FO::IsSubPath("/w/a", "/w/a/x/y"), 1);
    EXPECT_EQ(FO::IsSubPath("/w/a", "/w/ab"), 0);
    EXPECT_EQ(FO::IsSubPath("", "/w"), 0);
    // Resolved fully before the components are compared.
    EXPECT_EQ(FO::IsSubPath("./w/a", "./w/a/../../etc"), 0);
    // Resolves to w/b, which has left w/a even though the text starts inside it.
    EXPECT_EQ(FO::IsSubPath("w/a", "./w/a/x/../../b"), 0);
    EXPECT_EQ(FO::IsSubPath("/w/a", "/w/a//x/./../../b"), 0);
    EXPECT_EQ(FO::IsSubPath("./w/a", "w//a/./x"), 1);
    // An absolute and a relative path are never related here; the current directory is not brought
    // in to decide.
    EXPECT_EQ(FO::IsSubPath("/w/a", "w/a/x"), 0);

    struct Step
    {
        const char* path;
        int levels;
        const char* result;
    };
    ::mkdir(Path("s").c_str(), 0755);
    // The last component is kept and the folders before it are dropped: C:/a/b/c.prt one level up
    // is C:/a/c.prt. After a trailing slash the last component is empty, so C:/a/b/ becomes C:/a/.
    // The drive cannot be dropped, and mixed delimiters or too few folders give an empty string.
    const Step steps[] = {
        {"C:/a/b/c.prt", 1, "C:/a/c.prt"},
        {"C:/a/b/", 1, "C:/a/"},
        {"C:/a.prt", 1, ""},
        {"/x/y/z", 1, "/x/z"},
        {"a\\b\\c", 1, "a\\c"},
        {"a/b/c", 1, "a/c"},
        {"C:/a/b/c.prt", 0, "C:/a/b/c.prt"},
        {"a/b\\c", 1, ""},
        {"abc", 1, ""},
    };
    for (const Step& s : steps)
        EXPECT_EQ(FO::StepUpPath(s.path, s.levels, ""), s.result) << s.path;
    // The folder s exists, so the path is taken as a folder as a whole and its name is dropped,
    // where a path such as /x/y/z keeps its last part.
    EXPECT_EQ(FO::StepUpPath(Path("s"), 1, ""), mDir + "/");
    // A third argument that does not occur in the path leaves the path unchanged.
    EXPECT_EQ(FO::StepUpPath("/x/y/z", 1, "nothere"), "/x/y/z");
    EXPECT_TRUE(Logged("Cannot step up 1 levels in path >C:/a.prt<"));

    struct Relative
    {
        const char* target;
        const char* base;
        const char* result;
    };
    // Results end in a slash, even for equal paths. In the pair asm and asm_parts the common text
    // reaches into a component, so the split must fall back to /w and give ../asm/. A relative or
    // empty target has no answer and gives an empty string.
    const Relative relatives[] = {
        {"/w/a", "/w/a", "./"},
        {"/w/a/x", "/w/a", "./x/"},
        {"/w/a", "/w/a/x", "../"},
        {"/w/parts", "/w/out", "../parts/"},
        {"/w/asm", "/w/asm_parts", "../asm/"},
        {"rel/a", "/w/a", ""},
        {"", "/w", ""},
    };
    for (const Relative& r : relatives)
        EXPECT_EQ(FO::GetRelativePath(r.target, r.base), r.result) << r.target << " from " << r.base;

    EXPECT_EQ(FO::GetDrive("C:/x"), "C:");
    EXPECT_EQ(FO::GetDrive("/x"), "<unknown drive>");
    EXPECT_EQ(FO::IsLocalPath(mDir), 1);
    // The path need not exist yet, so a target can be asked about before it is created.
    EXPECT_EQ(FO::IsLocalPath(Path("not/yet/there")), 1);
}

TEST_F(OrvFolderToolsTest, WorkingDirectories)
{
    Write(Path("in/asm.prt"), "x");
    EXPECT_EQ(FO::FileDirOf(Path("in/asm.prt"), true), Path("in/"));
    // Backslashes count as delimiters and come out as forward slashes.
    EXPECT_EQ(FO::FileDirOf("out\\result.qln", false), "out/");
    EXPECT_EQ(FO::FileDirOf(Path("in/"), true), Path("in//"));
    // The last component is cut off even though it is an existing folder here; only the text
    // decides.
    EXPECT_EQ(FO::FileDirOf(Path("in"), false), mDir + "/");
    EXPECT_EQ(FO::FileDirOf("bare.prt", true), FO::GetCurrentDir() + "/");

    // ChangeDir returns 0 on success and 1 for a file or a missing path. The checks in between are
    // EXPECTs, so the change back at the end is reached even when one of them fails.
    const std::string old = FO::GetCurrentDir();
    EXPECT_EQ(FO::ChangeDir(Path("in")), 0);
    EXPECT_EQ(FO::GetCurrentDir(), Path("in"));
    EXPECT_EQ(FO::ChangeDir(Path("in/asm.prt")), 1);
    EXPECT_EQ(FO::ChangeDir(Path("missing")), 1);
    EXPECT_TRUE(Logged("Cannot change to non-existing >" + Path("missing") + "<"));
    ASSERT_EQ(FO::ChangeDir(old), 0);
}

TEST_F(OrvFolderToolsTest, CopyToDirListProgressAndChecks)
{
    for (int i = 1; i <= 10; ++i)
        Write(Path("src/f" + std::to_string(i) + ".txt"), "x");
    Write(Path("src/run.log"), "log");
    // Byte order puts f10.txt right after f1.txt, so f9.txt is the tenth of eleven files and
    // run.log the last. That is where the [10|11] in the log comes from.
    std::list<std::string> files = FO::ScanDir(Path("src"), "*", 1, 1, nullptr);
    std::list<std::string> written = FO::CopyToDirList(Path("src"), Path("dst"), "lbl", 0, files, 0);
    EXPECT_EQ(written.size(), 11u);
    EXPECT_EQ(Read(Path("dst/f1.txt")), "x");
    // A log file is announced by a neutral text instead of its name.
    EXPECT_TRUE(Logged("Start    to copy >lbl/a logfile<"));
    EXPECT_TRUE(Logged("[10|11] Start    to copy >lbl/f9.txt<"));

    // Two sources of one name: the later is not allowed to replace the earlier.
    Write(Path("other/f1.txt"), "other");
    // The last argument 1 moves instead of copying, so the first source is gone afterwards. The
    // second is refused and has to stay where it was, or its content would be lost. Full paths are
    // accepted in the list as well as names relative to the source folder.
    FO::CopyToDirList(Path("src"), Path("dst2"), "", 0, {Path("src/f1.txt"), Path("other/f1.txt")}, 1);
    EXPECT_EQ(Read(Path("dst2/f1.txt")), "x");
    EXPECT_EQ(Read(Path("other/f1.txt")), "other");
    EXPECT_FALSE(Exists(Path("src/f1.txt")));

    // An empty list still creates the target folder.
    EXPECT_TRUE(FO::CopyToDirList(Path("src"), Path("dst3"), "", 0, {}, 0).empty());
    EXPECT_TRUE(FO::IsDir(Path("dst3")));
    EXPECT_THROW(FO::CopyToDirList(Path("src"), Path("dst4"), "", 0, {"missing.txt"}, 0), OrvError);
}

TEST_F(OrvFolderToolsTest, CopyDirRecNeverClearsItsOwnSource)
{
    Write(Path("tree/a.prt"), "a");
    Write(Path("tree/b.txt"), "b");
    Write(Path("tree/sub.prt/c.prt"), "c");
    Write(Path("tree/other/d.prt"), "d");
    // The pattern selects folders as well as files: sub.prt is entered because its own name
    // matches, while other/d.prt is left out because "other" does not.
    std::list<std::string> copied = FO::CopyDirRec(Path("tree"), Path("copy"), "", 0, "prt$", 0, 0);
    EXPECT_EQ(copied, (std::list<std::string>{Path("copy/a.prt"), Path("copy/sub.prt/c.prt")}));

    // Remove-first clears a target of its own, never one that holds the source.
    Write(Path("copy/stale.prt"), "stale");
    FO::CopyDirRec(Path("tree"), Path("copy"), "", 1, "*", 0, 1);
    EXPECT_FALSE(Exists(Path("copy/stale.prt")));
    // The target holds the source, so clearing it first would destroy the files about to be
    // copied. The request is passed over and the copy adds d.prt beside a.prt.
    FO::CopyDirRec(Path("tree/other"), Path("tree"), "", 1, "*", 0, 0);
    EXPECT_EQ(Read(Path("tree/a.prt")), "a");
    EXPECT_EQ(Read(Path("tree/d.prt")), "d");
    FO::CopyDirRec(Path("tree"), Path("tree"), "", 1, "*", 1, 0);
    EXPECT_EQ(Read(Path("tree/sub.prt/c.prt")), "c");

    // A target inside the source is not copied into itself again.
    std::list<std::string> nested = FO::CopyDirRec(Path("tree"), Path("tree/backup"), "", 0, "*", 0, 0);
    // Both depths matter: backup is a direct child of the source, while deep lies a level further
    // down and is met only after the walk has entered other.
    EXPECT_TRUE(Exists(Path("tree/backup/other/d.prt")));
    EXPECT_FALSE(Exists(Path("tree/backup/backup")));
    FO::CopyDirRec(Path("tree"), Path("tree/other/deep"), "", 0, "*", 0, 0);
    EXPECT_TRUE(Exists(Path("tree/other/deep/other/d.prt")));
    EXPECT_FALSE(Exists(Path("tree/other/deep/other/deep")));

    // A link back up the tree ends the walk.
    ::symlink(Path("tree").c_str(), Path("tree/sub.prt/up").c_str());
    FO::CopyDirRec(Path("tree"), Path("copy2"), "", 0, "*", 0, 0);
    EXPECT_TRUE(Exists(Path("copy2/sub.prt/c.prt")));
}

// A copy out of a folder that goes afterwards hands its files over: the
// targets are the source files themselves, and the log reads as for a copy.
TEST_F(OrvFolderToolsTest, CopyDirRecHandsOverWhenTheSourceIsDropped)
{
    Write(Path("rdir/a.prt"), "a");
    Write(Path("rdir/sub/b.prt"), "b");
    // An older file already has this name in the target, so the handover must also replace.
    Write(Path("root/a.prt"), "old");
    struct stat before;
    ASSERT_EQ(::stat(Path("rdir/a.prt").c_str(), &before), 0);
    const std::list<std::string> copied = FO::CopyDirRec(Path("rdir"), Path("root"), "", 0, "*", 0, 0, true);
    EXPECT_EQ(copied, (std::list<std::string>{Path("root/a.prt"), Path("root/sub/b.prt")}));
    struct stat after;
    ASSERT_EQ(::stat(Path("root/a.prt").c_str(), &after), 0);
    // The same inode proves that the file itself was moved; a copy would have the right content
    // but another inode.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(Path("root/sub/b.prt")), "b");
    EXPECT_FALSE(Exists(Path("rdir/a.prt")));
    // The count covers one folder at a time: two files are handed over, but rdir itself holds only
    // one.
    EXPECT_TRUE(Logged("[1|1] Start    to copy >a.prt<"));

    // Folders kept for a look afterwards are never asked to drop their files.
    EXPECT_TRUE(FO::RemovesDirs());
    SetSwitches("KeepEverything");
    EXPECT_FALSE(FO::RemovesDirs());
}

TEST_F(OrvFolderToolsTest, DirectoryDump)
{
    Write(Path("tmp_d/a_jt.prt"), "123");
    Write(Path("tmp_d/b.prt"), "1234");
    Write(Path("tmp_d/c.CATPart"), "1");
    Write(Path("tmp_d/d.prt"), "12");
    ::mkdir(Path("tmp_d/sub").c_str(), 0755);
    Write(Path("tmp_d/sub/inner.jt"), "12345");
    const std::string d = Path("tmp_d");

    EXPECT_EQ(FO::DumpDir(d, "*", 0, 0, 0, 0, 2), "a_jt.prt");
    const std::string log = Log();
    EXPECT_NE(log.find("  [OMIT-IN-DIFF] Start    dumping the contents of    >" + d + "<\n"), std::string::npos);
    EXPECT_LT(log.find("  sub\n"), log.find("  d.prt\n"));
    EXPECT_LT(log.find("  b.prt\n"), log.find("  a_jt.prt\n"));
    // A name ending in _jt.prt is counted apart, which leaves b.prt and d.prt for the plain count.
    EXPECT_NE(log.find("    2 prts       \n"), std::string::npos);
    EXPECT_NE(log.find("    1 _jt.prt    \n"), std::string::npos);
    // The space after the word limits the check to a count line, as the listed name c.CATPart is
    // followed by a line end.
    EXPECT_EQ(log.find("CATPart "), std::string::npos);
    EXPECT_EQ(log.find("inner.jt"), std::string::npos);

    ClearLog();
    FO::DumpDir(d, "prt", 1, 1, 0, 1, 0);
    EXPECT_TRUE(Logged("  [pattern = >prt<]"));
    EXPECT_TRUE(Logged("] [          4] " + d + "/b.prt\n"));
    // The plain count adds 4 and 2 bytes for b.prt and d.prt. The total of 9 also includes the 3
    // bytes of a_jt.prt, but not c.CATPart, which does not match the pattern.
    EXPECT_TRUE(Logged("  2 prts         with [          6] Bytes\n"));
    EXPECT_TRUE(Logged("                      [          9] Bytes TOTAL\n"));

    ClearLog();
    FO::DumpDir(d, "*", 0, 1, 0, 1, 0);
    // When the dump goes into subfolders, the content of a folder is written before the folder's
    // own line.
    EXPECT_LT(Log().find("inner.jt"), Log().find("] [      <dir>] sub\n"));

    // The newest entry, with full-resolution times.
    Write(Path("n/old.txt"), "x");
    ::usleep(20000);
    // The two files are only about 20 milliseconds apart and usually fall in the same second, so
    // whole seconds would not tell them apart. Here the result is a full path, where DumpDir gives
    // a bare name.
    Write(Path("n/new.txt"), "x");
    EXPECT_EQ(FO::DumpDirContents(Path("n"), ""), Path("n/new.txt"));
}

TEST_F(OrvFolderToolsTest, DumpLimit)
{
    // One file over the limit of 2500: the dump is declined with an empty result and a log line
    // giving the count. After one file is deleted the folder holds exactly 2500, which is still
    // dumped.
    for (int i = 0; i < 2501; ++i)
        Write(Path("big/f" + std::to_string(i)), "");
    EXPECT_EQ(FO::DumpDir(Path("big"), "*", 0, 0, 0, 0, 0), "");
    EXPECT_TRUE(Logged(" contains more than 2500 files (2501), do not dump it unless"));
    ::unlink(Path("big/f0").c_str());
    EXPECT_EQ(FO::DumpDir(Path("big"), "*", 0, 0, 0, 0, 0), "f1");
}
} // namespace
