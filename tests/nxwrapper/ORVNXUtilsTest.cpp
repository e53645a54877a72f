/*
 * Checks the exact log lines for listing loaded parts and for an unknown tag, using simulated
 * parts and injected faults to produce states such as read-only files.
 */
#include "nxwrapper/ORVNXUtils.h"

#include "NxWrapperTestSupport.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXUtilsTest : public WrapperTest
{
};

TEST_F(ORVNXUtilsTest, ListsLoadedPartsAndChecksTheCount)
{
    nxwrappertest::TempDir dir;
    NXOpen::PartCollection* parts = NXOpen::Session::GetSession()->Parts();
    parts->NewDisplay(dir / "a.prt", NXOpen::BasePart::UnitsMillimeters);
    // The 40 letters exceed the name column, which pads "a" with 27 blanks to 28 characters; a
    // longer name is printed whole and without padding.
    parts->NewDisplay(dir / std::string(40, 'l').append(".prt"), NXOpen::BasePart::UnitsMillimeters);
    nxsim::Simulator::Get().AddFault("a.prt read-only");
    ORVNXUtils::ListLoadedParts(static_cast<ORV_NXPART_TYPE>(127));
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"@@ INFO    : Number of loaded files: 2",
                                        "@@ INFO    : Loaded part: [1|2]   >a<" + std::string(27, ' ') +
                                            " [FULLY]  [ReadOnly] <" + dir / "a.prt>",
                                        "@@ INFO    : Loaded part: [2|2]   >" + std::string(40, 'l') +
                                            "< [FULLY]  [Writable] <" + dir / std::string(40, 'l') + ".prt>"}));
    ClearLog();
    // Makes the UF part count differ by one from the collection's, which the listing must report
    // as its last line.
    nxsim::Simulator::Get().AddFault("* uf-num-parts-delta 1");
    ORVNXUtils::ListLoadedParts(static_cast<ORV_NXPART_TYPE>(1));
    EXPECT_EQ(Lines().back(), "@@ WARNING!:  PartCollection NumberOfLoadedPart != numberOfLoadedParts ");
    // An unknown tag yields a placeholder text and a warning.
    EXPECT_EQ(ORVNXUtils::GetUFType(12345), "<unknown>");
    EXPECT_EQ(Lines().back(), "@@ WARNING!: No feature type for tag >12345<");
}

} // namespace
