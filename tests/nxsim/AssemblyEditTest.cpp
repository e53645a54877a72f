// Editing the component structure in the stand-in: trees follow every edit, and a
// save writes what a reload reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NxsimTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/Simulator.h"

namespace
{

using NXOpen::Assemblies::Component;

// Starts each test with three loaded parts in a folder of its own: top places sub as component 1,
// and sub places bolt as component 4. An edit made in sub can thus be watched in two trees, the
// one under sub's own root and the one under top's.
class AssemblyEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset is static and its state outlives the fixture object, so it runs before the files
        // are written and again in TearDown.
        nxsim::Simulator::Reset();
        nxsimtest::WriteFile(dir_ / "top.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                               "comp 1|SUB|sub.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
        nxsimtest::WriteFile(dir_ / "sub.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                               "comp 4|BOLT|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
        nxsimtest::WriteFile(dir_ / "bolt.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
        top_ = Open("top.prt");
        sub_ = Open("sub.prt");
        bolt_ = Open("bolt.prt");
        ASSERT_TRUE(top_ && sub_ && bolt_);
    }
    void TearDown() override { nxsim::Simulator::Reset(); }
    NXOpen::BasePart* Open(const std::string& name)
    {
        // OpenBase hands the load status to the caller, so it is deleted here even though no test
        // reads it.
        NXOpen::PartLoadStatus* status = nullptr;
        NXOpen::BasePart* part = NXOpen::Session::GetSession()->Parts()->OpenBase(dir_ / name, &status);
        delete status;
        return part;
    }
    // Walks down from top's root on every call instead of keeping a pointer, so a test sees the
    // tree as it is after its edit. It needs top to have a root component with at least one child.
    Component* SubInTop() { return top_->ComponentAssembly()->RootComponent()->GetChildren()[0]; }

    nxsimtest::TempDir dir_;
    NXOpen::BasePart* top_ = nullptr;
    NXOpen::BasePart* sub_ = nullptr;
    NXOpen::BasePart* bolt_ = nullptr;
};

TEST_F(AssemblyEditTest, TreesFollowAddAndRemoveAndCyclesAreRefused)
{
    ASSERT_EQ(SubInTop()->GetChildren().size(), 1u); // built before the edit
    NXOpen::Point3d origin(1, 2, 3);
    // The component returned is the occurrence in sub's own tree. The one under top is a different
    // object, so the count of 2 below checks that the edit reached it as well.
    Component* added =
        sub_->ComponentAssembly()->AddComponent(bolt_, "MODEL", "EXTRA", origin, NXOpen::Matrix3x3{}, -1, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsOccurrence());
    EXPECT_EQ(added->Name().str(), "EXTRA");
    EXPECT_EQ(SubInTop()->GetChildren().size(), 2u);

    // Into itself, and top into its own child sub: both would close a cycle.
    for (NXOpen::BasePart* owner : {top_, sub_})
    {
        EXPECT_THROW(owner->ComponentAssembly()->AddComponent(top_, "", "X", origin, NXOpen::Matrix3x3{}, -1, nullptr),
                     NXOpen::NXException);
    }

    // The removed component's occurrences go everywhere, their tags with them.
    const tag_t inTop = SubInTop()->GetChildren()[1]->Tag();
    // Index 1 above is EXTRA, because BOLT was there first. The tag is read before the removal,
    // since a pointer to the occurrence could not be used afterwards.
    sub_->ComponentAssembly()->RemoveComponent(added);
    // Looking up the tag shows that the object is gone without touching the object itself.
    EXPECT_EQ(NXOpen::NXObjectManager::Get(inTop), nullptr);
    EXPECT_EQ(SubInTop()->GetChildren().size(), 1u);
    EXPECT_EQ(SubInTop()->GetChildren()[0]->Name().str(), "BOLT");

    // Without components the part has no root component.
    sub_->ComponentAssembly()->RemoveComponent(sub_->ComponentAssembly()->RootComponent()->GetChildren()[0]);
    // Only the root component disappears: sub stays loaded, and top still holds its component 1,
    // now with no children.
    EXPECT_EQ(sub_->ComponentAssembly()->RootComponent(), nullptr);
    EXPECT_TRUE(SubInTop()->GetChildren().empty());
}

// A replacement renames every occurrence of the instance, in the trees built
// before it as in those built after it, and a save writes the new name.
TEST_F(AssemblyEditTest, ReplacementRenamesEveryOccurrence)
{
    nxsimtest::WriteFile(dir_ / "nut.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    NXOpen::BasePart* nut = Open("nut.prt");
    ASSERT_NE(nut, nullptr);
    // These two counts also make both trees exist before the replacement, so the checks below
    // cover occurrences that were already built.
    ASSERT_EQ(SubInTop()->GetChildren().size(), 1u);
    ASSERT_EQ(sub_->ComponentAssembly()->RootComponent()->GetChildren().size(), 1u);
    // The assembly owns the instance and the pointer is only borrowed. It stays valid across the
    // replacement, which changes the instance in place.
    Component* instance = sub_->ComponentAssembly()->Instances()[0].get();
    sub_->ComponentAssembly()->ReplaceInstance(instance, nut, "nut.prt", "NUT");
    EXPECT_EQ(instance->Name().str(), "NUT");
    EXPECT_EQ(sub_->ComponentAssembly()->RootComponent()->GetChildren()[0]->Name().str(), "NUT");
    EXPECT_EQ(SubInTop()->GetChildren()[0]->Name().str(), "NUT");
    EXPECT_EQ(SubInTop()->GetChildren()[0]->Prototype(), nut);
    delete sub_->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse);
    // The component keeps its number: "comp 4|BOLT|bolt.prt" becomes "comp 4|NUT|nut.prt".
    EXPECT_NE(nxsimtest::ReadFile(dir_ / "sub.prt").find("comp 4|NUT|nut.prt|MODEL|0|"), std::string::npos);
}

TEST_F(AssemblyEditTest, SaveWritesTheEditsBack)
{
    Component* bolt = sub_->ComponentAssembly()->RootComponent()->GetChildren()[0];
    // The two states are stored in different places: suppression turns the fifth field of the comp
    // line from 0 to 1, while blanking adds a cblank line with the component's number.
    bolt->Suppress();
    bolt->Blank();
    sub_->ComponentAssembly()->AddComponent(bolt_, "MODEL", "B2", NXOpen::Point3d(0, 0, 9), NXOpen::Matrix3x3{}, -1,
                                            nullptr);
    delete sub_->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse);
    const std::string text = nxsimtest::ReadFile(dir_ / "sub.prt");
    EXPECT_NE(text.find("comp 4|BOLT|bolt.prt|MODEL|1|"), std::string::npos);
    // The new component gets number 5, after the existing 4. The default matrix is written as the
    // identity, and the origin (0, 0, 9) ends the line.
    EXPECT_NE(text.find("comp 5|B2|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 9\n"), std::string::npos);
    EXPECT_NE(text.find("cblank 4\n"), std::string::npos);
    // Drops the session, so what follows can come only from the file. Pointers taken before this
    // line are not used again.
    nxsim::Simulator::Reset();
    NXOpen::BasePart* reloaded = Open("sub.prt");
    ASSERT_NE(reloaded, nullptr);
    std::vector<Component*> children = reloaded->ComponentAssembly()->RootComponent()->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(children[0]->IsSuppressed());
    EXPECT_TRUE(children[0]->IsBlanked());
    EXPECT_FALSE(children[1]->IsBlanked());
}

} // namespace
