#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvOptionE.h"
#include "qln/OrvQLNIdTable.h"
#include "tests/qln/QlnTestSupport.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{
// A small QLN file as the writers lay it out: entities on lines 11-13, 14-18,
// 19-25 and 26-30.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<!-- ISO 10303-28 file -->\n"
                          "\n"
                          "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
                          "<iso_10303_28_header>\n"
                          "  <documentation>File written by Quellin server</documentation>\n"
                          "</iso_10303_28_header>\n"
                          "<express_data id=\"DS1\">\n"
                          "<osb:uos\n"
                          "  c=\"\">\n";
const char* const kTail = "</osb:uos>\n"
                          "</express_data>\n"
                          "</iso_10303_28>\n";
// The one entity of a second file scanned into the same model.
const char* const kSecondEntity = "<J0prtmst x-id=\"ID201\"\n"
                                  "  Class=\"j0PrtMst\"\n"
                                  "  Obid=\"#201\"\n/>\n";
const char* const kEntities = "<J0prtmst x-id=\"ID101\"\n"
                              "  Class=\"j0PrtMst\"\n"
                              "/>\n"
                              "<J0prtver x-id=\"ID102\"\n"
                              "  Class=\"j0PrtVer\"\n"
                              "  Partnumber=\"A100\"\n"
                              "  Nomenclature=\"A &amp; B &lt;C&gt;\"\n"
                              "/>\n"
                              "<Itemrev x-id=\"ID103\"\n"
                              "  Class=\"ItemRev\"\n"
                              "  Left-r=\"ID101\"\n"
                              "  Right-r=\"ID102\"\n"
                              "  Class1=\"j0PrtMst\"\n"
                              "  Class2=\"j0PrtVer\"\n"
                              "/>\n";

std::string Note(const std::string& data)
{
    return "<J0note x-id=\"ID900\"\n  Class=\"j0Note\"\n  Notetitle=\"CAD Repair Options\"\n  Notedata=\"" + data +
           "\"\n/>\n";
}

std::string MapKey(const std::string& key)
{
    if (key == "CCP")
        return "QuorelMMLAnalysis";
    if (key == "LDH")
        return "QuorelSubAssHandling";
    return "";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OrvQLNFileTest : public QlnTest
{
protected:
    void SetUp() override
    {
        QlnTest::SetUp();
        InstallHooks();
    }
    static void InstallHooks()
    {
        OrvQLNFile::DriverHooks hooks;
        hooks.mapOptName = MapKey;
        OrvQLNFile::InstallDriverHooks(hooks);
    }
    // A fresh file object over the content; the output path may be empty.
    OrvQLNFile* Scan(const std::string& content, const std::string& outName = "", const std::string& name = "in.qln")
    {
        ResetModel();
        OrvQLNTypeUtils::RegisterAllTypes();
        InstallHooks();
        mPath = mDir.Write(name, content);
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        file->Open(mPath, outName.empty() ? "" : (outName == name ? mPath : mDir / outName));
        file->ScanInFile();
        return file;
    }
    std::string EnumValue(const char* name)
    {
        return static_cast<OrvOptionE*>(mOptions.GetOption(name))->GetEnumValue();
    }

    std::string mPath;
};

TEST_F(OrvQLNFileTest, ScanAndPatchBackUnchanged)
{
    const std::string input = kHead + std::string(kEntities) + Note("CCP: No") + kTail;
    OrvQLNFile* file = Scan(input, "in.qln");
    ASSERT_EQ(file->GetEntities().size(), 4u);
    EXPECT_EQ(file->GetEntityAtLine(11, 1)->GetType(), "J0prtmst");
    EXPECT_EQ(file->GetEntityAtLine(18, 0)->GetPrefixedId(), "ID102");
    EXPECT_EQ(file->GetEntityAtLine(15, 1), nullptr);
    EXPECT_EQ(file->GetEntityAtLine(14, 1)->GetAttrVal("Nomenclature"), "A & B <C>");
    EXPECT_EQ(file->GetHighestEntityId(), 2000 + 33);
    EXPECT_EQ(file->HasBeenRead(), 1);
    EXPECT_EQ(EnumValue("QuorelMMLAnalysis"), "No");

    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    std::string expected = input;
    const std::string author = "File written by Quellin server";
    expected.insert(expected.find(author) + author.size(),
                    " [rewritten (patched) by " + info->GetProductName(0) + " R" + info->GetVersion() + "]");
    EXPECT_EQ(ReadFile(mPath), expected);
    // Marked once: a second patch keeps the bytes.
    file = Scan(expected, "in.qln");
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    EXPECT_EQ(ReadFile(mPath), expected);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        files += entry.path().filename() == "in.qln" ? 0 : 1;
    EXPECT_EQ(files, 0u) << "temporary file left";
}

// Values are held as UTF-8. A value of a file said to be UTF-8 that is no
// UTF-8 is read as ISO 8859-1, with a warning that names it; character
// references stand for UTF-8 letters in either encoding.
TEST_F(OrvQLNFileTest, ValuesThatAreNoUTF8ReadAsLatin1)
{
    const char* const utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const char* const latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const struct
    {
        const char* declaration;
        std::string written;
        std::string read;
        bool warned;
    } cases[] = {
        {utf8, "K\xf6ln", "K\xc3\xb6ln", true},
        {utf8, "f\xfcr &amp; &#252;ber",
         "f\xc3\xbcr & \xc3\xbc"
         "ber",
         true},
        {utf8, "K\xc3\xb6ln", "K\xc3\xb6ln", false},
        {utf8, "&#252;ber",
         "\xc3\xbc"
         "ber",
         false},
        {latin1, "K\xf6ln &#252;", "K\xc3\xb6ln \xc3\xbc", false},
    };
    for (const auto& c : cases)
    {
        for (const char* end : {"\n", "\r\n"})
        {
            std::string text = std::string(c.declaration) + "<J0prtver x-id=\"ID2\"\n  Class=\"j0PrtVer\"\n" +
                               "  Nomenclature=\"" + c.written + "\"\n  Partnumber=\"P\"\n/>\n";
            // A byte elsewhere in the file that is no UTF-8 leaves a UTF-8 value as it is.
            text += "<!-- \xe9 -->\n";
            std::string input;
            for (const char ch : text)
                input += ch == '\n' ? std::string(end) : std::string(1, ch);
            ClearLogs();
            OrvQLNFile* file = Scan(input);
            ASSERT_EQ(file->GetEntities().size(), 1u) << c.written;
            OrvQLNEntity* version = file->GetEntities()[0];
            EXPECT_EQ(version->GetAttrVal("Nomenclature"), c.read) << c.written;
            EXPECT_EQ(version->GetAttrVal("Partnumber"), "P");
            EXPECT_EQ(Logged("@@ WARNING : Value of >Nomenclature< in QLN entity >ID2< is no UTF-8 as its file "
                             "declares, read as ISO 8859-1: >" +
                             c.read + "<"),
                      c.warned)
                << c.written << "\n"
                << Log();
        }
    }
}

// An element whose class is the text of a missing attribute cannot be written
// with its class; written without one it would read back as the class of its
// element name, another type. Its lines stay as they are, also a value that
// quotes an author's note the patch marks elsewhere.
TEST_F(OrvQLNFileTest, AnEntityWithoutAWritableClassKeepsItsLines)
{
    const std::string lost = "<HalvexNX: unknown attrval for attr [class1] within qln entity ij0CdiAss";
    const std::string file = "<J0cdiass x-id=\"ID104\"\n  Class=\"" + lost +
                             "\"\n  J0masterfileclass=\"j0NXAsm\"\n  Relativepath=\"A100.prt\"\n"
                             "  Comment=\"File written by Quellin server\"\n/>\n";
    const std::string oneLine = "<J0prtmst x-id=\"ID105\" Class=\"" + lost + "\" />\n";
    const std::string input = kHead + std::string(kEntities) + file + oneLine + kTail;
    OrvQLNFile* scanned = Scan(input, "out.qln");
    ASSERT_EQ(scanned->GetEntities().size(), 5u);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    scanned->WriteOutFile();
    const std::string written = ReadFile(mDir / "out.qln");
    EXPECT_NE(written.find(file + oneLine), std::string::npos) << written;
    EXPECT_NE(written.find("<documentation>File written by Quellin server [rewritten (patched) by "), std::string::npos)
        << written;
    EXPECT_TRUE(Logged("QLN entity >ID104< holds no class but >" + lost + "<, its lines are kept as they are"));
    EXPECT_TRUE(Logged("QLN entity >ID105< holds no class but >"));

    // Read again, the element is of the type and class it was.
    OrvQLNEntity* again = Scan(written)->GetEntities()[3];
    EXPECT_EQ(again->GetType(), "J0cdiass");
    EXPECT_EQ(again->GetOptAttrVal("Class"), lost);
}

// A patch puts its mark straight after the author's note, before the mark of
// an earlier patch; its own mark it does not add twice.
TEST_F(OrvQLNFileTest, EachPatchMarksTheAuthorNoteOnce)
{
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    const std::string mark = " [rewritten (patched) by " + info->GetProductName(0) + " R" + info->GetVersion() + "]";
    const std::string older = " [rewritten (patched) by " + info->GetProductName(0) + " R398.0-12]";
    const std::string server = "File written by Quellin server";
    const struct
    {
        std::string line;
        std::string marked;
    } cases[] = {
        {"<documentation>" + server + "</documentation>", "<documentation>" + server + mark + "</documentation>"},
        {"<documentation>" + server + older + "</documentation>",
         "<documentation>" + server + mark + older + "</documentation>"},
        {"<documentation>" + server + mark + older + "</documentation>",
         "<documentation>" + server + mark + older + "</documentation>"},
        {server + mark + " and " + server, server + mark + " and " + server + mark},
        {"<!-- File written by pelsan" + older + " -->", "<!-- File written by pelsan" + mark + older + " -->"},
        // This note counts only at the end of its line.
        {"File written by Pernix/Quellin", "File written by Pernix/Quellin" + mark},
        {"File written by Pernix/Quellin" + older, "File written by Pernix/Quellin" + older},
    };
    for (const auto& c : cases)
    {
        OrvQLNFile* file =
            Scan(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + c.line + "\n" + kEntities);
        file->AdjustAuthorship();
        EXPECT_EQ(file->GetLines()[1], c.marked) << c.line;
    }
}

// Relations are built twice while scanning; the kept ones, and entities made
// after the scan, answer by their ids.
TEST_F(OrvQLNFileTest, ScannedEntitiesAnswerByTheirIds)
{
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    ASSERT_EQ(file->GetEntities().size(), 3u);
    OrvQLNEntity* relation = file->GetEntities()[2];
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID103"), relation);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("id101"), file->GetEntities()[0]);
    OrvQLNEntity later("J0prtmst", ORV_QLN_SOURCE_INFILE);
    later.SetAttrVal("x-id", "ID104", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID104"), &later);
}

// The first pass reads the item-revision relations only for their end
// classes: names in any case, several pairs of classes one after the other
// and a pair again after another one all make the entities they name known.
TEST_F(OrvQLNFileTest, EndClassesOfEveryRelationMakeTheirTypesKnown)
{
    auto node = [](const char* type, int id)
    {
        return "<" + std::string(type) + " x-id=\"ID" + std::to_string(id) + "\"\n  Obid=\"#" + std::to_string(id) +
               "\"\n/>\n";
    };
    auto itemRev = [](int id, int left, int right, const char* leftName, const char* leftClass, const char* rightName,
                      const char* rightClass)
    {
        return "<Itemrev x-id=\"ID" + std::to_string(id) + "\"\n  Class=\"ItemRev\"\n  Left-r=\"ID" +
               std::to_string(left) + "\"\n  Right-r=\"ID" + std::to_string(right) + "\"\n  " + leftName + "=\"" +
               leftClass + "\"\n  " + rightName + "=\"" + rightClass + "\"\n/>\n";
    };
    const std::string content = kHead + node("J5mst", 201) + node("J5ver", 202) + node("J6mst", 203) +
                                node("J6ver", 204) + node("J5mst", 205) + node("J5ver", 206) +
                                itemRev(301, 201, 202, "CLASS1", "j5Mst", "class2", "j5Ver") +
                                itemRev(302, 203, 204, "Class1", "j6Mst", "Class2", "j6Ver") +
                                itemRev(303, 205, 206, "Class1", "j5Mst", "Class2", "j5Ver") + kTail;
    OrvQLNFile* file = Scan(content);
    EXPECT_EQ(file->GetEntities().size(), 9u);
    for (const char* id : {"ID201", "ID202", "ID203", "ID204", "ID205", "ID206", "ID301", "ID302", "ID303"})
        EXPECT_NE(OrvQLNEntity::GetEntityByPrefixedId(id), nullptr) << id;
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredMasterType("j6Mst"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredVersionType("j5Ver"), 1);
    // Every attribute of a relation is kept in the second pass.
    const OrvQLNEntity* relation = OrvQLNEntity::GetEntityByPrefixedId("ID301");
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->GetLeftId(), "ID201");
    EXPECT_EQ(relation->GetRightId(), "ID202");
    EXPECT_EQ(relation->GetLeftClass(), "j5Mst");
    EXPECT_EQ(relation->GetAttrCount(), 6);
}

// The first pass goes only to the lines that start a relation it reads: it
// must find them however the file lays them out, or the types their end
// classes name stay unknown and those entities are lost.
TEST_F(OrvQLNFileTest, FirstPassFindsRelationsInEveryLayout)
{
    const std::string nodes = "<J5mst x-id=\"ID201\"\n  Obid=\"#201\"\n/>\n<J5ver x-id=\"ID202\" Obid=\"#202\"/>\n";
    const std::string ends = "Left-r=\"ID201\" Right-r=\"ID202\" Class1=\"j5Mst\" Class2=\"j5Ver\"";
    auto crlf = [](std::string text)
    {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    struct Case
    {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"over lines", nodes + "<Itemrev x-id=\"ID301\"\n  Class=\"ItemRev\"\n  " + ends + "\n/>\n"},
        {"one line", nodes + "<Itemrev x-id=\"ID301\" Class=\"ItemRev\" " + ends + "/>\n"},
        {"end tag", nodes + "<Itemrev x-id=\"ID301\" Class=\"ItemRev\"\n  " + ends + ">\n</Itemrev>\n"},
        {"indented", nodes + "    <Itemrev x-id=\"ID301\" Class=\"ItemRev\"  \n    " + ends + "  \n    />\n"},
        {"carriage returns", crlf(nodes + "<Itemrev x-id=\"ID301\"\n  Class=\"ItemRev\"\n  " + ends + "\n/>\n")},
        {"name in capitals", nodes + "<ITEMREV x-id=\"ID301\" Class=\"ItemRev\" " + ends + "/>\n"},
        {"relation first", "<Itemrev x-id=\"ID301\" Class=\"ItemRev\" " + ends + "/>\n" + nodes},
        // An element neither pass reads, left open, does not hide the relation.
        {"after an open element",
         nodes + "<Unread x=\"1\"\n<Itemrev x-id=\"ID301\" Class=\"ItemRev\" " + ends + "/>\n"},
    };
    for (const Case& c : cases)
    {
        OrvQLNFile* file = Scan(kHead + c.body + kTail);
        EXPECT_EQ(file->GetEntities().size(), 3u) << c.name;
        for (const char* id : {"ID201", "ID202", "ID301"})
            EXPECT_NE(OrvQLNEntity::GetEntityByPrefixedId(id), nullptr) << c.name << " " << id;
        EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredMasterType("j5Mst"), 1) << c.name;
    }
    // The text is read sixty-four bytes at a time: the relation's "<", and
    // the blanks before it, at every place of such a piece; its line number
    // counts the line feeds before it in the same piece.
    for (size_t pad = 0; pad < 64; ++pad)
    {
        const std::string body =
            nodes + std::string(pad, ' ') + "\n\n   <Itemrev x-id=\"ID301\" Class=\"ItemRev\" " + ends + "/>\n";
        OrvQLNFile* file = Scan(kHead + body + kTail);
        EXPECT_EQ(file->GetEntities().size(), 3u) << pad;
        EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredMasterType("j5Mst"), 1) << pad;
        const OrvQLNEntity* relation = file->GetEntityAtLine(17, 1);
        ASSERT_NE(relation, nullptr) << pad;
        EXPECT_EQ(relation->GetPrefixedId(), "ID301") << pad;
    }
}

// The scanner keeps the numbers of the attribute names it met: names alike in
// length and letters stay apart, names alike but for their case are one while
// names are normalized and two when not, also in a second scan of the same file
// object.
TEST_F(OrvQLNFileTest, AttributeNamesKeepTheirOwnValues)
{
    const std::string body = "<J0prtver x-id=\"ID7\"\n  Partnumber=\"A\"\n  Pastnumber=\"B\"\n  PARTNUMBER=\"C\"\n/>\n";
    OrvQLNFile* file = Scan(kHead + body + kTail);
    ASSERT_EQ(file->GetEntities().size(), 1u);
    const OrvQLNEntity* first = file->GetEntities()[0];
    EXPECT_EQ(first->GetAttrCount(), 4);
    EXPECT_EQ(first->GetOptAttrVal("Partnumber"), "C");
    EXPECT_EQ(first->GetOptAttrVal("Pastnumber"), "B");

    OrvQLNTypeUtils::SetQlnification(0);
    const std::string capitalsFirst =
        "<J0prtver x-id=\"ID7\"\n  PARTNUMBER=\"C\"\n  Partnumber=\"A\"\n  Pastnumber=\"B\"\n/>\n";
    file->Open(mDir.Write("second.qln", kHead + capitalsFirst + kTail), "");
    file->ScanInFile();
    ASSERT_EQ(file->GetEntities().size(), 2u);
    const OrvQLNEntity* second = file->GetEntities()[1];
    EXPECT_EQ(second->GetAttrCount(), 5);
    EXPECT_EQ(second->GetOptAttrVal("Partnumber"), "A");
    EXPECT_EQ(second->GetOptAttrVal("PARTNUMBER"), "C");
    EXPECT_EQ(second->GetOptAttrVal("Pastnumber"), "B");
}

// Names are told apart in words: two names of one length that differ in one
// letter, wherever it stands, keep their own values.
TEST_F(OrvQLNFileTest, NamesDifferingInOneLetterKeepTheirOwnValues)
{
    std::vector<std::pair<std::string, std::string>> expected;
    std::string body = "<J0prtver x-id=\"ID7\"\n";
    for (size_t length = 1; length <= 18; ++length)
    {
        const std::string base = "Q" + std::string(length - 1, 'a');
        for (size_t place = 0; place <= length; ++place)
        {
            std::string name = base;
            if (place < length)
                name[place] = place == 0 ? 'R' : 'z';
            const std::string value = "v" + std::to_string(length) + "_" + std::to_string(place);
            if (std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == name; }) !=
                expected.end())
                continue;
            expected.emplace_back(name, value);
            body += "  " + name + "=\"" + value + "\"\n";
        }
    }
    body += "/>\n";
    OrvQLNFile* file = Scan(kHead + body + kTail);
    ASSERT_EQ(file->GetEntities().size(), 1u);
    const OrvQLNEntity* entity = file->GetEntities()[0];
    for (const auto& [name, value] : expected)
        EXPECT_EQ(entity->GetOptAttrVal(name), value) << name;
}

// Values are read sixteen bytes at a time: a reference is resolved wherever
// it stands in a value and however long the name before it is, and a value
// without one keeps its text even with an "&" in the next value, on the same
// line or the next one, in a file and in a single entity text.
TEST_F(OrvQLNFileTest, ReferencesAreResolvedWhereverTheyStand)
{
    std::vector<std::pair<std::string, std::string>> expected;
    std::string body = "<J0prtver x-id=\"ID7\"\n";
    std::string line = "<J0prtver x-id=\"ID8\"";
    for (size_t at = 0; at <= 34; ++at)
    {
        const std::string name = "N" + std::string(at, 'a');
        const std::string plain = std::string(at, 'p');
        const std::string written = plain + "&amp;" + std::string(34 - at, 'q');
        expected.emplace_back(name, plain + "&" + std::string(34 - at, 'q'));
        expected.emplace_back("P" + name, plain);
        body += "  " + name + "=\"" + written + "\" P" + name + "=\"" + plain + "\"\n";
        line += " " + name + "=\"" + written + "\" P" + name + "=\"" + plain + "\"";
    }
    expected.emplace_back("Lone", "a & b");
    expected.emplace_back("Plain", "ab");
    body += "  Lone=\"a & b\"\n  Plain=\"ab\"\n/>\n";
    line += " Lone=\"a & b\" Plain=\"ab\" />";
    OrvQLNFile* file = Scan(kHead + body + kTail);
    ASSERT_EQ(file->GetEntities().size(), 1u);
    std::unique_ptr<OrvQLNEntity> single(file->ScanEntityLine(line));
    ASSERT_NE(single, nullptr);
    for (const OrvQLNEntity* entity : {file->GetEntities()[0], single.get()})
    {
        for (const auto& [name, value] : expected)
            EXPECT_EQ(entity->GetOptAttrVal(name), value) << name;
    }
}

// A single entity text keeps its last attribute however the element is
// closed after it.
TEST_F(OrvQLNFileTest, AnEntityTextClosedRightAfterItsLastValueKeepsIt)
{
    Scan(kHead + std::string(kTail));
    struct Case
    {
        const char* text;
        const char* obid;
    };
    const Case cases[] = {
        {"<J0prtmst x-id=\"ID1\" Class=\"j0PrtMst\" Obid=\"#1\"/>", "#1"},
        {"<J0prtmst x-id=\"ID1\" Class=\"j0PrtMst\" Obid=\"#1\" />", "#1"},
        {"<J0prtmst x-id=\"ID1\" Obid=\"a &amp; b\"/>", "a & b"},
        {"<J0prtmst Obid=\"\" x-id=\"ID1\"/>", ""},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<OrvQLNEntity> single(OrvQLNFile::GetInstance()->ScanEntityLine(c.text));
        ASSERT_NE(single, nullptr) << c.text;
        EXPECT_EQ(single->GetId(), "1") << c.text;
        EXPECT_EQ(single->GetOptAttrVal("Obid"), c.obid) << c.text;
        EXPECT_EQ(single->GetAttrVal("Class"), "j0PrtMst") << c.text;
    }
}

// The last bytes of an element are read in one block that ends with it: a
// reference in the last value is resolved however near the end it stands,
// and the value before it keeps its text, in a file and in a single entity text.
TEST_F(OrvQLNFileTest, ReferencesNearTheEndOfAnElementAreResolved)
{
    for (size_t length = 0; length <= 18; ++length)
    {
        const std::string run(length, 'b');
        struct Case
        {
            std::string written;
            std::string value;
        };
        const Case cases[] = {{run + "&amp;", run + "&"}, {"&lt;" + run, "<" + run}, {run, run}};
        for (const Case& c : cases)
        {
            const std::string attributes = "A=\"v\" B=\"" + c.written + "\"";
            OrvQLNFile* file = Scan(std::string(kHead) + "<J0prtver x-id=\"ID7\"\n  " + attributes + "\n/>\n" + kTail);
            ASSERT_EQ(file->GetEntities().size(), 1u) << c.written;
            std::unique_ptr<OrvQLNEntity> single(file->ScanEntityLine("<J0prtver x-id=\"ID8\" " + attributes + " />"));
            ASSERT_NE(single, nullptr) << c.written;
            for (const OrvQLNEntity* entity : {file->GetEntities()[0], single.get()})
            {
                EXPECT_EQ(entity->GetOptAttrVal("A"), "v") << c.written;
                EXPECT_EQ(entity->GetOptAttrVal("B"), c.value) << c.written;
            }
        }
    }
}

// Scanned values are views into the file's text (or, unescaped, into its
// blocks): copies must own theirs, and a second scan must not take the text
// from under the first one's entities, nor mix them up with one the run added
// in between.
TEST_F(OrvQLNFileTest, ScannedValuesOutliveTheirText)
{
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    ASSERT_EQ(file->GetEntities().size(), 3u);
    OrvQLNEntity* version = file->GetEntities()[1];
    OrvQLNEntity* added = file->AppendEntity(std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INTERNAL));
    const std::string second = mDir.Write("second.qln", kHead + std::string(kSecondEntity) + kTail);
    file->Open(second, "");
    file->ScanInFile();
    ASSERT_EQ(file->GetEntities().size(), 5u);
    EXPECT_EQ(file->GetEntities()[3], added);
    EXPECT_EQ(version->GetAttrVal("Partnumber"), "A100");
    EXPECT_EQ(file->GetEntities()[4]->GetAttrVal("Obid"), "#201");

    std::unique_ptr<OrvQLNEntity> working = version->MakeWorkingCopy();
    auto copy = std::make_unique<OrvQLNEntity>(*file->GetEntities()[2]);
    OrvQLNEntity merged("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    merged.MergeAttributes(version);
    ResetModel();
    EXPECT_EQ(working->GetAttrVal("Partnumber"), "A100");
    EXPECT_EQ(working->GetAttrVal("Nomenclature"), "A & B <C>");
    EXPECT_EQ(copy->GetAttrVal("Left-r"), "ID101");
    EXPECT_EQ(copy->GetClass(), "ItemRev");
    EXPECT_EQ(copy->GetPrefixedId(), "ID103");
    EXPECT_EQ(working->GetId(), "102");
    EXPECT_EQ(merged.GetAttrVal("Partnumber"), "A100");
}

// A run that writes no copy of the file lets its text go once the structure
// is made: every value and id still reads the same (a view left into the
// text would be a use after free in the sanitizer build), of the first scan
// too, while a file with an open output keeps its text and writes it back.
TEST_F(OrvQLNFileTest, ReleasedTextKeepsEveryValue)
{
    const std::string relation = "<Itemrev x-id=\"ID104\"\n"
                                 "  Class=\"ItemRev\"\n"
                                 "  Left-r=\"ID101\"\n"
                                 "  Right-r=\"ID102\"\n"
                                 "  Class1=\"j0PrtMst\"\n"
                                 "  Class2=\"j0PrtVer\"\n"
                                 "  Description=\"" +
                                 std::string(300, 'd') +
                                 "\"\n"
                                 "/>\n";
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + relation + kTail);
    const std::string second = mDir.Write("second.qln", kHead + std::string(kSecondEntity) + kTail);
    file->Open(second, "");
    file->ScanInFile();
    ASSERT_EQ(file->GetEntities().size(), 5u);
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> before;
    for (const OrvQLNEntity* entity : file->GetEntities())
        before.emplace_back(entity->GetPrefixedId(), entity->GetAttributes());

    EXPECT_TRUE(file->ReleaseText());
    EXPECT_TRUE(file->HasReleasedText());
    EXPECT_EQ(file->GetLineCount(), 0u);
    for (size_t i = 0; i < before.size(); ++i)
    {
        const OrvQLNEntity* entity = file->GetEntities()[i];
        EXPECT_EQ(entity->GetPrefixedId(), before[i].first);
        EXPECT_EQ(entity->GetAttributes(), before[i].second) << before[i].first;
    }
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID104"), file->GetEntities()[3]);
    EXPECT_EQ(file->GetEntities()[1]->GetAttrVal("Nomenclature"), "A & B <C>");
    EXPECT_EQ(file->GetEntities()[3]->GetAttrVal("Description"), std::string(300, 'd'));
    EXPECT_EQ(file->GetEntities()[4]->GetAttrVal("Obid"), "#201");
    // Its lines are gone: writing the file back would lose them.
    file->OpenOutFile(mDir / "out.qln");
    EXPECT_THROW(file->WriteOutFile(), OrvError);

    const std::string input =
        OrvStringTools::ReplaceSubString(kHead, "File written by", "Written by") + std::string(kEntities) + kTail;
    file = Scan(input, "out.qln");
    EXPECT_FALSE(file->ReleaseText());
    EXPECT_FALSE(file->HasReleasedText());
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    EXPECT_EQ(ReadFile(mDir / "out.qln"), input);
}

// Short values that differ only inside (same size, same first and last
// letters or words) are copied apart when the text goes, and an element
// naming an attribute twice keeps one record, holding the later value.
TEST_F(OrvQLNFileTest, ReleasedShortValuesAndRepeatedNamesStayApart)
{
    const std::vector<std::string> values = {"a",
                                             "b",
                                             "abc",
                                             "axc",
                                             "abcd",
                                             "abxd",
                                             "abcdefgh",
                                             "abcxefgh",
                                             "abcdefghijkl",
                                             "abcdefXhijkl",
                                             "ID1000001",
                                             "ID1001001",
                                             "0123456789abcdef",
                                             "01234567X9abcdef"};
    std::string element = "<J0prtver x-id=\"ID110\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"first\"\n";
    for (size_t i = 0; i < values.size(); ++i)
        element += "  Value" + std::to_string(i) + "=\"" + values[i] + "\"\n";
    element += "  Partnumber=\"later\"\n  Class=\"j0PrtVer\"\n/>\n";
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + element + kTail);
    ASSERT_EQ(file->GetEntities().size(), 4u);
    OrvQLNEntity* entity = file->GetEntities()[3];
    EXPECT_EQ(entity->GetAttrCount(), static_cast<int>(values.size()) + 3);
    EXPECT_EQ(entity->GetAttrPosition("Partnumber"), 2);
    EXPECT_EQ(entity->GetAttrVal("Partnumber"), "later");

    EXPECT_TRUE(file->ReleaseText());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(entity->GetAttrVal("Value" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(entity->GetPrefixedId(), "ID110");
    EXPECT_EQ(file->GetEntities()[2]->GetAttrVal("Right-r"), "ID102");
}

// A scanned entity's records lie in a block of the file sized for the
// attributes it was read with: more attributes move them elsewhere, keeping
// every value, its place and its switches.
TEST_F(OrvQLNFileTest, AScannedEntityTakesMoreAttributes)
{
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    ASSERT_EQ(file->GetEntities().size(), 3u);
    OrvQLNEntity* version = file->GetEntities()[1];
    version->ActivateAttr("Partnumber", 0);
    for (int i = 0; i < 20; ++i)
        version->SetAttrValUTF8("Extra" + std::to_string(i), "value " + std::to_string(i));
    version->SetAttrVal("Nomenclature", "Changed", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(version->GetAttrVal("x-id"), "ID102");
    EXPECT_EQ(version->GetPrefixedId(), "ID102");
    EXPECT_EQ(version->GetAttrVal("Class"), "j0PrtVer");
    EXPECT_EQ(version->GetAttrVal("Partnumber"), "A100");
    EXPECT_EQ(version->IsAttrActive("Partnumber"), 0);
    EXPECT_EQ(version->GetAttrVal("Nomenclature"), "Changed");
    EXPECT_EQ(version->GetAttrVal("Extra19"), "value 19");
    EXPECT_EQ(version->GetAttrNameAtPosition(3), "Nomenclature");
    EXPECT_EQ(version->GetAttrPosition("Extra0"), 4);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID102"), version);
}

// Entities the file owns keep the values they are given in the file's blocks:
// the callers' texts may go at once, a value may be set again and again, and a
// working copy owns its values and outlives the file.
TEST_F(OrvQLNFileTest, OwnedEntitiesKeepTheirValuesAndCopiesOutliveTheFile)
{
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    OrvQLNEntity* scanned = file->GetEntities()[1];
    OrvQLNEntity* made = file->AdoptEntity(std::make_unique<OrvQLNEntity>("J0prtver", ORV_QLN_SOURCE_INTERNAL));
    {
        std::string id = "ID" + std::to_string(5000000 + 77);
        std::string number = "B" + std::string(40, '7');
        made->SetAttrVal("x-id", id, ORV_QLN_ATTR_ENCODING_UTF8);
        made->SetAttrValUTF8("Partnumber", number);
        scanned->SetAttrValUTF8("Supplier", number + "-s");
        for (int i = 0; i < 30; ++i)
            made->SetAttrValUTF8("Nomenclature", "step " + std::to_string(i));
        id.assign(id.size(), 'x');
        number.assign(number.size(), 'x');
    }
    const std::string number = "B" + std::string(40, '7');
    EXPECT_EQ(made->GetPrefixedId(), "ID5000077");
    EXPECT_EQ(made->GetAttrVal("x-id"), "ID5000077");
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("id5000077"), made);
    EXPECT_EQ(made->GetAttrVal("Partnumber"), number);
    EXPECT_EQ(made->GetAttrVal("Nomenclature"), "step 29");
    EXPECT_EQ(scanned->GetAttrVal("Supplier"), number + "-s");

    std::unique_ptr<OrvQLNEntity> copy = made->MakeWorkingCopy();
    OrvQLNTestState::ResetFile();
    EXPECT_EQ(copy->GetId(), "5000077");
    EXPECT_EQ(copy->GetAttrVal("Partnumber"), number);
    EXPECT_EQ(copy->GetAttrVal("Nomenclature"), "step 29");
}

// An entity the file makes in its blocks takes more attributes than it was
// made with room for, and goes with the file; a working copy outlives it.
TEST_F(OrvQLNFileTest, MadeEntitiesGrowPastTheirRoomAndGoWithTheFile)
{
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    OrvQLNEntity* made = file->MakeEntity("J0prtver", ORV_QLN_SOURCE_INTERNAL, 2);
    made->SetArtificialIDs();
    OrvQLNEntity::AttrKey nomenclature("Nomenclature");
    made->SetAttrVal(nomenclature, "first", ORV_QLN_ATTR_ENCODING_UTF8, false);
    for (int i = 0; i < 20; ++i)
        made->SetAttrValUTF8("Extra" + std::to_string(i), "value " + std::to_string(i));
    made->SetAttrVal(nomenclature, "second", ORV_QLN_ATTR_ENCODING_UTF8, false);
    const std::string id = made->GetPrefixedId();
    EXPECT_EQ(made->GetSource(), ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(made->GetAttrVal("Obid"), "#" + made->GetId());
    EXPECT_EQ(made->GetAttrVal("Extra0"), "value 0");
    EXPECT_EQ(made->GetAttrVal("Extra19"), "value 19");
    EXPECT_EQ(made->GetAttrVal("Nomenclature"), "second");
    EXPECT_EQ(made->GetAttrPosition("Nomenclature"), 2);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(id), made);

    std::unique_ptr<OrvQLNEntity> copy = made->MakeWorkingCopy();
    OrvQLNTestState::ResetFile();
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId(id), nullptr);
    EXPECT_EQ(copy->GetAttrVal("Extra19"), "value 19");
    EXPECT_EQ(copy->GetAttrVal("Nomenclature"), "second");
}

// A process that reads file after file keeps the ids of none it left.
TEST_F(OrvQLNFileTest, IdsGoWithTheLastEntity)
{
    Scan(kHead + std::string(kEntities) + kTail);
    EXPECT_GT(OrvQLNIdTable::Size(), 0u);
    ResetModel();
    EXPECT_EQ(OrvQLNIdTable::Size(), 0u);
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail);
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID102"), file->GetEntities()[1]);
    EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId("id101"), file->GetEntities()[0]);
}

// An id given twice: the same entity again (two exports joined), in whatever
// layout, stays in the file (a patch writes both) and the later copy answers
// for the id; another entity under the id ends the run before anything is
// read into the structure, naming the id and both places.
TEST_F(OrvQLNFileTest, AnIdGivenTwiceIsOneEntityOrEndsTheRun)
{
    const std::string version = "<J0prtver x-id=\"ID102\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"A100\"\n"
                                "  Nomenclature=\"A &amp; B &lt;C&gt;\"\n/>\n";
    const struct
    {
        const char* what;
        std::string again;
        bool same;
    } cases[] = {
        {"byte for byte", version, true},
        {"on one line",
         "<J0prtver x-id=\"id102\" Class=\"j0PrtVer\" Nomenclature=\"A &amp; B &lt;C&gt;\" Partnumber=\"A100\"/>\n",
         true},
        {"another value", OrvStringTools::ReplaceSubString(version, "A100", "A101"), false},
        {"one attribute more", OrvStringTools::ReplaceSubString(version, "/>", "  Revision=\"B\"\n/>"), false},
        {"a relation under the id",
         "<Itemrev x-id=\"ID102\"\n  Class=\"ItemRev\"\n  Left-r=\"ID101\"\n  Right-r=\"ID101\"\n/>\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string input = kHead + std::string(kEntities) + c.again + kTail;
        const std::string lastLine = std::to_string(25 + std::count(c.again.begin(), c.again.end(), '\n'));
        const std::string places = "lines 14 to 18 and " + (lastLine == "26" ? "line 26" : "lines 26 to " + lastLine);
        if (!c.same)
        {
            EXPECT_ABORT(Scan(input), "QLN entity id >102< is given twice, differently in " + places +
                                          " of the qln file >" + mDir / "in.qln" + "<: nothing is changed");
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
            continue;
        }
        OrvQLNFile* file = Scan(input);
        ASSERT_EQ(file->GetEntities().size(), 4u);
        EXPECT_TRUE(Logged("QLN entity id >102< is given twice, the same in " + places + ": it counts once")) << Log();
        // Named once: not by the grid as well.
        EXPECT_FALSE(Logged("the later entity answers for it")) << Log();
        const std::vector<OrvQLNEntity*> entities = file->GetEntities();
        EXPECT_TRUE(file->IsGivenAgain(entities[1]));
        EXPECT_FALSE(file->IsGivenAgain(entities[3]));
        EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID102"), entities[3]);
        EXPECT_EQ(OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId("ID102"), entities[3]);
    }
}

TEST_F(OrvQLNFileTest, ChangeRewritesOnlyThatEntity)
{
    const std::string input = kHead + std::string(kEntities) + kTail;
    OrvQLNFile* file = Scan(input, "out.qln");
    file->GetEntityAtLine(14, 1)->SetAttrVal("Nomenclature", "New", ORV_QLN_ATTR_ENCODING_UTF8);
    file->WriteOutFile();
    EXPECT_EQ(ReadFile(mPath), input) << "input touched";
    std::istringstream before(input);
    std::istringstream after(ReadFile(mDir / "out.qln"));
    std::string a;
    std::string b;
    std::vector<int> changed;
    for (int n = 1; std::getline(before, a) && std::getline(after, b); ++n)
    {
        if (a != b)
            changed.push_back(n);
    }
    EXPECT_EQ(changed, (std::vector<int>{6, 17}));
    EXPECT_NE(ReadFile(mDir / "out.qln").find("  Nomenclature=\"New\"\n"), std::string::npos);
}

TEST_F(OrvQLNFileTest, EntityForms)
{
    struct Case
    {
        const char* body;
        size_t entities;
        int startLine;
        int endLine;
        const char* attr;
        const char* value;
    };
    const Case cases[] = {
        {"<J0prtmst x-id=\"ID7\" A=\"1\"/>\n", 1, 11, 11, "A", "1"},
        {"<J0prtmst x-id=\"ID7\"\n  A=\"1\"\n/>\n", 1, 11, 13, "A", "1"},
        {"<J0prtmst x-id=\"ID7\"\n  A=\"1\">\n</J0prtmst>\n", 1, 11, 13, "A", "1"},
        {"<J0prtmst x-id=\"ID7\" A=\"1\"></J0prtmst>\n", 1, 11, 11, "A", "1"},
        {"<J0prtmst x-id=\"ID7\"\n  A = \"1\"\n/>\n", 1, 11, 13, "A", ""},
        {"<J0prtmst x-id=\"ID7\" A=\"a b=c>d\"/>\n", 1, 11, 11, "A", "a b=c>d"},
        // A stray end form after the entity does not hand it on again.
        {"<J0prtmst x-id=\"ID7\" A=\"1\"/>\n<Unknown x=\"1\"/>\n</osb:ctn>\n", 1, 11, 11, "A", "1"},
        // Two starts without an end: only the second becomes an entity.
        {"<J0prtmst x-id=\"ID6\"\n<J0prtmst x-id=\"ID7\" A=\"1\"/>\n", 1, 12, 12, "A", "1"},
    };
    for (const Case& c : cases)
    {
        OrvQLNFile* file = Scan(kHead + std::string(c.body) + kTail);
        ASSERT_EQ(file->GetEntities().size(), c.entities) << c.body;
        OrvQLNEntity* entity = file->GetEntities().front();
        EXPECT_EQ(entity->GetPrefixedId(), "ID7") << c.body;
        EXPECT_EQ(file->GetEntityAtLine(c.startLine, 1), entity) << c.body;
        EXPECT_EQ(file->GetEntityAtLine(c.endLine, 0), entity) << c.body;
        EXPECT_EQ(entity->GetOptAttrVal(c.attr), c.value) << c.body;
        EXPECT_EQ(entity->GetAttrCount(), 3) << c.body;
    }
}

// An element whose lines are plain is read where it stands in the file, any
// other is gathered line by line: a carriage return at every line's end forces
// the latter, so each layout read both ways must give the same entities, the
// same values and the same messages.
TEST_F(OrvQLNFileTest, ElementsReadInPlaceReadAsGathered)
{
    const char* const bodies[] = {
        "<J0prtmst x-id=\"ID7\"\n  A=\"1\"\n  B=\"x y\"\n/>\n",
        "<J0prtmst\nx-id=\"ID7\"\nClass=\"j0PrtMst\"\nA=\"1\"\n/>\n",
        // A value over two lines; a line ending in ">"; the last value right before "/>".
        "<J0prtmst x-id=\"ID7\"\n  A=\"one\n   two\"\n  B=\"2\"\n/>\n",
        "<J0prtmst x-id=\"ID7\"\n  A=\"1\">\n  B=\"2\"\n/>\n",
        "<J0prtmst x-id=\"ID7\"\n  A=\"1\"/>\n",
        "<J0prtmst x-id=\"ID7\"\n  A=\"1\" />\n",
        // Names and values parted by line ends, empty and blank lines, tabs.
        "<J0prtmst x-id=\"ID7\"\n  A\n  =\"1\"\n  B=\n\"2\"\n  C\n\n   \n\tD=\"4\"\n/>\n",
        "<J0prtmst x-id=\"ID7\"\n  A=\"a &amp; b\" E=\"\" F=\"<f>\"\n  Notedata=\"n\"\n  "
        "G=\"a value longer than a block of sixteen\" H=\"8\"\n/>\n",
        "<J0prtmst x-id=\"ID7\"\n  A=\"1\">\n</J0prtmst>\n",
        "<Itemrev x-id=\"ID7\"\n  Left-r=\"ID5\"\n  Right-r=\"ID6\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n"
        "<J0prtmst x-id=\"ID5\"\n/>\n",
    };
    auto read = [this](const std::string& body)
    {
        ClearLogs();
        OrvQLNFile* file = Scan(kHead + body + kTail);
        std::ostringstream out;
        for (const OrvQLNEntity* entity : file->GetEntities())
        {
            out << entity->GetAttrCount() << ' ';
            entity->Serialize(out);
        }
        return std::make_pair(out.str(), Log());
    };
    for (const char* body : bodies)
    {
        std::string returns;
        for (const char c : std::string(body))
            returns += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const auto inPlace = read(body);
        const auto gathered = read(returns);
        EXPECT_NE(inPlace.first.find("ID7"), std::string::npos) << body;
        EXPECT_EQ(inPlace.first, gathered.first) << body;
        EXPECT_EQ(inPlace.second, gathered.second) << body;
    }
}

// Two elements in one line range would read as one, later values winning: such
// a file is refused as cut (299) before anything is taken from it.
TEST_F(OrvQLNFileTest, TwoElementsOnALineAreRefusedNotMerged)
{
    const char* const refused[] = {
        "<J0prtmst x-id=\"ID6\"\n  A=\"1\"\n/><J0prtmst x-id=\"ID7\"\n  A=\"2\"\n/>\n",
        "<J0prtmst x-id=\"ID6\" A=\"1\"/> <J0prtmst x-id=\"ID7\" A=\"2\"/>\n",
        "<J0prtmst x-id=\"ID6\" A=\"1\"></J0prtmst><J0prtmst x-id=\"ID7\" A=\"2\"/>\n",
        // The first element is of no registered type: the second is still not lost.
        "<Unknown x=\"1\"/><J0prtmst x-id=\"ID7\" A=\"2\"/>\n",
        "<J0prtmst x-id=\"ID6\"\n  A=\"1\" <!-- note -->\n/>\n",
        // An element start that never ends, then one of no registered type.
        "<J0prtmst x-id=\"ID6\"\n<Unknown A=\"2\"/>\n",
        "<J0prtmst x-id=\"ID6\" A=\"1\">\n<Unknown A=\"2\"/>\n</J0prtmst>\n",
    };
    for (const char* body : refused)
        EXPECT_ABORT(Scan(kHead + std::string(body) + kTail), "holds two elements on line");
    const char* const read[] = {
        "<J0prtmst x-id=\"ID7\" A=\"&lt;J0prtmst x-id=\"/>\n",
        "<J0prtmst x-id=\"ID7\" A=\"<J0prtmst\"/>\n",
        "<!-- <J0prtmst x-id=\"ID6\"/> -->\n<J0prtmst x-id=\"ID7\" A=\"1\"/>\n",
    };
    for (const char* body : read)
    {
        OrvQLNFile* file = Scan(kHead + std::string(body) + kTail);
        ASSERT_EQ(file->GetEntities().size(), 1u) << body;
        EXPECT_EQ(file->GetEntities().front()->GetPrefixedId(), "ID7") << body;
    }
}

TEST_F(OrvQLNFileTest, ValuesRoundTripThroughAFile)
{
    const std::string values[] = {"A&B <1>",    "&lt; as text", "two\nlines",
                                  "  blanks  ", "t\tab",        "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"};
    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_UTF8);
    std::ostringstream body;
    {
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INTERNAL);
        entity.SetId("50", 0);
        for (size_t i = 0; i < std::size(values); ++i)
            entity.SetAttrVal("V" + std::to_string(i), values[i], ORV_QLN_ATTR_ENCODING_UTF8);
        entity.Serialize(body);
    }
    OrvQLNFile* file = Scan(kHead + body.str() + kTail, "in.qln");
    ASSERT_EQ(file->GetEntities().size(), 1u);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(file->GetEntities().front()->GetAttrVal("V" + std::to_string(i)), values[i]);
    file->WriteOutFile();
    const std::string patched = ReadFile(mPath);
    EXPECT_NE(patched.find(body.str()), std::string::npos) << patched;

    // A Latin-1 file is patched back in Latin-1, byte for byte.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<J0prtmst x-id=\"ID7\"\n"
                              "  Class=\"j0PrtMst\"\n  Name=\"caf\xE9\"\n/>\n";
    file = Scan(latin, "latin.qln", "latin.qln");
    EXPECT_EQ(file->GetEntities().front()->GetAttrVal("Name"), "caf\xC3\xA9");
    file->WriteOutFile();
    EXPECT_EQ(ReadFile(mPath), latin);
}

// A file patched without a change keeps its bytes, in either encoding; ids,
// classes and relation ends are converted alike.
TEST_F(OrvQLNFileTest, UnchangedFilesPatchToTheSameBytes)
{
    const std::string note = "<J0note x-id=\"ID900\"\n  Class=\"j0Note\"\n  Notetitle=\"FeatureData for [A]\"\n"
                             "  Notedata=\"a&gt;b&gt;&#xA;c\"\n/>\n";
    struct Case
    {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        // Without the author's note, which a patch marks as its own.
        {"utf8.qln", OrvStringTools::ReplaceSubString(kHead, "File written by", "Written by") + std::string(kEntities) +
                         note + kTail},
        // Bytes that also read as UTF-8 are still Latin-1 letters; an id and the
        // relation end naming it come out in the same bytes.
        {"latin.qln", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<J0prtmst x-id=\"ID7\xC3\xA4\"\n"
                      "  Class=\"j0PrtMst\"\n  Name=\"\xC3\xA4 caf\xE9\"\n/>\n<J0prtver x-id=\"ID8\"\n"
                      "  Class=\"j0PrtVer\"\n/>\n<Itemrev x-id=\"ID9\"\n  Class=\"ItemRev\"\n  Left-r=\"ID7\xC3\xA4\"\n"
                      "  Right-r=\"ID8\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n" +
                          note},
    };
    for (const Case& c : cases)
    {
        OrvQLNFile* file = Scan(c.content, c.name, c.name);
        ASSERT_TRUE(file->HasBeenRead()) << c.name;
        // Three patches in a row: nothing grows from one to the next.
        for (int round = 0; round < 3; ++round)
        {
            OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
            file->WriteOutFile();
            EXPECT_EQ(ReadFile(mPath), c.content) << c.name << " round " << round;
            file = Scan(ReadFile(mPath), c.name, c.name);
        }
    }
    OrvQLNFile* file = Scan(cases[1].content);
    EXPECT_EQ(file->GetEntities().front()->GetAttrVal("Name"), "\xC3\x83\xC2\xA4 caf\xC3\xA9");
    EXPECT_EQ(file->GetEntities().front()->GetId(), "7\xC3\x83\xC2\xA4");
}

// Every ">" of feature data reads alike: written as a reference or as it is,
// and with the title before or after the data (after it, the line feed that
// followed a ">" was taken for the one reading adds and a patch lost it).
// What the patch writes reads back the same.
TEST_F(OrvQLNFileTest, FeatureDataReadsEveryGreaterThanAlike)
{
    const std::string title = "  Notetitle=\"FeatureData for [A]\"\n";
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<J0note x-id=\"ID900\"\n  Class=\"j0Note\"\n";
    for (const char* data : {"a&gt;b&gt;&#xA;c", "a>b&#62;&#xA;c"})
    {
        for (const bool titleFirst : {true, false})
        {
            const std::string notedata = std::string("  Notedata=\"") + data + "\"\n";
            const std::string text = head + (titleFirst ? title + notedata : notedata + title) + "/>\n";
            OrvQLNFile* file = Scan(text, "out.qln");
            EXPECT_EQ(file->GetEntities().front()->GetAttrVal("Notedata"), "a>\nb>\n\nc") << data << titleFirst;
            OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
            file->WriteOutFile();
            file = Scan(ReadFile(mDir / "out.qln"));
            EXPECT_EQ(file->GetEntities().front()->GetAttrVal("Notedata"), "a>\nb>\n\nc") << data << titleFirst;
        }
    }
}

TEST_F(OrvQLNFileTest, OptionNote)
{
    Scan(kHead + std::string(kEntities) + Note("LDH: PerRoot; CCP: No") + kTail);
    EXPECT_EQ(EnumValue("QuorelMMLAnalysis"), "No");
    EXPECT_EQ(EnumValue("QuorelSubAssHandling"), "PerRoot");
    EXPECT_LT(Log().find("OPT(CCP) = >No<"), Log().find("OPT(LDH) = >PerRoot<"));
    EXPECT_TRUE(Logged("MAP(CCP) = >QuorelMMLAnalysis<"));

    // A key outside the map names the option itself; the note sets only
    // options input data may set, whatever the value.
    Scan(kHead + std::string(kEntities) +
         Note("QuorelQlnValidatorFullPath: /bin/evil; TrackTachometerFile: t.txt; CCP: Yes; CPPostfixing: Yes") +
         kTail);
    for (const char* refused : {"QuorelQlnValidatorFullPath", "QuorelTrackTachometerFile"})
    {
        EXPECT_TRUE(Logged(std::string("@@ WARNING!: Option >") + refused +
                           "< cannot be set from the option note of the qln file, setting ignored"))
            << Log();
        EXPECT_EQ(mOptions.GetOption(refused)->GetValue(), "") << refused;
    }
    EXPECT_EQ(EnumValue("QuorelMMLAnalysis"), "Yes");
    EXPECT_EQ(EnumValue("QuorelCPPostfixing"), "Yes");

    // A value given as "Force..." is kept.
    SetOption("QuorelMMLAnalysis", "ForceNo");
    Scan(kHead + std::string(kEntities) + Note("CCP: Yes") + kTail);
    EXPECT_EQ(EnumValue("QuorelMMLAnalysis"), "ForceNo");
    EXPECT_TRUE(Logged("Do NOT switch option QuorelMMLAnalysis as it's specified value >ForceNo< contains 'Force'"));
}

TEST_F(OrvQLNFileTest, OverlongLineIsCutAndFailsTheScan)
{
    const std::string line = "<J0prtmst x-id=\"ID7\" A=\"" + std::string(5000000, 'x') + "\"/>\r\n";
    EXPECT_ABORT(Scan(kHead + line + kTail), "Internal error in OrvQLNFile::Getj0NoteOptions()");
    const std::string& stored = OrvQLNFile::GetInstance()->GetLines()[10];
    EXPECT_EQ(stored.size(), 4194301u);
    EXPECT_EQ(stored.substr(stored.size() - 4), "x\"/>");
    EXPECT_TRUE(Logged("Input line #11 exceeds the maximum length 4194303"));
}

// A file-size limit stands in for a full disk.
TEST_F(OrvQLNFileTest, FailedWriteKeepsTheOriginal)
{
    std::string big = kHead;
    for (int i = 0; i < 200; ++i)
        big += "<!-- " + std::string(100, 'c') + " -->\n";
    big += std::string(kEntities) + kTail;
    OrvQLNFile* file = Scan(big, "in.qln");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool aborted = false;
    try
    {
        file->WriteOutFile();
    }
    catch (const OrvError& error)
    {
        aborted = true;
        EXPECT_NE(error.GetMessage().find("could not be written completely"), std::string::npos);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ReadFile(mPath), big);
    EXPECT_FALSE(std::filesystem::exists(mPath + "_TEMP_FILE_POSTFIX"));
}

// At the end of a run the entities stay in memory instead of being freed one
// by one; a file still writing its output goes the ordinary way, which drops
// the output it never committed.
TEST_F(OrvQLNFileTest, ReleaseAtExitKeepsTheEntitiesOrDropsAnOpenOutput)
{
    OrvQLNFile* file = Scan(std::string(kHead) + kEntities + kTail);
    ASSERT_FALSE(file->GetEntities().empty());
    OrvQLNEntity* scanned = file->GetEntities().front();
    OrvQLNFile::ReleaseAtExit();
    EXPECT_NE(OrvQLNFile::GetInstance(), file);
    EXPECT_TRUE(OrvQLNFile::GetInstance()->GetEntities().empty());
    // Read after the release: the sanitizer build would see a use after free.
    EXPECT_EQ(scanned->GetPrefixedId(), "ID101");

    file = Scan(std::string(kHead) + kEntities + kTail, "out.qln");
    OrvQLNFile::ReleaseAtExit();
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
        EXPECT_EQ(entry.path().filename(), "in.qln");
}
} // namespace

namespace
{
const char* const kFiles121 = "<j0PrtMst x-id=\"ID101\"\n"
                              "  Class=\"j0PrtMst\"\n"
                              "/>\n"
                              "<J0prtver x-id=\"ID102\"\n"
                              "  Class=\"j0PrtVer\"\n"
                              "  Partnumber=\"A100\"\n"
                              "/>\n"
                              "<J0cdiass x-id=\"ID104\"\n"
                              "  Class=\"j0CdiAss\"\n"
                              "  J0masterfileclass=\"j0NXAsm\"\n"
                              "  Relativepath=\"A100.prt\"\n"
                              "/>\n"
                              "<J2pbidti x-id=\"ID105\"\n"
                              "  Class=\"j2PbiDti\"\n"
                              "  Left-r=\"ID102\"\n"
                              "  Right-r=\"ID104\"\n"
                              "  Class1=\"j0PrtVer\"\n"
                              "  Class2=\"j0CdiAss\"\n"
                              "/>\n";

// A relation without its end classes is written without them: the text of a
// missing attribute never reaches a file.
TEST_F(OrvQLNFileTest, MissingEndClassesStayMissing)
{
    const std::string relation = "<Itemrev x-id=\"ID103\"\n  Class=\"ItemRev\"\n  Left-r=\"ID801\"\n"
                                 "  Right-r=\"ID802\"\n/>\n";
    OrvQLNFile* file = Scan(kHead + std::string(kFiles121) + relation + kTail, "out.qln");
    ASSERT_EQ(OrvQLNRunModes::GetQlnFolderWriteMode(), 2);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    const std::string written = ReadFile(mDir / "out.qln");
    EXPECT_EQ(written.find("unknown attrval"), std::string::npos) << written;
    EXPECT_NE(written.find(relation), std::string::npos) << written;
}

TEST_F(OrvQLNFileTest, TwelveOneStyleFileAndAdditionalEntities)
{
    OrvQLNFile* file = Scan(kHead + std::string(kFiles121) + kTail, "out.qln");
    ASSERT_EQ(file->GetEntities().size(), 4u);
    EXPECT_EQ(file->GetEntities().front()->GetType(), "J0prtmst");
    EXPECT_EQ(OrvQLNRunModes::GetQlnFolderReadMode(), 2);
    EXPECT_EQ(OrvQLNRunModes::GetQlnFolderWriteMode(), 2);

    // New entities take ids after every id of the file and follow the last scanned entity.
    const int highest = file->GetHighestEntityId();
    auto first = std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    first->SetAttrVal("x-id", "0", ORV_QLN_ATTR_ENCODING_UTF8);
    first->SetArtificialIDs();
    OrvQLNEntity second("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
    file->AddAddtlEntity(&second);
    EXPECT_EQ(first->GetPrefixedId(), "ID" + std::to_string(highest + 1));
    EXPECT_EQ(first->GetAttrVal("x-id"), std::to_string(highest + 1));
    EXPECT_EQ(first->GetObid(), "#" + std::to_string(highest + 1));
    EXPECT_EQ(second.GetPrefixedId(), "ID" + std::to_string(highest + 2));
    file->AddAddtlEntity(file->GetEntities().front());
    EXPECT_EQ(file->GetAddtlEntities().size(), 1u);

    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    const std::string written = ReadFile(mDir / "out.qln");
    std::string expected = kHead + std::string(kFiles121) + kTail;
    expected.replace(expected.find("j0PrtMst x-id"), 8, "J0prtmst");
    const std::string addtl = "<J0prtmst x-id=\"ID" + std::to_string(highest + 2) +
                              "\"\n  Class=\"j0PrtMst\"\n  Obid=\"#" + std::to_string(highest + 2) + "\"\n/>\n";
    expected.insert(expected.find("</osb:uos>"), addtl);
    const size_t author = expected.find("server") + 6;
    expected.insert(author, written.substr(author, written.find("]", author) + 1 - author));
    EXPECT_EQ(written, expected);
}

// The written file keeps one folder style: its additional entities are
// filtered by the folder write mode.
TEST_F(OrvQLNFileTest, AdditionalEntitiesFollowTheFolderWriteMode)
{
    for (const int mode : {2, 1})
    {
        SCOPED_TRACE(mode);
        OrvQLNFile* file = Scan(kHead + std::string(kFiles121) + kTail, "out.qln");
        OrvQLNRunModes::SetQlnFolderWriteMode(mode);
        std::vector<std::unique_ptr<OrvQLNEntity>> added;
        for (const char* type : {"J0prodoc", "J2attach", "J2pprodc", "J2pbidti", "J0nxprt"})
        {
            added.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INTERNAL));
            file->AddAddtlEntity(added.back().get());
        }
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
        file->WriteOutFile();
        const std::string written = ReadFile(mDir / "out.qln");
        for (const auto& entity : added)
        {
            const bool folderStyle = entity->IsFolderStyleEntity() != 0;
            const bool versionToFile = entity->IsVersionToFileRel() != 0;
            const bool expected = mode == 1 ? !versionToFile : !folderStyle;
            EXPECT_EQ(written.find("x-id=\"" + entity->GetPrefixedId() + "\"") != std::string::npos, expected)
                << entity->GetType();
        }
        OrvQLNEntity::SetSerializationMode(0);
        OrvQLNTestState::ResetFile();
    }
}

TEST_F(OrvQLNFileTest, OldAndTwelveOneStyleFilesDoNotMix)
{
    const std::string oldStyle = "<J0nxprt x-id=\"ID300\"\n  Class=\"j0NXPrt\"\n/>\n";
    try
    {
        Scan(kHead + std::string(kFiles121) + oldStyle + kTail);
        ADD_FAILURE() << "no abort";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("Found a file entity >ID300< which is 'old-style' and one >ID104<"),
                  std::string::npos)
            << error.GetMessage();
    }
}
// The file is kept in one piece and cut into lines: a last line without a
// line feed is a line (written back with one), a carriage return stays with
// its line, and a line the run changed shows in the lines as well.
TEST_F(OrvQLNFileTest, LinesAsReadAndAsChanged)
{
    const std::string input = kHead + std::string(kEntities) + kTail;
    OrvQLNFile* file = Scan(input.substr(0, input.size() - 1), "out.qln");
    ASSERT_EQ(file->GetLines().size(), 28u);
    EXPECT_EQ(file->GetLines()[2], "");
    EXPECT_EQ(file->GetLines().back(), "</iso_10303_28>");
    EXPECT_EQ(file->GetEntityAtLine(25, 0)->GetPrefixedId(), "ID103");
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    file->WriteOutFile();
    const std::string written = ReadFile(mDir / "out.qln");
    EXPECT_EQ(written.substr(written.size() - 16), "</iso_10303_28>\n");
    EXPECT_NE(file->GetLines()[5].find("File written by Quellin server [rewritten (patched) by "), std::string::npos);
    EXPECT_NE(written.find(file->GetLines()[5] + "\n"), std::string::npos);

    std::string crlf;
    for (char c : input)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    file = Scan(crlf);
    EXPECT_EQ(file->GetEntities().size(), 3u);
    EXPECT_EQ(file->GetLines()[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r");
    EXPECT_EQ(file->GetEntityAtLine(14, 1)->GetAttrVal("Nomenclature"), "A & B <C>");
}

// Lines are cut and searched for a later "<" sixteen bytes at a time: every
// length of line around a block, with or without a carriage return, at the
// end of the text with or without a line feed, reads alike.
TEST_F(OrvQLNFileTest, LineEndsAndLaterElementsAtEveryPlaceOfABlock)
{
    struct Case
    {
        const char* lineEnd;
        bool atTextEnd;
    };
    const Case cases[] = {{"\n", false}, {"\r\n", false}, {"", true}, {"\r", true}};
    for (const Case& c : cases)
    {
        // Every place of the line's end and of the later "<" in a block.
        for (size_t pad = 0; pad <= 16; ++pad)
        {
            const std::string value(pad, 'x');
            const std::string what = std::string("pad ") + std::to_string(pad) + " end " +
                                     (c.lineEnd[0] == '\r'   ? "CR"
                                      : c.lineEnd[0] == '\n' ? "LF"
                                                             : "none") +
                                     (c.atTextEnd ? " last" : "");
            SCOPED_TRACE(what);
            const std::string tail = c.atTextEnd ? std::string() : std::string(kTail);
            // Entities on lines 11 and 12, the second line cut by the value's length.
            const std::string body = "<J0prtmst x-id=\"ID6\" A=\"1\"/>\n<J0prtmst x-id=\"ID7\" A=\"" + value +
                                     "\" B=\"a&lt;b\" C=\"<J0prtmst\"/>" + c.lineEnd;
            OrvQLNFile* file = Scan(kHead + body + tail);
            ASSERT_EQ(file->GetEntities().size(), 2u);
            OrvQLNEntity* entity = file->GetEntityAtLine(12, 1);
            ASSERT_NE(entity, nullptr);
            EXPECT_EQ(file->GetEntityAtLine(12, 0), entity);
            EXPECT_EQ(entity->GetPrefixedId(), "ID7");
            EXPECT_EQ(entity->GetOptAttrVal("A"), value);
            EXPECT_EQ(entity->GetOptAttrVal("B"), "a<b");
            EXPECT_EQ(entity->GetOptAttrVal("C"), "<J0prtmst");
            // A second element after the first on one line, wherever it stands.
            const std::string twice = "<J0prtmst x-id=\"ID6\" A=\"1\"/>\n<J0prtmst x-id=\"ID7\" A=\"" + value +
                                      "\"/><J0prtmst x-id=\"ID8\"/>" + c.lineEnd;
            EXPECT_ABORT(Scan(kHead + twice + tail), "holds two elements on line 12:");
        }
    }
}

// The lines that open with "<" are found by searching the text for "<":
// with their numbers, whatever stands before a "<" (blanks across a block of
// sixteen, a value, a tab), however lines end, and as changed once a line
// was changed.
TEST_F(OrvQLNFileTest, LinesOpeningWithLtAreFoundWithTheirNumbers)
{
    struct Line
    {
        std::string text;
        bool opens;
    };
    const std::string blanks(20, ' ');
    const std::vector<Line> body = {{"<J0prtmst x-id=\"ID6\"", true},
                                    {"  Class=\"j0PrtMst\" C=\"<J0prtmst\"", false},
                                    {"  D=\"" + blanks + "<\"", false},
                                    {"/>", false},
                                    {"", false},
                                    {blanks, false},
                                    {blanks + "<J0prtmst x-id=\"ID7\"/>", true},
                                    {"\t<!-- E=\"a<b\" -->", true}};
    // The head's lines but its third (empty) and last, then the body, then the tail.
    std::vector<size_t> expected = {0, 1, 3, 4, 5, 6, 7, 8};
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i].opens)
            expected.push_back(10 + i);
    for (size_t i = 0; i < 3; ++i)
        expected.push_back(10 + body.size() + i);
    for (const char* end : {"\n", "\r\n"})
    {
        for (const bool lastFeed : {true, false})
        {
            SCOPED_TRACE(std::string(end[0] == '\r' ? "CRLF" : "LF") + (lastFeed ? "" : ", no last feed"));
            std::string text = kHead;
            for (const Line& line : body)
                text += line.text + "\n";
            text += kTail;
            std::string input;
            for (const char c : text)
                input += c == '\n' ? std::string(end) : std::string(1, c);
            if (!lastFeed)
                input.resize(input.size() - std::strlen(end));
            OrvQLNFile* file = Scan(input);
            std::vector<size_t> found;
            file->ForEachLtLine(
                [&](std::string_view line, size_t index)
                {
                    EXPECT_EQ(line, file->GetLine(index));
                    found.push_back(index);
                });
            EXPECT_EQ(found, expected);
        }
    }
    // A changed line counts as changed: the note gets its mark, the lines stay.
    OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail, "out.qln");
    file->AdjustAuthorship();
    std::vector<std::string> lines;
    file->ForEachLtLine([&](std::string_view line, size_t) { lines.emplace_back(line); });
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NE(lines[4].find("File written by Quellin server [rewritten (patched) by "), std::string::npos);
    EXPECT_EQ(lines.size(), 8u + 3u + 3u);
}

// Lines are found in the text when asked for: any line, in any order, is
// the line as read, and messages name lines far into the file rightly.
TEST_F(OrvQLNFileTest, LinesFarIntoTheFileKeepTheirNumbers)
{
    // Entities on lines 11 to 190, three lines each.
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "<J0prtmst x-id=\"ID" + std::to_string(1000 + i) + "\"\n  Class=\"j0PrtMst\"\n/>\n";
    const std::string input = kHead + body + kTail;
    std::vector<std::string> expected;
    for (size_t start = 0; start < input.size();)
    {
        const size_t end = input.find('\n', start);
        expected.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    OrvQLNFile* file = Scan(input);
    ASSERT_EQ(file->GetLineCount(), expected.size());
    for (const size_t index : {150u, 3u, 149u, 151u, 64u, 63u, 0u, 127u, 128u, 192u, 130u, 129u})
        EXPECT_EQ(file->GetLine(index), expected[index]) << index;
    EXPECT_EQ(file->GetLine(expected.size()), "");
    EXPECT_EQ(file->GetEntityAtLine(161, 1)->GetPrefixedId(), "ID1050");
    EXPECT_EQ(file->GetEntityAtLine(190, 0)->GetPrefixedId(), "ID1059");

    EXPECT_ABORT(Scan(kHead + body + "<J0prtmst x-id=\"ID6\" A=\"1\"/> <J0prtmst x-id=\"ID7\" A=\"2\"/>\n" + kTail),
                 "holds two elements on line 191:");
    const std::string line = "<J0prtmst x-id=\"ID7\" A=\"" + std::string(5000000, 'x') + "\"/>\n";
    EXPECT_ABORT(Scan(kHead + body + line + kTail), "Internal error in OrvQLNFile::Getj0NoteOptions()");
    EXPECT_TRUE(Logged("Input line #191 exceeds the maximum length 4194303"));
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetLine(190).size(), 4194302u);
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetLine(191), "</osb:uos>");
}

} // namespace

TEST_F(OrvQLNFileTest, PatchedFileIsValidatedOnlyWhenAsked)
{
    static std::vector<std::string> validated;
    const struct
    {
        const char* value;
        size_t calls;
    } cases[] = {{"None", 0}, {"XfileOut", 0}, {"QlnPatch", 1}, {"All", 1}};
    for (const auto& c : cases)
    {
        validated.clear();
        SetOption("QuorelQlnValidation", c.value);
        OrvQLNFile* file = Scan(kHead + std::string(kEntities) + kTail, "out.qln");
        OrvQLNFile::DriverHooks hooks;
        hooks.mapOptName = MapKey;
        hooks.validate = [](const std::string& path) { validated.push_back(path); };
        OrvQLNFile::InstallDriverHooks(hooks);
        file->WriteOutFile();
        ASSERT_EQ(validated.size(), c.calls) << c.value;
        if (c.calls != 0)
        {
            EXPECT_EQ(validated[0], mDir / "out.qln");
        }
    }
}

namespace
{
// A file in UTF-16 (with or without its byte-order mark) holds no line the
// scan reads; it is named so, whatever the run (an import or a patch)
// wanted of it. A file the stream cannot read (a folder) ends the run the
// same way, with the reason.
TEST_F(OrvQLNFileTest, AFileInUtf16OrOneThatCannotBeReadIsNamed)
{
    const auto utf16 = [](const std::string& text, bool bigEndian)
    {
        std::string out;
        for (char c : text)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const std::string xml = kHead + std::string(kEntities) + kTail;
    const std::pair<const char*, std::string> cases[] = {{"little-endian, marked", "\xFF\xFE" + utf16(xml, false)},
                                                         {"big-endian, marked", "\xFE\xFF" + utf16(xml, true)},
                                                         {"little-endian", utf16(xml, false)},
                                                         {"big-endian", utf16(xml, true)},
                                                         // as a patch writes it, with its line end
                                                         {"three bytes", std::string("\0\xD0\0", 3)}};
    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_ABORT(Scan(content), "< cannot be read: it is written in UTF-16, save it as UTF-8");
        EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
        OrvLogTestState::ResetQuorel();
    }
    // The same text in a byte encoding reads, with a byte-order mark of UTF-8 too.
    EXPECT_EQ(Scan("\xEF\xBB\xBF" + xml)->GetEntities().size(), Scan(xml)->GetEntities().size());

    ResetModel();
    std::filesystem::create_directories(mDir / "folder.qln");
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->Open(mDir / "folder.qln", "");
    EXPECT_ABORT(file->ScanInFile(), "Input file " + (mDir / "folder.qln") + " cannot be read: it is a folder");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
}
} // namespace
