/*
 * Follows parts through the session's part collection: opening, finding, creating, saving and
 * closing them, with scripted faults for the failures. Most tests build their files with the
 * nxsim-part tool, open a root part and then compare the loaded parts, the returned status and the
 * files on disk. A bad child is reported in the load status while the root still opens; a part
 * that itself cannot be opened throws. The fixture resets the simulator around each test, and
 * tests that reset it again midway fetch the collection anew.
 */
#include "nxsim/PartCollection.h"

#include <gtest/gtest.h>

#include <memory>

#include "NxsimTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace
{

using nxsimtest::RunPartTool;

// Keeps the collection pointer of the current session. After a Reset inside a test, parts_ has to
// be fetched again before it is used.
class PartCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nxsim::Simulator::Reset();
        // Fixes the clock, because a save writes the time into the part's history line and the
        // tests compare that text.
        nxsim::Simulator::Get().SetTime(1700000000);
        parts_ = NXOpen::Session::GetSession()->Parts();
    }
    void TearDown() override { nxsim::Simulator::Reset(); }

    // root -> sub1 (leaf1, leaf2), sub2 (leaf3); references in other casing than the files.
    void MakeAssembly()
    {
        // The slash binds tighter than the plus, so the path is joined first and then put into the
        // command line. A failed ASSERT in this helper leaves only the helper; the calling test
        // goes on.
        ASSERT_EQ(RunPartTool("create " + dir_ / "root.prt" + " --uid ROOT --comp SUB1.prt --comp sub2.prt@1,2,3"), 0);
        ASSERT_EQ(RunPartTool("create " + dir_ / "sub1.prt" + " --comp leaf1.prt --comp leaf2.prt"), 0);
        ASSERT_EQ(RunPartTool("create " + dir_ / "sub2.prt" + " --comp leaf3.prt"), 0);
        for (const char* leaf : {"leaf1.prt", "leaf2.prt", "leaf3.prt"})
        {
            // Gives each leaf its own file name as PARTNUMBER, so the three files differ in
            // content.
            ASSERT_EQ(RunPartTool("create " + dir_ / leaf + " --attr PARTNUMBER=" + leaf), 0);
        }
    }

    NXOpen::BasePart* Open(const std::string& name, std::unique_ptr<NXOpen::PartLoadStatus>& status)
    {
        // The status passes to the caller's unique_ptr once the open has returned. If OpenBase
        // throws, the reset is not reached and the caller keeps the status it had.
        NXOpen::PartLoadStatus* raw = nullptr;
        NXOpen::BasePart* part = parts_->OpenBase(dir_ / name, &raw);
        status.reset(raw);
        return part;
    }

    nxsimtest::TempDir dir_;
    NXOpen::PartCollection* parts_ = nullptr;
};

TEST_F(PartCollectionTest, ThreeLevelAssemblyReportsBadChildren)
{
    struct Case
    {
        const char* name;
        const char* leaf2Content; // null: file missing; "tool": made by the tool with a newer format
        const char* description;
        // Six parts are root, two subs and three leaves; with leaf2 unusable five remain.
        int loadedParts;
    } cases[] = {
        {"all present", "", nullptr, 6},
        {"missing", nullptr, "Failed to find file using current search options", 5},
        {"not a part file", "this is no part\n", "File is not a valid part file", 5},
        {"newer version", "tool", "Part version is newer than the current release", 5},
        {"empty", "empty", "File is empty, not a valid part file", 5},
        {"a folder", "folder", "File is a directory, not a part file", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case clears the session itself and writes
        // the files again. The folder case comes last, so no later case has to write leaf2.prt
        // over a folder.
        nxsim::Simulator::Reset();
        parts_ = NXOpen::Session::GetSession()->Parts();
        MakeAssembly();
        // The null test has to come first, since the branches below build a std::string from the
        // pointer. An empty string matches none of the branches and leaves the tool's good file in
        // place.
        if (c.leaf2Content == nullptr)
        {
            std::filesystem::remove(dir_ / "leaf2.prt");
        }
        else if (std::string(c.leaf2Content) == "tool")
        {
            // Overwrites the good leaf2 with one whose format version is above the 1 that the
            // other files carry.
            ASSERT_EQ(RunPartTool("create " + dir_ / "leaf2.prt" + " --format-version 2"), 0);
        }
        else if (std::string(c.leaf2Content) == "empty")
        {
            nxsimtest::WriteFile(dir_ / "leaf2.prt", "");
        }
        else if (std::string(c.leaf2Content) == "folder")
        {
            // The file has to go first, because a folder cannot be created under a name already in
            // use.
            std::filesystem::remove(dir_ / "leaf2.prt");
            std::filesystem::create_directory(dir_ / "leaf2.prt");
        }
        else if (*c.leaf2Content != '\0')
        {
            nxsimtest::WriteFile(dir_ / "leaf2.prt", c.leaf2Content);
        }
        std::unique_ptr<NXOpen::PartLoadStatus> status;
        NXOpen::BasePart* root = Open("root.prt", status);
        // The root opens in every case: a child two levels down that cannot be loaded does not
        // fail the open.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(static_cast<int>(parts_->Count()), c.loadedParts);
        if (c.description == nullptr)
        {
            EXPECT_EQ(status->NumberUnloadedParts(), 0);
            continue;
        }
        ASSERT_EQ(status->NumberUnloadedParts(), 1);
        // The status names the child by its full path, not by the bare name in the reference.
        EXPECT_EQ(status->GetPartName(0).str(), dir_ / "leaf2.prt");
        EXPECT_EQ(status->GetStatusDescription(0).str(), c.description);
        // The unloaded child stays a component without a part.
        NXOpen::BasePart* sub1 = parts_->FindObject(dir_ / "SUB1.prt");
        // Children keep the order of the --comp arguments, so index 1 is leaf2.
        auto children = sub1->ComponentAssembly()->RootComponent()->GetChildren();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_NE(children[0]->Prototype(), nullptr);
        EXPECT_EQ(children[1]->Prototype(), nullptr);
        // The name comes from the reference, so it is there without a loaded part.
        EXPECT_EQ(children[1]->DisplayName().str(), "leaf2");
    }
}

TEST_F(PartCollectionTest, ReferencesKeepTheirCasingAndLoadOrder)
{
    MakeAssembly();
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    NXOpen::BasePart* root = Open("ROOT.PRT", status);
    ASSERT_NE(root, nullptr);
    // FullPath and Leaf keep the spelling used to open the part, while DiskPath gives the file
    // that was found.
    EXPECT_EQ(root->FullPath().str(), dir_ / "ROOT.PRT");
    EXPECT_EQ(root->Leaf().str(), "ROOT");
    EXPECT_EQ(root->DiskPath(), dir_ / "root.prt");
    std::vector<std::string> order;
    for (NXOpen::BasePart* part : *parts_)
        order.push_back(nxsim::LeafOf(part->FullPath().str()));
    // Loading goes level by level: root, then both subs, then the leaves of the first sub and of
    // the second. Each part carries the spelling of the reference that loaded it, so sub1.prt
    // appears as SUB1.prt.
    EXPECT_EQ(order,
              (std::vector<std::string>{"ROOT.PRT", "SUB1.prt", "sub2.prt", "leaf1.prt", "leaf2.prt", "leaf3.prt"}));
    // Found again without regard to case; a second open binds the loaded part.
    EXPECT_EQ(parts_->FindObject(dir_ / "sub1.PRT"), parts_->FindObject(dir_ / "SUB1.prt"));
    EXPECT_EQ(Open("root.prt", status), root);
    EXPECT_THROW(parts_->FindObject(dir_ / "other.prt"), NXOpen::NXException);
    EXPECT_THROW(Open("other.prt", status), NXOpen::NXException);
}

// On Linux a folder may hold "sub.prt" and "SUB.prt": a reference to one is
// resolved against the loaded parts case-insensitively only when no file has
// exactly its name.
TEST_F(PartCollectionTest, AFileOfTheExactNameWinsOverALoadedCaseTwin)
{
    // Needs a case-sensitive file system; elsewhere the second create would overwrite the first
    // file.
    ASSERT_EQ(RunPartTool("create " + dir_ / "SUB.prt" + " --uid TWIN"), 0);
    ASSERT_EQ(RunPartTool("create " + dir_ / "sub.prt" + " --uid SUB --comp child.prt"), 0);
    ASSERT_EQ(RunPartTool("create " + dir_ / "child.prt"), 0);
    ASSERT_EQ(RunPartTool("create " + dir_ / "top.prt" + " --comp sub.prt"), 0);
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    // The twin is loaded first, so that when top asks for sub.prt a part matching it except for
    // case is already there.
    NXOpen::BasePart* twin = Open("SUB.prt", status);
    ASSERT_NE(twin, nullptr);
    NXOpen::BasePart* top = Open("top.prt", status);
    ASSERT_NE(top, nullptr);
    NXOpen::BasePart* sub = parts_->FindObject(dir_ / "sub.prt");
    EXPECT_NE(sub, twin);
    EXPECT_EQ(sub->DiskPath(), dir_ / "sub.prt");
    EXPECT_EQ(parts_->FindObject(dir_ / "SUB.prt"), twin);
    // Only sub.prt refers to child.prt, so finding it loaded proves that the right one of the two
    // files was read.
    EXPECT_NO_THROW(parts_->FindObject(dir_ / "child.prt"));
    // Without a file of its own name a spelling still finds the part loaded from its twin.
    EXPECT_EQ(parts_->FindObject(dir_ / "Child.PRT"), parts_->FindObject(dir_ / "child.prt"));
}

TEST_F(PartCollectionTest, LoadOptionsDecideWhereAndHowChildrenLoad)
{
    std::filesystem::create_directory(dir_ / "lib");
    // The reference points into lib, but a second child.prt lies beside the assembly. The uid
    // BESIDE tells which of them was loaded.
    ASSERT_EQ(RunPartTool("create " + dir_ / "asm.prt" + " --comp lib/child.prt"), 0);
    ASSERT_EQ(RunPartTool("create " + dir_ / "lib/child.prt"), 0);
    ASSERT_EQ(RunPartTool("create " + dir_ / "child.prt" + " --uid BESIDE"), 0);
    // Each call starts from a fresh session and sets the options before the open that uses them.
    // They are asked for first, so the fields not named here keep their values.
    auto load = [&](int loadFrom, int components, int fully)
    {
        nxsim::Simulator::Reset();
        parts_ = NXOpen::Session::GetSession()->Parts();
        UF_ASSEM_options_t options;
        UF_ASSEM_ask_assem_options(&options);
        options.load_options = loadFrom;
        options.load_components = components;
        options.load_fully = fully;
        UF_ASSEM_set_assem_options(&options);
        std::unique_ptr<NXOpen::PartLoadStatus> status;
        Open("asm.prt", status);
    };
    load(2, 1, 1); // as saved
    ASSERT_EQ(parts_->Count(), 2u);
    // The child in lib was made without --uid, so its id is a generated one and not BESIDE.
    EXPECT_EQ(parts_->FindObject(dir_ / "lib/child.prt")->UniqueIdentifier().str(), "NXSIM-00000002");
    EXPECT_TRUE(parts_->FindObject(dir_ / "lib/child.prt")->IsFullyLoaded());
    load(0, 1, 0); // from the assembly's folder, partially
    // The lib folder in the reference is dropped: only the file name is looked up beside the
    // assembly.
    EXPECT_EQ(parts_->FindObject(dir_ / "child.prt")->UniqueIdentifier().str(), "BESIDE");
    EXPECT_FALSE(parts_->FindObject(dir_ / "child.prt")->IsFullyLoaded());
    load(2, 0, 1); // components off
    // Only the assembly itself is loaded.
    EXPECT_EQ(parts_->Count(), 1u);
}

TEST_F(PartCollectionTest, SavingTwiceGivesTheSameBytes)
{
    MakeAssembly();
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    NXOpen::BasePart* root = Open("root.prt", status);
    root->SetAttribute("WEIGHT", 1.25, NXOpen::Update::OptionNow);
    std::unique_ptr<NXOpen::PartSaveStatus> saved(
        root->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    EXPECT_EQ(saved->NumberUnsavedParts(), 0);
    std::string first = nxsimtest::ReadFile(dir_ / "root.prt");
    // Nothing changes between the two saves, so the second must neither add to the history nor
    // reorder or reformat a line.
    saved.reset(root->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    EXPECT_EQ(nxsimtest::ReadFile(dir_ / "root.prt"), first);
    // The last field is the time set in SetUp.
    EXPECT_NE(first.find("hist NXSIM|nxsim|nxsim|1|1700000000\n"), std::string::npos);
    EXPECT_NE(first.find("attr WEIGHT|Real|0|-|1.25\n"), std::string::npos);
    EXPECT_NE(first.find("\nArrangements\n"), std::string::npos);
}

TEST_F(PartCollectionTest, SaveFaultsAndSaveAll)
{
    MakeAssembly();
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    Open("root.prt", status);
    std::string before = nxsimtest::ReadFile(dir_ / "leaf1.prt");
    // Marks all six parts as changed, so the three leaves with faults are among those to be saved.
    for (NXOpen::BasePart* part : *parts_)
        part->MarkModified();
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // The three faults end differently: the interrupted save is reported as UF_err_save_failed,
    // the second with the scripted 4711, and the third is not reported at all. That is why the
    // count below is 2.
    sim.AddFault("leaf1.prt save-interrupted");
    sim.AddFault("leaf2.prt save-status 4711");
    sim.AddFault("leaf3.prt save-no-file");
    NXOpen::PartSaveStatus* raw = nullptr;
    bool any = false;
    parts_->SaveAll(&any, &raw);
    std::unique_ptr<NXOpen::PartSaveStatus> saved(raw);
    EXPECT_TRUE(any);
    ASSERT_EQ(saved->NumberUnsavedParts(), 2);
    EXPECT_EQ(saved->GetPart(0)->Leaf().str(), "leaf1");
    EXPECT_EQ(saved->GetStatus(0), UF_err_save_failed);
    EXPECT_EQ(saved->GetStatus(1), 4711);
    // An interrupted save leaves the old file as it was.
    EXPECT_EQ(nxsimtest::ReadFile(dir_ / "leaf1.prt"), before);
    sim.AddFault("* saveall-throws \"disk full\"");
    // The earlier status is already owned by saved, so raw is not wrapped a second time after the
    // throw.
    EXPECT_THROW(parts_->SaveAll(&any, &raw), NXOpen::NXException);
}

TEST_F(PartCollectionTest, NewPartsSaveAsAndClose)
{
    NXOpen::Part* part = parts_->NewDisplay(dir_ / "new.prt", NXOpen::BasePart::UnitsInches);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(parts_->Display(), part);
    EXPECT_EQ(parts_->Work(), part);
    EXPECT_EQ(part->PartUnits(), NXOpen::BasePart::UnitsInches);
    // Creating a part writes nothing; the file appears with the first save.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.prt"));
    // The name is taken by a loaded part that differs only in case, even though no file of either
    // name exists.
    EXPECT_THROW(parts_->NewDisplay(dir_ / "NEW.prt", NXOpen::BasePart::UnitsMillimeters), NXOpen::NXException);
    // A bare name is placed in the part's own folder. The part itself takes the new name, and the
    // collection finds it under copy.prt.
    std::unique_ptr<NXOpen::PartSaveStatus> saved(part->SaveAs("copy.prt"));
    EXPECT_EQ(saved->NumberUnsavedParts(), 0);
    EXPECT_EQ(part->FullPath().str(), dir_ / "copy.prt");
    EXPECT_EQ(parts_->FindObject(dir_ / "copy.prt"), part);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "copy.prt"));
    // Read before the Close, because the part pointer cannot be used after it.
    tag_t tag = part->Tag();
    EXPECT_EQ(NXOpen::NXObjectManager::Get(tag), part);
    part->Close(NXOpen::BasePart::CloseWholeTreeFalse, NXOpen::BasePart::CloseModifiedUseResponses, nullptr);
    EXPECT_EQ(parts_->Count(), 0u);
    // Closing the displayed part leaves no display part behind.
    EXPECT_EQ(parts_->Display(), nullptr);
    EXPECT_EQ(NXOpen::NXObjectManager::Get(tag), nullptr);
}

TEST_F(PartCollectionTest, FileNewCopiesTheTemplate)
{
    ASSERT_EQ(RunPartTool("create " + dir_ / "template.prt" + " --uid T --attr KIND=template"), 0);
    NXOpen::FileNew* builder = parts_->FileNew();
    ASSERT_NE(builder, nullptr);
    builder->SetTemplateFileName(dir_ / "template.prt");
    builder->SetNewFileName(dir_ / "made.prt");
    auto* made = dynamic_cast<NXOpen::BasePart*>(builder->Commit());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetStringAttribute("KIND").str(), "template");
    // Attributes are copied from the template but the identifier is not: the new part gets its
    // own.
    EXPECT_NE(made->UniqueIdentifier().str(), "T");
    EXPECT_EQ(parts_->Display(), made);
    // The same builder serves a second commit, which throws because its template does not exist.
    builder->SetTemplateFileName(dir_ / "missing.prt");
    builder->SetNewFileName(dir_ / "other.prt");
    EXPECT_THROW(builder->Commit(), NXOpen::NXException);
}

// A child that failed to load (here its file could not be opened once) places the
// part when the part is opened later, in every occurrence already built.
TEST_F(PartCollectionTest, AComponentTakesItsPartWhenThePartIsOpenedLater)
{
    MakeAssembly();
    nxsim::Simulator::Get().AddFault("leaf2.prt file-call-fails 1");
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    // The output of the failing open is captured and dropped. The capture lasts until
    // GetCapturedStderr ends it, so the two calls belong together around the open.
    testing::internal::CaptureStderr();
    NXOpen::BasePart* root = Open("root.prt", status);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(status->NumberUnloadedParts(), 1);
    // Kept across the later open: the checks below use the same occurrence, which shows that it
    // was updated in place and not built anew.
    NXOpen::Assemblies::Component* sub1 = root->ComponentAssembly()->RootComponent()->GetChildren()[0];
    ASSERT_EQ(sub1->GetChildren().size(), 2u);
    EXPECT_EQ(sub1->GetChildren()[1]->Prototype(), nullptr);
    NXOpen::BasePart* leaf2 = Open("leaf2.prt", status);
    ASSERT_NE(leaf2, nullptr);
    EXPECT_EQ(sub1->GetChildren()[1]->Prototype(), leaf2);
    // The instance takes the part as well, not only the occurrences made from it.
    EXPECT_EQ(sub1->GetChildren()[1]->Instance()->Prototype(), leaf2);
    EXPECT_FALSE(root->IsModified()) << "loading changes no part";
}

TEST_F(PartCollectionTest, LoadFaults)
{
    MakeAssembly();
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // The fault names ROOT.prt but applies to the open of root.prt, so file names in faults match
    // without regard to case.
    sim.AddFault("ROOT.prt load-throws \"scripted failure\" times=1");
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    try
    {
        Open("root.prt", status);
        // Reached only if the open did not throw. The try block is there because the test also
        // checks the message.
        ADD_FAILURE() << "no exception";
    }
    catch (const NXOpen::NXException& e)
    {
        EXPECT_EQ(e.Message().str(), "scripted failure");
    }
    sim.AddFault("sub1.prt load-needs-relaxed");
    // This fault has no times limit, so it is still active at the second open; that one succeeds
    // because the update lock is set in between.
    EXPECT_THROW(Open("sub1.prt", status), NXOpen::NXException);
    NXOpen::Session::GetSession()->UpdateManager()->SetUpdateLock(true);
    EXPECT_NE(Open("sub1.prt", status), nullptr);
    sim.AddFault("leaf3.prt partial-only");
    NXOpen::BasePart* leaf3 = Open("leaf3.prt", status);
    // LoadFully gives no exception under partial-only, the part just stays partially loaded. The
    // temporary unique_ptr frees the returned status.
    std::unique_ptr<NXOpen::PartLoadStatus>(leaf3->LoadFully());
    EXPECT_FALSE(leaf3->IsFullyLoaded());
    sim.AddFault("* no-session times=1");
    // Uses up the one-time fault, so the next call gets the session again.
    EXPECT_EQ(NXOpen::Session::GetSession(), nullptr);
    EXPECT_NE(NXOpen::Session::GetSession(), nullptr);
}

} // namespace

namespace
{

// The same JT file is opened in two sessions, first with multi-CAD off and then with it on. What
// differs is the name the part goes by and whether a save writes a file.
TEST_F(PartCollectionTest, JtFilesLoadAsWrappersOrAsJtParts)
{
    nxsimtest::WriteFile(dir_ / "Body.jt", "NXSIM-JT 1\nattr SOURCE|String|0|-|cad\n");
    ASSERT_EQ(RunPartTool("create " + dir_ / "asm.prt" + " --comp Body.jt"), 0);
    std::unique_ptr<NXOpen::PartLoadStatus> status;
    // Multi-CAD off: a new wrapper part that a save writes beside the JT file.
    NXOpen::BasePart* wrapper = Open("Body.jt", status);
    ASSERT_NE(wrapper, nullptr);
    // The wrapper goes by the path of the JT file, although its save writes Body_jt.prt with a
    // jt_source entry that points back to it.
    EXPECT_EQ(wrapper->FullPath().str(), dir_ / "Body.jt");
    EXPECT_EQ(wrapper->GetStringAttribute("SOURCE").str(), "cad");
    std::unique_ptr<NXOpen::PartSaveStatus>(
        wrapper->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    EXPECT_NE(nxsimtest::ReadFile(dir_ / "Body_jt.prt").find("jt_source=Body.jt"), std::string::npos);
    // Removes the wrapper file, so that the second half loads from the JT file and can check that
    // no Body_jt.prt is written.
    std::filesystem::remove(dir_ / "Body_jt.prt");
    // Multi-CAD on: the JT file is a part named "X_jt.prt" that is never written.
    nxsim::Simulator::Reset();
    parts_ = NXOpen::Session::GetSession()->Parts();
    // Set after the Reset and before the first open of this session.
    NXOpen::Session::GetSession()->SetEnvironmentVariableValue("UGII_ENABLE_NATIVE_MULTICAD", "1");
    NXOpen::BasePart* assembly = Open("asm.prt", status);
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(status->NumberUnloadedParts(), 0);
    // The assembly refers to Body.jt, but the part is listed as Body_jt.prt.
    NXOpen::BasePart* jt = parts_->FindObject(dir_ / "Body_jt.prt");
    EXPECT_TRUE(jt->IsJtPart());
    EXPECT_EQ(Open("Body_jt.prt", status), jt);
    // Both spellings lead to the one loaded part, so opening by either name makes no second copy.
    EXPECT_EQ(Open("Body.jt", status), jt);
    std::unique_ptr<NXOpen::PartSaveStatus> saved(
        jt->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    // A JT part cannot be saved: it is reported as unsaved in the status, not by an exception.
    EXPECT_EQ(saved->NumberUnsavedParts(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Body_jt.prt"));
    nxsimtest::WriteFile(dir_ / "Bad.jt", "not a jt\n");
    // The .jt ending is not enough; content without the expected first line makes the open throw.
    EXPECT_THROW(Open("Bad.jt", status), NXOpen::NXException);
}

} // namespace
