/*
 * These tests build entities from a type name and check how their ids, attributes, classes and
 * categories are read back, merged, dumped, serialized and mapped. Attribute names go through a
 * normalizing rule before they are stored or looked up, so a value set under one spelling is found
 * under another while that rule is on. Giving an entity an id also enters it in a registry shared
 * by the whole program, which copying and deleting change. The name rule, the registration checks,
 * the serialization mode and the log are shared state too. Tests therefore set them in a fixed
 * order, clear the log before counting in it, and in several places put the earlier setting back.
 */
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/qln/QlnTestSupport.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

class OrvQLNEntityTest : public QlnTest
{
};

// An id is kept without its prefix, and the prefix is put back when asked for. ID and id count as
// a prefix but the mixed Id does not, so Id42 stays whole and comes back as IDId42. A bare ID
// leaves an empty id.
TEST_F(OrvQLNEntityTest, IdPrefixRules)
{
    struct Case
    {
        const char* given;
        const char* id;
        const char* prefixed;
    } cases[] = {{"ID42", "42", "ID42"},
                 {"id42", "42", "ID42"},
                 {"42", "42", "ID42"},
                 {"Id42", "Id42", "IDId42"},
                 {"ID", "", "ID"}};
    for (const Case& c : cases)
    {
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
        entity.SetId(c.given, 0);
        EXPECT_EQ(entity.GetId(), c.id) << c.given;
        EXPECT_EQ(entity.GetPrefixedId(), c.prefixed) << c.given;
    }
    OrvQLNEntity fresh("J0prtver", ORV_QLN_SOURCE_INFILE);
    // Without an id the number is -1, and the output id is built from the object's own address.
    // The expected text must therefore come from the same object.
    EXPECT_EQ(fresh.GetIdAsInt(), -1);
    EXPECT_EQ(fresh.GetOutputId(), "IDARTIFIC" + fresh.GetAddressAsStr());
    // The number drops leading zeros but the text keeps them: 0012 reads as 12 and is still
    // written as ID0012.
    fresh.SetId("0012", 0);
    EXPECT_EQ(fresh.GetIdAsInt(), 12);
    EXPECT_EQ(fresh.GetOutputId(), "ID0012");
    // The placeholder alone counts as having no id, so the output falls back to the address form.
    fresh.SetId(std::string("ID") + OrvQLNEntity::GetPlaceholderId(), 0);
    EXPECT_EQ(fresh.GetOutputId(), "IDARTIFIC" + fresh.GetAddressAsStr());
    // Here the placeholder is only the tail of a longer id, which is then written as it stands. A
    // test for the placeholder anywhere in the text would break this.
    fresh.SetId(std::string("ID101") + OrvQLNEntity::GetPlaceholderId(), 0);
    EXPECT_EQ(fresh.GetOutputId(), std::string("ID101") + OrvQLNEntity::GetPlaceholderId());
}

// The limit is nine significant digits, not nine characters. ID0123456789 has ten digits but a
// leading zero, so it gives 123456789. ID1234567890 gives -1 although that number would fit a
// 32-bit int. A sign is not a digit, so ID-12 gives -1 as well, and a negative result can only
// mean that there is no usable number.
TEST_F(OrvQLNEntityTest, IdAsIntAroundNineDigits)
{
    // Short ids are read in one walk, longer ones by their significant digits.
    struct Case
    {
        const char* given;
        int value;
    } cases[] = {{"ID7", 7},
                 {"ID000000000", 0},
                 {"ID999999999", 999999999},
                 {"ID12a", -1},
                 {"ID0123456789", 123456789},
                 {"ID1234567890", -1},
                 {"ID000000000x", -1},
                 {"ID-12", -1}};
    for (const Case& c : cases)
    {
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
        entity.SetId(c.given, 0);
        EXPECT_EQ(entity.GetIdAsInt(), c.value) << c.given;
    }
}

TEST_F(OrvQLNEntityTest, ConstructionAndClass)
{
    // The type is given as J0prtver, but the class attribute gets the spelling from the type
    // registration, j0PrtVer.
    OrvQLNEntity version("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(version.GetAttrVal("Class"), "j0PrtVer"); // the registered form
    // Held as UTF-8 like every value, whatever letters a registered class has.
    EXPECT_EQ(version.GetAttrEncoding("Class"), ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(version.GetClass(), "j0PrtVer");
    EXPECT_EQ(version.IsVersion(), 1);
    EXPECT_EQ(version.IsMaster(), 0);
    // The flag is checked after the try block, so the test fails both when nothing is thrown and
    // when the message is a different one.
    bool aborted = false;
    try
    {
        OrvQLNEntity unknown("Nosuchtype", ORV_QLN_SOURCE_INFILE);
    }
    catch (const OrvError& error)
    {
        aborted = error.GetMessage().find("Bad type in ctor of OrvQLNEntity : Nosuchtype") != std::string::npos;
    }
    EXPECT_TRUE(aborted);
    // With the checks off an unknown type is accepted and answers 1 to all three questions, which
    // gives the sum 3.
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    OrvQLNEntity any("Nosuchtype", ORV_QLN_SOURCE_INFILE);
    EXPECT_EQ(any.IsMaster() + any.IsVersion() + any.IsRelation(), 3);
}

TEST_F(OrvQLNEntityTest, AttributeStore)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetAttrVal("b", "1", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("a", "2", ORV_QLN_ATTR_ENCODING_ISO8859);
    entity.SetAttrVal("A", "3", ORV_QLN_ATTR_ENCODING_UTF8); // same attribute, keeps its encoding
    // Position 0 belongs to Class, which the constructor sets, so b gets 1 and a gets 2. Setting A
    // later replaces the value of a without moving it.
    EXPECT_EQ(entity.GetAttrPosition("B"), 1);
    EXPECT_EQ(entity.GetAttrPosition("a"), 2);
    EXPECT_EQ(entity.GetAttrVal("a"), "3");
    EXPECT_EQ(entity.GetAttrEncoding("a"), ORV_QLN_ATTR_ENCODING_ISO8859);
    // An undefined encoding is not stored: it is logged and replaced by UTF-8, the default.
    entity.SetAttrVal("new", "x", ORV_QLN_ATTR_ENCODING_UNDEFINED);
    EXPECT_NE(Log().find("with undefined encoding, switching to default encoding"), std::string::npos);
    EXPECT_EQ(entity.GetAttrEncoding("new"), ORV_QLN_ATTR_ENCODING_UTF8);

    EXPECT_EQ(entity.GetOptAttrVal("missing"), "");
    // For a missing attribute GetAttrVal returns a message as if it were the value. A caller that
    // must tell the two apart needs GetOptAttrVal, HasAttr or FindAttrVal.
    EXPECT_NE(entity.GetAttrVal("missing").find(": unknown attrval for attr [missing] within qln entity"),
              std::string::npos);
    EXPECT_EQ(entity.GetAttrValType("missing"), ORV_QLN_ATTR_VAL_PLAIN);
    EXPECT_EQ(entity.GetAttrEncoding("missing"), ORV_QLN_ATTR_ENCODING_UNDEFINED);
    // Setting an encoding must not create the attribute. It only logs, and HasAttr still answers 0
    // below.
    entity.SetAttrEncoding("missing", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_NE(Log().find("Trying to SetAttrEncoding for non-existing attribute missing"), std::string::npos);
    EXPECT_EQ(entity.HasAttr("missing"), 0);

    // One search that checks and reads: any spelling of the name, an empty
    // value is there, a missing attribute leaves the view alone.
    std::string_view value = "untouched";
    EXPECT_FALSE(entity.FindAttrVal("missing", &value));
    EXPECT_EQ(value, "untouched");
    ASSERT_TRUE(entity.FindAttrVal("A", &value));
    EXPECT_EQ(value, "3");
    entity.SetAttrVal("empty", "", ORV_QLN_ATTR_ENCODING_UTF8);
    ASSERT_TRUE(entity.FindAttrVal("empty", &value));
    EXPECT_TRUE(value.empty());

    // A name asked for before any attribute had it is found once one has,
    // under either spelling.
    EXPECT_EQ(entity.HasAttr("ASKEDBEFOREITSFIRSTUSE"), 0);
    // The question is put twice so that an answer remembered from the first miss would be used
    // here. Such a miss must be given up once SetAttrVal brings the name into use.
    EXPECT_EQ(entity.HasAttr("ASKEDBEFOREITSFIRSTUSE"), 0);
    entity.SetAttrVal("askedBeforeItsFirstUse", "v", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.HasAttr("ASKEDBEFOREITSFIRSTUSE"), 1);
    EXPECT_EQ(entity.GetAttrVal("ASKEDBEFOREITSFIRSTUSE"), "v");

    // Setting x-id as an attribute does what SetId does: the prefix is cut off and the entity is
    // registered under ID42.
    entity.SetAttrVal("x-id", "ID42", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.GetId(), "42");
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID42"), &entity);

    // ConcatAttrVal starts a missing attribute and joins without a separator, giving xy.
    // AppendAttrVal joins with || and, with 1 as its last argument, skips an element already
    // there, so a, b, b gives a||b.
    entity.ConcatAttrVal("c", "x");
    entity.ConcatAttrVal("c", "y");
    EXPECT_EQ(entity.GetAttrVal("c"), "xy");
    entity.AppendAttrVal("L", "a", 1);
    entity.AppendAttrVal("L", "b", 1);
    entity.AppendAttrVal("L", "b", 1);
    EXPECT_EQ(entity.GetAttrVal("L"), "a||b");
    EXPECT_EQ(entity.IsListAttr("L"), 1);
    // The name alone makes this a matrix attribute: the value is empty and no cell was ever
    // appended.
    entity.SetAttrVal("j0standardsMatrix", "", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.IsMatrixAttr("J0standardsmatrix"), 1);
}

TEST_F(OrvQLNEntityTest, KeyedLookupsAnswerAsLookupsByName)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetAttrVal("Partnumber", "P1", ORV_QLN_ATTR_ENCODING_UTF8);
    // The key is spelled differently from the attribute set above, so it can only match through
    // the normal form of the name.
    OrvQLNEntity::AttrKey key("PARTNUMBER");
    OrvQLNEntity::AttrKey later("keyedBeforeItsFirstUse");
    std::string_view value = "untouched";
    ASSERT_TRUE(entity.FindAttrVal(key, &value));
    EXPECT_EQ(value, "P1");
    // A key asked for before any attribute had its name finds it once one
    // has, on this and on any other entity.
    EXPECT_FALSE(entity.FindAttrVal(later, &value));
    // The failed search left the view as it was, so it still shows P1 from the read before.
    EXPECT_EQ(value, "P1");
    entity.SetAttrVal("KEYEDBEFOREITSFIRSTUSE", "v", ORV_QLN_ATTR_ENCODING_UTF8);
    ASSERT_TRUE(entity.FindAttrVal(later, &value));
    EXPECT_EQ(value, "v");
    // The optional read by a key gives what GetOptAttrVal gives by name.
    OrvQLNEntity::AttrKey unnamed("neverAnAttributeName");
    // The list holds pointers so that the loop asks the keys already used above and not new
    // copies. They cover a name found at once, a name found only later and a name that is never
    // found.
    for (OrvQLNEntity::AttrKey* asked : {&key, &later, &unnamed})
        EXPECT_EQ(entity.GetOptAttrView(*asked), entity.GetOptAttrVal(asked->Name())) << asked->Name();
    OrvQLNEntity other("J0prtver", ORV_QLN_SOURCE_INFILE);
    // The key has already found its attribute in the first entity. That must not count for this
    // one, which has no such attribute yet.
    EXPECT_EQ(other.GetOptAttrView(key), "");
    EXPECT_FALSE(other.FindAttrVal(key, &value));
    other.SetAttrVal("partnumber", "P2", ORV_QLN_ATTR_ENCODING_UTF8);
    ASSERT_TRUE(other.FindAttrVal(key, &value));
    EXPECT_EQ(value, "P2");
    // Without normalizing a name stands for itself, for keys too.
    OrvQLNTypeUtils::SetQlnification(0);
    // The stored name stays Partnumber when the rule is switched off, so the key PARTNUMBER no
    // longer matches and an exactly spelled key does. The same key object works again once the
    // rule is back, so a key may not hold on to what it resolved under the other rule.
    EXPECT_FALSE(other.FindAttrVal(key, &value));
    OrvQLNEntity::AttrKey exact("Partnumber");
    ASSERT_TRUE(other.FindAttrVal(exact, &value));
    EXPECT_EQ(value, "P2");
    OrvQLNTypeUtils::SetQlnification(1);
    ASSERT_TRUE(other.FindAttrVal(key, &value));
    EXPECT_EQ(value, "P2");
}

// A value set by key is stored as one set by name: the normal form of the
// name, its encoding and kind, a name no attribute had yet, a re-set.
TEST_F(OrvQLNEntityTest, KeyedSetsStoreAsSetsByName)
{
    // These keys live across both rounds of the loop. The first name is therefore new to the
    // program only in the first round, and the second round sets it through a key that has already
    // been used.
    OrvQLNEntity::AttrKey fresh("keyedSetBeforeAnyAttrHadIt");
    OrvQLNEntity::AttrKey number("PARTNUMBER");
    OrvQLNEntity::AttrKey matrix("j0standardsMatrix");
    // Static storage lets this text outlive the entities made in the loop. It is the only value
    // set with true as the last argument.
    static const std::string kConstant = "0.0000000000000000";
    for (const char* type : {"J0prtver", "J2pprdst"})
    {
        OrvQLNEntity entity(type, ORV_QLN_SOURCE_INTERNAL);
        entity.SetAttrVal(fresh, "first", ORV_QLN_ATTR_ENCODING_ISO8859, false);
        entity.SetAttrVal(number, kConstant, ORV_QLN_ATTR_ENCODING_UTF8, true);
        entity.SetAttrVal(matrix, "", ORV_QLN_ATTR_ENCODING_UTF8, false);
        EXPECT_EQ(entity.GetAttrVal("KEYEDSETBEFOREANYATTRHADIT"), "first") << type;
        EXPECT_EQ(entity.GetAttrEncoding("keyedSetBeforeAnyAttrHadIt"), ORV_QLN_ATTR_ENCODING_ISO8859) << type;
        std::string_view value;
        ASSERT_TRUE(entity.FindAttrVal("Partnumber", &value)) << type;
        EXPECT_EQ(value, kConstant) << type;
        EXPECT_EQ(entity.IsMatrixAttr("J0standardsmatrix"), 1) << type;
        entity.SetAttrVal(fresh, "second", ORV_QLN_ATTR_ENCODING_ISO8859, false);
        EXPECT_EQ(entity.GetAttrVal("keyedSetBeforeAnyAttrHadIt"), "second") << type;
        // A bare entity of the same type gives the base count. Three names were added, and the
        // second set of the first one replaced its value, so the difference is 3 and not 4.
        EXPECT_EQ(entity.GetAttrCount(), OrvQLNEntity(type, ORV_QLN_SOURCE_INTERNAL).GetAttrCount() + 3) << type;
    }
    // Without normalizing a key sets its name as written.
    OrvQLNTypeUtils::SetQlnification(0);
    OrvQLNEntity raw("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    raw.SetAttrVal(number, "P1", ORV_QLN_ATTR_ENCODING_UTF8, false);
    // With the rule off the name is stored as PARTNUMBER, so the normal form Partnumber finds
    // nothing.
    EXPECT_EQ(raw.HasAttr("Partnumber"), 0);
    EXPECT_EQ(raw.GetAttrVal("PARTNUMBER"), "P1");
    OrvQLNTypeUtils::SetQlnification(1);
}

// Keys read together give what each key gives alone: close names (read
// through a table over their numbers), names far apart or asked twice (read
// one by one), names the entity lacks and names no attribute ever had.
// The class is read by a kept name key: it must follow the rule for names
// in force when each entity is first asked, across entities and rule changes.
TEST_F(OrvQLNEntityTest, ClassFollowsTheNameRuleInForce)
{
    // The rows run under the rules 1, 0, 0, 1, so whatever a key kept from one row is asked again
    // under the other rule. In the third row the attribute is stored as CLASS, and the answer is
    // the type as given, J0prtver, not the registered form j0PrtVer.
    struct Case
    {
        int qlnification;
        const char* name;
        const char* expected;
    } cases[] = {{1, "CLASS", "j0Custom"},
                 {0, "Class", "j0Custom"},
                 {0, "CLASS", "J0prtver"}, // no "Class" without normalizing: taken from the type
                 {1, "Class", "j0Custom"}};
    for (const Case& c : cases)
    {
        OrvQLNTypeUtils::SetQlnification(c.qlnification);
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
        entity.SetId("7", 0);
        entity.SetAttrVal(c.name, "j0Custom", ORV_QLN_ATTR_ENCODING_UTF8);
        // The class is asked for only after the attribute is set, under the rule the entity was
        // built with.
        EXPECT_EQ(entity.GetClass(), c.expected) << c.qlnification << " " << c.name;
    }
    OrvQLNTypeUtils::SetQlnification(1);
}

// A relation's ends and end classes are read by kept keys: they answer as a
// read by name would, under either name rule, and a missing end gives the
// text a missing attribute gives.
TEST_F(OrvQLNEntityTest, RelationEndsAnswerAsReadsByName)
{
    OrvQLNEntity relation("J2pprdst", ORV_QLN_SOURCE_INFILE);
    relation.SetId("R1", 0);
    relation.SetLeftId("IDL");
    relation.SetLeftClass("j0PrtVer");
    EXPECT_EQ(relation.GetLeftId(), "IDL");
    // Only the left end is set so far. The missing right end gives the usual message, which names
    // Right-r, the attribute that holds it.
    EXPECT_NE(relation.GetRightId().find("unknown attrval for attr [Right-r]"), std::string::npos);
    relation.SetRightId("IDR");
    // The rule is switched off and on again on one living relation, so the kept keys must follow
    // the change in both directions. No right class is set here, so that pair compares what the
    // two reads give without one.
    for (int qlnification : {1, 0, 1})
    {
        OrvQLNTypeUtils::SetQlnification(qlnification);
        EXPECT_EQ(relation.GetLeftId(), relation.GetAttrVal("Left-r")) << qlnification;
        EXPECT_EQ(relation.GetRightId(), relation.GetAttrVal("Right-r")) << qlnification;
        EXPECT_EQ(relation.GetLeftClass(), relation.GetAttrVal("Class1")) << qlnification;
        EXPECT_EQ(relation.GetRightClass(), relation.GetAttrVal("Class2")) << qlnification;
    }
    EXPECT_EQ(relation.GetRightId(), "IDR");
}

TEST_F(OrvQLNEntityTest, KeysReadTogetherAnswerAsEachAlone)
{
    OrvQLNEntity entity("J2pprdst", ORV_QLN_SOURCE_INFILE);
    for (int i = 0; i < 6; ++i)
        entity.SetAttrVal("Cell" + std::to_string(i), "v" + std::to_string(i), ORV_QLN_ATTR_ENCODING_UTF8);
    // The spacer names come into use between the cells and Far, and on another entity. This puts a
    // wide gap between the cell names and Far, and gives names that are known to the program but
    // absent from the entity under test.
    OrvQLNEntity other("J2pprdst", ORV_QLN_SOURCE_INFILE);
    for (int i = 0; i < 80; ++i)
        other.SetAttrVal("Spacer" + std::to_string(i), "", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Far", "far", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Empty", "", ORV_QLN_ATTR_ENCODING_UTF8);
    // The first set holds close names with one the entity lacks. The second mixes distant names,
    // Cell2 asked twice, an empty value and a name without an attribute. In the third set the
    // entity has none of the names.
    const std::vector<std::vector<std::string>> sets = {
        {"Cell3", "cell0", "Cell5", "Spacer2", "Cell1"},
        {"Cell2", "Far", "Spacer70", "NeverAnAttribute", "Cell2", "Empty", "CELL4"},
        {"NeverAnAttribute", "Spacer1"},
    };
    for (const std::vector<std::string>& names : sets)
    {
        std::vector<OrvQLNEntity::AttrKey> keys;
        for (const std::string& name : names)
            keys.emplace_back(name);
        std::vector<std::string_view> values(keys.size(), "untouched");
        // A plain array is needed because std::vector<bool> packs its elements and cannot hand out
        // a bool pointer.
        std::unique_ptr<bool[]> found(new bool[keys.size()]);
        // The result does not say that something was found: it must be true for the third set too,
        // where both names are missing. Only the found array tells that for each key.
        ASSERT_TRUE(entity.FindAttrVals(keys.data(), keys.size(), values.data(), found.get()));
        for (size_t i = 0; i < keys.size(); ++i)
        {
            // A new key is made for the comparison, so nothing the joint read left in the other
            // keys can influence it.
            OrvQLNEntity::AttrKey alone(names[i]);
            std::string_view value;
            const bool there = entity.FindAttrVal(alone, &value);
            EXPECT_EQ(found[i], there) << names[i];
            // Values are compared only for keys that were found; what a missing key leaves in its
            // slot is not checked.
            if (there)
            {
                EXPECT_EQ(values[i], value) << names[i];
            }
        }
    }
}

TEST_F(OrvQLNEntityTest, ReplaceCopyAndRegistry)
{
    auto* original = new OrvQLNEntity("J0nxprt", ORV_QLN_SOURCE_INFILE);
    original->SetId("7", 0);
    original->SetAttrVal("Name", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    original->SetAttrVal("Path", "a/X", ORV_QLN_ATTR_ENCODING_UTF8);
    original->SetAttrVal("Obid", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    // Only a value that equals X as a whole is replaced, so a/X stays. Obid keeps its X although
    // the exclusion list is empty, so that attribute is left out without being named by the
    // caller.
    original->ReplaceAttrVals("X", "Y", {});
    EXPECT_EQ(original->GetAttrVal("Name"), "Y");
    EXPECT_EQ(original->GetAttrVal("Path"), "a/X");
    EXPECT_EQ(original->GetAttrVal("Obid"), "X");

    // The copy constructor registers the copy under the same id, so the copy answers for ID7 until
    // it is deleted.
    auto* copy = new OrvQLNEntity(*original);
    EXPECT_TRUE(copy->Equals(original));
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID7"), copy);
    delete copy;
    // The registry never hands out a deleted entity: the entity itself answers again.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID7"), original);
    // A copy made to be written never takes the entity's place.
    std::unique_ptr<OrvQLNEntity> working = original->MakeWorkingCopy();
    EXPECT_TRUE(working->Equals(original));
    EXPECT_EQ(working->GetId(), "7");
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("id7"), original);
    // Destroying the working copy must not remove the original's registration, even though both
    // have the id 7.
    working.reset();
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID7"), original);
    copy = new OrvQLNEntity(*original);
    // The text is Y already, so this call changes nothing but the encoding.
    copy->SetAttrValISO8859("Name", "Y");
    EXPECT_FALSE(copy->Equals(original)); // only the encoding differs
    delete copy;
    delete original;
}

// The identity cells every made relation holds share one text: a copy keeps
// reading it after its source is gone, and each value still changes alone.
TEST_F(OrvQLNEntityTest, SharedCellTextsOutliveTheirEntityAndChangeAlone)
{
    auto* original = new OrvQLNEntity("J2pprdst", ORV_QLN_SOURCE_INTERNAL);
    original->SetAttrVal("Tmatrix11", "1.0000000000000000", ORV_QLN_ATTR_ENCODING_ISO8859);
    // Cells 12 and 13 hold equal texts. Changing 12 in the original must leave 13 alone, and also
    // cell 12 of the copy made before the change.
    original->SetAttrVal("Tmatrix12", "0.0000000000000000", ORV_QLN_ATTR_ENCODING_ISO8859);
    original->SetAttrVal("Tmatrix13", "0.0000000000000000", ORV_QLN_ATTR_ENCODING_ISO8859);
    const OrvQLNEntity copy(*original);
    original->SetAttrVal("Tmatrix12", "5.0000000000000000", ORV_QLN_ATTR_ENCODING_ISO8859);
    EXPECT_EQ(original->GetAttrVal("Tmatrix13"), "0.0000000000000000");
    // The source goes away before the copy is read, so the copy may not depend on text owned by
    // the original.
    delete original;
    EXPECT_EQ(copy.GetAttrVal("Tmatrix11"), "1.0000000000000000");
    EXPECT_EQ(copy.GetAttrVal("Tmatrix12"), "0.0000000000000000");
    EXPECT_EQ(copy.GetAttrVal("Tmatrix13"), "0.0000000000000000");
}

// The latest living registration of an id answers: one registered again moves
// to the top, a deleted one leaves wherever it stands, a remembered miss
// answers null until an entity comes.
TEST_F(OrvQLNEntityTest, RegistryAnswersWithTheLatestLivingRegistration)
{
    auto* a = new OrvQLNEntity("J0nxprt", ORV_QLN_SOURCE_INFILE);
    auto* b = new OrvQLNEntity("J0nxprt", ORV_QLN_SOURCE_INFILE);
    auto* c = new OrvQLNEntity("J0nxprt", ORV_QLN_SOURCE_INFILE);
    // The ids are set in the order a, b, c, so c is the latest and answers first.
    for (OrvQLNEntity* entity : {a, b, c})
        entity->SetId("8", 0);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID8"), c);
    OrvQLNEntity::RegisterByPrefixedId("id8", a);
    // Registering a again under the lower-case prefix moves it above c. Once a is deleted its
    // older place must go too, so c answers and then b.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID8"), a);
    delete a;
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID8"), c);
    delete c;
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID8"), b);

    // Registering null records that nothing has this id. The later registration of b must replace
    // that record.
    OrvQLNEntity::RegisterByPrefixedId("ID9", nullptr);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID9"), nullptr);
    OrvQLNEntity::RegisterByPrefixedId("ID9", b);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID9"), b);
    // The entity b stands under ID8 through its own id and under ID9 through the explicit call.
    // Deleting it must clear both, or the registry would return a dangling pointer.
    delete b;
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID8"), nullptr);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID9"), nullptr);
}

TEST_F(OrvQLNEntityTest, SerializeAndDump)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetId("1234", 0);
    entity.SetAttrVal("Name", "A&B <1>", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Comment", "c", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.ActivateAttr("Comment", 0);
    std::ostringstream out;
    entity.Serialize(out);
    // The tag shows the type and the Class attribute the registered form. The id comes first with
    // its prefix, the markup characters in Name are escaped, and Comment is missing because it was
    // deactivated.
    EXPECT_EQ(out.str(), "<J0prtver x-id=\"ID1234\"\n  Class=\"j0PrtVer\"\n  Name=\"A&amp;B &lt;1&gt;\"\n/>\n");
    // This setting is for the entity as a whole: the stream stays empty although attributes are
    // still active.
    entity.SetOutputActivation(ORV_QLN_OUTPUT_NEVER);
    std::ostringstream none;
    entity.Serialize(none);
    EXPECT_EQ(none.str(), "");

    ClearLogs();
    const int indentation = 2;
    // The encoding is changed so that the dump line ends in a tag that can be checked.
    entity.SetAttrEncoding("Class", ORV_QLN_ATTR_ENCODING_ISO8859);
    entity.Dump(&indentation, "");
    const std::string classLine = "  Class                [#000] = >j0PrtVer<   ";
    const size_t at = Log().find(classLine);
    ASSERT_NE(at, std::string::npos) << Log();
    // The slice starts after the two characters of indentation. It is 80 long: 43 for the name,
    // position and value with three blanks after it, 28 more blanks and 9 for [ISO8859]. A change
    // of a column width breaks this line.
    EXPECT_EQ(Log().substr(at + 2, 80), classLine.substr(2) + std::string(28, ' ') + "[ISO8859]");
    EXPECT_NE(Log().find("  Entity is NOT activated for any output"), std::string::npos);
}

TEST_F(OrvQLNEntityTest, TracesOfListMatrixAndActivationChanges)
{
    // The two switch words differ in how many full entity dumps they cause: 2 for the first and 8
    // for the second. The single trace lines are the same in number for both.
    const struct
    {
        const char* word;
        size_t dumps; // entity dumps of one append of each kind and one activation
    } levels[] = {{"OrvQLNEntity", 2}, {"OrvQLNEntity2", 8}};
    for (const auto& level : levels)
    {
        SetTestSwitch(level.word);
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INTERNAL);
        entity.SetId("7", 0);
        ClearLogs();
        entity.AppendAttrVal("Keywords", "red", 0);
        entity.AppendMatrixAttrVal("J0materialdetailmatrix", "M1");
        entity.EndMatrixRow("J0materialdetailmatrix");
        // The first round created the attributes and finished a row. Clearing the log here limits
        // the counts to appends to something that already exists.
        ClearLogs();
        entity.AppendAttrVal("Keywords", "blue", 0);
        entity.AppendMatrixAttrVal("J0materialdetailmatrix", "M2");
        entity.SetActivationAttr("Keywords", 0);
        EXPECT_EQ(CountLogged("[OrvQLNEntity::AppendMatrixAttrVal]"), 2u) << level.word << Log();
        EXPECT_EQ(CountLogged("[OrvQLNEntity::AppendAttrVal]"), 2u) << level.word << Log();
        EXPECT_NE(Log().find(").[J0materialdetailmatrix] := >M2<"), std::string::npos) << Log();
        // The id line stands for one dump, which is why the entity was given the id 7 before.
        EXPECT_EQ(CountLogged("Entity ID   : 7"), level.dumps) << level.word << Log();
        entity.EndMatrixRow("J0materialdetailmatrix");
    }
}

TEST_F(OrvQLNEntityTest, AttributeOrderListsAndMatrices)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    for (const char* name : {"b", "a", "c"})
        entity.SetAttrVal(name, name, ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("A", "again", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.GetAttrPosition("b"), 1);
    EXPECT_EQ(entity.GetAttrPosition("a"), 2);
    EXPECT_EQ(entity.GetAttrPosition("C"), 3);
    // The name comes back as A, the normal form, though the attribute was first set as a.
    EXPECT_EQ(entity.GetAttrNameAtPosition(2), "A");
    EXPECT_EQ(entity.GetAttrPosition("zz"), -1);
    EXPECT_TRUE(Logged("Invalid attribute position -1 for qln attribute zz within entity"));
    // A negative position gives a message in place of a name. The entity has no id, so the message
    // carries the text for an unknown id after the prefix.
    EXPECT_EQ(entity.GetAttrNameAtPosition(-1),
              "<unknown attrname for position -1 within qln entity ID<unknown qln entity ID>>");
    EXPECT_EQ(entity.HasAttr("CLASS"), 1);

    // The second column decides about repeats: adding b to a||b gives a||b with 1 and a||b||b with
    // 0. A missing and an empty attribute both become b, with no separator in front.
    struct AppendCase
    {
        const char* before; // nullptr: no attribute
        int unique;
        const char* after;
    } appends[] = {{"a||b", 1, "a||b"}, {"a||b", 0, "a||b||b"}, {nullptr, 1, "b"}, {"", 1, "b"}};
    for (const AppendCase& c : appends)
    {
        OrvQLNEntity list("J0prtver", ORV_QLN_SOURCE_INFILE);
        if (c.before != nullptr)
            list.SetAttrVal("L", c.before, ORV_QLN_ATTR_ENCODING_UTF8);
        list.AppendAttrVal("L", "b", c.unique);
        EXPECT_EQ(list.GetAttrVal("L"), c.after);
        EXPECT_EQ(list.IsListAttr("L"), 1);
    }

    for (const char* cell : {"1", "2"})
        entity.AppendMatrixAttrVal("j0MaterialDetailMatrix", cell);
    entity.EndMatrixRow("j0MaterialDetailMatrix");
    for (const char* cell : {"3", "4"})
        entity.AppendMatrixAttrVal("j0MaterialDetailMatrix", cell);
    entity.EndMatrixRow("j0MaterialDetailMatrix");
    // Both rows were closed with EndMatrixRow, yet the finished value has no line break at its
    // end. Tabs part the cells and one line break parts the rows.
    entity.FinishMatrixAttrVal("j0MaterialDetailMatrix");
    EXPECT_EQ(entity.GetAttrVal("J0materialdetailmatrix"), "1\t2\n3\t4");
    EXPECT_EQ(entity.IsMatrixAttr("J0materialdetailmatrix"), 1);
    // The added 2 makes this a plain attribute, so a name that merely begins like a matrix name is
    // not enough.
    entity.SetAttrVal("J0standardsmatrix2", "", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.GetAttrValType("J0standardsmatrix2"), ORV_QLN_ATTR_VAL_PLAIN);
}

TEST_F(OrvQLNEntityTest, MergeMoveAndExclusions)
{
    OrvQLNEntity target("J0prtver", ORV_QLN_SOURCE_INFILE);
    target.SetAttrVal("Keep", "old", ORV_QLN_ATTR_ENCODING_UTF8);
    target.ActivateAttr("Keep", 0);
    OrvQLNEntity source("J0prtmst", ORV_QLN_SOURCE_INFILE);
    source.SetAttrVal("Zeta", "z", ORV_QLN_ATTR_ENCODING_UTF8);
    source.SetAttrValISO8859("Keep", "new");
    source.SetAttrVal("Alpha", "a", ORV_QLN_ATTR_ENCODING_UTF8);
    // Merging takes over the value and encoding of Keep, but leaves its activation at 0 and the
    // target's own Class as it was. Zeta was set before Alpha in the source, yet Alpha gets
    // position 2 and Zeta 3.
    target.MergeAttributes(&source);
    // A null source is accepted and changes nothing that is checked below.
    target.MergeAttributes(nullptr);
    EXPECT_EQ(target.GetAttrVal("Class"), "j0PrtVer");
    EXPECT_EQ(target.GetAttrVal("Keep"), "new");
    EXPECT_EQ(target.GetAttrEncoding("Keep"), ORV_QLN_ATTR_ENCODING_ISO8859);
    EXPECT_EQ(target.IsAttrActive("Keep"), 0);
    EXPECT_EQ(target.GetAttrPosition("Alpha"), 2); // new ones in name order
    EXPECT_EQ(target.GetAttrPosition("Zeta"), 3);

    // Moving an attribute onto itself must not lose its value, since Beta still receives it below.
    // A missing source must not create the target.
    target.MoveAttrVal("Alpha", "Alpha");
    target.MoveAttrVal("Missing", "Other");
    EXPECT_EQ(target.HasAttr("Other"), 0);
    target.MoveAttrVal("Alpha", "Beta");
    EXPECT_EQ(target.GetAttrVal("Beta"), "a");
    // The source of a move ends up inactive.
    EXPECT_EQ(target.IsAttrActive("Alpha"), 0);

    target.SetAttrVal("Partname", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    target.SetAttrVal("Name", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    target.SetAttrVal("Title", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    // Title is excluded by its full name. The partial pattern name is found inside Partname but
    // not in Name, because the match respects case, so only Name becomes Y.
    target.ReplaceAttrVals("X", "Y", {{"Title", 0}, {"name", PARTIAL_MATCH}});
    EXPECT_EQ(target.GetAttrVal("Partname"), "X");
    EXPECT_EQ(target.GetAttrVal("Name"), "Y");
    EXPECT_EQ(target.GetAttrVal("Title"), "X");
    // A partial pattern also selects attributes here: Part matches Partname, which is switched
    // off, and leaves Name active.
    target.SetActivationAttrs({{"Part", PARTIAL_MATCH}}, 0);
    EXPECT_EQ(target.IsAttrActive("Partname"), 0);
    EXPECT_EQ(target.IsAttrActive("Name"), 1);
}

// An activation is kept as it was set, also one other than 0 and 1; only 0
// keeps the attribute out of the written entity, and a copy keeps the value.
TEST_F(OrvQLNEntityTest, ActivationIsStoredAsGiven)
{
    // The mode is set on the class and not on one entity, so it is put back to undefined after the
    // loop.
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    const auto written = [](const OrvQLNEntity& entity)
    {
        std::ostringstream out;
        entity.Serialize(out);
        return out.str().find("Keep=\"k\"") != std::string::npos;
    };
    for (const int activation : {2, -1, 10, 1, 0})
    {
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INTERNAL);
        entity.SetId("7", 0);
        entity.SetAttrVal("Keep", "k", ORV_QLN_ATTR_ENCODING_UTF8);
        entity.SetAttrVal("Other", "o", ORV_QLN_ATTR_ENCODING_UTF8);
        entity.SetActivationAttr("Keep", activation);
        EXPECT_EQ(entity.IsAttrActive("Keep"), activation);
        EXPECT_EQ(entity.GetAttrActivations()["Keep"], activation);
        EXPECT_EQ(entity.IsAttrActive("Other"), 1);
        EXPECT_EQ(written(entity), activation != 0) << activation;
        // The copy is made before the entity is set back to 1, so the checks below show that each
        // keeps an activation of its own.
        const OrvQLNEntity copy(entity);
        EXPECT_EQ(copy.IsAttrActive("Keep"), activation);
        // Set again, the new value replaces the kept one.
        entity.SetActivationAttr("Keep", 1);
        EXPECT_EQ(entity.IsAttrActive("Keep"), 1);
        EXPECT_EQ(copy.IsAttrActive("Keep"), activation);
    }
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
}

TEST_F(OrvQLNEntityTest, CategoriesAndClassTests)
{
    OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity attach("J2attach", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity toFile("J2pbidti", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity catPart("J0catprt", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntityList none;
    EXPECT_EQ(master.HasNodeCategory(ORV_QLN_CAT_UNDEF), 1);
    EXPECT_EQ(master.HasNodeCategory(ORV_QLN_CAT_NODE_OTHER), 1);
    EXPECT_EQ(master.HasRelCategory(ORV_QLN_CAT_REL_OTHER, none), 0);
    EXPECT_EQ(attach.HasRelCategory(ORV_QLN_CAT_REL_OTHER, none), 1);
    // A node asked about a relation category aborts instead of answering 0. A node category that
    // is known but not supported aborts with a different message.
    EXPECT_ABORT(master.HasNodeCategory(ORV_QLN_CAT_REL_ASSY),
                 "OrvQLNEntity::HasNodeCategory - called with unknown value cat = 7/REL_ASSY");
    EXPECT_ABORT(master.HasNodeCategory(ORV_QLN_CAT_NODE_CATALOG),
                 "OrvQLNEntity::HasNodeCategory is NYI for cat = NODE_CATALOG");
    EXPECT_ABORT(attach.HasRelCategory(ORV_QLN_CAT_NODE_MASTER, none), "called with unknown value cat = 1");
    EXPECT_EQ(attach.IsFolderStyleEntity(), 1);
    EXPECT_EQ(attach.IsFolderToFileRel(), 1);
    EXPECT_EQ(toFile.IsFolderStyleEntity(), 0);
    EXPECT_EQ(toFile.IsVersionToFileRel(), 1);
    EXPECT_EQ(catPart.IsPartFile(), 1);
    EXPECT_EQ(catPart.IsAssemblyFile(), 0);
    // The type is changed after the question was asked once, so the old answer stays. Code that
    // changes a type must call ResetTypeTestCaches before it relies on these tests.
    attach.SetType("j2PbiDti");
    EXPECT_EQ(attach.IsFolderToFileRel(), 1); // from its cache until the caches are reset
    attach.ResetTypeTestCaches();
    EXPECT_EQ(attach.IsFolderToFileRel(), 0);
    master.SetSource(static_cast<OrvQLNEntitySource>(7));
    EXPECT_EQ(master.GetSourceAsStr(), "<unset source>");

    // A relation whose left end is not there yet answers no, and asks again later.
    OrvQLNEntity itemRev("Itemrev", ORV_QLN_SOURCE_INFILE);
    // The left end names ID31, which no entity in this test has yet.
    itemRev.SetLeftId("ID31");
    OrvQLNEntityList list{&itemRev};
    EXPECT_EQ(itemRev.IsMasterToVersionRelEntity(list), 0);
    EXPECT_TRUE(Logged("[DBGWARNING] Cannot get left entity for relation entity"));
    // The list still holds only the relation. Giving the master its id registers it, and that is
    // enough for the left end to be found, provided the earlier no was not kept.
    master.SetId("31", 0);
    EXPECT_EQ(itemRev.IsMasterToVersionRelEntity(list), 1);
    // A node has no ends: the read gives an empty text and a log entry, not the message of a
    // missing attribute.
    EXPECT_EQ(master.GetLeftId(), "");
    EXPECT_TRUE(Logged("Accessing leftId for a non relation type entity, id = ID31"));
}

// The relation tests are answered once per type while the type tables stay
// as they are; an answer that writes a warning writes it for every entity.
TEST_F(OrvQLNEntityTest, RelationTestsPerTypeFollowTheTables)
{
    OrvQLNTypeUtils::RegisterAllTypes();
    OrvQLNEntity first("J2pprdst", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity second("J2pprdst", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity link("J2ccplnk", ORV_QLN_SOURCE_INFILE);
    EXPECT_EQ(first.IsAssyRel() + second.IsAssyRel(), 2);
    // This question comes before the new registration on purpose, since it fixes the answer that
    // this entity keeps.
    EXPECT_EQ(link.IsAssyRel(), 0);
    EXPECT_EQ(link.IsFolderToFileRel(), 0);
    OrvQLNTypeUtils::RegisterAssmStrcType("j0X_j0Y", "j2CCPLnk");
    OrvQLNEntity later("J2ccplnk", ORV_QLN_SOURCE_INFILE);
    // An entity made after the table changed gets the new answer, so what was kept for the type
    // must be dropped on registration.
    EXPECT_EQ(later.IsAssyRel(), 1);
    EXPECT_EQ(link.IsAssyRel(), 0); // the entity keeps its own answer

    OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity otherMaster("J0prtmst", ORV_QLN_SOURCE_INFILE);
    EXPECT_EQ(master.IsAssyRel() + otherMaster.IsAssyRel(), 0);
    // Two entities of one type must give two warnings. An answer kept for the type without its
    // warning would give only one.
    EXPECT_EQ(CountLogged("j0PrtMst is not a registered qln rel type"), 2u);
}

TEST_F(OrvQLNEntityTest, DumpAndValidation)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetAttrVal("Zeta", "z", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Alpha", "a", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Averyveryverylongname", "v", ORV_QLN_ATTR_ENCODING_UTF8);
    ClearLogs();
    entity.Dump(nullptr, "");
    const std::string log = Log();
    const size_t alpha = log.find("Alpha                [#002] = >a<");
    const size_t klass = log.find("Class                [#000] = >j0PrtVer<");
    const size_t zeta = log.find("Zeta                 [#001] = >z<");
    ASSERT_NE(alpha, std::string::npos) << log;
    // The dump is sorted by name while the number in brackets is the position: Alpha with 2 comes
    // before Class with 0 and Zeta with 1. The long name has 21 letters and is printed whole
    // though the column holds 20.
    EXPECT_LT(alpha, klass);
    EXPECT_LT(klass, zeta);
    EXPECT_TRUE(Logged("Averyveryverylongname [#003] = >v<"));
    EXPECT_TRUE(Logged("Entity is a node (version )"));

    OrvQLNEntity relation("J2pprdst", ORV_QLN_SOURCE_INFILE);
    ClearLogs();
    relation.Dump(nullptr, "Cl*");
    EXPECT_TRUE(Logged("Entity is a relation (assy relation )"));

    EXPECT_EQ(entity.Validate(), 1); // validation is off
    OrvQLNTestState::ResetEntityRegistry();
    SetTestSwitch("OrvQLNEntity_Do_Validate");
    OrvQLNEntity fresh("J0prtver", ORV_QLN_SOURCE_INFILE);
    // With the switch on, an entity without an id fails. The same entity passes once it has one.
    EXPECT_EQ(fresh.Validate(), 0);
    EXPECT_TRUE(Logged("Invalid qln entity ID : <unknown qln entity ID>"));
    fresh.SetId("8", 0);
    EXPECT_EQ(fresh.Validate(), 1);
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    OrvQLNEntity everything("Anything", ORV_QLN_SOURCE_INFILE);
    everything.SetId("9", 0);
    EXPECT_EQ(everything.Validate(), 1);
    OrvQLNTypeUtils::SetRegistrationChecks(1);
    // Validation goes by the checks in force when it is called. This type is unknown and passed as
    // everything at once while they were off; with them on, the same entity is inconsistent.
    EXPECT_EQ(everything.Validate(), 0);
    EXPECT_TRUE(Logged("Invalid qln entity (type inconsistency)"));
}

TEST_F(OrvQLNEntityTest, TwelveOneStyleMapping)
{
    OrvQLNEntity file("J0nxprt", ORV_QLN_SOURCE_INFILE);
    file.SetId("3", 0);
    // Mapping changes both type and class to the general 3D form and keeps the former class
    // j0NXPrt in J0masterfileclass. Mapping back restores that class.
    file.MapTo121Style();
    EXPECT_EQ(file.GetType(), "J0cdi3d");
    EXPECT_EQ(file.GetClass(), "j0Cdi3D");
    EXPECT_EQ(file.GetAttrVal("J0masterfileclass"), "j0NXPrt");
    EXPECT_EQ(file.GetAttrEncoding("J0masterfileclass"), ORV_QLN_ATTR_ENCODING_UTF8);
    // And back, as after reading a 12.1-style file.
    OrvQLNEntityList list{&file};
    file.MapFrom121Style(list);
    EXPECT_EQ(file.GetClass(), "j0NXPrt");

    OrvQLNEntity other("J0prtver", ORV_QLN_SOURCE_INFILE);
    other.MapTo121Style();
    EXPECT_EQ(other.GetClass(), "j0PrtVer");

    OrvQLNEntity attach("J2attach", ORV_QLN_SOURCE_INFILE);
    // For a relation the ends are mapped as well: the right end, a drawing, becomes j0Cdi2D and
    // the document on the left stays. The relation itself changes from an attachment to j2PbiDti.
    attach.SetLeftClass("j0ProDoc");
    attach.SetRightClass("j0NXDrw");
    attach.MapTo121Style();
    EXPECT_EQ(attach.GetClass(), "j2PbiDti");
    EXPECT_EQ(attach.GetLeftClass(), "j0ProDoc");
    EXPECT_EQ(attach.GetRightClass(), "j0Cdi2D");

    // While this is on, mapping also stores the former class in J0inflationsourceclass. Switching
    // it off again is logged.
    OrvQLNEntity::SetInflationClassAttrUsage(1);
    OrvQLNEntity drawing("J0nxdrw", ORV_QLN_SOURCE_INFILE);
    drawing.MapTo121Style();
    EXPECT_EQ(drawing.GetAttrVal("J0inflationsourceclass"), "j0NXDrw");
    OrvQLNEntity::SetInflationClassAttrUsage(0);
    EXPECT_TRUE(Logged("This reverts a former inverse switch"));

    OrvQLNRunModes::SetQlnFolderWriteMode(1);
    OrvQLNEntity folderStyle("J0nxprt", ORV_QLN_SOURCE_INFILE);
    folderStyle.MapTo121Style();
    // In folder write mode mapping leaves the class of the same kind of file unchanged.
    EXPECT_EQ(folderStyle.GetClass(), "j0NXPrt");
    EXPECT_ABORT(folderStyle.SetInflationClass("j0Cdi3D"),
                 "Internal error in OrvQLNEntity::SetInflationClass(j0Cdi3D)");
}

} // namespace

TEST_F(OrvQLNEntityTest, ContainedFilesAttribute)
{
    // The checks are off only while the constructor runs, and the value found before is put back
    // rather than a fixed one.
    const int checks = OrvQLNTypeUtils::GetRegistrationChecks();
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    OrvQLNEntity entity("j0Note", ORV_QLN_SOURCE_INTERNAL);
    OrvQLNTypeUtils::SetRegistrationChecks(checks);
    entity.AddContainedFiles(std::list<std::string>{"k\\a.sim", "k\\b.prt"});
    // Each path is quoted and the paths stand on separate lines. The 18 blanks equal what
    // Serialize writes in front of a value: two of indentation, the 14 letters of the name, the
    // equals sign and the opening quote.
    EXPECT_EQ(entity.GetOptAttrVal("Containedfiles"), "\"k\\a.sim\"\n" + std::string(18, ' ') + "\"k\\b.prt\"");
    // A second call logs that the attribute exists and still replaces it, so an empty list clears
    // the earlier paths.
    entity.AddContainedFiles(std::list<std::string>{});
    EXPECT_NE(Log().find("Attribute >Containedfiles< already exists in qln entity >"), std::string::npos) << Log();
    EXPECT_EQ(entity.GetOptAttrVal("Containedfiles"), "");
}
