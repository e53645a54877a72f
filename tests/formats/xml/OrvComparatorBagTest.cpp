/*
 * Tests how comparators are combined into trees (OrvComparatorBag) and lists (OrvComparatorList)
 * and how OrvXMLQuery uses them to pick elements from a document. Fixed stands in for a real
 * comparator: its answer is set beforehand, and its call count shows whether evaluation stopped
 * early. Bags and lists are given plain pointers to comparators on the stack, so these must be
 * declared before whatever refers to them. Dumps and warnings are checked through the fixture's
 * log, which is cleared wherever earlier output would disturb a comparison.
 */
#include <memory>
#include <string>
#include <vector>

#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvComparatorList.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLPathComparator.h"
#include "formats/xml/OrvXMLQuery.h"
#include "tests/common/ExpectAbort.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

// A comparator with a fixed answer that counts how often it was asked.
class Fixed : public OrvComparator
{
public:
    Fixed(bool answer, std::string name) : mAnswer(answer), mName(std::move(name)) {}
    // The override has to apply the negation itself. The entity is ignored, so the tests can pass
    // the same one throughout.
    bool IsFullMatch(OrvComparable*) override
    {
        ++mCalls;
        return IsNegated() ? !mAnswer : mAnswer;
    }
    // Follows the two forms of Dump: with compact set the text is returned and nothing is logged;
    // otherwise a line is logged and the result is empty.
    std::string Dump(int indent, int compact) override
    {
        if (compact != 0)
            return (IsNegated() ? "!" : "") + mName;
        OrvQuorel::Print(std::string(static_cast<size_t>(indent), ' ') + "|-- " + mName);
        return std::string();
    }
    // Adds up over the object's whole life, so a test that wants the count of a single evaluation
    // needs a new object or an early check.
    int mCalls = 0;

private:
    bool mAnswer;
    std::string mName;
};

class OrvComparatorBagTest : public XmlTest
{
protected:
    OrvXMLEntity mEntity{"e"};
};

// kNone stands for a null sub-bag, not for a comparator without an answer.
enum Side
{
    kNone,
    kTrue,
    kFalse
};

TEST_F(OrvComparatorBagTest, AndOrNotTruthTableWithMissingSubBags)
{
    // An absent side counts as a match under both operators, so OR with one is true even beside
    // kFalse. rightAsked records the short cut: AND skips the right side once the left fails, OR
    // once the left matches.
    struct Case
    {
        Side left;
        Side right;
        int op;
        bool expected;
        bool rightAsked;
    } cases[] = {
        {kTrue, kTrue, ORV_COMPARE_AND, true, true},
        {kTrue, kFalse, ORV_COMPARE_AND, false, true},
        {kFalse, kTrue, ORV_COMPARE_AND, false, false},
        {kFalse, kFalse, ORV_COMPARE_AND, false, false},
        {kNone, kTrue, ORV_COMPARE_AND, true, true},
        {kNone, kFalse, ORV_COMPARE_AND, false, true},
        {kTrue, kNone, ORV_COMPARE_AND, true, false},
        {kFalse, kNone, ORV_COMPARE_AND, false, false},
        {kNone, kNone, ORV_COMPARE_AND, true, false},
        {kTrue, kTrue, ORV_COMPARE_OR, true, false},
        {kTrue, kFalse, ORV_COMPARE_OR, true, false},
        {kFalse, kTrue, ORV_COMPARE_OR, true, true},
        {kFalse, kFalse, ORV_COMPARE_OR, false, true},
        {kNone, kFalse, ORV_COMPARE_OR, true, false},
        {kFalse, kNone, ORV_COMPARE_OR, true, false},
        {kTrue, kNone, ORV_COMPARE_OR, true, false},
        {kNone, kNone, ORV_COMPARE_OR, true, false},
        // Any other operator matches without asking anyone.
        {kFalse, kFalse, 3, true, false},
    };
    for (const Case& c : cases)
    {
        for (bool negated : {false, true})
        {
            // Created anew in each round so that the call counts start at zero.
            Fixed left(c.left == kTrue, "L");
            Fixed right(c.right == kTrue, "R");
            OrvComparatorBag leftBag(&left);
            OrvComparatorBag rightBag(&right);
            OrvComparatorBag node(c.left == kNone ? nullptr : &leftBag, c.right == kNone ? nullptr : &rightBag, c.op);
            if (negated)
                node.Negate();
            const std::string label = std::to_string(c.left) + " " + std::to_string(c.op) + " " +
                                      std::to_string(c.right) + (negated ? " negated" : "");
            // Comparing with != flips the expected result when the node is negated. The counts
            // below are the same either way: negation acts on the result, not on who is asked.
            EXPECT_EQ(node.IsFullMatch(&mEntity), c.expected != negated) << label;
            EXPECT_EQ(right.mCalls, c.rightAsked ? 1 : 0) << label;
            EXPECT_EQ(left.mCalls, c.left != kNone && c.op != 3 ? 1 : 0) << label;
        }
    }
}

TEST_F(OrvComparatorBagTest, NegationOnBothLevelsAndStickyNegate)
{
    Fixed yes(true, "Y");
    yes.Negate();
    OrvComparatorBag leaf(&yes);
    leaf.Negate();
    // The negated comparator answers false, and the leaf's own negation turns that into true.
    EXPECT_TRUE(leaf.IsFullMatch(&mEntity));
    leaf.Negate();
    yes.Negate();
    EXPECT_TRUE(leaf.IsFullMatch(&mEntity));
    // A second Negate on both levels left the result as it was; Invert flips it with each call.
    leaf.Invert();
    EXPECT_FALSE(leaf.IsFullMatch(&mEntity));
    leaf.Invert();
    EXPECT_TRUE(leaf.IsFullMatch(&mEntity));
}

TEST_F(OrvComparatorBagTest, MalformedBagEndsTheRun)
{
    OrvComparatorBag empty;
    EXPECT_ABORT(empty.IsFullMatch(&mEntity), "OrvComparatorBag::IsFullMatch");
    EXPECT_ABORT(empty.IsFullMatch(&mEntity), "Comparator bag is malformed");
    ClearLog();
    empty.Negate();
    EXPECT_ABORT(empty.Dump(0, 0), "Comparator bag is malformed (II)");
    // The header and the NOT line are written before the malformed bag is noticed, so the log
    // shows where the dump stopped.
    EXPECT_TRUE(LogHas("|---- ComparatorBagLeaf \n@@ INFO    : | NOT\n")) << Log();
    EXPECT_ABORT(empty.DumpToLog(0), "Comparator bag is malformed (II)");

    // Also below a well-formed node.
    Fixed yes(true, "Y");
    OrvComparatorBag leaf(&yes);
    // The left side must match here: with a failing one, AND would not ask the empty bag and
    // nothing would abort.
    OrvComparatorBag node(&leaf, &empty, ORV_COMPARE_AND);
    EXPECT_ABORT(node.IsFullMatch(&mEntity), "Comparator bag is malformed");
}

TEST_F(OrvComparatorBagTest, LongChainsOfMembersAreEvaluatedWithoutDeepRecursion)
{
    const int members = 200000;
    Fixed yes(true, "Y");
    Fixed no(false, "N");
    // Holds the bags by pointer, so their addresses stay the same while the vector grows and the
    // nodes can refer to them.
    std::vector<std::unique_ptr<OrvComparatorBag>> bags;
    bags.push_back(std::make_unique<OrvComparatorBag>(&yes));
    OrvComparatorBag* chain = bags.back().get();
    for (int i = 1; i < members; ++i)
    {
        bags.push_back(std::make_unique<OrvComparatorBag>(i == members - 1 ? &no : &yes));
        OrvComparatorBag* member = bags.back().get();
        // The chain grows to the left, one level per member, so a recursive evaluation would need
        // close to 200000 nested calls. Only the last member fails, which forces a walk through
        // the whole chain.
        bags.push_back(std::make_unique<OrvComparatorBag>(chain, member, ORV_COMPARE_AND));
        chain = bags.back().get();
    }
    EXPECT_FALSE(chain->IsFullMatch(&mEntity));
    // Checked before the second evaluation, which would add to the count.
    EXPECT_EQ(yes.mCalls, members - 1);
    chain->Negate();
    EXPECT_TRUE(chain->IsFullMatch(&mEntity));
}

TEST_F(OrvComparatorBagTest, DumpsInLogAndCompactForm)
{
    Fixed first(true, "c1");
    Fixed second(true, "c2");
    OrvComparatorBag a(&first);
    OrvComparatorBag b(&second);
    b.Negate();
    OrvComparatorBag node(&a, &b, ORV_COMPARE_AND);
    EXPECT_EQ(node.Dump(0, 1), "((c1) && !(c2))");
    OrvComparatorBag orNode(&node, nullptr, ORV_COMPARE_OR);
    EXPECT_EQ(orNode.Dump(0, 1), "(((c1) && !(c2)) || [NULLBAG])");
    EXPECT_EQ(Log(), "");

    // In log form a child is indented two further than its parent, and a bag's header is printed
    // again at its end. The operator stands between the two sides at the parent's indent.
    EXPECT_EQ(node.Dump(2, 0), "");
    EXPECT_EQ(Log(), "@@ INFO    :   |---- ComparatorBag [<AND>]\n"
                     "@@ INFO    :     |---- ComparatorBagLeaf \n"
                     "@@ INFO    :       |-- c1\n"
                     "@@ INFO    :     |---- ComparatorBagLeaf \n"
                     "@@ INFO    :   | AND\n"
                     "@@ INFO    :     |---- ComparatorBagLeaf \n"
                     "@@ INFO    :     | NOT\n"
                     "@@ INFO    :       |-- c2\n"
                     "@@ INFO    :     |---- ComparatorBagLeaf \n"
                     "@@ INFO    :   |---- ComparatorBag [<AND>]\n");
    ClearLog();
    node.DumpToLog(3);
    EXPECT_EQ(Log(), "@@ INFO    :    ((c1) && !(c2))\n");
    // -1 and an unknown number give names that differ only in case, so a comparison of these texts
    // must respect it.
    EXPECT_EQ(OrvComparator::CompareTypeToString(-1), "<UNDEFINED>");
    EXPECT_EQ(OrvComparator::CompareTypeToString(2), "<OR>");
    EXPECT_EQ(OrvComparator::CompareTypeToString(7), "<undefined>");
}

TEST_F(OrvComparatorBagTest, ListsCombineFlatly)
{
    Fixed yes(true, "Y");
    Fixed no(false, "N");
    for (int type : {ORV_COMPARE_AND, ORV_COMPARE_OR})
    {
        OrvComparatorList empty;
        empty.AddComparator(&yes, 1);
        empty.Clear();
        OrvComparatorList typed(&yes, 1, type);
        typed.Clear();
        EXPECT_TRUE(typed.IsFullMatch(&mEntity)) << type;
        // Unlike Invert on a bag, a second Negate does not take back the first: the emptied list,
        // which matched before, now does not.
        typed.Negate();
        typed.Negate();
        EXPECT_FALSE(typed.IsFullMatch(&mEntity)) << type;
    }
    // AND asks every member until one fails; OR lets only mandatory members
    // decide.
    OrvComparatorList all(&yes, 0, ORV_COMPARE_AND);
    all.AddComparator(&no, 1);
    EXPECT_FALSE(all.IsFullMatch(&mEntity));
    // Only this evaluation has asked the two so far, because the lists above were emptied before
    // use. The optional member is asked as well.
    EXPECT_EQ(yes.mCalls + no.mCalls, 2);
    OrvComparatorList any(&no, 0, ORV_COMPARE_OR);
    EXPECT_TRUE(any.IsFullMatch(&mEntity));
    any.AddComparator(&no, 1);
    EXPECT_FALSE(any.IsFullMatch(&mEntity));
    // Only the mandatory member is counted, not the optional one from the constructor.
    EXPECT_EQ(any.GetSize(), 1);

    OrvComparatorList untyped;
    untyped.AddComparator(&yes, 1);
    untyped.Negate();
    // Without a compare type the answer is false and an internal error is logged; the negation
    // does not turn this into a match.
    EXPECT_FALSE(untyped.IsFullMatch(&mEntity));
    EXPECT_TRUE(LogHas("@@ WARNING!: Internal error in OrvComparatorList::IsFullMatch")) << Log();
    EXPECT_TRUE(LogHas(" of file >OrvComparatorList.cpp< --- Comparator list does not have a compare type")) << Log();

    ClearLog();
    all.AddComparator(&yes, 1);
    // The mandatory member added last comes first, and the optional one does not appear, hence
    // size 2 after three additions.
    all.Dump(4);
    EXPECT_EQ(Log(), "@@ INFO    :  ----- Comparatorlist [<AND>] with size = 2 -----\n"
                     "@@ INFO    :  ----- mandatory comparator # 0-----\n"
                     "@@ INFO    :     |-- Y\n"
                     "@@ INFO    :  ----- mandatory comparator # 1-----\n"
                     "@@ INFO    :     |-- N\n");
}

TEST_F(OrvComparatorBagTest, QueriesScanTheDocumentInOrder)
{
    auto reader = Read("<Parts><Part id=\"1\"><Part id=\"2\"/></Part><Other/><Part id=\"3\"/></Parts>");
    ClearLog();
    OrvXMLQuery query(reader->GetXMLFile());
    // With true as the last argument the bare name matches at any depth, so the nested part 2 is
    // found between 1 and 3.
    OrvXMLPathComparator anyPart("Part", FULL_MATCH, true);
    OrvComparatorList list(&anyPart, 1, ORV_COMPARE_AND);
    std::vector<std::string> ids;
    for (OrvXMLEntity* entity : query.GetEntities(&list))
        ids.push_back(entity->GetAttrVal("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));

    OrvXMLPathComparator nested("/Parts/Part/Part", FULL_MATCH, false);
    OrvComparatorBag unique(&nested);
    EXPECT_EQ(query.GetEntity(&unique)->GetAttrVal("id"), "2");
    EXPECT_EQ(Log(), "");

    // GetEntity wants exactly one hit. Three hits give null like none at all, with a warning and a
    // dump of the comparator used.
    EXPECT_EQ(query.GetEntity(&list), nullptr);
    EXPECT_TRUE(LogHas("@@ WARNING : Query does not give a unique result (#results = 3)")) << Log();
    EXPECT_TRUE(LogHas("Comparatorlist [<AND>] with size = 1")) << Log();
    ClearLog();
    // The bag refers to this comparator, so the new path takes effect without building the bag
    // again.
    nested.SetPath("/Parts/Missing");
    EXPECT_EQ(query.GetEntity(&unique), nullptr);
    EXPECT_TRUE(LogHas("(#results = 0)")) << Log();
    EXPECT_TRUE(LogHas("|---- ComparatorBagLeaf")) << Log();

    OrvXMLFileGeneric empty;
    EXPECT_TRUE(OrvXMLQuery(&empty).GetEntities(&unique).empty());
}

} // namespace
