// Opening, paths, saving and closing of part wrappers against the NX stand-in.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

using nxwrappertest::TempDir;
using nxwrappertest::WriteFile;
using nxwrappertest::WritePart;

// Drives the part wrapper from opening to closing and checks return values, markers, log lines and
// the files left on disk. A test writes small text files in the simulator's part format, opens
// them, sets markers, faults or test switches, and then looks at what the wrapper did. Aborts
// arrive as exceptions from the installed callback, so a test can catch code and message and go
// on. Wrapper, options and simulator keep state beyond a single test, so the fixture resets it,
// and some loops do the same between their cases.
struct PartAbort
{
    std::string message;
    int returnCode;
};

void ThrowPartAbort(const char* message, int returnCode)
{
    // PartAbort holds its own copy of the text, so the message stays readable after the stack has
    // unwound. A null message is stored as empty text, because a std::string must not be built
    // from a null pointer.
    throw PartAbort{message ? message : "", returnCode};
}

// Cast from the number 1, so it depends on the enum's numbering: renumbering the enum would change
// what the Open helper asks for without a compile error.
const ORV_CLASSIFY_VALIDATE_MODE kValidateNone = static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1);

// Adds a temporary directory, an open helper and log readers to WrapperTest. One test calls
// TearDown and SetUp itself inside its loop, so both must bear being run repeatedly on one object.
// The directory is a member and outlives those runs, together with the files in it.
class ORVNXPartTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXTestState::ResetPart();
        // Assigning a default-built Hooks replaces whatever an earlier test in the same process
        // has left there.
        ORVNXObjectManager::GetHooks() = ORVNXObjectManager::Hooks();
        ORVNXTestState::ResetOptions();
        ORVNXTestState::ResetPartClassificator();
        ORVNXSysUtils_SetLogLevel(5);
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowPartAbort);
        nxsim::Simulator::Get().SetTime(1700000000);
    }
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        ORVNXTestState::ResetPart();
        ORVNXObjectManager::GetHooks() = ORVNXObjectManager::Hooks();
        ORVNXTestState::ResetOptions();
        // Empty text clears the test switches. This also covers a test that stopped at a failed
        // ASSERT before it reached its own SetSwitch("").
        ORVNXSysUtils_InitGenericTestSwitch("");
        WrapperTest::TearDown();
    }

    // With create left at 0, a missing ordinary file gives null instead of a new part. The known
    // type matters to the retry test, where PRODUCT and PART lead to different ways of reloading.
    static ORVNXPart* Open(const std::string& path, int create = 0, const char* templateFile = nullptr,
                           ORV_NXPART_TYPE knownType = ORV_NXPART_TYPE_UNDEFINED)
    {
        return ORVNXPart::Open(path.c_str(), nullptr, create, 0, kValidateNone, templateFile, knownType);
    }
    static bool Marked(ORVNXPart* part, ORV_NXOBJECT_MARKER marker)
    {
        return part->IsMarked(marker, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
    }
    // Counts lines that contain the text, so a line with two hits counts once. LogHas only asks
    // whether the text occurs anywhere in the log.
    int CountLines(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }
    // A file that cannot be opened reads as empty text, not as an error, so a caller that needs
    // the file to exist has to check that separately.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void SetSwitch(const char* text) { ORVNXSysUtils_InitGenericTestSwitch(text); }

    TempDir dir_;
};

// ---------------------------------------------------------------- opening

TEST_F(ORVNXPartTest, OpenLoadsOnceAndReusesTheWrapperAlsoUnderAnotherSpelling)
{
    WritePart(dir_ / "a.prt");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetFullPath(), dir_ / "a.prt");
    EXPECT_EQ(part->GetFileName(), "a.prt");
    EXPECT_EQ(part->IsNewDoc(), 0);
    EXPECT_EQ(part->GetClassId(), ORV_NXOBJECT_CLASSID_NXPART);
    // Taken after the first open, so the two opens that follow must leave it unchanged. A second
    // wrapper for the same NX part would show up here even if the log still held a single load
    // line.
    const std::size_t registered = ORVNXObjectManager::GetInstance().GetRegistrySize();

    EXPECT_EQ(Open(dir_ / "a.prt"), part);
    // The same file written differently is the same NX part: no second, unregistered wrapper.
    EXPECT_EQ(Open(dir_.path() + "/./a.prt"), part);
    EXPECT_EQ(CountLines("Start    to load >a.prt<"), 1);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetRegistrySize(), registered);
    // Closing it through the second spelling's answer must not leave the registry inconsistent.
    EXPECT_EQ(part->Close(), 0);
    EXPECT_TRUE(Marked(part, WAS_CLOSED));
    // A second Close is harmless: it gives 0 again and logs that the part is closed already. The
    // old wrapper has to stay alive after Close, since its markers are read here and its address
    // is compared with that of the new wrapper at the end.
    EXPECT_EQ(part->Close(), 0);
    EXPECT_TRUE(LogHas("Already closed : >a.prt<"));
    // A closed part is no longer managed: a new open makes a new wrapper.
    ORVNXPart* again = Open(dir_ / "a.prt");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, part);
}

// NX frees a closed part's components and may give their addresses to the
// objects it makes next: a wrapper left registered under such an address
// answered for the new object with the old tag (no children at all).
TEST_F(ORVNXPartTest, ClosingAPartTakesTheWrappersOfItsComponentsOutOfTheRegistry)
{
    WritePart(dir_ / "asm.prt", {"child.prt"});
    WritePart(dir_ / "child.prt");
    const ORV_NXOBJECT_CHILDTYPE local = ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL;
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ASSERT_NE(assembly, nullptr);
    ASSERT_EQ(assembly->GetNumDirectChildren(local), 1);
    ORVNXComponent* root = assembly->GetRootComponent();
    auto* occurrence = static_cast<ORVNXComponent*>(assembly->GetDirectChild(0, local));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(occurrence, nullptr);
    ORVNXPart* child = occurrence->GetPrototype();
    ASSERT_NE(child, nullptr);
    // Both handles are taken while the assembly is open, because they are the registry keys to
    // look up once it is closed.
    void* const rootHandle = root->GetHandle(1);
    void* const occurrenceHandle = occurrence->GetHandle(1);

    EXPECT_EQ(assembly->Close(), 0);
    ORVNXObjectManager& registry = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(registry.Find(rootHandle), nullptr);
    EXPECT_EQ(registry.Find(occurrenceHandle), nullptr);
    // Leaving the registry does not delete a wrapper. Pointers held from before the Close can
    // still be asked, and they answer that they were removed.
    EXPECT_NE(root->WasRemoved(), 0);
    EXPECT_NE(occurrence->WasRemoved(), 0);
    // What NX still holds keeps its wrapper.
    EXPECT_TRUE(registry.IsRegistered(child));

    ORVNXPart* again = Open(dir_ / "asm.prt");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetNumDirectChildren(local), 1);
    // The reopened assembly needs a new root wrapper even if NX gives its new root the old
    // address. The comparison means something because the old wrapper still exists and occupies
    // its own memory.
    EXPECT_NE(again->GetRootComponent(), root);
}

TEST_F(ORVNXPartTest, OpenBindsAPartThatNXAlreadyHas)
{
    WritePart(dir_ / "asm.prt", {"child.prt"});
    WritePart(dir_ / "child.prt");
    // Opening the assembly brings child.prt into the session as well. The log is cleared after it,
    // so the absence of a load line below shows that the second Open bound the loaded part and did
    // not read the file again.
    ASSERT_NE(Open(dir_ / "asm.prt"), nullptr);
    ClearLog();
    ORVNXPart* child = Open(dir_ / "child.prt");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(LogHas("File is loaded : >child.prt<"));
    EXPECT_FALSE(LogHas("Start    to load"));
}

TEST_F(ORVNXPartTest, MissingFilesAreWarnedAboutOrCreated)
{
    // A missing ordinary part: warned at the first attempt and again at the retry.
    EXPECT_EQ(Open(dir_ / "missing.prt"), nullptr);
    EXPECT_EQ(CountLines("Trying to open non-existing file >" + (dir_ / "missing.prt") + "<"), 2);
    EXPECT_TRUE(LogHas("missing.prt cannot be loaded, retry with 'UPDATE_ACCEPT_ALL' resp. 'update locking'"));

    // A blank part: in session only, flagged new, written by its first save.
    ORVNXPart* created = Open(dir_ / "new.prt", 1);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->IsNewDoc(), 1);
    EXPECT_TRUE(LogHas("Start    to create >new.prt<"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.prt"));
    // No file exists yet, so the second call has to find the part in the session by its path. If
    // it went by the file system, it would create the part a second time.
    EXPECT_EQ(Open(dir_ / "new.prt", 1), created);
    EXPECT_EQ(CountLines("Start    to create >new.prt<"), 1);
    // Gives Save a reason to write. An unchanged part without children is skipped, as
    // SaveDecisionsAndTheirMarkers shows.
    created->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(created->Save(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "new.prt"));
    EXPECT_TRUE(LogHas(" [NEW DOC]"));
    EXPECT_TRUE(Marked(created, FILE_CHANGED_BY_SAVE));
    EXPECT_TRUE(Marked(created, WAS_SAVED));

    // From a template: the template's content comes along.
    WriteFile(dir_ / "template.prt", "NXSIM-PART 1\npart uid=|units=MM\nattr TEMPLATE|String|0|-|yes\n");
    ORVNXPart* fromTemplate = Open(dir_ / "t.prt", 1, (dir_ / "template.prt").c_str());
    ASSERT_NE(fromTemplate, nullptr);
    // The attribute stands only in the template, so reading it back proves that the content was
    // taken over. The part still counts as new, because t.prt itself has not been written.
    EXPECT_EQ(fromTemplate->GetAttributeAsString("TEMPLATE"), "yes");
    EXPECT_EQ(fromTemplate->IsNewDoc(), 1);
}

// The program keeps what it learnt about files until told that files
// changed: the size after a save is the saved file's only if the save says so.
TEST_F(ORVNXPartTest, ASaveTellsTheProgramThatFilesChanged)
{
    // Static, so that the lambdas below can use it without a capture. It outlives the test for the
    // same reason and is therefore emptied first, in case the test runs twice in one process.
    static std::map<std::string, std::uint64_t> kept;
    kept.clear();
    ORVNXSysUtils_SetFileSize(
        [](const char* path) -> std::uint64_t
        {
            // An unknown path is entered and its size read from disk. A known path gets the
            // remembered size, even if the file has changed since, and this is the stale answer
            // that a save has to prevent.
            const auto [known, fresh] = kept.try_emplace(path);
            if (fresh)
                known->second = std::filesystem::file_size(path);
            return known->second;
        });
    // Forgets the kept sizes, so the next question goes to the disk again. If Save did not make
    // this call, the "now" line would repeat the size of the "formerly" line.
    ORVNXSysUtils_SetFilesChanged([](int) { kept.clear(); });
    WritePart(dir_ / "a.prt");
    const std::uint64_t before = std::filesystem::file_size(dir_ / "a.prt");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    part->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(part->Save(), 0);
    const std::uint64_t after = std::filesystem::file_size(dir_ / "a.prt");
    // With equal sizes a stale answer could not be told from a fresh one, and the test would prove
    // nothing.
    ASSERT_NE(after, before);
    ASSERT_LT(after, 1000u);
    // Sizes are right-aligned in ten characters: a size of 250 has three digits and gets 10 - 3 =
    // 7 blanks in front.
    EXPECT_TRUE(LogHas("[formerly " + std::string(10 - std::to_string(before).size(), ' ') + std::to_string(before) +
                       " bytes]"));
    EXPECT_TRUE(
        LogHas("[now      " + std::string(10 - std::to_string(after).size(), ' ') + std::to_string(after) + " bytes]"));
}

TEST_F(ORVNXPartTest, FailedCreationFailsTheOpenWithoutLeavingAWrapper)
{
    nxsim::Simulator::Get().AddFault("* create-throws \"no licence\"");
    const std::size_t before = ORVNXObjectManager::GetInstance().GetRegistrySize();
    EXPECT_EQ(Open(dir_ / "x.prt", 1), nullptr);
    EXPECT_TRUE(LogHas("Failed   to create new part"));
    // The registry must be back at its former size. A half-made wrapper left in it could answer a
    // later open of x.prt although NX has no such part.
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetRegistrySize(), before);
}

TEST_F(ORVNXPartTest, RelaxedRetryFollowsTheSettingsAndAlwaysRestoresThem)
{
    // A row pairs settings with the outcome of a load that works only under relaxed settings, so
    // "opens" also tells whether a retry was made. Without an option the retry accepts all
    // updates. "Smart" does the same for a PRODUCT but uses update locking for a PART. The two
    // Enforce switches together give both relaxations. With locking disabled by switch and the
    // load options deactivated there is no retry, and Open gives null.
    struct Case
    {
        const char* option;
        const char* testSwitch;
        ORV_NXPART_TYPE knownType;
        bool deactivate;
        bool opens;
        bool acceptAllMarker;
        bool lockingMarker;
    } cases[] = {
        {"", "", ORV_NXPART_TYPE_UNDEFINED, false, true, true, false},
        {"Smart", "", ORV_NXPART_TYPE_PRODUCT, false, true, true, false},
        {"Smart", "", ORV_NXPART_TYPE_PART, false, true, false, true},
        {"", "EnforceUpdateLocking EnforceUpdateFailOptionAcceptAll", ORV_NXPART_TYPE_UNDEFINED, false, true, true,
         true},
        {"", "DisableUpdateLocking", ORV_NXPART_TYPE_UNDEFINED, true, false, false, false},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        // The counter gives the cases their own files, r0.prt to r4.prt, so no case is answered
        // with a part that an earlier one has loaded.
        const std::string name = "r" + std::to_string(i++) + ".prt";
        WritePart(dir_ / name);
        nxsim::Simulator::Get().AddFault(name + " load-needs-relaxed");
        ORVNXOptionManager::GetInstance().Set("QuorelPrtUpdateLocking", c.option);
        SetSwitch(c.testSwitch);
        if (c.deactivate)
            ORVNXLoadOptions::Deactivate();
        ClearLog();
        ORVNXPart* part = Open(dir_ / name, 0, nullptr, c.knownType);
        ASSERT_EQ(part != nullptr, c.opens);
        EXPECT_TRUE(LogHas(name + " cannot be loaded, retry with"));
        if (part)
        {
            EXPECT_EQ(Marked(part, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL), c.acceptAllMarker);
            EXPECT_EQ(Marked(part, PART_WAS_RELOADED_WITH_UPDATE_LOCKING), c.lockingMarker);
            // Log line and marker are held against the same column, so a retry that is logged but
            // not marked, or marked but not logged, fails the test.
            EXPECT_EQ(LogHas("Retry load with 'UPDATE_ACCEPT_ALL'"), c.acceptAllMarker);
            EXPECT_EQ(LogHas("Retry load with 'TEMPORARY UPDATE LOCKING'"), c.lockingMarker);
        }
        else
        {
            EXPECT_TRUE(LogHas("No load retry due to option setting(s) !"));
        }
        // Checked for the case that stays closed as well. Update option and update lock belong to
        // the session, so a relaxed setting left behind would act on later loads of other parts.
        EXPECT_NE(nxsim::Simulator::Get().updateFailOption, UF_MODL_UPDATE_ACCEPT_ALL);
        EXPECT_FALSE(NXOpen::Session::GetSession()->UpdateManager()->UpdateLock());
        // Takes back the Deactivate of a case, so that the next one starts with the default load
        // options.
        ORVNXTestState::ResetLoadOptions();
    }
    // A part that opens at once carries neither marker.
    WritePart(dir_ / "plain.prt");
    ORVNXPart* plain = Open(dir_ / "plain.prt");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Marked(plain, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL));
    EXPECT_FALSE(Marked(plain, PART_WAS_RELOADED_WITH_UPDATE_LOCKING));
}

TEST_F(ORVNXPartTest, NoSessionIsFatal)
{
    nxsim::Simulator::Get().AddFault("* no-session");
    WritePart(dir_ / "a.prt");
    try
    {
        // Without a session Open has to end in the abort with code 214. A null result would look
        // like a part that could not be loaded, so a normal return is reported by the FAIL behind
        // it.
        Open(dir_ / "a.prt");
        FAIL() << "no abort";
    }
    catch (const PartAbort& abort)
    {
        EXPECT_EQ(abort.returnCode, 214);
        EXPECT_EQ(abort.message, "Cannot open part >" + (dir_ / "a.prt") + "< without NXSession");
    }
}

TEST_F(ORVNXPartTest, LoadStatusListsAndRecordsMissingChildren)
{
    WritePart(dir_ / "asm.prt", {"here.prt", "gone.prt"});
    WritePart(dir_ / "here.prt");
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ASSERT_NE(assembly, nullptr);
    // Only gone.prt has no file, so one of the two children is listed and recorded by name. The
    // assembly itself still counts as fully loaded: a missing child does not lower the load status
    // of its parent.
    EXPECT_TRUE(LogHas("# of unloaded parts = >1<"));
    EXPECT_TRUE(LogHas("PartName    = >"));
    EXPECT_TRUE(ORVNXObjectManager::GetInstance().IsUnloadablePart("gone.prt", nullptr));
    EXPECT_FALSE(ORVNXObjectManager::GetInstance().IsUnloadablePart("here.prt", nullptr));
    EXPECT_EQ(assembly->GetLoadStatus(), ORV_NXPART_LOAD_STATUS_FULL);
}

TEST_F(ORVNXPartTest, EnforcingAFullLoadAndSavingAPartialPart)
{
    WritePart(dir_ / "a.prt");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    auto* nxPart = static_cast<NXOpen::BasePart*>(part->GetHandle(0));
    // Changes the part on the NX side without telling the wrapper, which must notice the partial
    // load by itself at the next Save.
    nxPart->SetFullyLoaded(false);
    // A partially loaded part is not saved and says so through its markers.
    part->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(part->Save(), 210);
    EXPECT_TRUE(LogHas("Cannot save >a.prt< unless it is loaded completely"));
    EXPECT_TRUE(Marked(part, COULD_NOT_BE_SAVED));

    // The fault is limited to two uses. The first request therefore ends at PARTIAL, and the next
    // one, with the fault spent, reaches FULL.
    nxsim::Simulator::Get().AddFault("a.prt partial-only times=2");
    EXPECT_EQ(part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL), ORV_NXPART_LOAD_STATUS_PARTIAL);
    EXPECT_TRUE(LogHas("Could not enforce load status >FULL< for >a.prt<, this still is >PARTIAL<"));
    EXPECT_EQ(part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL), ORV_NXPART_LOAD_STATUS_FULL);
    EXPECT_TRUE(LogHas("Enforce full load for >a.prt<"));
    ClearLog();
    EXPECT_EQ(part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL), ORV_NXPART_LOAD_STATUS_FULL);
    // Asking for a status the part already has must do nothing. The whole log is compared with
    // empty text, so a single extra line fails the test.
    EXPECT_EQ(log_.str(), "");
}

// ---------------------------------------------------------------- true full path

TEST_F(ORVNXPartTest, TrueFullPathRepairsTheCasingOfTheReference)
{
    // The rows give the reaction to a reference "Part.prt" whose file on disk is "PART.prt".
    // "Warning" logs the mismatch and returns the casing of the disk. "Abort" logs it and ends
    // with code 300, so its fileName is not compared. An empty option keeps the casing of the
    // reference and logs nothing. An abortCode of 0 means that a path is returned.
    struct Case
    {
        const char* toleration;
        bool errorLine;
        int abortCode;
        const char* fileName;
    } cases[] = {
        {"Warning", true, 0, "PART.prt"},
        {"Abort", true, 300, "Part.prt"},
        {"", false, 0, "Part.prt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.toleration);
        TempDir dir;
        WritePart(dir / "asm.prt", {"Part.prt"});
        WritePart(dir / "PART.prt");
        ORVNXOptionManager::GetInstance().Set("QuorelCaseSensitivityToleration", c.toleration);
        ASSERT_NE(Open(dir / "asm.prt"), nullptr);
        // Looked up in the spelling of the reference, which is the name the assembly loaded the
        // child under. The test has not opened the child itself, so the path is asked for with
        // nothing but the NX handle.
        void* handle = NXOpen::Session::GetSession()->Parts()->FindObject(dir / "Part.prt");
        ClearLog();
        int code = 0;
        std::string path;
        try
        {
            path = ORVNXPart::GetTrueFullPath(handle);
        }
        catch (const PartAbort& abort)
        {
            code = abort.returnCode;
        }
        EXPECT_EQ(code, c.abortCode);
        EXPECT_EQ(LogHas("Physical part file >PART.prt< is 'NX-assembly-referenced' with different casing >Part.prt<"),
                  c.errorLine);
        if (code == 0)
        {
            EXPECT_EQ(path, dir / c.fileName);
            // The wrapper keeps both names side by side: GetFileName follows the toleration, while
            // GetRefdFileName stays "Part.prt". The conflict flag is 1 only where the two differ,
            // which here is the "Warning" case.
            ORVNXPart& part =
                static_cast<ORVNXPart&>(ORVNXObjectManager::GetInstance().Get(handle, ORV_NXOBJECT_CLASSID_NXPART));
            EXPECT_EQ(part.GetFileName(), c.fileName);
            EXPECT_EQ(part.GetRefdFileName(), "Part.prt");
            EXPECT_EQ(part.HasRefdFileNameConflict(), c.errorLine ? 1 : 0);
            ClearLog();
            // The mismatch is reported once per part. A second request for the same handle must
            // not add to the log.
            ORVNXPart::GetTrueFullPath(handle);
            EXPECT_EQ(log_.str(), "");
        }
        // Wrappers hold handles to objects of the simulator, so they are dropped before the
        // simulator is reset.
        ORVNXObjectManager::Cleanup();
        ORVNXTestState::ResetPart();
        nxsim::Simulator::Reset();
    }
}

TEST_F(ORVNXPartTest, NamesAndBuffers)
{
    // A path of 511 characters fits the 512-byte buffer, one of 512 does not.
    std::string folder = dir_ / std::string(200, 'd');
    std::filesystem::create_directories(folder + "/" + std::string(200, 'e'));
    folder += "/" + std::string(200, 'e');
    // Pads the file name until the whole path has the wanted length. With a folder of 430
    // characters, the slash takes one and the name gets 511 - 430 - 1 = 80. The two long
    // directories keep the name itself below the 255 characters that common file systems allow.
    const std::string path511 = folder + "/" + std::string(511 - folder.size() - 1, 'n');
    const std::string path512 = folder + "/" + std::string(512 - folder.size() - 1, 'm');
    WritePart(path511);
    WritePart(path512);
    ORVNXPart* part = Open(path511);
    ORVNXPart* tooLong = Open(path512);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(tooLong, nullptr);
    // GetFullPathC gets no size argument, so the caller has to bring 512 bytes. A path of 511
    // characters and its terminating zero fill them exactly.
    char buffer[512];
    part->GetFullPathC(buffer);
    EXPECT_EQ(std::string(buffer), path511);
    tooLong->GetFullPathC(buffer);
    // The buffer held the other path just before, so the empty text shows that it is reset when a
    // path does not fit. The path is not shortened, since a cut path could name another file.
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_TRUE(LogHas("File name exceeds maximum size : >" + path512 + "<"));

    ORVNXPart::InstallHooks();
    // A part number that is not set gives -1 and a readable placeholder in the buffer, not an
    // untouched buffer. A caller must go by the result, because the text alone looks like a value.
    EXPECT_EQ(part->GetPartNumberC(buffer), -1);
    EXPECT_EQ(std::string(buffer), "<PARTNUMBER : UNSET_ATTRIBUTE>");
    part->SetPartNumber("4711");
    EXPECT_EQ(part->GetPartNumberC(buffer), 1);
    EXPECT_EQ(std::string(buffer), "4711");
    // Case does not matter, but the name has to match as a whole: "REVISIONS" is not accepted on
    // account of the "REVISION" in it.
    EXPECT_EQ(ORVNXPart::IsMetaDataAttribute("ReViSiOn"), 1);
    EXPECT_EQ(ORVNXPart::IsMetaDataAttribute("REVISIONS"), 0);
    EXPECT_EQ(ORVNXPart::GetLoadFailureCauseAsString(LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT),
              "LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT");
    // The cast makes a value the function has no name for. It must answer with the fallback text
    // and log an internal error.
    EXPECT_EQ(ORVNXPart::GetLoadFailureCauseAsString(static_cast<ORV_NXPART_LOAD_FAILURE_CAUSE>(8)),
              "<unknown load failure cause>");
    EXPECT_TRUE(LogHas("Internal error in ORVNXPart::GetLoadFailureCauseAsString"));
}

TEST_F(ORVNXPartTest, OutOfDatePart)
{
    WriteFile(dir_ / "old.prt", "NXSIM-PART 1\npart uid=|units=MM|ood=1\n");
    WritePart(dir_ / "new.prt");
    ORVNXPart* old = Open(dir_ / "old.prt");
    ORVNXPart* current = Open(dir_ / "new.prt");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->IsOOD(), 1);
    EXPECT_EQ(current->IsOOD(), 0);
    // From here the UF call fails with 7. The same part that gave 1 before now gives 0, so an
    // answer that cannot be obtained counts as "not out of date" and only the log tells the
    // difference. It also shows that the earlier answer is not remembered.
    nxsim::Simulator::Get().AddFault("* uf-UF_WAVE_ask_out_of_date_parts 7");
    EXPECT_EQ(old->IsOOD(), 0);
    EXPECT_TRUE(LogHas("UF_WAVE_ask_out_of_date_parts(&nParts, &pOODParts)"));
}

TEST_F(ORVNXPartTest, UnitsFactorOfAnInchPart)
{
    WriteFile(dir_ / "inch.prt", "NXSIM-PART 1\npart uid=|units=INCH\n");
    WritePart(dir_ / "mm.prt");
    ORVNXPart* inch = Open(dir_ / "inch.prt");
    ORVNXPart* mm = Open(dir_ / "mm.prt");
    ASSERT_NE(inch, nullptr);
    ASSERT_NE(mm, nullptr);
    EXPECT_DOUBLE_EQ(inch->GetUnitsFactor(), 25.4);
    EXPECT_EQ(inch->NeedsUnitsFactor(), 1);
    EXPECT_EQ(mm->NeedsUnitsFactor(), 0);
    Open(dir_ / "inch.prt");
    // One line after two opens and the factor queries: the hint about the unit is not repeated for
    // a part that is open already.
    EXPECT_EQ(CountLines("Part >inch.prt< is not based on length unit millimeters."), 1);
}

// ---------------------------------------------------------------- saving

TEST_F(ORVNXPartTest, SaveDecisionsAndTheirMarkers)
{
    WritePart(dir_ / "asm.prt", {"geo.prt"});
    WritePart(dir_ / "geo.prt");
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ORVNXPart* geo = Open(dir_ / "geo.prt");
    ASSERT_NE(assembly, nullptr);
    ASSERT_NE(geo, nullptr);

    // The caller forbids it: warned, no skip marker.
    assembly->SetMarker(MUST_NOT_BE_SAVED);
    // Save gives 0 although nothing is written, because a forbidden or skipped save is not a
    // failure. Whoever needs to know what happened has to read the markers.
    EXPECT_EQ(assembly->Save(), 0);
    EXPECT_TRUE(LogHas("Do not save >asm.prt< due to 'markup' MUST_NOT_BE_SAVED"));
    EXPECT_FALSE(Marked(assembly, WAS_NOT_SAVED));
    // The same assembly is saved further down, which this marker would prevent.
    assembly->UnsetMarker(MUST_NOT_BE_SAVED);

    // An unchanged geometry part is skipped; once skipped, Save is silent.
    ASSERT_TRUE(geo->IsPart());
    EXPECT_EQ(geo->Save(), 0);
    EXPECT_TRUE(LogHas("Do not save unchanged geo part  : geo.prt"));
    EXPECT_TRUE(Marked(geo, WAS_NOT_SAVED));
    ClearLog();
    EXPECT_EQ(geo->Save(), 0);
    EXPECT_EQ(log_.str(), "");

    // The test switch saves an unchanged geometry part all the same.
    geo->UnsetMarker(WAS_NOT_SAVED);
    SetSwitch("DoSaveGeoParts");
    ClearLog();
    EXPECT_EQ(geo->Save(), 0);
    SetSwitch("");
    EXPECT_TRUE(LogHas("Start    saving the document    : geo.prt"));
    EXPECT_TRUE(Marked(geo, WAS_SAVED));

    // An unchanged assembly is saved; saving it again does nothing until it is dirty again.
    ClearLog();
    EXPECT_EQ(assembly->Save(), 0);
    EXPECT_TRUE(LogHas("Start    saving the document    : asm.prt"));
    EXPECT_TRUE(LogHas(" [formerly "));
    EXPECT_TRUE(Marked(assembly, WAS_SAVED));
    ClearLog();
    EXPECT_EQ(assembly->Save(), 0);
    EXPECT_FALSE(LogHas("Start    saving"));
    // WAS_SAVED holds back another save until PART_IS_DIRTY is set beside it. A successful save
    // takes PART_IS_DIRTY away again, which the last check of this test confirms.
    assembly->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(assembly->Save(), 0);
    EXPECT_TRUE(LogHas("Start    saving"));
    // Same bytes again: no change reported.
    EXPECT_TRUE(LogHas("< of >asm.prt< did not change after Save()"));
    EXPECT_FALSE(Marked(assembly, PART_IS_DIRTY));
}

// The check before the saves asks IsDueForSave: it must answer what Save
// then does, in every state that decides a save.
TEST_F(ORVNXPartTest, IsDueForSaveAnswersWhatSaveDoes)
{
    // The rows carry no expected result. The answer of IsDueForSave is compared with what Save
    // does next, so a rule changed in only one of the two fails here. The flag "geometry" means a
    // part without children. Markers are set after the open, the fault before it.
    struct Case
    {
        const char* name;
        bool geometry;
        std::vector<ORV_NXOBJECT_MARKER> markers;
        const char* testSwitch;
        const char* fault;
    } cases[] = {
        {"unchanged assembly", false, {}, "", nullptr},
        {"unchanged geometry", true, {}, "", nullptr},
        {"unchanged geometry, switch", true, {}, "DoSaveGeoParts", nullptr},
        {"dirty geometry", true, {PART_IS_DIRTY}, "", nullptr},
        {"changed object", true, {OBJECT_IS_DIRTY}, "", nullptr},
        {"skipped before", false, {WAS_NOT_SAVED}, "", nullptr},
        {"forbidden", false, {MUST_NOT_BE_SAVED}, "", nullptr},
        {"saved", false, {WAS_SAVED}, "", nullptr},
        {"saved, dirty again", false, {WAS_SAVED, PART_IS_DIRTY}, "", nullptr},
        {"reloaded geometry", true, {PART_IS_DIRTY, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL}, "", nullptr},
        {"reloaded geometry, switch",
         true,
         {PART_IS_DIRTY, PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL},
         "DoSaveReloadedParts",
         nullptr},
        {"partly loaded", false, {}, "", "partial-only"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "p" + std::to_string(i++) + ".prt";
        WritePart(dir_ / "leaf.prt");
        // Having a child makes the difference: an unchanged assembly is saved, while an unchanged
        // part without children is skipped.
        if (c.geometry)
            WritePart(dir_ / name);
        else
            WritePart(dir_ / name, {"leaf.prt"});
        // Has to come before Open, because this fault acts on the load and leaves the part partly
        // loaded.
        if (c.fault != nullptr)
            nxsim::Simulator::Get().AddFault(name + " " + c.fault);
        ORVNXPart* part = Open(dir_ / name);
        ASSERT_NE(part, nullptr);
        for (ORV_NXOBJECT_MARKER marker : c.markers)
            part->SetMarker(marker);
        SetSwitch(c.testSwitch);
        // Asked before Save, since Save changes the markers the answer rests on, for example by
        // setting WAS_SAVED. The log is cleared in between, so a start line found afterwards comes
        // from this Save.
        const int due = part->IsDueForSave();
        ClearLog();
        part->Save();
        EXPECT_EQ(due, LogHas("Start    saving the document    : " + name) ? 1 : 0);
        SetSwitch("");
    }
}

// The saves of the process are listed once each, in the order first written,
// new files as created; a family part under its own name, a failed save not.
TEST_F(ORVNXPartTest, SavedFilesAreListedInOrder)
{
    WritePart(dir_ / "leaf.prt");
    WritePart(dir_ / "b.prt", {"leaf.prt"});
    WritePart(dir_ / "fails.prt", {"leaf.prt"});
    // A family part is written through a temporary file beside it. The list must name fam.prt, not
    // that passing name.
    WriteFile(dir_ / "fam.prt", "NXSIM-PART 1\npart uid=F1|units=MM|family=1\n"
                                "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    ORVNXPart* b = Open(dir_ / "b.prt");
    ORVNXPart* created = Open(dir_ / "a.prt", 1);
    ORVNXPart* family = Open(dir_ / "fam.prt");
    ORVNXPart* fails = Open(dir_ / "fails.prt");
    ASSERT_TRUE(b != nullptr && created != nullptr && family != nullptr && fails != nullptr);
    // Without toleration the failing save would abort, and the exception would end the test before
    // the list is read.
    fails->SetSaveFailureToleration();
    nxsim::Simulator::Get().AddFault("fails.prt save-status 900004");
    // b stands first and last. It is saved twice but must be listed once, at its first place. The
    // fourth part fails and must be absent, which leaves b.prt, a.prt and fam.prt, with only a.prt
    // flagged as created.
    for (ORVNXPart* part : {b, created, family, fails, b})
    {
        part->SetMarker(PART_IS_DIRTY);
        part->Save();
    }
    std::vector<std::string> paths;
    std::vector<bool> createdFlags;
    for (const ORVNXPart::SavedFile& file : ORVNXPart::GetSavedFiles())
    {
        paths.push_back(file.path);
        createdFlags.push_back(file.created);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{dir_ / "b.prt", dir_ / "a.prt", dir_ / "fam.prt"}));
    EXPECT_EQ(createdFlags, (std::vector<bool>{false, true, false}));
}

TEST_F(ORVNXPartTest, AChangeOfTheSameSizeCountsAsAChange)
{
    WriteFile(dir_ / "a.prt", "NXSIM-PART 1\npart uid=U1|units=MM\nattr REVISION|String|0|-|A\n");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    part->SetMarker(PART_IS_DIRTY);
    ASSERT_EQ(part->Save(), 0); // first save in the stand-in's own form
    // Taken away so that its return can only come from the second save.
    part->UnsetMarker(FILE_CHANGED_BY_SAVE);
    const auto size = std::filesystem::file_size(dir_ / "a.prt");
    // "A" and "B" have the same length, so the file keeps its size. A comparison of sizes alone
    // would report no change here.
    part->SetRevision("B");
    part->SetMarker(PART_IS_DIRTY);
    ASSERT_EQ(part->Save(), 0);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "a.prt"), size);
    EXPECT_TRUE(Marked(part, FILE_CHANGED_BY_SAVE));
}

// Saving an unchanged part again gives the same bytes, in a new file: that
// is a save, not a save that left the file as it was.
TEST_F(ORVNXPartTest, ASaveOfTheSameBytesIsASave)
{
    WritePart(dir_ / "a.prt");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    part->SetMarker(PART_IS_DIRTY);
    ASSERT_EQ(part->Save(), 0);
    // The bytes are taken after the first save, which brings the file into the form the simulator
    // writes. Only from then on can a repeated save give identical content.
    const std::string first = Read(dir_ / "a.prt");
    part->SetMarker(PART_IS_DIRTY);
    ASSERT_EQ(part->Save(), 0);
    EXPECT_EQ(Read(dir_ / "a.prt"), first);
    // Equal bytes must not be mistaken for a save that did nothing. The "save-no-file" rows of the
    // next test are the opposite case: there the old file is really left alone, and the save
    // counts as failed.
    EXPECT_TRUE(Marked(part, WAS_SAVED));
    EXPECT_FALSE(Marked(part, COULD_NOT_BE_SAVED));
    EXPECT_TRUE(ORVNXPart::IsSavedFile(dir_ / "a.prt"));
    EXPECT_TRUE(ORVNXPart::GetUnsavedFiles().empty());
}

// A tolerated failure keeps the old file; a save that leaves no file at all
// ends the run whatever is tolerated.
TEST_F(ORVNXPartTest, SaveFailuresAreToleratedOrFatal)
{
    // The kind decides what is on disk before the save and so what a failure leaves behind.
    // kExisting has an old file to fall back on and kNewDoc has none. kFamily is saved under a
    // temporary name, and it is that file which must exist afterwards.
    enum Kind
    {
        kExisting,
        kNewDoc,
        kFamily
    };
    // An abortCode of 0 means that Save returns normally. Toleration helps only as long as a file
    // is left: "save-status 900004" ends in 0 for a tolerated existing part, in 240 for one not
    // tolerated, and in 240 for a new document even when tolerated.
    struct Case
    {
        const char* fault;
        bool tolerated;
        Kind kind;
        int abortCode;
        const char* abortText;
    } cases[] = {
        {"save-status 900004", true, kExisting, 0, ""},
        {"save-status 900004", false, kExisting, 240, "Failed to save >"},
        {"save-throws \"disk full\"", false, kExisting, 240, "Failed to save >"},
        {"save-throws \"disk full\"", true, kExisting, 0, ""},
        {"save-status 900004", true, kNewDoc, 240, "<, file does not exist after Save()"},
        {"save-throws \"disk full\"", true, kNewDoc, 240, "<, file does not exist after Save()"},
        {"save-no-file", false, kNewDoc, 240, "<, file does not exist after Save()"},
        // NX reports success, the old file stays as it was.
        {"save-no-file", false, kExisting, 240, "<, Save() left the file as it was"},
        {"save-no-file", true, kExisting, 0, ""},
        {"save-throws \"disk full\"", true, kFamily, 240, ".unfamiliar.tmp.prt<, file does not exist after SaveAs()"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        const std::string name = "s" + std::to_string(i++) + ".prt";
        WritePart(dir_ / "child.prt");
        if (c.kind == kExisting)
            WritePart(dir_ / name, {"child.prt"});
        // The counter has already moved on when the uid is built, so the file s9.prt carries the
        // uid F10.
        if (c.kind == kFamily)
            WriteFile(dir_ / name, "NXSIM-PART 1\npart uid=F" + std::to_string(i) +
                                       "|units=MM|family=1\ncomp 1|C1|child.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
        ORVNXPart* part = Open(dir_ / name, c.kind == kNewDoc ? 1 : 0);
        ASSERT_NE(part, nullptr);
        if (c.tolerated)
            part->SetSaveFailureToleration();
        part->SetMarker(PART_IS_DIRTY);
        part->SetMarker(OBJECT_IS_DIRTY);
        nxsim::Simulator::Get().AddFault(name + " " + c.fault);
        // Starts with code 0 and empty text, so a Save that returns normally satisfies the rows
        // with abortCode 0. Their empty abortText is found in any message, as searching for an
        // empty string gives position 0.
        PartAbort abort{"", 0};
        try
        {
            part->Save();
        }
        catch (const PartAbort& thrown)
        {
            abort = thrown;
        }
        EXPECT_EQ(abort.returnCode, c.abortCode);
        EXPECT_NE(abort.message.find(c.abortText), std::string::npos) << abort.message;
        // One combination is left out: the new document for which NX reports success without
        // writing a file. Nothing is demanded of its marker here.
        if (c.kind != kNewDoc || std::string(c.fault) != "save-no-file")
        {
            EXPECT_TRUE(Marked(part, COULD_NOT_BE_SAVED));
        }
        if (c.kind == kExisting)
        {
            // Its changes are in no file: neither saved nor updated.
            const std::vector<std::string> unsaved = ORVNXPart::GetUnsavedFiles();
            EXPECT_NE(std::find(unsaved.begin(), unsaved.end(), dir_ / name), unsaved.end());
            EXPECT_FALSE(ORVNXPart::IsSavedFile(dir_ / name));
        }
        if (c.tolerated)
        {
            // Holds for the tolerated rows that still end with 240 as well: the toleration is
            // logged before the check for the missing file aborts. The message names the part's
            // own path, also for the family part.
            EXPECT_TRUE(LogHas("Failed to save >" + (dir_ / name) + "< but this is tolerated as per option switches!"));
            // A failed save must not look like a save.
            EXPECT_FALSE(Marked(part, WAS_SAVED));
            // PART_IS_DIRTY stays set after a tolerated failure, so the changes are still known to
            // be unsaved.
            EXPECT_TRUE(Marked(part, PART_IS_DIRTY));
        }
    }
}

TEST_F(ORVNXPartTest, SaveViaUFAPIReportsAFailingSave)
{
    WritePart(dir_ / "a.prt", {"c.prt"});
    WritePart(dir_ / "c.prt");
    ORVNXPart* part = Open(dir_ / "a.prt");
    ASSERT_NE(part, nullptr);
    // Toleration turns the failure into a normal return of 0, which leaves the markers to tell
    // that nothing was saved.
    part->SetSaveFailureToleration();
    part->SetMarker(PART_IS_DIRTY);
    SetSwitch("SaveViaUFAPI");
    // The fault sits on the UF call itself. The failure below therefore also proves that the
    // switch sent the save that way.
    nxsim::Simulator::Get().AddFault("* uf-UF_PART_save_work_only 900004");
    EXPECT_EQ(part->Save(), 0);
    EXPECT_TRUE(Marked(part, COULD_NOT_BE_SAVED));
    EXPECT_FALSE(Marked(part, WAS_SAVED));
}

TEST_F(ORVNXPartTest, FamilyPartIsSavedThroughATemporaryNameBesideIt)
{
    // The file name also occurs in the directory name: only the file name may change.
    const std::string folder = dir_ / "fam.prt.d";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/fam.prt";
    WriteFile(path, "NXSIM-PART 1\npart uid=F1|units=MM|family=1\nattr A|String|0|-|x\n"
                    "comp 1|C1|c.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    WritePart(folder + "/c.prt");
    ORVNXPart* part = Open(path);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->IsFamilyPart(), 1);
    part->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(part->Save(), 0);
    EXPECT_TRUE(LogHas(">fam.prt< is an 'NX family part', which needs to be 'SavedAs()'"));
    EXPECT_TRUE(LogHas("saving the document    : fam.prt"));
    EXPECT_TRUE(LogHas(" as fam.prt.unfamiliar.tmp.prt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/fam.prt.unfamiliar.tmp.prt"));
    // Replacing the first "fam.prt" found in the whole path would rename the directory and lead to
    // exactly this name.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fam.prt.unfamiliar.tmp.prt.d"));
    // Dropping the family state is the point of the detour through SaveAs: the file under the old
    // name must no longer say family=1.
    EXPECT_EQ(Read(path).find("family=1"), std::string::npos);
    // The same wrapper, opened again from the part's own path, no longer a family part.
    EXPECT_EQ(Open(path), part);
    EXPECT_EQ(part->IsFamilyPart(), 0);
    EXPECT_FALSE(LogHas("is still a family part"));
}

// ---------------------------------------------------------------- JT wrapper parts

TEST_F(ORVNXPartTest, JtFileOpenedAsNativeWrapper)
{
    WriteFile(dir_ / "X.jt", "NXSIM-JT 1\n");
    // Has to be set before Open, which decides by it what becomes of a .jt file. As WRAPPER it is
    // a new part with a file name of its own; the test with ORV_JT_WRAPPER_TYPE_JT below gets the
    // JT file itself.
    ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    ORVNXPart* part = Open(dir_ / "X.jt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_WRAPPER);
    EXPECT_EQ(part->IsNewDoc(), 1);
    // The dot of the extension turns into an underscore: X.jt is saved as X_jt.prt in the same
    // folder.
    EXPECT_EQ(part->OrvGetSaveFileName(), "X_jt.prt");
    EXPECT_EQ(part->GetSaveFullPath(), dir_ / "X_jt.prt");
    part->SetMarker(PART_IS_DIRTY);
    EXPECT_EQ(part->Save(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "X_jt.prt"));
    EXPECT_TRUE(Marked(part, WAS_SAVED));
}

TEST_F(ORVNXPartTest, ExistingWrapperFileNeedsThePermission)
{
    // Both passes use the same two files and differ only in the permission. With it the existing
    // Y_jt.prt is accepted, without it Open aborts with 271. The line about the file found is
    // logged either way.
    for (bool permitted : {true, false})
    {
        SCOPED_TRACE(permitted);
        TempDir dir;
        WriteFile(dir / "Y.jt", "NXSIM-JT 1\n");
        WritePart(dir / "Y_jt.prt");
        ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
        if (permitted)
            ORVNXObjectManager::GetInstance().AddPermission(ORV_NX_PERMISSION_FOR_WRAPPERS);
        int code = 0;
        try
        {
            Open(dir / "Y.jt");
        }
        catch (const PartAbort& abort)
        {
            code = abort.returnCode;
        }
        EXPECT_EQ(code, permitted ? 0 : 271);
        EXPECT_TRUE(LogHas("Found an existing wrapper file >Y_jt.prt<"));
        // The permitted pass runs first, so its permission must not survive these resets.
        // Otherwise the second pass would open the file instead of aborting.
        ORVNXObjectManager::Cleanup();
        ORVNXTestState::ResetPart();
        nxsim::Simulator::Reset();
    }
}

TEST_F(ORVNXPartTest, JtFileLoadedAsItselfWithMultiCad)
{
    // Both variables are set before the session and the simulator are reset, so that the session
    // started afterwards finds them.
    setenv("UGII_ENABLE_NATIVE_MULTICAD", "1", 1);
    setenv("UGII_JT_TEMPLATE_FILE", "jt.prt", 1);
    ORVNXTestState::ResetSession();
    nxsim::Simulator::Reset();
    WriteFile(dir_ / "Z.jt", "NXSIM-JT 1\n");
    ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_JT);
    ORVNXPart* part = Open(dir_ / "Z.jt");
    // A missing wrapper file is still handed to NX, which loads the JT file beside it.
    WriteFile(dir_ / "W.jt", "NXSIM-JT 1\n");
    ORVNXPart* byWrapperName = Open(dir_ / "W_jt.prt");
    // Unset before the first assertion, because a failing ASSERT leaves the test at once and the
    // variables would stay set for later tests.
    unsetenv("UGII_ENABLE_NATIVE_MULTICAD");
    unsetenv("UGII_JT_TEMPLATE_FILE");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ORVNXPart::GetTrueFullPath(part->GetHandle(0)), dir_ / "Z.jt");
    EXPECT_EQ(part->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_JT);
    EXPECT_TRUE(Marked(part, PERSISTENT_TO_TRANSIENT));
    // A JT file loaded as itself is not written back. Save still gives 0, and WAS_NOT_SAVED
    // together with the absent Z_jt.prt shows that it was skipped.
    EXPECT_EQ(part->Save(), 0);
    EXPECT_TRUE(LogHas("Do not save unwrapped JT        : Z.jt"));
    EXPECT_TRUE(Marked(part, WAS_NOT_SAVED));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Z_jt.prt"));
    ASSERT_NE(byWrapperName, nullptr);
    EXPECT_TRUE(LogHas("Trying to open non-existing wrapper file >" + (dir_ / "W_jt.prt") + "<"));
    // Open was given W_jt.prt, but the part it returned lies at W.jt. Code that needs the real
    // path must ask the part and not reuse the name it passed in.
    EXPECT_EQ(ORVNXPart::GetTrueFullPath(byWrapperName->GetHandle(0)), dir_ / "W.jt");
    EXPECT_TRUE(LogHas("Detected a JT reference >W.jt<"));
}

// ---------------------------------------------------------------- display, transience, root part

TEST_F(ORVNXPartTest, DisplayWorkAndTransience)
{
    WritePart(dir_ / "piece.prt");
    ORVNXPart* piece = Open(dir_ / "piece.prt");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->SetDisplay(), 0);
    // Gives 0 although the log says that the part cannot become the work part: a part without a
    // root component is not treated as an error here.
    EXPECT_EQ(piece->SetWork(), 0);
    EXPECT_TRUE(LogHas("ORVNXPart::SetWork - No root component, cannot set >piece.prt< to work part."));
    nxsim::Simulator::Get().AddFault("* display-status 2");
    // The display call now reports status 2. SetDisplay does not pass that number on but gives 1;
    // number and text of the status are in the log.
    EXPECT_EQ(piece->SetDisplay(), 1);
    EXPECT_TRUE(LogHas("Cannot set >piece.prt< to display part, status = >2< = >A drawing is currently displayed<"));

    piece->SetTargetTransience(1);
    // Asks for the opposite of the call before, but the first request stands: only the marker
    // towards transient is set afterwards.
    piece->SetTargetTransience(0);
    EXPECT_TRUE(Marked(piece, PERSISTENT_TO_TRANSIENT));
    EXPECT_FALSE(Marked(piece, TRANSIENT_TO_PERSISTENT));
    ORVNXObjectManager::GetInstance().SetTransienceSwitchPermission(piece->GetBestType(),
                                                                    ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_PTO);
    // With the permission set for the type of this part, the switch back to persistent is refused.
    // The caller sees a 1, and the log names the direction.
    EXPECT_EQ(piece->SetTransience(0), 1);
    EXPECT_TRUE(LogHas("< from transient to persistent (3)"));
}

// A product with four children: two use the same part, one part is missing.
TEST_F(ORVNXPartTest, ChildrenListsOfAProduct)
{
    WritePart(dir_ / "asm.prt", {"a.prt", "a.prt", "b.prt", "gone.prt"});
    WritePart(dir_ / "a.prt");
    WritePart(dir_ / "b.prt");
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ASSERT_NE(assembly, nullptr);
    ORVNXComponent* root = assembly->GetRootComponent();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetClassId(), ORV_NXOBJECT_CLASSID_NXCOMPONENT);
    EXPECT_EQ(assembly->GetRootComponent(), root);
    ORVNXComponentAssembly* componentAssembly = assembly->GetComponentAssembly();
    ASSERT_NE(componentAssembly, nullptr);
    EXPECT_EQ(componentAssembly->Name(), "ComponentAssembly of asm.prt");
    EXPECT_EQ(componentAssembly->GetRootComponentHandle(), root->GetHandle(0));

    ORVNXPart* a = Open(dir_ / "a.prt");
    ORVNXPart* b = Open(dir_ / "b.prt");
    ORVNXObjectList* parts = assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART);
    ASSERT_NE(parts, nullptr);
    // The file lists a, a, b and gone. The list of parts keeps the duplicate and leaves out the
    // child without a part, which makes 3. The occurrence list below has all 4, and the last of
    // them has no prototype.
    ASSERT_EQ(parts->Size(), 3u);
    EXPECT_EQ(parts->Get(0), a);
    EXPECT_EQ(parts->Get(1), a);
    EXPECT_EQ(parts->Get(2), b);
    EXPECT_TRUE(LogHas("Owner part for child component >[gone][GLOB:asm.prt][LOC:asm.prt][PROT:<none>]"));
    // Tidy ends the list only. The part wrappers that were in it are managed elsewhere, and a and
    // b are used again below.
    ORVNXObjectList::Tidy(parts);

    ORVNXObjectList* occurrences = assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
    ASSERT_NE(occurrences, nullptr);
    ASSERT_EQ(occurrences->Size(), 4u);
    auto* first = static_cast<ORVNXComponent*>(occurrences->Get(0));
    EXPECT_EQ(first->GetPrototype(), a);
    EXPECT_EQ(first->GetLocalEquivalent(), first);
    EXPECT_EQ(static_cast<ORVNXComponent*>(occurrences->Get(3))->GetPrototype(), nullptr);
    // Both uses of a.prt in the assembly are counted, since they are separate components that
    // refer to one part.
    EXPECT_EQ(a->GetReferencingComponents().Size(), 2u);
    ORVNXObjectList::Tidy(occurrences);

    ClearLog();
    EXPECT_EQ(assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL), nullptr);
    // The unsupported type is reported once for each of the four children, and the caller gets
    // null, not an empty list. The single-child call GetDirectChild does accept this type, as the
    // next test shows.
    EXPECT_EQ(CountLines("ORVNXPart::GetDirectChildren childType NXCOMPONENT_OCC_GLOBAL is not supported"), 4);

    // Counts the places in the assembly, not the parts found: 4, where the part list above had 3
    // entries. GetDirectChild takes its index from the same places.
    EXPECT_EQ(assembly->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART), 4);
    EXPECT_EQ(assembly->GetDirectChild(2, ORV_NXOBJECT_CHILDTYPE_NXPART), b);
    auto* instance = static_cast<ORVNXComponent*>(assembly->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->IsOccurrence(), 0);
    // Valid indexes run from 0 to 3, and the message shows the count 4 as its upper end. An index
    // out of range gives null, while an undefined child type, two lines further on, ends in an
    // abort.
    EXPECT_EQ(assembly->GetDirectChild(4, ORV_NXOBJECT_CHILDTYPE_NXPART), nullptr);
    EXPECT_TRUE(LogHas("Index >4< is out of range [0,4]"));
    EXPECT_THROW(assembly->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_UNDEFINED), PartAbort);
    EXPECT_EQ(assembly->DumpChildComponentsOneLine().substr(0, 4), "<[a]");

    // A piece part has no root component: no children, no error.
    ClearLog();
    EXPECT_EQ(a->GetRootComponent(), nullptr);
    EXPECT_TRUE(LogHas("Cannot retrieve root component from >a.prt<"));
    // Without children the list is null, while the counting calls give 0, so a caller has to test
    // the list before using it.
    EXPECT_EQ(a->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART), nullptr);
    EXPECT_EQ(a->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART), 0);
    EXPECT_EQ(a->HasDirectPartChildOfType(ORV_NXPART_TYPE_PART), 0);
    EXPECT_EQ(a->DumpChildComponentsOneLine(), "");
}

// Two levels: asm -> sub (placed at 10 0 0) -> leaf.
TEST_F(ORVNXPartTest, DumpsOfChildComponents)
{
    WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                "comp 1|SUB_1|sub.prt|MODEL|0|1 0 0 0 1 0 0 0 1|10 0 0\n");
    WritePart(dir_ / "sub.prt", {"leaf.prt"});
    WritePart(dir_ / "leaf.prt");
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ASSERT_NE(assembly, nullptr);
    ClearLog();
    assembly->DumpChildComponents(0);
    EXPECT_TRUE(LogHas("  INST #0 - <no dispname>["));
    EXPECT_TRUE(LogHas("  OCC  #0 - [sub][GLOB:asm.prt][LOC:asm.prt][PROT:sub.prt][INST:"));
    EXPECT_TRUE(LogHas("Finished dumping part's >" + (dir_ / "asm.prt") + "< direct children"));

    ClearLog();
    assembly->Dump(0, dump_all_children);
    // The root, then instance and occurrence of sub and of the leaf below it.
    EXPECT_EQ(CountLines("Start    dumping ROOT-OCC-COMP >"), 1);
    // The full dump goes down both levels: sub and leaf give one instance and one occurrence each.
    // The words "Start    dumping " in front keep the root's ROOT-OCC-COMP line out of the
    // OCC-COMP count.
    EXPECT_EQ(CountLines("Start    dumping INST-COMP >"), 2);
    EXPECT_EQ(CountLines("Start    dumping OCC-COMP >"), 2);
    EXPECT_TRUE(LogHas("DisplayName  = >leaf<"));
    ClearLog();
    assembly->Dump(0, dump_only_direct_children);
    // This shorter text would match ROOT-OCC-COMP too, so 0 says that the root is not dumped
    // either. Only the instance of sub remains.
    EXPECT_EQ(CountLines("OCC-COMP >"), 0);
    EXPECT_EQ(CountLines("Start    dumping INST-COMP >"), 1);

    // The occurrence of the leaf in asm stands for the leaf's component of sub.
    ORVNXComponent* subOccurrence =
        static_cast<ORVNXComponent*>(assembly->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    ASSERT_NE(subOccurrence, nullptr);
    auto* leafInAsm =
        static_cast<ORVNXComponent*>(subOccurrence->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    ORVNXPart* sub = Open(dir_ / "sub.prt");
    ASSERT_NE(leafInAsm, nullptr);
    EXPECT_NE(leafInAsm, sub->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    // The leaf seen from asm and the leaf inside sub have different wrappers, and
    // GetLocalEquivalent leads from the first to the second. Asking the occurrence of sub for its
    // LOCAL child reaches the same wrapper in one step.
    EXPECT_EQ(leafInAsm->GetLocalEquivalent(), sub->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    EXPECT_EQ(subOccurrence->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL),
              leafInAsm->GetLocalEquivalent());
}

// Design-table references beside the part: two expressions share one, one is missing, and one
// exists but is named only in a comment, which never makes it a valid reference.
TEST_F(ORVNXPartTest, ExpressionsAndDesignTableRecords)
{
    WriteFile(dir_ / "t.xls", "");
    WriteFile(dir_ / "u.xlsx", "");
    WriteFile(dir_ / "dt.prt",
              "NXSIM-PART 1\npart uid=|units=MM\n"
              "expr 1|d1|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"t.xls\",\"A1\")|1|-\n"
              "expr 2|d2|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"t.xls\",\"B1\")|2|-\n"
              "expr 3|d3|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"gone.xls\",\"A1\")|3|-\n"
              "expr 4|d4|Number|1|0|4|-|see getenv(\"VLM_DESIGNTABLE_DIR\") + \"u.xlsx\"\n");
    ORVNXPart* part = Open(dir_ / "dt.prt");
    ASSERT_NE(part, nullptr);
    ORVNXObjectList* expressions = part->GetExpressions();
    ASSERT_NE(expressions, nullptr);
    ASSERT_EQ(expressions->Size(), 4u);
    ORVNXObject* first = expressions->Get(0);
    EXPECT_EQ(part->GetExpressions()->Get(0), first); // read again, not wrapped twice

    std::map<std::string, std::string> valid;
    std::map<std::string, std::string> invalid;
    EXPECT_EQ(part->GetRefdExprDocInfo(nullptr, 0, valid, invalid), 0);
    // Keys are document names, values the names of the expressions that use them, joined with "|".
    // Thus t.xls appears once with both of its users.
    EXPECT_EQ(valid, (std::map<std::string, std::string>{{"t.xls", "d1|d2"}}));
    EXPECT_EQ(invalid, (std::map<std::string, std::string>{{"gone.xls", "d3"}, {"u.xlsx", "d4"}}));

    // The caller owns the text buffers, and the records only point into them. The flag isValid
    // starts at -1, which is neither of the two answers, so a record that was not filled in would
    // be noticed.
    char names[3][ORVNXPart::kDTDocNameBuffer];
    char users[3][ORVNXPart::kDTExprNamesBuffer];
    orv_dt_info records[3];
    for (int i = 0; i < 3; ++i)
        records[i] = {names[i], users[i], -1};
    // Goes in as the number of records that may be filled and comes back as the number that were.
    // Three documents are referenced but only two fit. The valid t.xls comes before the invalid
    // gone.xls, and u.xlsx is lost, which the log reports.
    int count = 2;
    ClearLog();
    EXPECT_EQ(part->GetRefdExprDocInfoC("VLM_DESIGNTABLE_DIR", 0, records, count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(names[0]), "t.xls");
    EXPECT_EQ(std::string(users[0]), "d1|d2");
    EXPECT_EQ(records[0].isValid, 1);
    EXPECT_EQ(std::string(names[1]), "gone.xls");
    EXPECT_EQ(records[1].isValid, 0);
    EXPECT_TRUE(LogHas("Number of DT references exceeds the maximum number of 2, some refs will be lost"));

    ClearLog();
    // d4 has "-" in the place where the other expressions carry their value. One value that cannot
    // be read is enough for the answer 0.
    EXPECT_EQ(part->CanInternalizeExpressions(), 0);
    EXPECT_TRUE(
        LogHas("Cannot read the value of expression >d4< within >dt.prt<, this impedes a 'expression deactivation'"));
    ClearLog();
    part->DumpExpressions(0);
    EXPECT_TRUE(LogHas("Expression: [Name][Formula][Value][Type][Comment]"));
    EXPECT_EQ(CountLines("[d"), 4);
}

// Formulas of a part as NX holds them now, by expression name.
static std::map<std::string, std::pair<std::string, std::string>> FormulasAndComments(ORVNXPart* part)
{
    std::map<std::string, std::pair<std::string, std::string>> out;
    ORVNXObjectList* expressions = part->GetExpressions();
    // A null list gives an empty map. The at() calls in the tests then throw, so expressions that
    // are missing cannot pass for empty formulas.
    for (std::uint64_t i = 0; expressions && i < expressions->Size(); ++i)
    {
        auto* e = static_cast<ORVNXExpression*>(expressions->Get(i));
        out[e->GetName()] = {e->GetFormula(), e->GetComment()};
    }
    return out;
}

// d1 names the spreadsheet beside the part by absolute path (twice), d2 already in the variable
// form, d3 by bare name (suspicious: frozen to its value), d4 no spreadsheet at all.
TEST_F(ORVNXPartTest, InternalizeRewritesAbsolutePathsAndFreezesSuspiciousReferences)
{
    WriteFile(dir_ / "t.xls", "");
    const std::string abs = dir_ / "t.xls";
    const std::string d1 = "cellread(\"" + abs + "\",\"A1\")+cellread(\"" + abs + "\",\"B1\")";
    const std::string d2 = "cellread(getenv(\"DTDIR\") + \"t.xls\",\"A1\")";
    const std::string d3 = "cellread(\"t.xls\",\"C1\")";
    WriteFile(dir_ / "dt.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                               "expr 1|d1|Number|1|1|" +
                                   d1 +
                                   "|3|-\n"
                                   "expr 2|d2|Number|1|1|" +
                                   d2 +
                                   "|2|-\n"
                                   "expr 3|d3|Number|1|1|" +
                                   d3 +
                                   "|7|-\n"
                                   "expr 4|d4|Number|1|1|d1+1|4|-\n");
    ORVNXPart* part = Open(dir_ / "dt.prt");
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(Marked(part, PART_IS_DIRTY));

    ClearLog();
    // The result -1 means that formulas were changed, and the part is then marked dirty so that a
    // later Save writes them.
    EXPECT_EQ(part->InternalizeExpressions("DTDIR"), -1);
    EXPECT_TRUE(Marked(part, PART_IS_DIRTY));
    EXPECT_TRUE(LogHas("Start    to internalize the expressions within >dt.prt< (if any)"));
    EXPECT_TRUE(LogHas("Finished to internalize the expressions within >dt.prt< (if any), ret = -1"));
    const auto now = FormulasAndComments(part);
    // d1 names the path twice, and both places must be rewritten. Replacing only the first would
    // leave the formula tied to the old folder.
    EXPECT_EQ(now.at("d1").first,
              "cellread(getenv(\"DTDIR\") + \"t.xls\",\"A1\")+cellread(getenv(\"DTDIR\") + \"t.xls\",\"B1\")");
    EXPECT_EQ(now.at("d2").first, d2);
    EXPECT_EQ(now.at("d3"), std::make_pair(std::string("7.0000000"), d3)); // value as formula, old formula as comment
    EXPECT_EQ(now.at("d4").first, "d1+1");

    // Everything is in the variable form or frozen now.
    part->UnsetMarker(PART_IS_DIRTY);
    // Running it again must find nothing to do. If it changed the part each time, each pass would
    // lead to another save.
    EXPECT_EQ(part->InternalizeExpressions("DTDIR"), 0);
    EXPECT_FALSE(Marked(part, PART_IS_DIRTY));
}

TEST_F(ORVNXPartTest, InternalizeAndRerouteResults)
{
    WriteFile(dir_ / "t.xls", "");
    const std::string abs = dir_ / "t.xls";
    const std::string body = "NXSIM-PART 1\npart uid=|units=MM\n"
                             "expr 1|a|Number|1|1|cellread(\"" +
                             abs +
                             "\",\"A1\")|1|-\n"
                             "expr 2|b|Number|1|1|cellread(\"" +
                             abs +
                             "\",\"B1\")|2|-\n"
                             "expr 3|c|Number|1|1|cellread(getenv(\"DTDIR\") + \"old.xls\",\"A1\")|3|-\n";
    // The expected result is -1 when formulas were changed, 0 when nothing was done and 4711 when
    // a write failed. A failure outweighs a change: in the second row the write for a fails and b
    // is rewritten, and the result is still 4711 with the part not marked dirty.
    struct Case
    {
        const char* what;
        const char* switches;
        const char* fault; // on the part's file
        bool reroute;
        const char* oldText;
        int expected;
    };
    const Case cases[] = {
        {"internalize, both change", "", nullptr, false, nullptr, -1},
        {"internalize, first write fails, second changes", "", "expression-set-throws \"locked\" times=1", false,
         nullptr, 4711},
        {"internalize switched off", "DontInternalizeNXDTs", nullptr, false, nullptr, 0},
        {"reroute changes c", "", nullptr, true, "old.xls", -1},
        {"reroute of a text no formula has", "", nullptr, true, "none.xls", 0},
        {"reroute, write fails", "", "expression-set-throws \"locked\"", true, "old.xls", 4711},
        {"reroute switched off", "DontRerouteNXDTs", nullptr, true, "old.xls", 0},
        {"reroute without an old reference", "", nullptr, true, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The directory is not rebuilt by these two calls, so t.xls stays where it is and the
        // absolute path inside "body" remains right for all cases. Only r.prt is written anew.
        TearDown(); // a fresh session per case
        SetUp();
        SetSwitch(c.switches);
        WriteFile(dir_ / "r.prt", body);
        if (c.fault)
            nxsim::Simulator::Get().AddFault("r.prt " + std::string(c.fault));
        ORVNXPart* part = Open(dir_ / "r.prt");
        ASSERT_NE(part, nullptr);
        const int result =
            c.reroute ? part->RerouteExpressions(c.oldText, "new.xls") : part->InternalizeExpressions("DTDIR");
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(Marked(part, PART_IS_DIRTY), c.expected == -1);
        const auto now = FormulasAndComments(part);
        // Rerouting swaps the file name within the variable form, so "old.xls" becomes "new.xls"
        // in c. The absolute path in a does not contain the old name and stays as it is.
        if (c.reroute && c.expected == -1)
        {
            EXPECT_EQ(now.at("c").first, "cellread(getenv(\"DTDIR\") + \"new.xls\",\"A1\")");
            EXPECT_EQ(now.at("a").first, "cellread(\"" + abs + "\",\"A1\")");
        }
        if (!c.reroute && c.expected != 0)
        { // the second expression is written even when the first fails
            EXPECT_EQ(now.at("b").first, "cellread(getenv(\"DTDIR\") + \"t.xls\",\"B1\")");
        }
        // A result of 0 must mean that the formulas are exactly those written to the file, whether
        // a switch, an empty text or a text without a match was the cause.
        if (c.expected == 0)
        {
            EXPECT_EQ(now.at("a").first, "cellread(\"" + abs + "\",\"A1\")");
            EXPECT_EQ(now.at("c").first, "cellread(getenv(\"DTDIR\") + \"old.xls\",\"A1\")");
        }
    }
}

// Two constraints (one names both children, one only the second and is suppressed) and two PMI objects.
TEST_F(ORVNXPartTest, ConstraintsAndAnnotations)
{
    WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                "comp 1|A_1|a.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                "comp 2|B_1|b.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 5\n"
                                "cst 7|TOUCH|solved|0|1,2\ncst 8|FIX|solved|1|2\npmi 9|NOTE\npmi 10|DIMENSION\n");
    WritePart(dir_ / "a.prt");
    WritePart(dir_ / "b.prt");
    ORVNXPart* assembly = Open(dir_ / "asm.prt");
    ASSERT_NE(assembly, nullptr);
    ORVNXObjectList* all = assembly->GetConstraints(-1, 1);
    ASSERT_NE(all, nullptr);
    // With -1 as the component tag no component is singled out. The suppressed constraint is among
    // the two.
    ASSERT_EQ(all->Size(), 2u);
    EXPECT_EQ(all->Get(0)->GetClassId(), ORV_NXOBJECT_CLASSID_NXCONSTRAINT);
    EXPECT_EQ(all->Get(0)->ShortCharacteristicName(), "CST within >asm.prt<");
    EXPECT_TRUE(LogHas("Found >2< constraints for >asm.prt<"));
    const int firstChildTag = assembly->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL)->GetTag();
    ORVNXObjectList* ofFirst = assembly->GetConstraints(firstChildTag, 1);
    // The filter goes by the tag of the component. Only constraint 7 names the first child, so one
    // of the two remains.
    ASSERT_EQ(ofFirst->Size(), 1u);
    EXPECT_EQ(ofFirst->Get(0), all->Get(0)); // the manager's wrapper, not a second one
    EXPECT_TRUE(LogHas("Found >1< constraint for >asm.prt< and refdCompTag = " + std::to_string(firstChildTag)));
    // Each call makes a list of its own, and each has to be tidied. The wrappers inside are
    // shared, as the comparison above shows.
    ORVNXObjectList::Tidy(all);
    ORVNXObjectList::Tidy(ofFirst);

    ORVNXObjectList* pmis = assembly->GetAnnotations();
    ASSERT_NE(pmis, nullptr);
    EXPECT_EQ(pmis->Size(), 2u);
    EXPECT_EQ(pmis->Get(1)->GetClassId(), ORV_NXOBJECT_CLASSID_NXANNOTATION);
    EXPECT_TRUE(LogHas("Found >2< PMIs for >asm.prt<"));
    ORVNXObjectList::Tidy(pmis);

    ClearLog();
    assembly->DumpConstraints(0);
    assembly->DumpAnnotations(0);
    EXPECT_TRUE(LogHas("Constraint: [Type][Status][Links]"));
    EXPECT_TRUE(LogHas("[Fix]      [Solved]        [VALID]         ["));
    EXPECT_TRUE(LogHas("[Touch]    [Solved]        [VALID]         ["));
    EXPECT_TRUE(LogHas("Annotation: [Type][Status][Links]"));
    // PMI shows the constraints' columns, empty but for the validity.
    EXPECT_TRUE(LogHas("[CST within >asm.prt<] []         []              [VALID]"));

    // A piece part shows neither.
    ORVNXPart* a = Open(dir_ / "a.prt");
    ORVNXObjectList* none = a->GetConstraints(-1, 1);
    // A part without constraints gives an empty list, unlike GetDirectChildren, which gives null
    // when there are no children. The empty list still has to be tidied.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Size(), 0u);
    ORVNXObjectList::Tidy(none);
}

// A simulation part with one solution and two links; only parts of type KIN dump motion data.
TEST_F(ORVNXPartTest, MotionDataOfASimulationPart)
{
    WriteFile(dir_ / "kin.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                "comp 1|ARM_1|arm.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                "msol 1|Solution_1\nmlink 2|L001|BODY(1)@1,FACE(2)\nmlink 3|L002|EDGE(9)\n");
    WritePart(dir_ / "arm.prt");
    WritePart(dir_ / "plain.prt");
    ORVNXPart* kin = Open(dir_ / "kin.prt");
    ORVNXPart* plain = Open(dir_ / "plain.prt");
    ASSERT_NE(kin, nullptr);
    ClearLog();
    kin->DumpMotionData(0);
    EXPECT_TRUE(Lines().empty()); // not classified as KIN

    kin->SetKnownType(ORV_NXPART_TYPE_KIN);
    kin->DumpMotionData(0);
    EXPECT_TRUE(LogHas("pMotionSolution #1 >Solution_1<"));
    EXPECT_TRUE(LogHas("Link #2 >L002<"));
    // BODY(1)@1 belongs to component 1, which is the arm. FACE(2) and EDGE(9) name no component,
    // so their owner is printed as NULL while the owning part is still kin.
    EXPECT_TRUE(LogHas("      Owning comp = >arm<"));
    EXPECT_TRUE(LogHas("      Owning comp = >NULL<"));
    EXPECT_TRUE(LogHas("      Owning part = >kin<"));
    EXPECT_EQ(CountLines("  LinkGeo #1 NAME = >"), 2); // numbering restarts per link
    EXPECT_TRUE(LogHas("  LinkGeo #1 NAME = >EDGE(9)< TAG = >"));

    plain->SetKnownType(ORV_NXPART_TYPE_KIN);
    ClearLog();
    plain->DumpMotionData(0);
    // The type alone is not enough. This part is set to KIN but holds no motion data, so the dump
    // says that there is no manager and goes no further.
    EXPECT_TRUE(LogHas("No MotionManager in >plain.prt<"));
}

// A document name longer than the caller's buffer is reported, never copied past it.
TEST_F(ORVNXPartTest, DesignTableRecordsStayInsideTheirBuffers)
{
    const std::string longName(600, 'x');
    WriteFile(dir_ / "long.prt",
              "NXSIM-PART 1\npart uid=|units=MM\nexpr 1|e1|Number|1|1|\"" + longName + ".xls\"|1|-\n");
    ORVNXPart* part = Open(dir_ / "long.prt");
    ASSERT_NE(part, nullptr);
    // The buffers have exactly the sizes the interface names, so a copy of the overlong name would
    // run past the end. They are filled with '#', so an untouched buffer would not read as empty
    // text.
    std::vector<char> name(ORVNXPart::kDTDocNameBuffer, '#');
    std::vector<char> users(ORVNXPart::kDTExprNamesBuffer, '#');
    orv_dt_info record{name.data(), users.data(), -1};
    int count = 1;
    ClearLog();
    part->GetRefdExprDocInfoC(nullptr, 0, &record, count);
    EXPECT_EQ(count, 1);
    // A name that does not fit is replaced by empty text, not cut. The record still counts and
    // still lists its expressions, so a caller has to expect an entry without a document name.
    EXPECT_EQ(std::string(name.data()), "");
    EXPECT_EQ(std::string(users.data()), "e1");
    EXPECT_TRUE(LogHas("Design table document name exceeds maximum size"));
}

TEST_F(ORVNXPartTest, RootPartMustBeUnique)
{
    WritePart(dir_ / "a.prt");
    WritePart(dir_ / "b.prt");
    ORVNXPart* a = Open(dir_ / "a.prt");
    ORVNXPart* b = Open(dir_ / "b.prt");
    EXPECT_EQ(ORVNXPart::GetRootPart(), nullptr);
    a->SetMarker(IS_ROOT_PART);
    EXPECT_EQ(ORVNXPart::GetRootPart(), a);
    // Marking b does not take the marker from a, so two parts now claim to be the root.
    b->SetMarker(IS_ROOT_PART);
    ClearLog();
    // Null stands both for no root part and for more than one. Only the log line tells that the
    // second case has occurred.
    EXPECT_EQ(ORVNXPart::GetRootPart(), nullptr);
    EXPECT_TRUE(LogHas("No unique root part found!"));
}

TEST_F(ORVNXPartTest, DumpsAndVersionInfo)
{
    WriteFile(dir_ / "v.prt", "NXSIM-PART 1\npart uid=V1|units=MM\nhist CADX 12|u|m|12|1700000000\nrefset MODEL\n"
                              "refset LIGHT\n");
    ORVNXPart* part = Open(dir_ / "v.prt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(CountLines("File >v.prt< was (last) saved with [CADX 12] on ["), 1);
    part->DumpVersionInfo(1, nullptr);
    // The log has not been cleared since Open, which already wrote the version line. The count
    // staying at 1 shows that this call does not repeat it.
    EXPECT_EQ(CountLines("was (last) saved with"), 1);
    char small[4];
    part->DumpVersionInfo(0, small, sizeof(small));
    // The given size limits the copy: three characters and the terminating zero fill the four
    // bytes, so "CADX 12" becomes "CAD".
    EXPECT_EQ(std::string(small), "CAD");
    // The result is the number of reference sets, not just yes or no. In the next check "model"
    // does not match "MODEL", so set names are compared with regard to case.
    EXPECT_EQ(part->HasReferenceSets(), 2);
    EXPECT_EQ(part->HasReferenceSet("model"), 0);
    part->DumpReferenceSets(2);
    EXPECT_TRUE(LogHas(":   RefSet #1 = >LIGHT<"));
    ClearLog();
    part->ObjectManagerDump(0);
    EXPECT_TRUE(LogHas("Start    dumping part >" + (dir_ / "v.prt") + "< (only prototype) "));
    EXPECT_TRUE(LogHas("UID                   >V1<"));
    // The dump made for the object manager covers only the part itself and writes no finishing
    // line.
    EXPECT_FALSE(LogHas("Finished dumping part"));
    SetSwitch("DumpOnlyUID DumpOnlyTags");
    ClearLog();
    part->Dump(0, dump_all_children);
    EXPECT_EQ(Lines().size(), 2u);
    SetSwitch("");
    // A partly loaded part cannot be asked for its root component. The dump must say so in the log
    // instead of trying to walk through the children.
    static_cast<NXOpen::BasePart*>(part->GetHandle(0))->SetFullyLoaded(false);
    ClearLog();
    part->Dump(0, dump_all_children);
    EXPECT_TRUE(LogHas("Cannot get root component (and dump children) of parts which are not fully loaded"));
    static_cast<NXOpen::BasePart*>(part->GetHandle(0))->SetFullyLoaded(true);
    ClearLog();
    part->UFDumps(0);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(LogHas("UF_ASSEM_cycle_inst_of_part >0<"));
}

} // namespace
