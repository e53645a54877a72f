/*
 * Runs OrvQLNValidator::Process against small shell scripts and judges it by the log and by the
 * files left behind. SetUp gives each test a temporary folder holding the tool and data folders,
 * an empty mapping and a QLN file. Where a test needs a validator, UseValidator writes the script
 * and points the full-path option at it, which has to happen before Process is called. The scripts
 * vary exit code, output, files and running time, so that the tests meet different ends of the
 * call.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "options/OrvOptionValue.h"
#include "main/OrvQLNValidator.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The validator is a shell script in a folder of its own with its mapping;
// the QLN file lies in another folder.
class QlnValidatorTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        std::filesystem::create_directory(dir / "tool");
        std::filesystem::create_directory(dir / "data");
        dir.Write("tool/mapping.cfg", "");
        // No script in these tests reads the content of the QLN file, so a bare header is enough.
        qln = dir.Write("data/x.qln", "<?xml?>\n");
    }

    void UseValidator(const std::string& body)
    {
        // The shebang has to be the very first line for the system to start the script with sh;
        // the chmod then adds the execute permission.
        const std::string path = dir.Write("tool/validator.sh", "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        SetOption("QuorelQlnValidatorFullPath", path);
    }

    size_t FilesInData() const
    {
        // The empty braces build the end iterator. Only direct entries are counted, not those of
        // nested folders.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir / "data"), {}));
    }

    TempDir dir;
    std::string qln;
};

TEST_F(QlnValidatorTest, SkipOptionsDoNothing)
{
    UseValidator("touch started; exit 0");
    SetOption("QuorelQlnValidatorOptions", "<skip>");
    OrvQLNValidator::Process(qln);
    EXPECT_EQ(Log().find("validate the qln file"), std::string::npos) << Log();
    // A validator runs in its own folder, so a started script would leave its marker beside itself
    // in tool.
    EXPECT_FALSE(std::filesystem::exists(dir / "tool/started"));
}

TEST_F(QlnValidatorTest, MarkersOfTheOutputGiveWarningsOnceEachInByteOrder)
{
    // Exit code 0: the findings alone make the status an error.
    UseValidator("echo 'Warning(2): w'\n"
                 "for i in 1 2 3; do echo 'Error(1): broken'; done\n"
                 "echo 'error(1): lower case'\n"
                 "echo ' Error(1): behind a blank'\n"
                 "echo 'Warning(3): has an unresolved reference'\n"
                 "echo \"cwd=$(pwd)\"\n"
                 "exit 0");
    OrvQLNValidator::Process(qln);
    const std::string log = Log();
    const std::string severe = "Tessor output indicates severe issues during the mapping of >x.qln< to STEP-AP214";
    const std::string warning = "Tessor output indicates a warning     during the mapping of >x.qln< to STEP-AP214";
    EXPECT_EQ(Occurrences(FileLog(), severe), 2u) << log; // "Error(1): broken" once, the unresolved reference
    EXPECT_EQ(Occurrences(FileLog(), warning), 2u) << log;
    EXPECT_LT(log.find("Error(1): broken"), log.find("Warning(2): w", log.find(severe))) << log;
    EXPECT_EQ(log.find("fails with return code"), std::string::npos);
    EXPECT_NE(log.find("Finished the subprocess with RC 0"), std::string::npos);
    // The validator ran in its own folder; the program's stayed.
    EXPECT_NE(log.find("[TESSOR-STDOUT][OMIT-IN-DIFF] cwd=" + dir / "tool"), std::string::npos) << log;
    EXPECT_NE(OrvFolderTools::GetCurrentDir(), dir / "tool");
    EXPECT_NE(log.find("Finished to validate the qln file >x.qln< by trying to map it to STEP"), std::string::npos);
}

TEST_F(QlnValidatorTest, FailingCallIsReportedAndOnlyItsOwnFilesGo)
{
    // The script leaves its STEP file, and a file of someone else appears
    // in the QLN folder meanwhile.
    UseValidator("touch \"$6\"; touch \"$(dirname \"$5\")/other.txt\"; exit 3");
    // With process id 1234 this is data/x.qln.1234.stp, a leftover that exists before the call and
    // must be gone after it.
    const std::string oldStep = dir.Write("data/x.qln." + std::to_string(OrvSystemTools::GetPID()) + ".stp", "old");
    OrvQLNValidator::Process(qln);
    EXPECT_NE(Log().find("< fails with return code >3<, either the call was impossible of the mapping has failed"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(std::filesystem::exists(dir / "data/other.txt"));
    EXPECT_FALSE(std::filesystem::exists(oldStep));
    // The total also catches a STEP file left in this folder under another name, which would make
    // it 3.
    EXPECT_EQ(FilesInData(), 2u); // x.qln and other.txt
}

TEST_F(QlnValidatorTest, MissingPiecesAreSevereWarnings)
{
    SetOption("QuorelQlnValidatorFullPath", dir / "tool/none");
    std::filesystem::remove(dir / "tool/mapping.cfg");
    // Executable, mapping and input are all absent here, and each must get its own message: the
    // first gap found may not hide the others.
    OrvQLNValidator::Process(dir / "data/missing.qln");
    const std::string log = Log();
    EXPECT_NE(log.find("OrvQLNValidator::SetExecutable - >" + dir / "tool/none" + "< does not exist"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Mapping Cfg >" + dir / "tool/mapping.cfg" + "< is not present"), std::string::npos);
    EXPECT_NE(log.find("OrvQLNValidator::SetInFile - >" + dir / "data/missing.qln" + "< does not exist"),
              std::string::npos);
    EXPECT_NE(log.find("fails with return code >100<"), std::string::npos);
    // Only the x.qln of SetUp remains; the missing input was not created by the attempt.
    EXPECT_EQ(FilesInData(), 1u);
}

TEST_F(QlnValidatorTest, HungValidatorIsKilledAfterItsOwnTimeoutAndTheGeneralOneComesBack)
{
    // The script would run 30 seconds against a limit of one, so code 103 can only come from the
    // kill.
    UseValidator("sleep 30");
    SetOption("QlnValidatorTimeoutInSeconds", "1");
    OrvQLNValidator::Process(qln);
    EXPECT_NE(Log().find("fails with return code >103<"), std::string::npos) << Log();
    EXPECT_FALSE(OrvOptionValue::IsSet("SubProcessTimeoutInSeconds"));
    EXPECT_EQ(OrvOptionValue::Int("SubProcessTimeoutInSeconds", -1), 0);
}

TEST_F(QlnValidatorTest, EmptyFullPathUsesTheRelativePathBesideTheProgram)
{
    UseValidator("exit 0");
    // UseValidator has just set the full path, so it must be emptied afterwards for the relative
    // one to be used.
    SetOption("QuorelQlnValidatorFullPath", "");
    const std::string programDir = std::filesystem::path(OrvFileTools::GetProgramPath()).parent_path().string();
    // From /a/bin, a script at /t/tool/validator.sh becomes ../../t/tool/validator.sh.
    SetOption("QuorelQlnValidatorRelPath", std::filesystem::relative(dir / "tool/validator.sh", programDir).string());
    OrvQLNValidator::Process(qln);
    EXPECT_NE(Log().find("Finished the subprocess with RC 0"), std::string::npos) << Log();
}

TEST_F(QlnValidatorTest, PathsWithBlanksReachTheValidatorWhole)
{
    // Were the path split at its blank, the fifth argument would end at "my".
    UseValidator("echo \"in=$5\"; exit 0");
    std::filesystem::create_directory(dir / "my data");
    const std::string spaced = dir.Write("my data/y.qln", "<?xml?>\n");
    OrvQLNValidator::Process(spaced);
    EXPECT_NE(Log().find("[TESSOR-STDOUT][OMIT-IN-DIFF] in=" + spaced), std::string::npos) << Log();
    EXPECT_NE(Log().find("\"" + spaced + "\""), std::string::npos) << Log();
    EXPECT_NE(Log().find("Finished the subprocess with RC 0"), std::string::npos);
}

} // namespace
