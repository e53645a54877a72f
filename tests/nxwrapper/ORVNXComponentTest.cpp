// Broken links: why an occurrence has no part and which file it points to.

#include <gtest/gtest.h>

#include <string>

#include "NxWrapperTestSupport.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

class ORVNXComponentTest : public nxwrappertest::WrapperTest
{
protected:
    void TearDown() override
    {
        ORVNXObjectList::Tidy(occurrences_);
        ORVNXObjectManager::Cleanup();
        ORVNXSysUtils_InitGenericTestSwitch("");
        WrapperTest::TearDown();
    }
    // Opens an assembly with the given component lines and returns its occurrences.
    void OpenAssembly(const std::string& comps)
    {
        nxwrappertest::WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\n" + comps);
        ORVNXPart* assembly =
            ORVNXPart::Open((dir_ / "asm.prt").c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                            nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ASSERT_NE(assembly, nullptr);
        occurrences_ = assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
        ASSERT_NE(occurrences_, nullptr);
    }
    ORVNXComponent* Occurrence(std::size_t i) { return static_cast<ORVNXComponent*>(occurrences_->Get(i)); }

    nxwrappertest::TempDir dir_;
    ORVNXObjectList* occurrences_ = nullptr;
};

TEST_F(ORVNXComponentTest, IsBrokenTellsTheCauseAndKeepsIt)
{
    nxwrappertest::WriteFile(dir_ / "good.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    nxwrappertest::WriteFile(dir_ / "bad.prt", "not a part\n");
    OpenAssembly("comp 1|G|good.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 2|B|bad.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 3|M|missing.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                 "comp 4|S|good.prt|MODEL|1|1 0 0 0 1 0 0 0 1|0 0 0\n");
    ASSERT_EQ(occurrences_->Size(), 4u);
    EXPECT_EQ(Occurrence(0)->IsBroken(1), LOAD_OK);
    EXPECT_EQ(Occurrence(1)->IsBroken(1), LOAD_FAILURE_CAUSE_CORRUPT_FILE);
    EXPECT_EQ(Occurrence(2)->IsBroken(1), LOAD_FAILURE_CAUSE_MISSING_FILE);
    EXPECT_EQ(Occurrence(2)->GetBrokenLinkFileName(), "missing.prt");
    EXPECT_NE(log_.str().find("because the pointed file >" + (dir_ / "missing.prt") + "< does not exist."),
              std::string::npos);

    // Decided without the suppression check, the cause stays until it is reset.
    ORVNXComponent* suppressed = Occurrence(3);
    EXPECT_EQ(suppressed->IsBroken(0), LOAD_OK);
    EXPECT_EQ(suppressed->IsBroken(1), LOAD_OK);
    suppressed->ResetIsBroken();
    EXPECT_EQ(suppressed->IsBroken(1), LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT);
}

TEST_F(ORVNXComponentTest, BrokenLinkFileNameDropsBracesUnlessSwitchedOff)
{
    OpenAssembly("comp 1|X|<odd>|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    ASSERT_EQ(occurrences_->Size(), 1u);
    EXPECT_EQ(Occurrence(0)->GetBrokenLinkFileName(), "odd.prt");
    ORVNXSysUtils_InitGenericTestSwitch("OmitBraceRemovalForBrokenLinkNames");
    EXPECT_EQ(Occurrence(0)->GetBrokenLinkFileName(), "<odd>.prt");
}

} // namespace
