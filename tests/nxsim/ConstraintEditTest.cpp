// Assembly constraints in the stand-in: suppression and deletion write through to
// the part file, and a scripted hold keeps a constrained component in place until
// its constraints are suppressed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NxsimTestSupport.h"
#include "nxsim/Annotations.h"
#include "nxsim/NXOpen.h"
#include "nxsim/Simulator.h"
#include "nxsim/uf.h"

namespace
{

using NXOpen::Positioning::Constraint;

// Loads an assembly of a bolt (component 1) and a nut (component 2). Constraint 7 names both and
// constraint 8 only the nut, so suppressing 7 frees the bolt but not the nut.
class ConstraintEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nxsim::Simulator::Reset();
        nxsimtest::WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n"
                                               "comp 1|BOLT|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                               "comp 2|NUT|nut.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                               "cst 7|TOUCH|solved|0|1,2\n"
                                               "cst 8|FIX|solved|0|2\n");
        nxsimtest::WriteFile(dir_ / "bolt.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
        nxsimtest::WriteFile(dir_ / "nut.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
        NXOpen::PartLoadStatus* status = nullptr;
        part_ = NXOpen::Session::GetSession()->Parts()->OpenBase(dir_ / "asm.prt", &status);
        delete status;
        ASSERT_NE(part_, nullptr);
    }
    void TearDown() override { nxsim::Simulator::Reset(); }

    // Reads the list from the part on each call, so a deleted constraint is missing from the next
    // result. The tests rely on file order: index 0 is cst 7, index 1 is cst 8.
    std::vector<Constraint*> Constraints()
    {
        std::vector<Constraint*> result;
        for (NXOpen::Positioning::DisplayedConstraint* shown : *part_->DisplayedConstraints())
            result.push_back(shown->GetConstraint());
        return result;
    }
    std::string Saved()
    {
        // Saves the assembly alone and frees the returned status, then reads back what reached the
        // disk.
        delete part_->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse);
        return nxsimtest::ReadFile(dir_ / "asm.prt");
    }
    // Moves the instance of the n-th child; true when it really moved.
    bool Moves(std::size_t child)
    {
        NXOpen::Assemblies::Component* occurrence = part_->ComponentAssembly()->RootComponent()->GetChildren()[child];
        // The move is made on the instance, since UF_ASSEM_reposition_instance refuses an
        // occurrence; the result is read from the occurrence.
        NXOpen::Assemblies::Component* instance = occurrence->Instance();
        // Both components start at x = 0, so x = 5 afterwards can only come from this move. The
        // axes are those of an unrotated component.
        double origin[3] = {5, 0, 0};
        double csys[6] = {1, 0, 0, 0, 1, 0};
        // The call returns 0 even when a constraint holds the component, so its status cannot tell
        // whether anything moved.
        EXPECT_EQ(0, UF_ASSEM_reposition_instance(instance->Tag(), origin, csys));
        char partName[MAX_FSPEC_BUFSIZE] = {0};
        char refset[MAX_ENTITY_NAME_BUFSIZE] = {0};
        char name[MAX_ENTITY_NAME_BUFSIZE] = {0};
        double now[3] = {0, 0, 0};
        double matrix[9] = {0};
        double transform[4][4] = {{0}};
        UF_ASSEM_ask_component_data(occurrence->Tag(), partName, refset, name, now, matrix, transform);
        // Tells a real move only the first time: once a child stands at x = 5, a later refused
        // move would also give true.
        return now[0] == 5;
    }

    nxsimtest::TempDir dir_;
    NXOpen::BasePart* part_ = nullptr;
};

TEST_F(ConstraintEditTest, SuppressionAndDeletionAreWrittenOnSave)
{
    std::vector<Constraint*> constraints = Constraints();
    ASSERT_EQ(2u, constraints.size());
    constraints[0]->SetSuppressed(true);
    EXPECT_TRUE(constraints[0]->Suppressed());

    // The delete list takes TaggedObject pointers, hence a vector of the base type.
    std::vector<NXOpen::TaggedObject*> doomed{constraints[1]};
    EXPECT_EQ(0, NXOpen::Session::GetSession()->UpdateManager()->AddToDeleteList(doomed));
    // The deleted constraint can still be asked through the old pointer, although the part no
    // longer lists it.
    EXPECT_TRUE(constraints[1]->IsDeleted());
    EXPECT_EQ(1u, Constraints().size());

    const std::string text = Saved();
    // Suppression turns the fourth field from 0 to 1; the other fields keep their values.
    EXPECT_NE(std::string::npos, text.find("cst 7|TOUCH|solved|1|1,2\n"));
    EXPECT_EQ(std::string::npos, text.find("cst 8|"));
}

TEST_F(ConstraintEditTest, ScriptedRefusalThrowsAndLeavesTheConstraint)
{
    // times=1 limits the fault to one refusal, so the same call succeeds when it is repeated
    // below.
    nxsim::Simulator::Get().AddFault("asm.prt cst-suppress-refuses times=1");
    Constraint* first = Constraints()[0];
    EXPECT_THROW(first->SetSuppressed(true), NXOpen::NXException);
    EXPECT_FALSE(first->Suppressed());
    first->SetSuppressed(true); // the fault was used up
    EXPECT_TRUE(first->Suppressed());
}

TEST_F(ConstraintEditTest, ActiveConstraintsHoldTheirComponentsUntilSuppressed)
{
    // Has no times limit, so the fault stays in force for all three moves below.
    nxsim::Simulator::Get().AddFault("* reposition-held-by-cst");
    EXPECT_FALSE(Moves(0)); // held by cst 7
    Constraints()[0]->SetSuppressed(true);
    EXPECT_TRUE(Moves(0));
    // The nut is named by both constraints, and one that is still active is enough to hold it.
    EXPECT_FALSE(Moves(1)); // cst 8 still holds the nut
}

} // namespace
