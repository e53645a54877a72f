/*
 * Pins the content of the built-in option table: rows per type, their spread over groups, and the
 * exact texts and masks of selected rows. A test constructs its own OrvOptionListImpl, which holds
 * the table's options as soon as it exists, then walks it or looks options up by name. The
 * LogCapture is created before the list so that output from loading is caught too. The last test
 * adds records to an already filled list through OrvOptionListData to check when a table is
 * skipped.
 */
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionListData.h"
#include "options/OrvOptionMS.h"
#include "options/OrvOptionS.h"
#include "base/strings/OrvOptionTable.h"

namespace
{

std::string Upper(std::string text)
{
    // toupper is only defined for unsigned char values and EOF, so a negative char must be
    // converted first.
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST(OrvOptionTableTest, CountsPerTypeAndGroups)
{
    // The six counts add up to 130 + 79 + 66 + 22 + 1 + 1 = 299, the number of options the walk
    // below must meet.
    EXPECT_EQ(OrvOptionTable::SCount, 130u);
    EXPECT_EQ(OrvOptionTable::ECount, 79u);
    EXPECT_EQ(OrvOptionTable::BCount, 66u);
    EXPECT_EQ(OrvOptionTable::ICount, 22u);
    EXPECT_EQ(OrvOptionTable::RCount, 1u);
    EXPECT_EQ(OrvOptionTable::MSCount, 1u);

    LogCapture log;
    OrvOptionListImpl list;
    std::map<int, int> perType;
    std::map<int, int> perGroup;
    std::set<std::string> upperNames;
    int count = 0;
    for (OrvOption* option = list.GetFirstOption(); option != nullptr; option = list.GetNextOption())
    {
        ++count;
        ++perType[option->GetType()];
        ++perGroup[option->GetGroup()];
        std::string name = option->GetName();
        // An option can be looked up without its Quorel prefix, so names must stay distinct once
        // the prefix is added and case is ignored: ZipTool beside QuorelZipTool would give
        // QUORELZIPTOOL twice and fail.
        std::string prefixed = name.rfind("Quorel", 0) == 0 ? name : "Quorel" + name;
        EXPECT_TRUE(upperNames.insert(Upper(prefixed)).second) << name;
        EXPECT_EQ(option->IsOptional(), name != "InFile" && name != "OutFormat") << name;
        EXPECT_FALSE(option->IsSet()) << name;
        EXPECT_GE(option->GetPosition(), 0) << name;
    }
    EXPECT_EQ(count, 299);
    // Keys are the GetType codes and must agree with the counts above: 1 is bool, 2 enumeration, 3
    // integer, 4 multi-string, 5 real, 6 string. Colour options, code 7, do not occur in the
    // table.
    EXPECT_EQ(perType, (std::map<int, int>{{1, 66}, {2, 79}, {3, 22}, {4, 1}, {5, 1}, {6, 130}}));
    EXPECT_EQ(perGroup, (std::map<int, int>{{1, 7}, {2, 19}, {5, 2}, {6, 31}, {7, 2}, {9, 238}}));
    EXPECT_EQ(list.GetMaxGroup(), 9);
    EXPECT_EQ(log.Console(), ""); // loading writes nothing
}

TEST(OrvOptionTableTest, DefaultsKeepTheirExactText)
{
    LogCapture log;
    OrvOptionListImpl list;
    struct Case
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"QuorelJtMirrorMakerOptions", " "},
        {"QuorelMDStringSep", ":"},
        {"QuorelCritDrawCountRepair", "5"},
        {"QuorelBrokenLinkPrefix", "OBSOLETE ELEMENT "},
        {"QuorelDummyPartPrefix", "DUMMY ELEMENT "},
        {"QuorelQlnValidatorOptions", " -run start_event MAIN RUN "},
        {"QuorelMetaDataEmptyExit", "PARTNUMBER: <basename>; NOMENCLATURE: <component>; REVISION: <component>; "},
        {"QuorelOmitAttrSynch", "NX_MaterialMissingAssignments; NX_MaterialMultipleAssigned; "},
        {"QuorelInvalidPNChars", R"(/\!:*)"},
        {"QuorelJtMirrorMakerRelPath", "JtMirrorMaker/x64/jtmirror"},
        {"QuorelQlnValidatorRelPath", "../quellin2pdm"},
        {"QuorelGenericTestSwitch", ">void<"},
        {"InFile", "test.stp"},
        {"JtPartParameters", ""},
        {"QuorelStopBeforeSubProc", "-1"},
        {"QuorelSubProcMTRangeMax", "100"},
        {"QuorelSendDrawings", "No"},
        {"OutFormat", "CATIA"},
        {"AllowDuplLinks", "Yes"},
        {"QuorelQlnExport", "No"},
        {"Transparency", "1.000000"},
    };
    // Values are compared as text whatever the option's type, so a real default shows six decimals
    // and a trailing blank counts as part of the value.
    for (const Case& c : cases)
        EXPECT_EQ(list.GetOption(c.name)->GetValue(), c.value) << c.name;

    EXPECT_EQ(list.GetOption("QuorelAsmBinaryString")->GetDescription(), "Binary ASM string ");
    EXPECT_EQ(list.GetOption("QuorelAddSuppressedLinks")->GetDescription(), "Add suppressed comps ");
    ASSERT_TRUE(list.HasOption("QuorelComplexProductSpecTypes"));
    EXPECT_EQ(list.GetOption("QuorelComplexProductSpecTypes")->GetShortName(), "qucpst");
    EXPECT_EQ(list.GetOption("QuorelComplexProductSpecTypes")->GetDescription(), "complexing spec types");
    EXPECT_EQ(static_cast<OrvOptionE*>(list.GetOption("QuorelSendDrawings"))->GetValidValuesText(),
              ">Yes< >yes< >No< >no< >ViaViewLinksForPartDrawings< >ViaViewLinks<");
    EXPECT_EQ(list.GetOption("QuorelBinaryAnalysis")->GetMask(), 0x0800FFFFu);
    EXPECT_EQ(list.GetOption("InvisMap")->GetMask(), 0xFFFF0004u);
    EXPECT_FALSE(list.GetOption("QuorelVerbosity")->IsQuiet());
    EXPECT_TRUE(list.GetOption("QuorelGenericTestSwitch")->IsQuiet());

    // Windows temp defaults live in the system temp folder.
    std::string tacho = list.GetOption("QuorelWriteTachometerFile")->GetValue();
    // The suffix is 15 characters long. A shorter value would make the index wrap round and substr
    // throw, which also fails the test.
    EXPECT_EQ(tacho.substr(tacho.size() - 15), "/tachometer.txt");
    EXPECT_EQ(tacho.find('\\'), std::string::npos);
}

TEST(OrvOptionTableTest, TableNamedNoneContributesNothing)
{
    LogCapture log;
    OrvOptionListImpl list;
    static const OrvOptionRecordS none[] = {{{"None", "", "", true, true, 0}, "", 1, 0},
                                            {{"Extra", "ex", "", true, true, 0}, "", 1, 0}};
    static const OrvOptionRecordI ints[] = {{{"ExtraInt", "exi", "", true, true, 0}, 3, 4, 0}};
    OrvOptionListData data(&list);
    // The first row is named None, so the whole array is dropped, the ordinary row Extra included.
    data.LoadS(none, 2);
    // Uses the same loader after the skipped table, which shows that the skip does not outlast
    // that one call.
    data.LoadI(ints, 1);
    EXPECT_FALSE(list.HasOption("None"));
    EXPECT_FALSE(list.HasOption("Extra"));
    ASSERT_TRUE(list.HasOption("ExtraInt"));
    EXPECT_EQ(static_cast<OrvOptionI*>(list.GetOption("ExtraInt"))->GetIntValue(), 3);
}
