// Attribute getters, openability and part type tests and the load options
// of the NX PDM tools against the NX stand-in.

#include <fstream>

#include "run/OrvRunState.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"

namespace
{
class OrvNXPDMToolsAttributeTest : public NXToolsTest
{
protected:
    void TearDown() override
    {
        // The tools keep state between calls, such as part types already looked up, which would
        // otherwise reach the next test. It is dropped before the base class tears down its own
        // part.
        OrvNXToolsTestState::ResetPDMTools();
        NXToolsTest::TearDown();
    }
    // A stand-in part with the given attribute records ("NAME|value").
    ORVNXPart* PartWith(const std::string& name, const std::vector<std::string>& attributes)
    {
        std::ofstream out(mDir + "/" + name);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        for (const std::string& attribute : attributes)
        {
            // The split is at the first bar, so "PARTNUMBER|" gives an attribute with an empty
            // value. Every entry needs a bar: without one, bar + 1 wraps round to 0 and the whole
            // text would become both name and value.
            const size_t bar = attribute.find('|');
            out << "attr " << attribute.substr(0, bar) << "|String|0|-|" << attribute.substr(bar + 1) << "\n";
        }
        // Closing writes the buffered text out, which must happen before the part is opened from
        // the same file.
        out.close();
        return OpenPart(name);
    }
};
} // namespace

TEST_F(OrvNXPDMToolsAttributeTest, PartNumberAlternatesAndLabels)
{
    // A set value wins even when an alternate is allowed. An empty value counts like a missing one
    // and falls back to the file name, and without permission for an alternate the placeholder
    // comes back, still labelled as the part property.
    const struct
    {
        const char* file;
        std::vector<std::string> attributes;
        int useAlternate;
        const char* value;
        const char* label;
    } cases[] = {
        {"set.prt", {"PARTNUMBER|4711"}, 1, "4711", "Part Property <PARTNUMBER>"},
        {"unset.prt", {}, 0, "<PARTNUMBER : UNSET_ATTRIBUTE>", "Part Property <PARTNUMBER>"},
        {"empty.prt", {"PARTNUMBER|"}, 1, "empty", "Filename (without extension)"},
        {"wheel.prt", {}, 1, "wheel", "Filename (without extension)"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.file);
        // Clearing in each pass leaves only the last case, wheel.prt, in the log that is counted
        // after the loop.
        ClearLogs();
        ORVNXPart* part = PartWith(test.file, test.attributes);
        std::string label = "untouched";
        EXPECT_EQ(OrvNXPDMTools::GetPartNumber(part, test.useAlternate, label), test.value);
        EXPECT_EQ(label, test.label);
    }
    EXPECT_EQ(Count("Attribute >PARTNUMBER<    is not set for >wheel.prt<                   , alternate "
                    "partnumber   is >wheel<                    (=Filename (without extension))"),
              1);
    std::string label = "untouched";
    EXPECT_EQ(OrvNXPDMTools::GetPartNumber(nullptr, 1, label), "<PART NUMBER : NOT_RETRIEVABLE>");
    // Without a part the label is not written, so a caller must not rely on it after the
    // placeholder.
    EXPECT_EQ(label, "untouched");
}

TEST_F(OrvNXPDMToolsAttributeTest, EmptyExitChoices)
{
    ORVNXPart* part = PartWith("wheel.prt", {});
    // The option holds pairs of the form "NAME: value; ". Of two pairs for one name the last
    // counts, so A then B gives B. A pair for another name does not apply, and the answer is then
    // empty with the unknown label, unlike a configured <empty>, which has a label of its own.
    const struct
    {
        const char* option;
        const char* attribute;
        const char* value;
        const char* label;
    } cases[] = {
        {"REVISION: <empty>; ", "REVISION", "", "(constant empty value)"},
        {"REVISION: A; ", "REVISION", "A", "<unknown attribute choice>"},
        {"REVISION: A", "REVISION", "A ", "<unknown attribute choice>"}, // the last pair keeps its blank
        {"REVISION: A; REVISION: B; ", "REVISION", "B", "<unknown attribute choice>"},
        {"PARTNUMBER: <basename>; ", "REVISION", "", "<unknown attribute choice>"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.option);
        SetOption("QuorelMetaDataEmptyExit", test.option);
        std::string label;
        EXPECT_EQ(OrvNXPDMTools::GetEmptyExitValue(part, test.attribute, label), test.value);
        EXPECT_EQ(label, test.label);
    }
    // A malformed text keeps the choices before it and is reported on every call.
    SetOption("QuorelMetaDataEmptyExit", "REVISION: A; broken; ");
    // The log is cleared so that the count of 2 below stands for exactly the two calls in the
    // loop.
    ClearLogs();
    std::string label;
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(OrvNXPDMTools::GetEmptyExitValue(part, "REVISION", label), "A");
    EXPECT_EQ(Count("Cannot handle >REVISION: A; broken; <"), 2);
    SetOption("QuorelMetaDataEmptyExit", "REVISION: <abort>; ");
    EXPECT_ABORT(OrvNXPDMTools::GetEmptyExitValue(part, "REVISION", label),
                 "Encountered an empty attribute (REVISION) on >wheel.prt<");
}

TEST_F(OrvNXPDMToolsAttributeTest, PlainGettersAndPlaceholders)
{
    ORVNXPart* part = PartWith("wheel.prt", {"TORQUE|12 Nm"});
    EXPECT_EQ(OrvNXPDMTools::GetTorque(part), "12 Nm");
    // An attribute that is not set reads as empty text. The placeholders below are for a missing
    // object only.
    EXPECT_EQ(OrvNXPDMTools::GetNomenclatureEn(part), "");
    EXPECT_EQ(OrvNXPDMTools::GetNomenclatureEn(nullptr), "<NOMENCLATURE_EN> : NOT_RETRIEVABLE>");
    EXPECT_EQ(OrvNXPDMTools::GetCompInstanceName(nullptr), "<INSTANCENAME : NOT_RETRIEVABLE>");
    EXPECT_EQ(OrvNXPDMTools::GetBrokenLinkFileName(nullptr), "<BLFN : NOT_RETRIEVABLE>");
    EXPECT_EQ(OrvNXPDMTools::GetSaveFileName(nullptr), "<unknown save file name>");
    EXPECT_EQ(OrvNXPDMTools::GetSaveFileName(part), "wheel.prt");
}

// The plain getters and the pickup from referencing components read as every
// attribute is read: a value under the QLN spelling of the name counts.
TEST_F(OrvNXPDMToolsAttributeTest, AttributesAreAlsoReadUnderTheirQlnSpelling)
{
    ORVNXPart* part =
        PartWith("wheel.prt", {"Nomenclature_en|wheel (en)", "Torque|12 Nm", "Nx mirror source|left.prt"});
    EXPECT_EQ(OrvNXPDMTools::GetNomenclatureEn(part), "wheel (en)");
    EXPECT_EQ(OrvNXPDMTools::GetTorque(part), "12 Nm");
    EXPECT_EQ(OrvNXPDMTools::GetMirrorSource(part), "left.prt");

    std::ofstream(mDir + "/axle.prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
    // The car has one component, which points at axle.prt, and the cattr line puts the attribute
    // on that component. The axle's own file has no attribute, so the value can come only from the
    // reference.
    std::ofstream(mDir + "/car.prt") << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n"
                                        "comp 1|A_1|axle.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                        "cattr 1|Nomenclature|String|0|-|front axle\n";
    // Referencing components are the wrapped ones: the car's children are listed once.
    ORVNXComponentList* children = OpenPart("car.prt")->GetRootComponent()->GetDirectChildren();
    // This gives back the list, not the wrapped component in it, which the pickup below still has
    // to find.
    ORVNXComponent::TidyChildrenList(children);
    ORVNXPart* axle = OpenPart("axle.prt");
    EXPECT_EQ(OrvNXPDMTools::GetComponentAttribute(axle, "NOMENCLATURE"), "front axle");
    EXPECT_EQ(Count("Pickup >NOMENCLATURE< attribute value >front axle< for >axle.prt<"), 1) << FileLog();
}

TEST_F(OrvNXPDMToolsAttributeTest, AttributeLocksCategoriesAndTypes)
{
    // One info object serves all the calls, so each call must overwrite what the last one left:
    // the lock goes from 1 to 0 and back to 1.
    OrvPropertyLockInfo info;
    OrvNXPDMTools::GetAttrLockInfo(info, "TZR_INSTANCENAME");
    EXPECT_EQ(info.lock, 1);
    EXPECT_EQ(info.isInherited, 1);
    OrvNXPDMTools::GetAttrLockInfo(info, "EFFECTIVE_PART_NUMBER");
    EXPECT_EQ(info.lock, 0);
    EXPECT_EQ(info.isInherited, 1);
    OrvNXPDMTools::GetAttrLockInfo(info, "ORQUE"); // a substring of TORQUE
    EXPECT_EQ(info.lock, 1);
    EXPECT_EQ(OrvNXPDMTools::GetNXAttrType(ORV_VALUE_TYPE_BOOLEAN), ORV_ATTR_TYPE_BOOL);
    EXPECT_EQ(OrvNXPDMTools::GetNXAttrType(ORV_VALUE_TYPE_DATE), ORV_ATTR_TYPE_TIME);
    EXPECT_EQ(OrvNXPDMTools::GetNXAttrType(ORV_VALUE_TYPE_STRING_SPECIAL), ORV_ATTR_TYPE_STRING);
}

TEST_F(OrvNXPDMToolsAttributeTest, CanBeOpenedByExtensionAndExistence)
{
    WritePart("model.prt");
    // The bare name model.prt is found only because relative paths are looked up in this
    // directory.
    OrvRunState::SetWorkingDir(mDir);
    // With checkExists 0 the extension alone decides, so gone.prt passes. Case matters, so .PRT is
    // refused, and the dot in the folder name of /x.dir/model does not count as an extension.
    const struct
    {
        std::string path;
        int checkExists;
        int result;
    } cases[] = {
        {mDir + "/model.prt", 1, 1}, {"model.prt", 1, 1}, {"gone.prt", 1, 0}, {"gone.prt", 0, 1},
        {"/x/model.PRT", 0, 0},      {"/x/a.jt", 0, 1},   {"/x/a.sim", 0, 1}, {"/x.dir/model", 0, 0},
    };
    for (const auto& test : cases)
        EXPECT_EQ(OrvNXPDMTools::CanBeOpened(test.path, test.checkExists), test.result) << test.path;
}

// The same question gets the same answer before and after the type is
// cached, and the file is opened once.
TEST_F(OrvNXPDMToolsAttributeTest, IsTypeOfAnswersAlikeBeforeAndAfterTheCache)
{
    // The component leaf.prt is what makes asm.prt a product.
    const std::string product = WritePart("asm.prt", {"leaf.prt"});
    WritePart("leaf.prt");
    for (const ORV_NXPART_TYPE type : {ORV_NXPART_TYPE_ANY, ORV_NXPART_TYPE_PRODUCT, ORV_NXPART_TYPE_PART})
    {
        // Both the remembered types and the open objects are dropped in each pass, so the first
        // call has to read the file and the second can use the cache.
        OrvNXToolsTestState::ResetPDMTools();
        ORVNXObjectManager::Cleanup();
        const int first = OrvNXPDMTools::IsTypeOf(product, type);
        EXPECT_EQ(OrvNXPDMTools::IsTypeOf(product, type), first) << type;
        // Only the product question is answered with 1. The ANY type gives 0 for this assembly.
        EXPECT_EQ(first, type == ORV_NXPART_TYPE_PRODUCT ? 1 : 0) << type;
    }
    ClearLogs();
    EXPECT_EQ(OrvNXPDMTools::IsTypeOf(mDir + "/missing.prt", ORV_NXPART_TYPE_PART), 0);
    // A file that does not exist is a plain no, without a message.
    EXPECT_EQ(Log(), "");

    // Loaded partially as a component of another assembly, it still is one.
    WritePart("top.prt", {"asm.prt"});
    OrvNXToolsTestState::ResetPDMTools();
    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
    // The load mode must be set before top.prt is opened, since that open brings in asm.prt as a
    // component.
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    // The load mode is shared by the whole process. The destructor sets it back even when the
    // ASSERT below leaves the test early.
    struct Restore
    {
        ~Restore() { ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY); }
    } restore;
    ASSERT_NE(OpenPart("top.prt"), nullptr);
    EXPECT_EQ(OrvNXPDMTools::IsTypeOf(product, ORV_NXPART_TYPE_PRODUCT), 1);
}

TEST_F(OrvNXPDMToolsAttributeTest, UnknownQlnModeIsAnInternalError)
{
    for (const int mode : {0, 6})
        EXPECT_ABORT(OrvNXPDMTools::SetLoadOptions(mode, 2), "Internal error in OrvNXPDMTools::SetLoadOptions");
}

TEST_F(OrvNXPDMToolsAttributeTest, SearchDirectoriesWarnAboutNamesInSeveralFolders)
{
    // The folder must exist before parts are written into it.
    std::filesystem::create_directories(mDir + "/sub");
    WritePart("A.prt");
    WritePart("sub/A.prt");
    WritePart("sub/a.prt");
    // A.prt is in both folders and is reported once, while a.prt is only in sub. Names are
    // compared with their case, and the test needs a file system that keeps A.prt and a.prt apart.
    OrvNXPDMTools::CheckFilesInMultipleDirs({mDir, mDir + "/sub"});
    EXPECT_EQ(Count("[A.prt] is detected in multiple directories"), 1);
    EXPECT_EQ(Count("[a.prt] is detected"), 0);
}

// An empty part number of a product comes from its master-data block first.
TEST_F(OrvNXPDMToolsAttributeTest, EmptyProductPartNumberComesFromTheMasterDataBlock)
{
    WritePart("leaf.prt");
    // In the first block the line starting with a colon continues the value, so "AB 12" and "-34"
    // are joined by a line break. In the second the key is found despite its lower case, and mode
    // 2 takes the blank out, giving AB12. An empty entry or no block at all leads on to the file
    // name.
    const struct
    {
        const char* file;
        const char* block; // RUR_MasterData as the stand-in escapes it; null: none
        int qlnMode;
        const char* value;
        const char* label;
    } cases[] = {
        {"md.prt", "Nomenclature:Gear\\nPartNumber:AB 12\\n:-34", 0, "AB 12\n-34",
         "Part Property <RUR_MasterData::PartNumber>"},
        {"mdcreate.prt", "partnumber:AB 12", 2, "AB12", "Part Property <RUR_MasterData::PartNumber>"},
        {"mdempty.prt", "PartNumber:", 0, "mdempty", "Filename (without extension)"},
        {"nomd.prt", nullptr, 0, "nomd", "Filename (without extension)"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.file);
        // The mode is global and affects how the value is adjusted, so it is set anew for each
        // case and put back to 0 after the loop.
        OrvQLNRunModes::SetQlnMode(test.qlnMode);
        {
            // The inner scope closes the stream, so the file is complete before it is opened
            // below.
            std::ofstream out(mDir + "/" + test.file);
            out << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n";
            if (test.block != nullptr)
                out << "attr RUR_MasterData|String|0|-|" << test.block << "\n";
            // This component makes the part a product, which the ASSERT below confirms before the
            // master data is asked for.
            out << "comp 1|LEAF_1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        }
        ORVNXPart* part = OpenPart(test.file);
        ASSERT_EQ(part->IsProduct(), 1);
        std::string label;
        EXPECT_EQ(OrvNXPDMTools::GetPartNumber(part, 1, label), test.value);
        EXPECT_EQ(label, test.label);
    }
    OrvQLNRunModes::SetQlnMode(0);
    // The log is not cleared between the cases, so the count covers all four: only the case in
    // mode 2 reports an adjusted AB12.
    EXPECT_EQ(Count("Using PARTNUMBER from master data extension (RUR_MasterData), adjusted value = >AB12<"), 1);
}
