/*
 * Exercises the NX session wrapper against a simulated NX, checking return values, simulator state
 * and, in many tests, the exact log lines. The fixture requests the wrapper session from the
 * object manager and then empties the log, so each test starts with a session and without its
 * creation messages. Tests write part files to a temporary folder, open them through the simulated
 * session and then ask the wrapper about them. Failures are provoked by adding faults to the
 * simulator, whose text names the failing call and may give a repeat count or an error code.
 */
#include "nxwrapper/ORVNXSession.h"

#include <cstdlib>
#include <filesystem>

#include "NxWrapperTestSupport.h"
#include "nxsim/BasePart.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartLoadStatus.h"
#include "nxsim/Session.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

using nxwrappertest::WrapperTest;
using nxwrappertest::WritePart;

class ORVNXSessionTest : public WrapperTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before a session is requested. Requesting it logs a
        // start and a finish line, so the log is cleared last; otherwise comparisons of the whole
        // log would find those two lines first.
        WrapperTest::SetUp();
        ORVNXObjectManager::GetInstance().GetSession();
        ClearLog();
    }
    NXOpen::BasePart* Open(const std::string& path)
    {
        // The load status belongs to the caller and is deleted here, while the returned part stays
        // loaded in the session. Opening a path that is already loaded yields the same part again,
        // which LoadedPartLookups relies on.
        NXOpen::PartLoadStatus* status = nullptr;
        NXOpen::BasePart* part = NXOpen::Session::GetSession()->Parts()->OpenBase(path, &status);
        delete status;
        return part;
    }
    // The test framework builds a new fixture object per test, so names such as a.prt can be
    // reused without meeting files of another test.
    nxwrappertest::TempDir dir_;
};

TEST_F(ORVNXSessionTest, SessionLines)
{
    // This local wrapper is separate from the one the manager holds. It has no NX session until
    // Initialize succeeds, which returns 0.
    ORVNXSession session;
    EXPECT_EQ(session.GetSession(), nullptr);
    EXPECT_EQ(session.Initialize(), 0);
    EXPECT_NE(session.GetSession(), nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : Start    to create the NX batch session",
                                                 "@@ INFO    : Finished to create the NX batch session"}));
}

TEST_F(ORVNXSessionTest, WithoutANXSessionEveryRequestTriesAgain)
{
    // Discards the session that SetUp obtained, so that the requests below have to create one. The
    // log stream is attached after the reset because the expected lines are read from it.
    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&log_, "", "");
    // The fault covers two attempts. Both log a start and a warning, which shows that a failure is
    // not remembered, and the third request further down succeeds.
    nxsim::Simulator::Get().AddFault("* no-session times=2");
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetSession(), nullptr);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetSession(), nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : Start    to create the NX batch session",
                                                 "@@ WARNING!: Cannot create the NX session",
                                                 "@@ INFO    : Start    to create the NX batch session",
                                                 "@@ WARNING!: Cannot create the NX session"}));
    EXPECT_NE(ORVNXObjectManager::GetInstance().GetSession(), nullptr);
}

TEST_F(ORVNXSessionTest, SessionVariablesAndMultiCAD)
{
    NXOpen::Session* nx = NXOpen::Session::GetSession();
    nx->SetEnvironmentVariableValue("UGII_ENABLE_NATIVE_MULTICAD", "1");
    nx->SetEnvironmentVariableValue("UGII_JT_TEMPLATE_FILE", "");
    // Four bytes hold three characters and the terminator, so the value 123456789 is cut to 123.
    // The unset variable must then overwrite that 123 with an empty string rather than leave the
    // old text in the buffer.
    char small[4];
    ORVNXSession::GetSessionVar("UGII_ENABLE_NATIVE_MULTICAD", small, sizeof small);
    EXPECT_STREQ(small, "1");
    nx->SetEnvironmentVariableValue("LONG", "123456789");
    ORVNXSession::GetSessionVar("LONG", small, sizeof small);
    EXPECT_STREQ(small, "123");
    ORVNXSession::GetSessionVar("UNSET", small, sizeof small);
    EXPECT_STREQ(small, "");
    ClearLog();
    // An empty template variable counts as not set and causes the warning. The second call gives
    // the same answer without logging again, so exactly one line is expected for two calls.
    EXPECT_EQ(ORVNXSession::MultiCADIsEnabled(), 1);
    EXPECT_EQ(ORVNXSession::MultiCADIsEnabled(), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "@@ WARNING : UGII_ENABLE_NATIVE_MULTICAD is set, but UGII_JT_TEMPLATE_FILE is not"}));
    nx->SetEnvironmentVariableValue("UGII_ENABLE_NATIVE_MULTICAD", "");
    EXPECT_EQ(ORVNXSession::MultiCADIsEnabled(), 1) << "the answer is kept";
}

TEST_F(ORVNXSessionTest, SysLogNameNeedsTheUFStart)
{
    char buffer[1024];
    // Before UFInitialize the name comes back as an empty string along with a warning, so the
    // buffer is still a valid string.
    ORVNXSession::GetSysLogName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(HasLine("@@ WARNING!: Cannot call UF_ask_syslog_filename, 'UF system' is not initialized"));
    ORVNXSetup::UFInitialize(0, nullptr);
    ORVNXSession::GetSysLogName(buffer, sizeof buffer);
    // In the temporary folder under a name of the session's own, never a fixed one.
    const char* tmp = std::getenv("TMPDIR");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the name begins with this prefix.
    EXPECT_EQ(
        std::string(buffer).rfind(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nxsim-syslog-", 0), 0u)
        << buffer;
    EXPECT_TRUE(std::filesystem::exists(buffer));
    // With UF started but the call itself failing, the result is a placeholder text, distinct from
    // the empty string given before the start.
    nxsim::Simulator::Get().AddFault("* uf-UF_ask_syslog_filename 900008");
    ORVNXSession::GetSysLogName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<unknown>");
}

TEST_F(ORVNXSessionTest, LoadedPartLookups)
{
    WritePart(dir_ / "xa.prt");
    WritePart(dir_ / "Asm_jt.prt");
    Open(dir_ / "xa.prt");
    NXOpen::BasePart* wrapperPart = Open(dir_ / "Asm_jt.prt");
    // The name must match a whole file name in exact case: a.prt does not match the tail of
    // xa.prt, and XA.prt fails. A leading slash is accepted.
    EXPECT_EQ(ORVNXSession::IsLoadedPart("xa.prt"), 1);
    EXPECT_EQ(ORVNXSession::IsLoadedPart("a.prt"), 0) << "a.prt is not xa.prt";
    EXPECT_EQ(ORVNXSession::IsLoadedPart("XA.prt"), 0);
    EXPECT_EQ(ORVNXSession::IsLoadedPart("/xa.prt"), 1);
    // In contrast to IsLoadedPart, this lookup ignores case but needs the full path, so the bare
    // name finds nothing. A request for Asm.jt finds the loaded Asm_jt.prt.
    EXPECT_EQ(ORVNXSession::GetLoadedPart(dir_ / "XA.PRT"), Open(dir_ / "xa.prt"));
    EXPECT_EQ(ORVNXSession::GetLoadedPart("xa.prt"), nullptr);
    EXPECT_EQ(ORVNXSession::GetLoadedPart(dir_ / "Asm.jt"), wrapperPart);
}

TEST_F(ORVNXSessionTest, CasingConflictsOfLoadedParts)
{
    // The assembly refers to BOLT.prt while the disk holds bolt.prt, so the component loads under
    // a spelling that differs from its file. The entry nut.prt agrees in both places and must add
    // no line.
    WritePart(dir_ / "root.prt", {"BOLT.prt", "nut.prt"});
    WritePart(dir_ / "bolt.prt");
    WritePart(dir_ / "nut.prt");
    Open(dir_ / "root.prt");
    ClearLog();
    ORVNXSession::CheckLoadConflicts();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "@@ INFO    : Start    to check for 'casing conflicts' of loaded parts",
                  "@@ WARNING!: Detected a part with 'casing conflict'; This may result in an abort during file "
                  "rename('UFClone'), consider to set -RenameMethod=NXEdit",
                  "@@ WARNING!: Part name on disk              = >bolt.prt<",
                  "@@ WARNING!: Part name as loaded in session = >BOLT.prt<"}));
    ClearLog();
    ORVNXSysUtils_InitGenericTestSwitch("OmitCheckLoadConflicts");
    ORVNXSession::CheckLoadConflicts();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ORVNXSessionTest, DumpOfLoadedParts)
{
    WritePart(dir_ / "root.prt", {"a.prt"});
    WritePart(dir_ / "a.prt");
    NXOpen::BasePart* root = Open(dir_ / "root.prt");
    ClearLog();
    // The argument is the indentation, seen as two extra blanks after the colon. Opening root.prt
    // also loaded its component a.prt, hence the numbering up to 2.
    ORVNXSession::DumpLoadedParts(2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "@@ INFO    :   Start    to dump all [2] loaded parts", "@@ INFO    :   NO DISPLAY PART",
                           "@@ INFO    :   NO WORK    PART",
                           "@@ INFO    :   [1|2] " +
                               ORVNXSysUtils_PadString("[" + dir_ / "root.prt" + "] ", 70, 0, " ") + "(FullyLoaded)",
                           "@@ INFO    :   [2|2] " + ORVNXSysUtils_PadString("[" + dir_ / "a.prt" + "] ", 70, 0, " ") +
                               "(FullyLoaded)"}));
    NXOpen::Session::GetSession()->Parts()->SetDisplay(root, true, true, nullptr);
    ClearLog();
    ORVNXSession::DumpLoadedParts(0);
    // With a display and work part set, the two lines saying there is none disappear. Index 0 is
    // the start line, so index 1 is already the entry for root.prt.
    EXPECT_NE(Lines()[1].find("(FullyLoaded) (DISPLAY PART) (WORK PART)"), std::string::npos);
    EXPECT_EQ(ORVNXSession::GetDisplayPartTag(), root->Tag());
}

TEST_F(ORVNXSessionTest, LargeSessionsAreNotListed)
{
    for (int i = 0; i < 2501; ++i)
    {
        NXOpen::Session::GetSession()->Parts()->NewDisplay(dir_ / ("p" + std::to_string(i) + ".prt"),
                                                           NXOpen::BasePart::UnitsMillimeters);
    }
    ORVNXSysUtils_SetLogLevel(3);
    ORVNXSession::DumpLoadedParts(0);
    EXPECT_TRUE(HasLine("@@ INFO    : Omit to dump all [2501] loaded parts, unless test switch EnforceDLP is set"));
    ClearLog();
    ORVNXSysUtils_InitGenericTestSwitch("EnforceDLP");
    ORVNXSession::DumpLoadedParts(0);
    // One start line plus 2501 part lines gives 2502. The same session without the switch logs the
    // omission message instead.
    EXPECT_EQ(Lines().size(), 2502u);
}

TEST_F(ORVNXSessionTest, ToleratedMessagesAndDumpWithoutSession)
{
    // Adding the same message again replaces its reason, and a null reason is stored as empty
    // text, which is why "r1" is not returned. A single removal is enough afterwards, and the
    // comparison respects case.
    ORVNXSession::AddToleratedErrorMessage("m", "r1");
    ORVNXSession::AddToleratedErrorMessage("m", nullptr);
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    std::string reason = "x";
    EXPECT_EQ(session->IsToleratedErrorMessage("m", reason), 1);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(session->IsToleratedErrorMessage("M", reason), 0);
    ORVNXSession::RemoveToleratedErrorMessage("m");
    EXPECT_EQ(session->IsToleratedErrorMessage("m", reason), 0);
    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&log_, "", "");
    // No repeat count is given, because the session has to be unavailable for both Dump and
    // CloseAll. Each must return without a session, and CloseAll must not report that it finished.
    nxsim::Simulator::Get().AddFault("* no-session");
    ORVNXSession::Dump(0, 1, 2);
    EXPECT_TRUE(HasLine("@@ WARNING!:   Cannot dump NULL NX session"));
    ORVNXSession::CloseAll();
    EXPECT_FALSE(HasLine("@@ INFO    : Finished closing all parts in the session"));
}

TEST_F(ORVNXSessionTest, CloseAllEmptiesTheSession)
{
    WritePart(dir_ / "a.prt");
    Open(dir_ / "a.prt");
    ORVNXSession::CloseAll();
    EXPECT_EQ(NXOpen::Session::GetSession()->Parts()->Count(), 0u);
    EXPECT_TRUE(HasLine("@@ INFO    : Finished closing all parts in the session"));
}

// LeakSanitizer reports the wrapper when nothing owns it after the close.
TEST_F(ORVNXSessionTest, CloseAllKeepsTheClosedPartWrappersOwned)
{
    WritePart(dir_ / "a.prt");
    ORVNXPart* part = ORVNXPart::Open((dir_ / "a.prt").c_str(), nullptr, 0, 0,
                                      static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1), nullptr, ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(part, nullptr);
    ORVNXSession::CloseAll();
    // The wrapper is still read after the close, so it has to outlive its NX part. It is marked as
    // closed and no longer counted among the part objects.
    EXPECT_TRUE(part->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetNumberOfObjects(ORV_NXOBJECT_CLASSID_NXPART,
                                                                   static_cast<ORV_NXOBJECT_MARKER>(0),
                                                                   static_cast<ORV_NXOBJECT_MARKER_FILTERING>(0)),
              0);
}

// As for one closed part (see ORVNXPartTest): no wrapper stays registered
// under the address of a component NX let go.
TEST_F(ORVNXSessionTest, CloseAllTakesTheComponentWrappersOutOfTheRegistry)
{
    WritePart(dir_ / "asm.prt", {"child.prt"});
    WritePart(dir_ / "child.prt");
    ORVNXPart* assembly =
        ORVNXPart::Open((dir_ / "asm.prt").c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1), nullptr,
                        ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(assembly, nullptr);
    ASSERT_EQ(assembly->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL), 1);
    ORVNXObject* occurrence = assembly->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
    ASSERT_NE(occurrence, nullptr);
    // The handle is taken while the component still exists. After the close it serves only as a
    // lookup key and must not be dereferenced.
    void* const handle = occurrence->GetHandle(1);
    ORVNXSession::CloseAll();
    EXPECT_EQ(ORVNXObjectManager::GetInstance().Find(handle), nullptr);
    // The occurrence wrapper remains readable although it has left the registry. The size of 0
    // shows that the entry for the assembly is gone as well.
    EXPECT_NE(occurrence->WasRemoved(), 0);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetRegistrySize(), 0u);
}

} // namespace

namespace
{

TEST_F(ORVNXSessionTest, RedoAndDynamicUpdate)
{
    ORVNXSession::EnableRedo(false);
    EXPECT_FALSE(NXOpen::Session::GetSession()->RedoEnabled());
    ORVNXSession::EnableDynamicUpdate(false);
    EXPECT_EQ(nxsim::Simulator::Get().dynamicUpdate, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ DEBUG   : Disabling 'ReDo' in NX session",
                                                 "@@ DEBUG   : Disabling 'Dynamic Update' in NX session"}));
    // When the UF call fails, the error is logged and the setting keeps the 0 from the earlier
    // disable.
    nxsim::Simulator::Get().AddFault("* uf-UF_MODL_set_dynamic_update 900008");
    ORVNXSession::EnableDynamicUpdate(true);
    EXPECT_TRUE(HasLine("@@ WARNING!: ERROR:"));
    EXPECT_EQ(nxsim::Simulator::Get().dynamicUpdate, 0);
    // A single failed session lookup is enough for EnableRedo to warn and return, even though
    // SetUp had already obtained a session.
    nxsim::Simulator::Get().AddFault("* no-session times=1");
    ORVNXSession::EnableRedo(true);
    EXPECT_TRUE(HasLine("@@ WARNING!: Cannot call ORVNXSession::EnableRedo, missing NX session"));
}

} // namespace
