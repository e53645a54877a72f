// The master data read back from an NX product, adjusted for the QLN import.

#include <map>
#include <string>

#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/qln/QlnTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"

namespace
{
using Map = std::map<std::string, std::string>;

// Feeds attribute maps to AdjustProductMDData and compares the whole map that comes back, so a key
// added or lost fails just like a wrong value. The tests go through Adjusted, which sets the run
// mode before the call because the mode decides whether anything is adjusted. The manager keeps
// static state, so TearDown resets it before the base fixture cleans up.
class OrvMDManagerAdjustTest : public QlnTest
{
protected:
    void TearDown() override
    {
        OrvMasterDataTestState::ResetMDManager();
        QlnTest::TearDown();
    }
    // The map comes in by value, is changed in place and returned, so the caller's input stays
    // intact for the comparison.
    static Map Adjusted(int mode, Map map)
    {
        OrvQLNRunModes::SetQlnMode(mode);
        OrvMDManager::AdjustProductMDData(map);
        return map;
    }
};

TEST_F(OrvMDManagerAdjustTest, ImportModesSplitRevSeqAndDropBlanksFromThePartNumber)
{
    // In "2,5" the part before the separator becomes a four-digit Revision, "0002", and the part
    // after it a three-digit Sequence, "005". If either key already exists, neither is written.
    const struct
    {
        const char* name;
        Map in;
        Map out;
    } cases[] = {
        {"comma",
         {{"J0revseq", "2,5"}, {"Partnumber", " 47 11 "}},
         {{"J0revseq", "2,5"}, {"Partnumber", "4711"}, {"Revision", "0002"}, {"Sequence", "005"}}},
        {"point", {{"J0revseq", "12.3"}}, {{"J0revseq", "12.3"}, {"Revision", "0012"}, {"Sequence", "003"}}},
        {"revision already there", {{"J0revseq", "2,5"}, {"Revision", "A"}}, {{"J0revseq", "2,5"}, {"Revision", "A"}}},
        {"sequence already there", {{"J0revseq", "2,5"}, {"Sequence", "9"}}, {{"J0revseq", "2,5"}, {"Sequence", "9"}}},
        {"single integer", {{"J0revseq", "7"}}, {{"J0revseq", "7"}}},
        {"not numbers", {{"J0revseq", "a,b"}}, {{"J0revseq", "a,b"}}},
        {"ZGS without blank", {{"J0revseq", "ZGS2,5"}}, {{"J0revseq", "ZGS2,5"}}},
        {"tab stays", {{"Partnumber", "a\tb c"}}, {{"Partnumber", "a\tbc"}}},
        {"empty", {}, {}},
    };
    for (int mode : {ORV_QLN_MODE_IMPORT_CREATE, ORV_QLN_MODE_IMPORT_PATCH})
        for (const auto& c : cases)
            EXPECT_EQ(Adjusted(mode, c.in), c.out) << c.name << " in mode " << mode;
}

TEST_F(OrvMDManagerAdjustTest, OtherModesLeaveTheMapAlone)
{
    // The import modes would change both values of this map.
    const Map map = {{"J0revseq", "2,5"}, {"Partnumber", "47 11"}};
    for (int mode : {0, 1, 4, 5})
        EXPECT_EQ(Adjusted(mode, map), map) << mode;
}

TEST_F(OrvMDManagerAdjustTest, TheSwitchErasesTheCombinedValueOnceSplit)
{
    SetTestSwitch("Erasej0RevSeq");
    EXPECT_EQ(Adjusted(ORV_QLN_MODE_IMPORT_CREATE, {{"J0revseq", "2,5"}}),
              (Map{{"Revision", "0002"}, {"Sequence", "005"}}));
    // "7" has no second number and is not split, so the combined value has to survive even with
    // the switch set.
    EXPECT_EQ(Adjusted(ORV_QLN_MODE_IMPORT_CREATE, {{"J0revseq", "7"}}), (Map{{"J0revseq", "7"}}));
}
TEST_F(OrvMDManagerAdjustTest, TheTraceDumpsTheMapAroundTheAdjustments)
{
    Adjusted(ORV_QLN_MODE_IMPORT_CREATE, {{"Partnumber", "4 7"}});
    EXPECT_TRUE(Logged("Partnumber = >4 7<"));
    EXPECT_FALSE(Logged("Attribute map before adjustments"));
    OrvMasterDataTestState::ResetMDManager();
    SetTestSwitch("OrvMDManager");
    Adjusted(ORV_QLN_MODE_IMPORT_CREATE, {{"Partnumber", "4 7"}});
    // The same text was absent after the first run, so it can only come from the run with the
    // switch.
    EXPECT_TRUE(Logged("Attribute map before adjustments"));
    EXPECT_TRUE(Logged("Attribute map after adjustments"));
}
} // namespace
