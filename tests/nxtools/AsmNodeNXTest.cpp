// NX binding of nodes against the NX stand-in: opening unmanaged parts,
// product data from the part's PDM attributes, simulation documents of a
// kinematics.

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "nxtools/AsmStructNXPasses.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNX.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStruct.h"
#include "asm/OrvMetaAttribute.h"
#include "asm/OrvNXKinematics.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

class AsmNodeNXTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // The nodes reach the part attributes and the openability test through these.
        OrvNXScannerPDM::InstallStructureServices();
        ORVNXTesting_ResetAll();
        // The wrapper logs into a member of the fixture, which is why TearDown has to detach it
        // again.
        ORVNXSysUtils_SetLogStream(&mWrapperLog, "", "");
        OrvNXToolsTestState::ResetSingleton();
        mDir = mTemp.Path();
        ASSERT_FALSE(mDir.empty());
    }
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        OrvAsmTestState::ResetStructServices();
        // mWrapperLog ends with this test; a wrapper still holding its address would later write
        // to a destroyed stream.
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        ORVNXTesting_ResetAll();
        OrvNXToolsTestState::ResetSingleton();
        AsmTest::TearDown();
    }

    // A part file of the stand-in with the given String attributes.
    std::string WritePart(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attrs)
    {
        const std::string path = mDir + "/" + name;
        std::ofstream out(path);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        for (const auto& [title, value] : attrs)
            out << "attr " << title << "|String|0|-|" << value << "\n";
        // The stream closes on leaving the function, so the content is on disk before the caller
        // opens the path.
        return path;
    }
    static std::string Marker(const AsmNode& node, const std::string& name)
    {
        std::string value;
        if (node.HasMarker(name) == 0)
            return "<none>";
        node.GetMarker(name, value);
        return value;
    }

    std::ostringstream mWrapperLog;
    TempDir mTemp;
    std::string mDir;
};

TEST_F(AsmNodeNXTest, GetNXPartOpensAnExistingFileAndRetriesAMissingOne)
{
    AsmLeafNXPart node(WritePart("a.prt", {}));
    ORVNXPart* part = node.GetNXPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetFileName(), "a.prt");
    // The second call has to return the same object, not open the file again.
    EXPECT_EQ(node.GetNXPart(), part);

    AsmLeafNXPart missing(mDir + "/missing.prt");
    EXPECT_EQ(missing.GetNXPart(), nullptr);
    EXPECT_NE(Log().find(">" + mDir + "/missing.prt< does not exist"), std::string::npos);
    // Not remembered: once the file is there the next call opens it.
    WritePart("missing.prt", {});
    EXPECT_NE(missing.GetNXPart(), nullptr);

    // A file NX cannot open is not tried.
    std::ofstream(mDir + "/sheet.xls") << "x";
    AsmLeafNXPart other(mDir + "/sheet.xls");
    EXPECT_EQ(other.GetNXPart(), nullptr);
}

TEST_F(AsmNodeNXTest, SynchFromAPartFillsProductData)
{
    // With "*" further part attributes reach the node as meta attributes; MATERIAL is the one
    // checked below.
    SetOption("QuorelMetaDataAddtlPropsPart", "*");
    const std::string path = WritePart("p.prt", {{"PARTNUMBER", "4711-000"},
                                                 {"NOMENCLATURE", "Bracket"},
                                                 {"REVISION", "B"},
                                                 {"TZR_Catalog_Document", "yes"},
                                                 {"MATERIAL", "steel"}});
    AsmLeafNXPart node(path);
    ORVNXPart* part =
        ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr, ORV_NXPART_TYPE_PART);
    ASSERT_NE(part, nullptr);
    node.SetMetaDataEncoding(2);
    // Set beforehand to show that an attribute absent from the part leaves the node's value alone
    // instead of clearing it.
    node.SetProductLabelEn("kept");
    AsmStructNXPasses::SynchFrom(&node, part, nullptr);

    EXPECT_EQ(node.GetNXPart(), part);
    EXPECT_EQ(node.GetMetaDataEncoding(), 2);
    EXPECT_EQ(node.GetProductIdentifier(), "4711-000");
    EXPECT_EQ(node.GetProductLabel(), "Bracket");
    EXPECT_EQ(node.GetProductRevision(), "B");
    EXPECT_EQ(node.GetProductLabelEn(), "kept"); // no NOMENCLATURE_EN on the part
    EXPECT_EQ(Marker(node, "ASM-NODE-PARTNUM-CHOICE"), "Part Property <PARTNUMBER>");
    EXPECT_EQ(Marker(node, "ASM-NODE-IS-CATALOG-PART"), "");
    ASSERT_NE(node.GetMetaAttribute("MATERIAL"), nullptr);
    EXPECT_EQ(node.GetMetaAttribute("MATERIAL")->GetStringValue(), "steel");
    // PARTNUMBER already went into the product identifier and is not repeated among the meta
    // attributes.
    EXPECT_EQ(node.GetMetaAttribute("PARTNUMBER"), nullptr);
}

TEST_F(AsmNodeNXTest, SynchFromAPartWithoutPartNumberFallsBackByOption)
{
    struct Case
    {
        const char* option;
        const char* identifier;
        const char* choice;
    };
    // The option holds rules of the form "attribute: value; ". For q.prt, <basename> yields "q",
    // <empty> yields an empty identifier, and other text such as X-1 is taken literally. The last
    // rule names a different attribute, so PARTNUMBER has no rule and stays empty. Both the
    // literal and the absent rule are recorded as an unknown choice.
    const Case cases[] = {
        {"PARTNUMBER: <basename>; ", "q", "Filename (without extension)"},
        {"PARTNUMBER: <empty>; ", "", "(constant empty value)"},
        {"PARTNUMBER: X-1; ", "X-1", "<unknown attribute choice>"},
        {"NOMENCLATURE: <empty>; ", "", "<unknown attribute choice>"},
    };
    const std::string path = WritePart("q.prt", {{"NOMENCLATURE", "Plate"}});
    ORVNXPart* part =
        ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr, ORV_NXPART_TYPE_PART);
    ASSERT_NE(part, nullptr);
    for (const Case& c : cases)
    {
        SetOption("QuorelMetaDataEmptyExit", c.option);
        // A new node for each option, so an identifier or marker from the previous case cannot
        // satisfy the checks; the opened part is shared.
        AsmLeafNXPart node(path);
        AsmStructNXPasses::SynchFrom(&node, part, nullptr);
        EXPECT_EQ(node.GetProductIdentifier(), c.identifier) << c.option;
        EXPECT_EQ(Marker(node, "ASM-NODE-PARTNUM-CHOICE"), c.choice) << c.option;
        EXPECT_EQ(Marker(node, "ASM-NODE-IS-CATALOG-PART"), "<none>");
    }
    // <abort> turns the empty attribute into a fatal error, so this case stands outside the table.
    SetOption("QuorelMetaDataEmptyExit", "PARTNUMBER: <abort>; ");
    AsmLeafNXPart node(path);
    EXPECT_ABORT(AsmStructNXPasses::SynchFrom(&node, part, nullptr), "Encountered an empty attribute (PARTNUMBER)");
}

TEST_F(AsmNodeNXTest, SynchFromABrokenComponentTakesTheLinkedFileName)
{
    // An assembly whose two children are both missing, the second suppressed.
    const std::string asmPath = mDir + "/asm.prt";
    {
        // The inner block closes the stream, so the assembly is completely written before Open
        // reads it.
        std::ofstream out(asmPath);
        out << "NXSIM-PART 1\npart uid=|units=MM\n"
            << "comp 1|GONE_1|Gone.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
            << "comp 2|ABC_1|sub/abc.prt|MODEL|1|1 0 0 0 1 0 0 0 1|0 0 0\n";
    }
    ORVNXPart* assembly = ORVNXPart::Open(asmPath.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                          ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(assembly, nullptr);
    // The caller has to give this list back through Tidy at the end of the test.
    ORVNXObjectList* occurrences = assembly->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
    ASSERT_NE(occurrences, nullptr);
    ASSERT_EQ(occurrences->Size(), 2u);

    struct Case
    {
        const char* identifier;
        const char* suffix;
    };
    // The identifier is the linked file's name without directory and extension: sub/abc.prt
    // becomes "abc". Only the second component has its suppressed flag set to 1, hence the suffix.
    const Case cases[] = {{"Gone", ""}, {"abc", " (suppressed)"}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].identifier);
        // The list hands out general objects; the cast holds because only component occurrences
        // were asked for above.
        auto* component = static_cast<ORVNXComponent*>(occurrences->Get(i));
        ASSERT_EQ(component->GetPrototype(), nullptr);
        EXPECT_EQ(component->IsBroken(0), LOAD_FAILURE_CAUSE_MISSING_FILE);
        const std::string base = cases[i].identifier;
        AsmLeafNXPart node(mDir + "/" + base + ".prt");
        // With no prototype there is no part to pass, so the component is the sole source of the
        // data.
        AsmStructNXPasses::SynchFrom(&node, nullptr, component);
        EXPECT_EQ(node.GetMetaDataEncoding(), 2);
        EXPECT_EQ(node.GetProductIdentifier(), base);
        // For the second child this reads "(unknown revision for broken instance >abc<)
        // (suppressed)".
        EXPECT_EQ(node.GetProductRevision(), "(unknown revision for broken instance >" + base + "<)" + cases[i].suffix);
        EXPECT_EQ(node.GetProductLabel(),
                  "(unknown nomenclature for broken instance >" + base + "<)" + cases[i].suffix);
        EXPECT_EQ(Marker(node, "ASM-NODE-PARTNUM-CHOICE"), "Filename (without extension)");
        EXPECT_EQ(node.GetNXPart(), nullptr);
    }
    ORVNXObjectList::Tidy(occurrences);
}

// SynchFrom needs a part or a component. With neither it aborts, and which message appears depends
// on the kind of node.
TEST_F(AsmNodeNXTest, SynchFromNothingAborts)
{
    AsmLeafNXPart node(mDir + "/n.prt");
    EXPECT_ABORT(AsmStructNXPasses::SynchFrom(&node, nullptr, nullptr), "Internal error in AsmNodeNX::SynchFrom");
    // The encoding is already set when the abort comes, unlike for the V5 node below, which is
    // refused unchanged.
    EXPECT_EQ(node.GetMetaDataEncoding(), 2);
    // A node of another CAD system has no NX part to be filled from.
    AsmNodeProdV5 other(mDir + "/n.CATProduct", "n.CATProduct");
    // Compared with its own earlier value, so the check does not depend on the default of this
    // node type.
    const int encoding = other.GetMetaDataEncoding();
    EXPECT_ABORT(AsmStructNXPasses::SynchFrom(&other, nullptr, nullptr), "Schouldn't be here...");
    EXPECT_EQ(other.GetMetaDataEncoding(), encoding);
}

TEST_F(AsmNodeNXTest, DumpListsTheSimulationDocumentsInNameOrder)
{
    // The simulation files lie in a directory named like the part without its extension: cell.prt
    // goes with cell/.
    std::filesystem::create_directory(mDir + "/cell");
    // b.sim is written before a.sim, so creation order cannot pass for name order, and notes.txt
    // must not be counted.
    for (const char* name : {"b.sim", "a.sim", "notes.txt"})
        std::ofstream(mDir + "/cell/" + name) << "x";
    OrvNXKinematics kinematics(mDir + "/cell.prt", ORV_NXKIN_UNZIPPED);
    EXPECT_EQ(kinematics.GetNumSimFiles(), 2);
    // The index starts at 0 and follows the sorted names, so 1 is b.sim. The relative name uses a
    // backslash on this platform too.
    EXPECT_EQ(kinematics.GetRelSimFileName(1), "cell\\b.sim");
    // Out of range: the directory name with an empty file part, and a severe warning.
    EXPECT_EQ(kinematics.GetRelSimFileName(2), "cell\\");
    EXPECT_NE(FileLog().find("Found [2] .sim files in subdirectory >"), std::string::npos);

    AsmNodeNXProd node(mDir + "/cell.prt");
    // The node gets a pointer to a local object; kinematics is declared first and so outlives the
    // node.
    node.SetKinematics(&kinematics);
    SetOption("QuorelVerbosity", "Info");
    // Drops the lines logged while the kinematics was examined, so the search below sees only what
    // DumpInfo writes.
    ClearLogs();
    node.DumpInfo();
    const std::string log = FileLog();
    const size_t a = log.find("simdoc       = cell\\a.sim");
    const size_t b = log.find("simdoc       = cell\\b.sim");
    ASSERT_NE(a, std::string::npos) << log;
    ASSERT_NE(b, std::string::npos) << log;
    // Positions in the log stand for the order of output: a.sim has to come before b.sim.
    EXPECT_LT(a, b);
    EXPECT_EQ(log.find("notes.txt"), std::string::npos);
}

} // namespace
