/*
 * Checks the registry behind OrvQLNTypeUtils, which holds the known master, version, folder, file
 * and relation type names and answers questions about them. Registration fills the tables from
 * built-in names and from the mapping entities, and the queries then check names, convert them
 * between registered and normal form, or lead from one type to a related one. The registry is
 * static, so settings such as SetQlnification or SetRegistrationChecks affect the calls that
 * follow them in a test.
 */
#include <map>
#include <set>
#include <string>

#include "qln/OrvQLNEntity.h"
#include "tests/qln/QlnTestSupport.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

class OrvQLNTypeUtilsTest : public QlnTest
{
};

TEST_F(OrvQLNTypeUtilsTest, BuiltInTablesWithoutConfiguration)
{
    const OrvQLNTypeTables& tables = OrvQLNTypeUtils::GetTables();
    EXPECT_EQ(tables.masters, (std::map<std::string, std::string>{{"j0PrtMst", "j0PrtVer"}}));
    EXPECT_EQ(tables.versions, (std::map<std::string, std::string>{{"j0PrtVer", "j0PrtMst"}}));
    EXPECT_EQ(tables.folders, (std::set<std::string>{"j0ProDoc"}));
    EXPECT_EQ(tables.files.size(), 47u);
    EXPECT_EQ(tables.files.count("j0NXPrt"), 1u);
    EXPECT_EQ(tables.files.count("j0BucGAI"), 1u);
    EXPECT_EQ(tables.relations,
              (std::set<std::string>{"ItemRev", "j2PProDc", "j2PbiDti", "j2Attach", "ItmToVis", "j2CCPLnk", "j2DPVRev",
                                     "j2DSFPrt", "j2DZFPrt", "j2CatItm", "j2DINPrt", "j2DINBmi"}));
    // The key joins version and master with an underscore and the value is the relation type,
    // which is how GetAssmStrcFromVersionMaster gets from the pair to j2pPrdSt.
    EXPECT_EQ(tables.assemblyStructures, (std::map<std::string, std::string>{{"j0PrtVer_j0PrtMst", "j2pPrdSt"}}));
    // 15 direct entity types, the relation, master, version, folder and 47 file types.
    EXPECT_EQ(tables.entityTypes.size(), 15u + 12u + 1u + 1u + 1u + 47u);
    // The argument is the normal form, with a capital first letter and the rest small; the lookup
    // leads back to the spelling that was registered.
    EXPECT_EQ(OrvQLNTypeUtils::GetRegisteredTypeName("J0standardsmatrix"), "j0StandardsMatrix");

    // j2pPrdSt is not among the twelve names in relations; it counts as registered through the
    // assembly structures.
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredRelType("j2pPrdSt"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("j2pPrdSt"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::GetAssmStrcFromVersionMaster("j0PrtVer", "j0PrtMst"), "j2pPrdSt");
    EXPECT_EQ(OrvQLNTypeUtils::GetAssmStrcFromVersionMaster("j0X", "j0PrtMst"), "<unknown assmstrc>");
    EXPECT_TRUE(Logged("No AssmStrc rel type was found for (j0X/j0PrtMst)"));
    EXPECT_EQ(OrvQLNTypeUtils::GetVersionTypeForMaster("j0PrtMst"), "j0PrtVer");
    EXPECT_EQ(OrvQLNTypeUtils::GetVersionTypeForMaster("j0Nope"), "<unknown master type>");
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("ItemRev"), 0);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("j2Nope"), 0);
    EXPECT_TRUE(Logged("j2Nope is not a registered qln rel type"));
}

// What a file registers goes when the saved registry comes back, also a value
// it changed and after a reset in between; the generation moves on, so that
// answers kept per type name are asked again.
TEST_F(OrvQLNTypeUtilsTest, SavedStateComesBack)
{
    // Registration comes before the save, so that the saved state holds the filled tables that the
    // comparisons below expect.
    OrvQLNTypeUtils::RegisterAllTypes();
    OrvQLNTestState::SaveTypeUtils();
    // A copy, not a reference: GetTables gives access to the live tables, which the next calls
    // change.
    const OrvQLNTypeTables saved = OrvQLNTypeUtils::GetTables();
    OrvQLNTypeUtils::RegisterFileType("j0Fuzzed");
    OrvQLNTypeUtils::RegisterMasterType("j0FuzMst", "j0FuzVer");
    // j0PrtMst is a key already, so this changes its value; a restore that only removed added keys
    // would leave j0FuzVer in place.
    OrvQLNTypeUtils::RegisterMasterType("j0PrtMst", "j0FuzVer");
    OrvQLNTypeUtils::SetQlnification(0);
    ASSERT_EQ(OrvQLNTypeUtils::IsRegisteredFileType("j0Fuzzed"), 1);
    const uint64_t before = OrvQLNTypeUtils::GetGeneration();

    OrvQLNTestState::RestoreTypeUtils();
    // The generation must not go back to its saved value, or an answer kept before the restore
    // could look current.
    EXPECT_GT(OrvQLNTypeUtils::GetGeneration(), before);
    EXPECT_EQ(OrvQLNTypeUtils::GetQlnification(), 1);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().files, saved.files);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().masters, saved.masters);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().entityTypes, saved.entityTypes);
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredFileType("j0Fuzzed"), 0);

    OrvQLNTypeUtils::RegisterRelType("j2Fuzzed");
    // The second restore works from the same save, so restoring must not use the saved state up.
    OrvQLNTestState::RestoreTypeUtils();
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().relations, saved.relations);
    OrvQLNTestState::ResetTypeUtils();
    OrvQLNTypeUtils::RegisterFolderType("j0FuzFld");
    OrvQLNTestState::RestoreTypeUtils();
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().folders, saved.folders);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().masters, saved.masters);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().entityTypes, saved.entityTypes);
}

TEST_F(OrvQLNTypeUtilsTest, ConfigurationAddsClassesAndAssemblyRelations)
{
    // A PART_INFO registers its first two items as master and version. Each inner pair of an
    // ASSMSTRC_INFO is a version and a master, so entity 3 gives two keys for one relation. Entity
    // 4 has a plain item where the pairs belong: its relation is registered but makes no assembly
    // structure.
    ReadMapping("#1=PART_INFO('j0StdMst','j0StdVer','x',$,10,('S*'));\n"
                "#2=FILE_INFO('j0MyFile');\n"
                "#3=ASSMSTRC_INFO('j2Strc',(('j0StdVer','j0PrtMst'),('ItemRev','j0StdMst')));\n"
                "#4=ASSMSTRC_INFO('j2Lone','single');\n");
    const OrvQLNTypeTables& tables = OrvQLNTypeUtils::GetTables();
    EXPECT_EQ(tables.masters, (std::map<std::string, std::string>{{"j0PrtMst", "j0PrtVer"}, {"j0StdMst", "j0StdVer"}}));
    EXPECT_EQ(tables.files.count("j0MyFile"), 1u);
    // With a configuration, only its ASSMSTRC_INFO entities make assembly relations.
    EXPECT_EQ(tables.assemblyStructures,
              (std::map<std::string, std::string>{{"ItemRev_j0StdMst", "j2Strc"}, {"j0StdVer_j0PrtMst", "j2Strc"}}));
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredRelType("j2Lone"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("j2pPrdSt"), 0);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("j2Strc"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("ItemRev"), 0);
    EXPECT_EQ(OrvQLNTypeUtils::GetVersionTypeForMaster("j0StdMst"), "j0StdVer");
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredEntityType("J0stdver"), 1);

    ResetModel();
    // The scan accepts the triple ('c','d','e'); only registration requires pairs. The code 2p2p
    // in the message points to the second member of item 2.
    OrvQLNMappingUtils::ScanEntityLine("#1=ASSMSTRC_INFO('j2Strc',(('a','b'),('c','d','e')));");
    EXPECT_ABORT(OrvQLNTypeUtils::RegisterAllTypes(), "Error reading ASSMSTRC_INFO, aggregate is not of size 2 ; 2p2p");
}

TEST_F(OrvQLNTypeUtilsTest, NormalFormAndForms)
{
    // The normal form raises the first letter and lowers the rest, so cad becomes Cad. Some names
    // are exempt and stay as they are, among them CAD and osb:ctn; the exemption depends on the
    // exact name, as OSB:string is still changed.
    struct Case
    {
        const char* name;
        const char* normal;
    } cases[] = {{"j0PrtMst", "J0prtmst"}, {"ItemRev", "Itemrev"}, {"Class1", "Class1"},
                 {"Left-r", "Left-r"},     {"osb:ctn", "osb:ctn"}, {"OSB:string", "Osb:string"},
                 {"CAD", "CAD"},           {"cad", "Cad"},         {"", ""},
                 {"x-id", "x-id"}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvQLNTypeUtils::Qlnify(c.name), c.normal) << c.name;
    OrvQLNTypeUtils::Qlnify("x-id");
    // x-id has been asked for twice by now, in the table and again above, but may be logged only
    // the first time.
    EXPECT_EQ(CountLogged("Called Qlnify for x-id"), 1u);

    // With 1 the name comes back as registered, with 0 in normal form. The name passed in must
    // have the registered spelling: J0prtmst is refused, although GetRegisteredTypeName can
    // resolve it.
    EXPECT_EQ(OrvQLNTypeUtils::CheckNodeType("j0PrtMst", 1), "j0PrtMst");
    EXPECT_EQ(OrvQLNTypeUtils::CheckNodeType("j0PrtMst", 0), "J0prtmst");
    EXPECT_EQ(OrvQLNTypeUtils::CheckNodeType("J0prtmst", 1), "<unknown node type>");
    EXPECT_TRUE(Logged("J0prtmst is not a registered qln node type"));
    EXPECT_EQ(OrvQLNTypeUtils::CheckRelType("j2Nope", 0), "<unknown relation type>");
    EXPECT_EQ(OrvQLNTypeUtils::GetRegisteredTypeName("J0prtmst"), "j0PrtMst");
    EXPECT_EQ(OrvQLNTypeUtils::GetRegisteredTypeName("J0unknown"), "J0unknown");

    // Item texts from a mapping keep their quotes, so registration strips an enclosing pair. A
    // single quote character is both first and last and must stay whole, since there is no pair to
    // remove.
    OrvQLNTypeUtils::RegisterFolderType("'j0Quoted'");
    OrvQLNTypeUtils::RegisterFolderType("'");
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().folders.count("j0Quoted"), 1u);
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().folders.count("'"), 1u);

    // The category numbers have gaps: 14 has a name, but both its neighbours give the placeholder.
    EXPECT_EQ(OrvQLNTypeUtils::GetCategoryName(14), "REL_OTHER");
    EXPECT_EQ(OrvQLNTypeUtils::GetCategoryName(13), "<unknown qln entity category name>");
    EXPECT_EQ(OrvQLNTypeUtils::GetCategoryName(15), "<unknown qln entity category name>");
    EXPECT_EQ(OrvQLNTypeUtils::Get121StyleClass("j0NXPrt"), "j0Cdi3D");
    EXPECT_EQ(OrvQLNTypeUtils::Get121StyleClass("j0PrtVer"), "j0PrtVer");
    EXPECT_EQ(OrvQLNTypeUtils::Get121StyleRelType("j2Attach"), "j2PbiDti");
    EXPECT_EQ(OrvQLNTypeUtils::GetFolderRelStyle("j2Attach"), 0);
    EXPECT_EQ(OrvQLNTypeUtils::GetFolderRelStyle("j2PbiDti"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::GetFolderRelStyle("ItemRev"), 2);
    EXPECT_EQ(OrvQLNTypeUtils::CPIsAllowed(""), 1);

    // Done last because it changes the answers of the calls above: names now pass through
    // unchanged, and J0prtmst no longer leads to j0PrtMst.
    OrvQLNTypeUtils::SetQlnification(0);
    EXPECT_EQ(OrvQLNTypeUtils::Qlnify("j0Fresh"), "j0Fresh");
    EXPECT_EQ(OrvQLNTypeUtils::GetRegisteredTypeName("J0prtmst"), "J0prtmst");
}

TEST_F(OrvQLNTypeUtilsTest, FileTypeForExtension)
{
    // The node type decides between types that share an extension: prt is j0NXPrt for 22 but JT
    // for 24, and 0 still finds a type for CATPart. XLSX is accepted in capitals, yet catpart is
    // unknown while CATPart is known. Both failures give an empty type: catpart for its extension,
    // prt with 26 for its node type.
    struct Case
    {
        const char* extension;
        int nodeType;
        const char* type;
    } cases[] = {{"prt", 22, "j0NXPrt"}, {"prt", 24, "JT"},   {"zip", 28, "j0NXKin"},    {"zip", 21, "j0CatArc"},
                 {"XLSX", 0, "j0NXDt"},  {"catpart", 10, ""}, {"CATPart", 29, "j0NXDt"}, {"CATPart", 0, "j0CatPrt"},
                 {"prt", 26, ""},        {"tif", 0, "TIFF"}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvQLNTypeUtils::GetNodeTypeForExt(c.extension, c.nodeType), c.type) << c.extension << c.nodeType;
    EXPECT_TRUE(Logged("Called OrvQLNTypeUtils::GetNodeTypeForExt for unknown extension catpart"));
    EXPECT_TRUE(Logged("Internal error in OrvQLNTypeUtils::GetNodeTypeForExt, line "));
    EXPECT_TRUE(Logged(" --- Unsupported asmnodetype"));
    EXPECT_EQ(OrvQLNTypeUtils::GetQlnNodeTypeForExt("prt", 21), "J0nxasm");
}

TEST_F(OrvQLNTypeUtilsTest, TheTraceShowsTheBuiltInRelationsRegisteredAtEveryRelationTest)
{
    SetTestSwitch("OrvQLNTypeUtils");
    ResetModel();
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredRelType("j2Nope"), 0);
    // Two queries give two trace lines, so the built-in names are registered anew at each one; the
    // table is a set, so it still holds twelve relations afterwards.
    EXPECT_EQ(CountLogged("Register(ItemRev)\n"), 2u) << Log();
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().relations.size(), 12u);
}

TEST_F(OrvQLNTypeUtilsTest, ChecksOffAcceptEveryName)
{
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredEntityType("Anything"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsRegisteredRelType("Anything"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsItemRevRelType("Anything"), 1);
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("Anything"), 1);
    // Unknown names are waved through, but a relation known not to be an assembly relation is
    // still denied.
    EXPECT_EQ(OrvQLNTypeUtils::IsAssemblyRelType("j2Attach"), 0);
    // Emptied so that the missing message below is judged for this one call alone.
    ClearLogs();
    EXPECT_EQ(OrvQLNTypeUtils::GetVersionTypeForMaster("j0Nope"), "");
    EXPECT_FALSE(Logged("is not a registered qln master type"));
    // Asking for an unknown master must not add it, as an index access on a std::map would do.
    EXPECT_EQ(OrvQLNTypeUtils::GetTables().masters.count("j0Nope"), 0u);
    // Unsetting the special settings switches the registration checks back on, although they were
    // switched off by a separate call.
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(0);
    EXPECT_EQ(OrvQLNTypeUtils::GetRegistrationChecks(), 1);
    EXPECT_TRUE(Logged("[DBGWARNING] UNSET special AsmSerialize settings"));
}

} // namespace
