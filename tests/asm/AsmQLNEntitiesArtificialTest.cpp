// Description and creator texts of the entities the program makes itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "asm/AsmQLNEntities.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/LogCapture.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

// Gives a test an option list of its own, a fresh entity registry and freshly registered types.
// The process-wide option list is only swapped out for the test and is put back in TearDown.
class ArtificialAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current list has to be read before the next call replaces it, or TearDown would have
        // nothing to restore.
        mSaved = OrvOptionList::Peek();
        OrvOptionList::Set(&mList);
        mLog.emplace();
        OrvQLNTestState::ResetEntityRegistry();
        OrvQLNTestState::ResetTypeUtils();
        // Registration follows the reset of the type tables; in the other order the reset would
        // undo it and the classes set below would be unknown.
        OrvQLNTypeUtils::RegisterAllTypes();
    }
    void TearDown() override
    {
        OrvQLNTestState::ResetRunModes();
        mLog.reset();
        // mList dies with the fixture, so the global pointer must leave it here and not dangle
        // into the next test.
        OrvOptionList::Set(mSaved);
    }
    // The option is dereferenced without a check, so the name must be one the list already knows.
    void Set(const std::string& name, const std::string& value) { mList.GetOption(name)->SetValue(value); }

    OrvOptionListImpl mList;
    OrvOptionListItf* mSaved = nullptr;
    std::optional<LogCapture> mLog;
};

TEST_F(ArtificialAttributesTest, RepairRunsDescribeArtificialFiles)
{
    struct Case
    {
        ORV_QLN_MODE mode;
        const char* qlnExport;
        const char* instantiation;
        const char* entityClass;
        const char* fileName;
        const char* description;  // "" when nothing is set
        const char* relativePath; // "d/" + file name before
    };
    // A text is expected only in a repair mode: the create and patch rows stay empty with
    // otherwise matching options. For a JT part in import repair the instantiation decides as
    // well: y.jt is described under JtAsWrapper, but not under JtAsJt or JtAsWrapperOnly.
    const Case cases[] = {
        {ORV_QLN_MODE_IMPORT_REPAIR, "No", "JtAsWrapper", "j0NXAsm", "A.prt", "Artificial Assembly File for [P1]",
         "d/A.prt"},
        {ORV_QLN_MODE_IMPORT_REPAIR, "No", "JtAsWrapper", "j0NXPrt", "x_TZR_MIRRORED.jt",
         "Wrapper PRT for Mirrored JT from [x.jt]", "d/x_TZR_MIRRORED_jt.prt"},
        {ORV_QLN_MODE_EXPORT_REPAIR, "Yes", "JtAsJt", "j0NXPrt", "x_TZR_MIRRORED.jt", "Mirrored JT from [x.jt]",
         "d/x_TZR_MIRRORED.jt"},
        {ORV_QLN_MODE_IMPORT_REPAIR, "No", "JtAsWrapper", "j0NXPrt", "y.jt", "Wrapper PRT for JT from [y.jt]",
         "d/y.jt"},
        {ORV_QLN_MODE_IMPORT_REPAIR, "No", "JtAsJt", "j0NXPrt", "y.jt", "", "d/y.jt"},
        {ORV_QLN_MODE_IMPORT_REPAIR, "No", "JtAsWrapperOnly", "j0NXPrt", "y.jt", "", "d/y.jt"},
        {ORV_QLN_MODE_IMPORT_CREATE, "No", "JtAsWrapper", "j0NXAsm", "A.prt", "", "d/A.prt"},
        {ORV_QLN_MODE_IMPORT_PATCH, "No", "JtAsWrapper", "j0NXPrt", "y.jt", "", "d/y.jt"},
    };
    for (const Case& c : cases)
    {
        OrvQLNRunModes::SetQlnMode(c.mode);
        Set("QuorelQlnExport", c.qlnExport);
        Set("QuorelJTInstantiation", c.instantiation);
        OrvQLNEntity entity("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
        entity.SetType(c.entityClass);
        entity.SetAttrVal("Relativepath", std::string("d/") + c.fileName, ORV_QLN_ATTR_ENCODING_UTF8);
        AsmQLNEntities::SetArtificialAttributes(&entity, "P1", c.fileName);
        const std::string label = std::string(c.fileName) + " " + c.instantiation;
        if (*c.description == '\0')
        {
            // Both attributes must be absent, not merely empty, so a run that describes nothing
            // adds nothing to the entity.
            EXPECT_EQ(entity.HasAttr("Dataitemdesc"), 0) << label;
            EXPECT_EQ(entity.HasAttr("J0creator"), 0) << label;
        }
        else
        {
            EXPECT_EQ(entity.GetAttrVal("Dataitemdesc"), c.description) << label;
            // The middle word follows the export option: "Yes" gives "Created during Quellin
            // export processing", "No" gives the import text.
            EXPECT_EQ(entity.GetAttrVal("J0creator"), std::string("Created during Quellin ") +
                                                          (c.qlnExport == std::string("Yes") ? "export" : "import") +
                                                          " processing")
                << label;
        }
        // Only the mirrored wrapper row changes its path, from d/x_TZR_MIRRORED.jt to
        // d/x_TZR_MIRRORED_jt.prt; the same file under JtAsJt keeps its .jt ending.
        EXPECT_EQ(entity.GetAttrVal("Relativepath"), c.relativePath) << label;
    }
}

} // namespace
