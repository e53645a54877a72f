/*
 * Checks the file tools from splitting names to locking, copying, renaming, reading and writing
 * files. Tests on the shared fixture work in a scratch directory, run an operation and then read
 * the disk back. Several operations report failure by a log line and not by a return value, so the
 * captured log is part of the result. Options and the working directory are set through the
 * fixture's hooks before the call that needs them, and a test that injects a fault resets it
 * itself.
 */
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvStatCache.h"

#include "OrvFileTestSupport.h"
#include "base/system/OrvFilePort.h"
#include "base/strings/OrvError.h"
#include "base/system/OrvBinaryString.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvFolderTools.h"

#include <fcntl.h>
#include <list>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/OrvSystemTestState.h"

namespace
{
using orvtest::FileToolsTest;
using FT = OrvFileTools;

// ---------------------------------------------------------------------------
// Path-name parts: the rows of the edge table in their Linux form (the written
// delimiter '/' where the table shows '\', and '\' where it shows '/').

TEST(OrvFileToolsPathTest, PathPartsTable)
{
    struct Case
    {
        const char* path;
        const char* strip;
        const char* extract;
        const char* fileName;
        const char* baseName;
        const char* dirPath;
        const char* lastComponent;
    };
    // StripPath cuts behind the last delimiter of either kind: C:/dir\file.prt gives file.prt
    // there, but dir\file.prt from GetFileName. GetLastPathComponent splits at slashes alone and
    // leaves C:\dir\file.prt whole. A delimiter at the very start does not separate a folder, so
    // /file.prt has an empty one. A doubled slash before the name shrinks to one in the folder.
    const Case cases[] = {
        {"C:/dir/file.prt", "file.prt", "file.prt", "file.prt", "file", "C:/dir/", "file.prt"},
        {"C:\\dir\\file.prt", "file.prt", "file.prt", "file.prt", "file", "C:\\dir\\", "C:\\dir\\file.prt"},
        {"C:/dir\\file.prt", "file.prt", "dir\\file.prt", "dir\\file.prt", "dir\\file", "C:/", "dir\\file.prt"},
        {"C:\\dir/file.prt", "file.prt", "file.prt", "file.prt", "file", "C:\\dir/", "file.prt"},
        {"C:/dir/", "", "", "C:/dir/", "C:/dir/", "C:/dir/", "dir"},
        {"dir\\sub/", "", "sub/", "sub/", "sub/", "dir\\sub/", "dir\\sub/"},
        {"file.prt", "file.prt", "", "file.prt", "file", "", "file.prt"},
        {"/file.prt", "file.prt", "", "/file.prt", "/file", "", "/file.prt"},
        {"\\file.prt", "file.prt", "", "\\file.prt", "\\file", "", "\\file.prt"},
        {".hidden", ".hidden", "", ".hidden", ".hidden", "", ".hidden"},
        {"C:/dir.x/", "", "", "C:/dir.x/", "C:/dir.x/", "C:/dir.x/", "dir.x"},
        {"", "", "", "", "", "", ""},
        {"C:/dir//file.prt", "file.prt", "file.prt", "file.prt", "file", "C:/dir/", "file.prt"},
        {"//srv/share/a.b.c", "a.b.c", "a.b.c", "a.b.c", "a.b", "//srv/share/", "a.b.c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FT::StripPath(c.path), c.strip);
        EXPECT_EQ(FT::ExtractFileName(c.path), c.extract);
        EXPECT_EQ(FT::GetFileName(c.path), c.fileName);
        EXPECT_EQ(FT::GetBaseName(c.path), c.baseName);
        EXPECT_EQ(FT::GetDirPath(c.path), c.dirPath);
        EXPECT_EQ(FT::GetDirectory(c.path), c.dirPath);
        EXPECT_EQ(FT::GetLastPathComponent(c.path), c.lastComponent);
    }
    // C:/dir/ gives dir in the table, but behind a doubled slash no component is found and the
    // path comes back whole.
    EXPECT_EQ(FT::GetLastPathComponent("C:/dir//"), "C:/dir//");

    // The result adds up like bits: 1 for the same folder, 2 for the same name, 3 for both, with
    // case ignored. Paths without a folder give 0 even when they are equal.
    EXPECT_EQ(FT::ComparePaths("C:/a/x.prt", "C:/a/y.prt"), 1);
    EXPECT_EQ(FT::ComparePaths("C:/a/x.prt", "C:/b/x.prt"), 2);
    EXPECT_EQ(FT::ComparePaths("C:/a/x.prt", "c:/A/X.prt"), 3);
    EXPECT_EQ(FT::ComparePaths("x.prt", "x.prt"), 0);
}

TEST(OrvFileToolsPathTest, ExtensionsTable)
{
    struct Case
    {
        const char* path;
        const char* removed;
        const char* extension;
    };
    // A dot counts only in the last component, whichever delimiter ends the one before.
    const Case cases[] = {
        {"C:/w/part.prt", "C:/w/part", "prt"},
        {"C:/w.d/part", "C:/w.d/part", ""},
        {".cfg", ".cfg", "cfg"},
        {"a.b.c", "a.b", "c"},
        {"C:\\w.d\\part", "C:\\w.d\\part", ""},
        {"part.", "part", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // RemoveExtension changes its argument and also returns the result, so the row's text is
        // copied first and both are checked.
        std::string path = c.path;
        EXPECT_EQ(FT::RemoveExtension(path), c.removed);
        EXPECT_EQ(path, c.removed);
        EXPECT_EQ(FT::GetExtension(c.path), c.extension);
    }
    // The postfix goes in front of the extension, or at the end if there is none. The dot in the
    // folder w.d must not be taken for one.
    EXPECT_EQ(FT::AddPostfix("C:/w/part.prt", "_M"), "C:/w/part_M.prt");
    EXPECT_EQ(FT::AddPostfix("C:/w/part", "_M"), "C:/w/part_M");
    EXPECT_EQ(FT::AddPostfix("C:/w.d/part", "_M"), "C:/w.d/part_M");
    // ReplaceExtension takes the new extension with or without its dot, and an empty one leaves
    // the dot standing. HasExtension ignores case but wants the extension without a dot, so .xml
    // does not match.
    EXPECT_EQ(FT::ReplaceExtension("C:/w/part.prt", "jt"), "C:/w/part.jt");
    EXPECT_EQ(FT::ReplaceExtension("C:/w/part.prt", ".jt"), "C:/w/part.jt");
    EXPECT_EQ(FT::ReplaceExtension("C:/w/part.prt", ""), "C:/w/part.");
    EXPECT_EQ(FT::HasExtension("C:/w/A.XML", "xml"), 1);
    EXPECT_EQ(FT::HasExtension("C:/w/A.XML", ".xml"), 0);
    EXPECT_EQ(FT::IsXLSFile("table.XLSX"), 1);
    EXPECT_EQ(FT::IsXLSFile("data.sol"), 1);
    EXPECT_EQ(FT::IsXLSFile("table.xlsb"), 0);
    EXPECT_EQ(FT::GetStepFileName("a/part.prt"), "a/part.stp");
    EXPECT_EQ(FT::GetJtFileName("part"), "part.jt");

    // All dots behind the last slash are replaced, the one before the extension included, while
    // the folder d.x keeps its own.
    std::string dots = "C:/d.x/a.b.c";
    FT::ReplaceDotsInFileName(dots);
    EXPECT_EQ(dots, "C:/d.x/a_b_c");
    // The function needs a slash to find where the name begins. A bare name or one behind
    // backslashes is therefore left alone.
    for (std::string unchanged : {std::string("a.b.c"), std::string("C:\\d\\a.b.c")})
    {
        std::string copy = unchanged;
        FT::ReplaceDotsInFileName(copy);
        EXPECT_EQ(copy, unchanged);
    }
    EXPECT_EQ(FT::InsertSubDir("a/b.prt", "sub"), "a/sub/b.prt");
    EXPECT_EQ(FT::InsertSubDir("b.prt", "sub"), "sub/b.prt");
}

class OrvFileToolsTest : public FileToolsTest
{
};

TEST_F(OrvFileToolsTest, OutputNamesFollowTheFormat)
{
    // The folder of the input is dropped and the format picks the extension. PLMXML has none, and
    // then the dot goes too.
    EXPECT_EQ(FT::GetOutFileName("/in/part.prt", "step-ap214"), "part.stp");
    EXPECT_EQ(FT::GetOutFileName("/in/part.prt", "JT"), "part.jt");
    EXPECT_EQ(FT::GetOutFileName("/in/part.prt", "PLMXML"), "part");

    EXPECT_EQ(FT::AddPrefixToFileName("dir/a.prt", "x_"), "dir/x_a.prt");
    EXPECT_EQ(FT::AddPrefixToFileName("a.prt", "x_"), "x_a.prt");

    // This one option feeds both groups of checks below: GetAsmMapOutFileName takes its folder
    // /out for CC6, and AddOutFilePrefix takes its base name result.
    mOptions->Set("OutFile", "/out/result.qln");
    struct Case
    {
        const char* asmMap;
        const char* format;
        const char* expected;
    };
    // CC6, in either case, names the output after the input part. For PLMXML the dot stays at the
    // end here, unlike in GetOutFileName above.
    const Case cases[] = {
        {"CC6", "STEP-AP203", "/out/part.stp"},   {"cc6", "step_ap214", "/out/part.stp"},
        {"CC6", "CATIA", "/out/part.CATProduct"}, {"CC6", "VRML", "/out/part.wrl"},
        {"CC6", "PLMXML", "/out/part."},  // a format without extension
        {"CC1", "JT", "/out/result.qln"}, // other mappings name the output file
    };
    for (const Case& c : cases)
        EXPECT_EQ(FT::GetAsmMapOutFileName("/in/part.prt", c.asmMap, c.format), c.expected) << c.asmMap << c.format;
    // A name that already begins with the text result gets no prefix, even without an underscore
    // behind it, as in resultpart.prt. A shorter beginning such as res does not count.
    for (const auto& [name, expected] : std::map<std::string, std::string>{{"part.prt", "result_part.prt"},
                                                                           {"result_part.prt", "result_part.prt"},
                                                                           {"resultpart.prt", "resultpart.prt"},
                                                                           {"res.prt", "result_res.prt"}})
        EXPECT_EQ(FT::AddOutFilePrefix(name), expected) << name;

    // The suffix is matched with its exact case, so a.catpart stays as it is. The count of severe
    // warnings at the end covers the whole test.
    std::string doc = "a.CATPart";
    FT::RemoveDocSuffix(doc);
    EXPECT_EQ(doc, "a");
    doc = "a.catpart";
    FT::RemoveDocSuffix(doc);
    EXPECT_EQ(doc, "a.catpart");
    EXPECT_EQ(mHooks->SevereWarnings().size(), 1u) << Log();
}

// ---------------------------------------------------------------------------
// Existence, sizes and the read-only flag

TEST_F(OrvFileToolsTest, ExistenceTests)
{
    Write(Path("f.txt"), "x");
    // A path that is nothing but a delimiter counts as no file, although the root exists. Behind a
    // folder name a trailing delimiter of either kind is accepted.
    EXPECT_EQ(FT::FileExists(""), 0);
    EXPECT_EQ(FT::FileExists("/"), 0);
    EXPECT_EQ(FT::FileExists("\\"), 0);
    EXPECT_EQ(FT::FileExists(mDir + "/"), 1);
    EXPECT_EQ(FT::FileExists(mDir + "\\"), 1);
    EXPECT_EQ(FT::FileExists(Path("f.txt")), 1);
    EXPECT_EQ(FT::IsExistingDir(Path("f.txt")), 0);
    EXPECT_EQ(FT::IsExistingDir(mDir), 1);
    EXPECT_EQ(FT::IsDirectory(mDir + "/"), 1);
    EXPECT_EQ(OrvFolderTools::IsDir("/"), 0);

    // A name that is not UTF-8 does not exist for the program.
    std::string latin1 = Path("\xE4.txt");
    Write(latin1, "x");
    // Exists asks the disk directly. It proves that the file was made, so the 0 that follows comes
    // from the name and not from a failed write.
    ASSERT_TRUE(Exists(latin1));
    EXPECT_EQ(FT::FileExists(latin1), 0);

    // Just the last component is looked up in the given folder, so /elsewhere need not exist. An
    // empty folder stands for the working directory, which has to be set before the next check.
    EXPECT_EQ(FT::FileExistsInDir("/elsewhere/f.txt", mDir), 1);
    mHooks->SetWorkingDir(mDir);
    EXPECT_EQ(FT::FileExistsInDir("f.txt", ""), 1);
    EXPECT_FALSE(FT::GetProgramPath().empty());
}

TEST_F(OrvFileToolsTest, SameFileAndCreatability)
{
    Write(Path("f.txt"), "content");
    ::symlink(Path("f.txt").c_str(), Path("alias.txt").c_str());
    EXPECT_TRUE(FT::IsSameFile(Path("f.txt"), Path("alias.txt")));
    // The folder x does not exist, so the operating system could not resolve this path as written.
    // It has to be shortened to f.txt first.
    EXPECT_TRUE(FT::IsSameFile(Path("x/../f.txt"), Path("f.txt")));
    EXPECT_FALSE(FT::IsSameFile(Path("f.txt"), Path("g.txt")));

    // The probe has to leave no trace: an existing file keeps its content, and a new one is gone
    // again afterwards.
    EXPECT_TRUE(FT::CanCreateFile(Path("f.txt")));
    EXPECT_EQ(Read(Path("f.txt")), "content");
    EXPECT_TRUE(FT::CanCreateFile(Path("new.txt")));
    EXPECT_FALSE(Exists(Path("new.txt")));
    EXPECT_FALSE(FT::CanCreateFile(Path("nodir/new.txt")));
    // A plain file cannot serve as a folder. The next name has 300 characters, more than the 255
    // bytes common Linux file systems allow, and the last one is the folder itself.
    EXPECT_FALSE(FT::CanCreateFile(Path("f.txt/new.txt")));
    EXPECT_FALSE(FT::CanCreateFile(Path(std::string(300, 'n'))));
    EXPECT_FALSE(FT::CanCreateFile(Path("")));
}

TEST_F(OrvFileToolsTest, SizesAboveFourGiBAreReportedWhole)
{
    const std::string big = Path("sparse.bin");
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 GiB and 7 bytes no longer fit into 32 bits; a size cut to them would read 1073741831.
    // Extending by ftruncate leaves a hole, so on a file system with sparse files the test takes
    // hardly any disk space.
    const off_t size = 5LL * 1024 * 1024 * 1024 + 7;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    EXPECT_EQ(FT::GetFileSize(big), static_cast<uint64_t>(size));
    EXPECT_EQ(FT::GetFileSizeStr(big), "[5.368.709.127]");
    EXPECT_EQ(FT::GetFileSizeStr(Path("missing")), "[0]");
    // The same path given twice is counted twice.
    EXPECT_EQ(OrvFolderTools::GetTotalSize({big, big}), 2 * static_cast<uint64_t>(size));
    EXPECT_EQ(FT::GetModificationTimeStr(Path("missing")), "");
    EXPECT_EQ(FT::GetModificationTimeStr(big).size(), 19u);
}

TEST_F(OrvFileToolsTest, ReadOnlyIsTheOwnerWriteBit)
{
    const std::string file = Path("ro.txt");
    Write(file, "x");
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(FT::IsReadOnly(file), 1);
    FT::UnsetReadOnly(file);
    EXPECT_EQ(FT::IsReadOnly(file), 0);
    struct stat st;
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u); // only the write bit changed

    ClearLog();
    // UnsetReadOnly asks IsReadOnly first, which is why the message carries that name.
    FT::UnsetReadOnly(Path("missing"));
    EXPECT_TRUE(Logged("OrvFileTools::IsReadOnly - >" + Path("missing") + "< does not exist"));
}

TEST_F(OrvFileToolsTest, AppendStreamsAndRangeLocks)
{
    // The caller owns the returned stream. Resetting the pointer closes the file and flushes it,
    // so the next open adds behind the first line.
    std::unique_ptr<std::ofstream> out(FT::OpenForAppend(Path("info.txt")));
    *out << "one\n";
    out.reset();
    out.reset(FT::OpenForAppend(Path("info.txt")));
    *out << "two\n";
    out.reset();
    EXPECT_EQ(Read(Path("info.txt")), "one\ntwo\n");
    // A file that cannot be opened gives a closed stream and not a null pointer, so callers have
    // to ask is_open.
    out.reset(FT::OpenForAppend(Path("nodir/x.txt")));
    EXPECT_FALSE(out->is_open());

    Write(Path("lock.dat"), "0123456789");
    // 5 is not an accepted access value. The result is null and the file is left untouched, while
    // 0 further down empties the file as it opens it.
    EXPECT_EQ(FT::OpenFileHandle(Path("lock.dat").c_str(), 5), nullptr);
    EXPECT_EQ(Read(Path("lock.dat")), "0123456789");
    OrvFileHandle first = FT::OpenFileHandle(Path("lock.dat").c_str(), 3);
    OrvFileHandle second = FT::OpenFileHandle(Path("lock.dat").c_str(), 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The arguments are offset and length. The first handle holds bytes 0 to 3; the range 2 to 5
    // overlaps it and is refused with 3, while 4 to 7 is free. Both handles belong to one process,
    // where classic POSIX record locks would not conflict, so a lock has to belong to its handle.
    EXPECT_EQ(FT::LockFileRegion(first, 0, 4), 0);
    EXPECT_EQ(FT::LockFileRegion(second, 2, 4), 3); // held by the other handle: no wait
    EXPECT_EQ(FT::LockFileRegion(second, 4, 4), 0);
    EXPECT_EQ(FT::UnlockFileRegion(first, 0, 4), 0);
    // Bytes 0 and 1 are free again after the unlock, so the second handle now gets them.
    EXPECT_EQ(FT::LockFileRegion(second, 0, 2), 0);
    FT::CloseFileHandle(first);
    FT::CloseFileHandle(second);
    OrvFileHandle truncating = FT::OpenFileHandle(Path("lock.dat").c_str(), 0);
    FT::CloseFileHandle(truncating);
    EXPECT_EQ(Read(Path("lock.dat")), "");
    EXPECT_EQ(FT::OpenFileHandle(Path("missing.dat").c_str(), 2), nullptr);
}

// ---------------------------------------------------------------------------
// Removing, copying and moving

TEST_F(OrvFileToolsTest, RemoveFile)
{
    const std::string file = Path("ro.txt");
    Write(file, "x");
    ::chmod(file.c_str(), 0444);
    // A read-only file goes all the same. Linux asks for write permission on the folder, not on
    // the file that is removed.
    FT::RemoveFile(file);
    EXPECT_FALSE(Exists(file));

    ClearLog();
    // Removing what is not there counts as done, so nothing is logged.
    FT::RemoveFile(Path("missing"));
    EXPECT_EQ(Log(), "");

    // A directory is not a file: it stays, with the warning.
    ::mkdir(Path("d").c_str(), 0755);
    FT::RemoveFile(Path("d"));
    EXPECT_TRUE(Exists(Path("d")));
    EXPECT_TRUE(Logged("File could not be removed: >" + Path("d") + "<\n@@           Is a directory"));

    // A link goes, not what it points to.
    Write(Path("target.txt"), "keep");
    ::symlink(Path("target.txt").c_str(), Path("link").c_str());
    FT::RemoveFile(Path("link"));
    EXPECT_FALSE(Exists(Path("link")));
    EXPECT_EQ(Read(Path("target.txt")), "keep");
}

TEST_F(OrvFileToolsTest, CopyAndMove)
{
    Write(Path("a.txt"), "alpha");
    Write(Path("b.txt"), "old");
    ::chmod(Path("b.txt").c_str(), 0444);
    // The last argument chooses between copy, 0, and move, 1. A read-only target does not stop the
    // copy.
    FT::OrvCopyFile(Path("a.txt"), Path("b.txt"), 0);
    EXPECT_EQ(Read(Path("b.txt")), "alpha");
    EXPECT_EQ(Read(Path("a.txt")), "alpha");

    FT::OrvCopyFile(Path("a.txt"), Path("c.txt"), 1);
    EXPECT_EQ(Read(Path("c.txt")), "alpha");
    EXPECT_FALSE(Exists(Path("a.txt")));

    // No temporary file is left beside the targets.
    EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "*", 0, 1, nullptr), (std::list<std::string>{"b.txt", "c.txt"}));
}

// A copy into the folder of the output file keeps the file's name; a name
// that is no file name is refused.
TEST_F(OrvFileToolsTest, CopyToOutDirUsesTheOutputFilesFolder)
{
    Write(Path("a.txt"), "alpha");
    ::mkdir(Path("out").c_str(), 0755);
    mOptions->Set("OutFile", Path("out/result.qln"));
    FT::CopyToOutDir(Path("a.txt"));
    EXPECT_EQ(Read(Path("out/a.txt")), "alpha");
    EXPECT_EQ(Read(Path("a.txt")), "alpha");
    // The last component is a single dot, which would name the output folder itself. The listing
    // below still shows just a.txt.
    FT::CopyToOutDir(Path("."));
    EXPECT_EQ(OrvFolderTools::ScanDir(Path("out"), "*", 0, 1, nullptr), (std::list<std::string>{"a.txt"}));
}

// A file handed over is renamed, not written again; whatever stops the
// rename leaves a plain copy, and a link is never moved nor followed at the target.
TEST_F(OrvFileToolsTest, HandOverRenamesPlainFilesAndCopiesTheRest)
{
    Write(Path("a.txt"), "alpha");
    ::chmod(Path("a.txt").c_str(), 0640);
    Write(Path("b.txt"), "old");
    ::chmod(Path("b.txt").c_str(), 0444);
    struct stat before;
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &before), 0);
    // The inode tells a rename from a copy: a renamed file keeps it, a newly written one would
    // differ from the source that still exists. The mode 0640 comes along as well and replaces the
    // 0444 of the old target.
    FT::HandOverFile(Path("a.txt"), Path("b.txt"));
    struct stat after;
    ASSERT_EQ(::stat(Path("b.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(Path("b.txt")), "alpha");
    EXPECT_FALSE(Exists(Path("a.txt")));

    // A link planted at the target is replaced, its file stays as it was.
    Write(Path("outside.txt"), "outside");
    ::symlink(Path("outside.txt").c_str(), Path("planted").c_str());
    Write(Path("c.txt"), "gamma");
    FT::HandOverFile(Path("c.txt"), Path("planted"));
    EXPECT_FALSE(OrvFilePort::IsSymLink(Path("planted")));
    EXPECT_EQ(Read(Path("planted")), "gamma");
    EXPECT_EQ(Read(Path("outside.txt")), "outside");

    // A link as the source is copied through and stays where it is.
    ::symlink(Path("outside.txt").c_str(), Path("link").c_str());
    FT::HandOverFile(Path("link"), Path("d.txt"));
    EXPECT_EQ(Read(Path("d.txt")), "outside");
    EXPECT_TRUE(OrvFilePort::IsSymLink(Path("link")));

    // A rename that fails leaves a copy and the source.
    Write(Path("e.txt"), "epsilon");
    // Makes the first call that can be failed return an error. FailedCall then confirms that it
    // was the rename, so the copy found below really comes from the fallback.
    OrvSystemFault::FailCall(1);
    FT::HandOverFile(Path("e.txt"), Path("f.txt"));
    EXPECT_EQ(OrvSystemFault::FailedCall(), "rename");
    OrvSystemTestState::ResetSystemFault();
    EXPECT_EQ(Read(Path("f.txt")), "epsilon");
    EXPECT_EQ(Read(Path("e.txt")), "epsilon");
    // Falling back to a copy is a normal outcome and gives no severe warning, though the source is
    // left behind.
    EXPECT_TRUE(mHooks->SevereWarnings().empty());
}

TEST_F(OrvFileToolsTest, KeepEverythingDeletesNothing)
{
    SetSwitches("KeepEverything");
    Write(Path("a.txt"), "new");
    Write(Path("b.txt"), "old");
    FT::RemoveFile(Path("a.txt"));
    EXPECT_TRUE(Exists(Path("a.txt")));
    // A move overwrites its target and keeps its source, without a warning.
    FT::OrvCopyFile(Path("a.txt"), Path("b.txt"), 1);
    EXPECT_EQ(Read(Path("b.txt")), "new");
    EXPECT_EQ(Read(Path("a.txt")), "new");
    EXPECT_TRUE(mHooks->SevereWarnings().empty());
    // A rewritten file holds the new lines only.
    FT::WriteLinesToFile(std::list<std::string>{"x"}, Path("b.txt"));
    // The switch forbids deleting b.txt, so its old text has to be overwritten in place; otherwise
    // the word new would still stand before the x.
    EXPECT_EQ(Read(Path("b.txt")), "x\n");
    Write(Path("t/f.txt"), "x");
    OrvFolderTools::RemoveDirRec(Path("t"));
    EXPECT_TRUE(Exists(Path("t/f.txt")));
}

TEST_F(OrvFileToolsTest, CopyOntoItselfUnderAnotherSpellingKeepsTheFile)
{
    Write(Path("a.txt"), "only copy");
    // getcwd allocates this buffer when given null, so it is freed below. The test goes back to
    // the old directory before the fixture deletes the scratch one.
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(mDir.c_str()), 0);
    // Relative against absolute: the texts differ, the file is one.
    FT::OrvCopyFile("a.txt", Path("a.txt"), 0);
    FT::OrvCopyFile("a.txt", Path("a.txt"), 1);
    ::symlink("a.txt", "alias.txt");
    // Moving a link onto the file it points to would destroy the single copy if the two paths were
    // compared as text. They have to be compared as files.
    FT::OrvCopyFile("alias.txt", Path("a.txt"), 1);
    ::chdir(old);
    std::free(old);
    EXPECT_EQ(Read(Path("a.txt")), "only copy");
}

TEST_F(OrvFileToolsTest, FailedCopyLosesNeitherSourceNorTarget)
{
    // A missing source leaves the existing target as it was.
    Write(Path("t.txt"), "target");
    FT::OrvCopyFile(Path("missing.txt"), Path("t.txt"), 0);
    EXPECT_EQ(Read(Path("t.txt")), "target");
    // OrvCopyFile gives no result that is looked at here; the severe warning is how the failure
    // shows.
    EXPECT_FALSE(mHooks->SevereWarnings().empty());

    // A move that cannot copy keeps its source and says so.
    Write(Path("s.txt"), "source");
    ClearLog();
    FT::OrvCopyFile(Path("s.txt"), Path("nodir/s.txt"), 1);
    EXPECT_EQ(Read(Path("s.txt")), "source");
    EXPECT_TRUE(Logged(">" + Path("nodir/s.txt") + "< does not exist after move of >" + Path("s.txt") + "<"));
}

TEST_F(OrvFileToolsTest, CopyFilesExchangesNamesAndChecksFirst)
{
    mHooks->SetWorkingDir(mDir);
    Write(Path("w/a.zip"), "A");
    Write(Path("w/b.zip"), "B");
    // The two files swap names in one call. Copied one after the other, the first would overwrite
    // the source of the second and both would end up as A. The folder in a target is not used:
    // /other/dir is never made and a.zip lands in w.
    FT::CopyFiles({{Path("w/a.zip"), Path("w/b.zip")}, {Path("w/b.zip"), "/other/dir/a.zip"}}, 1);
    EXPECT_EQ(Read(Path("w/a.zip")), "B");
    EXPECT_EQ(Read(Path("w/b.zip")), "A");
    EXPECT_FALSE(Exists("/other/dir"));

    // Sources in two directories: refused before any file moved.
    Write(Path("x/c.zip"), "C");
    // The pair from w comes first in the map's order. That w/a.zip still holds B shows that the
    // folders of all pairs are compared before the first move.
    std::map<std::string, std::string> mixed = {{Path("w/a.zip"), Path("w/z.zip")}, {Path("x/c.zip"), Path("x/d.zip")}};
    EXPECT_THROW(FT::CopyFiles(mixed, 1), OrvError);
    EXPECT_EQ(Read(Path("w/a.zip")), "B");
    EXPECT_EQ(Read(Path("x/c.zip")), "C");
}

// ---------------------------------------------------------------------------
// Renaming and file-name case

TEST_F(OrvFileToolsTest, RenameFiles)
{
    mHooks->SetWorkingDir(mDir);
    Write(Path("a.prt"), "part");
    FT::RenameFile(mDir, "a.prt", "A.prt");
    EXPECT_EQ(Read(Path("A.prt")), "part");
    EXPECT_FALSE(Exists(Path("a.prt")));
    EXPECT_FALSE(Exists(Path("a.prt_tmp_rename_postfix")));
    EXPECT_TRUE(mHooks->SevereWarnings().empty());

    Write(Path("b.prt"), "old b");
    // An existing plain file under the new name is replaced, unlike an existing directory, which
    // stops the rename.
    FT::RenameFile(mDir, "A.prt", "b.prt");
    EXPECT_EQ(Read(Path("b.prt")), "part");

    ClearLog();
    FT::RenameFile(mDir, "missing.prt", "x.prt");
    EXPECT_TRUE(Logged(Path("missing.prt") + " does not exist"));
    FT::RenameFile(mDir, "b.prt", "");
    EXPECT_TRUE(Logged("OrvFileTools::RenameFile - target name is empty"));
    // A name from input data cannot lead out of the directory.
    ::mkdir(Path("inner").c_str(), 0755);
    // This source would resolve to the b.prt that does exist, so nothing but the check of the name
    // keeps the file from being moved.
    FT::RenameFile(Path("inner"), "../b.prt", "c.prt");
    FT::RenameFile(mDir, "b.prt", "../escaped.prt");
    EXPECT_EQ(Read(Path("b.prt")), "part");
    EXPECT_FALSE(Exists(Path("inner/c.prt")));
}

// A file whose new name differs only in case passes through a name of its
// own: a user's file under the name the old road predicted stays, the file
// keeps its mode, and a move that fails leaves it under its old name.
TEST_F(OrvFileToolsTest, CaseOnlyFileRenamePassesThroughANameOfItsOwn)
{
    mHooks->SetWorkingDir(mDir);
    Write(Path("a.prt"), "part");
    ::chmod(Path("a.prt").c_str(), 0640);
    Write(Path("a.prt_tmp_rename_postfix"), "a user's file");
    FT::RenameFile(mDir, "a.prt", "A.prt");
    EXPECT_EQ(Read(Path("A.prt")), "part");
    EXPECT_FALSE(Exists(Path("a.prt")));
    struct stat st;
    ASSERT_EQ(::stat(Path("A.prt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Read(Path("a.prt_tmp_rename_postfix")), "a user's file");
    // The pattern ends in an underscore, which the user's file lacks, so that file is not counted
    // here. What would be found is a leftover with more text behind the postfix.
    EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "_tmp_rename_postfix_", 1, 1, nullptr).size(), 0u);
    EXPECT_TRUE(mHooks->SevereWarnings().empty());

    // The rename takes two steps, old name to temporary name and temporary name to new name. If
    // the first fails, A.prt was never touched; if the second fails, the file has to be moved back
    // from its temporary name. Both rounds end with A.prt in place, so the second can start from
    // the same state.
    for (const long failing : {1L, 2L})
    {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        OrvSystemFault::FailNamedCall("rename", failing);
        FT::RenameFile(mDir, "A.prt", "a.prt");
        // The fault is lifted before the disk is examined, so that the checks do not run into it.
        OrvSystemTestState::ResetSystemFault();
        EXPECT_EQ(Read(Path("A.prt")), "part");
        EXPECT_FALSE(Exists(Path("a.prt")));
        EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "_tmp_rename_postfix_", 1, 1, nullptr).size(), 0u);
        EXPECT_TRUE(Logged("Cannot move >" + Path("A.prt") + "< to >" + Path("a.prt") + "<, it keeps its name"));
    }
}

TEST_F(OrvFileToolsTest, RenameDirectoryNeverEmptiesAnExistingOne)
{
    mHooks->SetWorkingDir(mDir);
    Write(Path("d1/x.prt"), "x");
    Write(Path("d1/sub/y.prt"), "y");
    Write(Path("d2/keep.txt"), "user data");
    // d2 exists under a truly different name, so the rename is refused as a whole: nothing is
    // merged, and both directories keep their files. The refusal shows as a severe warning.
    FT::RenameFile(mDir, "d1", "d2");
    EXPECT_EQ(Read(Path("d2/keep.txt")), "user data");
    EXPECT_EQ(Read(Path("d1/x.prt")), "x");
    EXPECT_FALSE(mHooks->SevereWarnings().empty());

    FT::RenameFile(mDir, "d1", "d3");
    EXPECT_EQ(Read(Path("d3/x.prt")), "x");
    EXPECT_EQ(Read(Path("d3/sub/y.prt")), "y");
    EXPECT_FALSE(Exists(Path("d1/x.prt")));

    // A case-only rename leaves one directory under the new name.
    FT::RenameFile(mDir, "d3", "D3");
    EXPECT_EQ(Read(Path("D3/x.prt")), "x");
    EXPECT_EQ(Read(Path("D3/sub/y.prt")), "y");
    EXPECT_FALSE(Exists(Path("d3")));
    EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "RenameTmpDir", 2, 1, nullptr).size(), 0u);
}

// A case-only directory rename goes through a directory of its own: the name
// it would predict may be taken by another user's directory, and under a
// shared parent it is never used; neither is emptied nor left behind.
TEST_F(OrvFileToolsTest, CaseOnlyDirectoryRenamePassesThroughItsOwnDirectory)
{
    for (const bool shared : {false, true})
    {
        SCOPED_TRACE(shared ? "shared parent" : "predictable name taken");
        const std::string work = Path(shared ? "shared" : "taken");
        Write(work + "/d/x.prt", "x");
        Write(work + "/d/sub/y.prt", "y");
        // Mode 01777 opens the folder to every user, with the sticky bit set, as is usual for
        // /tmp.
        if (shared)
            ::chmod(work.c_str(), 01777);
        mHooks->SetWorkingDir(work);
        // The next temporary directory of this process would be named so.
        OrvTmpDir probe("RenameTmpDir", work, 1);
        // The name ends in a counter behind its last underscore. The prefix is everything up to
        // and including that underscore, and the prediction adds one: a name ending in _7 gives
        // _8. This holds as long as no other temporary directory is named before the rename.
        const std::string name = probe.GetName();
        const std::string prefix = name.substr(0, name.rfind('_') + 1);
        const std::string predicted = prefix + std::to_string(std::stoi(name.substr(prefix.size())) + 1);
        if (!shared)
            Write(work + "/" + predicted + "/theirs.txt", "another user's");

        FT::RenameFile(work, "d", "D");
        EXPECT_EQ(Read(work + "/D/x.prt"), "x");
        EXPECT_EQ(Read(work + "/D/sub/y.prt"), "y");
        EXPECT_FALSE(Exists(work + "/d"));
        EXPECT_TRUE(mHooks->SevereWarnings().empty());
        const std::list<std::string> left = OrvFolderTools::ScanDir(work, "RenameTmpDir", 2, 1, nullptr);
        if (shared)
        {
            EXPECT_TRUE(left.empty()) << *left.begin();
        }
        else
        {
            // The one directory left is the one planted above, still with its file. Any further
            // entry would be a leftover of the rename.
            EXPECT_EQ(left, std::list<std::string>{predicted});
            EXPECT_EQ(Read(work + "/" + predicted + "/theirs.txt"), "another user's");
        }
    }
}

TEST_F(OrvFileToolsTest, CaseConflictsAreFoundInTheListing)
{
    Write(Path("w/PART.prt"), "x");
    std::string physical;
    // On a file system that keeps case apart, Part.prt is merely missing. Comparing the folder's
    // entries without regard to case finds PART.prt, and the path as it stands on disk comes back
    // in the second argument.
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/Part.prt"), physical), 1);
    EXPECT_EQ(physical, Path("w/PART.prt"));
    EXPECT_TRUE(
        Logged("Filename casing conflict: >PART.prt< is present on the file system, but I expected >Part.prt<"));
    EXPECT_EQ(FT::GetPhysicalFileNamePart(Path("w/Part.prt")), "PART.prt");
    EXPECT_EQ(FT::GetPhysicalFileName(Path("w/Part.prt")), Path("w/PART.prt"));

    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/PART.prt"), physical), 0);
    EXPECT_EQ(physical, Path("w/PART.prt"));
    EXPECT_EQ(FT::GetPhysicalFileName(Path("w/PART.prt")), Path("w/PART.prt"));
    // A name that no entry matches in any casing is no conflict.
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/other.prt"), physical), 0);

    // Both spellings on disk: the exact one is meant, no conflict.
    Write(Path("w/Part.prt"), "y");
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/Part.prt"), physical), 0);
    EXPECT_EQ(physical, Path("w/Part.prt"));

    // A link of the exact name that leads nowhere is still that name.
    ASSERT_EQ(::symlink("gone.prt", Path("w/LINK.prt").c_str()), 0);
    ASSERT_EQ(::symlink("gone.prt", Path("w/link.prt").c_str()), 0);
    // The link has to be judged without following it. If its missing target made it count as
    // absent, LINK.prt would be taken for the physical name and reported as a conflict.
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/link.prt"), physical), 0);
    EXPECT_EQ(physical, Path("w/link.prt"));
}

// Inside a walk that keeps the file system's answers, a case-rename the
// program makes is seen by the next question.
TEST_F(OrvFileToolsTest, CaseConflictsSeeTheProgramsOwnRenames)
{
    Write(Path("w/PART.prt"), "x");
    std::string physical;
    OrvStatCache::Scope walk;
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/Part.prt"), physical), 1);
    // The scope still holds answers from before this rename. They have to be dropped or updated,
    // or the next call would go on reporting PART.prt.
    FT::RenameFile(Path("w"), "PART.prt", "Part.prt");
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/Part.prt"), physical), 0);
    EXPECT_EQ(physical, Path("w/Part.prt"));
    EXPECT_EQ(FT::FileHasCaseConflict(Path("w/PART.prt"), physical), 1);
    EXPECT_EQ(physical, Path("w/Part.prt"));
}

TEST_F(OrvFileToolsTest, LocateMissingFile)
{
    Write(Path("job/a.xml"), "x");
    std::string path = "/old/place/a.xml";
    // The path is changed in place: the file's name is looked up in the folder of the second
    // argument, here job. That second file need not exist itself.
    FT::LocateMissingFile(path, Path("job/main.xml"));
    EXPECT_EQ(path, Path("job/a.xml"));
    EXPECT_TRUE(Logged("does not exist, using >" + Path("job/a.xml") + "< instead"));
    std::string bare = "a.xml";
    // A name without a folder comes back as it was, although a file of that name lies beside the
    // reference.
    FT::LocateMissingFile(bare, Path("job/main.xml"));
    EXPECT_EQ(bare, "a.xml");

    // Missing beside the reference too: the path stays the one asked for, and
    // nothing claims another file is used.
    for (const std::string& asked : {Path("job/b.xml"), Path("job//./b.xml")})
    {
        ClearLog();
        std::string missing = asked;
        FT::LocateMissingFile(missing, Path("job/main.xml"));
        // The second spelling comes back tidied, with the extra slash and the dot gone. Such a
        // change of text alone must not be logged as the use of another file.
        EXPECT_EQ(missing, Path("job/b.xml"));
        EXPECT_FALSE(Logged("using >")) << asked;
    }
}

// ---------------------------------------------------------------------------
// Writing lines and replacing text

TEST_F(OrvFileToolsTest, AppendAndWriteLines)
{
    const std::string file = Path("lines.txt");
    // This special text makes the file without writing a line, whereas an empty string writes an
    // empty line. In the list further down it is skipped in the same way.
    FT::OrvAppendLine(file, "ORV_NULL_LINE");
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(Read(file), "");
    FT::OrvAppendLine(file, "");
    EXPECT_EQ(Read(file), "\n");
    EXPECT_EQ(FT::OrvAppendLine(Path("nodir/x.txt"), "x"), 1);

    Write(file, "old content\n");
    FT::WriteLinesToFile(std::list<std::string>{"b", "ORV_NULL_LINE", "a"}, file);
    EXPECT_EQ(Read(file), "b\na\n");
    EXPECT_TRUE(Logged(">" + file + "< exists, deleting"));
    // For a map the keys are written and the values ignored. They come in the map's order, so m
    // precedes z.
    FT::WriteLinesToFile(std::map<std::string, std::string>{{"z", "1"}, {"m", "2"}}, file);
    EXPECT_EQ(Read(file), "m\nz\n");
    // An empty list still replaces the old content and leaves an empty file.
    FT::WriteLinesToFile(std::list<std::string>{}, file);
    EXPECT_EQ(Read(file), "");
    // A new file that cannot be made says why.
    FT::WriteLinesToFile(std::list<std::string>{"a"}, Path("nodir/lines.txt"));
    EXPECT_TRUE(mHooks->HasSevereWarning(">" + Path("nodir/lines.txt") + "< could not be written No such file"))
        << Log();

    Write(Path("src.txt"), "tail");
    Write(Path("dst.txt"), "head\n");
    // The target is the first argument and the source the second. The bytes are added as they are,
    // so no newline follows the tail.
    FT::AppendFile(Path("dst.txt"), Path("src.txt"));
    EXPECT_EQ(Read(Path("dst.txt")), "head\ntail");
}

// A list file holds one entry a line for whoever reads it: an entry with a
// line break would be read as two, so it is left out and named.
TEST_F(OrvFileToolsTest, ListWritersLeaveOutLinesWithLineBreaks)
{
    const std::string file = Path("list.txt");
    // A carriage return at the end counts as a line break as well, so the third entry goes too.
    FT::WriteLinesToFile(std::list<std::string>{"a.prt", "b.prt\nforged.prt", "c\r", "d.prt"}, file);
    EXPECT_EQ(Read(file), "a.prt\nd.prt\n");
    // A break in the key or in the value drops the whole entry. The separator is written even for
    // an empty value, which gives a.prt| in the file.
    OrvSTLTools::WriteMapToFile({{"a.prt", ""}, {"x\n-y", ""}, {"k", "v\nw"}, {"z.prt", "1"}}, Path("map.txt"), true,
                                "|");
    EXPECT_EQ(Read(Path("map.txt")), "a.prt|\nz.prt|1\n");
    // The breaks appear as character references in the warnings, so that a refused entry cannot
    // split the log line either. Two come from the list and two from the map.
    for (const char* refused :
         {">b.prt&#xA;forged.prt< holds a line break and is left out of >", ">c&#xD;< holds a line break",
          ">x&#xA;-y|< holds a line break", ">k|v&#xA;w< holds a line break"})
        EXPECT_TRUE(mHooks->HasSevereWarning(refused)) << refused << "\n" << Log();
    EXPECT_EQ(mHooks->SevereWarnings().size(), 4u);
}

// Content written piece by piece replaces a file only when it is complete:
// larger than a write block, kept mode, and a producer that throws leaves the
// old file and no stray file beside it.
TEST_F(OrvFileToolsTest, WritingInPiecesReplacesAFileWhole)
{
    const std::string file = Path("report.txt");
    Write(file, "old\n");
    ::chmod(file.c_str(), 0640);
    const std::string line(1000, 'x');
    std::string reason;
    EXPECT_TRUE(OrvFilePort::WriteFileReplacing(
        file,
        [&line](std::ostream& out)
        {
            for (int i = 0; i < 3000; ++i)
                out << line << '\n';
        },
        reason))
        << reason;
    EXPECT_EQ(Read(file).size(), 3000u * 1001u);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    Write(file, "old\n");
    // An exception from the producer passes through to the caller. It is not turned into false
    // with a reason, as a file that cannot be created is.
    EXPECT_THROW(OrvFilePort::WriteFileReplacing(
                     file,
                     [](std::ostream& out)
                     {
                         out << "half";
                         throw std::runtime_error("stop");
                     },
                     reason),
                 std::runtime_error);
    EXPECT_EQ(Read(file), "old\n");
    // The iterator lists hidden entries too, so a count of 1 means that nothing but the report
    // itself is there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), std::filesystem::directory_iterator()), 1);

    EXPECT_FALSE(OrvFilePort::WriteFileReplacing(
        Path("no/such/dir/x.txt"), [](std::ostream& out) { out << "x"; }, reason));
    EXPECT_FALSE(reason.empty());
}

TEST_F(OrvFileToolsTest, ReplaceInFileRewritesWholeFilesOnly)
{
    const std::string file = Path("msg.txt");
    Write(file, "a-b\r\nb-b");
    // The file is rewritten line by line: the carriage return goes, and the last line gains the
    // newline it lacked.
    FT::ReplaceInFile(file, "b", "c");
    EXPECT_EQ(Read(file), "a-c\nc-c\n");

    // An empty file is no error.
    Write(Path("empty.txt"), "");
    EXPECT_NO_THROW(FT::ReplaceInFile(Path("empty.txt"), "b", "c"));
    EXPECT_EQ(Read(Path("empty.txt")), "");

    // A line of several MiB does not cut the file short.
    const std::string longLine(5 * 1024 * 1024, 'b');
    Write(file, "x\n" + longLine + "\nlast b\n");
    FT::ReplaceInFile(file, "b", "c");
    EXPECT_EQ(Read(file), "x\n" + std::string(longLine.size(), 'c') + "\nlast c\n");

    EXPECT_EQ(OrvFolderTools::ScanDir(mDir, "*", 0, 1, nullptr), (std::list<std::string>{"empty.txt", "msg.txt"}));
    EXPECT_THROW(FT::ReplaceInFile(Path("missing.txt"), "b", "c"), OrvError);
    // An empty search text leaves nothing to replace, so the missing file does not matter and
    // nothing is thrown.
    EXPECT_NO_THROW(FT::ReplaceInFile(Path("missing.txt"), "", "c"));
}

// ---------------------------------------------------------------------------
// Reading text files

TEST_F(OrvFileToolsTest, ReadersKeepEveryLine)
{
    const std::string file = Path("r.txt");
    Write(file, "a\r\nb\n" + std::string(5000, 'x') + "\na");
    std::list<std::string> lines = FT::ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "a");
    // The first and the last line both read a once the carriage return is gone. As map keys they
    // merge, so 4 lines give 3 entries.
    EXPECT_EQ(FT::ReadLinesToMap(file).size(), 3u);
    EXPECT_EQ(FT::CountMatchingLines(file, "a", 0), 1);
    // A line counts once however often the text stands in it: 5000 times x makes 1.
    EXPECT_EQ(FT::CountMatchingLines(file, "x", 1), 1);

    Write(file, "\n\nx\n\ny");
    // Empty lines at the start are dropped, the one between x and y stays, and the last line is
    // given a newline.
    EXPECT_EQ(FT::ReadFileToString(file), "x\n\ny\n");
    Write(file, "");
    EXPECT_EQ(FT::ReadFileToString(file), "");
    EXPECT_TRUE(FT::ReadLines(Path("missing")).empty());
    EXPECT_FALSE(mHooks->SevereWarnings().empty());
}

TEST_F(OrvFileToolsTest, AppendFileToLog)
{
    const std::string file = Path("out.txt");
    Write(file, "\xEF\xBB\xBFx\nskip\nmatch x\n");
    int length = -1;
    FT::AppendFileToLog(file, "", &length, "x", 1, 0);
    EXPECT_TRUE(Logged("  1 x\n"));
    EXPECT_TRUE(Logged("  3 match x\n"));
    EXPECT_FALSE(Logged("skip"));
    EXPECT_EQ(length, 11);

    // The real process number goes into the listing, because the line that holds it is the one to
    // be marked.
    const std::string pid = std::to_string(OrvSystemTools::GetPID());
    Write(file, "Image Name   PID Session  Mem\n"
                "my prog.exe   " +
                    pid +
                    " Console 1 123.456 K\n"
                    "other.exe  4 Console 1 1,000 K\n");
    // The memory column is added up over the lines, with dot and comma both read as thousands
    // separators: 123456 and 1000 make 124456.
    EXPECT_EQ(FT::AppendFileToLog(file, "TL", nullptr, "", 0, 1), 124456);
    EXPECT_TRUE(Logged("TL my prog.exe   " + pid + " Console 1 123.456 K <--- this is me"));

    // Lines left out are not counted either: the others keep their numbers.
    ClearLog();
    Write(file, "<OTHER>a\n<THIS>b\n<THIS>c\n<OTHER>d\n");
    FT::AppendFileToLog(file, "P", nullptr, "", 1, 0, "<OTHER>");
    EXPECT_TRUE(Logged("P  1 <THIS>b\nP  2 <THIS>c\n"));
    EXPECT_FALSE(Logged("<OTHER>"));

    ClearLog();
    length = -1;
    EXPECT_EQ(FT::AppendFileToLog(Path("missing"), "", &length, "", 0, 0), 0);
    EXPECT_TRUE(Logged("File >" + Path("missing") + "< does not exist, cannot append to log"));
    // The length is not touched when the file is missing, so the caller keeps the value it passed
    // in.
    EXPECT_EQ(length, -1);
}

TEST_F(OrvFileToolsTest, BinaryFileIntoBuffer)
{
    // The length is given because the first byte is zero. Taken as a C string, the content would
    // be empty.
    Write(Path("b.bin"), std::string("\x00\xFF\x0A", 3));
    OrvBinaryString bytes = FT::ReadBinaryFile(Path("b.bin"));
    ASSERT_EQ(bytes.GetLength(), 3u);
    EXPECT_EQ(std::string(bytes.GetData(), 3), std::string("\x00\xFF\x0A", 3));
    // The caller owns this object, so it goes into a smart pointer at once.
    std::unique_ptr<OrvBinaryString> copy(FT::NewBinaryStringFromFile(Path("b.bin")));
    EXPECT_TRUE(*copy == bytes);
    EXPECT_FALSE(OrvBinaryString("\x00\xFF\x0B", 3) == bytes);
    EXPECT_FALSE(OrvBinaryString("\x00\xFF", 2) == bytes);

    // A buffer holds 4 GiB minus one byte; a larger file is refused before it is read.
    EXPECT_TRUE(OrvBinaryString::Holds(0xFFFFFFFFull));
    EXPECT_FALSE(OrvBinaryString::Holds(0x100000000ull));
    Write(Path("big.bin"), "");
    std::filesystem::resize_file(Path("big.bin"), 0x100000000ull); // sparse
    EXPECT_EQ(FT::ReadBinaryFile(Path("big.bin")).GetLength(), 0u);
    EXPECT_TRUE(Logged("OrvFileTools::ReadBinaryFile - File too large >" + Path("big.bin") + "<"));

    Write(Path("e.bin"), "");
    // An empty file, a missing one and one that is too large all give length 0. The log is what
    // tells a failure from an empty file.
    EXPECT_EQ(FT::ReadBinaryFile(Path("e.bin")).GetLength(), 0u);
    EXPECT_EQ(FT::ReadBinaryFile(Path("missing")).GetLength(), 0u);
    EXPECT_TRUE(Logged("OrvFileTools::ReadBinaryFile - Failed to open >"));
}

TEST_F(OrvFileToolsTest, SmarTeamLinks)
{
    mHooks->SetWorkingDir("/w");
    // The name runs from behind the last delimiter to the last percent sign, and the working
    // directory is put in front. In a%b.prt%1 the first percent sign therefore stays part of the
    // name.
    EXPECT_EQ(FT::SmarTeamCorrection("SMARTEAM:C:/vault/doc/part.prt%1"), "/w/part.prt");
    EXPECT_EQ(FT::SmarTeamCorrection("SMARTEAM:C:/v/a%b.prt%1"), "/w/a%b.prt");
    EXPECT_EQ(FT::SmarTeamCorrection("SMARTEAM:vault\\doc\\part.prt%1"), "/w/part.prt");
    // The prefix is recognised in capitals; in small letters the link counts as an ordinary name
    // and comes back unchanged.
    EXPECT_EQ(FT::SmarTeamCorrection("smarteam:C:/v/a.prt%1"), "smarteam:C:/v/a.prt%1");
    // A link without a percent sign, or without a delimiter as further below, is returned as it
    // came. The two cases have different messages.
    EXPECT_EQ(FT::SmarTeamCorrection("SMARTEAM:nopercent"), "SMARTEAM:nopercent");
    EXPECT_TRUE(Logged("Unexpected filename of SMARTEAM based link:"));
    EXPECT_EQ(FT::SmarTeamCorrection("SMARTEAM:nodelim%1"), "SMARTEAM:nodelim%1");
    EXPECT_TRUE(Logged("Unexpected filename of SMARTEAM based link (II):"));
}
} // namespace
