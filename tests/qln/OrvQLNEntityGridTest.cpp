/*
 * Checks the lookups of entities, relations, fathers and children by id, once with the completed
 * entity grid and once by walking the entity list. A relation names its father by the left id and
 * its child by the right id. The grid has two phases: entities are added first, then Complete
 * links relations to their ends, and later additions abort. The parameterized fixture completes
 * the grid in SetUp; the tests of the second fixture fill and complete it themselves. The grid is
 * one shared instance that does not own its entities, so tests also destroy some and check that
 * lookups drop them.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "tests/qln/QlnTestSupport.h"

namespace
{

// A small file: master 1 with its version 2 (ItemRev 10), the version's NX part
// file 3 (j2PbiDti 11), a second version 4 of the same master (ItemRev 12)
// and an assembly relation 13 from version 2 to master 1.
class OrvQLNEntityGridTest : public QlnTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        QlnTest::SetUp();
        // The mode is chosen before the first entity is made, so the whole structure is built
        // under one setting.
        if (!GetParam())
            SetTestSwitch("DontUseEntityGrid");
        mMaster = Add("J0prtmst", "1");
        mVersion = Add("J0prtver", "2");
        mFile = Add("J0nxprt", "3");
        mRelation = AddRelation("Itemrev", "10", "ID1", "ID2");
        mFileRelation = AddRelation("J2pbidti", "11", "ID2", "ID3");
        mSecondVersion = Add("J0prtver", "4");
        // The left id is written in lower case on purpose: relation 12 must still be found as a
        // child relation of master ID1.
        AddRelation("Itemrev", "12", "id1", "ID4");
        mAssembly = AddRelation("J2pprdst", "13", "ID2", "ID1");
        // Complete comes after the last relation has its ends. Without the grid it is not called,
        // so entities added later by a test still go into the grid there, though the searches walk
        // mList.
        if (GetParam())
            OrvQLNEntityGrid::GetInstance()->Complete();
        ClearLogs();
    }
    void TearDown() override
    {
        // The entities are destroyed before the base fixture is torn down; mList keeps stale
        // pointers that must not be used afterwards.
        mEntities.clear();
        QlnTest::TearDown();
    }

    // Entities made after the grid was completed stay out of it, as those the
    // program makes while it works.
    OrvQLNEntity* Add(const std::string& type, const std::string& id)
    {
        mEntities.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INFILE));
        OrvQLNEntity* entity = mEntities.back().get();
        // The id is set before the entity reaches the grid, which files it under the id it has at
        // that moment.
        entity->SetAttrValISO8859("x-id", id);
        mList.push_back(entity);
        // AddEntity aborts on a completed grid, so the state is asked first.
        if (OrvQLNEntityGrid::GetInstance()->IsCompleted() == 0)
            OrvQLNEntityGrid::GetInstance()->AddEntity(entity);
        return entity;
    }
    OrvQLNEntity* AddRelation(const std::string& type, const std::string& id, const std::string& left,
                              const std::string& right)
    {
        OrvQLNEntity* relation = Add(type, id);
        // Add may already have given the relation to the grid without its ends. That is enough as
        // long as both ids are set before Complete.
        relation->SetLeftId(left);
        relation->SetRightId(right);
        return relation;
    }

    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
    OrvQLNEntityList mList;
    OrvQLNEntity* mMaster = nullptr;
    OrvQLNEntity* mVersion = nullptr;
    OrvQLNEntity* mFile = nullptr;
    OrvQLNEntity* mRelation = nullptr;
    OrvQLNEntity* mFileRelation = nullptr;
    OrvQLNEntity* mSecondVersion = nullptr;
    OrvQLNEntity* mAssembly = nullptr;
};

TEST_P(OrvQLNEntityGridTest, RelationSearchesFindTheStructure)
{
    EXPECT_EQ(OrvQLNEntity::UsesEntityGrid(), GetParam() ? 1 : 0);
    OrvQLNEntity* relation = nullptr;
    // The father relation of version 2 is the one with ID2 at its right end, relation 10; its left
    // end ID1 then leads to the master.
    EXPECT_EQ(mVersion->GetUniqueFatherRelEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &relation), 0);
    EXPECT_EQ(relation, mRelation);
    EXPECT_EQ(relation->GetRelFatherEntity(mList), mMaster);
    OrvQLNEntity* father = nullptr;
    EXPECT_EQ(mFile->GetUniqueFatherEntity(mList, ORV_QLN_CAT_REL_VERSION_TO_FILE, &father), 0);
    EXPECT_EQ(father, mVersion);
    OrvQLNEntity* child = nullptr;
    // The child's type is given in the spelling of its class, j0NXPrt, while the entity was made
    // as J0nxprt.
    EXPECT_EQ(mVersion->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_VERSION_TO_FILE, "j0NXPrt", &relation, &child), 0);
    EXPECT_EQ(relation, mFileRelation);
    EXPECT_EQ(child, mFile);
    // "<undef>" leaves the child's type open, so the category alone selects relation 13.
    EXPECT_EQ(mVersion->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_ASSY, "<undef>", &relation, &child), 0);
    EXPECT_EQ(relation, mAssembly);
    EXPECT_EQ(child, mMaster);
    EXPECT_FALSE(Logged("WARNING"));

    // The argument 0 asks for the child side, 1 for the father side, and an empty type lets every
    // type pass. Relations 11 and 13 have ID2 at their left end and come in the order of the list.
    EXPECT_EQ(mVersion->GetAllFatherOrChildRelEntities(mList, 0, ""), (OrvQLNEntityList{mFileRelation, mAssembly}));
    EXPECT_EQ(mVersion->GetAllFatherOrChildRelEntities(mList, 0, "j2PBIDTI"), (OrvQLNEntityList{mFileRelation}));
    EXPECT_EQ(mMaster->GetAllFatherOrChildEntities(mList, 0, "ItemRev"), (OrvQLNEntityList{mVersion, mSecondVersion}));
    // The assembly relation 13 runs from version 2 to master 1, so the version is here the
    // master's father.
    EXPECT_EQ(mMaster->GetAllFatherOrChildEntities(mList, 1, ""), (OrvQLNEntityList{mVersion}));

    // Nothing fits: the child search answers 1 every time, the father
    // relation search warns once and then answers from its cache.
    EXPECT_EQ(mFile->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_OTHER, "<undef>", &relation, &child), 1);
    EXPECT_EQ(mFile->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_OTHER, "<undef>", &relation, &child), 1);
    EXPECT_EQ(CountLogged("Did not find a (REL_OTHER) child for entity ID3"), 2u);
    EXPECT_EQ(mMaster->GetUniqueFatherRelEntity(mList, ORV_QLN_CAT_REL_OTHER, &relation), 0);
    // This search returns 0 even when nothing fits, so a caller has to look at the relation, which
    // is set to null. The child search above tells a miss by returning 1.
    EXPECT_EQ(mMaster->GetUniqueFatherRelEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &relation), 0);
    EXPECT_EQ(relation, nullptr);
    EXPECT_EQ(mMaster->GetUniqueFatherRelEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &relation), 0);
    EXPECT_EQ(CountLogged("Did not find a unique (REL_MASTER_TO_VERSION) father relation for entity ID1"), 1u);

    // Each lookup keeps its own answer for a category: the version's father
    // relation is no child relation of it.
    for (int call = 0; call < 2; ++call)
    {
        // The second pass repeats the searches after each has answered once, so an answer
        // remembered for one kind of search would show up if another picked it up.
        EXPECT_EQ(mVersion->GetUniqueFatherRelEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &relation), 0);
        EXPECT_EQ(relation, mRelation);
        EXPECT_EQ(
            mVersion->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, "<undef>", &relation, &child), 1);
        EXPECT_EQ(child, nullptr);
        EXPECT_EQ(mVersion->GetUniqueFatherEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &father), 0);
        EXPECT_EQ(father, mMaster);
    }
}

TEST_P(OrvQLNEntityGridTest, OfTwoFittingRelationsTheFirstInFileOrderWins)
{
    OrvQLNEntity* relation = nullptr;
    OrvQLNEntity* child = nullptr;
    for (int call = 0; call < 2; ++call)
    {
        // Relations 10 and 12 both lead from master 1 to a version. Relation 10 comes first in the
        // list, so version 2 is the child in both calls, and the second call adds no further
        // message.
        EXPECT_EQ(mMaster->GetUniqueChildEntity(mList, ORV_QLN_CAT_REL_MASTER_TO_VERSION, "<undef>", &relation, &child),
                  0);
        EXPECT_EQ(relation, mRelation);
        EXPECT_EQ(child, mVersion);
    }
    // Named once, as information: no warning counts against the run.
    EXPECT_EQ(CountLogged("@@ INFO    : Found more than one (REL_MASTER_TO_VERSION) child relation for entity ID1 "
                          "(ID10, ID12), taking the first"),
              1u)
        << Log();
    EXPECT_FALSE(Logged("WARNING")) << Log();
    OrvQLNEntity* other =
        mEntities.emplace_back(std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INFILE)).get();
    // The test hands this entity neither to mList nor to the grid, yet the lookup returns it.
    // Lookups by id thus reach beyond both, and a second entity with the same id hides the first.
    other->SetId("1", 0); // the same id as the master: the later entity answers for it
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(mList, "ID1"), other);
}

// Ends reached through several relations are listed once, in the order of
// their first relation.
TEST_P(OrvQLNEntityGridTest, AnEndReachedTwiceIsListedOnce)
{
    // With the grid on, both relations come after Complete and stay out of it, so the search sees
    // just relations 10 and 12. With the grid off it sees four relations that lead to two
    // versions. The expected list is the same in both modes.
    AddRelation("Itemrev", "14", "ID1", "ID4");
    AddRelation("Itemrev", "15", "ID1", "id2");
    if (!GetParam())
    {
        ASSERT_EQ(mMaster->GetAllFatherOrChildRelEntities(mList, 0, "ItemRev").size(), 4u);
    }
    EXPECT_EQ(mMaster->GetAllFatherOrChildEntities(mList, 0, "ItemRev"), (OrvQLNEntityList{mVersion, mSecondVersion}));

    // Many ends, each reached twice, the second time after all the others.
    OrvQLNEntityList expected{mVersion, mSecondVersion};
    for (int i = 0; i < 100; ++i)
        expected.push_back(Add("J0prtver", std::to_string(100 + i)));
    // The first round makes relations 1000 to 1099, the second 1100 to 1199, so the second
    // relation to an end comes 100 relations after the first.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 100; ++i)
            AddRelation("Itemrev", std::to_string(1000 + 100 * round + i), "ID1", "ID" + std::to_string(100 + i));
    if (!GetParam())
    {
        // Four relations from before and two rounds of 100 make 204, which lead to 102 different
        // versions.
        ASSERT_EQ(mMaster->GetAllFatherOrChildRelEntities(mList, 0, "ItemRev").size(), 204u);
    }
    const OrvQLNEntityList found = mMaster->GetAllFatherOrChildEntities(mList, 0, "ItemRev");
    // The grid does not hold the versions and relations added here, so the full list is compared
    // without it only; with it, the test just makes sure that no end is reported as not found.
    if (!GetParam())
    {
        EXPECT_EQ(found, expected);
    }
    EXPECT_FALSE(Logged("Cannot find"));
}

TEST_P(OrvQLNEntityGridTest, LookupsByIdIgnoreCaseAndRememberMisses)
{
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(mList, "id2"), mVersion);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(mList, "ID99"), nullptr);
    // The second search for ID99 must add nothing to the log: each message below is counted once
    // for both calls.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(mList, "ID99"), nullptr);
    EXPECT_EQ(CountLogged("No result from GetEntityByPrefixedId for ID99 (first pass)"), 1u);
    EXPECT_EQ(CountLogged("WARNING : No result from GetEntityByPrefixedId for ID99"), 1u);
    if (GetParam())
    {
        EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId("id3"), mFile);
        EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->GetFatherRelations(mVersion), (OrvQLNEntityList{mRelation}));
        EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->GetChildRelations(mVersion),
                  (OrvQLNEntityList{mFileRelation, mAssembly}));
        // This is relation 12, whose left id was written as "id1".
        EXPECT_TRUE(OrvQLNEntityGrid::GetInstance()->GetFatherRelations(mSecondVersion).size() == 1);
    }
    // A deleted entity is handed out by no lookup.
    for (auto& owned : mEntities)
    {
        // Resetting the pointer in its slot destroys the entity without changing the vector the
        // loop is running over.
        if (owned.get() == mFileRelation)
            owned.reset();
    }
    // mList does not own its entities, so the pointer to the destroyed relation has to be taken
    // out by hand before the list is searched again.
    mList.erase(std::remove(mList.begin(), mList.end(), mFileRelation), mList.end());
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID11"), nullptr);
    EXPECT_EQ(mVersion->GetAllFatherOrChildRelEntities(mList, 0, ""), (OrvQLNEntityList{mAssembly}));
    if (GetParam())
    {
        // The grid was completed before the relation was destroyed, so its lists shrink with the
        // entity and need no second Complete.
        EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->GetChildRelations(mVersion), (OrvQLNEntityList{mAssembly}));
    }
}

TEST_P(OrvQLNEntityGridTest, AssemblyRelationAndBackKeepsTheEntityFoundById)
{
    OrvQLNEntity* link = AddRelation("J2ccplnk", "20", "ID2", "ID4");
    // The relation is changed in place: link stays the same object under ID20, takes the assembly
    // type and class, and keeps its former type in a shadow copy.
    link->MakeAssmRelEntity();
    EXPECT_EQ(link->GetType(), "J2pprdst");
    EXPECT_EQ(link->GetClass(), "j2pPrdSt");
    EXPECT_EQ(link->IsAssyRel(), 1);
    ASSERT_NE(link->GetShadowCopy(), nullptr);
    EXPECT_EQ(link->GetShadowCopy()->GetType(), "J2ccplnk");
    // The shadow copy never takes the relation's place.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID20"), link);
    // A second call on what is already an assembly relation is reported in the log.
    link->MakeAssmRelEntity();
    EXPECT_TRUE(Logged("Called OrvQLNEntity::MakeAssmRelEntity for assmrel entity:"));
    // This attribute is set after the shadow copy was made. It must survive the way back, so
    // returning to the old type may not simply replace the attributes with those of the copy.
    link->SetAttrValISO8859("Note", "kept");
    link->MakeGeoRelEntity();
    EXPECT_EQ(link->GetType(), "J2ccplnk");
    EXPECT_EQ(link->GetAttrVal("Class"), "j2CCPLnk");
    EXPECT_EQ(link->GetAttrVal("Note"), "kept");
    EXPECT_NE(link->GetShadowCopy(), nullptr);
    // A master is no relation, so the call is reported.
    mMaster->MakeAssmRelEntity();
    EXPECT_TRUE(Logged("Called OrvQLNEntity::MakeAssmRelEntity for non-rel entity:"));
    // Relation 13 was an assembly relation from the start and has no shadow copy that could give
    // it a former type.
    mAssembly->MakeGeoRelEntity();
    EXPECT_TRUE(Logged("Called OrvQLNEntity::MakeGeoRelEntity for non entity without shadow copy"));
}

TEST_P(OrvQLNEntityGridTest, MappingBackFromTheTwelveOneStyleTakesTheEndClasses)
{
    mFile->MapTo121Style();
    mFileRelation->MapTo121Style();
    EXPECT_EQ(mFile->GetClass(), "j0Cdi3D");
    // The file is mapped back before its relation, which is then expected to carry the classes of
    // its two ends: j0PrtVer from version 2 and j0NXPrt from file 3.
    mFile->MapFrom121Style(mList);
    mFileRelation->MapFrom121Style(mList);
    EXPECT_EQ(mFile->GetClass(), "j0NXPrt");
    EXPECT_EQ(mFileRelation->GetLeftClass(), "j0PrtVer");
    EXPECT_EQ(mFileRelation->GetRightClass(), "j0NXPrt");
    // An entity that is not to be written is left out of the mapping, and the log says so.
    mFile->SetOutputActivation(ORV_QLN_OUTPUT_NEVER);
    mFile->MapFrom121Style(mList);
    EXPECT_TRUE(Logged("Do not map suppressed entity >ID3<"));
    if (!GetParam())
    {
        // Without the grid the whole list is walked, and a gap in it ends the run.
        OrvQLNEntityList gap = mList;
        // The gap goes into a copy, so mList itself stays without null entries.
        gap.push_back(nullptr);
        EXPECT_ABORT(mVersion->GetAllFatherOrChildRelEntities(gap, 0, ""),
                     "Internal error in OrvQLNEntity::GetFatherRelEntities");
    }
}

// Bool() gives false and true, so each TEST_P runs once without the grid and once with it.
INSTANTIATE_TEST_SUITE_P(GridOnAndOff, OrvQLNEntityGridTest, ::testing::Bool());

// These tests need a grid that is still empty and not completed, because they check the adding and
// completing themselves.
class OrvQLNEntityGridStateTest : public QlnTest
{
};

TEST_F(OrvQLNEntityGridStateTest, CompletionRulesAndDuplicateIds)
{
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    OrvQLNEntityGrid* grid = OrvQLNEntityGrid::GetInstance();
    // Two masters share the id 5. The second one is reported and takes over the id, so ID5 finds
    // the entity added last.
    for (const char* id : {"5", "5"})
    {
        entities.push_back(std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INFILE));
        entities.back()->SetId(id, 0);
        grid->AddEntity(entities.back().get());
    }
    EXPECT_TRUE(Logged("WARNING : QLN entity id >5< is given twice (types >J0prtmst< and >J0prtmst<)"));
    EXPECT_EQ(grid->FindEntityByPrefixedId("ID5"), entities.back().get());
    // 250 relations are enough to pass the mark of 200 at which progress is logged. They get the
    // ids 100 to 349; the first one names a father ID77 that does not exist.
    for (int i = 0; i < 250; ++i)
    {
        entities.push_back(std::make_unique<OrvQLNEntity>("J2ccplnk", ORV_QLN_SOURCE_INFILE));
        entities.back()->SetId(std::to_string(100 + i), 0);
        entities.back()->SetLeftId(i == 0 ? "ID77" : "ID5");
        entities.back()->SetRightId("ID5");
        grid->AddEntity(entities.back().get());
    }
    grid->Complete();
    EXPECT_TRUE(Logged("Finished setting up the entity grid for the first 200 relations"));
    EXPECT_TRUE(Logged("For relation entity >100< , no 'left entity' was found (left-id = ID77)"));
    // All 250 relations have ID5 as their right end, but the one without a left entity is not
    // linked at all, which leaves 249.
    EXPECT_EQ(grid->GetFatherRelations(entities[1].get()).size(), 249u);
    EXPECT_ABORT(grid->Complete(), "Cannot complete an already completed grid!");
    EXPECT_ABORT(grid->AddEntity(entities[0].get()), "Cannot add entities to a completed grid!");
    // The null pointer gets its own message although the grid is completed as well.
    EXPECT_ABORT(grid->AddEntity(nullptr), "--- NULL entity");
}

// An entity that leaves the grid leaves no entry behind, under whichever id it
// was added, and its relations leave the lists of the entities they join.
TEST_F(OrvQLNEntityGridStateTest, DepartedEntitiesLeaveNoTrace)
{
    OrvQLNEntityGrid* grid = OrvQLNEntityGrid::GetInstance();
    auto moved = std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INFILE);
    moved->SetId("7", 0);
    grid->AddEntity(moved.get());
    // The entity is renamed and added again, so the grid holds it under 7 and under 8, and both
    // entries must go when it is destroyed.
    moved->SetId("8", 0);
    grid->AddEntity(moved.get());
    auto version = std::make_unique<OrvQLNEntity>("J0prtver", ORV_QLN_SOURCE_INFILE);
    version->SetId("9", 0);
    grid->AddEntity(version.get());
    auto relation = std::make_unique<OrvQLNEntity>("Itemrev", ORV_QLN_SOURCE_INFILE);
    relation->SetId("10", 0);
    relation->SetLeftId("id8");
    relation->SetRightId("ID9");
    grid->AddEntity(relation.get());
    grid->Complete();
    EXPECT_EQ(grid->FindEntityByPrefixedId("ID7"), moved.get());
    EXPECT_EQ(grid->GetEntityById("8"), moved.get());
    // The relation named its father as "id8", so it hangs on the entity's current id, regardless
    // of case.
    EXPECT_EQ(grid->GetChildRelations(moved.get()), (OrvQLNEntityList{relation.get()}));
    EXPECT_EQ(grid->GetFatherRelations(version.get()), (OrvQLNEntityList{relation.get()}));

    // Destroying the entity is all it takes: the test makes no call to remove it from the grid.
    moved.reset();
    EXPECT_EQ(grid->FindEntityByPrefixedId("ID7"), nullptr);
    EXPECT_EQ(grid->FindEntityByPrefixedId("ID8"), nullptr);
    EXPECT_EQ(grid->GetEntityById("8"), nullptr);
    relation.reset();
    // The version remains, but its list of father relations must no longer hold the destroyed one.
    EXPECT_TRUE(grid->GetFatherRelations(version.get()).empty());
    EXPECT_EQ(grid->GetEntityById("9"), version.get());
}

// Relations are laid out per id in one block: each id keeps its own fathers
// and children apart and in the order they were added, also where one
// relation joins an id to itself, and a departed relation drops out of both.
TEST_F(OrvQLNEntityGridStateTest, RelationsPerIdKeepTheirSideAndOrder)
{
    OrvQLNEntityGrid* grid = OrvQLNEntityGrid::GetInstance();
    std::vector<std::unique_ptr<OrvQLNEntity>> owned;
    auto add = [&](const char* type, const std::string& id, const std::string& left, const std::string& right)
    {
        owned.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INFILE));
        OrvQLNEntity* entity = owned.back().get();
        entity->SetId(id, 0);
        // An empty left id marks an entity without ends; for a relation both ends are set before
        // it is added.
        if (!left.empty())
        {
            entity->SetLeftId(left);
            entity->SetRightId(right);
        }
        grid->AddEntity(entity);
        return entity;
    };
    OrvQLNEntity* a = add("J0prtver", "1", "", "");
    OrvQLNEntity* b = add("J0prtver", "2", "", "");
    OrvQLNEntity* c = add("J0prtver", "3", "", "");
    OrvQLNEntity* ab = add("J2pprdst", "10", "ID1", "ID2");
    OrvQLNEntity* cb = add("J2pprdst", "11", "ID3", "ID2");
    OrvQLNEntity* bb = add("J2pprdst", "12", "ID2", "ID2");
    OrvQLNEntity* ba = add("J2pprdst", "13", "ID2", "ID1");
    OrvQLNEntity* lost = add("J2pprdst", "14", "ID2", "ID99");
    grid->Complete();
    // ID2 is the right end of relations 10, 11 and 12 and the left end of 12, 13 and 14. Relation
    // 12 joins ID2 to itself and so appears on both sides; relation 14 is missing from the
    // children because ID99 does not exist.
    EXPECT_EQ(grid->GetFatherRelations(b), (OrvQLNEntityList{ab, cb, bb}));
    EXPECT_EQ(grid->GetChildRelations(b), (OrvQLNEntityList{bb, ba}));
    EXPECT_EQ(grid->GetFatherRelations(a), (OrvQLNEntityList{ba}));
    EXPECT_EQ(grid->GetChildRelations(a), (OrvQLNEntityList{ab}));
    EXPECT_EQ(grid->GetChildRelations(c), (OrvQLNEntityList{cb}));
    EXPECT_TRUE(grid->GetFatherRelations(c).empty());
    // No relation has the id 14 as its left end, so the list is empty.
    EXPECT_EQ(grid->GetChildRelations(lost), OrvQLNEntityList());

    // The slot stays in the vector as a null pointer, so the other indexes remain valid. Entities
    // 1 to 3 take the slots 0 to 2, and relations 10 to 14 the slots 3 to 7.
    owned[5].reset(); // bb
    EXPECT_EQ(grid->GetFatherRelations(b), (OrvQLNEntityList{ab, cb}));
    EXPECT_EQ(grid->GetChildRelations(b), (OrvQLNEntityList{ba}));
    owned[3].reset(); // ab
    // Relation 10 leaves the fathers of ID2 and the children of ID1, while relation 13 stays among
    // the fathers of ID1.
    EXPECT_EQ(grid->GetFatherRelations(b), (OrvQLNEntityList{cb}));
    EXPECT_TRUE(grid->GetChildRelations(a).empty());
    EXPECT_EQ(grid->GetFatherRelations(a), (OrvQLNEntityList{ba}));
}

} // namespace
