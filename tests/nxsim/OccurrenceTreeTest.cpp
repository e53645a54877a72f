// Instances and occurrence trees of the stand-in, seen through NX's calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NxsimTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/Simulator.h"

namespace
{

using NXOpen::Assemblies::Component;

// Loads one assembly that shows the difference between an instance, stored once in the part that
// places it, and its occurrences, one for each path down from the root. Sub is placed twice, so
// its single bolt instance has two occurrences under top.
class OccurrenceTreeTest : public ::testing::Test
{
protected:
    // top -> sub (twice) -> bolt (a drafting component), and a child whose file is missing.
    void SetUp() override
    {
        nxsim::Simulator::Reset();
        // Component 2 differs from component 1 on purpose: it is suppressed, turned by a quarter
        // and moved to x = 5. It also carries NOTE on both instance and occurrence, so the test
        // can tell which of the two is read.
        nxsimtest::WriteFile(dir_ / "top.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                                               "comp 1|SUB_A|sub.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                               "comp 2|SUB_B|sub.prt|MODEL|1|0 -1 0 1 0 0 0 0 1|5 0 0\n"
                                               "comp 3|GONE|gone.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                               "cattr 2|NOTE|String|0|-|inherited\n"
                                               "oattr 2|NOTE|String|0|-|own\n");
        // Sub is in inches while top is in millimetres, which shows whether a placement gets
        // converted. The extra 1 at the end of the comp line makes the bolt a drafting component.
        nxsimtest::WriteFile(dir_ / "sub.prt", "NXSIM-PART 1\npart uid=|units=INCH\n"
                                               "comp 7|BOLT|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|1 2 3|1\n"
                                               "cattr 7|NOTE|String|0|-|from sub\n");
        nxsimtest::WriteFile(dir_ / "bolt.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
        NXOpen::PartLoadStatus* status = nullptr;
        top_ = NXOpen::Session::GetSession()->Parts()->OpenBase(dir_ / "top.prt", &status);
        delete status;
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override { nxsim::Simulator::Reset(); }

    static std::vector<tag_t> Children(tag_t occurrence)
    {
        tag_t* tags = nullptr;
        const int count = UF_ASSEM_ask_all_part_occ_children(occurrence, &tags);
        // Copies the tags before UF_free releases the array. A count of zero or below gives an
        // empty vector, not a reversed range.
        std::vector<tag_t> result(tags, tags + (count > 0 ? count : 0));
        UF_free(tags);
        return result;
    }
    // Gives null both for a tag that no longer names an object and for an object that is not a
    // component.
    static Component* Of(tag_t tag) { return dynamic_cast<Component*>(NXOpen::NXObjectManager::Get(tag)); }

    nxsimtest::TempDir dir_;
    NXOpen::BasePart* top_ = nullptr;
};

TEST_F(OccurrenceTreeTest, OccurrencesAndInstancesBothWays)
{
    Component* root = top_->ComponentAssembly()->RootComponent();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsOccurrence());
    EXPECT_EQ(root->Prototype(), top_);
    // Nothing places the root, so it has no instance.
    EXPECT_EQ(UF_ASSEM_ask_inst_of_part_occ(root->Tag()), NULL_TAG);

    const std::vector<tag_t> first = Children(root->Tag());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(Children(root->Tag()), first); // the same occurrences every time
    const char* names[] = {"sub", "sub", "gone"};
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        Component* occurrence = Of(first[i]);
        ASSERT_NE(occurrence, nullptr);
        EXPECT_EQ(occurrence->DisplayName().str(), names[i]);
        const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(first[i]);
        ASSERT_NE(instance, NULL_TAG);
        EXPECT_FALSE(Of(instance)->IsOccurrence());
        // Asking an instance for its instance gives the same tag back.
        EXPECT_EQ(UF_ASSEM_ask_inst_of_part_occ(instance), instance);
        // The way back needs the parent occurrence too, since an instance can have several
        // occurrences.
        EXPECT_EQ(UF_ASSEM_ask_part_occ_of_inst(root->Tag(), instance), first[i]);
        EXPECT_EQ(Of(instance)->OwningPart(), top_);
    }
    // A component whose file is missing still has an occurrence and an instance, but no part and
    // no children.
    EXPECT_EQ(Of(first[2])->Prototype(), nullptr);
    EXPECT_TRUE(Children(first[2]).empty());

    // Each sub occurrence has its own bolt occurrence; both stand for sub's one instance.
    NXOpen::BasePart* sub = Of(first[0])->Prototype();
    ASSERT_NE(sub, nullptr);
    const std::vector<tag_t> boltA = Children(first[0]);
    const std::vector<tag_t> boltB = Children(first[1]);
    ASSERT_EQ(boltA.size(), 1u);
    ASSERT_EQ(boltB.size(), 1u);
    EXPECT_NE(boltA[0], boltB[0]);
    const tag_t boltInstance = UF_ASSEM_ask_inst_of_part_occ(boltA[0]);
    EXPECT_EQ(UF_ASSEM_ask_inst_of_part_occ(boltB[0]), boltInstance);
    EXPECT_EQ(UF_ASSEM_ask_part_occ_of_inst(first[1], boltInstance), boltB[0]);
    // Only direct children of the given occurrence are searched: the bolt lies one level below
    // sub, so the root has no occurrence of it.
    EXPECT_EQ(UF_ASSEM_ask_part_occ_of_inst(root->Tag(), boltInstance), NULL_TAG);
    // The three owners differ: the occurrence belongs to top, whose tree it is in, its direct
    // owner is sub's assembly, which stores the bolt, and the instance belongs to sub itself.
    EXPECT_EQ(Of(boltA[0])->OwningPart(), top_);
    EXPECT_EQ(Of(boltA[0])->DirectOwner(), sub->ComponentAssembly());
    EXPECT_EQ(Of(boltInstance)->OwningPart(), sub);
    EXPECT_EQ(Of(boltA[0])->Parent(), Of(first[0]));
    EXPECT_EQ(Of(boltA[0])->Name().str(), "BOLT");

    // An occurrence reads its own attributes first, then its instance's.
    EXPECT_EQ(Of(first[1])->GetStringAttribute("NOTE").str(), "own");
    // The bolt occurrence has no NOTE of its own, so the one stored on its instance in sub
    // answers.
    EXPECT_EQ(Of(boltA[0])->GetStringAttribute("NOTE").str(), "from sub");
    // Asked directly, the instance gives its own value; the occurrence's "own" does not hide it.
    EXPECT_EQ(Of(UF_ASSEM_ask_inst_of_part_occ(first[1]))->GetStringAttribute("NOTE").str(), "inherited");

    // A part that goes away takes the occurrences below its occurrences with it.
    sub->Close(NXOpen::BasePart::CloseWholeTreeFalse, NXOpen::BasePart::CloseModifiedCloseModified, nullptr);
    // The sub occurrence itself survives, because component 1 is stored in top. It only loses its
    // part and the children that came from it.
    EXPECT_EQ(Of(boltA[0]), nullptr);
    EXPECT_EQ(Of(first[0])->Prototype(), nullptr);
    EXPECT_TRUE(Children(first[0]).empty());
}

TEST_F(OccurrenceTreeTest, PlacementSuppressionAndFaults)
{
    const std::vector<tag_t> first = Children(top_->ComponentAssembly()->RootComponent()->Tag());
    ASSERT_EQ(first.size(), 3u);
    // Takes the bolt below the turned and moved sub, so an answer that included the parent's
    // placement would differ from the stored one.
    const std::vector<tag_t> bolt = Children(first[1]);
    ASSERT_EQ(bolt.size(), 1u);

    char partName[MAX_FSPEC_BUFSIZE];
    char refset[MAX_ENTITY_NAME_BUFSIZE];
    char instanceName[MAX_ENTITY_NAME_BUFSIZE];
    double origin[3];
    double csys[9];
    double transform[4][4];
    // Relative to the parent, in the units of the part that stores the instance (sub: inch).
    ASSERT_EQ(UF_ASSEM_ask_component_data(bolt[0], partName, refset, instanceName, origin, csys, transform), 0);
    EXPECT_EQ(std::string(partName), dir_ / "bolt.prt");
    EXPECT_EQ(std::string(instanceName), "BOLT");
    // The last column holds the translation. Y is 2 as stored in sub, not 50.8, which 2 inches
    // would be in top's millimetres.
    EXPECT_EQ(transform[1][3], 2.0);
    EXPECT_EQ(transform[3][3], 1.0);
    // The names may be left out by passing null.
    ASSERT_EQ(UF_ASSEM_ask_component_data(first[1], nullptr, nullptr, nullptr, origin, csys, transform), 0);
    EXPECT_EQ(transform[0][1], -1.0);
    EXPECT_EQ(origin[0], 5.0);

    // Repositioning moves the instance: every occurrence of it follows.
    const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(bolt[0]);
    double newOrigin[3] = {7, 8, 9};
    // Holds only the X axis (0, 1, 0) and the Y axis (-1, 0, 0).
    double newCsys[6] = {0, 1, 0, -1, 0, 0};
    EXPECT_NE(UF_ASSEM_reposition_instance(bolt[0], newOrigin, newCsys), 0); // an occurrence
    ASSERT_EQ(UF_ASSEM_reposition_instance(instance, newOrigin, newCsys), 0);
    // Reads through the bolt under the other sub occurrence, which shows that the move was made on
    // the shared instance.
    ASSERT_EQ(UF_ASSEM_ask_component_data(Children(first[0])[0], nullptr, nullptr, nullptr, origin, csys, transform),
              0);
    EXPECT_EQ(origin[2], 9.0);
    EXPECT_EQ(csys[1], 1.0);
    // X cross Y is (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so the last of the nine values is 1.
    EXPECT_EQ(csys[8], 1.0); // the Z axis follows from X and Y

    // Starts at a value that is neither answer, so a call that left it alone would not pass.
    logical state = -1;
    EXPECT_EQ(UF_ASSEM_ask_part_occ_suppress_state(first[1], &state, nullptr), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(UF_ASSEM_ask_suppress_state(UF_ASSEM_ask_inst_of_part_occ(first[0]), &state), 0);
    EXPECT_EQ(state, 0);
    // Each kind has its own call: this one takes only instances, the part_occ one above takes the
    // occurrence.
    EXPECT_NE(UF_ASSEM_ask_suppress_state(first[0], &state), 0); // an occurrence
    EXPECT_EQ(UF_DRAW_is_drafting_component(bolt[0], &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(UF_DRAW_is_drafting_component(first[0], &state), 0);
    EXPECT_EQ(state, 0);

    // Faults by the referenced file's name.
    nxsim::Simulator::Get().AddFault("sub.prt uf-UF_ASSEM_ask_component_data 42 times=1");
    // The call returns the scripted 42 because first[0] refers to sub.prt. With times=1 the fault
    // is then used up.
    EXPECT_EQ(UF_ASSEM_ask_component_data(first[0], nullptr, nullptr, nullptr, origin, csys, transform), 42);
    nxsim::Simulator::Get().AddFault("gone.prt prototype-throws \"no prototype\"");
    nxsim::Simulator::Get().AddFault("sub.prt directowner-throws \"no owner\" times=1");
    // Without the fault this Prototype call gives null, as the other test shows; with it, it
    // throws.
    EXPECT_THROW(Of(first[2])->Prototype(), NXOpen::NXException);
    EXPECT_THROW(Of(first[0])->DirectOwner(), NXOpen::NXException);
    // The second call succeeds, since the directowner fault was limited to one use.
    EXPECT_EQ(Of(first[0])->DirectOwner(), top_->ComponentAssembly());
}

} // namespace
