/*
 * Checks attributes of parts and components through the ways of reaching them: the typed setters
 * and getters, the properties builder, the UF_ATTR calls and the saved file text. The fixture
 * makes a new part for each test, and tests that check persistence save, then reset the simulator
 * and reopen, or compare the written lines. Locking depends on a session option, so a test has to
 * call AllowLocking before it can lock anything. The NXOpen calls report a refusal by throwing,
 * the UF calls by an error code.
 */
#include "nxsim/NXObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "NxsimTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace
{

class NXObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nxsim::Simulator::Reset();
        // The part exists only in the session until a test saves it.
        part_ = NXOpen::Session::GetSession()->Parts()->NewDisplay(dir_ / "p.prt", NXOpen::BasePart::UnitsMillimeters);
    }
    void TearDown() override { nxsim::Simulator::Reset(); }

    // Goes through a change list at session level: the value is set on the list and then saved.
    // The caller owns the list, so a unique_ptr frees it.
    void AllowLocking()
    {
        std::unique_ptr<NXOpen::Options::ChangeList> changes(
            NXOpen::Session::GetSession()->OptionsManager()->NewOptionsChangeList(
                NXOpen::Options::LevelTypeSession, NXOpen::Options::LevelLockedByDefaultTrue));
        changes->SetValue("UG_AllowAttributeLockingInNXOpen", true);
        changes->Save();
    }

    nxsimtest::TempDir dir_;
    NXOpen::Part* part_ = nullptr;
};

TEST_F(NXObjectTest, TypedAttributesRoundTripThroughAFile)
{
    const auto now = NXOpen::Update::OptionNow;
    // The value holds the file's field separator and a line break, so it survives only if the
    // writer escapes both.
    part_->SetAttribute("S", NXOpen::NXString("a|b\nc"), now);
    part_->SetAttribute("I", -42, now);
    // 0.1 has no exact binary form. The exact comparison after the reload passes only if the text
    // carries enough digits to give the same double again.
    part_->SetAttribute("R", 0.1, now);
    part_->SetBooleanUserAttribute("B", -1, true, now);
    part_->SetTimeAttribute("T", "14-Dec-2026 05:00:00", now);
    std::unique_ptr<NXOpen::PartSaveStatus>(
        part_->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    // Discards the part in memory, so the values below must come from the file. part_ is not used
    // after this.
    nxsim::Simulator::Reset();
    NXOpen::PartLoadStatus* status = nullptr;
    NXOpen::BasePart* read = NXOpen::Session::GetSession()->Parts()->OpenBase(dir_ / "p.prt", &status);
    delete status;
    EXPECT_EQ(read->GetStringAttribute("S").str(), "a|b\nc");
    EXPECT_EQ(read->GetIntegerAttribute("I"), -42);
    EXPECT_EQ(read->GetRealAttribute("R"), 0.1);
    EXPECT_TRUE(read->GetBooleanUserAttribute("B", -1));
    EXPECT_EQ(read->GetTimeAttribute(NXOpen::NXObject::DateAndTimeFormatText, "T").str(), "14-Dec-2026 05:00:00");
    auto titles = read->GetAttributeTitlesByType(NXOpen::NXObject::AttributeTypeAny);
    // Titles come back in the order they were set (S, I, R, B, T), which puts R at index 2.
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles[2].Title.str(), "R");
    EXPECT_EQ(titles[2].Type, NXOpen::NXObject::AttributeTypeReal);
    EXPECT_EQ(read->GetAttributeTitlesByType(NXOpen::NXObject::AttributeTypeInteger).size(), 1u);
    // Asked by title, each attribute answers as the list shows it.
    for (const auto& listed : titles)
    {
        ASSERT_TRUE(read->HasUserAttribute(listed.Title, NXOpen::NXObject::AttributeTypeAny, -1));
        const auto info = read->GetUserAttribute(listed.Title, NXOpen::NXObject::AttributeTypeAny, -1);
        EXPECT_EQ(info.Type, listed.Type) << listed.Title.str();
        EXPECT_EQ(info.Locked, listed.Locked);
    }
    // The type is part of the question: "I" exists as an integer but not as a string.
    EXPECT_TRUE(read->HasUserAttribute("I", NXOpen::NXObject::AttributeTypeInteger, -1));
    EXPECT_FALSE(read->HasUserAttribute("I", NXOpen::NXObject::AttributeTypeString, -1));
    EXPECT_FALSE(read->HasUserAttribute("missing", NXOpen::NXObject::AttributeTypeAny, -1));
    // Has answers false for a missing title, where Get throws.
    EXPECT_THROW(read->GetUserAttribute("missing", NXOpen::NXObject::AttributeTypeAny, -1), NXOpen::NXException);
    // A getter of the wrong type throws; the string is not converted.
    EXPECT_THROW(read->GetIntegerAttribute("S"), NXOpen::NXException);
    EXPECT_THROW(read->GetStringAttribute("missing"), NXOpen::NXException);
}

TEST_F(NXObjectTest, ALockedAttributeRefusesWritesUntilUnlocked)
{
    part_->SetAttribute("REV", NXOpen::NXString("A"), NXOpen::Update::OptionNow);
    // Locking needs the session option, as in NX.
    EXPECT_EQ(UF_ATTR_set_locked(part_->Tag(), "REV", 1), UF_err_locking_disabled);
    AllowLocking();
    ASSERT_EQ(UF_ATTR_set_locked(part_->Tag(), "REV", 1), 0);
    logical locked = 0;
    ASSERT_EQ(UF_ATTR_ask_locked(part_->Tag(), "REV", &locked), 0);
    EXPECT_EQ(locked, 1);
    EXPECT_THROW(part_->SetAttribute("REV", NXOpen::NXString("B"), NXOpen::Update::OptionNow), NXOpen::NXException);
    // Deleting is refused as well, and at once, even though the update option is OptionLater.
    EXPECT_THROW(
        part_->DeleteUserAttribute(NXOpen::NXObject::AttributeTypeAny, "REV", true, NXOpen::Update::OptionLater),
        NXOpen::NXException);
    // Neither refused call changed the value.
    EXPECT_EQ(part_->GetStringAttribute("REV").str(), "A");
    ASSERT_EQ(UF_ATTR_set_locked(part_->Tag(), "REV", 0), 0);
    part_->SetAttribute("REV", NXOpen::NXString("B"), NXOpen::Update::OptionNow);
    EXPECT_EQ(part_->GetStringAttribute("REV").str(), "B");
    part_->DeleteUserAttribute(NXOpen::NXObject::AttributeTypeAny, "REV", true, NXOpen::Update::OptionLater);
    EXPECT_TRUE(part_->GetAttributeTitlesByType(NXOpen::NXObject::AttributeTypeAny).empty());
    // The deleted attribute's lock went with it: asking for it gives "not found" instead of a
    // stale state.
    EXPECT_EQ(UF_ATTR_ask_locked(part_->Tag(), "REV", &locked), UF_err_attribute_not_found);
}

TEST_F(NXObjectTest, CategoriesThroughTheBuilderAndTheUFIterator)
{
    // The builder works on the listed objects. Title, value and category are set first, Commit
    // applies them together, and Destroy releases the builder.
    NXOpen::AttributePropertiesBuilder* builder =
        part_->PropertiesManager()->CreateAttributePropertiesBuilder(part_, {part_});
    builder->SetTitle("OWNER");
    builder->SetStringValue("jdoe");
    builder->SetCategory("PDM");
    builder->Commit();
    builder->Destroy();
    UF_ATTR_iterator_t iterator;
    // The iterator has to be initialised before the query, which takes it as input.
    UF_ATTR_init_user_attribute_iterator(&iterator);
    int count = 0;
    UF_ATTR_info_t* infos = nullptr;
    ASSERT_EQ(UF_ATTR_get_user_attributes(part_->Tag(), &iterator, &count, &infos), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(infos[0].title, "OWNER");
    EXPECT_STREQ(infos[0].category, "PDM");
    // Frees the array with the count it came with, after the last read of its strings.
    UF_ATTR_free_user_attribute_info_array(count, infos);
    // The simulator counts the memory it hands out, so 0 shows that the array and its strings were
    // all returned.
    EXPECT_EQ(nxsim::Simulator::Get().allocations, 0);
    // A tag that names no object gives an error code, not an exception.
    EXPECT_EQ(UF_ATTR_count_user_attributes(999999, &iterator, &count), UF_err_bad_parameter);
}

} // namespace

namespace
{

// Both components use the same leaf part, so a value written to the wrong place would show up on
// the other one. In the file an oattr line belongs to an occurrence and a cattr line to an
// instance, each found by component number.
TEST_F(NXObjectTest, ComponentAttributesSurviveASave)
{
    nxsimtest::WriteFile(dir_ / "asm.prt", "NXSIM-PART 1\npart uid=A|units=MM\n"
                                           "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                           "comp 2|C2|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 5\n"
                                           "oattr 1|COLOUR|String|0|-|red\n"
                                           "oattr 2|COLOUR|String|0|-|green\n");
    nxsimtest::WriteFile(dir_ / "leaf.prt", "NXSIM-PART 1\n");
    NXOpen::PartLoadStatus* status = nullptr;
    NXOpen::BasePart* assembly = NXOpen::Session::GetSession()->Parts()->OpenBase(dir_ / "asm.prt", &status);
    delete status;
    NXOpen::Assemblies::Component* component = assembly->ComponentAssembly()->RootComponent()->GetChildren().at(0);
    EXPECT_EQ(component->GetStringAttribute("COLOUR").str(), "red");
    NXOpen::AttributePropertiesBuilder* builder =
        assembly->PropertiesManager()->CreateAttributePropertiesBuilder(assembly, {component});
    // Makes the builder write to the instance although it was given an occurrence, so the
    // attribute is saved as a cattr line. The plain SetAttribute below writes to the occurrence
    // and ends up as an oattr line.
    builder->SetObjectPicker(NXOpen::AttributePropertiesBaseBuilder::ObjectOptionsComponentInstance);
    builder->SetTitle("INSTANCE_NAME");
    builder->SetStringValue("BOLT_1");
    builder->SetCategory("PDM");
    builder->Commit();
    builder->Destroy();
    component->SetAttribute("COLOUR", NXOpen::NXString("blue"), NXOpen::Update::OptionNow);
    assembly->SetAttribute("MATERIAL", NXOpen::NXString("steel"), NXOpen::Update::OptionNow);
    EXPECT_TRUE(assembly->IsModified());
    delete assembly->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse);
    std::string text = nxsimtest::ReadFile(dir_ / "asm.prt");
    EXPECT_NE(text.find("cattr 1|INSTANCE_NAME|String|0|PDM|BOLT_1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("oattr 1|COLOUR|String|0|-|blue\n"), std::string::npos) << text;
    // Component 2 keeps green: the change to blue was made on component 1's occurrence, not on the
    // shared leaf.
    EXPECT_NE(text.find("oattr 2|COLOUR|String|0|-|green\n"), std::string::npos) << text;
    // A save writes what a copy of the session's record gives (as a clone writes it), history included.
    EXPECT_EQ(text, nxsim::FormatPartText(assembly->SessionRecord()));
}

} // namespace
