// Special, default and generic master-data values.

#include <string>
#include <utility>
#include <vector>

#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/TempDir.h"
#include "tests/masterdata/MDTestSupport.h"

namespace
{
// Covers values that OrvMDUtils derives itself: special values worked out from an entity's
// attributes, part numbers with blanks, defaults, attributes left out by class, and folder
// descriptions. Three tests go through Special, which builds an entity, calls GetSpecialValue and
// folds its result code and output into one string to compare. The run mode and the part flag
// decide which rules apply. The matrix test also depends on the shared OrvQLNFile having read a
// file, and the test of defaults must set its option before it initialises the manager.
class OrvMDUtilsValuesTest : public MDTest
{
protected:
    // The special value of the attribute for an entity with the given
    // attributes (none: no entity); "<none>" when there is no special value.
    using Attributes = std::vector<std::pair<const char*, const char*>>;
    std::string Special(const std::string& name, int mode, const Attributes& attributes, int isPart = 1,
                        bool withEntity = true)
    {
        OrvQLNEntity* entity = nullptr;
        if (withEntity)
        {
            // The counter is raised first, so that entities made by repeated calls in one test
            // have different ids.
            entity = Entity("j0PrtVer", std::to_string(++mId));
            for (const auto& [attribute, value] : attributes)
                entity->SetAttrValISO8859(attribute, value);
        }
        // The start value shows whether the function clears its output: when it returns 0, the
        // text must be empty and not "stale".
        std::string value = "stale";
        std::string newName;
        const int result = OrvMDUtils::GetSpecialValue(name, mode, entity, isPart, value, newName);
        // The name comes back unchanged in both outcomes, with a special value and without one.
        EXPECT_EQ(newName, name);
        if (result == 0)
        {
            EXPECT_EQ(value, "");
            return "<none>";
        }
        return value;
    }
    int mId = 0;
};

TEST_F(OrvMDUtilsValuesTest, GenericNames)
{
    // The pseudo prefix is dropped and the rest is written with one capital, so WEIGHT becomes
    // Weight.
    EXPECT_EQ(OrvMDUtils::GetGenericAttrName("NSA::WEIGHT"), "Weight");
    EXPECT_EQ(OrvMDUtils::GetGenericAttrName("j0RevSeq"), "J0revseq");
    OrvQLNTypeUtils::SetQlnification(0);
    // With the setting off, the prefix is recognised only in the spelling "Nsa::", and the case of
    // the remainder is left as it is.
    EXPECT_EQ(OrvMDUtils::GetGenericAttrName("NSA::WEIGHT"), "NSA::WEIGHT");
    EXPECT_EQ(OrvMDUtils::GetGenericAttrName("Nsa::Weight"), "Weight");
    // The setting is static and outlives the test, so it is put back for those that follow.
    OrvQLNTypeUtils::SetQlnification(1);
}

TEST_F(OrvMDUtilsValuesTest, SpecialValuesInTheRepairModes)
{
    const int exportRepair = ORV_QLN_MODE_EXPORT_REPAIR;
    // Revision and sequence are padded to four and three digits: 1 and 2 give "0001.002", while
    // 12345 is not cut. An own j0RevSeq value goes first, and a missing sequence gives "0001.001".
    // A weight of zero, also with a decimal comma, counts as no special value.
    const struct
    {
        const char* name;
        int mode;
        Attributes attributes;
        const char* value;
    } cases[] = {
        // Dates with two- and four-digit years.
        {"j0CPZDate", exportRepair, {{"j0CPZDate", "24-05-31"}}, "31.05.2024"},
        {"j0CPZDate", exportRepair, {{"j0CPZDate", "2024-05-31"}}, "31.05.2024"},
        {"j0CPZDate", exportRepair, {{"j0CPZDate", "1999-12-31"}}, "31.12.1999"},
        {"j0CPZDate", exportRepair, {{"j0CPZDate", "31.05.2024"}}, ""},
        {"j0CPZDate", exportRepair, {{"j0CPZDate", ""}}, ""},
        {"j0CPZDate", exportRepair, {}, "<none>"},
        {"j0RevSeq", exportRepair, {{"Revision", "1"}, {"Sequence", "2"}}, "0001.002"},
        {"j0RevSeq", exportRepair, {{"Revision", "12345"}, {"Sequence", "2"}}, "12345.002"},
        {"j0RevSeq", exportRepair, {{"j0RevSeq", "0003.004"}, {"Revision", "1"}}, "0003.004"},
        {"j0RevSeq", exportRepair, {{"Revision", "1"}}, "0001.001"},
        {"j0RevSeq", ORV_QLN_MODE_IMPORT_REPAIR, {{"Revision", "1"}, {"Sequence", "2"}}, "<none>"},
        {"Weight", exportRepair, {{"j0WeightReal", "0,0"}}, "<none>"},
        {"Weight", exportRepair, {{"j0WeightReal", "12.5"}}, "12.5"},
        {"Weight", exportRepair, {}, "<none>"},
        {"j0ESDCode", exportRepair, {{"j0ESDCode", "+"}}, "J"},
        {"j0ESDCode", exportRepair, {{"j0ESDCode", "1"}}, "J"},
        {"j0ESDCode", exportRepair, {{"j0ESDCode", "-"}}, ""},
        {"j0ESDCode", exportRepair, {{"j0ESDCode", "X"}}, "<none>"},
        {"j0ESDCode", exportRepair, {}, ""},
        {"NSA::ESDCode", exportRepair, {{"j0ESDCode", "+"}}, "<none>"}, // its generic name is another
        {"j0ZGSNumber", 0, {{"j0ZGSNumber", "0123"}}, "123"},
        {"j0ZGSNumber", 0, {{"j0ZGSNumber", "123"}}, "<none>"},
        {"j0ZGSNumber", 0, {{"j0ZGSNumber", "01234"}}, "<none>"},
        {"Lifecyclestate", ORV_QLN_MODE_IMPORT_REPAIR, {}, "Modified"},
        {"Lifecyclestate", exportRepair, {}, "<none>"},
        {"CAD", exportRepair, {}, "G"},
        {"NSA::HasMasterData", exportRepair, {}, "+"},
        {"Partnumber", ORV_QLN_MODE_IMPORT_CREATE, {{"Partnumber", "A1234567890"}}, "A 123 456 78 90"},
        // No part number: no special value, and never the entity's placeholder.
        {"Partnumber", exportRepair, {}, "<none>"},
        {"Nomenclature", exportRepair, {{"Nomenclature", "N"}}, "<none>"},
    };
    // For j0ESDCode, "+" and "1" become "J", "-" or a missing attribute gives an empty value, and
    // other text such as "X" gives none. For j0ZGSNumber, a leading zero is dropped from the
    // four-character "0123", but "01234" is left alone.
    for (const auto& c : cases)
        EXPECT_EQ(Special(c.name, c.mode, c.attributes), c.value) << c.name << " " << c.mode;
    // Only the date already written with dots is reported; the empty one gives an empty value
    // silently.
    EXPECT_EQ(CountLogged("unexpected value : j0CPZDate = >31.05.2024<"), 1u);
    // The one case behind this has a revision but neither a sequence nor an own j0RevSeq value.
    EXPECT_EQ(CountLogged("Cannot inquire Revision/Sequence string from qln entity"), 1u);
}

TEST_F(OrvMDUtilsValuesTest, EntityAndPartRulesOfSpecialValues)
{
    const int exportRepair = ORV_QLN_MODE_EXPORT_REPAIR;
    // The weight is read from the entity, so a null entity gives no value and logs an error.
    EXPECT_EQ(Special("Weight", exportRepair, {}, 1, false), "<none>");
    EXPECT_TRUE(Logged("Internal error in OrvMDUtils::GetSpecialValue, cannot handle Weight"));
    // The same attributes give "31.05.2024" and "J" when the part flag is 1; with 0 these two
    // rules do not apply.
    EXPECT_EQ(Special("j0CPZDate", exportRepair, {{"j0CPZDate", "24-05-31"}}, 0), "<none>");
    EXPECT_EQ(Special("j0ESDCode", exportRepair, {{"j0ESDCode", "+"}}, 0), "<none>");
    EXPECT_EQ(Special("Partnumber", exportRepair, {}, 1, false), "<none>");
    std::string value;
    std::string newName;
    OrvMDUtils::GetSpecialValue("EDCode", exportRepair, nullptr, 1, value, newName);
    // This value needs no entity. It has the shape of a time stamp, YYYY-MM-DD hh:mm:ss, and only
    // its length and some separators are compared. The size is asserted first because the indexing
    // below relies on it.
    ASSERT_EQ(value.size(), 19u);
    EXPECT_EQ(value[4], '-');
    EXPECT_EQ(value[10], ' ');
    EXPECT_EQ(value[13], ':');
}

TEST_F(OrvMDUtilsValuesTest, BlankedPartNumbers)
{
    // After one to three letters, ten or eleven digits are grouped as three, three, two and the
    // rest: AB12345678901 ends in "78 901". Twelve digits are left unchanged. Trailing blanks are
    // removed, a leading one is kept.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"A1234567890", "A 123 456 78 90"},
        {"AB12345678901", "AB 123 456 78 901"},
        {"ABC1234567890", "ABC 123 456 78 90"},
        {"A123456789012", "A123456789012"},
        {"A 123 456 78 90  ", "A 123 456 78 90"},
        {" AB", " AB"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvMDUtils::GetBlankedPartNum(c.in), c.out) << c.in;
}

TEST_F(OrvMDUtilsValuesTest, StandardsMatrixFromTheListOfTheReadFile)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    // This has to run before the scan below, since it expects the file to be unread.
    EXPECT_EQ(Special("j0StandardsMatrix", ORV_QLN_MODE_EXPORT_REPAIR, {{"j0StandardsMatrix-r", "ID10"}}), "<none>");
    EXPECT_TRUE(Logged("Internal error in OrvMDUtils::GetSpecialValue, qln file has not been read"));
    // An empty file read, then the list and its rows as if they came from it.
    TempDir dir;
    const std::string path = dir.Write("in.qln", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                 "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
                                                 "<express_data id=\"DS1\">\n<osb:uos\n  c=\"\">\n"
                                                 "</osb:uos>\n</express_data>\n</iso_10303_28>\n");
    file->Open(path, "");
    file->ScanInFile();
    ASSERT_EQ(file->HasBeenRead(), 1);
    // Builds one row entity whose number and title differ per call, while suffix and item number
    // stay fixed. The file takes ownership of it.
    const auto row = [file](const std::string& id, const std::string& number)
    {
        auto entity = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify("j0PrtVer"), ORV_QLN_SOURCE_INFILE);
        entity->SetId(id, 0);
        entity->SetAttrValISO8859("j0CSStdNumber", number);
        entity->SetAttrValISO8859("j0CSStdTitle", "T" + number);
        entity->SetAttrValISO8859("j0StdSuffix", "S");
        entity->SetAttrValISO8859("j0CSStdItemNum", "I");
        return file->AppendEntity(std::move(entity));
    };
    auto list = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify("j0PrtVer"), ORV_QLN_SOURCE_INFILE);
    list->SetId("10", 0);
    // The numbered attributes hold the references to the rows, made of "ID" and the row's id. The
    // rows may be appended later, because the references are followed only when the value is asked
    // for.
    list->SetAttrValISO8859("1", "ID11");
    list->SetAttrValISO8859("2", "ID12");
    file->AppendEntity(std::move(list));
    row("11", "N1");
    row("12", "N2");

    const int mode = ORV_QLN_MODE_EXPORT_REPAIR;
    // The reference ID10 leads to the list, and its attributes 1 and 2 lead to rows 11 and 12.
    // Each row becomes one line of four cells: number, title, suffix and item number.
    EXPECT_EQ(Special("j0StandardsMatrix", mode, {{"j0StandardsMatrix-r", "ID10"}}), "N1\tTN1\tS\tI\nN2\tTN2\tS\tI");
    EXPECT_EQ(Special("j0StandardsMatrix", mode, {}), "<none>");
    EXPECT_EQ(Special("j0StandardsMatrix", mode, {{"j0StandardsMatrix-r", "ID99"}}), "<none>");
    EXPECT_TRUE(Logged("cannot get input entity with ID ID99"));
}

TEST_F(OrvMDUtilsValuesTest, OmittedAttributesByClass)
{
    const struct
    {
        const char* name;
        const char* cls;
        int omitted;
    } cases[] = {
        {"J0nominalsize", "j0PrtVer", 1}, {"J0nominalsize", "j0RawPrt", 0}, {"J0strength", "j0Trami", 0},
        {"J0strength", "j0PrdFac", 0},    {"J0strength", "j0PrtVer", 1},    {"J0respdomain", "j0PrtVer", 0},
        {"J0respdomain", "j0RawPrt", 1},  {"Partnumber", "j0PrtVer", 0},
    };
    int id = 0;
    // The answer depends on both name and class: J0nominalsize is left out for j0PrtVer but kept
    // for j0RawPrt, and J0respdomain is the other way round.
    for (const auto& c : cases)
        EXPECT_EQ(OrvMDUtils::OmitSpecialAttr(c.name, Entity(c.cls, std::to_string(++id), "j0PrtVer")), c.omitted)
            << c.name << " " << c.cls;
    EXPECT_EQ(OrvMDUtils::OmitSpecialAttr("J0nominalsize", nullptr), 0);
    SetTestSwitch("DontOmitSpecialAttrs");
    // The same name and class gave 1 in the table above, so the 0 comes from the switch.
    EXPECT_EQ(OrvMDUtils::OmitSpecialAttr("J0nominalsize", Entity("j0PrtVer", "99")), 0);
}

TEST_F(OrvMDUtilsValuesTest, DefaultValuesAndFolderDescriptions)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    // The option holds a pair of name and default value. It is set before Initialize, so that the
    // manager can take it up.
    SetOption("QuorelMDSynchAttrsPartDefVals", "(NSA::Mirror,none)");
    OrvMDManager::Initialize();
    EXPECT_EQ(OrvMDUtils::GetDefaultValueAsStr("j0CertRel"), "-");
    EXPECT_EQ(OrvMDUtils::GetDefaultValueAsStr("NSA::HasMasterData"), "-");
    // The default was given for NSA::Mirror and is found by the name without the prefix.
    EXPECT_EQ(OrvMDUtils::GetDefaultValueAsStr("Mirror"), "none");
    EXPECT_EQ(OrvMDUtils::GetDefaultValueAsStr("Nothing"), "");
    EXPECT_EQ(OrvMDUtils::GetDefaultValueAsStr("Nothing"), "");
    // A failed lookup returns an empty string and warns on each call, so asking twice gives two
    // messages.
    EXPECT_EQ(CountLogged("Cannot find default value for MD attribute >Nothing< (Nothing)"), 2u);

    EXPECT_EQ(OrvMDUtils::GetFolderDescription(0, "A1", ""), "Primary Quellin Folder for A1");
    // This placeholder text is treated like an empty nomenclature, so the description is built
    // from the part number. A real nomenclature, as below, is returned as it is.
    EXPECT_EQ(OrvMDUtils::GetFolderDescription(1, "A1", "x unknown nomenclature for broken instance"),
              "Secondary Quellin Folder for A1");
    EXPECT_EQ(OrvMDUtils::GetFolderDescription(1, "A1", "Gear"), "Gear");
}
} // namespace
