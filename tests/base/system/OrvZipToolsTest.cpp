/*
 * Checks OrvZipTools, which runs the external zip and unzip tools and turns their listings into
 * maps from entry name to size. SetUp() names the tools through options, and single tests replace
 * or clear these to see how failures are handled. Packing faults end in an OrvError with code 213,
 * while extraction faults return 1 and leave a message. The tests also hold the code to two
 * promises: an old archive stays whole until its successor is complete, and no entry is written
 * outside the target folder.
 */
#include "OrvSysTestEnv.h"
#include "base/system/OrvZipTools.h"
#include "base/strings/OrvError.h"
#include "base/system/OrvSystemFault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{

namespace fs = std::filesystem;
using Contents = OrvZipTools::ContentsMap;

class OrvZipToolsTest : public OrvSysTestEnv
{
protected:
    void SetUp() override
    {
        OrvSysTestEnv::SetUp();
        SetOption("QuorelZipTool", "zip");
        SetOption("QuorelUnzipTool", "unzip");
    }

    // Runs one listing text through the parser by way of a file. The map starts with a stale entry
    // that no expected result contains, so the parser has to empty the map before filling it.
    Contents Parse(const std::string& listing)
    {
        WriteFile(mDir + "/listing.txt", listing);
        Contents contents{{"stale", "1"}};
        EXPECT_EQ(OrvZipTools::ParseZipContents(mDir + "/listing.txt", contents), 0);
        return contents;
    }
};

TEST_F(OrvZipToolsTest, ParseListingLines)
{
    struct Case
    {
        const char* line;
        Contents entries;
    };
    // A file directly in a top folder also adds that folder with size "0": "kin/a.sim" gives
    // "kin/" as well. A file one level deeper, such as "kin/sub/b.prt", adds nothing. One case has
    // a two-digit year and a "^" before the name, which is dropped. The header, the archive line
    // and the totals give no entries.
    const Case cases[] = {
        {"     1234  2026-12-14 04:41   kin/a.sim", {{"kin/a.sim", "1234"}, {"kin/", "0"}}},
        {"        0  2026-12-14 04:41   kin/", {{"kin/", "0"}}},
        {"       12  2026-12-14 04:41   kin/sub/b.prt", {{"kin/sub/b.prt", "12"}}},
        {"        2  2026-12-14 04:41   with blank.txt", {{"with blank.txt", "2"}}},
        // Names are taken exactly: runs of blanks and blanks at either end stay.
        {"        2  2026-12-14 04:41   kin/two  blanks.txt", {{"kin/two  blanks.txt", "2"}, {"kin/", "0"}}},
        {"        2  2026-12-14 04:41    kin/lead.txt", {{" kin/lead.txt", "2"}, {" kin/", "0"}}},
        {"        2  2026-12-14 04:41   kin/trail.txt ", {{"kin/trail.txt ", "2"}, {"kin/", "0"}}},
        {"        2  2026-12-14 04:41   kin  /x.txt", {{"kin  /x.txt", "2"}, {"kin  /", "0"}}},
        // A count of more than nine digits widens its column.
        {"12000000000  2026-12-14 04:41   kin/big.afu", {{"kin/big.afu", "12000000000"}, {"kin/", "0"}}},
        // A name without "." or "/" is an entry like any other.
        {"        5  2026-12-14 04:41   README", {{"README", "5"}}},
        {"        5  12-14-26 04:41  ^Kin/a.sim", {{"Kin/a.sim", "5"}, {"Kin/", "0"}}},
        {"Archive:  t.zip", {}},
        {"  Length      Date    Time    Name", {}},
        {"        8                     3 files", {}},
    };
    for (const auto& c : cases)
    {
        mHooks->Clear();
        EXPECT_EQ(Parse(std::string(c.line) + "\n"), c.entries) << c.line;
        // Status 3 means no message: header and total lines are passed over silently.
        EXPECT_EQ(mHooks->Status(), 3) << c.line;
    }
}

TEST_F(OrvZipToolsTest, RulersAreSilentSuspiciousLinesWarn)
{
    Parse("---------  ---------- -----   ----\n"
          "---------                     -------\n");
    EXPECT_EQ(mHooks->Status(), 3);
    // This line starts with a size but has no date and time. It gives no entry, yet it warns,
    // which lowers the status to 2.
    Contents c = Parse("     1234  Stored  kin/a.sim\n");
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(mHooks->Status(), 2);

    WriteFile(mDir + "/empty.txt", "");
    Contents contents;
    // A listing file without any content is a failure, unlike one whose lines merely hold no
    // entries.
    EXPECT_EQ(OrvZipTools::ParseZipContents(mDir + "/empty.txt", contents), 1);
    EXPECT_TRUE(HasSevereWarning(mDir + "/empty.txt is empty"));
}

TEST_F(OrvZipToolsTest, ZipAndUnzipRoundTripNamesWithBlanks)
{
    // The names are picked to break careless quoting: single and double blanks, a leading dash
    // that looks like an option, and a "$HOME" that a shell would replace.
    WriteFile(mDir + "/src/kin dir/a b.sim", "sim data\n");
    WriteFile(mDir + "/src/kin dir/sub/c  d.fem", "fem\n");
    WriteFile(mDir + "/src/-dash.txt", "dash\n");
    WriteFile(mDir + "/src/$HOME.txt", "dollar\n");
    fs::create_directories(mDir + "/out dir");
    const std::string archive = mDir + "/my archive.zip";

    EXPECT_EQ(OrvZipTools::Zip(archive, mDir + "/src"), 0);
    ASSERT_TRUE(fs::exists(archive));
    // Packed beside its place, in a folder of its own.
    EXPECT_NE(mHooks->Log().find("Starting >zip -0 -r -D \"" + mDir + "/tmp_zip_my archive.zip_"), std::string::npos);
    // The archive's path is quoted because of its blank, while the star stays outside the quotes.
    EXPECT_NE(mHooks->Log().find("/my archive.zip\" *<"), std::string::npos);

    Contents contents;
    EXPECT_EQ(OrvZipTools::Read(archive, contents), 0);
    EXPECT_EQ(contents.count("kin dir/a b.sim"), 1u);
    EXPECT_EQ(contents.count("-dash.txt"), 1u);
    EXPECT_EQ(contents.count("$HOME.txt"), 1u);
    EXPECT_EQ(mHooks->Status(), 3); // a normal listing gives no warning

    // A null selection extracts everything.
    EXPECT_EQ(OrvZipTools::Unzip(archive, mDir + "/out dir", nullptr), 0);
    EXPECT_EQ(ReadFile(mDir + "/out dir/kin dir/a b.sim"), "sim data\n");
    EXPECT_EQ(ReadFile(mDir + "/out dir/kin dir/sub/c  d.fem"), "fem\n");
    EXPECT_EQ(ReadFile(mDir + "/out dir/$HOME.txt"), "dollar\n");

    fs::create_directories(mDir + "/sel");
    // For a selection only the keys count here; the sizes are left empty.
    const Contents selection{{"kin dir/a b.sim", ""}};
    EXPECT_EQ(OrvZipTools::Unzip(archive, mDir + "/sel", &selection), 0);
    EXPECT_TRUE(fs::exists(mDir + "/sel/kin dir/a b.sim"));
    EXPECT_FALSE(fs::exists(mDir + "/sel/-dash.txt"));

    const Contents missing{{"kin dir/a b.sim", ""}, {"not/there.txt", ""}};
    // The tool's work is checked afterwards: one selected entry that is not there makes the whole
    // call fail, and the message names the path that was expected.
    EXPECT_EQ(OrvZipTools::Unzip(archive, mDir + "/sel", &missing), 1);
    EXPECT_TRUE(HasSevereWarning("/sel/not/there.txt< does not exist after extraction of >" + archive + "<"));
}

TEST_F(OrvZipToolsTest, FileSetFormPacksBareNames)
{
    WriteFile(mDir + "/a/one.txt", "1");
    WriteFile(mDir + "/b/two.txt", "2");
    const std::string archive = mDir + "/set.zip";
    // The files come from two folders and lose their paths in the archive: a/one.txt is stored as
    // one.txt.
    EXPECT_EQ(OrvZipTools::Zip(archive, Contents{{mDir + "/a/one.txt", ""}, {mDir + "/b/two.txt", ""}}), 0);
    Contents contents;
    EXPECT_EQ(OrvZipTools::Read(archive, contents), 0);
    EXPECT_EQ(contents, (Contents{{"one.txt", "1"}, {"two.txt", "1"}}));
    // The packaging directory is gone again.
    for (const auto& entry : fs::directory_iterator(mDir))
        EXPECT_EQ(entry.path().filename().string().find("tmp_zip_packaging"), std::string::npos);
}

// The old archive stays until a complete new one takes its place, and the
// new one keeps its mode and group, or takes those of the file it stands for.
TEST_F(OrvZipToolsTest, AnArchiveReplacesTheOldOneOnlyWhenComplete)
{
    WriteFile(mDir + "/src/K/a.sim", "a");
    const std::string archive = mDir + "/k.zip";
    WriteFile(archive, "old archive");
    ::chmod(archive.c_str(), 0600);
    // A group other than the process's own, where the test may set one.
    const gid_t group = ::getuid() == 0 ? 1 : ::getgid();
    // The owner id -1 leaves the owner alone and changes only the group. Run as root, the test
    // uses group 1, so that a new archive which merely got the process's group would be noticed.
    static_cast<void>(::chown(archive.c_str(), static_cast<uid_t>(-1), group));
    const auto modeAndGroup = [](const std::string& path)
    {
        struct stat st;
        // EXPECT is needed here, since the ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return std::make_pair(st.st_mode & 07777, st.st_gid);
    };
    // Counts what packing left behind in mDir. The prefix fits both the folder for the new archive
    // and the one that gathers a file set.
    const auto packingFolders = [this]
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(mDir))
            count += entry.path().filename().string().rfind("tmp_zip_", 0) == 0 ? 1 : 0;
        return count;
    };

    // Each case breaks another stage: the tool itself, the gathering of the files, and the last
    // step that puts the finished archive in place.
    struct Failure
    {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> zip;
    } failures[] = {
        {"a failing tool", [this] { SetOption("QuorelZipTool", "false"); },
         [&] { OrvZipTools::Zip(archive, mDir + "/src"); }},
        {"a file that cannot be copied for packing", [] { OrvSystemFault::FailNamedCall("mkstemp", 1); },
         [&] {
             OrvZipTools::Zip(archive, Contents{{mDir + "/src/K/a.sim", ""}});
         }},
        {"an archive that cannot go in", [] { OrvSystemFault::FailNamedCall("fsync", 1); },
         [&] { OrvZipTools::ZipInPlace(archive, mDir + "/src", "K", ""); }},
    };
    // Whatever the stage, the result must be the same: an OrvError with code 213, the old archive
    // byte for byte, and no packing folder left over.
    for (const Failure& f : failures)
    {
        mHooks->Clear();
        f.arrange();
        EXPECT_THROW(f.zip(), OrvError) << f.what;
        EXPECT_EQ(mHooks->ErrorCode(), 213) << f.what;
        EXPECT_EQ(ReadFile(archive), "old archive") << f.what;
        EXPECT_EQ(packingFolders(), 0) << f.what;
        // Tool and fault injection are both reset, so that one case's failure does not reach into
        // the next or into the successful run below.
        SetOption("QuorelZipTool", "zip");
        OrvSystemFault::FailCall(0);
    }

    mHooks->Clear();
    EXPECT_EQ(OrvZipTools::Zip(archive, mDir + "/src"), 0);
    EXPECT_NE(mHooks->Log().find("OrvZipTools::Zip - " + archive + " - exists, replacing"), std::string::npos);
    Contents listed;
    ASSERT_EQ(OrvZipTools::Read(archive, listed), 0);
    EXPECT_EQ(listed.count("K/a.sim"), 1u);
    // The mode was set to 0600 on the old file, and its replacement has to carry it on together
    // with the group.
    EXPECT_EQ(modeAndGroup(archive), std::make_pair(0600u, group));

    // A new archive takes the mode and group of the archive it stands for,
    // and holds the folder's own entry.
    const std::string renamed = mDir + "/k2.zip";
    // k2.zip does not exist yet, so mode and group come from the archive named last. The failing
    // case above passed an empty name there.
    EXPECT_EQ(OrvZipTools::ZipInPlace(renamed, mDir + "/src", "K", archive), 0);
    EXPECT_EQ(modeAndGroup(renamed), std::make_pair(0600u, group));
    listed.clear();
    ASSERT_EQ(OrvZipTools::Read(renamed, listed), 0);
    EXPECT_EQ(listed, (Contents{{"K/", "0"}, {"K/a.sim", "1"}}));
    EXPECT_EQ(packingFolders(), 0);
}

TEST_F(OrvZipToolsTest, ArchivesThatWouldWriteOutsideAreRefused)
{
    const std::string data = std::string(ORV_TEST_DATA_DIR) + "/base/system/";
    // The target lies two levels down, so that a step up from deeper lands in target, where the
    // test can look for it.
    fs::create_directories(mDir + "/target/deeper");
    for (const char* name : {"zipslip-parent.zip", "zipslip-absolute.zip", "zipslip-link.zip"})
    {
        mHooks->Clear();
        // The refusal covers the whole archive: the target must stay empty, not merely lack the
        // bad entry.
        EXPECT_EQ(OrvZipTools::Unzip(data + name, mDir + "/target/deeper", nullptr), 1) << name;
        EXPECT_EQ(mHooks->Status(), 1) << name;
        EXPECT_TRUE(fs::is_empty(mDir + "/target/deeper")) << name;
        EXPECT_FALSE(fs::exists(mDir + "/target/evil")) << name;
        EXPECT_FALSE(fs::exists("/tmp/orv_zipslip_absolute_evil")) << name;
    }
    // Entries asked for by name are checked the same way.
    WriteFile(mDir + "/src/a.txt", "a");
    OrvZipTools::Zip(mDir + "/ok.zip", mDir + "/src");
    // From target/deeper this name would lead to target/a.txt.
    const Contents selection{{"../a.txt", ""}};
    EXPECT_EQ(OrvZipTools::Unzip(mDir + "/ok.zip", mDir + "/target/deeper", &selection), 1);
    EXPECT_FALSE(fs::exists(mDir + "/target/a.txt"));
    // A name that the tool would take for an option is refused before anything runs.
    fs::create_directories(mDir + "/elsewhere");
    // As an option, "-d" with a folder would send the files to elsewhere. The harmless a.txt
    // beside it must not be extracted either, since one bad name refuses the whole call.
    const Contents option{{"-d" + mDir + "/elsewhere", ""}, {"a.txt", ""}};
    EXPECT_EQ(OrvZipTools::Unzip(mDir + "/ok.zip", mDir + "/target/deeper", &option), 1);
    EXPECT_TRUE(fs::is_empty(mDir + "/elsewhere"));
    EXPECT_TRUE(fs::is_empty(mDir + "/target/deeper"));
    EXPECT_TRUE(HasSevereWarning("< would be taken for an option of the unzip tool"));
}

TEST_F(OrvZipToolsTest, FailuresOfTheZipSide)
{
    // A missing archive is no error of the tool.
    EXPECT_EQ(OrvZipTools::Unzip(mDir + "/missing.zip", mDir, nullptr), 1);
    // A missing archive gives return code 1 and only a plain warning, status 2.
    EXPECT_EQ(mHooks->Status(), 2);
    // A source directory that does not exist ends the run.
    EXPECT_THROW(OrvZipTools::Zip(mDir + "/x.zip", mDir + "/no-source"), OrvError);
    EXPECT_EQ(mHooks->ErrorCode(), 213);
    mHooks->Clear();
    // An archive name without a folder also ends in an OrvError, even though the source directory
    // exists.
    EXPECT_THROW(OrvZipTools::Zip("bare.zip", mDir), OrvError);
    // A folder entry needs the archive and a folder of that plain name.
    fs::create_directories(mDir + "/src/K");
    WriteFile(mDir + "/src/K/a.sim", "a");
    OrvZipTools::Zip(mDir + "/k.zip", mDir + "/src");
    // In turn: a folder that does not exist, an empty name, a path instead of a plain name, and a
    // name that looks like an option.
    for (const char* folder : {"missing", "", "../src", "-K"})
    {
        mHooks->Clear();
        EXPECT_THROW(OrvZipTools::AddFolderEntry(mDir + "/k.zip", mDir + "/src", folder), OrvError) << folder;
        EXPECT_EQ(mHooks->ErrorCode(), 213) << folder;
    }
    EXPECT_THROW(OrvZipTools::AddFolderEntry(mDir + "/none.zip", mDir + "/src", "K"), OrvError);
    // The valid call comes after the refused ones, so the listing also shows that those added
    // nothing to the archive.
    OrvZipTools::AddFolderEntry(mDir + "/k.zip", mDir + "/src", "K");
    Contents listed;
    ASSERT_EQ(OrvZipTools::Read(mDir + "/k.zip", listed), 0);
    EXPECT_EQ(listed, (Contents{{"K/", "0"}, {"K/a.sim", "1"}}));
    SetOption("QuorelUnzipTool", "/no/such/unzip");
    Contents contents;
    EXPECT_THROW(OrvZipTools::Read(mDir + "/x.zip", contents), OrvError);
}

// Extraction runs only the tool the user names; the listing has its own fallback.
TEST_F(OrvZipToolsTest, WithoutAnUnzipToolNothingIsExtracted)
{
    WriteFile(mDir + "/src/K/a.sim", "a");
    const std::string archive = mDir + "/k.zip";
    ASSERT_EQ(OrvZipTools::Zip(archive, mDir + "/src"), 0);
    // This drops the zip tool as well, so the archive has to be packed before it.
    mOptions->Clear();
    const Contents selection{{"K/a.sim", ""}};
    // Both forms are tried, everything and a selection. The cast gives the two list elements the
    // same type, which the loop's braced list needs.
    for (const Contents* entries : {static_cast<const Contents*>(nullptr), &selection})
    {
        mHooks->Clear();
        fs::create_directories(mDir + "/out");
        EXPECT_EQ(OrvZipTools::Unzip(archive, mDir + "/out", entries), 1);
        EXPECT_TRUE(HasSevereWarning("OrvZipTools::Unzip, line "));
        EXPECT_TRUE(HasSevereWarning("QuorelUnzipTool is not specified"));
        // The tool's name is empty, so the command begins with a blank. For the null selection it
        // ends after the folder; for the other the quoted "K/a.sim" follows.
        const std::string command = " -o -q \"" + archive + "\" -d " + mDir + "/out" + (entries ? " \"K/a.sim\"" : "");
        EXPECT_NE(mHooks->Log().find("Starting >" + command + "<"), std::string::npos) << mHooks->Log();
        EXPECT_TRUE(HasSevereWarning("System call >" + command + "< fails with return code >"));
        EXPECT_TRUE(fs::is_empty(mDir + "/out"));
    }
    Contents listed;
    // Reading and listing still work without the option, so a caller cannot infer from a good
    // listing that extraction will work too.
    EXPECT_EQ(OrvZipTools::Read(archive, listed), 0);
    EXPECT_EQ(listed.count("K/a.sim"), 1u);
    std::vector<std::string> names;
    // Starts as true, so that the false checked below must have been set by ListEntries().
    bool hasLinks = true;
    EXPECT_EQ(OrvZipTools::ListEntries(archive, names, hasLinks), 0);
    EXPECT_FALSE(hasLinks);
}

TEST_F(OrvZipToolsTest, UnsafeEntryNames)
{
    // A name is unsafe if it climbs out, is absolute, has a drive or is empty. Backslashes count
    // as separators too. "a/../../b" goes down one level and up two, so it ends above the start.
    for (const char* bad : {"../evil", "a/../../b", "/etc/passwd", "\\x", "..\\x", "a\\..\\..\\b", "C:x", ""})
        EXPECT_TRUE(OrvZipTools::IsUnsafeEntry(bad)) << bad;
    // Two dots matter only as a whole path part: "a..b" and "..a" are ordinary names.
    for (const char* good : {"kin/a.sim", "a..b/c", "..a", "dir/", "x y/z"})
        EXPECT_FALSE(OrvZipTools::IsUnsafeEntry(good)) << good;
}

// Only names inside the one folder pass, and none the tool could take for an option.
TEST_F(OrvZipToolsTest, EntriesBelowAFolder)
{
    // CheckEntryBelow() answers with a text that is empty when the entry is accepted. The folder
    // must match as a whole part and in case, so "KK/x" and "k/x" fail, and "K" fails for want of
    // the slash. Dot parts, doubled slashes, backslashes and line breaks are refused even behind
    // the right folder.
    struct Case
    {
        const char* entry;
        bool accepted;
    } cases[] = {
        {"K/", true},     {"K/x.sim", true}, {"K/sub/x", true}, {"K/sub/", true},  {"K", false},    {"K/../x", false},
        {"K/./x", false}, {"K//x", false},   {"k/x", false},    {"", false},       {"-K/x", false}, {"/K/x", false},
        {"K\\x", false},  {"K/x\n", false},  {"KK/x", false},   {"C:/K/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvZipTools::CheckEntryBelow(c.entry, "K").empty(), c.accepted) << c.entry;
    // A folder name that is no name of one folder, or that a Windows tool
    // reads as a drive, admits nothing.
    for (const char* top : {"..", ".", "", "a/b", "K:", "K:.sim"})
        EXPECT_FALSE(OrvZipTools::CheckEntryBelow(std::string(top) + "/x", top).empty()) << top;
}

} // namespace
