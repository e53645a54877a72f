// Object tracking set up from the options.

#include <string>

#include "nxtools/OrvNXObjectUtils.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace
{

using OrvObjectTrackingTest = NXToolsTest;

TEST_F(OrvObjectTrackingTest, TracksTheGivenTagsAndAddresses)
{
    SetOption("QuorelTrackNXObjectTags", "12, 7,,x1");
    SetOption("QuorelTrackNXObjectPtrs", "00000000DEADBEEF");
    OrvNXObjectUtils::SetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 1);
    EXPECT_EQ(manager.IsTrackedTag(7), 1);
    // A word that is no number must not turn into tag 0, which tracks everything.
    EXPECT_EQ(manager.IsTrackedTag(13), 0);
    EXPECT_EQ(Count("Ignoring the NX object tag >x1<, it is no number"), 1);
    EXPECT_EQ(manager.IsTrackedPtr("00000000DEADBEEF"), 1);
}

TEST_F(OrvObjectTrackingTest, EmptyOptionsTrackNothing)
{
    OrvNXObjectUtils::SetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 0);
    EXPECT_FALSE(manager.HasTrackedPtrs());
}

} // namespace
