/*
 * Reads XML rule texts, turns them into a tree of comparator bags and checks what that tree
 * accepts. Build runs the chain in its fixed order: the reader parses the text, the definition
 * takes the reader's file, and GetComparatorBag builds the tree, which a Rule then holds and
 * frees. Tests look at a rule from two sides, its one-line dump for the shape and its verdict on
 * small attribute maps for the meaning. Malformed rules have to abort with a precise reason, while
 * a few oddities are accepted with a warning in the log.
 */
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvXMLAttributeMatchDef.h"
#include "formats/xml/OrvXMLEntity.h"
#include "tests/common/ExpectAbort.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

const char* const kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The bag tree and its comparators, freed at the end of a test as the run's
// end would.
struct Rule
{
    // Members are destroyed in reverse order, so the reader, whose file the definition was made
    // from, outlives the definition.
    std::unique_ptr<OrvXMLReaderGeneric> reader;
    std::unique_ptr<OrvXMLAttributeMatchDef> definition;
    // Raw but owned: the destructor deletes the whole tree. It stays null until GetComparatorBag
    // has returned, which is the state a Rule is left in when building aborts.
    OrvComparatorBag* bag = nullptr;

    Rule() = default;
    // The exchange leaves null in the source. Without it both destructors would delete the same
    // tree.
    Rule(Rule&& other) noexcept
        : reader(std::move(other.reader)), definition(std::move(other.definition)),
          bag(std::exchange(other.bag, nullptr))
    {
    }
    // Assigning would have to free the tree already held first. With the move constructor
    // declared, copying is ruled out as well, so a tree has one owner.
    Rule& operator=(Rule&&) = delete;
    ~Rule() { OrvComparatorBag::DeleteTree(bag); }
    // The entity is built anew for each call, so nothing carries over between checks. The bag is
    // used unchecked, which is why the tests assert that it is not null beforehand.
    bool Matches(const std::map<std::string, std::string>& attributes) const
    {
        OrvXMLEntity entity("part");
        for (const auto& [name, value] : attributes)
            entity.SetAttr(name, value);
        return bag->IsFullMatch(&entity);
    }
    std::string Compact() const { return bag->Dump(0, 1); }
};

class OrvXMLAttributeMatchDefTest : public XmlTest
{
protected:
    // The declaration is separate from the body so that a test can give the same kind of rule in
    // another encoding.
    Rule Build(const std::string& body, const std::string& declaration = kUtf8)
    {
        Rule rule;
        rule.reader = Read(declaration + body, "rules.xml");
        rule.definition = std::make_unique<OrvXMLAttributeMatchDef>(rule.reader->GetXMLFile());
        rule.bag = rule.definition->GetComparatorBag();
        return rule;
    }
};

TEST_F(OrvXMLAttributeMatchDefTest, TemplateRuleDumpsCompactlyAndMatchesByWildcard)
{
    // ValueCaseSensitivity relaxes the value alone. NX_TEMPLATE_part fits *Template*, but the
    // attribute name db_part_type does not fit DB_PART_TYPE.
    Rule rule = Build("<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"DB_PART_TYPE\" "
                      "ValuePattern=\"*Template*\" ValueCaseSensitivity=\"false\"/></AttributeMatchGroup>");
    ASSERT_NE(rule.bag, nullptr);
    EXPECT_EQ(rule.Compact(), "(DB_PART_TYPE == >*Template*< [PATTERN_MATCH_NON_CASE_SENSITIVE])");
    EXPECT_TRUE(rule.Matches({{"DB_PART_TYPE", "NX_TEMPLATE_part"}}));
    EXPECT_FALSE(rule.Matches({{"DB_PART_TYPE", "Part"}}));
    EXPECT_FALSE(rule.Matches({{"db_part_type", "Template"}}));
    // The names are gathered while the bag is built, so they can be asked for only after
    // GetComparatorBag has run.
    EXPECT_EQ(rule.definition->GetAttributeNames(), (std::map<std::string, std::string>{{"DB_PART_TYPE", "1"}}));
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 0);
}

TEST_F(OrvXMLAttributeMatchDefTest, MalformedRulesEndTheRunWithTheirReason)
{
    // Each failure first dumps the element it found at fault.
    struct Case
    {
        const char* body;
        const char* reason;
        const char* dumped;
    } cases[] = {
        {"<AttributeMatchGroup MatchOperator=\"and\"><AttributeMatch Name=\"a\" Value=\"1\"/></AttributeMatchGroup>",
         "Unexpected XML entity, MatchOperator = >and<", "<AttributeMatchGroup>\n@@ INFO    :   MatchOperator=\"and\""},
        {"<AttributeMatchGroup><AttributeMatch Name=\"a\" Value=\"1\"/></AttributeMatchGroup>",
         "Unexpected XML entity, MatchOperator is not present", "<AttributeMatchGroup>"},
        {"<AttributeMatchGroup MatchOperator=\"AND\"><AttributeMatch Value=\"1\"/></AttributeMatchGroup>",
         "Unexpected XML entity, attribute Name not present", "<AttributeMatch>\n@@ INFO    :   Value=\"1\""},
        {"<AttributeMatch Name=\"a\" MatchOperator=\"OR\"><Values/></AttributeMatch>",
         "Unexpected XML entity, child is not a ValueList", "    <Values>"},
        {"<AttributeMatch Name=\"a\" MatchOperator=\"OR\"><ValueList><ValueListEntry Value=\"1\"/><Entry/></ValueList>"
         "</AttributeMatch>",
         "Unexpected XML entity, child is not a valid ValueList", "        <Entry>"},
        {"<AttributeMatch Name=\"a\" MatchOperator=\"OR\"><ValueList/><ValueList/></AttributeMatch>",
         "Unexpected XML entity, more than one children", "<AttributeMatch>"},
        {"<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"a\"/></AttributeMatchGroup>",
         "Unexpected XML entity, attributes Value and ValuePattern and ValueList not present", "<AttributeMatch>"},
        {"<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"a\" Value=\"1\" ValuePattern=\"*\"/>"
         "</AttributeMatchGroup>",
         "Unexpected XML entity, both attributes Value/ValuePattern are present", "<AttributeMatch>"},
        {"<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"a\" Value=\"1\"/><Rule/>"
         "</AttributeMatchGroup>",
         "Unexpected XML syntax in above XML entity, entity name = >Rule<", "<Rule>"},
        {"<AttributeMatchGroup MatchOperator=\"OR\"/>", "pRet = NULL", nullptr},
        {"<AttributeMatch Name=\"a\" MatchOperator=\"OR\"><ValueList/></AttributeMatch>", "pRet = NULL", nullptr},
    };
    for (const Case& c : cases)
    {
        Rule rule;
        rule.reader = Read(std::string(kUtf8) + c.body, "bad.xml");
        // Cleared after reading, so that the dump looked for below must come from building the
        // rule and not from the parser.
        ClearLog();
        OrvXMLAttributeMatchDef definition(rule.reader->GetXMLFile());
        EXPECT_ABORT(definition.GetComparatorBag(), c.reason);
        if (c.dumped != nullptr)
        {
            EXPECT_TRUE(LogHas(std::string("@@ INFO    : ") + c.dumped)) << c.body << "\n" << Log();
        }
        // A second call on the same definition aborts again: the first failure leaves no
        // half-built bag behind that could be returned as a result.
        EXPECT_ABORT(definition.GetComparatorBag(), "Internal error in OrvXMLAttributeMatchDef::");
    }
}

TEST_F(OrvXMLAttributeMatchDefTest, FileWithoutExactlyOneTopElementEndsWithCode211)
{
    // Made without a file, so the abort comes from the check for a missing tree, ahead of the
    // check on the number of roots.
    OrvXMLAttributeMatchDef withoutTree;
    EXPECT_ABORT(withoutTree.GetComparatorBag(), " of file >OrvXMLAttributeMatchDef.cpp< --- NULL mpXmlResult");

    int result = 0;
    auto empty = Read("", "empty.xml", &result);
    // The reader reports the empty text with 1, yet still hands out a file object, and that has no
    // roots.
    EXPECT_EQ(result, 1);
    OrvXMLAttributeMatchDef none(empty->GetXMLFile());
    EXPECT_ABORT(none.GetComparatorBag(),
                 "Unexpected XML result, #roots != 1; expecting exactly one top <AttributeMatchGroup>");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);

    // Two roots cannot come from a well-formed document, so the tree is put together by hand. The
    // entities are passed to the tree, which frees them.
    OrvXMLFileGeneric two;
    two.AddEntity(new OrvXMLEntity("AttributeMatchGroup"), 1);
    two.AddEntity(new OrvXMLEntity("AttributeMatchGroup"), 1);
    OrvXMLAttributeMatchDef twice(&two);
    EXPECT_ABORT(twice.GetComparatorBag(), "#roots != 1");
    // With too many roots the abort is preceded by a dump, so the log shows what was found.
    EXPECT_TRUE(LogHas("<AttributeMatchGroup>")) << Log();
}

TEST_F(OrvXMLAttributeMatchDefTest, NegationOperatorsAndGroupShape)
{
    // A group is joined pairwise from the left, so three alternatives a, b, c become ((a || b) ||
    // c). Two negations on a group of one cancel out and the dump shows the plain item. YES, yes
    // and true all switch negation on. In a value list the entries stay alternatives even when the
    // operator is AND, ValuePattern wins over Value within an entry, and an entry with neither
    // stands for the empty value.
    struct Case
    {
        const char* body;
        const char* compact;
        // Attribute maps with the expected verdict. The empty map shows that a negated item
        // accepts an entity which lacks the attribute.
        std::vector<std::pair<std::map<std::string, std::string>, bool>> entities;
    } cases[] = {
        // Negated on both levels of a group of one: NOT(NOT a=1).
        {"<AttributeMatchGroup MatchOperator=\"AND\" Negate=\"YES\">"
         "<AttributeMatch Name=\"a\" Value=\"1\" Negate=\"YES\"/></AttributeMatchGroup>",
         "(a == >1<)",
         {{{{"a", "1"}}, true}, {{{"a", "2"}}, false}}},
        {"<AttributeMatchGroup MatchOperator=\"AND\" Negate=\"YES\">"
         "<AttributeMatch Name=\"a\" Value=\"1\"/></AttributeMatchGroup>",
         "!(a == >1<)",
         {{{{"a", "1"}}, false}, {{}, true}}},
        {"<AttributeMatchGroup MatchOperator=\"AND\" Negate=\"yes\">"
         "<AttributeMatch Name=\"a\" Value=\"1\" Negate=\"true\"/></AttributeMatchGroup>",
         "(a == >1<)",
         {{{{"a", "1"}}, true}}},
        {"<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"a\" Value=\"1\"/>"
         "<AttributeMatch Name=\"b\" Value=\"2\"/><AttributeMatch Name=\"c\" Value=\"3\"/></AttributeMatchGroup>",
         "(((a == >1<) || (b == >2<)) || (c == >3<))",
         {{{{"c", "3"}}, true}, {{{"a", "2"}, {"b", "1"}}, false}}},
        // Nested groups: the inner operator is the inner group's own.
        {"<AttributeMatchGroup MatchOperator=\"AND\"><AttributeMatch Name=\"a\" Value=\"1\"/>"
         "<AttributeMatchGroup MatchOperator=\"OR\" Negate=\"YES\"><AttributeMatch Name=\"b\" Value=\"2\"/>"
         "<AttributeMatch Name=\"c\" Value=\"3\"/></AttributeMatchGroup></AttributeMatchGroup>",
         "((a == >1<) && !((b == >2<) || (c == >3<)))",
         {{{{"a", "1"}}, true}, {{{"a", "1"}, {"c", "3"}}, false}}},
        // A value list: its entries are alternatives; Value beside it is ignored.
        {"<AttributeMatch Name=\"t\" Value=\"x\" MatchOperator=\"AND\"><ValueList><ValueListEntry Value=\"A\"/>"
         "<ValueListEntry ValuePattern=\"B*\" Value=\"C\"/><ValueListEntry/></ValueList></AttributeMatch>",
         "(((t == >A<) || (t == >B*< [PATTERN_MATCH])) || (t == ><))",
         {{{{"t", "A"}}, true},
          {{{"t", "Bee"}}, true},
          {{{"t", ""}}, true},
          {{{"t", "x"}}, false},
          {{{"t", "C"}}, false}}},
    };
    for (const Case& c : cases)
    {
        Rule rule = Build(c.body);
        // Stops the test before a null bag is dereferenced by Compact or Matches.
        ASSERT_NE(rule.bag, nullptr) << c.body;
        EXPECT_EQ(rule.Compact(), c.compact) << c.body;
        for (const auto& [attributes, expected] : c.entities)
            EXPECT_EQ(rule.Matches(attributes), expected) << c.body << " " << attributes.size();
    }
    // Checked once for all rows: none of these shapes, ignored Value included, may raise a
    // warning.
    EXPECT_FALSE(LogHas("WARNING!")) << Log();
}

TEST_F(OrvXMLAttributeMatchDefTest, CaseSensitivityIsInherited)
{
    // Settings pass from the outer element to the inner one unless it sets its own. The group
    // ignores case in names, which TAG and Kind take over, while Size demands its exact name.
    // Within Kind the list restores case-sensitive values, so Bolt must fit exactly, and the nut
    // entry relaxes that again for itself.
    Rule rule = Build("<AttributeMatchGroup MatchOperator=\"AND\" NameCaseSensitivity=\"false\">"
                      "<AttributeMatch Name=\"TAG\" Value=\"v\"/>"
                      "<AttributeMatch Name=\"Size\" Value=\"XL\" NameCaseSensitivity=\"true\" "
                      "ValueCaseSensitivity=\"false\"/>"
                      "<AttributeMatch Name=\"Kind\" ValueCaseSensitivity=\"false\" MatchOperator=\"OR\">"
                      "<ValueList ValueCaseSensitivity=\"true\"><ValueListEntry Value=\"Bolt\"/>"
                      "<ValueListEntry Value=\"nut\" ValueCaseSensitivity=\"false\"/></ValueList></AttributeMatch>"
                      "<AttributeMatch Name=\"tag\" Value=\"v\" NameCaseSensitivity=\"False\"/>"
                      "</AttributeMatchGroup>");
    ASSERT_NE(rule.bag, nullptr);
    // False with a capital is not a known value. It is dropped with a warning, and the item keeps
    // the setting inherited from the group.
    EXPECT_TRUE(LogHas("@@ WARNING!: Value >False< of >NameCaseSensitivity< gets ignored")) << Log();
    EXPECT_TRUE(rule.Matches({{"tag", "v"}, {"Size", "xl"}, {"kind", "NUT"}}));
    // Values are case-sensitive unless told otherwise, so V does not fit v; the group relaxed the
    // names alone.
    EXPECT_FALSE(rule.Matches({{"tag", "V"}, {"Size", "xl"}, {"kind", "NUT"}}));
    EXPECT_FALSE(rule.Matches({{"tag", "v"}, {"size", "xl"}, {"kind", "NUT"}}));
    EXPECT_FALSE(rule.Matches({{"tag", "v"}, {"Size", "xl"}, {"kind", "BOLT"}}));
    EXPECT_TRUE(rule.Matches({{"tag", "v"}, {"Size", "xl"}, {"kind", "Bolt"}}));
    // Names are collected as written in the rule, so TAG and tag are two entries although both fit
    // the same attribute.
    EXPECT_EQ(rule.definition->GetAttributeNames(),
              (std::map<std::string, std::string>{{"Kind", "1"}, {"Size", "1"}, {"TAG", "1"}, {"tag", "1"}}));
}

TEST_F(OrvXMLAttributeMatchDefTest, TopMatchWithoutOperatorIsAcceptedWithASevereWarning)
{
    Rule rule = Build("<AttributeMatch Name=\"a\" Value=\"1\"/>");
    ASSERT_NE(rule.bag, nullptr);
    // A group without an operator aborts; a single match at the top has nothing to join, so it is
    // reported and the rule still works.
    EXPECT_TRUE(LogHas("@@ WARNING!: Internal error in OrvXMLAttributeMatchDef::GetBagForEntity")) << Log();
    EXPECT_TRUE(LogHas("--- Missing definition of MatchOperator for entity:")) << Log();
    EXPECT_TRUE(rule.Matches({{"a", "1"}}));
}

TEST_F(OrvXMLAttributeMatchDefTest, RulesOfALatin1FileMatchTheProgramsTexts)
{
    // The program holds attribute texts as UTF-8 whatever the rule file's
    // encoding.
    const std::map<std::string, std::string> mueller = {{"Name\xC3\xA4", "M\xC3\xBCller"}};
    // In ISO-8859-1 the two umlauts are the single bytes E4 and FC. They have to arrive as C3 A4
    // and C3 BC, or neither the name nor the value would fit the UTF-8 attributes.
    Rule latin = Build("<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"Name\xE4\" "
                       "Value=\"M\xFCller\"/></AttributeMatchGroup>",
                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
    EXPECT_TRUE(latin.Matches(mueller));
    // The collected names are converted too, so callers can look them up with the program's own
    // texts.
    EXPECT_EQ(latin.definition->GetAttributeNames().count("Name\xC3\xA4"), 1u);
    Rule utf8 = Build("<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"Name\xC3\xA4\" "
                      "ValuePattern=\"M\xC3\xBC*\"/></AttributeMatchGroup>");
    EXPECT_TRUE(utf8.Matches(mueller));
}

TEST_F(OrvXMLAttributeMatchDefTest, TraceShowsTheResult)
{
    // The switch has to be on before Build, because the trace is written while the bag is being
    // built.
    SetTestSwitch("OrvXMLAttributeMatchDef");
    Rule rule = Build("<AttributeMatchGroup MatchOperator=\"AND\"><AttributeMatch Name=\"a\" Value=\"1\"/>"
                      "</AttributeMatchGroup>");
    // Both forms of the dump are expected: first the indented block with the bag's kind, then the
    // one-line form.
    EXPECT_TRUE(LogHas("OrvXMLAttributeMatchDef::GetComparatorBag - result:\n"
                       "@@ INFO    : |---- ComparatorBagLeaf \n"))
        << Log();
    EXPECT_TRUE(LogHas("@@ INFO    : (a == >1<)\n")) << Log();
}

} // namespace
