/*
 * Checks the comparators that decide whether an XML entity satisfies a rule, either by its
 * attributes or by its place in the tree. Entities are built by hand, a comparator is set up with
 * patterns and match types, and IsFullMatch gives the verdict, which Negate inverts. The tests
 * also pin the two forms of Dump, a returned line or a block in the log, and the abort on objects
 * that are not entities. Texts of dumps and messages are compared literally, so a change of
 * wording there has to be made here too.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvXMLAttributeComparator.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLPathComparator.h"
#include "tests/common/ExpectAbort.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

class XMLComparatorTest : public XmlTest
{
};

// Another comparable class, which the attribute comparator must refuse.
class OtherComparable : public OrvComparable
{
public:
    void Dummy() override {}
};

// One row for an attribute comparator with a single item; the name and the value carry separate
// match types, so either can be relaxed while the other stays exact.
struct PatternCase
{
    const char* name;
    const char* namePattern;
    const char* valuePattern;
    string_match_type nameType;
    string_match_type valueType;
    bool expected;
};

TEST_F(XMLComparatorTest, ItemMatchesWhenOneAttributeFitsNameAndValue)
{
    OrvXMLEntity entity("ID42");
    entity.SetAttr("Partnumber", "AB-123");
    entity.SetAttr("Tag", "4711");
    const PatternCase cases[] = {
        {"exact", "Partnumber", "AB-123", FULL_MATCH, FULL_MATCH, true},
        {"value differs", "Partnumber", "AB-124", FULL_MATCH, FULL_MATCH, false},
        {"name case folded", "PARTNUMBER", "AB-123", FULL_MATCH_NON_CASE_SENSITIVE, FULL_MATCH, true},
        {"name case kept", "PARTNUMBER", "AB-123", FULL_MATCH, FULL_MATCH, false},
        {"value case folded", "Partnumber", "ab-123", FULL_MATCH, FULL_MATCH_NON_CASE_SENSITIVE, true},
        {"partial value", "Partnumber", "123", FULL_MATCH, PARTIAL_MATCH, true},
        {"wildcard value", "Partnumber", "AB*", FULL_MATCH, PATTERN_MATCH, true},
        {"wildcard name", "Part*", "AB-123", PATTERN_MATCH, FULL_MATCH, true},
        // Name of one attribute, value of another: no single attribute fits both.
        {"split across attributes", "Tag", "AB-123", FULL_MATCH, FULL_MATCH, false},
        {"missing attribute", "Colour", "", FULL_MATCH, FULL_MATCH, false},
    };
    for (const PatternCase& c : cases)
    {
        // A fresh comparator is needed for each row, because a negation cannot be taken back.
        OrvXMLAttributeComparator comparator(c.namePattern, c.valuePattern, c.nameType, c.valueType);
        EXPECT_EQ(comparator.IsFullMatch(&entity), c.expected) << c.name;
        comparator.Negate();
        // Negation inverts the verdict as a whole, so an entity that lacks the attribute satisfies
        // the negated comparator.
        EXPECT_EQ(comparator.IsFullMatch(&entity), !c.expected) << c.name << " negated";
    }
}

TEST_F(XMLComparatorTest, EveryItemMustBeSatisfiedAndNegationIsSticky)
{
    OrvXMLEntity entity("ID1");
    entity.SetAttr("tag", "4711");
    OrvXMLAttributeComparator comparator("tag", "4711", FULL_MATCH, FULL_MATCH);
    // Items are joined by AND. The entity has just tag at first, so the comparison fails until
    // nacht is set as well.
    comparator.AddAttributeMatch("nacht", "0815", FULL_MATCH, FULL_MATCH);
    EXPECT_FALSE(comparator.IsFullMatch(&entity));
    entity.SetAttr("nacht", "0815");
    EXPECT_TRUE(comparator.IsFullMatch(&entity));
    comparator.Negate();
    // A second Negate does not restore the plain result; it sets the same state again. Undoing a
    // negation takes an enclosing negated bag instead.
    comparator.Negate();
    EXPECT_FALSE(comparator.IsFullMatch(&entity));

    // Without items there is nothing to violate, so the empty comparator accepts the entity, and
    // negated it refuses it.
    OrvXMLAttributeComparator empty;
    EXPECT_TRUE(empty.IsFullMatch(&entity));
    empty.Negate();
    EXPECT_FALSE(empty.IsFullMatch(&entity));
}

TEST_F(XMLComparatorTest, RefusesNullAndForeignObjects)
{
    OrvXMLAttributeComparator comparator("a", "b", FULL_MATCH, FULL_MATCH);
    OtherComparable other;
    for (auto [object, reason] :
         {std::pair<OrvComparable*, const char*>{nullptr, "NULL ptr"}, {&other, "object is not a OrvXMLEntity"}})
    {
        // A call that returned normally would skip the catch block and its checks, so the flag is
        // what makes a missing abort fail the test.
        bool aborted = false;
        try
        {
            comparator.IsFullMatch(object);
        }
        catch (const OrvError& error)
        {
            aborted = true;
            EXPECT_NE(error.GetMessage().find("OrvXMLAttributeComparator::IsFullMatch"), std::string::npos);
            EXPECT_NE(error.GetMessage().find(reason), std::string::npos) << error.GetMessage();
        }
        EXPECT_TRUE(aborted) << reason;
    }
}

TEST_F(XMLComparatorTest, DumpWritesLinesOrReturnsOneLine)
{
    OrvXMLAttributeComparator comparator("Partnumber", "AB*", FULL_MATCH, PATTERN_MATCH);
    comparator.AddAttributeMatch("Tag", "1", FULL_MATCH, FULL_MATCH);
    // The second argument 1 asks for the one-line form, which is returned and leaves the log
    // empty. A full, case-sensitive match is the unmarked default; other types are named in
    // brackets.
    EXPECT_EQ(comparator.Dump(0, 1), "Partnumber == >AB*< [PATTERN_MATCH] && Tag == >1<");
    EXPECT_EQ(Log(), "");

    comparator.Negate();
    EXPECT_EQ(comparator.Dump(0, 1), "!Partnumber == >AB*< [PATTERN_MATCH] && Tag == >1<");
    // With 0 the block goes to the log, indented by the first argument, and the returned text is
    // empty.
    EXPECT_EQ(comparator.Dump(2, 0), "");
    const std::string log = Log();
    const char* const lines[] = {"  |-- OrvXMLAttributeComparator\n",
                                 "  | NOT\n",
                                 "  | attrname = >Partnumber<",
                                 "  | attrval  = >AB*<",
                                 "[PATTERN_MATCH]",
                                 "  | AND\n",
                                 "  | attrname = >Tag<",
                                 "  | attrval  = >1<",
                                 "  |--\n"};
    // Searching on from the previous hit makes the order count: NOT has to precede the first item,
    // and AND has to stand between the two.
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = log.find(line, at);
        // ASSERT stops here, because going on from npos would make the later searches meaningless.
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + 1;
    }
}

TEST_F(XMLComparatorTest, EntityKeepsAttributesInNameOrderAndWarnsOnReset)
{
    OrvXMLEntity entity("E");
    entity.SetAttr("b", "2");
    entity.SetAttr("a", "1");
    // The map sorts by name, so a comes first although b was set before it.
    EXPECT_EQ(entity.GetAttributes().begin()->first, "a");
    EXPECT_EQ(entity.GetPrefixedId(), "ID-1");
    EXPECT_EQ(Log().find("Resetting"), std::string::npos);
    // Setting an existing name replaces its value and warns; the count stays at 2.
    entity.SetAttr("a", "3");
    EXPECT_EQ(entity.GetAttrValIfPresent("a"), "3");
    EXPECT_EQ(entity.GetAttrCount(), 2);
    EXPECT_NE(Log().find("Resetting attribute >a< on xml entity >E<"), std::string::npos) << Log();
    EXPECT_EQ(entity.GetAttrValIfPresent("missing"), "");
    EXPECT_EQ(OrvComparator::CompareTypeToString(1), "<AND>");
    EXPECT_EQ(OrvComparator::CompareTypeToString(7), "<undefined>");
}

TEST_F(XMLComparatorTest, PathComparatorComparesThePathOrTheName)
{
    OrvXMLEntity root("xmlEntity1");
    OrvXMLEntity child("xmlEntity1");
    // Both entities have the same name, so only the path tells them apart: /xmlEntity1 for the
    // root, /xmlEntity1/xmlEntity1 for the child.
    child.SetFather(&root);
    // With nameOnly set, the last element of the path is compared with the entity's name, so
    // /xmlEntity1 then fits the child as well.
    struct Case
    {
        const char* path;
        int matchType;
        bool nameOnly;
        bool root;
        bool child;
    } cases[] = {
        {"/xmlEntity1", FULL_MATCH, false, true, false},
        {"/xmlEntity1", FULL_MATCH, true, true, true},
        {"/XMLENTITY1/xmlentity1", FULL_MATCH_NON_CASE_SENSITIVE, false, false, true},
        {"/xmlEntity1/xmlEntity1/xmlEntity1", PATTERN_MATCH, false, false, false},
        {"/other", FULL_MATCH, true, false, false},
    };
    for (const Case& c : cases)
    {
        OrvXMLPathComparator comparator(c.path, c.matchType, c.nameOnly);
        EXPECT_EQ(comparator.IsFullMatch(&root), c.root) << c.path;
        EXPECT_EQ(comparator.IsFullMatch(&child), c.child) << c.path;
        comparator.Negate();
        EXPECT_EQ(comparator.IsFullMatch(&child), !c.child) << c.path;
        // A negated comparator in a negated leaf: the plain result.
        OrvComparatorBag leaf(&comparator);
        leaf.Negate();
        // For /XMLENTITY1/xmlentity1 the child matches, the comparator's negation turns that into
        // false, and the leaf's negation turns it back into true.
        EXPECT_EQ(leaf.IsFullMatch(&child), c.child) << c.path;
    }
    OrvXMLPathComparator comparator("/a", FULL_MATCH, false);
    OtherComparable other;
    EXPECT_ABORT(comparator.IsFullMatch(nullptr), "OrvXMLPathComparator::IsFullMatch");
    EXPECT_ABORT(comparator.IsFullMatch(&other), "object is not a OrvXMLEntity");
}

TEST_F(XMLComparatorTest, PathComparatorDumps)
{
    OrvXMLPathComparator path("/BrowserModel/Parts", FULL_MATCH_NON_CASE_SENSITIVE, false);
    OrvXMLPathComparator name("/BrowserModel/Parts", FULL_MATCH, true);
    EXPECT_EQ(path.Dump(0, 1), "(Path == >/BrowserModel/Parts< [FULL_MATCH_NON_CASE_SENSITIVE])");
    // Only the last element, Parts, is kept in the name form, and the exclamation mark stands
    // before the bracket.
    name.Negate();
    EXPECT_EQ(name.Dump(0, 1), "!(Name == >Parts<)");
    EXPECT_EQ(Log(), "");
    name.Dump(2, 0);
    EXPECT_EQ(Log(), "@@ INFO    :   |-- OrvXMLPathComparator\n"
                     "@@ INFO    :   NOT\n"
                     "@@ INFO    :   | Name to compare : >Parts<\n"
                     "@@ INFO    :   | Match type      : >FULL_MATCH<\n"
                     "@@ INFO    :   |--\n");
}

} // namespace
