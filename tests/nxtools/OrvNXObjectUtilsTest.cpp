// Attribute access on NX objects, and object tracking set up from the options.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace
{

using OrvObjectTrackingTest = NXToolsTest;

// One option text mixes the kinds of pieces a comma list can hold: 12, then 7 after a blank, an
// empty piece, and the word x1. Setup reads both options when it is called, so they must be set
// before it, and the results are then read back from the one shared object manager.
TEST_F(OrvObjectTrackingTest, TracksTheGivenTagsAndAddresses)
{
    SetOption("QuorelTrackNXObjectTags", "12, 7,,x1");
    SetOption("QuorelTrackNXObjectPtrs", "00000000DEADBEEF");
    OrvNXObjectUtils::SetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 1);
    EXPECT_EQ(manager.IsTrackedTag(7), 1);
    // A word that is no number must not turn into tag 0, which tracks everything.
    EXPECT_EQ(manager.IsTrackedTag(13), 0);
    EXPECT_EQ(Count("Ignoring the NX object tag >x1<, it is no number"), 1);
    // The address is looked up as text, in the same spelling as in the option, leading zeros
    // included.
    EXPECT_EQ(manager.IsTrackedPtr("00000000DEADBEEF"), 1);
}

// No option is set here, but setup still runs. Tag 12 is one the test above tracks in the same
// shared manager, so the 0 also shows that nothing is left over when both run in one process.
TEST_F(OrvObjectTrackingTest, EmptyOptionsTrackNothing)
{
    OrvNXObjectUtils::SetupObjectTracking();
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    EXPECT_EQ(manager.IsTrackedTag(12), 0);
    EXPECT_FALSE(manager.HasTrackedPtrs());
}

// An object whose attributes the test gives: it answers the listing calls
// as the wrapper does, filling the caller's buffers up to their sizes, and
// counts the reads of single attributes.
class ListedObject : public ORVNXObject
{
public:
    // The field order matters, because the tests fill this with bare braces: value first, then
    // type, then category.
    struct Attribute
    {
        std::string value;
        std::string type;
        std::string category;
    };
    // The count, the maxima and the listing all read this one map, which does not change after
    // construction, so they agree with each other. The map is sorted, so an attribute with an
    // empty name comes first in the listing.
    explicit ListedObject(std::map<std::string, Attribute> attributes) : mAttributes(std::move(attributes)) {}
    void ObjectManagerDump(int) override {}
    std::string CharacteristicName() override { return "listed"; }
    std::string ShortCharacteristicName() override { return "listed"; }
    int GetAttributeCount() override { return static_cast<int>(mAttributes.size()); }
    // The lengths leave out the terminating zero, so a caller has to add one per buffer. Types and
    // categories have no maximum here and need a size the caller picks itself.
    void GetMaxAttrLengths(int& nameLength, int& valueLength) override
    {
        ++mMaxima;
        nameLength = 0;
        valueLength = 0;
        for (const auto& [name, attribute] : mAttributes)
        {
            nameLength = std::max(nameLength, static_cast<int>(name.size()));
            valueLength = std::max(valueLength, static_cast<int>(attribute.value.size()));
        }
    }
    // No sizes are passed in, so each of the four arrays must have at least GetAttributeCount()
    // entries. The same index i in all four belongs to one attribute.
    void GetAllAttributesC(char** names, char** values, char** types, char** categories) override
    {
        ++mListings;
        size_t i = 0;
        for (const auto& [name, attribute] : mAttributes)
        {
            // The + 1 copies the terminating zero too, so each buffer ends as a proper C string
            // even if the caller did not clear it.
            std::memcpy(names[i], name.c_str(), name.size() + 1);
            std::memcpy(values[i], attribute.value.c_str(), attribute.value.size() + 1);
            std::memcpy(types[i], attribute.type.c_str(), attribute.type.size() + 1);
            std::memcpy(categories[i], attribute.category.c_str(), attribute.category.size() + 1);
            ++i;
        }
    }
    std::map<std::string, int> GetAttributeNames() override
    {
        ++mSingleReads;
        return ORVNXObject::GetAttributeNames();
    }
    // The answer is a failure, not the stored value, so code that falls back to single reads both
    // raises the counter and misses the data. The type and category reads below also give nothing
    // useful.
    int GetAttributeAsStringC(const char*, char*, int) override
    {
        ++mSingleReads;
        return -1;
    }
    orv_attr_type GetAttributeTypeC(const char*) override
    {
        ++mSingleReads;
        return ORV_ATTR_TYPE_UNKNOWN;
    }
    void GetAttributeCategoryC(const char*, char* category) override
    {
        ++mSingleReads;
        category[0] = '\0';
    }
    int mMaxima = 0;
    int mListings = 0;
    int mSingleReads = 0;

private:
    std::map<std::string, Attribute> mAttributes;
};

// All attributes come from one listing into buffers sized from the maxima,
// also a value far longer than a single read's buffer; an attribute without
// a name is left out.
using OrvNXObjectUtilsListingTest = NXToolsTest;

TEST_F(OrvNXObjectUtilsListingTest, AllPropertiesAreReadInOneListing)
{
    // At 200000 characters this value sets the value maximum, while the longest name, PartNumber,
    // sets the name maximum of 10.
    const std::string longValue(200000, 'v');
    // The object reports four attributes, the nameless one included, but only three may come back.
    // Its value x would show up in the results if it were not skipped.
    ListedObject object({{"", {"x", "string", ""}},
                         {"Mass", {"12.5", "double", "Physics"}},
                         {"Note", {longValue, "string", ""}},
                         {"PartNumber", {"P100", "string", "PDM"}}});
    // The entry made beforehand has to survive: the call adds to the caller's maps and does not
    // clear them.
    std::map<std::string, std::string> types = {{"Kept", "int"}};
    std::map<std::string, std::string> categories;
    const auto values = OrvNXObjectUtils::GetAllProperties(&object, types, categories);
    EXPECT_EQ(object.mListings, 1);
    EXPECT_EQ(object.mMaxima, 1);
    EXPECT_EQ(object.mSingleReads, 0);
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(values, (Map{{"Mass", "12.5"}, {"Note", longValue}, {"PartNumber", "P100"}}));
    EXPECT_EQ(types, (Map{{"Kept", "int"}, {"Mass", "double"}, {"Note", "string"}, {"PartNumber", "string"}}));
    // Note has an empty category and comes back with the placeholder text instead.
    EXPECT_EQ(categories, (Map{{"Mass", "Physics"}, {"Note", "<No Category>"}, {"PartNumber", "PDM"}}));

    ListedObject empty({});
    EXPECT_TRUE(OrvNXObjectUtils::GetAllProperties(&empty, types, categories).empty());
    // With a count of 0 the listing is not asked for at all.
    EXPECT_EQ(empty.mListings, 0);
}

// Fixture for reading, writing, locking and cleaning up attributes on a real part. Each test
// writes p.prt with its starting attributes, opens it and then checks both the answer code and the
// state left on the part. The codes used throughout are 1 for changed, -2 for nothing done and
// -4711 for failure.
class OrvNXObjectUtilsTest : public NXToolsTest
{
protected:
    // A geometry part with the given attribute lines.
    ORVNXPart* Part(const std::string& attributes)
    {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the part is opened.
        std::ofstream(mDir + "/p.prt") << "NXSIM-PART 1\npart uid=|units=MM\n" << attributes;
        return OpenPart("p.prt");
    }
    static bool Dirty(ORVNXPart* part)
    {
        return part->IsMarked(OBJECT_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
    }
    static bool Locked(ORVNXPart* part, const char* name)
    {
        return part->GetAttributeLock(name) == ORV_ATTR_LOCK_VAL_LOCKED;
    }
    // Only the lock is filled in, so the category keeps its default. Leaving out the lock argument
    // asks for an unlocked attribute, which unlocks one that was locked.
    static int Set(ORVNXPart* part, const std::string& name, const std::string& value, int lock = 0)
    {
        OrvPropertyLockInfo info;
        info.lock = lock;
        return OrvNXObjectUtils::SetProperty(part, name, value, info, ORV_VALUE_TYPE_STRING);
    }
};

TEST_F(OrvNXObjectUtilsTest, ReadingGivesTheValueTheUnsetCodeOrThePlaceholder)
{
    const std::string longValue(200000, 'v');
    ORVNXPart* part = Part("attr Long|String|0|-|" + longValue + "\nattr Partnumber|String|0|-|4711\n");
    std::string value = "old";
    OrvPropertyLockInfo info;
    // Longer than the first buffer: read whole through the resized second call.
    EXPECT_EQ(OrvNXObjectUtils::GetProperty(part, "Long", value, 0, info), 1);
    EXPECT_EQ(value, longValue);
    EXPECT_EQ(OrvNXObjectUtils::GetProperty(part, "Missing", value, 0, info), -1);
    // The string held 200000 characters from the read before, so this shows that a miss empties
    // it.
    EXPECT_EQ(value, "");
    // Qlnification is on: another spelling is tried in the qlnified form.
    EXPECT_EQ(OrvNXObjectUtils::GetProperty(part, "PARTNUMBER", value, 0, info), 1);
    EXPECT_EQ(value, "4711");
    // A missing object has its own code, apart from the -1 of an attribute that is not set.
    EXPECT_EQ(OrvNXObjectUtils::GetProperty(nullptr, "X", value, 0, info), -4711);
    EXPECT_EQ(value, "<PROPERTY [X] : NOT_RETRIEVABLE>");
    EXPECT_EQ(OrvNXObjectUtils::GetPropertyValue(part, "Missing"), "");
    EXPECT_EQ(OrvNXObjectUtils::GetShortCharacteristicName(nullptr), "<unknown short object name>");
    EXPECT_EQ(OrvNXObjectUtils::GetClassIdAsString(nullptr), "<unknown clid>");
}

TEST_F(OrvNXObjectUtilsTest, AWriteAnswersChangedThenUnchangedAndMarksOnlyAChange)
{
    ORVNXPart* part = Part("");
    EXPECT_EQ(Set(part, "Weight", "12"), 1);
    EXPECT_TRUE(Dirty(part));
    // The first write left the marker set. It must be cleared here, or the check after the second
    // write could not tell whether that write set it again.
    part->UnsetMarker(OBJECT_IS_DIRTY);
    EXPECT_EQ(Set(part, "Weight", "12"), -2);
    EXPECT_FALSE(Dirty(part));
}

TEST_F(OrvNXObjectUtilsTest, LockingRoundTripsAndCountsAsAChangeOnlyWhenTheStateMoves)
{
    // The 1 in the record means the attribute starts locked. The value stays A through the whole
    // test, so each answer of 1 comes from the lock alone.
    ORVNXPart* part = Part("attr Kept|String|1|-|A\n");
    // Locked before, relocked with the same value: nothing changed.
    EXPECT_EQ(Set(part, "Kept", "A", 1), -2);
    EXPECT_TRUE(Locked(part, "Kept"));
    // Left unlocked after it was locked: a change.
    EXPECT_EQ(Set(part, "Kept", "A", 0), 1);
    EXPECT_FALSE(Locked(part, "Kept"));
    EXPECT_EQ(Set(part, "Kept", "A", 1), 1);
    EXPECT_TRUE(Locked(part, "Kept"));
    // With this switch the lock asked for is not put back. The attribute goes from locked to
    // unlocked, which counts as a change although value and request are the same as before.
    SetTestSwitch("OmitAttributeLocking");
    EXPECT_EQ(Set(part, "Kept", "A", 1), 1);
    EXPECT_FALSE(Locked(part, "Kept"));
}

// The short form takes lock and category from the options for the name.
TEST_F(OrvNXObjectUtilsTest, TheShortWriteLocksAsTheOptionsSay)
{
    ORVNXPart* part = Part("");
    EXPECT_EQ(OrvNXObjectUtils::SetProperty(part, "TORQUE", "12 Nm", 0), 1);
    EXPECT_EQ(part->GetAttributeAsString("TORQUE"), "12 Nm");
    EXPECT_TRUE(Locked(part, "TORQUE")); // named in QuorelMetaDataLocking's default
    EXPECT_EQ(OrvNXObjectUtils::SetProperty(part, "COLOUR", "red", 0), 1);
    EXPECT_FALSE(Locked(part, "COLOUR"));
    EXPECT_EQ(OrvNXObjectUtils::SetProperty(part, "COLOUR", "red", 0), -2);
    EXPECT_EQ(OrvNXObjectUtils::SetProperty(nullptr, "COLOUR", "red", 0), -4711);
}

TEST_F(OrvNXObjectUtilsTest, OtherSpellingsGoOnlyAfterAVerifiedWrite)
{
    // The second spelling is locked, and that must not keep it from being removed.
    ORVNXPart* part = Part("attr PartNumber|String|0|-|4711\nattr PARTNUMBER|String|1|-|4711\n");
    // The value itself is up to date, yet a spelling went: a change.
    EXPECT_EQ(Set(part, "PartNumber", "4711"), 1);
    EXPECT_EQ(part->HasAttribute("PARTNUMBER"), 0);
    EXPECT_EQ(OrvNXObjectUtils::GetPropertyValue(part, "PartNumber"), "4711");
}

TEST_F(OrvNXObjectUtilsTest, AFailedWriteKeepsTheOtherSpellingsAndTheLock)
{
    struct Case
    {
        const char* fault;
        const char* message;
    };
    const Case cases[] = {
        {"p.prt attr-set-throws \"refused\"", "Failed to set attribute Kept = >B< on >"},
        // A write that does not read back is a failure, not a success.
        {"p.prt attr-set-ignored", "Failed to verify attribute Kept = >B< on >"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        // Both cases use the same p.prt, so the state is reset before the file is written and
        // opened again. The fault is added only after opening, so it meets the write and not the
        // setup.
        ORVNXTesting_ResetAll();
        ClearLogs();
        ORVNXPart* part = Part("attr Kept|String|1|-|A\nattr KEPT|String|0|-|A\n");
        ORVNXTesting_AddFault(c.fault);
        EXPECT_EQ(Set(part, "Kept", "B", 1), -4711);
        EXPECT_EQ(Count(c.message), 1);
        EXPECT_EQ(OrvNXObjectUtils::GetPropertyValue(part, "Kept"), "A");
        EXPECT_TRUE(Locked(part, "Kept"));
        EXPECT_EQ(OrvNXObjectUtils::GetPropertyValue(part, "KEPT"), "A");
    }
}

TEST_F(OrvNXObjectUtilsTest, ARefusedLockIsReportedAsAFailure)
{
    ORVNXPart* part = Part("attr PARTNUMBER|String|0|-|1\n");
    ORVNXTesting_AddFault("* uf-UF_ATTR_set_locked 7");
    EXPECT_EQ(Set(part, "PartNumber", "2", 1), -4711);
    EXPECT_EQ(Count("Failed to lock attribute PartNumber on >"), 1);
    // The lock is refused after the other spelling was found, and that spelling still holds its
    // old value 1: a failed lock, like a failed write, removes nothing.
    EXPECT_EQ(OrvNXObjectUtils::GetPropertyValue(part, "PARTNUMBER"), "1");
}

TEST_F(OrvNXObjectUtilsTest, LongNamesWorkAndATooLongCategoryIsRefusedWithAMessage)
{
    ORVNXPart* part = Part("");
    const std::string name(600, 'n');
    EXPECT_EQ(Set(part, name, "v"), 1);
    EXPECT_EQ(OrvNXObjectUtils::GetAttributeNames(part).count(name), 1u);
    OrvPropertyLockInfo info;
    // 300 characters are over the limit of 255 named in the message. The whole write is refused,
    // so Cat does not exist afterwards, not even without a category.
    info.category = std::string(300, 'c');
    EXPECT_EQ(OrvNXObjectUtils::SetProperty(part, "Cat", "v", info, ORV_VALUE_TYPE_STRING), -4711);
    EXPECT_EQ(Count("is longer than 255 characters"), 1);
    EXPECT_EQ(part->HasAttribute("Cat"), 0);
}

TEST_F(OrvNXObjectUtilsTest, CleanupFollowsTheOmitListAsItChanges)
{
    ORVNXPart* part = Part("attr A|String|0|-|1\nattr B|String|0|-|1\n");
    SetOption("QuorelOmitAttrSynch", "A");
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "B"), 1);
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "A"), -2);
    // The list changes between calls on the same part, and A, spared a moment ago, can now go. A
    // list remembered from the first call would fail here.
    SetOption("QuorelOmitAttrSynch", "B");
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "A"), 1);
}

TEST_F(OrvNXObjectUtilsTest, CleanupSparesTheOmitListSplitAtSemicolonBlank)
{
    ORVNXPart* part = Part("attr A|String|0|-|1\nattr B|String|0|-|1\nattr C|String|0|-|1\n");
    // Only a semicolon followed by a blank separates names, so this text gives the two entries
    // "A;B" and "C". A matches neither and is deleted, while C is spared.
    SetOption("QuorelOmitAttrSynch", "A;B; C");
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "A"), 1);
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "C"), -2);
    EXPECT_EQ(Count("Omit to delete the attribute >C< (as per option OmitAttrSynch)"), 1);
    ClearLogs();
    // A is already gone. The answer is the same -2 as for a spared attribute, so only the log
    // tells the two apart, and here it stays silent about A.
    EXPECT_EQ(OrvNXObjectUtils::CleanupProperty(part, "A"), -2);
    EXPECT_EQ(FileLog().find(">A<"), std::string::npos);
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> categories;
    const auto all = OrvNXObjectUtils::GetAllProperties(part, types, categories);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(types["B"], "string");
    EXPECT_EQ(categories["B"], "<No Category>");
}

} // namespace
