/*
 * Feeds small mapping texts to OrvQLNMappingUtils and checks the entities, item lists and messages
 * that result, then checks how OrvQLNMappingUtilsSpec picks a master class for a part number. A
 * test first fills the map, with ReadMapping or ScanEntityLine, and then queries it by hash value
 * and access code or by part number. Map, options, switches and run modes are reached through
 * static calls, so the order of steps inside a test matters: a later mapping, switch or submode
 * changes what the same query answers.
 */
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/qln/QlnTestSupport.h"

namespace
{

// Entity 10 is walked before entity 9 (hash values sort byte-wise).
const char* const kMapping = "ISO-10303-21;\n"
                             "HEADER;\n"
                             "FILE_DESCRIPTION(('Quorel mapping configuration'),'2;1');\n"
                             "ENDSEC;\n"
                             "DATA;\n"
                             "#10=PART_INFO('MasterA','VersionA','s1',$,10,('A*','AB*'));\r\n"
                             "#9=PART_INFO('MasterB','VersionB','s2',$,10,\n"
                             "  ('AB1*'));\n"
                             "#20=FILE_INFO('j0MyFile');\n"
                             "#30=FOLDER_INFO('j0ProDoc');\n"
                             "#40=ASSMSTRC_INFO('j2MyStrc',(('VersionA','MasterA'),('VersionB','MasterA')));\n"
                             "#41 = FILE_INFO('j0Ignored');\n"
                             "ENDSEC;\n"
                             "END-ISO-10303-21;\n";

class OrvQLNMappingUtilsTest : public QlnTest
{
};

// Takes only the top level: a nested list is not descended into but shows up as its placeholder
// text, "<aggregated item : ...>".
std::vector<std::string> Texts(const OrvQLNMapItemList& items)
{
    std::vector<std::string> texts;
    for (const OrvQLNMapItem& item : items)
        texts.push_back(item.text);
    return texts;
}

TEST_F(OrvQLNMappingUtilsTest, ScansEntitiesOverLinesAndKeepsHashOrder)
{
    ReadMapping(kMapping);
    const auto& map = OrvQLNMappingUtils::GetMap();
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    // Blanks around '=' make the type name unknown: that entity is ignored.
    EXPECT_EQ(keys, (std::vector<std::string>{"10", "20", "30", "40", "9"}));
    EXPECT_EQ(map.at("9").type, ORV_QLN_MAP_PART_INFO);
    // Entity 9 is split over two lines in the text; the line break and the blanks before ('AB1*')
    // must not show up in its last item.
    EXPECT_EQ(Texts(map.at("9").items),
              (std::vector<std::string>{"'MasterB'", "'VersionB'", "'s2'", "$", "10", "<aggregated item : ('AB1*')>"}));
    EXPECT_EQ(OrvQLNMappingUtils::GetMappingRevision(), 99);
    EXPECT_TRUE(Logged("Start    scanning mapping configuration file "));
}

TEST_F(OrvQLNMappingUtilsTest, ItemListsSplitAtTheirOwnCommas)
{
    // A comma splits only outside quotes and inner parentheses, and a bracket inside quotes closes
    // nothing, as ('a)b') shows. Blanks around an item are dropped, while a doubled quote stays
    // doubled. An empty pair of brackets gives no item at all, but an empty place between commas
    // gives an empty item, so that in (#12,,3) the 3 keeps position 3.
    struct Case
    {
        const char* line;
        std::vector<std::string> items;
    } cases[] = {
        {"('a',.T.,$,('b','c'),12)", {"'a'", ".T.", "$", "<aggregated item : ('b','c')>", "12"}},
        {"(5,6)", {"5", "6"}},
        {"('a' ,'b')", {"'a'", "'b'"}},
        {"( 'a', 'b'  )", {"'a'", "'b'"}},
        {"('a,b','c')", {"'a,b'", "'c'"}},
        {"('it''s')", {"'it''s'"}},
        {"(('a)b'))", {"<aggregated item : ('a)b')>"}},
        {"(x)", {"x"}},
        {"()", {}},
        {"(#12,,3)", {"#12", "", "3"}},
    };
    for (const Case& c : cases)
    {
        OrvQLNMapItemList items;
        OrvQLNMappingUtils::ScanItems(items, c.line, 1);
        EXPECT_EQ(Texts(items), c.items) << c.line;
        // Positions count from 1, unlike the vector index, because access codes such as "1p"
        // address items by position.
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].position, static_cast<int>(i) + 1) << c.line;
    }
    OrvQLNMapItemList nested;
    OrvQLNMappingUtils::ScanItems(nested, "(('b',('c')))", 1);
    ASSERT_EQ(nested.size(), 1u);
    ASSERT_NE(nested[0].nested, nullptr);
    EXPECT_EQ(Texts(*nested[0].nested), (std::vector<std::string>{"'b'", "<aggregated item : ('c')>"}));
    // The list was scanned with level 1, so the items one bracket further in carry level 2.
    EXPECT_EQ((*nested[0].nested)[1].level, 2);
    // Text without its enclosing brackets is a caller's error and aborts, rather than being read
    // as a single item.
    EXPECT_ABORT(OrvQLNMappingUtils::ScanItems(nested, "'a'", 1), "Called ScanItems with wrong input >'a'<");
}

TEST_F(OrvQLNMappingUtilsTest, AccessCodesAddressItemsAndAggregates)
{
    OrvQLNMappingUtils::ScanEntityLine("#1=FILE_INFO('a',.T.,$,('b','c'),12);");
    // An access code is a chain of steps, a position followed by p: "4p2p" takes item 4, the list
    // ('b','c'), and then its item 2, 'c'. A code that stops at a list returns a placeholder text
    // and puts the length, here 2, into isAggregate, which is -1 otherwise. A further step on a
    // plain item changes nothing, so "1p2p" still gives 'a'. Position 0 is as absent as position 6
    // of five items.
    struct Case
    {
        const char* code;
        const char* text;
        int isAggregate;
    } cases[] = {{"1p", "'a'", -1},
                 {"4p", "<returning the length of the list>", 2},
                 {"4p2p", "'c'", -1},
                 {"1p2p", "'a'", -1},
                 {"6p", "<position not present>", -1},
                 {"0p", "<position not present>", -1}};
    for (const Case& c : cases)
    {
        int isAggregate = -1;
        EXPECT_EQ(OrvQLNMappingUtils::GetQlnMapItem("1", c.code, isAggregate), c.text) << c.code;
        EXPECT_EQ(isAggregate, c.isAggregate) << c.code;
    }
    EXPECT_TRUE(Logged("Position 6 not present in item list"));
    EXPECT_EQ(OrvQLNMappingUtils::GetQlnMapAggrItem("1", "4p"), (std::vector<std::string>{"'b'", "'c'"}));
    // The empty code addresses the whole item list of the entity; the inner list appears as a
    // placeholder and is not flattened into it.
    EXPECT_EQ(OrvQLNMappingUtils::GetQlnMapAggrItem("1", ""),
              (std::vector<std::string>{"'a'", ".T.", "$", "<returning the length of the list>", "12"}));
    // Asking for the members of a plain item gives an empty list and a log message, not an abort,
    // so a caller can go on with the next entity.
    EXPECT_TRUE(OrvQLNMappingUtils::GetQlnMapAggrItem("1", "1p").empty());
    EXPECT_TRUE(Logged("Called GetQlnMapAggrItem for a non-aggregate, hashval = 1 ,accessCode = 1p"));
    EXPECT_EQ(OrvQLNMappingUtils::GetQlnMapItem("7", "1p"), "<unknown value>");
    EXPECT_TRUE(Logged("HashVal 7 not found in internal cfg map"));
    // The same hash value again replaces the entity whole.
    OrvQLNMappingUtils::ScanEntityLine("#1=FOLDER_INFO('z');");
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().at("1").type, ORV_QLN_MAP_FOLDER_INFO);
    // One item instead of five: nothing of the earlier FILE_INFO may remain behind the new item.
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().at("1").items.size(), 1u);
}

TEST_F(OrvQLNMappingUtilsTest, MissingOrLongInputIsReportedNotLost)
{
    OrvQLNMappingUtils::ScanMappingFile();
    EXPECT_TRUE(Logged("Mapping file option -QuorelMappingCfg is not specified, do not use a mapping cfg file"));
    SetOption("QuorelMappingCfg", mDir / "none.cfg");
    OrvQLNMappingUtils::ScanMappingFile();
    EXPECT_TRUE(Logged("Mapping file " + (mDir / "none.cfg") + " (see option QuorelMappingCfg) does not exist"));
    EXPECT_TRUE(OrvQLNMappingUtils::GetMap().empty());

    // A line far beyond any buffer neither ends the reading nor loses the
    // entities after it.
    const std::string patterns = "('" + std::string(5000, 'X') + "*')";
    ReadMapping("#1=FILE_INFO('j0A');\n#2=PART_INFO('M','V','s',$,1," + patterns + ");\n#3=FILE_INFO('j0B');\n");
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().size(), 3u);
    // 5000 letters, the star and the two quotes make 5003, so the pattern arrived uncut and still
    // has its quotes.
    EXPECT_EQ(OrvQLNMappingUtils::GetQlnMapAggrItem("2", "6p").front().size(), 5003u);

    // Nesting beyond the format's few levels is refused with a message, not
    // read level by level into a stack overflow; the entities around it stay.
    const int depth = 4000;
    // The entity's own bracket counts as a level: #3 has 1 + 15 = 16 and is just accepted, while
    // #2 has 4001 and is refused.
    ReadMapping("#1=FILE_INFO('j0A');\n#2=FILE_INFO(" + std::string(depth, '(') + "'x'" + std::string(depth, ')') +
                ");\n#3=FILE_INFO(" + std::string(15, '(') + "'y'" + std::string(15, ')') + ");\n");
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().count("2"), 0u);
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().count("3"), 1u);
    EXPECT_TRUE(Logged("Entity #2 nests its items deeper than 16 levels, it is skipped"));

    // An entity whose end is not the end of its line is dropped by the next '#'.
    ReadMapping("#1=FILE_INFO('j0A'); \n#2=FILE_INFO('j0B');\n");
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().count("1"), 0u);
    EXPECT_EQ(OrvQLNMappingUtils::GetMap().count("2"), 1u);
}

// A named file that maps nothing leaves the run as one without a mapping
// file, and says why; one that is no file cannot be opened.
TEST_F(OrvQLNMappingUtilsTest, AFileThatMapsNothingIsNamed)
{
    // The last content is given with its length of 6, since a string built from the bare literal
    // would end at the first NUL. The literal is split before the 1 because \0 followed directly
    // by a digit would be read as one longer octal escape.
    const std::pair<std::string, const char*> cases[] = {
        {"", " (see option QuorelMappingCfg) is empty, no mapping cfg file is used"},
        {"this is no mapping file\n#1 no entity\n",
         " (see option QuorelMappingCfg) holds no entity of the kinds PART_INFO, FILE_INFO, FOLDER_INFO or "
         "ASSMSTRC_INFO, no mapping cfg file is used"},
        {std::string("\xFF\xFE#\0"
                     "1\0",
                     6),
         " (see option QuorelMappingCfg) is written in UTF-16 or holds NUL bytes, save it as UTF-8"},
    };
    for (const auto& [content, warning] : cases)
    {
        SCOPED_TRACE(warning);
        // The cases share one log, so it is emptied to make sure that a warning found below comes
        // from the current content.
        ClearLogs();
        ReadMapping(content);
        EXPECT_TRUE(OrvQLNMappingUtils::GetMap().empty());
        EXPECT_TRUE(Logged("@@ WARNING : Mapping file " + (mDir / "mapping.cfg") + warning)) << Log();
    }
    // A folder passes a test for existence, so it gets past the "does not exist" message and has
    // to be caught when the file is opened. This aborts, whereas the contents above only warn.
    std::filesystem::create_directories(mDir / "folder.cfg");
    SetOption("QuorelMappingCfg", mDir / "folder.cfg");
    ResetModel();
    EXPECT_ABORT(OrvQLNMappingUtils::ScanMappingFile(),
                 "Mapping file " + (mDir / "folder.cfg") + " cannot be opened: it is a folder");
}

TEST_F(OrvQLNMappingUtilsTest, PartNumbersChooseTheMasterClass)
{
    // AB123 fits A* and AB* of entity 10 and AB1* of entity 9; both have priority 10, so the
    // longer pattern AB1* decides for MasterB. AX9 fits only A*. ZZ1 fits nothing and gets the
    // built-in master.
    ReadMapping(kMapping);
    struct Case
    {
        const char* partNumber;
        const char* master;
        const char* secondaryType;
    } cases[] = {{"AB123", "MasterB", "s2"}, {"AX9", "MasterA", "s1"}, {"ZZ1", "j0PrtMst", ""}};
    for (const Case& c : cases)
    {
        // Filled beforehand to show that the call overwrites it even without a match, where it
        // must come back empty.
        std::string secondaryType = "stale";
        EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch(c.partNumber, secondaryType), c.master) << c.partNumber;
        EXPECT_EQ(secondaryType, c.secondaryType) << c.partNumber;
        // Asked again, from the cache.
        EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch(c.partNumber, secondaryType), c.master);
    }

    // Priority beats pattern length; an unset priority counts as 0; a priority
    // above the start value never wins; equal matches go to the first in map order.
    struct PriorityCase
    {
        // The lower number wins: with 20 against 10, MasterA is chosen although AB1* is the longer
        // pattern. The text "12abc" beats 10, so it is not read as 12, while an empty priority
        // loses to 10 and is thus not treated like $. "0000000005" counts as 5, and -9999999999 is
        // still lower than -5.
        const char* priority9;
        const char* priority10;
        const char* partNumber;
        const char* master;
    } priorities[] = {{"20", "10", "AB123", "MasterA"},
                      {"$", "10", "AB123", "MasterB"},
                      {"100000", "100000", "AB123", "j0PrtMst"},
                      {"12abc", "10", "AB123", "MasterB"},
                      {"", "10", "AB123", "MasterA"},
                      // Ten digits and more are numbers too, a huge one the weakest.
                      {"0000000005", "10", "AB123", "MasterB"},
                      {"9999999999", "10", "AB123", "MasterA"},
                      {"123456789012345678901234567890", "10", "AB123", "MasterA"},
                      {"-9999999999", "-5", "AB123", "MasterB"}};
    for (const PriorityCase& c : priorities)
    {
        ReadMapping(std::string("#10=PART_INFO('MasterA','VersionA','s1',$,") + c.priority10 + ",('A*','AB*'));\n" +
                    "#9=PART_INFO('MasterB','VersionB','s2',$," + c.priority9 + ",('AB1*'));\n");
        std::string secondaryType;
        EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch(c.partNumber, secondaryType), c.master)
            << c.priority9 << "/" << c.priority10;
    }
    // Entity 11 gives its pattern as a plain item instead of a list, so it is logged and cannot
    // win, although AB12* would be the longest match for AB12. In entity 12 the C++ literal puts
    // two backslashes before the #, which makes it stand for itself: X#1 matches, but X11 does
    // not.
    ReadMapping("#9=PART_INFO('MasterB','VersionB','s2',$,10,('AB*'));\n"
                "#10=PART_INFO('MasterA','VersionA','s1',$,10,('A1*'));\n"
                "#11=PART_INFO('MasterC','VersionC','s3',$,10,'AB12*');\n"
                "#12=PART_INFO('MasterD','VersionD','s4',$,5,('X\\\\#*'));\n");
    std::string secondaryType;
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("A1B", secondaryType), "MasterA");
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("AB12", secondaryType), "MasterB");
    EXPECT_TRUE(Logged("Called GetQlnMapAggrItem for a non-aggregate, hashval = 11 ,accessCode = 6p"));
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("X#1", secondaryType), "MasterD");
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("X11", secondaryType), "j0PrtMst");

    // Submode 1 runs only look for disallowed parts.
    OrvQLNRunModes::SetQlnSubMode(1);
    // The same part number gave MasterA above, so in this submode neither the map nor a kept
    // answer may decide.
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("A1B", secondaryType), "j0PrtMst");
}

TEST_F(OrvQLNMappingUtilsTest, EmptyMapWarnsOnceInTheReverseDirection)
{
    TestRunState::SetDirections(false, true);
    std::string secondaryType;
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("ARR1", secondaryType), "j0PrtMst");
    EXPECT_EQ(OrvQLNMappingUtilsSpec::GetBestPartInfoMatch("ARR2", secondaryType), "j0PrtMst");
    // Two different part numbers were asked, so the second answer cannot simply come from the
    // first one's; the warning still has to appear once only.
    EXPECT_EQ(CountLogged("Internal qln cfg map is empty, only deal with the internal defaults"), 1u);
}

TEST_F(OrvQLNMappingUtilsTest, PatternMatchers)
{
    // In a pattern, # stands for one digit, ? for exactly one character and * for any rest, which
    // may be empty; letter case counts. In A#* against A12X, # takes the 1 and * takes 2X. The old
    // style reads *B* as "contains B", but a second star after one that is not leading, as in
    // A*B*, is not supported and counts as no match.
    struct Case
    {
        const char* partNumber;
        const char* pattern;
        bool matches;
    } standard[] = {{"A1", "A#*", true}, {"A12X", "A#*", true}, {"AX1", "A#*", false},
                    {"AB", "A?", true},  {"ABC", "A?", false},  {"A1", "a*", false}},
      oldStyle[] = {{"XY123", "*123", true}, {"23", "*123", false}, {"AB", "AB*", true},    {"ABC", "AB*", true},
                    {"XBY", "*B*", true},    {"XY", "*B*", false},  {"AXB", "A*B*", false}, {"", "", true},
                    {"A7", "A#", true},      {"AX", "A#", false},   {"", "*", true}};
    for (const Case& c : standard)
        EXPECT_EQ(OrvQLNMappingUtilsSpec::CheckPartNumMatch(c.partNumber, c.pattern), c.matches) << c.pattern;
    // The standard cases have to run before this, because the switch changes what the same
    // CheckPartNumMatch call does from here on.
    SetTestSwitch("UseOldStylePatternMatching");
    for (const Case& c : oldStyle)
    {
        EXPECT_EQ(OrvQLNMappingUtilsSpec::CheckPartNumMatch(c.partNumber, c.pattern), c.matches)
            << c.partNumber << " " << c.pattern;
    }
    EXPECT_TRUE(Logged("[INFOWARNING] Duplicate * match is NYI when * is NOT leading, locpattern = >A*B*<"));
}

} // namespace
