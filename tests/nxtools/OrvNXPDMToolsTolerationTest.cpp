// Load and save failure tolerations of the NX PDM tools against the NX
// stand-in, with the part getters they name parts by.

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "asm/AsmLeafNXPart.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "options/OrvOptionE.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace
{

// Carries the wrapper's abort out of a test call as an exception, so that its return code can be
// compared.
struct WrapperAbort
{
    std::string message;
    int returnCode;
};

// Throws rather than returns, which unwinds out of the wrapper call that aborted. A null message
// becomes an empty string, since building a std::string from null is undefined.
void ThrowWrapperAbort(const char* message, int returnCode)
{
    throw WrapperAbort{message != nullptr ? message : "", returnCode};
}

// Start of both save toleration lines, the one for a matching type and the one for a matching
// name. The part's file name follows directly.
const char* const kTypeLine = "SetSaveFailureToleration=TRUE on >";
const char* const kNXEditLine =
    "With unloadable file(s) being present, we need to rename via NXEdit rather than UF_Clone";
// Marker expected on the assembly node of a file whose failed load is tolerated.
const char* const kMarker = "ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED";

// Sets up parts of a chosen type and turns a failing save into a number, so that each test can
// compare the toleration written to the log with its effect on Save.
class OrvNXPDMToolsTolerationTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowWrapperAbort);
    }

    // Opens a fresh stand-in part file of the given best type.
    ORVNXPart* OpenPart(const std::string& name, ORV_NXPART_TYPE type)
    {
        WritePart(name);
        // Qualified because the overload here hides the base method of the same name. A null part
        // is passed on, so callers check it before use.
        ORVNXPart* part = NXToolsTest::OpenPart(name);
        // ORV_NXPART_TYPE_UNDEFINED leaves the part as opened, without a known type.
        if (part != nullptr && type != ORV_NXPART_TYPE_UNDEFINED)
            part->SetKnownType(type);
        return part;
    }
    // Saves the part with a failing save in the stand-in; the wrapper's abort
    // code, 0 when the failure was tolerated.
    int SaveFailing(ORVNXPart* part)
    {
        part->SetMarker(PART_IS_DIRTY);
        // The fault names its file, for example "Axle.prt save-status 900004", and is not
        // withdrawn here. Callers that save several parts therefore give each its own file name.
        ORVNXTesting_AddFault((part->GetFileName() + " save-status 900004").c_str());
        try
        {
            // An untolerated failure reaches the abort callback, which throws, and its code is
            // returned. A tolerated one comes back normally and ends in 0.
            part->Save();
        }
        catch (const WrapperAbort& abort)
        {
            return abort.returnCode;
        }
        return 0;
    }
    std::string RenameMethod()
    {
        // Gives the value in force, including a temporary switch. The cast result is used
        // unchecked, so the option must be an OrvOptionE.
        return dynamic_cast<OrvOptionE*>(mOptions.GetOption("QuorelRenameMethod"))->GetEnumValue();
    }
};

TEST_F(OrvNXPDMToolsTolerationTest, GettersNameNullPartsByPlaceholders)
{
    EXPECT_EQ(OrvNXPDMTools::GetFileName(nullptr), "<unknown file name>");
    EXPECT_EQ(OrvNXPDMTools::GetFullPath(nullptr), "<unknown full path>");
    EXPECT_EQ(OrvNXPDMTools::GetBestTypeAsString(nullptr), "<PARTTYPE : NOT_RETRIEVABLE>");

    ORVNXPart* part = OpenPart("Gear.prt", ORV_NXPART_TYPE_DRAWING);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(OrvNXPDMTools::GetFileName(part), "Gear.prt");
    EXPECT_EQ(OrvNXPDMTools::GetFullPath(part), mDir + "/Gear.prt");
    EXPECT_EQ(OrvNXPDMTools::GetBestTypeAsString(part), "DRAWING");
}

TEST_F(OrvNXPDMToolsTolerationTest, FullPathOfTheLongestPathIsWhole)
{
    // Three folders bring the path to 512 characters.
    std::string dir = mDir;
    // Takes off the folder, the file name with its slash (6 characters) and the three slashes of
    // the new folders. With a folder of 40 characters, 463 remain and are split into 154, 154 and
    // 155, and 40 + 3 + 463 + 6 is 512 again.
    const size_t rest = 512 - dir.size() - std::string("/x.prt").size() - 3;
    // One folder could not take all of it, as common file systems end a single name at 255
    // characters. The last folder takes what the division leaves over.
    for (size_t length : {rest / 3, rest / 3, rest - 2 * (rest / 3)})
    {
        dir += "/" + std::string(length, 'd');
        std::filesystem::create_directory(dir);
    }
    const std::string path = dir + "/x.prt";
    // Guards the arithmetic above; a shorter path would not test the full length.
    ASSERT_EQ(path.size(), 512u);
    std::ofstream(path) << "NXSIM-PART 1\npart uid=|units=MM\n";
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(OrvNXPDMTools::GetFullPath(part), path);
    EXPECT_EQ(OrvNXPDMTools::GetFileName(part), "x.prt");
}

// The option value is split at ||, and each token is compared with the part's type and, failing
// that, with its file name. With "PRODUCT||*.prt", a PRODUCT named top.prt gets one type line from
// the first token and one name line from the second.
TEST_F(OrvNXPDMToolsTolerationTest, SaveTolerationByTypeOrNamePattern)
{
    struct Case
    {
        const char* value;
        const char* name;
        ORV_NXPART_TYPE type;
        // Expected numbers of log lines. Their sum also decides the save: above zero it is
        // tolerated, at zero it ends in the wrapper's abort.
        int typeLines;
        int nameLines;
    } cases[] = {
        {"DRAWING", "sheet1.prt", ORV_NXPART_TYPE_DRAWING, 1, 0},
        {"drawing", "sheet2.prt", ORV_NXPART_TYPE_DRAWING, 0, 0}, // type names compare exactly
        {"DRAWING", "plain1.prt", ORV_NXPART_TYPE_PART, 0, 0},
        {"*", "plain2.prt", ORV_NXPART_TYPE_PART, 0, 1},
        {"A*", "Axle.prt", ORV_NXPART_TYPE_PART, 0, 1},
        {"A*", "axis.prt", ORV_NXPART_TYPE_PART, 0, 0},        // patterns are case-sensitive
        {"*dir*", "plain3.prt", ORV_NXPART_TYPE_PART, 0, 0},   // the directory is not looked at
        {"B*||A*||A*", "Arm.prt", ORV_NXPART_TYPE_PART, 0, 1}, // equal tokens count once
        {"A*||*", "Arm2.prt", ORV_NXPART_TYPE_PART, 0, 2},     // every matching token reports
        {"PRODUCT||*.prt", "top.prt", ORV_NXPART_TYPE_PRODUCT, 1, 1},
        {"PART", "PART", ORV_NXPART_TYPE_PART, 1, 0},     // the type comparison comes first
        {"B*||", "Arm3.prt", ORV_NXPART_TYPE_PART, 0, 0}, // the empty token matches no name
        {"**", "plain4.prt", ORV_NXPART_TYPE_PART, 0, 0}, // a malformed pattern matches nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetOption("QuorelSaveFailureToleration", c.value);
        ORVNXPart* part = OpenPart(c.name, c.type);
        ASSERT_NE(part, nullptr);
        // Opening the part may log as well, so the counts start after it.
        ClearLogs();
        OrvNXPDMTools::SetSaveFailureToleration(part);
        const std::string head = std::string(kTypeLine) + c.name;
        const std::string tail = " -QuorelSaveFailureToleration=" + std::string(c.value);
        EXPECT_EQ(Count(head + "<, because it's type >" + OrvNXPDMTools::GetBestTypeAsString(part) +
                        "< is contained in" + tail),
                  c.typeLines);
        EXPECT_EQ(Count(head + "<, because it's name is 'contained' in" + tail), c.nameLines);
        EXPECT_EQ(Count("@@ WARNING : " + std::string(kTypeLine)), c.typeLines + c.nameLines);
        // Shows that the toleration works in Save and is not merely logged; 240 is the code of the
        // untolerated abort.
        EXPECT_EQ(SaveFailing(part), c.typeLines + c.nameLines > 0 ? 0 : 240);
    }
}

// Bracket.prt matches by name and cover_dwg.prt by type. cover.prt matches neither token, so its
// save must still abort although the same call went over it.
TEST_F(OrvNXPDMToolsTolerationTest, SaveTolerationsMarkEveryManagedPartThatMatches)
{
    ORVNXPart* kept = OpenPart("Bracket.prt", ORV_NXPART_TYPE_PART);
    ORVNXPart* other = OpenPart("cover.prt", ORV_NXPART_TYPE_PART);
    ORVNXPart* sheet = OpenPart("cover_dwg.prt", ORV_NXPART_TYPE_DRAWING);
    ASSERT_TRUE(kept != nullptr && other != nullptr && sheet != nullptr);

    // Without a value nothing is marked and nothing is written.
    OrvNXPDMTools::SetSaveFailureTolerations();
    EXPECT_EQ(Count(kTypeLine), 0);

    SetOption("QuorelSaveFailureToleration", "B*||DRAWING");
    OrvNXPDMTools::SetSaveFailureTolerations();
    EXPECT_EQ(Count(kTypeLine), 2);
    EXPECT_EQ(SaveFailing(kept), 0);
    EXPECT_EQ(SaveFailing(sheet), 0);
    EXPECT_NE(mWrapperLog.str().find("Failed to save >" + mDir + "/Bracket.prt< but this is tolerated"),
              std::string::npos);
    EXPECT_EQ(SaveFailing(other), 240);
}

// Loading knows only a path, so the name alone decides and types play no part. Unlike the save
// check, it stops at one log line however many tokens match.
TEST_F(OrvNXPDMToolsTolerationTest, LoadTolerationByNamePattern)
{
    struct Case
    {
        const char* value;
        const char* path;
        // Serves both as the expected return value and as the expected number of log lines.
        int tolerated;
    } cases[] = {
        {"", "/data/Axle.prt", 0},      {"B*", "/data/Axle.prt", 0},
        {"d*", "/data/Axle.prt", 0}, // the directory is not looked at
        {"a*", "/data/Axle.prt", 0},    {"A*", "/data/Axle.prt", 1},
        {"A*||*", "/data/Axle.prt", 1}, // two matches, one line
        {"Z*||", "/data/Axle.prt", 0},  {"A!x*", "/data/Axle.prt", 0},
        {"A!y*", "/data/Axle.prt", 1},  {"A*", "/data/A1.prt", 1},
    };
    // Nodes for the tolerated files, in another directory on purpose, as the lookup goes by file
    // name. Without them a tolerated load would also report an internal error.
    g_MasterAsmStruct.AppendNode(new AsmLeafNXPart("/elsewhere/Axle.prt"));
    g_MasterAsmStruct.AppendNode(new AsmLeafNXPart("/elsewhere/A1.prt"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + " " + c.path);
        SetOption("QuorelLoadFailureToleration", c.value);
        ClearLogs();
        EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration(c.path), c.tolerated);
        EXPECT_EQ(Count("CheckLoadFailureToleration=TRUE on >" + OrvFileTools::GetFileName(c.path) +
                        "<, because it's name is 'contained' in -QuorelLoadFailureToleration=" + std::string(c.value)),
                  c.tolerated);
        if (c.tolerated == 0)
        {
            // A refusal is silent, so the caller alone has to report the load failure.
            EXPECT_EQ(Log(), "");
        }
    }
}

TEST_F(OrvNXPDMToolsTolerationTest, ToleratedLoadSwitchesToNXEditOnceAndMarksTheNode)
{
    AsmNode* node = new AsmLeafNXPart("/elsewhere/AXLE.prt");
    g_MasterAsmStruct.AppendNode(node);
    SetOption("QuorelLoadFailureToleration", "*.prt");
    // The test needs a starting value other than NXEdit, or there would be no switch to observe.
    ASSERT_EQ(RenameMethod(), "Smart");

    EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration("/data/axle.prt"), 1);
    EXPECT_EQ(Count(kNXEditLine), 1);
    EXPECT_EQ(RenameMethod(), "NXEdit");
    // The node is found whatever the letter case of its name.
    EXPECT_EQ(node->HasMarker(kMarker), 1);
    // Finding the node avoids the internal error that a tolerated file without one raises.
    EXPECT_EQ(OrvQuorel::GetSevereWarnings().size(), 0u);

    ClearLogs();
    EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration("/data/AXLE.prt"), 1);
    // The rename method is NXEdit by now, so the second tolerated file has nothing to switch and
    // the line is not repeated.
    EXPECT_EQ(Count(kNXEditLine), 0);

    // The switch keeps the base value, so switching back restores it.
    mOptions.GetOption("QuorelRenameMethod")->SwitchBack();
    EXPECT_EQ(RenameMethod(), "Smart");
}

TEST_F(OrvNXPDMToolsTolerationTest, ToleratedFileWithoutNodeIsStillTolerated)
{
    SetOption("QuorelLoadFailureToleration", "*");
    // Set beforehand, so the toleration finds nothing to switch and writes no line about it.
    SetOption("QuorelRenameMethod", "NXEdit");
    EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration("/data/lost.prt"), 1);
    EXPECT_EQ(Count(kNXEditLine), 0);
    ASSERT_EQ(OrvQuorel::GetSevereWarnings().size(), 1u);
    const std::string text = OrvQuorel::GetSevereWarnings().begin()->second.mText;
    // rfind from position 0 tests for a prefix. The text is checked in two pieces around the
    // source line number, which may change with any edit of that file.
    EXPECT_EQ(text.rfind("Internal error in OrvNXPDMTools::CheckLoadFailureToleration, line ", 0), 0u) << text;
    EXPECT_NE(text.find(" of file >OrvNXPDMTools.cpp< --- NULL AsmNode"), std::string::npos) << text;
}

// The overload taking a part must decide as the one taking a path does: the full path is reduced
// to its file name before matching.
TEST_F(OrvNXPDMToolsTolerationTest, LoadTolerationOfAPartUsesItsFullPath)
{
    ORVNXPart* part = OpenPart("Hub.prt", ORV_NXPART_TYPE_PART);
    ASSERT_NE(part, nullptr);
    g_MasterAsmStruct.AppendNode(new AsmLeafNXPart(mDir + "/Hub.prt"));
    SetOption("QuorelLoadFailureToleration", "H*");
    EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration(part), 1);
    SetOption("QuorelLoadFailureToleration", "pdmtol*"); // the folder's name, not the file's
    EXPECT_EQ(OrvNXPDMTools::CheckLoadFailureToleration(part), 0);
}

} // namespace
