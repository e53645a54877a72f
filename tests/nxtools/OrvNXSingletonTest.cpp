// The NX session singleton: the session settings and the classify/validate
// mode decided once per run.

#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOptionS.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"

namespace
{
class OrvNXSingletonTest : public NXToolsTest
{
protected:
    // Returns the option's stored text itself, so a test can compare the exact string, prefix and
    // separators included, and not just whether a switch is found in it.
    std::string TestSwitch()
    {
        return dynamic_cast<OrvOptionS*>(mOptions.GetOption("QuorelGenericTestSwitch"))->GetStringValue();
    }
};
} // namespace

// Runs each row as if it were a new run: the old instance is dropped, the inputs are set, and only
// then is the mode asked for, since the first answer is kept for the instance's lifetime.
TEST_F(OrvNXSingletonTest, ModeFollowsOptionQlnModeAndSubProcess)
{
    // With sub-process mode 1, "Smart" follows the QLN mode: 0 gives both steps, 1 and 4
    // classification only, 2, 3 and 5 the mixed mode. Sub-process mode 6 turns QLN mode 2 into
    // none, yet "Always" with the same 2 and 6 still gives both.
    const struct
    {
        const char* value;
        int qlnMode;
        int subProcMode;
        ORV_CLASSIFY_VALIDATE_MODE mode;
        const char* text;
    } cases[] = {
        {"Smart", 0, 1, ORV_CLASSIFY_VALIDATE_MODE_C_AND_V, "<CLASSIFY+VALIDATE>"},
        {"Smart", 1, 1, ORV_CLASSIFY_VALIDATE_MODE_ONLY_C, "<CLASSIFY ONLY>"},
        {"Smart", 2, 1, ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW, "<CLASSIFY.ALL+VALIDATE.ASM/DRW>"},
        {"Smart", 3, 1, ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW, "<CLASSIFY.ALL+VALIDATE.ASM/DRW>"},
        {"Smart", 4, 1, ORV_CLASSIFY_VALIDATE_MODE_ONLY_C, "<CLASSIFY ONLY>"},
        {"Smart", 5, 1, ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW, "<CLASSIFY.ALL+VALIDATE.ASM/DRW>"},
        {"Smart", 2, 6, ORV_CLASSIFY_VALIDATE_MODE_NONE, "<NONE>"},
        {"Always", 2, 6, ORV_CLASSIFY_VALIDATE_MODE_C_AND_V, "<CLASSIFY+VALIDATE>"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::string(test.value) + " " + std::to_string(test.qlnMode) + " " +
                     std::to_string(test.subProcMode));
        OrvNXToolsTestState::ResetSingleton();
        // Two rows expect "<CLASSIFY ONLY>"; with the log of the earlier one still there, the
        // count of 1 below would become 2.
        ClearLogs();
        SetOption("QuorelClassifyAndValidatePrts", test.value);
        OrvQLNRunModes::SetQlnMode(test.qlnMode);
        SetOption("QuorelSubProcMode", std::to_string(test.subProcMode));
        EXPECT_EQ(OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), test.mode);
        // The wrapper's classificator has to report the same mode, which shows that the
        // singleton's decision is passed on to it.
        EXPECT_EQ(ORVNXPartClassificator::GetClassifyValidateMode(), test.mode);
        EXPECT_EQ(Count(std::string("Initializing Classify/Validation mode to ") + test.text), 1);
    }
}

TEST_F(OrvNXSingletonTest, ModeIsDecidedOnceAndKept)
{
    OrvQLNRunModes::SetQlnMode(2);
    OrvNXSingleton* singleton = OrvNXSingleton::GetInstance();
    EXPECT_EQ(singleton->GetClassificationAndValidation(), ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW);
    // A new decision for QLN mode 1 would give classification only, as in the table above, so an
    // unchanged answer proves that the first one was kept.
    OrvQLNRunModes::SetQlnMode(1);
    EXPECT_EQ(singleton->GetClassificationAndValidation(), ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW);
    EXPECT_EQ(Count("Initializing Classify/Validation mode to "), 1);
}

TEST_F(OrvNXSingletonTest, NeverAddsTheNoClassifySwitchOnce)
{
    SetOption("QuorelClassifyAndValidatePrts", "Never");
    EXPECT_EQ(OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), ORV_CLASSIFY_VALIDATE_MODE_NONE);
    // The switch is joined with an underscore to the text already in the option, which stays in
    // front.
    EXPECT_EQ(TestSwitch(), ">void<_DontClassifyAndValidatePrts");
    EXPECT_NE(OrvSystemTools::TestSwitchIsSetTo("DontClassifyAndValidatePrts"), 0);

    // A new instance decides again, this time with the switch already present. The option text
    // must come back unchanged, without a second copy.
    OrvNXToolsTestState::ResetSingleton();
    SetTestSwitch("x_DontClassifyAndValidatePrts");
    EXPECT_EQ(OrvNXSingleton::GetInstance()->GetClassificationAndValidation(), ORV_CLASSIFY_VALIDATE_MODE_NONE);
    EXPECT_EQ(TestSwitch(), "x_DontClassifyAndValidatePrts");
}

TEST_F(OrvNXSingletonTest, SessionRegistersTheToleratedMessages)
{
    const char* const removal[] = {"Cannot delete the master component of a Component Pattern.",
                                   "Attempt to delete an array master component failed.",
                                   "Cannot modify object controlled by rule"};
    for (const bool disabled : {false, true})
    {
        SCOPED_TRACE(disabled);
        // Session and singleton are both dropped before the switch changes, so that each pass
        // registers its messages under its own setting.
        ORVNXObjectManager::Cleanup();
        OrvNXToolsTestState::ResetSingleton();
        SetTestSwitch(disabled ? "DisableCompRemovalErrorToleration" : ">void<");
        ASSERT_NE(OrvNXSingleton::GetNXSession(), nullptr);
        ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
        std::string reason;
        for (const char* message : removal)
        {
            EXPECT_EQ(session->IsToleratedErrorMessage(message, reason), disabled ? 0 : 1) << message;
            EXPECT_EQ(reason, disabled ? "" : "[COMPONENT-REMOVAL]");
        }
        // This message stays tolerated in both passes: the switch turns off the component removal
        // texts only.
        EXPECT_EQ(session->IsToleratedErrorMessage("The second parameter passed in was invalid.", reason), 1);
        EXPECT_EQ(reason, "[SAVE_HISTORY]");
    }
}
