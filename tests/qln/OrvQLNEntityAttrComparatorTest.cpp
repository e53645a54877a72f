/*
 * Checks the search of a list of QLN entities with an attribute comparator, and the copy of an
 * entity's attributes into an XML entity. The fixture owns the same five entities for each test in
 * mEntities and hands their raw pointers in mList to the static search. Category and type narrow
 * the candidates, the comparator decides among the rest, and of several matches the last is
 * returned after a warning. The log is therefore checked along with the result.
 */
#include <memory>
#include <string>
#include <vector>

#include "formats/xml/OrvXMLAttributeComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "qln/OrvQLNEntity.h"
#include "tests/qln/QlnTestSupport.h"

namespace
{

// Master 1, versions 2, 3 and 4 (AB-1, AB-2 and AB-1 again), and a file 5
// that also carries the part number AB-1.
class OrvQLNEntityAttrComparatorTest : public QlnTest
{
protected:
    void SetUp() override
    {
        QlnTest::SetUp();
        mMaster = Add("J0prtmst", "1", "AB-1");
        mVersion = Add("J0prtver", "2", "AB-1");
        mOther = Add("J0prtver", "3", "AB-2");
        mTwin = Add("J0prtver", "4", "AB-1");
        mFile = Add("J0nxprt", "5", "AB-1");
        // Tests compare the whole log with an empty string, so nothing logged while the entities
        // were built may remain.
        ClearLogs();
    }
    void TearDown() override
    {
        // The entities are destroyed while the base fixture is still set up. The pointers in mList
        // are stale from here on and must not be read.
        mEntities.clear();
        QlnTest::TearDown();
    }

    // The returned pointer stays valid until TearDown, as mEntities owns the entity. The order of
    // the calls becomes the order of mList, which decides the winner among several matches.
    OrvQLNEntity* Add(const std::string& type, const std::string& id, const std::string& partNumber)
    {
        mEntities.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INFILE));
        OrvQLNEntity* entity = mEntities.back().get();
        entity->SetAttrValISO8859("x-id", id);
        entity->SetAttrValISO8859("Partnumber", partNumber);
        mList.push_back(entity);
        return entity;
    }

    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
    OrvQLNEntityList mList;
    OrvQLNEntity* mMaster = nullptr;
    OrvQLNEntity* mVersion = nullptr;
    OrvQLNEntity* mOther = nullptr;
    OrvQLNEntity* mTwin = nullptr;
    OrvQLNEntity* mFile = nullptr;
};

TEST_F(OrvQLNEntityAttrComparatorTest, XMLEntityMadeFromQLNEntityCarriesIdAndAttributes)
{
    OrvXMLEntity xml(mOther->GetPrefixedId());
    mOther->CopyAttributesTo(xml);
    // The id 3 was stored without a prefix; GetPrefixedId puts "ID" in front, and that becomes the
    // XML entity's name.
    EXPECT_EQ(xml.GetName(), "ID3");
    EXPECT_EQ(xml.GetAttributes(), mOther->GetAttributes());
    EXPECT_EQ(xml.GetAttrValIfPresent("Partnumber"), "AB-2");
    EXPECT_FALSE(Logged("Resetting"));
}

TEST_F(OrvQLNEntityAttrComparatorTest, FindsTheVersionByPartNumber)
{
    OrvXMLAttributeComparator comparator("Partnumber", "AB-2", FULL_MATCH, FULL_MATCH);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, comparator, ORV_QLN_CAT_NODE_VERSION, ""), mOther);

    OrvXMLAttributeComparator none("Partnumber", "AB-9", FULL_MATCH, FULL_MATCH);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, none, ORV_QLN_CAT_NODE_VERSION, ""), nullptr);
    // Category 0 and an empty type set no restriction, so the null result comes from the empty
    // list alone.
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator({}, comparator, 0, ""), nullptr);
    // None entries are passed over.
    OrvQLNEntityList withNone = {nullptr, mOther, nullptr};
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(withNone, comparator, ORV_QLN_CAT_NODE_VERSION, ""), mOther);
    // A single match, a miss and an empty list are all silent.
    EXPECT_EQ(Log(), "");

    // The category and the exact type narrow the candidates.
    OrvXMLAttributeComparator first("Partnumber", "AB-1", FULL_MATCH, FULL_MATCH);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, first, ORV_QLN_CAT_NODE_MASTER, ""), mMaster);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, first, ORV_QLN_CAT_NODE_FILE, ""), mFile);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, first, 0, mMaster->GetType()), mMaster);
    // AB-2 is carried by version 3 alone, so the master category and the master's type leave no
    // match.
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, comparator, ORV_QLN_CAT_NODE_MASTER, ""), nullptr);
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, comparator, 0, mMaster->GetType()), nullptr);
}

TEST_F(OrvQLNEntityAttrComparatorTest, NegatedComparatorFindsTheOthers)
{
    OrvXMLAttributeComparator comparator("Partnumber", "AB-1", FULL_MATCH, FULL_MATCH);
    comparator.Negate();
    // Of versions 2, 3 and 4 only 3 has a part number other than AB-1, so the negated search has
    // one match and logs nothing.
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, comparator, ORV_QLN_CAT_NODE_VERSION, ""), mOther);
    EXPECT_EQ(Log(), "");
}

TEST_F(OrvQLNEntityAttrComparatorTest, FurtherMatchesAreReportedAndTheLastWins)
{
    OrvXMLAttributeComparator comparator("Partnumber", "AB-1", FULL_MATCH, FULL_MATCH);
    // Versions 2 and 4 both match. Master 1 and file 5 carry AB-1 too, but the category keeps them
    // out, hence one warning that names the new match before the earlier one.
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, comparator, ORV_QLN_CAT_NODE_VERSION, ""), mTwin);
    const std::string warning = "Found two qln entities [ID4|ID2] matching the following attribute comparator";
    EXPECT_EQ(CountLogged(warning), 1u) << Log();
    EXPECT_EQ(CountLogged("Found two qln entities"), 1u);
    const std::string log = Log();
    size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << log;
    // If the warning stands on the log's first line, rfind gives npos, and adding 1 wraps it to 0,
    // the start of the log.
    const size_t lineStart = log.rfind('\n', at) + 1;
    EXPECT_NE(log.substr(lineStart, at - lineStart).find("WARNING"), std::string::npos) << log;
    for (const char* line :
         {"  |-- OrvXMLAttributeComparator", "  | attrname = >Partnumber<", "  | attrval  = >AB-1<", "  |--\n"})
    {
        // Each search starts at the previous hit, so the lines of the comparator's dump must come
        // in this order.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }

    // Every entity matches: the reports name each new match with the one before it.
    ClearLogs();
    // A comparator made without arguments matches everything, so versions 2, 3 and 4 give two
    // reports.
    OrvXMLAttributeComparator any;
    EXPECT_EQ(OrvQLNEntity::GetEntityByAttrComparator(mList, any, ORV_QLN_CAT_NODE_VERSION, ""), mTwin);
    const std::string all = Log();
    const size_t second = all.find("Found two qln entities [ID3|ID2]");
    const size_t third = all.find("Found two qln entities [ID4|ID3]");
    ASSERT_NE(second, std::string::npos) << all;
    ASSERT_NE(third, std::string::npos) << all;
    EXPECT_LT(second, third);
    EXPECT_EQ(CountLogged("  |-- OrvXMLAttributeComparator"), 2u);
}

} // namespace
