// A kinematics: root part B.prt beside a directory B, or an archive holding B/.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvSystemTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace fs = std::filesystem;

namespace
{

// A zip archive of stored entries with any names, as a hostile sender could make it.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The CRC-32 that the zip format uses, worked out bit by bit. The mask 0u - (crc & 1u) is all
    // ones when the low bit is set and zero otherwise, so the polynomial is applied only for a set
    // bit. Empty data gives 0, as the start value is simply inverted again.
    auto crc32 = [](const std::string& data)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data)
        {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Local headers and data go to one string and the central directory to another, as the
    // directory must follow all the entries but needs the offset of each one.
    std::string out;
    std::string central;
    // Zip numbers are stored low byte first, whatever the machine's own order is. The signature
    // 0x04034b50 therefore comes out as the bytes 50 4B 03 04.
    auto put16 = [](std::string& s, uint32_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, uint32_t v)
    {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    for (const auto& [name, data] : entries)
    {
        // Taken before the header is written, since the central directory must point at its first
        // byte. The first entry gets 0.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(data);
        const auto size = static_cast<uint32_t>(data.size());
        // The local header has a fixed order: signature, version, flags, method, time, date,
        // checksum, both sizes and the two lengths. Method 0 means stored, so packed and unpacked
        // size are the same number.
        put32(out, 0x04034b50);
        for (uint32_t v : {10u, 0u, 0u, 0u, 0u})
            put16(out, v);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<uint32_t>(name.size()));
        put16(out, 0);
        out += name + data;
        put32(central, 0x02014b50);
        // The high byte 3 of the first field names Unix as the maker, which makes unzip tools read
        // the upper half of the external attributes as a Unix mode.
        for (uint32_t v : {0x031Eu, 10u, 0u, 0u, 0u, 0u})
            put16(central, v);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<uint32_t>(name.size()));
        for (uint32_t v : {0u, 0u, 0u, 0u})
            put16(central, v);
        // A name ending in "/" is marked as a directory with mode 755, any other as a regular file
        // with mode 644. The name must not be empty, as back() needs a character.
        put32(central, (name.back() == '/' ? 040755u : 0100644u) << 16);
        put32(central, offset);
        central += name;
    }
    // Measured before the directory is appended; the end record needs the place where the
    // directory starts.
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive. The field has 16 bits,
    // so it holds at most 65535 entries.
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

class OrvNXKinematicsTest : public AsmTest
{
protected:
    // Each test gets its own temporary folder as the run's working folder. The base set-up comes
    // first because it resets the run state and installs the option list that SetOption needs. Zip
    // and unzip are named as the tools, so tests that pack or unpack depend on both being
    // installed.
    void SetUp() override
    {
        AsmTest::SetUp();
        mTemp.emplace();
        mDir = mTemp->Path();
        TestRunState::SetWorkingDir(mDir);
        OrvSystemTestState::ResetZipFileMgr();
        SetOption("QuorelZipTool", "zip");
        SetOption("QuorelUnzipTool", "unzip");
    }
    // State that refers to the temporary folder is dropped before the folder itself goes, and the
    // base call comes last because it ends the log capture.
    void TearDown() override
    {
        OrvAsmTestState::ResetStructServices();
        OrvSystemTestState::ResetZipFileMgr();
        TestRunState::SetWorkingDir("");
        mTemp.reset();
        AsmTest::TearDown();
    }

    // Makes missing parent folders and replaces an existing file.
    std::string Write(const std::string& name, const std::string& text = "x\n")
    {
        fs::create_directories(fs::path(mDir + "/" + name).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the path is returned.
        std::ofstream(mDir + "/" + name, std::ios::binary) << text;
        return mDir + "/" + name;
    }
    // A missing file reads as an empty string, so a test that must tell the two apart also needs
    // Exists().
    std::string Read(const std::string& name) const
    {
        std::ifstream in(mDir + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return fs::exists(mDir + "/" + name); }
    // Every file below the folder with its contents, by relative path.
    std::map<std::string, std::string> Tree(const std::string& dir) const
    {
        // Keys are relative to the working folder and not to dir, as in "CELL_A/x.sim". Empty
        // folders leave no trace in the result.
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(mDir + "/" + dir))
            if (entry.is_regular_file())
                tree[fs::relative(entry.path(), mDir).string()] = Read(fs::relative(entry.path(), mDir).string());
        return tree;
    }
    // Folders of the working folder whose names begin with the text.
    int CountEntries(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match only at the start of the name. Only the
        // top level is looked at, and files with such a name are counted as well.
        int n = 0;
        for (const auto& entry : fs::directory_iterator(mDir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    // Optional so that TearDown decides when the folder is removed, after the state that refers to
    // it is reset.
    std::optional<TempDir> mTemp;
    std::string mDir;
    // Filled by the callback that the clean-up test passes in.
    std::set<std::string> mDeleteCandidates;
};

TEST_F(OrvNXKinematicsTest, NamesFilesAndHashOrder)
{
    Write("CELL_A/m.sim");
    Write("CELL_A/m.afu");
    Write("CELL_A/m.sim.bak");
    Write("CELL_A/sub/deep.sim");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    EXPECT_EQ(kinematics.GetKinDirFullName(), mDir + "/CELL_A");
    EXPECT_EQ(kinematics.GetKinDirName(), "CELL_A");
    EXPECT_EQ(kinematics.GetRootPartFileName(), "CELL_A.prt");
    // No archive holds CELL_A/: the name of the directory with ".zip".
    EXPECT_EQ(kinematics.GetZipFullName(), mDir + "/CELL_A.zip");
    // The keys join folder and file with a backslash whatever the platform is. The file
    // sub/deep.sim is missing because only files directly in the folder are listed.
    EXPECT_EQ(kinematics.GetRelFiles(),
              (std::map<std::string, int>{{"CELL_A\\m.afu", 1}, {"CELL_A\\m.sim", 1}, {"CELL_A\\m.sim.bak", 1}}));
    // ".sim" anywhere in the name counts; sub-directories do not.
    EXPECT_EQ(kinematics.GetNumSimFiles(), 2);
    EXPECT_EQ(kinematics.GetSimFileName(0), "m.sim");
    // Only the file name is compared, so a path in another folder matches, while deep.sim is not
    // found even under the kinematics' own folder.
    EXPECT_TRUE(kinematics.ContainsFile("/elsewhere/m.afu"));
    EXPECT_FALSE(kinematics.ContainsFile(mDir + "/CELL_A/deep.sim"));

    ClearLogs();
    // Indices start at 0, so with two .sim files 2 is the first one out of range. The result is
    // empty and the log says so; a kinematics whose folder does not exist returns empty without a
    // message.
    EXPECT_EQ(kinematics.GetSimFileFullName(2), "");
    EXPECT_NE(FileLog().find("Found [2] .sim files in subdirectory >" + mDir + "/CELL_A<, cannot access the 2.th"),
              std::string::npos);
    OrvNXKinematics missing(mDir + "/GONE.prt", ORV_NXKIN_UNZIPPED);
    ClearLogs();
    EXPECT_EQ(missing.GetSimFileFullName(0), "");
    EXPECT_EQ(FileLog(), "");

    OrvNXKinematics other(mDir + "/CELL_B.prt", ORV_NXKIN_ZIPPED_SIMPLE);
    EXPECT_NE(kinematics.GetHash(), 0u);
    // True when the other hash is the smaller one, so a sort by it runs from high to low.
    // Comparing an object with itself gives false, as a strict order requires.
    EXPECT_EQ(kinematics.CompareHash(&other), other.GetHash() < kinematics.GetHash());
    EXPECT_FALSE(kinematics.CompareHash(&kinematics));
}

TEST_F(OrvNXKinematicsTest, TwoArchivesOfOneDirectory)
{
    Write("pack/CELL_A/x.sim");
    // Replaces the default packing options, which leave out entries for folders. With these the
    // archives hold the entry CELL_A/ itself.
    SetOption("QuorelZipToolOptions", "-0 -r");
    for (const char* name : {"/a.zip", "/b.zip"})
        ASSERT_EQ(OrvZipTools::Zip(mDir + name, mDir + "/pack"), 0);
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_ZIPPED_EXACT);
    // Neither archive is named after the kinematics, so both are found by the folder they hold.
    // The first by name is used.
    EXPECT_EQ(kinematics.GetZipFileName(), "a.zip");
    EXPECT_NE(FileLog().find("Found two zip files ( a.zip , b.zip ) which appear to be a kinematic zip for >CELL_A<"),
              std::string::npos);
    EXPECT_NE(FileLog().find("Only >a.zip< will be respected !"), std::string::npos);
    // The check asks for the validity, then whether it is valid: two answers.
    ClearLogs();
    Write("CELL_A.prt");
    OrvNXKinematics simple(mDir + "/CELL_A.prt", ORV_NXKIN_ZIPPED_SIMPLE);
    EXPECT_EQ(simple.CheckValidity(), ORV_NXKIN_VALID);
    const std::string log = FileLog();
    const size_t first = log.find("Found two zip files ( a.zip , b.zip )");
    ASSERT_NE(first, std::string::npos);
    // Searching from one character after the first hit proves that the message was written twice.
    EXPECT_NE(log.find("Found two zip files ( a.zip , b.zip )", first + 1), std::string::npos);
}

TEST_F(OrvNXKinematicsTest, ValidityByKind)
{
    struct Case
    {
        const char* what;
        ORV_NXKIN_KIND kind;
        std::vector<std::string> files; // a name ending in "/" is a directory
        std::vector<std::string> archive;
        // Codes as the rows show them: 0 without an archive, 1 without the root part, 2 without
        // the expected directory, 3 without a .sim file, 4 for a .fem file in an exact archive,
        // and 999 when all checks pass. The exact kind looks into the archive, while the simple
        // one is content with a file of that name: the same CELL_A.zip of plain text gives 999 as
        // simple and 2 as exact. Upper-case .SIM does not count.
        int validity;
    } cases[] = {
        {"no root part", ORV_NXKIN_UNZIPPED, {"CELL_A/x.sim"}, {}, 1},
        {"a file in place of the directory", ORV_NXKIN_UNZIPPED, {"CELL_A.prt", "CELL_A"}, {}, 2},
        {"an empty directory", ORV_NXKIN_UNZIPPED, {"CELL_A.prt", "CELL_A/"}, {}, 3},
        {"sim and fem unzipped", ORV_NXKIN_UNZIPPED, {"CELL_A.prt", "CELL_A/a.sim", "CELL_A/a.fem"}, {}, 999},
        {"simple, no archive", ORV_NXKIN_ZIPPED_SIMPLE, {"CELL_A.prt"}, {}, 0},
        {"simple, any file", ORV_NXKIN_ZIPPED_SIMPLE, {"CELL_A.prt", "CELL_A.zip"}, {}, 999},
        {"exact, no archive", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt"}, {}, 0},
        {"exact", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt"}, {"CELL_A/", "CELL_A/x.sim"}, 999},
        {"exact with fem", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt"}, {"CELL_A/", "CELL_A/x.sim", "CELL_A/x.fem"}, 4},
        {"exact, nested dir", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt"}, {"CELL_A/", "CELL_A/x.sim", "CELL_A/sub/"}, 2},
        {"exact, upper-case SIM", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt"}, {"CELL_A/", "CELL_A/x.SIM"}, 3},
        {"exact, other dir", ORV_NXKIN_ZIPPED_EXACT, {"CELL_A.prt", "CELL_A.zip"}, {}, 2},
    };
    for (const Case& c : cases)
    {
        // Each row starts from an empty folder and a reset archive manager, so neither files nor
        // knowledge of the previous row's CELL_A.zip can decide the result.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        OrvSystemTestState::ResetZipFileMgr();
        for (const std::string& file : c.files)
        {
            if (file.back() == '/')
                fs::create_directories(mDir + "/" + file);
            else
                Write(file);
        }
        if (!c.archive.empty())
        {
            std::vector<std::pair<std::string, std::string>> entries;
            // A trailing slash makes a directory entry, which carries no data.
            for (const std::string& entry : c.archive)
                entries.emplace_back(entry, entry.back() == '/' ? "" : "data");
            Write("CELL_A.zip", StoredZip(entries));
        }
        OrvNXKinematics kinematics(mDir + "/CELL_A.prt", c.kind);
        EXPECT_EQ(kinematics.GetValidity(), c.validity) << c.what;
    }
    // A code without a text of its own gives a placeholder and does not abort.
    EXPECT_EQ(OrvNXKinematics::ValidityAsString(5), "<unknown>");
    EXPECT_EQ(OrvNXKinematics::ValidityAsString(3), "No .sim file is present in the subdirectory");
}

TEST_F(OrvNXKinematicsTest, CheckValidityWarnsAndDumpWritesItsSevenKindsOfLines)
{
    Write("CELL_A.prt");
    fs::create_directories(mDir + "/CELL_A");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    EXPECT_EQ(kinematics.CheckValidity(), 3);
    EXPECT_NE(FileLog().find(">CELL_A< does not seem to be a valid NX kinematic file conglomerate, reason: [No .sim "
                             "file is present in the subdirectory]"),
              std::string::npos);

    Write("CELL_A/b.sim");
    Write("CELL_A/a.afu");
    SetOption("QuorelVerbosity", "Info");
    ClearLogs();
    // The object was made, and already judged invalid, while the folder was empty. The dump must
    // still show the new files and VALID, so it looks at the folder afresh. The argument is the
    // indentation.
    kinematics.Dump(4);
    const std::string log = FileLog();
    const std::string lines[] = {
        "    Start    dumping NX kinematic\n",
        "    RootPartFullName  = >" + mDir + "/CELL_A.prt<\n",
        "    #SimFiles         = >1<\n",
        "    SimFile           = >" + mDir + "/CELL_A/b.sim<\n",
        "    File              = >" + mDir + "/CELL_A/a.afu<\n",
        "    File              = >" + mDir + "/CELL_A/b.sim<\n",
        "    Validity          = >VALID<\n",
        "    Finished dumping NX kinematic\n",
    };
    size_t at = 0;
    for (const std::string& line : lines)
    {
        // Each search starts where the last line was found, so the lines must appear in this
        // order, with the files sorted by name.
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << log;
    }

    // Without its directory: a count of 0, no file lines, the text of code 2.
    OrvNXKinematics gone(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // The folder goes after the object is made, so the count and the validity text must come from
    // the state at the time of the dump.
    fs::remove_all(mDir + "/CELL_A");
    ClearLogs();
    gone.Dump(0);
    EXPECT_NE(FileLog().find("#SimFiles         = >0<"), std::string::npos);
    EXPECT_EQ(FileLog().find("File              = >"), std::string::npos);
    EXPECT_NE(FileLog().find("Validity          = >A directory with the expected name does not exist<"),
              std::string::npos);
}

TEST_F(OrvNXKinematicsTest, RenameScheme)
{
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // Asking before a scheme is set ends the run with error code 297, which keeps a forgotten call
    // from passing as "no renaming".
    EXPECT_ABORT(kinematics.HasRenameScheme(), "Wrong renaming scheme, forgot to call SetRenameScheme()");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);

    struct Case
    {
        const char* oldName;
        const char* newName;
        const char* text;
        const char* result;
        // Whether the lower-case pass is expected to change the text. For "CELL_A_cell_a.dat" the
        // first pass gives "CELL_B_cell_a.dat" and the second, with both names in lower case,
        // "CELL_B_cell_b.dat".
        bool lowerCase;
    } cases[] = {
        {"CELL_A", "CELL_B", "CELL_A_motion.sim", "CELL_B_motion.sim", false},
        {"CELL_A", "CELL_B", "cell_a_motion.sim", "cell_b_motion.sim", true},
        {"CELL_A", "CELL_B", "CELL_A_cell_a.dat", "CELL_B_cell_b.dat", true},
        // What was put in is not renamed again.
        {"cell", "cell_2", "cell", "cell_2", false},
        {"cell", "cell_2", "cell_x.sim", "cell_2_x.sim", false},
        {"Cell", "Cell_2", "cell_x.sim", "cell_2_x.sim", true},
        {"XY", "Z", "no match", "no match", false},
        // Names that differ in case alone: the lower-case pass changes nothing.
        {"Cell", "CELL", "cell_x.sim", "cell_x.sim", false},
        {"Cell", "CELL", "Cell_cell.sim", "CELL_cell.sim", false},
    };
    for (const Case& c : cases)
    {
        kinematics.SetRenameScheme(c.oldName, c.newName);
        ClearLogs();
        EXPECT_EQ(kinematics.ApplyRenameScheme(c.text), c.result) << c.text;
        // The message must be there exactly when the row says the lower-case pass did something; a
        // needless message fails too.
        EXPECT_EQ(FileLog().find("lower case scenario: [" + std::string(c.text) + "] => [" + c.result + "]") !=
                      std::string::npos,
                  c.lowerCase)
            << c.text;
    }
    // Equal names are a valid scheme that renames nothing, so the question is answered and the run
    // does not end.
    kinematics.SetRenameScheme("CELL_A", "CELL_A");
    EXPECT_FALSE(kinematics.HasRenameScheme());
    kinematics.SetRenameScheme("CELL_A", "CELL_B");
    EXPECT_TRUE(kinematics.HasRenameScheme());
    EXPECT_EQ(kinematics.GetKinDirName(1), "CELL_B");

    const std::string sim = mDir + "/CELL_A/CELL_A_motion.sim";
    // The index picks the form: 0 the file name, 1 folder and file name, 2 the full path. Other
    // values abort.
    EXPECT_EQ(kinematics.GetKinFileNameNew(sim, 0), "CELL_B_motion.sim");
    EXPECT_EQ(kinematics.GetKinFileNameNew(sim, 1), "CELL_B/CELL_B_motion.sim");
    EXPECT_EQ(kinematics.GetKinFileNameNew(sim, 2), mDir + "/CELL_B/CELL_B_motion.sim");
    // The folder is renamed but the name of the .afu file is kept, although it begins with the old
    // name.
    EXPECT_EQ(kinematics.GetKinFileNameNew(mDir + "/CELL_A/CELL_A_motion.afu", 2), mDir + "/CELL_B/CELL_A_motion.afu");
    EXPECT_ABORT(kinematics.GetKinFileNameNew(sim, 3), "Bad index 3");
    EXPECT_ABORT(kinematics.GetKinFileNameNew("CELL_A_motion.sim", 0), "Expected a full path instead >");

    // The caller owns the new object, hence the unique_ptr. Its root part already carries the new
    // name, and none of the three state flags is set on it.
    std::unique_ptr<OrvNXKinematics> renamed(kinematics.CreateRenamedKinematics());
    EXPECT_EQ(renamed->GetRootPartFullName(), mDir + "/CELL_B.prt");
    EXPECT_EQ(renamed->GetKind(), ORV_NXKIN_UNZIPPED);
    EXPECT_EQ(renamed->IsUnzipped() + renamed->IsRenamed() + renamed->IsCloned(), 0);
}

TEST_F(OrvNXKinematicsTest, RenameSchemeFromTheStructure)
{
    AsmNode* node = Append(new AsmNodeNXProd(mDir + "/cell_a.prt"));
    // Only the new name is set by hand; the old one comes from the path the node was built with.
    node->SetExternalNameNew("CELL_B.prt", 0);
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    kinematics.SetRenameScheme(g_MasterAsmStruct); // names compared without regard to case
    // The old name is used as the node spells it, "cell_a", so the first pass matches and inserts
    // "CELL_B". With "CELL_A" as the old name the lower-case pass would have given "cell_b.sim".
    EXPECT_EQ(kinematics.ApplyRenameScheme("cell_a.sim"), "CELL_B.sim");
    OrvNXKinematics lost(mDir + "/OTHER.prt", ORV_NXKIN_UNZIPPED);
    EXPECT_ABORT(lost.SetRenameScheme(g_MasterAsmStruct), "Did not find asm root >OTHER.prt< for NXKin >OTHER<");
}

TEST_F(OrvNXKinematicsTest, ManualCopy)
{
    Write("CELL_A/x.sim");
    Write("CELL_A/x.afu");
    Write("CELL_A/CELL_A.dat");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    kinematics.SetRenameScheme("CELL_A", "CELL_B");
    std::map<std::string, std::string> renamed;
    // Without the test switch or the "NXEdit" condition the call does nothing and returns 0.
    EXPECT_EQ(kinematics.ManualCopy("", renamed, 0), 0); // neither switch nor "NXEdit"
    EXPECT_TRUE(renamed.empty());

    SetTestSwitch("DoManualKinCopy");
    // The target folder CELL_B must exist already. It is not created, and the failed copy ends the
    // run.
    EXPECT_ABORT(kinematics.ManualCopy("", renamed, 0), "could not be copied to >" + mDir + "/CELL_B/CELL_B.dat<");
    fs::create_directories(mDir + "/CELL_B");
    ClearLogs();
    // With 0 as the last argument .sim and .afu files are left out and only the others are copied.
    // The map links the full old path to the new bare file name.
    kinematics.ManualCopy("", renamed, 0);
    EXPECT_EQ(renamed, (std::map<std::string, std::string>{{mDir + "/CELL_A/CELL_A.dat", "CELL_B.dat"}}));
    EXPECT_EQ(Read("CELL_B/CELL_B.dat"), "x\n");
    EXPECT_NE(FileLog().find("Omit    >" + mDir + "/CELL_A/x.afu<"), std::string::npos);
    EXPECT_NE(FileLog().find("Omit    >" + mDir + "/CELL_A/x.sim<"), std::string::npos);

    // Into a target folder given as a path; what is there already stays.
    fs::create_directories(mDir + "/out/CELL_B");
    Write("out/CELL_B/x.sim", "from clone\n");
    // Emptied so that the size checked below counts this call alone.
    renamed.clear();
    kinematics.ManualCopy(mDir + "/out", renamed, 1);
    EXPECT_EQ(Read("out/CELL_B/x.sim"), "from clone\n");
    EXPECT_EQ(Read("out/CELL_B/x.afu"), "x\n");
    EXPECT_NE(FileLog().find("< already exists (maybe via prior UF_clone())"), std::string::npos);
    // Only CELL_A.dat changes its name. Files copied under their old name, such as x.afu, are not
    // entered in the map.
    EXPECT_EQ(renamed.size(), 1u);
}

TEST_F(OrvNXKinematicsTest, ZipThenUnzipRestoresTheDirectoryByteForByte)
{
    Write("CELL_A.prt");
    // The length 12 is given because the text begins with a zero byte, at which a plain C string
    // would end. Control bytes, a line end of two characters, a large file and an empty one
    // together show that packing alters nothing.
    Write("CELL_A/x.sim", std::string("\0\x01\xff motion\r\n", 12));
    Write("CELL_A/x.afu", std::string(70000, 'r'));
    Write("CELL_A/empty.txt", "");
    const std::map<std::string, std::string> before = Tree("CELL_A");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // An archive that is already there is replaced, and the log mentions it.
    Write("CELL_A.zip", "stale");
    kinematics.Zip();
    EXPECT_NE(FileLog().find(">" + mDir + "/CELL_A.zip< exists, replacing..."), std::string::npos);
    EXPECT_EQ(CountEntries("tmp_archive_packaging"), 0);
    EXPECT_EQ(CountEntries("tmp_zip_"), 0);
    // The archive holds the folder's own entry, which the default packing
    // options leave out, and reads back as the kinematics' archive.
    std::vector<std::string> names;
    // Starts as true, so the later check passes only if ListEntries really sets it.
    bool hasLinks = true;
    ASSERT_EQ(OrvZipTools::ListEntries(mDir + "/CELL_A.zip", names, hasLinks), 0);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"CELL_A/", "CELL_A/empty.txt", "CELL_A/x.afu", "CELL_A/x.sim"}));
    EXPECT_FALSE(hasLinks);
    // The manager is reset so that the new archive is looked up again and not answered from what
    // it knew before.
    OrvSystemTestState::ResetZipFileMgr();
    EXPECT_EQ(OrvNXKinematics(mDir + "/CELL_A.prt", ORV_NXKIN_ZIPPED_EXACT).GetValidity(), ORV_NXKIN_VALID);

    fs::remove_all(mDir + "/CELL_A");
    OrvSystemTestState::ResetZipFileMgr();
    // An empty map names no particular entries, and the whole folder is restored.
    kinematics.Unzip({});
    EXPECT_EQ(kinematics.IsUnzipped(), 1);
    EXPECT_EQ(Tree("CELL_A"), before);
    EXPECT_EQ(CountEntries("tmp_unzip_"), 0);

    // A second call changes nothing.
    ClearLogs();
    kinematics.Unzip({});
    EXPECT_NE(FileLog().find(">CELL_A< was already unzipped"), std::string::npos);
    fs::remove_all(mDir + "/CELL_A");
    // The object remembers that it was unzipped. If the folder has vanished since, it ends the run
    // and does not unpack a second time.
    EXPECT_ABORT(kinematics.Unzip({}), "KIN_ERROR : >" + mDir + "/CELL_A< does not exist, even though >CELL_A.zip<");
}

// An archive holds every file of the kinematics before it replaces the old
// one: a file that did not reach the packing folder ends the run instead.
TEST_F(OrvNXKinematicsTest, AFileThatCannotBePackedLeavesTheArchiveAsItWas)
{
    Write("CELL_A.prt");
    Write("CELL_A/a.prt");
    Write("CELL_A/x.sim");
    Write("CELL_A.zip", "old archive");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // The second file's copy into the packing folder.
    OrvSystemFault::FailNamedCall("mkstemp", 2);
    EXPECT_ABORT(kinematics.Zip(),
                 "OrvNXKinematics::CopyTo - kinematics file >" + mDir + "/CELL_A/x.sim< could not be copied to >");
    // Switches the fault off again before the checks.
    OrvSystemFault::FailCall(0);
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 297);
    // The old archive is still whole because it is replaced only after all files were packed, and
    // the temporary folders are gone although the run ended early.
    EXPECT_EQ(Read("CELL_A.zip"), "old archive");
    EXPECT_EQ(CountEntries("tmp_archive_packaging"), 0);
    EXPECT_EQ(CountEntries("tmp_zip_"), 0);
}

// The folder an archive is unpacked into is the run's: it goes with the run
// however it ends, while a folder of the user's that it replaced stays aside.
TEST_F(OrvNXKinematicsTest, AnUnpackedFolderGoesWithTheRun)
{
    // The record of the run's own folders is shared by the process, so it is reset here and again
    // at the end to keep other tests apart.
    OrvSystemTestState::ResetRunTempFolder();
    Write("CELL_A.prt");
    Write("CELL_A.zip", StoredZip({{"CELL_A/", ""}, {"CELL_A/x.sim", "archived"}}));
    Write("CELL_A/mine.txt", "mine");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    kinematics.Unzip({});
    ASSERT_EQ(Read("CELL_A/x.sim"), "archived");
    // Stands for the end of the run. The unpacked CELL_A disappears, while the user's folder,
    // moved aside under a new name, and the archive remain.
    OrvRunTempFolder::RemoveOwnFolders();
    EXPECT_FALSE(Exists("CELL_A"));
    EXPECT_EQ(CountEntries("CELL_A_before_unzip_"), 1);
    EXPECT_TRUE(Exists("CELL_A.zip"));
    OrvSystemTestState::ResetRunTempFolder();
}

TEST_F(OrvNXKinematicsTest, UnzipOverADirectoryKeepsItAside)
{
    Write("CELL_A.prt");
    Write("CELL_A.zip", StoredZip({{"CELL_A/", ""}, {"CELL_A/x.sim", "archived"}}));
    Write("CELL_A/x.sim", "newer");
    Write("CELL_A/mine.txt", "mine");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    kinematics.Unzip({});
    EXPECT_EQ(kinematics.IsUnzipped(), 1);
    // The folder is replaced and not merged: mine.txt is absent and x.sim has the archived
    // contents.
    EXPECT_EQ(Tree("CELL_A"), (std::map<std::string, std::string>{{"CELL_A/x.sim", "archived"}}));
    EXPECT_NE(FileLog().find("Both >" + mDir + "/CELL_A.zip< and >" + mDir + "/CELL_A< exist"), std::string::npos);
    // The user's directory is not lost.
    ASSERT_EQ(CountEntries("CELL_A_before_unzip_"), 1);
    for (const auto& entry : fs::directory_iterator(mDir))
        if (entry.path().filename().string().rfind("CELL_A_before_unzip_", 0) == 0)
        {
            EXPECT_EQ(Read(entry.path().filename().string() + "/x.sim"), "newer");
            EXPECT_EQ(Read(entry.path().filename().string() + "/mine.txt"), "mine");
        }
}

TEST_F(OrvNXKinematicsTest, UnzipWithoutArchive)
{
    Write("CELL_A.prt");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // Having neither archive nor folder is reported but does not end the run.
    kinematics.Unzip({});
    EXPECT_NE(FileLog().find("KIN_ERROR : Neither >" + mDir + "/CELL_A.zip< nor >" + mDir + "/CELL_A< exist"),
              std::string::npos);
    Write("CELL_A/x.sim");
    // With a folder but no archive the call leaves the folder as it is and only asks in the log.
    // IsUnzipped stays 0 because nothing was unpacked.
    kinematics.Unzip({});
    EXPECT_NE(FileLog().find("< does exist. Is this intended?"), std::string::npos);
    EXPECT_EQ(kinematics.IsUnzipped(), 0);
}

TEST_F(OrvNXKinematicsTest, ArchivesWithEntriesOutsideTheDirectoryAreRefusedBeforeAnyExtraction)
{
    Write("CELL_A.prt");
    Write("CELL_A/x.sim", "kept");
    struct Case
    {
        std::string entry;
        const char* reason;
    } cases[] = {
        {"../evil", "lies outside the folder >CELL_A/<"},
        {"CELL_A/../../evil", "climbs out of its folder"},
        {"/tmp/evil", "is an absolute path"},
        {"-d/x", "would be taken for an option of the unzip tool"},
        {"PARTS/x.sim", "lies outside the folder >CELL_A/<"},
        {"CELL_A\\..\\evil", "holds a backslash"},
    };
    for (const Case& c : cases)
    {
        OrvSystemTestState::ResetZipFileMgr();
        // The good entry comes first. If entries were checked one at a time while unpacking, y.sim
        // would be out before the second one was refused.
        Write("CELL_A.zip", StoredZip({{"CELL_A/y.sim", "y"}, {c.entry, "evil"}}));
        OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
        EXPECT_ABORT(kinematics.Unzip({}),
                     "Refused to unzip >" + mDir + "/CELL_A.zip<: the entry >" + c.entry + "< " + c.reason);
        // The existing folder must be neither replaced nor moved aside, so the check of the names
        // comes before that step as well.
        EXPECT_EQ(Tree("CELL_A"), (std::map<std::string, std::string>{{"CELL_A/x.sim", "kept"}})) << c.entry;
        EXPECT_EQ(CountEntries("tmp_unzip_"), 0);
        EXPECT_FALSE(Exists("evil"));
    }
    // An entry asked for by name is checked the same way.
    OrvSystemTestState::ResetZipFileMgr();
    Write("CELL_A.zip", StoredZip({{"CELL_A/y.sim", "y"}}));
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // The archive itself holds only a good entry here; the name passed by the caller is what gets
    // refused.
    EXPECT_ABORT(kinematics.Unzip({{"-d/x", "1"}}), "the entry >-d/x< would be taken for an option");
}

TEST_F(OrvNXKinematicsTest, CopyToRenameZipAndCleanup)
{
    Write("CELL_A/x.sim");
    Write("CELL_A/x.afu");
    OrvNXKinematics kinematics(mDir + "/CELL_A.prt", ORV_NXKIN_UNZIPPED);
    // CopyTo demands a target that exists and is empty, and ends the run otherwise. It then
    // creates the folder CELL_A inside the target.
    EXPECT_ABORT(kinematics.CopyTo(mDir + "/none"), ">" + mDir + "/none< does not exist");
    Write("full/other");
    EXPECT_ABORT(kinematics.CopyTo(mDir + "/full"), ">" + mDir + "/full< is not empty");
    fs::create_directories(mDir + "/stage");
    kinematics.CopyTo(mDir + "/stage");
    EXPECT_EQ(Read("stage/CELL_A/x.afu"), "x\n");

    // RenameZip: nothing without archive, nothing for the same path, else a move.
    ClearLogs();
    kinematics.RenameZip(mDir + "/CELL_B.zip");
    EXPECT_NE(FileLog().find(">" + mDir + "/CELL_A.zip< does not exist"), std::string::npos);
    Write("CELL_A.zip", "zip");
    // The path is spelled differently but means the same file, so paths are compared by meaning
    // and nothing is moved.
    kinematics.RenameZip(mDir + "/./CELL_A.zip");
    EXPECT_NE(FileLog().find("No need to handle >CELL_A.zip< "), std::string::npos);
    kinematics.RenameZip(mDir + "/tmp_x/CELL_B.zip");
    EXPECT_FALSE(Exists("tmp_x/CELL_B.zip")); // no such folder: the move fails and says so
    fs::create_directories(mDir + "/tmp_x");
    kinematics.RenameZip(mDir + "/tmp_x/CELL_B.zip");
    EXPECT_NE(FileLog().find("Moving >" + mDir + "/CELL_A.zip< to ><subdir>/CELL_B.zip<"), std::string::npos);
    EXPECT_EQ(Read("tmp_x/CELL_B.zip"), "zip");
    EXPECT_FALSE(Exists("CELL_A.zip"));
    // An archive in the new place is not the run's to replace.
    Write("CELL_A.zip", "zip A");
    Write("CELL_C.zip", "another archive");
    // Unlike the missing folder above, an occupied target ends the run, and both archives keep
    // their contents.
    EXPECT_ABORT(kinematics.RenameZip(mDir + "/CELL_C.zip"),
                 "< exists, >" + mDir + "/CELL_A.zip< is not moved over it");
    EXPECT_EQ(Read("CELL_C.zip"), "another archive");
    EXPECT_EQ(Read("CELL_A.zip"), "zip A");
    // Both archives are removed so that the clean-up below sees only the folder and its files.
    std::filesystem::remove(mDir + "/CELL_A.zip");
    std::filesystem::remove(mDir + "/CELL_C.zip");

    // With 0 nothing is deleted: the folder and each of its files are handed to the callback as
    // candidates. With 1 the folder is removed at once, and an empty callback is enough.
    kinematics.Cleanup(0, [this](const std::string& path) { mDeleteCandidates.insert(path); });
    EXPECT_EQ(mDeleteCandidates,
              (std::set<std::string>{mDir + "/CELL_A", mDir + "/CELL_A/x.afu", mDir + "/CELL_A/x.sim"}));
    EXPECT_TRUE(Exists("CELL_A/x.sim"));
    ClearLogs();
    kinematics.Cleanup(1, {});
    EXPECT_FALSE(Exists("CELL_A"));
    EXPECT_NE(FileLog().find("Removing directory >" + mDir + "/CELL_A<"), std::string::npos);
}

} // namespace
