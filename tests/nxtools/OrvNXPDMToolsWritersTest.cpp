// Writing attributes onto stand-in parts: only when the value or the lock
// would change, compared in one encoding, and a failed write is no change.

#include <gmock/gmock.h>
#include <fstream>
#include <memory>

#include "asm/AsmLeafNXPart.h"
#include "asm/OrvMetaAttribute.h"
#include "base/strings/OrvStringTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "tests/common/ScopedEnv.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"

namespace
{
// Builds parts from attribute records and tells whether a call changed them. The tools are called
// as static functions, so their state is reset before and after each test to keep one test out of
// the next.
class OrvNXPDMToolsWritersTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetPDMTools();
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetPDMTools();
        NXToolsTest::TearDown();
    }
    // A geometry part with the attribute records given.
    ORVNXPart* PartWith(const std::string& name, const std::vector<std::string>& attributes)
    {
        // Each record reads like "TORQUE|String|1|-|12 Nm": name, type, lock flag, a further field
        // and the value. The stream is closed before the part is opened, or the buffered text
        // might not be on disk yet.
        std::ofstream out(mDir + "/" + name);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        for (const std::string& attribute : attributes)
            out << "attr " << attribute << "\n";
        out.close();
        return OpenPart(name);
    }
    static bool Dirty(ORVNXPart* part)
    {
        // The wrapper answers with an integer, which is turned into a bool for the comparisons.
        return part->IsMarked(OBJECT_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
    }
};
} // namespace

// Return values are 1 for a write and 0 for nothing to do. In the third case the value is already
// "12 Nm" but the stored lock is 0, and since TORQUE is to be locked the call writes all the same.
TEST_F(OrvNXPDMToolsWritersTest, WritesOnlyWhenValueLockOrCategoryAskForIt)
{
    struct Case
    {
        std::string record; // the attribute as the part holds it
        std::string name;
        std::string value;
        std::string category;
        int result;
    };
    // TORQUE is locked by the default of QuorelMetaDataLocking, PARTNUMBER is not.
    const std::vector<Case> cases = {
        {"PARTNUMBER|String|0|-|P1", "PARTNUMBER", "P1", "", 0},
        {"TORQUE|String|1|-|12 Nm", "TORQUE", "12 Nm", "", 0},
        {"TORQUE|String|0|-|12 Nm", "TORQUE", "12 Nm", "", 1},
        {"PARTNUMBER|String|0|-|P1", "PARTNUMBER", "P2", "", 1},
        {"PARTNUMBER|String|0|-|P1", "PARTNUMBER", "P1", "", 0},
        {"COLOUR|String|0|-|red", "COLOUR", "red", "", 0},
        {"COLOUR|String|0|-|red", "COLOUR", "blue", "", 1},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record + " <- " + c.value);
        // The counter gives each case a file of its own, so no case sees an attribute written by
        // an earlier one.
        ORVNXPart* part = PartWith("p" + std::to_string(n++) + ".prt", {c.record});
        EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(part, c.name, c.value, c.category, 2, ORV_VALUE_TYPE_STRING),
                  c.result);
        // Ties the result to the part's state: a call that returns 0 must leave the part unmarked.
        EXPECT_EQ(Dirty(part), c.result == 1);
        EXPECT_EQ(part->GetAttributeAsString(c.name), c.value);
        // Written once, the same call has nothing more to do.
        EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(part, c.name, c.value, c.category, 2, ORV_VALUE_TYPE_STRING), 0);
    }
    ORVNXPart* part = PartWith("omit.prt", {});
    // This attribute is left out of writing. The part lacks it, so a plain comparison would have
    // asked for a write, yet the result is 0 and it stays absent.
    EXPECT_EQ(
        OrvNXPDMTools::SetMetaAttribute(part, "NX_MaterialMissingAssignments", "x", "Cat", 2, ORV_VALUE_TYPE_STRING),
        0);
    EXPECT_EQ(part->HasAttribute("NX_MaterialMissingAssignments"), 0);
    // The number before the value type tells how the text is encoded, 1 for the Latin-1 text
    // further down and 2 elsewhere. Another number such as 3 aborts.
    EXPECT_ABORT(OrvNXPDMTools::SetMetaAttribute(part, "COLOUR", "red", "", 3, ORV_VALUE_TYPE_STRING),
                 "Internal error in OrvNXPDMTools::SetMetaAttribute");
}

// A component's PARTNUMBER, NOMENCLATURE and REVISION are compared as the
// part readers read them: unset is the wrapper's unset text, not an empty value.
TEST_F(OrvNXPDMToolsWritersTest, ComponentMasterAttributesReadUnsetAsTheUnsetText)
{
    // The first two cases differ only in whether the attribute exists. An absent one reads as the
    // unset text, which is not "", so writing "" counts as a change; one present with an empty
    // value already equals it.
    struct Case
    {
        const char* cattr; // the instance's attribute record, or none
        const char* value;
        int result;
    };
    const Case cases[] = {
        {nullptr, "", 1},
        {"PARTNUMBER|String|0|-|", "", 0},
        {"PARTNUMBER|String|0|-|P1", "P1", 0},
        {"Partnumber|String|0|-|P1", "P1", 1}, // another spelling is no PARTNUMBER
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        const std::string name = "asm" + std::to_string(n++) + ".prt";
        std::ofstream(mDir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
        std::ofstream out(mDir + "/" + name);
        // One component of leaf.prt with the id 1. The cattr line added below uses the same id to
        // put the attribute on that instance rather than on the part.
        out << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n"
               "comp 1|L_1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        if (c.cattr != nullptr)
            out << "cattr 1|" << c.cattr << "\n";
        out.close();
        ORVNXComponentList* children = OpenPart(name)->GetRootComponent()->GetDirectChildren();
        ASSERT_NE(children, nullptr);
        ORVNXComponent* component = children->mInstances[0];
        EXPECT_EQ(OrvNXPDMTools::SetCompPartNumber(component, c.value, 2), c.result);
        // The general writer must agree with SetCompPartNumber that the value is in place, so it
        // finds nothing left to do.
        EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(component, "PARTNUMBER", c.value, "", 2, ORV_VALUE_TYPE_STRING), 0);
        EXPECT_EQ(component->GetAttributeAsString("PARTNUMBER"), c.value);
        // The list is released only after the last use of the component taken from it.
        ORVNXComponent::TidyChildrenList(children);
    }
}

TEST_F(OrvNXPDMToolsWritersTest, LatinOneTextThatNXHoldsAlreadyIsNotWrittenAgain)
{
    // The hex escape ends at E4 because the u after it is no hex digit, so this is the single
    // Latin-1 byte for the umlaut.
    const std::string latin1 = "Getriebeh\xE4use";
    // What the part holds: the umlaut as the two bytes C3 A4. Compared byte by byte it would
    // differ from the Latin-1 text and be written on every run.
    const std::string utf8 = OrvStringTools::ConvertToUTF8(latin1);
    for (const char* name : {"NOMENCLATURE", "NOMENCLATURE_EN", "COLOUR"})
    {
        SCOPED_TRACE(name);
        ORVNXPart* part = PartWith(std::string(name) + ".prt", {std::string(name) + "|String|0|-|" + utf8});
        EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(part, name, latin1, "", 1, ORV_VALUE_TYPE_STRING), 0);
        EXPECT_FALSE(Dirty(part));
        // With the text really changed the write takes place, and the part receives UTF-8 although
        // the caller passed Latin-1.
        EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(part, name, latin1 + "2", "", 1, ORV_VALUE_TYPE_STRING), 1);
        EXPECT_EQ(part->GetAttributeAsString(name), utf8 + "2");
    }
}

TEST_F(OrvNXPDMToolsWritersTest, AFailedWriteIsReportedAndNotCountedAsAChange)
{
    // The fault makes setting an attribute on fail.prt throw. File and variable are in place
    // before the wrapper is reset and the part opened.
    std::ofstream(mDir + "/faults.txt") << "fail.prt attr-set-throws \"no write access\"\n";
    ScopedEnv faults("NXSIM_FAULTS", (mDir + "/faults.txt").c_str());
    ORVNXTesting_ResetAll();
    ORVNXPart* part = PartWith("fail.prt", {"COLOUR|String|0|-|red"});
    // -1 keeps a failed write apart from 0, where nothing had to be written.
    EXPECT_EQ(OrvNXPDMTools::SetMetaAttribute(part, "COLOUR", "blue", "", 2, ORV_VALUE_TYPE_STRING), -1);
    EXPECT_THAT(FileLog(), testing::HasSubstr("Something went wrong writing the attribute COLOUR for >"));

    auto node = std::make_unique<AsmLeafNXPart>(mDir + "/fail.prt");
    node->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("COLOUR", "blue", 2, ORV_VALUE_TYPE_STRING, 0));
    // The failure must not enter the count of changes as -1, so the sum over one failed attribute
    // is 0.
    EXPECT_EQ(OrvNXPDMTools::SetMetaAttributes(part, node.get()), 0);
}

TEST_F(OrvNXPDMToolsWritersTest, MetaAttributesOfANodeSkipTheTeamcenterUid)
{
    ORVNXPart* part = PartWith("meta.prt", {"COLOUR|String|0|-|red"});
    AsmLeafNXPart node(mDir + "/meta.prt");
    // All three get the value "7". COLOUR changes from red and WEIGHT is new, which makes 2;
    // ORV_TC_UID is passed over and not counted.
    for (const char* name : {"ORV_TC_UID", "COLOUR", "WEIGHT"})
        node.AddMetaAttribute(std::make_shared<OrvMetaAttribute>(name, "7", 2, ORV_VALUE_TYPE_STRING, 0));
    EXPECT_EQ(OrvNXPDMTools::SetMetaAttributes(part, &node), 2);
    EXPECT_EQ(part->HasAttribute("ORV_TC_UID"), 0);
    EXPECT_EQ(part->GetAttributeAsString("COLOUR"), "7");
    EXPECT_THAT(FileLog(), testing::HasSubstr("Finished setting parameters on >meta.prt<"));

    // A node without attributes returns early enough that not even the start and finish lines are
    // logged.
    AsmLeafNXPart empty(mDir + "/meta.prt");
    ClearLogs();
    EXPECT_EQ(OrvNXPDMTools::SetMetaAttributes(part, &empty), 0);
    EXPECT_EQ(FileLog().find("setting parameters"), std::string::npos);
}

// The option is changed between calls on the same part, so a direction remembered from the first
// call would fail the second. The count covers removals as well as writes: 1 for the single
// attribute present at first, 3 written, then the same 3 removed.
TEST_F(OrvNXPDMToolsWritersTest, CatalogAttributesFollowTheExportDirectionAsItChanges)
{
    SetTestSwitch("OrvNXPDMTools::SetCatalogAttributes");
    ORVNXPart* part = PartWith("cat.prt", {"TZR_Catalog_Document|String|0|-|Catalog"});
    AsmLeafNXPart node(mDir + "/cat.prt");
    // The product identifier ends up as TZR_Catalog_Partnumber and the generic attribute below as
    // TZR_Catalog_ObjHandle.
    node.SetProductIdentifier("4711");
    node.SetGenAttr("AsmNodeGenAttr_ObjectHandle", "h1");
    // Towards NX the catalog attributes go; from NX they are written.
    SetOption("QuorelQlnExport", "No");
    EXPECT_EQ(OrvNXPDMTools::SetCatalogAttributes(part, &node), 1);
    EXPECT_EQ(part->HasAttribute("TZR_Catalog_Document"), 0);
    SetOption("QuorelQlnExport", "Yes");
    EXPECT_EQ(OrvNXPDMTools::SetCatalogAttributes(part, &node), 3);
    EXPECT_EQ(part->GetAttributeAsString("TZR_Catalog_Partnumber"), "4711");
    EXPECT_EQ(part->GetAttributeAsString("TZR_Catalog_ObjHandle"), "h1");
    SetOption("QuorelQlnExport", "No");
    EXPECT_EQ(OrvNXPDMTools::SetCatalogAttributes(part, &node), 3);
    EXPECT_EQ(part->HasAttribute("TZR_Catalog_ObjHandle"), 0);
}
