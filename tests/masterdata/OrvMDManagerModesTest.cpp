// The run modes of the master-data manager, its synchronisation tables and
// the lookups that apply them to entities and nodes.

#include <map>
#include <string>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "tests/masterdata/MDTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"

namespace
{
using Table = std::map<std::string, std::string>;

// Checks how the manager's run mode selects one digit from each attribute's synchronisation code,
// and how the resulting tables and digits lead to entities. InitializeFor is the usual way in: it
// resets the static manager, sets a mode and builds the tables from the built-in lists and the
// current options. Options therefore have to be set before it is called. The later tests use
// entities and nodes instead, to map a class to its digit and a digit back to the entity it names.
class OrvMDManagerModesTest : public MDTest
{
protected:
    // The tables as Initialize builds them for the mode.
    void InitializeFor(int mode)
    {
        // The reset has to come first, because SetQlnMode aborts when another mode is already set.
        // The mode in turn has to be set before Initialize, which builds no tables without a known
        // one.
        OrvMasterDataTestState::ResetMDManager();
        OrvMDManager::SetQlnMode(mode);
        OrvMDManager::Initialize();
    }
    static std::string At(const Table& table, const std::string& key)
    {
        const auto found = table.find(key);
        return found == table.end() ? "<none>" : found->second;
    }
};

TEST_F(OrvMDManagerModesTest, ModeAndSubmodeAreSetOnce)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR); // the same again is silent
    EXPECT_EQ(OrvMDManager::GetQlnModeAsString(), "EXPORT_REPAIR");
    EXPECT_ABORT(OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR),
                 "Internal error in OrvMDManager::SetQlnMode, mode gets overwritten");

    OrvMDManager::SetQlnSubMode(2);
    EXPECT_EQ(OrvMDManager::GetQlnSubMode(), 2);
    // The submode follows the same rule as the mode: going from 2 to 1 without a reset aborts.
    EXPECT_ABORT(OrvMDManager::SetQlnSubMode(1),
                 "Internal error in OrvMDManager::SetQlnSubMode, submode gets overwritten");
}

TEST_F(OrvMDManagerModesTest, ModeTexts)
{
    // Numbers outside 0 to 6 are accepted by SetQlnMode and read as "<unknown>" in lower case,
    // distinct from the "UNKNOWN" of mode 0.
    const std::map<int, std::string> texts = {{0, "UNKNOWN"},      {1, "EXPORT_REPAIR"}, {2, "IMPORT_CREATE"},
                                              {3, "IMPORT_PATCH"}, {4, "IMPORT_REPAIR"}, {5, "IMPORT_CREATE_PLMXML"},
                                              {6, "MAXIMUM"},      {7, "<unknown>"},     {-1, "<unknown>"}};
    for (const auto& [mode, text] : texts)
    {
        OrvMasterDataTestState::ResetMDManager();
        OrvMDManager::SetQlnMode(mode);
        EXPECT_EQ(OrvMDManager::GetQlnModeAsString(), text) << mode;
    }
}

TEST_F(OrvMDManagerModesTest, FolderModesChangeWithADebugLineAndTheTraceShowsOldAndNew)
{
    // "ORVQLNDEBUG2" holds the manager's own switch word.
    SetTestSwitch("ORVQLNDEBUG2");
    OrvMDManager::SetQlnFolderWriteMode(2);
    OrvMDManager::SetQlnFolderWriteMode(1);
    OrvMDManager::SetQlnFolderReadMode(1);
    EXPECT_EQ(OrvMDManager::GetQlnFolderWriteMode(), 1);
    EXPECT_EQ(OrvMDManager::GetQlnFolderReadMode(), 1);
    // Unlike the run mode, a folder mode may change. Of the three calls only the write mode's step
    // from 2 to 1 counts as overwriting; the first setting of either mode does not.
    EXPECT_EQ(CountLogged("mode gets overwritten to 1"), 1u);
    EXPECT_TRUE(Logged("old = 2"));
    EXPECT_TRUE(Logged("new = 1"));
}

TEST_F(OrvMDManagerModesTest, NoPartIsNeverProcessed)
{
    // Without a part the answer is 0, and the log must not mention the processing option.
    EXPECT_EQ(OrvMDManager::IsMDProcessingActive(nullptr, "set master data"), 0);
    EXPECT_FALSE(Logged("QuorelMDProcessing"));
}

TEST_F(OrvMDManagerModesTest, SynchTablesHoldTheDigitOfTheMode)
{
    const struct
    {
        int mode;
        Table product;
        Table part;
    } cases[] = {
        {1,
         {{"Partnumber", "2"}, {"Nomenclature", "2"}, {"CAD", "2"}, {"Revision", "<none>"}},
         {{"Sequence", "4"}, {"Partnumber", "2"}, {"J0cpmodtyp", "<none>"}, {"Nsa::hasmasterdata", "2"}}},
        {2,
         {{"Partnumber", "7"}, {"Revision", "7"}, {"J0standardsmatrix", "<none>"}},
         {{"J0cpmodtyp", "4"}, {"Partnumber", "<none>"}}},
        {4, {{"Partnumber", "9"}, {"J0standardsmatrix", "9"}}, {{"Nsa::mirror", "9"}, {"Sequence", "9"}}},
        // Four-digit codes synchronise nothing in the fifth mode.
        {5, {{"Partnumber", "<none>"}}, {{"Sequence", "<none>"}}},
    };
    for (const auto& c : cases)
    {
        InitializeFor(c.mode);
        for (const auto& [key, digit] : c.product)
            EXPECT_EQ(At(OrvMDManager::GetProductSynchTable(), key), digit) << "product " << key << " " << c.mode;
        for (const auto& [key, digit] : c.part)
            EXPECT_EQ(At(OrvMDManager::GetPartSynchTable(), key), digit) << "part " << key << " " << c.mode;
        // The built-in lists hold nothing for drawings, so this table stays empty in each of these
        // modes until an option fills it.
        EXPECT_TRUE(OrvMDManager::GetDrawingSynchTable().empty());
    }
    // The last case was mode 5, where the listed synch entries are missing. The mapping and the
    // default values are filled all the same, so they do not hang on the digits.
    EXPECT_EQ(OrvMDManager::GetPartAttrMapping().size(), 63u);
    EXPECT_EQ(At(OrvMDManager::GetPartAttrMapping(), "Nsa::totalweight"), "TotalWeight");
    EXPECT_EQ(At(OrvMDManager::GetPartDefaultValues(), "J0certrel"), "-");
    EXPECT_EQ(At(OrvMDManager::GetPartDefaultValues(), "J0weightcalc"), "0");
}

TEST_F(OrvMDManagerModesTest, OptionEntriesExtendOrReplaceTheBuiltInOnes)
{
    // An option entry replaces a built-in one only if the name is written identically. Table keys
    // are then brought to one form, a capital first letter and the rest small, so PartNumber and
    // partnumber both end at "Partnumber". With (PartNumber,0000) the built-in entry is gone and
    // the attribute drops out. Text outside the parentheses is skipped, as the "garbage" case
    // shows.
    const struct
    {
        const char* option;
        const char* value;
        int mode;
        const char* key;
        const char* digit;
    } cases[] = {
        {"QuorelMDSynchAttrsProduct", "(PartNumber,0000)", 1, "Partnumber", "<none>"},
        {"QuorelMDSynchAttrsProduct", "(PartNumber,0000)", 2, "Partnumber", "<none>"},
        // Another written form is another entry: its 0 adds nothing, its 3 wins by name order.
        {"QuorelMDSynchAttrsProduct", "(partnumber,0000)", 1, "Partnumber", "2"},
        {"QuorelMDSynchAttrsProduct", "(partnumber,0300)", 2, "Partnumber", "3"},
        {"QuorelMDSynchAttrsProduct", "(Foo,00001)", 5, "Foo", "1"},
        {"QuorelMDSynchAttrsPart", "garbage (Extra,6000) more", 1, "Extra", "6"},
        {"QuorelMDSynchAttrsDrawing", "(Title,2000)", 1, "Title", "2"},
    };
    for (const auto& c : cases)
    {
        // The option has to be in place before the tables are built, since they are not refreshed
        // when it changes.
        SetOption(c.option, c.value);
        InitializeFor(c.mode);
        const std::string option = c.option;
        const Table table = option == "QuorelMDSynchAttrsProduct" ? OrvMDManager::GetProductSynchTable()
                            : option == "QuorelMDSynchAttrsPart"  ? OrvMDManager::GetPartSynchTable()
                                                                  : OrvMDManager::GetDrawingSynchTable();
        EXPECT_EQ(At(table, c.key), c.digit) << c.value << " in mode " << c.mode;
        // Emptied again so that the next case starts from the built-in list alone.
        SetOption(c.option, "");
    }
    // For these two lists the second part is a text taken as it stands, not a code with one digit
    // per mode. Only the attribute name on the left is brought to the key form, so j0CPColor is
    // found as "J0cpcolor".
    SetOption("QuorelMDSynchAttrsPartMapping", "(Sequence,Seq)");
    SetOption("QuorelMDSynchAttrsPartDefVals", "(j0CPColor,red)");
    InitializeFor(1);
    EXPECT_EQ(At(OrvMDManager::GetPartAttrMapping(), "Sequence"), "Seq");
    EXPECT_EQ(At(OrvMDManager::GetPartDefaultValues(), "J0cpcolor"), "red");
}

// A digit that names no entity would end the run at the first NX part that
// gets master data: given by an option, it is refused when the tables are
// built, before anything is written, naming the option.
TEST_F(OrvMDManagerModesTest, DigitsWithoutEntityAreRefusedWhereNXPartsGetMasterData)
{
    // Each case pairs a list option with the export and processing options that decide whether its
    // digit matters; a null refusal means that Initialize must finish. Product digits are checked
    // under All and OnlyProduct but not under OnlyPart, while the part digit 6 is refused under
    // All and stands under OnlyProduct. In (x0Foo,9000)(Nomenclature,2000) mode 1 reads 9 and 2,
    // and the message names the attribute with the 9. Digits 5 and 7 name entities and pass.
    const struct
    {
        const char* option;
        const char* value;
        int mode;
        const char* qlnExport;
        const char* processing;
        const char* refusal;
    } cases[] = {
        {"QuorelMDSynchAttrsPart", "(Extra,6000)", 1, "Yes", "All",
         "QuorelMDSynchAttrsPart = >(Extra,6000)<: the synch code 6 of >Extra< in QLN mode EXPORT_REPAIR names no "
         "entity"},
        {"QuorelMDSynchAttrsProduct", "(x0Foo,9000)(Nomenclature,2000)", 1, "Yes", "OnlyProduct",
         "QuorelMDSynchAttrsProduct = >(x0Foo,9000)(Nomenclature,2000)<: the synch code 9 of >X0foo<"},
        {"QuorelMDSynchAttrsProduct", "(PartNumber,8000)", 1, "Yes", "All", "the synch code 8 of >Partnumber<"},
        // Where no master data go into NX parts from the structure, the digits stand.
        {"QuorelMDSynchAttrsPart", "(Extra,6000)", 1, "No", "All", nullptr},
        {"QuorelMDSynchAttrsPart", "(Extra,6000)", 1, "Yes", "OnlyProduct", nullptr},
        {"QuorelMDSynchAttrsProduct", "(Foo,9000)", 1, "Yes", "OnlyPart", nullptr},
        {"QuorelMDSynchAttrsProduct", "(Foo,0600)", 2, "Yes", "All", nullptr},
        {"QuorelMDSynchAttrsProduct", "(Foo,7000)(Bar,5000)", 1, "Yes", "All", nullptr},
    };
    for (const auto& c : cases)
    {
        SetOption(c.option, c.value);
        // Export and processing are set afresh in every case, so only the list option has to be
        // emptied at the end of the loop.
        SetOption("QuorelQlnExport", c.qlnExport);
        SetOption("QuorelMDProcessing", c.processing);
        if (c.refusal != nullptr)
        {
            // The abort comes out of Initialize. The next case is not affected, because
            // InitializeFor resets the manager before doing anything else.
            EXPECT_ABORT(InitializeFor(c.mode), c.refusal);
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 211) << c.value;
        }
        else
            InitializeFor(c.mode);
        SetOption(c.option, "");
    }
}

TEST_F(OrvMDManagerModesTest, ListSyntax)
{
    // This parser keeps names exactly as written, blanks and case included. When a name occurs
    // twice the later value wins, so (A,1)(A,2) leaves only 2.
    const struct
    {
        const char* list;
        Table entries;
    } cases[] = {
        {"", {}},
        {"(A,1)(B)", {{"A", "B"}}}, // no comma: the name of the entry before
        {"( PartNumber ,2000)", {{" PartNumber ", "2000"}}},
        {"x(A,1) y\t(B,2", {{"A", "1"}}}, // no closing parenthesis: dropped
        {"(A,1)(A,2)", {{"A", "2"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvMDUtils::GetAttrsFromOptStringInternal(c.list), c.entries) << c.list;
    // The length of 11 (five characters, the null, five more) keeps the embedded null and the
    // second entry in the string. Without it the constructor would stop at the null and the case
    // would show nothing. The parser ends at the null, so B is not read.
    EXPECT_EQ(OrvMDUtils::GetAttrsFromOptStringInternal(std::string("(A,1)\0(B,2)", 11)), (Table{{"A", "1"}}));
    // The second argument is the mode, and 0 and 6 lie outside the range 1 to 5, so no entry comes
    // back.
    EXPECT_TRUE(OrvMDUtils::GetAttrsFromOptString("(A,1111)", 0).empty());
    EXPECT_TRUE(OrvMDUtils::GetAttrsFromOptString("(A,1111)", 6).empty());
    // The third character is taken without a check that it is a digit, and here the name is
    // brought to the key form, so "a" becomes "A".
    EXPECT_EQ(OrvMDUtils::GetAttrsFromOptString("(a,12x)", 3), (Table{{"A", "x"}}));
}

TEST_F(OrvMDManagerModesTest, WrittenNamesComeBackFromTheLaterList)
{
    // The written forms are known only once Initialize has read the lists, so the lookups below
    // need it.
    InitializeFor(1);
    // The part list writes j0CPMatAL after the product list's j0CPMatAl.
    EXPECT_EQ(OrvMDUtils::RevertAttrName("J0cpmatal"), "j0CPMatAL");
    EXPECT_EQ(OrvMDUtils::RevertAttrName("Nsa::edcode"), "NSA::EDCode");
    // A name found in no list comes back unchanged with a log line, so the caller still has
    // something to use.
    EXPECT_EQ(OrvMDUtils::RevertAttrName("Unknown"), "Unknown");
    EXPECT_TRUE(Logged("Cannot revert attr name >Unknown<"));
}

TEST_F(OrvMDManagerModesTest, UnknownModeBuildsNothingAndKeepsTheFlag)
{
    // No mode is set yet, as the fixture has just reset the manager. Initialize then stops before
    // reading this option, and the flag stays false although the option asks for true. The same
    // option takes effect below once mode 1 is set.
    SetOption("QuorelMetaDataMaster", "V5FtrExt");
    OrvMDManager::Initialize();
    EXPECT_FALSE(OrvMDManager::IsFtrExtMaster());
    EXPECT_TRUE(OrvMDManager::GetProductSynchTable().empty());
    EXPECT_TRUE(Logged("Initializing OrvMDManager with unknown QLN mode,"));
    EXPECT_EQ(OrvMDManager::IsSynchAttrProd("Partnumber"), 0);
    InitializeFor(1);
    EXPECT_TRUE(OrvMDManager::IsFtrExtMaster());
}

TEST_F(OrvMDManagerModesTest, SynchDigitByEntityClass)
{
    InitializeFor(1);
    // In mode 1 Partnumber has the digit 2 for products and for parts, so the file classes answer
    // 2 whichever of the two tables they use. The drawing class answers 0 because its table is
    // empty, and j0PrtVer answers 0 because the class is not handled, which is logged.
    const struct
    {
        const char* cls;
        int digit;
    } cases[] = {{"j0NXAsm", 2}, {"j0NXPrt", 2}, {"j0NXDrw", 0}, {"ItemRev", 2}, {"j0CdiAss", 2}, {"j0PrtVer", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OrvMDManager::IsSynchAttr(c.cls, "Partnumber"), c.digit) << c.cls;
    EXPECT_EQ(CountLogged("Called OrvMDManager::IsSynchAttr for unhandled enttype = j0PrtVer"), 1u);
    SetOption("QuorelMDSynchAttrsProduct", "(Letter,x)");
    InitializeFor(1);
    // The table entry for Letter holds "x", which is no number and reads as 0, the same answer as
    // for an attribute that is not in the table.
    EXPECT_EQ(OrvMDManager::IsSynchAttrProd("Letter"), 0);
    EXPECT_EQ(OrvMDManager::IsSynchAttrProd("Missing"), 0);
    for (int code : {6, 7, 8})
        EXPECT_EQ(OrvMDManager::IsOverwriteSynchCode(code), 1) << code;
    for (int code : {0, 5, 9})
        EXPECT_EQ(OrvMDManager::IsOverwriteSynchCode(code), 0) << code;
}

TEST_F(OrvMDManagerModesTest, KindCodeOfEntities)
{
    // With the overwrite flag the codes 1, 2 and 4 become 6, 7 and 8. The offset is not constant,
    // so 8 stands for 4 and not for 3. The codes 3 and 5 have no overwrite form and stay as they
    // are.
    const struct
    {
        const char* cls;
        int plain;
        int overwrite;
    } cases[] = {{"j0PrtMst", 1, 6}, {"j0PrtVer", 2, 7}, {"j0ProDoc", 3, 3}, {"j0NXPrt", 4, 8}, {"ItemRev", 5, 5}};
    // All these entities live in the same QLN file, so each gets an id of its own.
    int id = 1;
    for (const auto& c : cases)
    {
        OrvQLNEntity* entity = Entity(c.cls, std::to_string(id++));
        EXPECT_EQ(OrvMDManager::GetSynchCode(entity, 0), c.plain) << c.cls;
        EXPECT_EQ(OrvMDManager::GetSynchCode(entity, 1), c.overwrite) << c.cls;
    }
    // A class without a code aborts instead of returning 0, so callers need not test for it.
    EXPECT_ABORT(OrvMDManager::GetSynchCode(Entity("j2Attach", "99"), 0), "Internal error in GetSynchCode");
}

TEST_F(OrvMDManagerModesTest, EntityForADigit)
{
    auto* father = static_cast<AsmNode*>(Append(new AsmNodeNXProd("/w/a.prt")));
    auto* part = static_cast<AsmNode*>(Append(new AsmLeafNXPart("/w/p.prt")));
    OrvQLNEntity* master = Entity("j0PrtMst", "1");
    OrvQLNEntity* version = Entity("j0PrtVer", "2");
    OrvQLNEntity* folder = Entity("j0ProDoc", "3");
    OrvQLNEntity* fatherFile = Entity("j0NXAsm", "4");
    OrvQLNEntity* partFile = Entity("j0NXPrt", "5");
    OrvQLNEntity* itemRev = Entity("ItemRev", "6");
    father->SetQlnMasterEntity(master, 1);
    father->SetQlnVersionEntity(version, 1);
    father->SetQlnPrimFolderEntity(folder, 1);
    father->SetQlnFileEntity(fatherFile, 1);
    father->SetQlnItemrevEntity(itemRev, 1);
    // The part gets only its file entity. Whatever else is found for it below has to come from the
    // father.
    part->SetQlnFileEntity(partFile, 1);

    // 7 names the version as 2 does; a part's file is its own.
    const struct
    {
        // The two expectations differ only for 4: a product answers with its own file and a part
        // with its own, while the other digits lead from the part to the father's entities.
        int code;
        OrvQLNEntity* forProduct;
        OrvQLNEntity* forPart;
    } cases[] = {{1, master, master},       {2, version, version}, {3, folder, folder},
                 {4, fatherFile, partFile}, {5, itemRev, itemRev}, {7, version, version}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(OrvMDManager::GetSynchEntity(c.code, father, nullptr), c.forProduct) << c.code;
        EXPECT_EQ(OrvMDManager::GetSynchEntity(c.code, part, father), c.forPart) << c.code;
    }
    EXPECT_TRUE(Logged("OrvMDManager::GetSynchEntity always return the primary folder"));
    // A part needs its father even for 4, although that entity hangs on the part itself.
    EXPECT_ABORT(OrvMDManager::GetSynchEntity(4, part, nullptr), "no Part father node");
    // The node is checked as well, and a valid father does not make up for a missing one.
    EXPECT_ABORT(OrvMDManager::GetSynchEntity(1, nullptr, father), "node == NULL");
    // Any other digit names no entity here, the overwrite digits included.
    for (const int code : {0, 6, 8, 9, 10})
        EXPECT_ABORT(OrvMDManager::GetSynchEntity(code, father, nullptr),
                     "Internal error in GetSynchEntity, synchCode = " + std::to_string(code));
}

TEST_F(OrvMDManagerModesTest, RevSeqGoesIntoTheRevisionOfVersionsWhenFilesAreTheSource)
{
    OrvQLNEntity* file = Entity("j0NXPrt", "1");
    OrvQLNEntity* version = Entity("j0PrtVer", "2");
    // This file already has a Revision, so J0revseq must not be redirected onto it.
    OrvQLNEntity* fileWithRevision = Entity("j0NXPrt", "3");
    fileWithRevision->SetAttrValISO8859("Revision", "A");
    for (int mode : {1, 2, 3, 4})
    {
        OrvMasterDataTestState::ResetMDManager();
        OrvMDManager::SetQlnMode(mode);
        // Only modes 2 and 3 redirect, and only from a file without a Revision into a version. In
        // mode 2 the plain file gives "Revision", while the file with Revision "A" and the
        // direction from version to file both keep "J0revseq".
        const std::string expected = mode == 2 || mode == 3 ? "Revision" : "J0revseq";
        EXPECT_EQ(OrvMDManager::GetMappedAttrName("J0revseq", file, version), expected) << mode;
        EXPECT_EQ(OrvMDManager::GetMappedAttrName("J0revseq", fileWithRevision, version), "J0revseq") << mode;
        EXPECT_EQ(OrvMDManager::GetMappedAttrName("J0revseq", version, file), "J0revseq") << mode;
    }
    EXPECT_TRUE(Logged("attribute >J0revseq< into the target ("));
}
} // namespace
