// Driver utilities over scanned QLN entities: relations for parked product
// files and the product files the import has made by a sub-process.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/OrvRunState.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvConfig.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/TempDir.h"
#include "tests/run/FakeChild.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace fs = std::filesystem;

namespace
{

// Tests feed small QLN texts through the real scanner and look at the resulting entities, at the
// files in the working directory and at the log. The objects involved are process-wide, so they
// are reset around each test.
class OrvQuorelUtilsQlnTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvQLNTestState::ResetFile();
        OrvQLNTestState::ResetEntityGrid();
        // The working directory belongs to the run state, so it is set once that has been reset.
        OrvRunState::SetWorkingDir(mDir.Path());
    }
    void TearDown() override
    {
        // The configuration is shared by the whole process. Blanking the entry keeps a child
        // program set up by one test from being started in a later one.
        OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
        OrvQLNTestState::ResetFile();
        OrvQLNTestState::ResetEntityGrid();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        AsmTest::TearDown();
    }

    // The import completes the grid after the parked relations and before
    // the product files.
    const OrvQLNEntityList& Scan(const std::string& body, bool complete = true)
    {
        // The QLN file lies in its own folder, so the working directory holds nothing but what a
        // test or the tested code puts there.
        const std::string path = mQlnDir.Write(
            "in.qln", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n<express_data id=\"DS1\">\n"
                      "<osb:uos\n  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n  c=\"\">\n" +
                          body + "</osb:uos>\n</express_data>\n</iso_10303_28>\n");
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        file->Open(path, "");
        file->ScanInFile();
        if (complete)
            OrvQLNEntityGrid::GetInstance()->Complete();
        // This refers to the live list of the file object and is no copy. Relations added later
        // show up in it, and it must not be used after the next ResetFile.
        return file->GetEntities();
    }
    // The number becomes the entity id with ID in front, so 10 gives ID10. Ids must not repeat
    // within one body.
    static std::string Version(int id, const std::string& partNumber)
    {
        return "<J0prtver x-id=\"ID" + std::to_string(id) + "\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"" + partNumber +
               "\"\n/>\n";
    }
    // A file entity; with a version id, related to that version.
    static std::string File(int id, const std::string& cls, const std::string& attributes, int versionId = 0)
    {
        std::string text = "<" + OrvQLNTypeUtils::Qlnify(cls) + " x-id=\"ID" + std::to_string(id) + "\"\n  Class=\"" +
                           cls + "\"\n" + attributes + "/>\n";
        // The relation takes the next id for itself: a file with id 21 and a version also uses
        // ID22, which the body must leave free. The version stands on the left and the file on the
        // right.
        if (versionId != 0)
            text += "<J2pbidti x-id=\"ID" + std::to_string(id + 1) + "\"\n  Class=\"j2PbiDti\"\n  Left-r=\"ID" +
                    std::to_string(versionId) + "\"\n  Right-r=\"ID" + std::to_string(id) +
                    "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"" + cls + "\"\n/>\n";
        return text;
    }
    // A parked file lies in the working directory under its arrival name and is meant for the
    // working name. Relating it needs the first to exist and the second to be still free.
    static std::string Parked(int id, const std::string& arrival, const std::string& working)
    {
        return File(id, "j0NXAsm",
                    "  J0largecomment=\"PARKED INCOMING FILE.\"\n  J0originalfilename=\"" + arrival +
                        "\"\n  Workingrelativepath=\"" + working + "\"\n");
    }
    void Touch(const std::string& name) const { std::ofstream(mDir.Path() + "/" + name) << "x\n"; }
    std::string Work(const std::string& name) const { return mDir.Path() + "/" + name; }
    // Returns an empty text when the file cannot be opened, so comparing with the expected content
    // also fails for a missing file.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir mDir;
    TempDir mQlnDir;
};

TEST_F(OrvQuorelUtilsQlnTest, ParkedFileIsRelatedToTheVersionOfItsPartNumber)
{
    Touch("arrived.prt");
    const OrvQLNEntityList& entities = Scan(Version(10, "4711") + Parked(20, "arrived.prt", "4711.prt"), false);
    // The size has to be noted before the call, because entities refers to the list that the call
    // extends.
    const size_t scanned = entities.size();
    OrvQuorelUtils::AddParkedProductRelations(entities);

    // Stops the test when nothing was added, since back() would then return a scanned entity and
    // the later checks would mislead.
    ASSERT_EQ(entities.size(), scanned + 1);
    OrvQLNEntity* relation = entities.back();
    EXPECT_EQ(relation->GetClass(), "j2PbiDti");
    // Marks the relation as made by the program and not read from the QLN file.
    EXPECT_EQ(relation->GetSource(), ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(relation->GetAttrVal("Left-r"), "ID10");
    EXPECT_EQ(relation->GetAttrVal("Right-r"), "ID20");
    // The new relation is found like a scanned one.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(relation->GetPrefixedId()), relation);
}

// Three obstacles are tried: the arrival file is gone, the working name is already taken, or no
// version has the part number. The last case differs only in case, a4711 against A4711, so the
// numbers are compared exactly. A warning is logged and the list keeps its length.
TEST_F(OrvQuorelUtilsQlnTest, ParkedFileThatCannotBeHandledGetsNoRelation)
{
    struct Case
    {
        std::string present;
        std::string arrival;
        std::string working;
        std::string partNumber;
        std::string warning;
    };
    const Case cases[] = {
        {"", "arrived.prt", "4711.prt", "4711",
         "arrived.prt does NOT exist, this messes up handling of part number 4711"},
        {"4711.prt", "arrived.prt", "4711.prt", "4711",
         "4711.prt DOES exist, this messes up handling of part number 4711"},
        {"arrived.prt", "arrived.prt", "a4711.prt", "A4711", "Did not find version entity for part number [a4711]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        OrvQLNTestState::ResetFile();
        OrvQLNTestState::ResetEntityGrid();
        // Each round scans ID10 and ID20 again, so the entities registered under these ids in the
        // round before have to go first.
        OrvQLNTestState::ResetEntityRegistry();
        // Empties the working directory, as a 4711.prt left from the second case would block the
        // third. The QLN folder is separate and stays.
        fs::remove_all(mDir.Path());
        fs::create_directories(mDir.Path());
        Touch("arrived.prt");
        if (!c.present.empty())
            Touch(c.present);
        // An empty present field stands for the case without an arrival file, so the one made
        // above is removed again.
        if (c.present.empty())
            fs::remove(Work("arrived.prt"));
        const OrvQLNEntityList& entities = Scan(Version(10, c.partNumber) + Parked(20, c.arrival, c.working), false);
        const size_t scanned = entities.size();
        // Cleared after the scan, so the warning must come from the relation step.
        ClearLogs();
        OrvQuorelUtils::AddParkedProductRelations(entities);
        EXPECT_EQ(entities.size(), scanned);
        EXPECT_NE(Log().find(c.warning), std::string::npos) << Log();
    }
}

// The setup equals that of the successful case above; sub-process mode 7 alone keeps the relation
// from being added.
TEST_F(OrvQuorelUtilsQlnTest, NoParkedRelationsInATransientificationSubProcess)
{
    Touch("arrived.prt");
    SetOption("QuorelSubProcMode", "7");
    const OrvQLNEntityList& entities = Scan(Version(10, "4711") + Parked(20, "arrived.prt", "4711.prt"), false);
    const size_t scanned = entities.size();
    OrvQuorelUtils::AddParkedProductRelations(entities);
    EXPECT_EQ(entities.size(), scanned);
}

// The product-creation child is a script that records its arguments and
// makes the listed files, as the program does in mode 14.
class OrvProductCreationTest : public OrvQuorelUtilsQlnTest
{
protected:
    // The child makes the listed files in the list's folder.
    void Child(int exitCode, bool closesLog = true)
    {
        // The script reads the list line by line and creates an empty file for each name next to
        // the list. The read loop needs a line break after the last name too, or the shell would
        // skip it. With closesLog false the child leaves out the closing log line, and exitCode is
        // what it returns.
        WriteFakeChild(mQlnDir.Path(),
                       "cd \"$(dirname \"$list\")\"\nwhile read -r n; do : > \"$n\"; done < \"$list\"\n", closesLog,
                       exitCode);
        // Names the same file that Scan writes, so the option and the scanned entities agree.
        SetOption("InFile", mQlnDir.Path() + "/in.qln");
    }
    // Uses the ids 10, 20, 21, 22 and 30, where 22 is the relation made by File. Tests that add
    // entities start at 40.
    std::string Body() const
    {
        // B200 has no NX assembly, A100 has one, C300 a folder; D1 is a dummy
        // whose name must not leave the working directory.
        return Version(10, "B200") + Version(20, "A100") + File(21, "j0NXAsm", "  Relativepath=\"A100.prt\"\n", 20) +
               File(30, "j0NXPrt",
                    "  J0largecomment=\"TO BE CREATED; INVALID DUMMY.\"\n  "
                    "Workingrelativepath=\"../elsewhere/D1.prt\"\n");
    }
};

// Follows one creation from start to end: the missing names are collected, written to the list
// file, handed to the child by option, and made by it in the working directory. A100 is not in the
// list because it has its assembly file.
TEST_F(OrvProductCreationTest, ChildMakesTheSortedListOfMissingProducts)
{
    Child(0);
    // Set to Always so that the check of the arguments below can show that the child is given No
    // instead.
    SetOption("QuorelWorkLocally", "Always");
    const std::set<std::string> names = OrvQuorelUtils::CreateMissingProductFiles(Scan(Body()));

    // The dummy's name reaches out of the working directory: refused.
    EXPECT_EQ(names, (std::set<std::string>{"B200.prt"}));
    const std::string list = Work("QuorelCreateProducts.txt");
    EXPECT_EQ(Read(list), "B200.prt\n");
    EXPECT_EQ(OrvOptionValue::Text("QuorelProductCreationFile"), list);
    // Nothing but the script creates this file, so it proves that the child ran and found the
    // list.
    EXPECT_TRUE(fs::exists(Work("B200.prt")));
    EXPECT_FALSE(fs::exists(Work("D1.prt")));
    EXPECT_NE(Log().find("Refused to create >../elsewhere/D1.prt< for entity >ID30<"), std::string::npos);
    const std::string args = FakeChildArgs(mQlnDir.Path());
    EXPECT_NE(args.find("-QuorelSubProcMode=14\n"), std::string::npos) << args;
    EXPECT_NE(args.find("-QuorelSubProcLevel=1\n"), std::string::npos) << args;
    // The child's log and the info file lie in the run's private folder.
    const std::string folder = OrvSubAssManager::GetRunFolder();
    EXPECT_NE(folder.find("/QuorSubProc_"), std::string::npos) << folder;
    // The folder must be open to its owner alone, with no rights for group or others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(args.find("-LogFile=" + folder + "/"), std::string::npos) << args;
    EXPECT_NE(args.find("-QuorelLogSubProcInfoFile=" + folder + "/QuorSubProcInfo.log\n"), std::string::npos) << args;
    EXPECT_NE(args.find("-QuorelProductCreationFile=" + list + "\n"), std::string::npos) << args;
    // The child does not move to a local copy again.
    EXPECT_NE(args.find("-QuorelWorkLocally=No\n"), std::string::npos) << args;
    EXPECT_EQ(args.find("-QuorelWorkLocally=Always"), std::string::npos) << args;
    EXPECT_NE(Log().find("Trigger a subprocess for creation of >1< product file\n"), std::string::npos) << Log();
}

// The child takes each line of the list as one name: a name with a line break
// would make it create the names its pieces form.
TEST_F(OrvProductCreationTest, PartNumberThatIsNoPlainFileNameMakesNothing)
{
    Child(0);
    const std::set<std::string> names = OrvQuorelUtils::CreateMissingProductFiles(
        Scan(Body() + Version(40, "../escape") + Version(50, "sub\\inner") + Version(60, "..") +
             Version(70, "P700&#xA;evil") + Version(80, "P800&#xD;") +
             File(91, "j0NXPrt",
                  "  J0largecomment=\"TO BE CREATED; INVALID DUMMY.\"\n  "
                  "Workingrelativepath=\"D2.prt&#xA;forged.prt\"\n") +
             // A dummy without a name of its own.
             File(92, "j0NXPrt", "  J0largecomment=\"TO BE CREATED; INVALID DUMMY.\"\n")));
    EXPECT_EQ(names, (std::set<std::string>{"B200.prt"}));
    EXPECT_EQ(Read(Work("QuorelCreateProducts.txt")), "B200.prt\n");
    // These are the names the refused entries would have produced, whole or in pieces: the number
    // P700 with a line break would have given P700 and evil.prt.
    for (const char* made : {"escape.prt", "inner.prt", "P700", "evil.prt", "P800\r.prt", "forged.prt", "D2.prt"})
        EXPECT_FALSE(fs::exists(Work(made))) << made;
    EXPECT_NE(Log().find("@@ WARNING!: Refused to create a product file for entity >ID92<, it has no "
                         "Workingrelativepath"),
              std::string::npos)
        << Log();
    // The missing attribute is met by its own warning and must not also cause the general
    // complaint about an unknown attribute.
    EXPECT_EQ(Log().find("unknown attrval for attr [Workingrelativepath]"), std::string::npos) << Log();
    // The refusals show a line break in its written form, so one refused name stays on one log
    // line.
    for (const char* refused : {">P700&#xA;evil.prt< for entity >ID70<", ">P800&#xD;.prt< for entity >ID80<",
                                ">D2.prt&#xA;forged.prt< for entity >ID91<", ">../escape.prt< for entity >ID40<"})
        EXPECT_NE(Log().find(std::string("@@ WARNING!: Refused to create ") + refused), std::string::npos)
            << refused << "\n"
            << Log();
}

// B200.prt is already in the working directory, so only E500 reaches the list. The child's return
// code 112 ends the run with error code 212.
TEST_F(OrvProductCreationTest, FailingChildEndsTheRunAndAnExistingFileIsNotScheduled)
{
    Child(112);
    Touch("B200.prt");
    EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFiles(Scan(Body() + Version(70, "E500"))),
                 "Processor batch execution aborted, rc = >112<");
    // The checks after the abort read state of this same process, so the aborted call must return
    // control to the test.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 212);
    EXPECT_EQ(Read(Work("QuorelCreateProducts.txt")), "E500.prt\n");
    EXPECT_NE(Log().find("< has no >j0NXAsm< child, but >"), std::string::npos);
}

// A return code of 0 is not enough. The child must also finish its log with the closing line,
// otherwise the run ends as it does for a failed child.
TEST_F(OrvProductCreationTest, ChildThatEndsWithoutItsClosingLineHasFailed)
{
    Child(0, false);
    EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFiles(Scan(Body())), "Error processing (sub)assembly");
    EXPECT_NE(Log().find("< for subprocess does not exist"), std::string::npos);
}

// Both versions lack an assembly, which made B200 a missing product in the first test. With the
// export option on nothing is scheduled, so neither list nor child nor option value may appear.
TEST_F(OrvProductCreationTest, NothingMissingStartsNoChild)
{
    Child(0);
    SetOption("QuorelQlnExport", "Yes");
    const std::set<std::string> names =
        OrvQuorelUtils::CreateMissingProductFiles(Scan(Version(10, "B200") + Version(20, "A100")));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fs::exists(Work("QuorelCreateProducts.txt")));
    // The script records its arguments in this file, so its absence shows that no child was
    // started.
    EXPECT_FALSE(fs::exists(mQlnDir.Path() + "/args.txt"));
    EXPECT_FALSE(OrvOptionValue::IsSet("QuorelProductCreationFile"));
}

// Without a part number there is no file name to derive, and the run is ended instead of skipping
// the version.
TEST_F(OrvProductCreationTest, VersionWithoutPartNumberEndsTheRun)
{
    Child(0);
    EXPECT_ABORT(OrvQuorelUtils::CreateMissingProductFiles(Scan(Version(10, ""))),
                 "Cannot determine 'partnumber' from entity >ID10<");
}

} // namespace
