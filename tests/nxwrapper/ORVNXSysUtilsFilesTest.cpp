/*
 * Checks the path, listing, replace, move, clean-up and writing helpers against real files in
 * temporary folders. Path functions are tested as pure text through tables, the others by making
 * files with known content and modes, calling the helper and looking at the disk afterwards. Two
 * tests need a second process: one acts as another account, one lets a save be killed half-way.
 * Near the end, callbacks are installed that take the place of the disk for existence and size.
 */
#include "nxwrapper/ORVNXSysUtilsFiles.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "nxsim/PartFile.h"
#include "tests/common/AsNobody.h"
#include "nxsim/Simulator.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXSysUtilsFilesTest : public WrapperTest
{
};

TEST_F(ORVNXSysUtilsFilesTest, PathParts)
{
    // The directory keeps its trailing separator and the text as given, while the unique path
    // folds double separators, resolves "." and "..", and turns backslashes into slashes. A
    // separator only at the very start or at the end does not split: "/file" is all leaf with no
    // directory. The leading "//" of a server path survives the folding.
    struct Case
    {
        const char* path;
        const char* leaf;
        const char* directory;
        const char* unique;
    } cases[] = {
        {"/dir/", "/dir/", "/dir/", "/dir"},
        {"/file", "/file", "", "/file"},
        {"file", "file", "", "file"},
        {"", "", "", ""},
        {"/data//part.prt", "part.prt", "/data/", "/data/part.prt"},
        {"C:\\data\\\\part.prt", "part.prt", "C:\\data\\", "C:/data/part.prt"},
        {"/a/./b/../c/x.prt", "x.prt", "/a/./b/../c/", "/a/c/x.prt"},
        {"//server/share/./x", "x", "//server/share/./", "//server/share/x"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ORVNXSysUtils_GetFileName(c.path), c.leaf) << c.path;
        EXPECT_EQ(ORVNXSysUtils_GetDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(ORVNXSysUtils_GetUniquePath(c.path), c.unique) << c.path;
    }
    EXPECT_EQ(ORVNXSysUtils_GetPathSeparator(), "/");
    // A leading dot starts a name, not a suffix, so ".profile" stays whole.
    EXPECT_EQ(ORVNXSysUtils_GetBaseName(".profile", 0), ".profile");
    // Only the last suffix goes: "a.b.c" gives "a.b".
    EXPECT_EQ(ORVNXSysUtils_GetBaseName("/d/a.b.c", 1), "a.b");
    // The suffix is cut after the last dot of the whole text, even when that dot belongs to a
    // folder: "/d.x/file" gives "x/file". Callers that want the suffix of the leaf have to take
    // the file name first.
    EXPECT_EQ(ORVNXSysUtils_GetSuffix("/d.x/file"), "x/file");
    EXPECT_EQ(ORVNXSysUtils_GetSuffix("file"), "");
    // The root is kept, since stripping it would leave an empty path; elsewhere mixed slashes and
    // backslashes all go.
    EXPECT_EQ(ORVNXSysUtils_StripTrailingSeparators("/"), "/");
    EXPECT_EQ(ORVNXSysUtils_StripTrailingSeparators("a/\\/"), "a");
}

TEST_F(ORVNXSysUtilsFilesTest, CompareFileNames)
{
    // A bare name matches a full path by its leaf, but two paths with folders must agree in their
    // folders too.
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("/d/a.prt", "a.prt", 0), 1);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("/d/a.prt", "/e/a.prt", 0), 0);
    // Letter case counts, here in the folder.
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("/d/a.prt", "/D/a.prt", 0), 0);
    // Both sides are compared in a normalised form, so a doubled separator makes no difference.
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("/d//a.prt", "/d/a.prt", 0), 1);
    // With 1 as the last argument it is enough that one name ends with the other; with 0 the same
    // pair differs.
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("xa.prt", "a.prt", 1), 1);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("xa.prt", "a.prt", 0), 0);
    // Only one side with a folder: its file name as ORVNXSysUtils_GetFileName
    // gives it, which keeps a leading-only or trailing separator.
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("d\\a.prt", "a.prt", 0), 1);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("a.prt", "/a.prt", 0), 0);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("/a.prt", "/a.prt", 0), 1);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("d/", "d", 0), 0);
    EXPECT_EQ(ORVNXSysUtils_CompareFileNames("a.prt", "d/e/a.prt", 1), 1);
    for (const char* path : {"a/b", "a\\b", "/", "\\"})
        EXPECT_EQ(ORVNXSysUtils_HasPathSeparator(path), 1) << path;
    for (const char* path : {"", "a.prt"})
        EXPECT_EQ(ORVNXSysUtils_HasPathSeparator(path), 0) << path;
}

TEST_F(ORVNXSysUtilsFilesTest, FilesAndListings)
{
    nxwrappertest::TempDir dir;
    for (const char* name : {"b.prt", "a.prt", "c.txt"})
        nxwrappertest::WriteFile(dir / name, "12345");
    std::filesystem::create_directory(dir / "sub");
    std::vector<std::string> entries;
    // The count includes the sub folder, and the entries come back sorted with the folder's path
    // in front.
    EXPECT_EQ(ORVNXSysUtils_GetDirectoryContents(dir.path(), entries), 4);
    EXPECT_EQ(entries, (std::vector<std::string>{dir / "a.prt", dir / "b.prt", dir / "c.txt", dir / "sub"}));
    // Patterns are searched like regular expressions, not shell wildcards: ".prt$" finds the two
    // parts, while "*.prt" finds nothing. A lone "*" is the exception and lists all four entries,
    // as the empty pattern does.
    struct Case
    {
        const char* pattern;
        int count;
    } cases[] = {{"", 4}, {"*", 4}, {".prt$", 2}, {"*.prt", 0}};
    for (const Case& c : cases)
    {
        std::vector<std::string> matched;
        EXPECT_EQ(ORVNXSysUtils_GetDirectoryContentsByPattern(dir.path(), c.pattern, matched), c.count) << c.pattern;
    }
    EXPECT_EQ(ORVNXSysUtils_FileExists(dir / "a.prt"), 1);
    EXPECT_EQ(ORVNXSysUtils_FileExists(""), 0);
    EXPECT_EQ(ORVNXSysUtils_IsDirectory(dir / "sub/"), 1);
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(dir / "a.prt"), 5u);
    // A missing file gives size 0, so the size alone cannot tell it from an empty file.
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(dir / "none"), 0u);
    // Sizes beyond 4 GiB are not cut (a sparse file costs no disk).
    nxwrappertest::WriteFile(dir / "big.prt", "");
    std::filesystem::resize_file(dir / "big.prt", (5ULL << 30) + 7);
    // 5 GiB is 5368709120, plus 7 gives 5368709127. Held in 32 bits it would shrink to 1073741831.
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(dir / "big.prt"), (5ULL << 30) + 7);
    EXPECT_EQ(ORVNXSysUtils_GetFileSizeAsString(dir / "big.prt"), "5368709127");
    std::filesystem::remove(dir / "big.prt");
    // A move that changes only the case ends with the target name alone.
    ORVNXSysUtils_ORVMoveFile(dir / "a.prt", dir / "A.prt");
    EXPECT_EQ(ORVNXSysUtils_FileExists(dir / "A.prt"), 1);
    EXPECT_EQ(ORVNXSysUtils_FileExists(dir / "a.prt"), 0);
    ORVNXSysUtils_ORVCopyFile(dir / "A.prt", dir / "copy.prt");
    EXPECT_EQ(ORVNXSysUtils_FileExists(dir / "copy.prt"), 1);
    // An empty directory name deletes nothing (never the current directory).
    EXPECT_EQ(ORVNXSysUtils_CleanupDir(""), 0);
    // Clean-up deletes the files directly in the folder and leaves both the folder and its sub
    // folder standing.
    ORVNXSysUtils_CleanupDir(dir.path());
    entries.clear();
    ORVNXSysUtils_GetDirectoryContents(dir.path(), entries);
    EXPECT_EQ(entries, (std::vector<std::string>{dir / "sub"}));
}

// A save replaces the file in its place the way NX does: the file must not be
// read-only (through a link: its target) and must not be a folder.
TEST_F(ORVNXSysUtilsFilesTest, CanReplaceFileAsASaveDoes)
{
    namespace fs = std::filesystem;
    nxwrappertest::TempDir dir;
    nxwrappertest::WriteFile(dir / "open.prt", "x");
    nxwrappertest::WriteFile(dir / "locked.prt", "x");
    // The mode is replaced, not extended, so no write bit is left on the file.
    fs::permissions(dir / "locked.prt", fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink(dir / "locked.prt", dir / "to-locked.prt");
    fs::create_symlink(dir / "open.prt", dir / "to-open.prt");
    fs::create_directory(dir / "folder.prt");
    // A name that does not exist yet counts as replaceable. Links are judged by their target, so
    // the two links get different answers although both are links.
    struct Case
    {
        const char* name;
        const char* reason; // null: can be replaced
    } cases[] = {
        {"open.prt", nullptr},
        {"new.prt", nullptr},
        {"to-open.prt", nullptr},
        {"locked.prt", "the file is read-only"},
        {"to-locked.prt", "the file is read-only"},
        {"folder.prt", "it is a folder"},
    };
    for (const Case& c : cases)
    {
        std::string reason;
        EXPECT_EQ(ORVNXSysUtils_CanReplaceFile(dir / c.name, reason), c.reason == nullptr ? 1 : 0) << c.name;
        // On success the reason must stay empty, so a caller can show it without first asking for
        // the result.
        EXPECT_EQ(reason, c.reason == nullptr ? "" : c.reason) << c.name;
    }
    std::string reason;
    // The folder itself is missing, so the refusal concerns the place, not a file in it.
    EXPECT_EQ(ORVNXSysUtils_CanReplaceFile(dir / "no-folder/new.prt", reason), 0);
    EXPECT_NE(reason.find("takes no new file"), std::string::npos) << reason;
}

// Another account's part is read-only to this user, whatever its owner's write
// bit and the folder allow: NX would not save over it.
TEST_F(ORVNXSysUtilsFilesTest, AnotherAccountsFileIsReadOnly)
{
    nxwrappertest::TempDir dir;
    nxwrappertest::WriteFile(dir / "theirs.prt", "x");
    ::chmod((dir / "theirs.prt").c_str(), 0644);
    // The lambda does its checks as the other account and hands back one bool. Mode 0644 lets only
    // the owner write, so "theirs.prt" must be refused; "new.prt" must be accepted, which shows
    // that the folder is open to this account and the refusal comes from the file alone.
    const asnobody::Outcome outcome =
        asnobody::Run(dir.path(),
                      [&dir]
                      {
                          std::string theirs;
                          std::string fresh;
                          return ORVNXSysUtils_CanReplaceFile(dir / "theirs.prt", theirs) == 0 &&
                                 theirs == "the file is read-only" &&
                                 ORVNXSysUtils_CanReplaceFile(dir / "new.prt", fresh) == 1;
                      });
    // Without root or a usable account there is nothing to measure, so the test is skipped instead
    // of failing.
    if (outcome == asnobody::Outcome::NotHere)
        GTEST_SKIP() << "needs root and an account nobody that reaches " << dir.path();
    EXPECT_EQ(outcome, asnobody::Outcome::Passed);
}

// A file moved into another's place (a family part saved under a second name)
// keeps the replaced file's mode, and its group where the user may set it.
TEST_F(ORVNXSysUtilsFilesTest, MoveKeepsTheReplacedFilesModeAndGroup)
{
    nxwrappertest::TempDir dir;
    nxwrappertest::WriteFile(dir / "part.prt", "old");
    nxwrappertest::WriteFile(dir / "saved.prt", "new");
    ::chmod((dir / "part.prt").c_str(), 0640);
    ::chmod((dir / "saved.prt").c_str(), 0644);
    uid_t uid = 0;
    gid_t group = 0;
    // The order matters: chown runs only when the process is root, the ids were found and the
    // group differs from its own, since an equal group would prove nothing. The owner argument -1
    // leaves the owner as it is. Any other outcome drops just the group check at the end.
    const bool asRoot = ::geteuid() == 0 && asnobody::Ids(uid, group) && group != ::getegid() &&
                        ::chown((dir / "part.prt").c_str(), static_cast<uid_t>(-1), group) == 0;
    ORVNXSysUtils_ORVMoveFile(dir / "saved.prt", dir / "part.prt");
    struct stat st
    {
    };
    ASSERT_EQ(::stat((dir / "part.prt").c_str(), &st), 0);
    EXPECT_EQ(nxwrappertest::TempDir::ReadFile(dir / "part.prt"), "new");
    // The mask removes the file type bits. The moved file had 0644, so 0640 can only come from the
    // replaced one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (asRoot)
    {
        EXPECT_EQ(st.st_gid, group);
    }
}

// What a save killed half-way leaves beside the part goes; nothing else does,
// however much it looks alike.
TEST_F(ORVNXSysUtilsFilesTest, StaleSaveCopiesAndNothingElseAreRemoved)
{
    namespace fs = std::filesystem;
    nxwrappertest::TempDir dir;
    nxwrappertest::WriteFile(dir / "a.prt", "old\n");
    // The copy of a real save that ended by a kill, in a process of its own.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The fault is added in the child, whose memory is its own after the fork, so the parent's
    // simulator never sees it. If the save returns after all, the child exits normally and the
    // signal check below fails.
    if (pid == 0)
    {
        nxsim::Simulator::Get().AddFault("a.prt save-kills");
        std::string error;
        nxsim::WritePartFileAtomic(dir / "a.prt", std::string(1000, 'n'), error);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The copy's name is not known beforehand, so it is found as whatever lies beside the part.
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename() != "a.prt")
            copies.push_back(entry.path().filename().string());
    ASSERT_EQ(copies.size(), 1u);
    // The killed save had not touched the part itself: the new content was still in the copy.
    EXPECT_EQ(nxsimtest::ReadFile(dir / "a.prt"), "old\n");

    // Each name misses the pattern in one respect: five or seven characters at the end where six
    // are needed, an underscore among them, no leading dot, a suffix other than .prt, no part name
    // in front, or something after the end. The last two wrap a new-file name whose inner part is
    // wrong in the same ways.
    const char* kept[] = {".a.prt.nxsim-AbC12",
                          ".a.prt.nxsim-AbC1234",
                          ".a.prt.nxsim-AbC_23",
                          "a.prt.nxsim-AbC123",
                          ".a.txt.nxsim-AbC123",
                          "..nxsim-AbC123",
                          ".prt.nxsim-AbC123",
                          ".a.prt.nxsim-AbC123.bak",
                          "..a.txt.orvtmp_AbC123.nxsim-AbC123",
                          "..a.prt.orvtmp_AbC12.nxsim-AbC123"};
    for (const char* name : kept)
        nxwrappertest::WriteFile(dir / name, "keep");
    // The part's suffix is matched in upper case too.
    nxwrappertest::WriteFile(dir / ".B.PRT.nxsim-zz9Q0a", "stale");
    // A part made under the name of a new file beside its place.
    nxwrappertest::WriteFile(dir / "..ARR.prt.orvtmp_AbC123.nxsim-zz9Q0b", "stale");
    // A folder and a link bear matching names but must stay, because only regular files are
    // removed.
    fs::create_directory(dir / ".d.prt.nxsim-AbC123");
    fs::create_symlink(dir / "a.prt", dir / ".l.prt.nxsim-AbC123");
    std::vector<std::string> removed;
    ORVNXSysUtils_RemoveStaleSaveCopies(dir.path(), removed);
    // Names are reported without the folder and in byte order: a dot sorts before "B", and "B"
    // before the lower-case "a".
    EXPECT_EQ(removed, (std::vector<std::string>{"..ARR.prt.orvtmp_AbC123.nxsim-zz9Q0b", ".B.PRT.nxsim-zz9Q0a",
                                                 copies.front()}));
    for (const char* name : kept)
        EXPECT_EQ(nxsimtest::ReadFile(dir / name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(dir / ".d.prt.nxsim-AbC123"));
    EXPECT_TRUE(fs::is_symlink(dir / ".l.prt.nxsim-AbC123"));
    EXPECT_EQ(nxsimtest::ReadFile(dir / "a.prt"), "old\n");
    EXPECT_FALSE(fs::exists(dir / copies.front()));
}

// At file scope because the callback that counts has no captures and could not reach a local
// variable.
int g_existsCalls = 0;

TEST_F(ORVNXSysUtilsFilesTest, CallbacksAnswerFirst)
{
    g_existsCalls = 0;
    ORVNXSysUtils_SetFileExists(
        [](const char*)
        {
            ++g_existsCalls;
            return 1;
        });
    // More than 32 bits can hold, so the callback's answer must pass through uncut.
    ORVNXSysUtils_SetFileSize([](const char*) -> std::uint64_t { return (5ULL << 30) + 77; });
    EXPECT_EQ(ORVNXSysUtils_FileExists("/no/such/file"), 1);
    EXPECT_EQ(ORVNXSysUtils_GetFileSize("/no/such/file"), (5ULL << 30) + 77);
    // Still one call: asking for the size did not consult the existence callback.
    EXPECT_EQ(g_existsCalls, 1);
}

TEST_F(ORVNXSysUtilsFilesTest, WritersWriteTextLiterally)
{
    nxwrappertest::TempDir dir;
    FILE* file = ORVNXSysUtils_OpenFileForWriting(dir / "out.xml");
    ASSERT_NE(file, nullptr);
    // The text is data, not a format, so "%s" must arrive unchanged behind an indent of two
    // blanks.
    ORVNXSysUtils_WriteLine(file, "%s", 2);
    // CDATA lets the "<" stand in the element without being escaped.
    ORVNXSysUtils_WriteXMLElement(file, "t", "a<b", 1, 1);
    ORVNXSysUtils_CloseFile(file);
    // Closing a null file must be accepted.
    ORVNXSysUtils_CloseFile(nullptr);
    std::ifstream in(dir / "out.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "  %s\n <t><![CDATA[a<b]]></t>\n");
}

} // namespace
