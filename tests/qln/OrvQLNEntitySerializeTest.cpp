/*
 * Pins the text that entities produce when serialized, down to the byte, together with what
 * writing does besides: numbers drawn for follow-up records, log lines, controlled aborts and
 * serials used up. Tests build entities on the stack, fill in attributes, collect the output
 * through the fixture's string helper and compare it with literals. Output encoding and
 * serialization mode are static settings shared by all entities, so several tests set them before
 * their first write. Many checks write the same entity again, because writing must leave it, its
 * id and its numbering unchanged. The last test compares a direct record writer with the entity
 * route it replaces.
 */
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/strings/OrvStringTools.h"
#include "qln/OrvQLNExportUtils.h"
#include "tests/qln/QlnTestSupport.h"

namespace
{
class OrvQLNEntitySerializeTest : public QlnTest
{
protected:
    // Takes the entity as const, so serializing has to work without a modifiable object. A fresh
    // stream per call keeps the follow-up records of one write together and apart from those of an
    // earlier write, which makes two results directly comparable.
    static std::string Write(const OrvQLNEntity& entity)
    {
        std::ostringstream out;
        entity.Serialize(out);
        return out.str();
    }
};

TEST_F(OrvQLNEntitySerializeTest, WorkedExampleByteForByte)
{
    // Fixes the starting point for drawn numbers, so the first follow-up record is ID5001 and the
    // literals below can be exact.
    OrvQLNFile::GetInstance()->SetHighestEntityId(5000);
    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_UTF8);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetId("1234", 0);
    entity.SetAttrVal("Name", "A&B <1>", ORV_QLN_ATTR_ENCODING_UTF8);
    // Two appends turn the attribute into a list. It then appears in the head record as the
    // reference Keywords-r, and its values move to records of their own.
    entity.AppendAttrVal("Keywords", "red", 0);
    entity.AppendAttrVal("Keywords", "blue", 0);
    entity.SetAttrVal("Comment", "c", ORV_QLN_ATTR_ENCODING_UTF8);
    // The attribute keeps its value but is switched off, so no Comment line may show up in the
    // expected text.
    entity.ActivateAttr("Comment", 0);
    // Cells arrive one at a time: EndMatrixRow closes the first row (M1, X1), and
    // FinishMatrixAttrVal closes the last one, which is why no row end follows X2.
    entity.AppendMatrixAttrVal("J0materialdetailmatrix", "M1");
    entity.AppendMatrixAttrVal("J0materialdetailmatrix", "X1");
    entity.EndMatrixRow("J0materialdetailmatrix");
    entity.AppendMatrixAttrVal("J0materialdetailmatrix", "M2");
    entity.AppendMatrixAttrVal("J0materialdetailmatrix", "X2");
    entity.FinishMatrixAttrVal("J0materialdetailmatrix");

    // Numbers and record order differ on purpose. The two references in the head take 5001 and
    // 5002 in attribute order, the matrix rows take 5003 and 5004, and the list items 5005 and
    // 5006. In the text, however, the matrix and its rows come before the list, although the list
    // has the lower number.
    const std::string expected = "<J0prtver x-id=\"ID1234\"\n"
                                 "  Class=\"j0PrtVer\"\n"
                                 "  Name=\"A&amp;B &lt;1&gt;\"\n"
                                 "  Keywords-r=\"ID5001\"\n"
                                 "  J0materialdetailmatrix-r=\"ID5002\"\n"
                                 "/>\n"
                                 "<osb:ctn x-id=\"ID5002\" ctype=\"J0materialdetailmatrix[]\">\n"
                                 "  <c>ID5003</c>\n"
                                 "  <c>ID5004</c>\n"
                                 "</osb:ctn>\n"
                                 "<J0materialdetailmatrix x-id=\"ID5003\"\n"
                                 "  J0matdetcolumn1=\"M1\"\n"
                                 "  J0matdetcolumn2=\"X1\"\n"
                                 "/>\n"
                                 "<J0materialdetailmatrix x-id=\"ID5004\"\n"
                                 "  J0matdetcolumn1=\"M2\"\n"
                                 "  J0matdetcolumn2=\"X2\"\n"
                                 "/>\n"
                                 "<osb:ctn x-id=\"ID5001\" ctype=\"osb:ctn[]\">\n"
                                 "  <c>ID5005</c>\n"
                                 "  <c>ID5006</c>\n"
                                 "</osb:ctn>\n"
                                 "<osb:string x-id=\"ID5005\" val=\"red\"/>\n"
                                 "<osb:string x-id=\"ID5006\" val=\"blue\"/>\n";
    EXPECT_EQ(Write(entity), expected);
    // Two containers, two rows and two list items make six numbers: 5000 + 6 = 5006.
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId(), 5006);
    // Again in the same run: the same numbers, and the entity itself unchanged.
    EXPECT_EQ(Write(entity), expected);
    // The second write reuses the numbers given in the first. If it drew new ones, this would read
    // 5012 and the text would differ as well.
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId(), 5006);
    // Compares addresses: the id must still lead to this very object after writing, not to some
    // copy made on the way.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID1234"), &entity);
    EXPECT_EQ(entity.IsAttrActive("Class"), 1);
}

TEST_F(OrvQLNEntitySerializeTest, WhetherAnEntityIsWritten)
{
    struct Case
    {
        OrvQLNOutputActivation activation;
        int mode;
        int written;
        bool warns;
    };
    // The first row shows that NEVER wins even in a subprocess infile. SUBPROCESS_ONLY depends on
    // the mode. The last two rows give a mode or an activation the decision can't place: the
    // entity is then written and an internal error is logged, so doubt doesn't drop data silently.
    const Case cases[] = {
        {ORV_QLN_OUTPUT_NEVER, ORV_QLN_SER_SUBPROC_INFILE, 0, false},
        {ORV_QLN_OUTPUT_EVERYWHERE, ORV_QLN_SER_FINAL_OUTPUT, 1, false},
        {ORV_QLN_OUTPUT_SUBPROCESS_ONLY, ORV_QLN_SER_FINAL_OUTPUT, 0, false},
        {ORV_QLN_OUTPUT_SUBPROCESS_ONLY, ORV_QLN_SER_SUBPROC_INFILE, 1, false},
        {ORV_QLN_OUTPUT_SUBPROCESS_ONLY, ORV_QLN_SER_UNDEFINED, 1, true},
        {static_cast<OrvQLNOutputActivation>(5), ORV_QLN_SER_FINAL_OUTPUT, 1, true},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so id 77 is free again and no activation carries over from the
        // row before.
        OrvQLNEntity entity("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
        entity.SetId("77", 0);
        entity.SetOutputActivation(c.activation);
        OrvQLNEntity::SetSerializationMode(c.mode);
        // Logs are cleared after the setup, so the check on the warning sees nothing from earlier
        // rows or from the setters.
        ClearLogs();
        EXPECT_EQ(entity.EffectivelySerialize(), c.written) << c.activation << "/" << c.mode;
        EXPECT_EQ(Logged("Internal error in OrvQLNEntity::EffectivelySerialize"), c.warns) << Log();
        // Ties the decision to the output: a suppressed entity leaves an empty string, not an
        // empty element.
        EXPECT_EQ(Write(entity).empty(), c.written == 0);
    }
    EXPECT_EQ(OrvQLNEntity::SerializationModeAsStr(5), "<?>");

    // A relation is not written when one of its ends is not.
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    OrvQLNEntity left("J0prtmst", ORV_QLN_SOURCE_INFILE);
    left.SetId("10", 0);
    left.SetOutputActivation(ORV_QLN_OUTPUT_NEVER);
    OrvQLNEntity relation("Itemrev", ORV_QLN_SOURCE_INFILE);
    relation.SetId("12", 0);
    // The ends are named by prefixed id, ID10 and ID11, while the entity was given the bare id 10.
    // No entity with id 11 is created in this test.
    relation.SetAttrVal("Left-r", "ID10", ORV_QLN_ATTR_ENCODING_UTF8);
    relation.SetAttrVal("Right-r", "ID11", ORV_QLN_ATTR_ENCODING_UTF8);
    ClearLogs();
    EXPECT_EQ(Write(relation), "");
    EXPECT_TRUE(Logged("Suppress serializing rel entity >ID12<, left entity >ID10< is not serialized")) << Log();
    // An id without an entity here counts as written, so the missing right end alone would not
    // suppress the relation.
    EXPECT_EQ(OrvQLNEntity::EffectivelySerializeById("11"), 1);
    left.SetOutputActivation(ORV_QLN_OUTPUT_EVERYWHERE);
    // The same relation object is written once its left end is allowed again: the state of the
    // ends is looked up at each write, not remembered from the suppressed one.
    EXPECT_NE(Write(relation).find("  Left-r=\"ID10\"\n"), std::string::npos);
}

// Writing maps classes to the 12.1 style in the text only; entities that
// need no mapping are written as they stand, with the same text.
TEST_F(OrvQLNEntitySerializeTest, WritingLeavesTheEntityAsItIs)
{
    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_UTF8);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    OrvQLNEntity file("J0nxprt", ORV_QLN_SOURCE_INFILE);
    file.SetId("3", 0);
    // The class is mapped in both the element name and the Class attribute, and the class it had
    // goes into J0masterfileclass, so the reader can still tell what it was.
    EXPECT_EQ(Write(file), "<J0cdi3d x-id=\"ID3\"\n"
                           "  Class=\"j0Cdi3D\"\n"
                           "  J0masterfileclass=\"j0NXPrt\"\n"
                           "/>\n");
    EXPECT_EQ(file.GetClass(), "j0NXPrt");
    // The extra attribute belongs to the text alone. Finding it on the entity would mean that the
    // mapping had changed the original.
    EXPECT_EQ(file.HasAttr("J0masterfileclass"), 0);

    // One end to map, then none: the same text, the values escaped.
    OrvQLNEntity attach("J2pbidti", ORV_QLN_SOURCE_INFILE);
    attach.SetId("4", 0);
    attach.SetLeftClass("j0ProDoc");
    // Of the two ends only this one needs mapping, from j0NXDrw to j0Cdi2D; j0ProDoc is written as
    // it stands.
    attach.SetRightClass("j0NXDrw");
    attach.SetAttrVal("Note", "a\"b\tc", ORV_QLN_ATTR_ENCODING_UTF8);
    const std::string expected = "<J2pbidti x-id=\"ID4\"\n"
                                 "  Class=\"j2PbiDti\"\n"
                                 "  Class1=\"j0ProDoc\"\n"
                                 "  Class2=\"j0Cdi2D\"\n"
                                 "  Note=\"a&quot;b&#x9;c\"\n"
                                 "/>\n";
    EXPECT_EQ(Write(attach), expected);
    EXPECT_EQ(attach.GetRightClass(), "j0NXDrw");
    // Giving the entity the mapped class by hand removes the need to map, so this write takes the
    // direct route and has to yield the identical text, escapes included.
    attach.SetRightClass("j0Cdi2D");
    EXPECT_EQ(Write(attach), expected);

    // An entity without id is written under the id other records name it by,
    // whether it is written as it stands or through a working copy (a class to
    // map), so that those records find it when the file is read back.
    OrvQLNEntity fresh("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    const std::string first = Write(fresh);
    // A reverse search starting at position 0 can match only at the very front, so this tests the
    // head line as a prefix without spelling out the rest.
    EXPECT_EQ(first.rfind("<J0prtmst x-id=\"" + fresh.GetOutputId() + "\"\n", 0), 0u) << first;
    EXPECT_EQ(Write(fresh), first);
    OrvQLNEntity mapped("J2pbidti", ORV_QLN_SOURCE_INFILE);
    mapped.SetLeftClass("j0ProDoc");
    mapped.SetRightClass("j0NXDrw");
    const std::string relation = Write(mapped);
    // The id is asked of the original entity. A working copy that wrote an id of its own would
    // fail here.
    EXPECT_EQ(relation.rfind("<J2pbidti x-id=\"" + mapped.GetOutputId() + "\"\n", 0), 0u) << relation;
    EXPECT_NE(relation.find("Class2=\"j0Cdi2D\""), std::string::npos) << relation;
}

TEST_F(OrvQLNEntitySerializeTest, ListsMatricesAndTheirEdges)
{
    OrvQLNEntity bare("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    bare.SetId("5", 0);
    bare.ActivateAttr("Class", 0);
    // With Class switched off there are no attribute lines, yet the closing mark still stands on
    // its own line.
    EXPECT_EQ(Write(bare), "<J0prtmst x-id=\"ID5\"\n/>\n");

    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    entity.SetId("6", 0);
    entity.ActivateAttr("Class", 0);
    // An empty value typed as a list is a list with no items: it still gets a reference and a
    // container, but no cells.
    entity.SetAttrVal("Empty", "", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrValType("Empty", ORV_QLN_ATTR_VAL_LIST);
    // The double bar separates items, so a trailing one adds an empty item: "a||" yields "a" and
    // "".
    entity.SetAttrVal("Pair", "a||", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrValType("Pair", ORV_QLN_ATTR_VAL_LIST);
    entity.SetAttrVal("Hidden", "x||y", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrValType("Hidden", ORV_QLN_ATTR_VAL_LIST);
    entity.ActivateAttr("Hidden", 0);
    // Unlike the empty list above, an empty matrix leaves no trace: neither a reference nor a
    // container.
    entity.SetAttrVal("J0standardsmatrix", "", ORV_QLN_ATTR_ENCODING_UTF8);
    // The switched-off list and the empty matrix draw no numbers either. The containers take 2001
    // and 2002, and the two items of Pair follow with 2003 and 2004.
    EXPECT_EQ(Write(entity), "<J0prtver x-id=\"ID6\"\n"
                             "  Empty-r=\"ID2001\"\n"
                             "  Pair-r=\"ID2002\"\n"
                             "/>\n"
                             "<osb:ctn x-id=\"ID2001\" ctype=\"osb:ctn[]\">\n"
                             "</osb:ctn>\n"
                             "<osb:ctn x-id=\"ID2002\" ctype=\"osb:ctn[]\">\n"
                             "  <c>ID2003</c>\n"
                             "  <c>ID2004</c>\n"
                             "</osb:ctn>\n"
                             "<osb:string x-id=\"ID2003\" val=\"a\"/>\n"
                             "<osb:string x-id=\"ID2004\" val=\"\"/>\n");

    // The standards matrix has its own columns, an empty cell is written empty.
    entity.SetAttrVal("J0standardsmatrix", "N1\tT1\tS1\nN2\t\tS2", ORV_QLN_ATTR_ENCODING_UTF8);
    const std::string text = Write(entity);
    EXPECT_NE(text.find("ctype=\"J0standardsmatrix[]\""), std::string::npos) << text;
    EXPECT_NE(text.find("  J0csstdnumber=\"N2\"\n  J0csstdtitle=\"\"\n  J0stdsuffix=\"S2\"\n/>"), std::string::npos)
        << text;
    // A row of another length inside, or a longer last row, ends the run.
    for (const std::string uneven : {"N1\tT1\nN2\nN3\tT3", "N1\nN2\tT2\nN3", "N1\nN2\tT2"})
    {
        // The column counts per row are 2-1-2, 1-2-1 and 1-2. The abort message quotes the whole
        // value, which tells the three cases apart.
        entity.SetAttrVal("J0standardsmatrix", uneven, ORV_QLN_ATTR_ENCODING_UTF8);
        EXPECT_ABORT(Write(entity), "Inconsistent number of columns in matrix value " + uneven);
    }
    // A shorter last row gets empty cells.
    entity.SetAttrVal("J0standardsmatrix", "N1\tT1\tS1\nN2", ORV_QLN_ATTR_ENCODING_UTF8);
    const std::string padded = Write(entity);
    EXPECT_NE(padded.find("  J0csstdnumber=\"N2\"\n  J0csstdtitle=\"\"\n  J0stdsuffix=\"\"\n/>"), std::string::npos)
        << padded;
    // Told to go on, the run writes the table the entity refers to, in the
    // width of the first row: a short row has empty cells, a long one loses
    // its last.
    SetTestSwitch("ContinueOnControlledAbort");
    // The rows have 2, 1 and 3 cells, and the first sets the width to 2: N2 gains an empty title,
    // N3 loses S3.
    entity.SetAttrVal("J0standardsmatrix", "N1\tT1\nN2\nN3\tT3\tS3", ORV_QLN_ATTR_ENCODING_UTF8);
    const std::string continued = Write(entity);
    // The switch must not outlast this write, since the last check of this test expects an abort
    // again.
    SetTestSwitch("");
    const std::string lead = "  J0standardsmatrix-r=\"ID";
    // If the reference is missing, find returns npos and the sum wraps round: with a lead of 25
    // characters it becomes 24. That is less than the lead's size, which is what the following
    // assertion catches before the position is used.
    const size_t idAt = continued.find(lead) + lead.size();
    ASSERT_GE(idAt, lead.size()) << continued;
    const std::string matrixId = continued.substr(idAt, continued.find('"', idAt) - idAt);
    EXPECT_NE(continued.find("<osb:ctn x-id=\"ID" + matrixId + "\" ctype=\"J0standardsmatrix[]\">"), std::string::npos)
        << continued;
    EXPECT_NE(continued.find("  J0csstdnumber=\"N2\"\n  J0csstdtitle=\"\"\n/>"), std::string::npos) << continued;
    EXPECT_NE(continued.find("  J0csstdnumber=\"N3\"\n  J0csstdtitle=\"T3\"\n/>"), std::string::npos) << continued;
    EXPECT_EQ(continued.find("S3"), std::string::npos) << continued;
    // Puts back an even value, so the abort expected at the end comes from the second matrix and
    // not from uneven rows.
    entity.SetAttrVal("J0standardsmatrix", "N1\tT1", ORV_QLN_ATTR_ENCODING_UTF8);

    // Item 10 of a list A and item 0 of a list A1 get numbers of their own.
    OrvQLNEntity lists("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    lists.SetId("7", 0);
    // Joined without a separator, both list name and index would read "A10" and the two items
    // would share a number.
    EXPECT_NE(lists.GetListItemId("A", 10), lists.GetListItemId("A1", 0));

    // The standards matrix still holds a value, so this is the second matrix with content in the
    // entity.
    entity.SetAttrVal("J0materialdetailmatrix", "M1\tX1", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_ABORT(Write(entity), "Attr J0materialdetailmatrix is a second matrix attribute within one entity");
}

TEST_F(OrvQLNEntitySerializeTest, EncodingsOfWrittenValues)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    entity.SetId("8", 0);
    // The byte E9 is é in ISO 8859-1. The setter records that encoding, which lets the writer
    // convert later.
    entity.SetAttrValISO8859("Latin", "caf\xE9");
    entity.SetAttrValISO8859("Plain", "a<b & \"c\"\t");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the
    // letter b would count as one.
    entity.SetAttrVal("Wide",
                      "a\xE2\x82\xAC"
                      "b",
                      ORV_QLN_ATTR_ENCODING_UTF8);
    // The value itself contains "&lt;", which has to be escaped once more to "&amp;lt;" so that
    // reading returns the same characters and not a bare "<".
    entity.SetAttrVal("Text", "x\ty\nz 'q' \"&lt;\"", ORV_QLN_ATTR_ENCODING_UTF8);

    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_UTF8);
    ClearLogs();
    std::string text = Write(entity);
    EXPECT_NE(text.find("  Latin=\"caf\xC3\xA9\"\n"), std::string::npos) << text;
    EXPECT_TRUE(Logged("ToUTF-8 Conversion : Attribute value for >Latin< changed to >caf\xC3\xA9<")) << Log();
    EXPECT_NE(text.find("  Wide=\"a\xE2\x82\xAC"
                        "b\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Text=\"x&#x9;y&#xA;z &apos;q&apos; &quot;&amp;lt;&quot;\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Plain=\"a&lt;b &amp; &quot;c&quot;&#x9;\"\n"), std::string::npos) << text;
    // Pure ASCII is the same in both encodings, so no conversion is reported for Plain, even
    // though escaping alters its text.
    EXPECT_FALSE(Logged("changed to >a")) << Log();

    // Bytes a Latin-1 source left in a value or an id held as UTF-8: a UTF-8
    // file gets their Latin-1 letters, with a warning, never the bytes.
    OrvQLNEntity stray("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    stray.SetId("9\xFC", 0);
    stray.SetAttrVal("Name", "Kugellager f\xFCr <A>", ORV_QLN_ATTR_ENCODING_UTF8);
    ClearLogs();
    text = Write(stray);
    EXPECT_NE(text.find("x-id=\"ID9\xC3\xBC\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Name=\"Kugellager f\xC3\xBCr &lt;A&gt;\"\n"), std::string::npos) << text;
    // The two warnings name the entity differently: this one shows the id with its raw byte FC,
    // the one about the id shows it already converted to C3 BC.
    EXPECT_TRUE(Logged("Value of >Name< in QLN entity >ID9\xFC< is no UTF-8, written as ISO 8859-1 letters: "
                       ">Kugellager f\xC3\xBCr <A><"))
        << Log();
    EXPECT_TRUE(Logged("The id of QLN entity >ID9\xC3\xBC< is no UTF-8")) << Log();

    // With the conversion off, Latin-1 values are written as they are.
    OrvStringTools::SetUTF8Conversion(0);
    // The output encoding is still UTF-8 here; the conversion switch alone decides that the byte
    // E9 goes out unchanged. Escaping doesn't depend on it.
    text = Write(entity);
    // Turned on again before the checks, as the setting is static and would otherwise affect later
    // writes.
    OrvStringTools::SetUTF8Conversion(1);
    EXPECT_NE(text.find("  Latin=\"caf\xE9\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Plain=\"a&lt;b &amp; &quot;c&quot;&#x9;\"\n"), std::string::npos) << text;

    // A Latin-1 file cannot hold the euro sign: replaced, with a warning.
    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_ISO8859);
    ClearLogs();
    text = Write(entity);
    EXPECT_NE(text.find("  Latin=\"caf\xE9\"\n"), std::string::npos) << text;
    // The three UTF-8 bytes of the euro sign are one character and become one question mark, not
    // three.
    EXPECT_NE(text.find("  Wide=\"a?b\"\n"), std::string::npos) << text;
    EXPECT_TRUE(Logged("replaced by '?'")) << Log();
}

TEST_F(OrvQLNEntitySerializeTest, EscapingRoundTrips)
{
    // The hard cases are values that already look escaped, references that are malformed or name
    // character zero, and white space that must survive. Each ampersand has to be escaped itself,
    // and unescaping may go over the text just once: "&amp;lt;" must come back as it was, not as
    // "&lt;" or "<".
    const std::string values[] = {"A&B <1>",
                                  "&lt;",
                                  "&amp;lt;",
                                  "line1\nline2\r\n",
                                  "  lead and trail  ",
                                  "tab\there",
                                  "quote \" and ' apostrophe",
                                  "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
                                  "& alone; &#xZZ; &#0;"};
    for (const std::string& value : values)
    {
        const std::string escaped = OrvQLNEntity::EscapeAttrValue(value);
        // The ampersand is left out of this set because the escapes themselves begin with it.
        EXPECT_EQ(escaped.find_first_of("\"<>\n\t"), std::string::npos) << escaped;
        EXPECT_EQ(OrvQLNEntity::UnescapeAttrValue(escaped), value) << escaped;
    }
    // Numeric references are read in hexadecimal and decimal: x41 is 65, an A, while 66 is a B.
    EXPECT_EQ(OrvQLNEntity::UnescapeAttrValue("&#x41;&#66;&#xA;"), "AB\n");

    // An id read from a file is escaped in the head line as well.
    OrvQLNEntity entity("J0prtmst", ORV_QLN_SOURCE_INFILE);
    entity.SetId("7\"&\n", 0);
    EXPECT_EQ(Write(entity).rfind("<J0prtmst x-id=\"ID7&quot;&amp;&#xA;\"\n", 0), 0u);
}

// Link records are written from their values without an entity: the text,
// the warnings and the serials used up must be those of the entity.
TEST_F(OrvQLNEntitySerializeTest, ARecordWrittenStraightEqualsItsEntity)
{
    // The order matters, as attributes are written in it. The values cover an empty one, special
    // characters at both ends, letters outside ASCII and a marker text that makes the writer log
    // that the attribute holds no value.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Asm-link-id", "7"},
        {"Matrix00", "1.0000000"},
        {"Instancename", "a\"b<c>&\t\n'"},
        {"Product_description", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Rel_count", ""},
        {"Note", "&at both ends>"},
        // Longer than any record before it once escaped: the text must grow.
        {"Text", std::string(4000, '\'') + "\r"},
        {"Unset", "<x: unknown attrval for attr [y]>"}};
    // Reads an entity's address string as a hexadecimal serial, adds the steps and formats it
    // again as 16 upper-case digits, for comparison with the address string of a later entity.
    const auto serialAfter = [](const OrvQLNEntity& entity, int steps)
    {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%016llX",
                      std::stoull(entity.GetAddressAsStr(), nullptr, 16) + static_cast<unsigned long long>(steps));
        return std::string(hex);
    };
    std::vector<std::string> names;
    std::vector<std::string_view> texts;
    for (const auto& [name, value] : values)
    {
        names.push_back(name);
        // The view points into the string held by the vector, which works because the loop binds
        // by reference. A loop over copies would leave the views dangling.
        texts.push_back(value);
    }
    // One layout serves both encodings and both rounds, so what it keeps from one record must not
    // spoil a later one in another encoding.
    OrvQLNEntity::RecordLayout layout("Internal_entity_type_asmlink", names);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    for (const OrvQLNAttrEncoding encoding : {ORV_QLN_ATTR_ENCODING_UTF8, ORV_QLN_ATTR_ENCODING_ISO8859})
    {
        SCOPED_TRACE(encoding);
        OrvQLNFile::SetQLNOutEncoding(encoding);
        std::string byEntity;
        std::string entityId;
        {
            ClearLogs();
            OrvQLNEntity entity("Internal_entity_type_asmlink", ORV_QLN_SOURCE_INTERNAL);
            // The entity is given its own serial as id, because a record written straight is
            // expected to name itself that way.
            entityId = entity.GetAddressAsStr();
            entity.SetId(entityId, 0);
            for (const auto& [name, value] : values)
                entity.SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
            byEntity = Write(entity);
            EXPECT_TRUE(Logged("Attribute >Unset< of qln entity ID" + entityId + " holds no value")) << Log();
        }
        // Twice: the second record takes the names as the first found them.
        for (int round = 0; round < 2; ++round)
        {
            // Marks the current serial: the record that follows must take the next one.
            const OrvQLNEntity before("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
            ClearLogs();
            std::ostringstream out;
            // The values are passed as a bare pointer without a count, so there must be one for
            // each name in the layout, in the same order.
            ASSERT_TRUE(OrvQLNEntity::WriteRecord(out, layout, texts.data()));
            const std::string recordId = serialAfter(before, 1);
            std::string expected = byEntity;
            // The two routes run at different serials, so the entity's id is exchanged for the
            // record's wherever it occurs before comparing. The loop ends because the inserted id
            // differs from the one searched for.
            for (size_t at = expected.find(entityId); at != std::string::npos; at = expected.find(entityId, at))
                expected.replace(at, entityId.size(), recordId);
            EXPECT_EQ(out.str(), expected);
            EXPECT_TRUE(Logged("Attribute >Unset< of qln entity ID" + recordId + " holds no value")) << Log();
            // The entity's own serial and the one its writing takes.
            const OrvQLNEntity after("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
            // If the marker before has serial n, the record takes n+1, its writing n+2, and this
            // entity n+3.
            EXPECT_EQ(after.GetAddressAsStr(), serialAfter(before, 3));
        }
    }

    // Names an entity would treat otherwise leave the record to the entity.
    const std::vector<std::vector<std::string>> others = {
        {"x-id"}, {"Class"}, {"Notedata"}, {"j0StandardsMatrix"}, {"Rel_count", "Rel_count"}};
    for (const std::vector<std::string>& list : others)
    {
        SCOPED_TRACE(list.front());
        OrvQLNEntity::RecordLayout other("Internal_entity_type_asmlink", list);
        const std::vector<std::string_view> ones(list.size(), "1");
        const OrvQLNEntity before("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
        std::ostringstream out;
        // A refusal must come before the first byte goes out, so the caller can still write the
        // same record through an entity into the same stream.
        EXPECT_FALSE(OrvQLNEntity::WriteRecord(out, other, ones.data()));
        EXPECT_EQ(out.str(), "");
        const OrvQLNEntity after("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
        // The marker after directly follows the one before: a refused record uses up no serial, so
        // falling back to the entity leaves no gap.
        EXPECT_EQ(after.GetAddressAsStr(), serialAfter(before, 1));
    }
}
} // namespace
