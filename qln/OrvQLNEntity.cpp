#include "qln/OrvQLNEntity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvBufferedStreamWriter.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvNoCaseString.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "qln/OrvQLNArena.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{

constexpr std::string_view kPlaceholderView = "<unknown qln entity ID>";
const int kQlnModeImportPatch = 3;

using ListIndex = OrvQLNEntityListIndex;
using Registrations = OrvQLNEntityRegistrations;
using EntityRegistry = OrvQLNEntityRegistry;

// A process-wide table made at first use and never destroyed, asked for
// through its pointer: a plain pointer test, not the guard of a function's
// static, for tables asked several times for every entity made.
template <typename Table> [[gnu::noinline]] Table& MakeNeverDestroyed(Table*& slot)
{
    slot = new Table();
    return *slot;
}

template <typename Table> inline Table& NeverDestroyed(Table*& slot)
{
    return slot != nullptr ? *slot : MakeNeverDestroyed(slot);
}

// Never destroyed: entities owned by other process-wide objects may die after
// the end of main and still leave the registry.
EntityRegistry* g_Registry = nullptr;

inline EntityRegistry& Registry()
{
    return NeverDestroyed(g_Registry);
}

std::string Key(const std::string& prefixedId)
{
    return OrvStringTools::ToUpper(prefixedId);
}

std::string Qlnify(const std::string& name)
{
    return OrvQLNTypeUtils::Qlnify(name);
}

bool TestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// The registry with its two switches read on first use after a reset.
EntityRegistry& RegistryWithSwitches()
{
    EntityRegistry& registry = Registry();
    if (registry.attrAccessTrace == -1)
        registry.attrAccessTrace = TestSwitch("DumpEntityAttrAccess") ? 1 : 0;
    if (registry.entityGrid == -1)
    {
        registry.entityGrid =
            OrvQLNRunModes::GetQlnMode() == kQlnModeImportPatch || TestSwitch("DontUseEntityGrid") ? 0 : 1;
    }
    return registry;
}

bool IsMatrixAttrNameOfItsLength(const std::string& normalized)
{
    return normalized == Qlnify("j0StandardsMatrix") || normalized == Qlnify("j0MaterialDetailMatrix");
}

// Asked for every new record: the length is tested without a call.
inline bool IsMatrixAttrName(const std::string& normalized)
{
    // The normal form keeps the length: most names are told apart by it alone.
    if (normalized.size() != std::strlen("j0StandardsMatrix") &&
        normalized.size() != std::strlen("j0MaterialDetailMatrix"))
        return false;
    return IsMatrixAttrNameOfItsLength(normalized);
}

// Both names are their own normal form.
bool IsRelationEnd(const std::string& normalized)
{
    // Views compare the lengths first: most names differ in them.
    const std::string_view name = normalized;
    return name == "Left-r" || name == "Right-r";
}

bool InList(const char* const* names, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (name == names[i])
            return true;
    }
    return false;
}

const char* const kAssemblyFileClasses[] = {"j0NXAsm", "j0CdiAss", "j0CatPrd", "j0JTAsm"};
// The CATIA part class in fourth place: a CATIA part is a part file, and the
// product class already counts as an assembly.
const char* const kPartFileClasses[] = {"j0NXPrt", "JT", "j0Cdi3D", "j0CatPrt"};
const char* const kDrawingFileClasses[] = {"j0NXDrw", "j0Cdi2D", "j0CatDrw", "TIFF"};

const ListIndex& IndexOf(const OrvQLNEntityList& list)
{
    EntityRegistry& registry = Registry();
    ListIndex& index = registry.listIndex;
    const OrvQLNEntity* samples[3] = {nullptr, nullptr, nullptr};
    if (!list.empty())
    {
        samples[0] = list.front();
        samples[1] = list[list.size() / 2];
        samples[2] = list.back();
    }
    if (index.data == list.data() && index.size == list.size() && index.generation == registry.generation &&
        std::equal(samples, samples + 3, index.samples))
    {
        return index;
    }
    index = ListIndex();
    index.data = list.data();
    index.size = list.size();
    index.generation = registry.generation;
    std::copy(samples, samples + 3, index.samples);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const OrvQLNEntity* entity = list[i];
        if (entity == nullptr)
        {
            index.hasNull = true;
            continue;
        }
        index.firstByKey.emplace(Key(entity->GetPrefixedId()), i);
        if (entity->IsRelation() != 0)
        {
            index.childRelations[Key(entity->GetOptAttrVal("Left-r"))].push_back(i);
            index.fatherRelations[Key(entity->GetOptAttrVal("Right-r"))].push_back(i);
        }
    }
    return index;
}

// Names to numbers, asked for every attribute read or set: open addressing
// over a power-of-two table, the full hash kept beside each slot so that a
// name is compared only with the one it most likely is.
class NameIndex
{
public:
    bool Find(std::string_view name, uint32_t* value) const
    {
        const Slot* slot = Locate(name);
        if (slot == nullptr)
            return false;
        *value = slot->value;
        return true;
    }
    // The value of a name in the index, to be changed in place; null when absent.
    uint32_t* FindValue(std::string_view name)
    {
        const Slot* slot = Locate(name);
        return slot != nullptr ? &mSlots[static_cast<size_t>(slot - mSlots.data())].value : nullptr;
    }
    // The name must not be in the index yet.
    void Insert(std::string_view name, uint32_t value)
    {
        // At most half full, so that a miss ends soon.
        if (2 * (mKeys.size() + 1) > mSlots.size())
            Grow();
        const uint64_t hash = Hash(name);
        const auto key = static_cast<uint32_t>(mKeys.size());
        mKeys.emplace_back(name);
        Place(Slot{hash, key, value});
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot
    {
        uint64_t hash = 0;
        uint32_t key = kEmpty;
        uint32_t value = 0;
    };
    const Slot* Locate(std::string_view name) const
    {
        if (mSlots.empty())
            return nullptr;
        const uint64_t hash = Hash(name);
        for (size_t at = static_cast<size_t>(hash) & mMask;; at = (at + 1) & mMask)
        {
            const Slot& slot = mSlots[at];
            if (slot.key == kEmpty)
                return nullptr;
            if (slot.hash == hash && mKeys[slot.key] == name)
                return &slot;
        }
    }
    // Attribute names are short: a byte loop beats the general string hash.
    static uint64_t Hash(std::string_view name)
    {
        uint64_t hash = 14695981039346656037ull;
        for (const char c : name)
        {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        // The low bits pick the slot: fold the high ones in.
        return hash ^ (hash >> 29);
    }
    void Place(const Slot& entry)
    {
        size_t at = static_cast<size_t>(entry.hash) & mMask;
        while (mSlots[at].key != kEmpty)
            at = (at + 1) & mMask;
        mSlots[at] = entry;
    }
    void Grow()
    {
        std::vector<Slot> old = std::move(mSlots);
        mSlots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        mMask = mSlots.size() - 1;
        for (const Slot& slot : old)
        {
            if (slot.key != kEmpty)
                Place(slot);
        }
    }
    std::deque<std::string> mKeys;
    std::vector<Slot> mSlots;
    size_t mMask = 0;
};

// Normalized attribute names, each held once for the whole process; a name
// keeps its number and its place for good, entities refer to it by number.
struct NameTable
{
    std::deque<std::string> names;
    NameIndex ids;
    // Names as callers give them, with the number of their normal form. The
    // normal form of a name depends on nothing but the name while names are
    // normalized at all; with normalizing off a name stands for itself.
    NameIndex given;
    // Names as callers give them whose normal form no attribute had, with
    // the number of names there were then: asked again only once more
    // names exist. Entities are asked for optional attributes all the time.
    NameIndex missing;
};

NameTable& Names()
{
    static NameTable* table = new NameTable();
    return *table;
}

uint32_t InternName(const std::string& normalized)
{
    NameTable& table = Names();
    uint32_t id = 0;
    if (table.ids.Find(normalized, &id))
        return id;
    id = static_cast<uint32_t>(table.names.size());
    // A record holds the number in 24 bits.
    if (id >= (1u << 24))
    {
        OrvQuorel::Abort("Too many attribute names: " + std::to_string(id), 1);
        return 0;
    }
    table.names.push_back(normalized);
    table.ids.Insert(normalized, id);
    return id;
}

bool FindName(std::string_view normalized, uint32_t* id)
{
    return Names().ids.Find(normalized, id);
}

// The number of a name as a caller gives it; false for a name no attribute
// ever had.
bool FindGivenName(std::string_view name, uint32_t* id)
{
    if (OrvQLNTypeUtils::GetQlnification() == 0)
        return FindName(name, id);
    NameTable& table = Names();
    if (table.given.Find(name, id))
        return true;
    const auto known = static_cast<uint32_t>(table.names.size());
    uint32_t* missedAt = table.missing.FindValue(name);
    if (missedAt != nullptr && *missedAt == known)
        return false;
    if (!FindName(OrvQLNEntity::NormalizeAttrName(std::string(name)), id))
    {
        if (missedAt != nullptr)
            *missedAt = known;
        else
            table.missing.Insert(name, known);
        return false;
    }
    table.given.Insert(name, *id);
    return true;
}

std::string IdOrNone(const OrvQLNEntity* entity)
{
    return entity != nullptr ? entity->GetPrefixedId() : "<none>";
}

// Entities alive: the tables below and the id table start afresh only when
// none is left to point into them.
size_t g_LiveEntities = 0;

using TypeFacts = OrvQLNEntityTypeFacts;
using TypeNames = OrvQLNEntityTypeNames;

// Asked for every entity made and every type test. Never destroyed.
TypeNames* g_TypeNames = nullptr;

inline TypeNames& GetTypeNames()
{
    return NeverDestroyed(g_TypeNames);
}

uint32_t InternTypeNumber(const std::string& name)
{
    TypeNames& table = GetTypeNames();
    auto found = table.numbers.find(name);
    if (found != table.numbers.end())
        return found->second;
    const auto number = static_cast<uint32_t>(table.names.size());
    table.names.push_back(std::make_unique<std::string>(name));
    table.numbers.emplace(name, number);
    return number;
}

const std::string* InternTypeName(const std::string& name)
{
    return GetTypeNames().names[InternTypeNumber(name)].get();
}

const std::string& TypeNameOf(uint32_t number)
{
    return *GetTypeNames().names[number];
}

// Equal texts; type names are short, so compared in words that may
// overlap rather than in a call into the library.
[[gnu::always_inline]] inline bool SameShortText(std::string_view a, std::string_view b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    if (size < 8 || size > 16)
        return std::memcmp(a.data(), b.data(), size) == 0;
    uint64_t wordsA[2] = {};
    uint64_t wordsB[2] = {};
    std::memcpy(&wordsA[0], a.data(), 8);
    std::memcpy(&wordsB[0], b.data(), 8);
    std::memcpy(&wordsA[1], a.data() + size - 8, 8);
    std::memcpy(&wordsB[1], b.data() + size - 8, 8);
    return wordsA[0] == wordsB[0] && wordsA[1] == wordsB[1];
}

const TypeFacts& FactsOf(const std::string& type)
{
    TypeNames& names = GetTypeNames();
    TypeFacts* found = nullptr;
    const size_t count = names.recent.size();
    for (size_t tried = 0, at = names.recentTried; tried < count; ++tried, ++at)
    {
        if (at >= count)
            at = 0;
        const TypeNames::Recent& recent = names.recent[at];
        if (recent.type != nullptr && SameShortText(*recent.type, type))
        {
            found = recent.facts;
            names.recentTried = at + 1;
            break;
        }
    }
    if (found == nullptr)
    {
        // Entries of the map stay where they are while it grows.
        auto entry = names.facts.try_emplace(type).first;
        found = &entry->second;
        names.recent[names.recentNext] = TypeNames::Recent{&entry->first, found};
        names.recentNext = (names.recentNext + 1) % names.recent.size();
    }
    TypeFacts& facts = *found;
    if (facts.generation == OrvQLNTypeUtils::GetGeneration())
        return facts;
    facts.type = InternTypeNumber(type);
    facts.known = OrvQLNTypeUtils::IsRegisteredEntityType(type) != 0;
    const std::string registered = OrvQLNTypeUtils::GetRegisteredTypeName(type);
    facts.registered = InternTypeName(registered);
    facts.master = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredMasterType(registered) != 0);
    facts.version = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredVersionType(registered) != 0);
    facts.folder = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredFolderType(registered) != 0);
    facts.file = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredFileType(registered) != 0);
    facts.node = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredNodeType(registered) != 0);
    facts.relation = static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredRelType(registered) != 0);
    facts.relationKept =
        OrvQLNTypeUtils::GetRegistrationChecks() == 0 || !OrvQLNTypeUtils::GetTables().assemblyStructures.empty();
    // Taken after the tests: those that fill a table on first use move it on.
    facts.generation = OrvQLNTypeUtils::GetGeneration();
    return facts;
}

// A relation or collection test of the type, computed once while the type
// tables stay as they are. An answer whose finding wrote a line (a warning,
// a trace) or changed the tables is not kept: asked again, it does so again.
template <typename Compute> bool TypeTestAnswer(uint32_t type, OrvQLNEntityTypeTests::Test test, Compute compute)
{
    if (type == UINT32_MAX)
        return compute();
    std::vector<OrvQLNEntityTypeTests>& tests = GetTypeNames().typeTests;
    if (type >= tests.size())
        tests.resize(static_cast<size_t>(type) + 1);
    const uint64_t generation = OrvQLNTypeUtils::GetGeneration();
    OrvQLNEntityTypeTests& entry = tests[type];
    if (entry.generation != generation)
    {
        entry.generation = generation;
        entry.answers.fill(-1);
    }
    if (entry.answers[test] >= 0)
        return entry.answers[test] != 0;
    const int lines = OrvLogContext::GetLineCount();
    const bool answer = compute();
    if (OrvQLNTypeUtils::GetGeneration() == generation && OrvLogContext::GetLineCount() == lines)
        GetTypeNames().typeTests[type].answers[test] = answer ? 1 : 0;
    return answer;
}

} // namespace

// ---- Attribute values ------------------------------------------------------

OrvQLNEntity::Text::Text(Text&& other) noexcept : mData(other.mData), mSize(other.mSize), mOwned(other.mOwned)
{
    other.mData = nullptr;
    other.mSize = 0;
    other.mOwned = 0;
}

OrvQLNEntity::Text& OrvQLNEntity::Text::operator=(const Text& other)
{
    if (this != &other)
        Assign(other.View());
    return *this;
}

OrvQLNEntity::Text& OrvQLNEntity::Text::operator=(Text&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mData = other.mData;
        mSize = other.mSize;
        mOwned = other.mOwned;
        other.mData = nullptr;
        other.mSize = 0;
        other.mOwned = 0;
    }
    return *this;
}

void OrvQLNEntity::Text::Assign(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX))
    {
        OrvQuorel::Abort("Attribute value of " + std::to_string(text.size()) + " bytes is too long", 1);
        Release();
        return;
    }
    // The cells of an identity placement, which every relation the program
    // makes between the entities of one node holds: one constant for all
    // instead of a block per cell.
    static constexpr std::string_view kShared[] = {"0.0000000000000000", "1.0000000000000000"};
    for (const std::string_view shared : kShared)
    {
        if (text == shared)
        {
            Release();
            mData = shared.data();
            mSize = static_cast<uint32_t>(shared.size());
            return;
        }
    }
    // The text may be a part of this very value.
    char* data = nullptr;
    if (!text.empty())
    {
        data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
    }
    Release();
    mData = data;
    mSize = static_cast<uint32_t>(text.size());
    mOwned = data != nullptr ? 1 : 0;
}

// ---- Attribute records -----------------------------------------------------

OrvQLNEntity::AttrList& OrvQLNEntity::AttrList::operator=(const AttrList& other)
{
    if (this == &other)
        return *this;
    Clear();
    reserve(other.mSize);
    for (const Attribute& attribute : other)
        push_back(Attribute(attribute));
    return *this;
}

OrvQLNEntity::AttrList::~AttrList()
{
    Clear();
}

void OrvQLNEntity::AttrList::Clear()
{
    for (Attribute& attribute : *this)
        attribute.~Attribute();
    if (mInArena == 0)
        ::operator delete(mData);
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
    mInArena = 0;
}

void OrvQLNEntity::AttrList::reserve(size_t count, OrvQLNArena* arena)
{
    if (count <= mCapacity)
        return;
    if (count > static_cast<size_t>(INT32_MAX))
    {
        OrvQuorel::Abort("Too many attributes: " + std::to_string(count), 1);
        return;
    }
    const size_t bytes = count * sizeof(Attribute);
    void* block = arena != nullptr ? arena->Allocate(bytes, alignof(Attribute)) : ::operator new(bytes);
    auto* records = static_cast<Attribute*>(block);
    for (uint32_t i = 0; i < mSize; ++i)
    {
        new (records + i) Attribute(std::move(mData[i]));
        mData[i].~Attribute();
    }
    if (mInArena == 0)
        ::operator delete(mData);
    mData = records;
    mCapacity = static_cast<uint32_t>(count);
    mInArena = arena != nullptr ? 1 : 0;
}

void OrvQLNEntity::AttrList::push_back(Attribute&& attribute)
{
    emplace_back() = std::move(attribute);
}

void OrvQLNEntity::AttrList::Grow()
{
    static_assert(sizeof(Attribute) == 16, "an attribute record takes sixteen bytes");
    reserve(mCapacity == 0 ? 1 : 2 * static_cast<size_t>(mCapacity));
}

// ---- Construction, copying, identity -------------------------------------

OrvQLNEntity::OrvQLNEntity(const std::string& type, OrvQLNEntitySource source) : OrvQLNEntity(type, source, 1, nullptr)
{
}

OrvQLNEntity::OrvQLNEntity(const std::string& type, OrvQLNEntitySource source, int attrCount)
    : OrvQLNEntity(type, source, attrCount, nullptr)
{
}

OrvQLNEntity::OrvQLNEntity(const std::string& type, OrvQLNEntitySource source, int attrCount, OrvQLNArena* arena)
    : mSerial(static_cast<uint32_t>(Registry().nextSerial++))
{
    // A scan makes hundreds of thousands of entities: each byte here counts.
    static_assert(sizeof(OrvQLNEntity) <= 64, "an entity takes at most 64 bytes");
    const TypeFacts& facts = FactsOf(type);
    if (!facts.known)
        OrvQuorel::Abort("Bad type in ctor of OrvQLNEntity : " + type, 1);
    // The switch names once as strings: asked for every entity made.
    static const std::string kTrace = "OrvQLNEntity";
    static const std::string kDebug = "ORVQLNDEBUG";
    static const std::string kTrace2 = "OrvQLNEntity2";
    static const std::string kDebug2 = "ORVQLNDEBUG2";
    // Read again only when an option may have changed.
    static unsigned switchesRead = 0;
    static int8_t switchedLevel = 0;
    if (switchesRead != OrvOptionGeneration::Current())
    {
        switchedLevel = 0;
        if (OrvSystemTools::TestSwitchIsSetTo(kTrace) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug) != 0)
            switchedLevel = 1;
        if (OrvSystemTools::TestSwitchIsSetTo(kTrace2) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug2) != 0)
            switchedLevel = 2;
        switchesRead = OrvOptionGeneration::Current();
    }
    if (switchedLevel != 0)
        mDebugLevel = switchedLevel;
    mType = facts.type;
    mSource = static_cast<uint32_t>(source);
    mAttributes.reserve(attrCount > 0 ? static_cast<size_t>(attrCount) : 1, arena);
    if (mDebugLevel != 0)
    {
        SetIdText(kPlaceholderView, true, 0);
    }
    else
    {
        // The placeholder names no id: nothing to look up or register.
        mId.Borrow(kPlaceholderView);
        mIdNumber = OrvQLNIdTable::kNone;
        ++Registry().generation;
    }
    mIsMaster = facts.master;
    mIsVersion = facts.version;
    mIsFolder = facts.folder;
    mIsFile = facts.file;
    mIsNode = facts.node;
    mIsRelation = facts.relationKept
                      ? facts.relation
                      : static_cast<int8_t>(OrvQLNTypeUtils::IsRegisteredRelType(*facts.registered) != 0);
    // The registered name lives as long as the process: the value may be a view.
    static const std::string kClass = "Class";
    // Held as UTF-8 like every value: a class registered from a file may hold any letter.
    if (mDebugLevel != 0)
    {
        StoreAttrVal(kClass, *facts.registered, ORV_QLN_ATTR_ENCODING_UTF8, true);
    }
    else
    {
        // The first record of a new entity: "Class" is its own normal form
        // with names normalized or not, and keeps its number for good.
        static const uint32_t kClassName = InternName(kClass);
        Attribute& attribute = mAttributes.emplace_back();
        attribute.Borrow(*facts.registered);
        attribute.name = kClassName;
        attribute.valType = ORV_QLN_ATTR_VAL_PLAIN;
        attribute.encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    }
    RegistryWithSwitches();
    // Last: a constructor that throws leaves no entity to count.
    ++g_LiveEntities;
}

OrvQLNEntity::OrvQLNEntity(const OrvQLNEntity& other) : mSerial(static_cast<uint32_t>(Registry().nextSerial++))
{
    mDebugLevel = other.mDebugLevel;
    if (mDebugLevel == 2)
    {
        Trace("OrvQLNEntity::OrvQLNEntity", "Entering copy ctor, copying:");
        other.Dump(nullptr, "");
    }
    mType = other.mType;
    mClassCache = other.mClassCache;
    SetId(other.mId.Str(), 1);
    CopyFrom(other);
    if (mDebugLevel == 2)
    {
        Trace("OrvQLNEntity::OrvQLNEntity", "Exiting copy ctor, source:");
        other.Dump(nullptr, "");
        Trace("OrvQLNEntity::OrvQLNEntity", "Exiting copy ctor, target:");
        Dump(nullptr, "");
    }
    // Last: a constructor that throws leaves no entity to count.
    ++g_LiveEntities;
}

OrvQLNEntity::OrvQLNEntity(const OrvQLNEntity& other, WorkingCopy)
    : mSerial(static_cast<uint32_t>(Registry().nextSerial++))
{
    mDebugLevel = other.mDebugLevel;
    mType = other.mType;
    mClassCache = other.mClassCache;
    mId = other.mId;
    CopyFrom(other);
    ++Registry().generation;
    // Last: a constructor that throws leaves no entity to count.
    ++g_LiveEntities;
}

void OrvQLNEntity::CopyFrom(const OrvQLNEntity& other)
{
    mSource = other.mSource;
    mIsMaster = other.mIsMaster;
    mIsVersion = other.mIsVersion;
    mIsFolder = other.mIsFolder;
    mIsFile = other.mIsFile;
    mIsNode = other.mIsNode;
    mIsRelation = other.mIsRelation;
    ResetTypeTestCaches();
    mAttributes = other.mAttributes;
    if (const Extras::Rare* rare = other.RareExtras(); rare != nullptr && !rare->looseValTypes.empty())
        GetRareExtras().looseValTypes = rare->looseValTypes;
    mOutputActivation = other.mOutputActivation;
}

std::unique_ptr<OrvQLNEntity> OrvQLNEntity::MakeWorkingCopy() const
{
    return std::unique_ptr<OrvQLNEntity>(new OrvQLNEntity(*this, WorkingCopy()));
}

OrvQLNEntity::~OrvQLNEntity()
{
    --g_LiveEntities;
    Unregister();
    if (mGridSlot != kNoGridSlot)
        OrvQLNEntityGrid::GetInstance()->Forget(this);
    ++Registry().generation;
}

void OrvQLNEntity::Unregister()
{
    EntityRegistry& registry = Registry();
    if (mRegKey < registry.byId.size())
        registry.byId[mRegKey].Erase(this);
    if (mExtras != nullptr)
    {
        for (const uint32_t key : mExtras->moreRegistrations)
        {
            if (key < registry.byId.size())
                registry.byId[key].Erase(this);
        }
    }
    ClearRegistrations();
}

void OrvQLNEntity::ClearRegistrations()
{
    mRegKey = OrvQLNIdTable::kNone;
    if (mExtras != nullptr)
        mExtras->moreRegistrations.clear();
}

bool OrvQLNEntity::Equals(const OrvQLNEntity* other) const
{
    if (other == nullptr)
        return false;
    const char* context = "OrvQLNEntity::Equals";
    if (mAttributes.size() != other->mAttributes.size())
    {
        Trace(context, "map sizes differ (" + std::to_string(mAttributes.size()) + "/" +
                           std::to_string(other->mAttributes.size()) + ")");
        return false;
    }
    for (const Attribute* attribute : AttrsByName())
    {
        const std::string& name = AttrName(*attribute);
        const std::string value = attribute->Str();
        const Attribute* found = other->FindAttr(name);
        if (found == nullptr)
        {
            Trace(context, "attribute [" + name + "] not found in second map");
            return false;
        }
        if (found->View() != value)
        {
            Trace(context, "attribute [" + name + "] differs in second map (" + value + "/" + found->Str() + ")");
            return false;
        }
        if (GetAttrEncoding(name) != other->GetAttrEncoding(name))
        {
            Trace(context, "attribute [" + name + "] encoding differs in second map");
            return false;
        }
    }
    return true;
}

// The shadow copy keeps the entity's former self for writing; it must not take
// the entity's place in the lookups by id.
void OrvQLNEntity::MakeShadowCopy()
{
    if (GetShadowCopy() != nullptr)
    {
        Trace("", "QLN entity >" + GetPrefixedId() + "< already has a shadow copy, do not recreate");
        return;
    }
    GetRareExtras().shadowCopy = MakeWorkingCopy();
}

void OrvQLNEntity::SetType(const std::string& type)
{
    mType = InternTypeNumber(Qlnify(type));
    mClassCache = kNoTypeName;
    SetAttrValUTF8("Class", OrvQLNTypeUtils::GetRegisteredTypeName(TypeName()));
}

std::string OrvQLNEntity::GetClass()
{
    return ClassName();
}

const std::string& OrvQLNEntity::ClassName()
{
    if (mClassCache != kNoTypeName && !TypeNameOf(mClassCache).empty())
        return TypeNameOf(mClassCache);
    // One look for the attribute, read as GetAttrVal reads it: every file
    // entity of a scan asks for its class once, so the name's number is kept.
    static AttrKey kClass("Class");
    std::string_view value;
    if (FindAttrVal(kClass, &value))
    {
        mClassCache = InternTypeNumber(std::string(value));
    }
    else
    {
        mClassCache = InternTypeNumber(OrvQLNTypeUtils::GetRegisteredTypeName(TypeName()));
        OrvQuorel::Output("Entity " + GetPrefixedId() + "does not have the attribute Class",
                          "Retrieved the value from the xml tag name : " + TypeNameOf(mClassCache), ORV_OUT_WARNING);
    }
    return TypeNameOf(mClassCache);
}

const std::string& OrvQLNEntity::TypeName() const
{
    return TypeNameOf(mType);
}

void OrvQLNEntity::ResetTypeTestCaches()
{
    mAssyRelCache = -1;
    mMasterToVersionCache = -1;
    mVersionToFolderCache = -1;
    mFolderToFileCache = -1;
    mFileToVisuFileCache = -1;
    mKEMRelCache = -1;
    mExportCollectionCache = -1;
}

int OrvQLNEntity::GetIdAsInt() const
{
    const std::string_view id = mId.View();
    if (id.empty())
        return -1;
    // Asked of every entity a scan keeps, and ids are short: up to nine
    // digits surely fit, read in one walk.
    if (id.size() <= 9)
    {
        int value = 0;
        for (const char c : id)
        {
            const auto digit = static_cast<unsigned>(c - '0');
            if (digit > 9)
                return -1;
            value = value * 10 + static_cast<int>(digit);
        }
        return value;
    }
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const size_t first = id.find_first_not_of('0');
    if (first == std::string_view::npos)
        return 0;
    if (id.size() - first > 9)
        return -1;
    int value = 0;
    for (const char c : id.substr(first))
        value = value * 10 + (c - '0');
    return value;
}

std::string OrvQLNEntity::GetOutputId() const
{
    // Only an entity without an id: one that merely holds the placeholder's
    // text keeps it, so that relations naming it still find it when read back.
    if (mId.View() == kPlaceholderView)
        return "IDARTIFIC" + GetAddressAsStr();
    return GetPrefixedId();
}

// Unique per live entity and stable for its life, like an address, but the
// same from run to run (it ends up in artificial output ids).
std::string OrvQLNEntity::GetAddressAsStr() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, static_cast<uint64_t>(mSerial));
    return buffer;
}

void OrvQLNEntity::SetId(const std::string& id, int updateXId)
{
    SetIdText(id, false, updateXId);
}

void OrvQLNEntity::SetIdText(std::string_view id, bool borrow, int updateXId)
{
    if (mDebugLevel != 0)
        Trace("OrvQLNEntity::SetId", "(" + GetAddressAsStr() + ") := >" + std::string(id) + "<");
    const bool prefixed = id.starts_with("ID") || id.starts_with("id");
    const std::string_view bare = id.substr(prefixed ? 2 : 0);
    // The placeholder is a constant: a new entity takes no block for it.
    if (borrow || bare == kPlaceholderView)
        mId.Borrow(bare == kPlaceholderView ? kPlaceholderView : bare);
    else if (mTextsInFile != 0 && bare.size() <= static_cast<size_t>(INT32_MAX))
        mId.Borrow(KeptText(bare));
    else
        mId.Assign(bare);
    if (updateXId != 0)
        UpdateXIdAttr();
    // The placeholder of an entity without an id names none: it would gather
    // every new entity under one key.
    mIdNumber = OrvQLNIdTable::kNone;
    if (bare != kPlaceholderView && !OrvQLNRegistryPause::IsActive())
    {
        // Ids are held in one case: "id7" is "ID7".
        mIdNumber = prefixed ? OrvQLNIdTable::Intern(id) : OrvQLNIdTable::Intern("ID" + std::string(id));
        Register(mIdNumber, this);
    }
    ++Registry().generation;
}

void OrvQLNEntity::UpdateXIdAttr()
{
    // Asked for every new id: the name is looked up once.
    static AttrKey key("x-id");
    if (mId.View() != kPlaceholderView && FindKeyedAttr(key) != nullptr)
        SetAttrValUTF8("x-id", mId.Str());
}

std::string OrvQLNEntity::GetObid()
{
    return GetAttrVal("Obid");
}

void OrvQLNEntity::SetObid(const std::string& id)
{
    // Set on every new entity: the name is looked up once.
    static AttrKey key("Obid");
    SetAttrValUTF8(key, "#" + id);
}

void OrvQLNEntity::RegisterByPrefixedId(const std::string& prefixedId, OrvQLNEntity* entity)
{
    if (OrvQLNRegistryPause::IsActive())
        return;
    Register(OrvQLNIdTable::Intern(prefixedId), entity);
}

void OrvQLNEntity::Register(uint32_t key, OrvQLNEntity* entity)
{
    EntityRegistry& registry = Registry();
    // A scan registers its ids in the order they were numbered: mostly the
    // key is the next one.
    if (key == registry.byId.size())
        registry.byId.emplace_back();
    else if (key > registry.byId.size())
        registry.byId.resize(static_cast<size_t>(key) + 1);
    Registrations& registrations = registry.byId[key];
    if (entity == nullptr)
    {
        if (registrations.empty() || registrations.Answer() != nullptr)
            registrations.Add(nullptr);
        return;
    }
    // An entity registered again under a key moves to the top.
    bool held = entity->mRegKey == key;
    if (!held && entity->mExtras != nullptr)
    {
        const std::vector<uint32_t>& more = entity->mExtras->moreRegistrations;
        held = std::find(more.begin(), more.end(), key) != more.end();
    }
    if (held)
    {
        registrations.Erase(entity);
        registrations.Add(entity);
        return;
    }
    registrations.Add(entity);
    if (entity->mRegKey == OrvQLNIdTable::kNone)
        entity->mRegKey = key;
    else
        entity->GetExtras().moreRegistrations.push_back(key);
}

uint32_t OrvQLNEntity::GetIdNumber()
{
    if (mIdNumber == OrvQLNIdTable::kNone)
        mIdNumber = OrvQLNIdTable::Intern(GetPrefixedId());
    return mIdNumber;
}

OrvQLNEntity* OrvQLNEntity::GetEntityByPrefixedId(const std::string& prefixedId)
{
    const EntityRegistry& registry = Registry();
    const uint32_t key = OrvQLNIdTable::Find(prefixedId);
    return key >= registry.byId.size() || registry.byId[key].empty() ? nullptr : registry.byId[key].Answer();
}

OrvQLNEntity* OrvQLNEntity::GetEntityByPrefixedId(const OrvQLNEntityList& list, const std::string& prefixedId)
{
    // A miss is remembered too: a key with a null answer is not searched again.
    const EntityRegistry& registry = Registry();
    const uint32_t key = OrvQLNIdTable::Find(prefixedId);
    if (key < registry.byId.size() && !registry.byId[key].empty())
        return registry.byId[key].Answer();
    if (UsesEntityGrid() != 0)
    {
        if (OrvQLNEntity* entity = OrvQLNEntityGrid::GetInstance()->FindEntityByPrefixedId(prefixedId))
            return entity;
    }
    // Ids are compared in one case, so the second pass, which compares the
    // lower-case prefix, finds nothing the first did not.
    OrvQLNEntity* result = nullptr;
    const ListIndex& index = IndexOf(list);
    auto found = index.firstByKey.find(Key(prefixedId));
    if (found != index.firstByKey.end())
        result = list[found->second];
    if (result == nullptr)
    {
        OrvQuorel::Print("No result from GetEntityByPrefixedId for " + prefixedId + " (first pass)", "", ORV_OUT_INFO);
        OrvQuorel::Output("No result from GetEntityByPrefixedId for " + prefixedId, "", ORV_OUT_WARNING);
    }
    RegisterByPrefixedId(prefixedId, result);
    return result;
}

OrvQLNEntityRegistry& OrvQLNEntity::RegistryOf()
{
    return Registry();
}

OrvQLNEntityTypeNames& OrvQLNEntity::TypeNamesOf()
{
    return GetTypeNames();
}

size_t OrvQLNEntity::LiveEntities()
{
    return g_LiveEntities;
}

void OrvQLNEntity::ReserveRegistry(size_t count)
{
    OrvQLNIdTable::Reserve(count);
    std::vector<OrvQLNEntityRegistrations>& byId = Registry().byId;
    byId.reserve(OrvQLNIdTable::Size() + count);
    // Filled once, from the start: see the file's text.
    OrvMemoryPort::AdviseHugePages(byId.data(), byId.capacity() * sizeof(OrvQLNEntityRegistrations));
}

int OrvQLNEntity::UsesEntityGrid()
{
    return Registry().entityGrid == 1 ? 1 : 0;
}

// ---- Attribute store -------------------------------------------------------

std::string OrvQLNEntity::NormalizeAttrName(const std::string& name)
{
    if (std::string_view(name) == "x-id")
        return name;
    return Qlnify(name);
}

int OrvQLNEntity::HasAttr(const std::string& name) const
{
    return FindRawAttr(name) != nullptr ? 1 : 0;
}

int OrvQLNEntity::IsAttrActive(const std::string& name) const
{
    const Attribute* attribute = FindRawAttr(name);
    return attribute == nullptr ? 0 : attribute->active;
}

int OrvQLNEntity::GetAttrPosition(const std::string& name)
{
    int position = -1;
    if (const Attribute* attribute = FindRawAttr(name))
        position = static_cast<int>(attribute - mAttributes.data());
    if (position >= 0 && position < GetAttrCount())
        return position;
    Warn("Invalid attribute position " + std::to_string(position) + " for qln attribute " + name + " within entity " +
         GetPrefixedId());
    Dump(nullptr, "");
    return position;
}

std::string OrvQLNEntity::GetAttrNameAtPosition(int position) const
{
    if (position >= 0 && position < GetAttrCount())
    {
        return AttrName(mAttributes[static_cast<size_t>(position)]);
    }
    Warn("Try to access non-existing attribute ## >" + std::to_string(position) + "< within qln entity " +
         GetPrefixedId());
    return "<unknown attrname for position " + std::to_string(position) + " within qln entity " + GetPrefixedId() + ">";
}

const std::string& OrvQLNEntity::AttrName(const Attribute& attribute)
{
    return Names().names[attribute.name];
}

std::vector<const OrvQLNEntity::Attribute*> OrvQLNEntity::AttrsByName() const
{
    std::vector<const Attribute*> result;
    result.reserve(mAttributes.size());
    for (const Attribute& attribute : mAttributes)
        result.push_back(&attribute);
    std::sort(result.begin(), result.end(),
              [](const Attribute* left, const Attribute* right) { return AttrName(*left) < AttrName(*right); });
    return result;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindAttrById(uint32_t id) const
{
    for (const Attribute& attribute : mAttributes)
    {
        if (attribute.name == id)
            return &attribute;
    }
    return nullptr;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindAttr(const std::string& normalized) const
{
    uint32_t id = 0;
    return FindName(normalized, &id) ? FindAttrById(id) : nullptr;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindRawAttr(const std::string& name) const
{
    uint32_t id = 0;
    return FindGivenName(name, &id) ? FindAttrById(id) : nullptr;
}

bool OrvQLNEntity::RefreshKey(AttrKey& key, int qlnification, uint32_t namesKnown)
{
    // A number once found stands for good: names keep their numbers.
    if (key.mQlnification != qlnification || (!key.mFound && key.mNamesKnown != namesKnown))
    {
        key.mFound = FindGivenName(key.mName, &key.mNumber);
        key.mQlnification = qlnification;
        key.mNamesKnown = namesKnown;
        if (key.mFound)
        {
            const std::string& normalized = Names().names[key.mNumber];
            key.mMatrix = IsMatrixAttrName(normalized);
            key.mRelationEnd = IsRelationEnd(normalized);
        }
    }
    return key.mFound;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindKeyedAttr(AttrKey& key) const
{
    const bool named = RefreshKey(key, OrvQLNTypeUtils::GetQlnification(), static_cast<uint32_t>(Names().names.size()));
    return named ? FindAttrById(key.mNumber) : nullptr;
}

bool OrvQLNEntity::FindAttrVals(AttrKey* keys, size_t count, std::string_view* values, bool* found) const
{
    if (Registry().attrAccessTrace > 0)
        return false;
    // The keys' numbers lie close together (a file names its matrix cells
    // one after the other): a table over their span gives each record's key
    // in one step. Keys spread wider, or repeated, are matched one by one.
    constexpr uint32_t kSpan = 64;
    const int qlnification = OrvQLNTypeUtils::GetQlnification();
    const auto namesKnown = static_cast<uint32_t>(Names().names.size());
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        found[i] = false;
        values[i] = {};
        if (!RefreshKey(keys[i], qlnification, namesKnown))
            continue;
        lowest = std::min(lowest, keys[i].mNumber);
        highest = std::max(highest, keys[i].mNumber);
    }
    if (lowest > highest)
        return true;
    uint8_t slot[kSpan];
    bool table = highest - lowest < kSpan && count < UINT8_MAX;
    if (table)
    {
        std::fill(std::begin(slot), std::end(slot), UINT8_MAX);
        for (size_t i = 0; i < count && table; ++i)
        {
            if (!keys[i].mFound)
                continue;
            uint8_t& entry = slot[keys[i].mNumber - lowest];
            table = entry == UINT8_MAX;
            entry = static_cast<uint8_t>(i);
        }
    }
    for (const Attribute& attribute : mAttributes)
    {
        const uint32_t name = attribute.name;
        if (name < lowest || name > highest)
            continue;
        if (table)
        {
            const uint8_t i = slot[name - lowest];
            // The first record of a name answers, as FindAttrVal's does.
            if (i != UINT8_MAX && !found[i])
            {
                found[i] = true;
                values[i] = attribute.View();
            }
            continue;
        }
        for (size_t i = 0; i < count; ++i)
        {
            if (keys[i].mFound && !found[i] && keys[i].mNumber == name)
            {
                found[i] = true;
                values[i] = attribute.View();
            }
        }
    }
    return true;
}

OrvQLNEntity::Attribute* OrvQLNEntity::FindRawAttr(const std::string& name)
{
    return const_cast<Attribute*>(static_cast<const OrvQLNEntity*>(this)->FindRawAttr(name));
}

OrvQLNEntity::Attribute* OrvQLNEntity::FindAttr(const std::string& normalized)
{
    return const_cast<Attribute*>(static_cast<const OrvQLNEntity*>(this)->FindAttr(normalized));
}

void OrvQLNEntity::ReserveAttrs(int count)
{
    if (count > 0)
        mAttributes.reserve(static_cast<size_t>(count));
}

const OrvQLNEntity* OrvQLNEntity::GetShadowCopy() const
{
    const Extras::Rare* rare = RareExtras();
    return rare != nullptr ? rare->shadowCopy.get() : nullptr;
}

OrvQLNEntity::Extras& OrvQLNEntity::GetExtras()
{
    if (mExtras == nullptr)
        mExtras = std::make_unique<Extras>();
    return *mExtras;
}

OrvQLNEntity::Extras::Rare& OrvQLNEntity::GetRareExtras()
{
    Extras& extras = GetExtras();
    if (extras.rare == nullptr)
        extras.rare = std::make_unique<Extras::Rare>();
    return *extras.rare;
}

const OrvQLNEntity::Extras::RelationAnswer* OrvQLNEntity::FindRelationAnswer(RelationLookup lookup, int category) const
{
    if (mExtras == nullptr)
        return nullptr;
    for (const Extras::RelationAnswer& answer : mExtras->relationAnswers)
        if (answer.lookup == lookup && answer.category == category)
            return &answer;
    return nullptr;
}

void OrvQLNEntity::KeepRelationAnswer(RelationLookup lookup, int category, OrvQLNEntity* entity, OrvQLNEntity* relation,
                                      int code)
{
    std::vector<Extras::RelationAnswer>& answers = GetExtras().relationAnswers;
    for (Extras::RelationAnswer& answer : answers)
    {
        if (answer.lookup == lookup && answer.category == category)
        {
            answer.entity = entity;
            answer.relation = relation;
            answer.code = static_cast<uint8_t>(code);
            return;
        }
    }
    answers.push_back({entity, relation, category, lookup, static_cast<uint8_t>(code)});
}

void OrvQLNEntity::AddShadowSerializationMode(OrvQLNSerializationMode mode)
{
    GetRareExtras().shadowSerializationModes.insert(mode);
}

const std::set<OrvQLNSerializationMode>& OrvQLNEntity::GetShadowSerializationModes() const
{
    static const std::set<OrvQLNSerializationMode> none;
    const Extras::Rare* rare = RareExtras();
    return rare != nullptr ? rare->shadowSerializationModes : none;
}

std::map<std::string, std::string> OrvQLNEntity::GetAttributes() const
{
    std::map<std::string, std::string> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), attribute.Str());
    return result;
}

std::map<std::string, int> OrvQLNEntity::GetAttrPositions() const
{
    std::map<std::string, int> result;
    for (size_t position = 0; position < mAttributes.size(); ++position)
        result.emplace(AttrName(mAttributes[position]), static_cast<int>(position));
    return result;
}

std::map<int, std::string> OrvQLNEntity::GetAttrNamesByPosition() const
{
    std::map<int, std::string> result;
    for (size_t position = 0; position < mAttributes.size(); ++position)
        result.emplace_hint(result.end(), static_cast<int>(position), AttrName(mAttributes[position]));
    return result;
}

std::map<std::string, int> OrvQLNEntity::GetAttrActivations() const
{
    std::map<std::string, int> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), attribute.active);
    return result;
}

std::map<std::string, OrvQLNAttrValType> OrvQLNEntity::GetAttrValTypes() const
{
    std::map<std::string, OrvQLNAttrValType> result;
    if (const Extras::Rare* rare = RareExtras())
        result = rare->looseValTypes;
    for (const Attribute& attribute : mAttributes)
        result[AttrName(attribute)] = static_cast<OrvQLNAttrValType>(attribute.valType);
    return result;
}

std::map<std::string, OrvQLNAttrEncoding> OrvQLNEntity::GetAttrEncodings() const
{
    std::map<std::string, OrvQLNAttrEncoding> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), static_cast<OrvQLNAttrEncoding>(attribute.encoding));
    return result;
}

std::string OrvQLNEntity::GetKindAsStr() const
{
    if (mIsRelation != 0)
        return "<relation>";
    if (mIsMaster != 0)
        return "<master>";
    if (mIsVersion != 0)
        return "<version>";
    if (mIsFolder != 0)
        return "<folder>";
    if (mIsFile != 0)
        return "<file>";
    const std::string type = TypeName();
    if (type == Qlnify("I4sccol") || type == Qlnify("j0DspOrd") || type == Qlnify("I4secol"))
        return "<export collection>";
    if (IsJ0Note() != 0)
        return "<j0Note>";
    return "";
}

// ---- Attribute access ------------------------------------------------------

void OrvQLNEntity::TraceAttrAccess(const char* context, const std::string& name) const
{
    if (Registry().attrAccessTrace <= 0)
        return;
    std::string kind = GetKindAsStr();
    if (kind.empty())
        kind = TypeName();
    else if (kind == "<file>")
        kind = "<file " + TypeName() + ">";
    OrvQuorel::DebugOutput(context, "accessing attribute [" + kind + "][" + name + "]");
}

bool OrvQLNEntity::FindAttrVal(const std::string& name, std::string_view* value) const
{
    const Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
        return false;
    // Traced as the GetAttrVal it stands for, which only ran once the
    // attribute was known to be there.
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", name);
    *value = attribute->View();
    return true;
}

bool OrvQLNEntity::FindAttrVal(AttrKey& key, std::string_view* value) const
{
    const Attribute* attribute = FindKeyedAttr(key);
    if (attribute == nullptr)
        return false;
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", key.mName);
    *value = attribute->View();
    return true;
}

std::string_view OrvQLNEntity::GetOptAttrView(AttrKey& key) const
{
    TraceAttrAccess("OrvQLNEntity::GetOptAttrVal", key.mName);
    const Attribute* attribute = FindKeyedAttr(key);
    return attribute == nullptr ? std::string_view() : attribute->View();
}

std::string OrvQLNEntity::GetAttrVal(AttrKey& key) const
{
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", key.Name());
    if (const Attribute* attribute = FindKeyedAttr(key))
        return attribute->Str();
    return MissingAttrVal(key.Name());
}

std::string OrvQLNEntity::GetAttrVal(const std::string& name) const
{
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", name);
    if (const Attribute* attribute = FindRawAttr(name))
        return attribute->Str();
    return MissingAttrVal(name);
}

std::string OrvQLNEntity::MissingAttrVal(const std::string& name) const
{
    Trace("OrvQLNEntity::GetAttrVal",
          "[DBGWARNING] Try to access non-existing attribute >" + name + "< within qln entity " + GetPrefixedId());
    return "<" + OrvProcessorInfo::GetInstance()->GetProductName(0) + ": unknown attrval for attr [" + name +
           "] within qln entity " + GetPrefixedId() + ">";
}

std::string OrvQLNEntity::GetOptAttrVal(const std::string& name) const
{
    TraceAttrAccess("OrvQLNEntity::GetOptAttrVal", name);
    const Attribute* attribute = FindRawAttr(name);
    return attribute == nullptr ? std::string() : attribute->Str();
}

std::string OrvQLNEntity::GetAttrValISO8859(const std::string& name) const
{
    const std::string value = GetAttrVal(name);
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_UTF8 ? OrvStringTools::ConvertFromUTF8(value) : value;
}

std::string OrvQLNEntity::GetAttrValUTF8(const std::string& name) const
{
    const std::string value = GetAttrVal(name);
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_ISO8859 ? OrvStringTools::ConvertToUTF8(value) : value;
}

std::string OrvQLNEntity::GetOptAttrValISO8859(const std::string& name) const
{
    const std::string value = GetOptAttrVal(name);
    if (value.empty())
        return value;
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_UTF8 ? OrvStringTools::ConvertFromUTF8(value) : value;
}

std::string OrvQLNEntity::GetOptAttrValUTF8(const std::string& name) const
{
    const std::string value = GetOptAttrVal(name);
    if (value.empty())
        return value;
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_ISO8859 ? OrvStringTools::ConvertToUTF8(value) : value;
}

void OrvQLNEntity::SetAttrVal(const std::string& name, const std::string& value, OrvQLNAttrEncoding encoding)
{
    StoreAttrVal(name, value, encoding, false);
}

void OrvQLNEntity::SetAttrVal(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding, bool constant)
{
    // A name no attribute had yet is numbered on the way, as by name.
    const bool named = RefreshKey(key, OrvQLNTypeUtils::GetQlnification(), static_cast<uint32_t>(Names().names.size()));
    if (!named || mDebugLevel != 0 || key.mIdName || encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
    {
        StoreNumberedAttrVal(named ? key.mNumber : kUnnumbered, key.mName, value, encoding, constant);
        return;
    }
    // StoreNumberedAttrVal with what the key knows of the name: the entities
    // the program makes set a few dozen names each this way.
    Attribute* found = nullptr;
    for (Attribute& attribute : mAttributes)
    {
        if (attribute.name == key.mNumber)
        {
            found = &attribute;
            break;
        }
    }
    if (found == nullptr)
    {
        if (!constant && mTextsInFile != 0 && value.size() <= static_cast<size_t>(INT32_MAX))
        {
            value = KeptText(value);
            constant = true;
        }
        Attribute& attribute = mAttributes.emplace_back();
        if (constant)
            attribute.Borrow(value);
        else
            attribute.Assign(value);
        attribute.name = key.mNumber;
        attribute.valType = key.mMatrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
        attribute.encoding = encoding;
        if (Extras::Rare* rare = RareExtras())
            rare->looseValTypes.erase(Names().names[key.mNumber]);
    }
    else if (found->View() != value)
    {
        if (constant)
            found->Borrow(value);
        else
            found->Assign(value);
    }
    else
    {
        return;
    }
    if (mIsRelation != 0 && key.mRelationEnd)
        ++Registry().generation;
}

void OrvQLNEntity::StoreAttrVal(std::string_view name, std::string_view value, OrvQLNAttrEncoding encoding, bool borrow)
{
    StoreNumberedAttrVal(kUnnumbered, name, value, encoding, borrow);
}

uint32_t OrvQLNEntity::AttrNameNumber(std::string_view name)
{
    uint32_t number = 0;
    if (FindGivenName(name, &number))
        return number;
    return InternName(NormalizeAttrName(std::string(name)));
}

void OrvQLNEntity::StoreNumberedAttrVal(uint32_t nameId, std::string_view name, std::string_view value,
                                        OrvQLNAttrEncoding encoding, bool borrow)
{
    const char* context = "OrvQLNEntity::SetAttrVal";
    if (mDebugLevel >= 1)
    {
        Trace(context, " (" +
                           OrvStringTools::FillUp(GetAddressAsStr() + ").[" + std::string(name) + "]", 30, false, ' ') +
                           " := >" + std::string(value) + "<");
    }
    if (encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
    {
        Warn("Called OrvQLNEntity::SetAttrVal with undefined encoding, switching to default encoding");
        encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    }
    // The name's number finds the record, or names the new one.
    if (nameId == kUnnumbered)
        nameId = AttrNameNumber(name);
    Attribute* found = nullptr;
    for (Attribute& attribute : mAttributes)
    {
        if (attribute.name == nameId)
        {
            found = &attribute;
            break;
        }
    }
    const bool id = name == "x-id";
    // A new record (or the id, which the record shares) keeps its value in
    // the file's blocks; a value set again takes a block of its own, so that
    // a value grown step by step leaves no trail of copies there.
    if (!borrow && mTextsInFile != 0 && (found == nullptr || id) && value.size() <= static_cast<size_t>(INT32_MAX))
    {
        value = KeptText(value);
        borrow = true;
    }
    if (id)
        SetIdText(value, borrow, 0);
    const std::string& normalized = Names().names[nameId];
    if (mDebugLevel >= 2)
        Trace(context, "intAttrName = " + normalized);
    const char* action = "re-setting";
    bool changed = false;
    if (found == nullptr)
    {
        action = "setting new";
        const bool matrix = IsMatrixAttrName(normalized);
        if (matrix && mDebugLevel >= 2)
            Trace(context, "intAttrName = " + normalized + " is a matrix attr");
        // Made in place: no record is moved or released on the way.
        Attribute& attribute = mAttributes.emplace_back();
        if (borrow)
            attribute.Borrow(value);
        else
            attribute.Assign(value);
        attribute.name = nameId;
        attribute.valType = matrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
        attribute.encoding = encoding;
        found = &attribute;
        if (Extras::Rare* rare = RareExtras())
            rare->looseValTypes.erase(normalized);
        changed = true;
    }
    else if (found->View() != value)
    {
        if (borrow)
            found->Borrow(value);
        else
            found->Assign(value);
        changed = true;
    }
    if (changed)
    {
        if (mIsRelation != 0 && IsRelationEnd(normalized))
            ++Registry().generation;
        if (mDebugLevel >= 2)
        {
            Trace(context, std::string("Effectively ") + action + " " + normalized + "[" + GetPrefixedId() + "] = >" +
                               std::string(value) + "< [position = " + std::to_string(found - mAttributes.data()) +
                               "]");
        }
    }
    if (mDebugLevel >= 2)
    {
        Trace(context, "Exiting for (" + GetAddressAsStr() + ").[" + std::string(name) + "]");
        Dump(nullptr, "");
    }
}

OrvQLNEntity::ScannedName OrvQLNEntity::ScannedNameOf(std::string_view name)
{
    ScannedName facts;
    facts.number = AttrNameNumber(name);
    facts.id = name == "x-id";
    const std::string& normalized = Names().names[facts.number];
    facts.matrix = IsMatrixAttrName(normalized);
    facts.relationEnd = IsRelationEnd(normalized);
    return facts;
}

void OrvQLNEntity::StoreScannedAttrVal(const ScannedName& facts, std::string_view name, std::string_view value,
                                       bool fresh)
{
    // Traced entities take the full path, which writes the trace lines.
    if (mDebugLevel != 0)
    {
        StoreNumberedAttrVal(facts.number, name, value, ORV_QLN_ATTR_ENCODING_UTF8, true);
        return;
    }
    if (facts.id)
        SetIdText(value, true, 0);
    if (!fresh)
    {
        for (Attribute& attribute : mAttributes)
        {
            if (attribute.name != facts.number)
                continue;
            if (attribute.View() != value)
            {
                attribute.Borrow(value);
                if (mIsRelation != 0 && facts.relationEnd)
                    ++Registry().generation;
            }
            return;
        }
    }
    Attribute& attribute = mAttributes.emplace_back();
    attribute.Borrow(value);
    attribute.name = facts.number;
    attribute.valType = facts.matrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
    attribute.encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    if (Extras::Rare* rare = RareExtras())
        rare->looseValTypes.erase(Names().names[facts.number]);
    if (mIsRelation != 0 && facts.relationEnd)
        ++Registry().generation;
}

void OrvQLNEntity::SetAttrValISO8859(const std::string& name, const std::string& value)
{
    SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void OrvQLNEntity::SetAttrValUTF8(const std::string& name, const std::string& value)
{
    SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValUTF8(AttrKey& key, std::string_view value)
{
    SetAttrValMarked(key, value, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValISO8859(AttrKey& key, std::string_view value)
{
    SetAttrValMarked(key, value, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void OrvQLNEntity::SetAttrValMarked(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding)
{
    SetAttrVal(key, value, ORV_QLN_ATTR_ENCODING_UTF8, false);
    const Attribute* attribute = FindKeyedAttr(key);
    if (attribute == nullptr)
    {
        Warn("Trying to SetAttrEncoding for non-existing attribute " + key.Name() + " from entity " + GetPrefixedId());
        return;
    }
    const_cast<Attribute*>(attribute)->encoding = encoding;
}

void OrvQLNEntity::SetAttrValInt(const std::string& name, int value)
{
    SetAttrVal(name, std::to_string(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValReal(const std::string& name, double value)
{
    SetAttrVal(name, OrvSystemTools::Ftoa(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValUnlessSpecial(const std::string& name, const std::string& value,
                                           OrvQLNAttrEncoding encoding)
{
    if (OrvQLNRunModes::OmitSpecialAttr(name.c_str(), this) == 0)
        SetAttrVal(name, value, encoding);
}

void OrvQLNEntity::ReplaceAttrVals(const std::string& oldValue, const std::string& newValue,
                                   const std::map<std::string, int>& excluded)
{
    const std::map<std::string, std::string> values = GetAttributes();
    for (const auto& [name, value] : values)
    {
        if (name == "x-id" || name == "Obid" || name == "Class")
            continue;
        bool skip = excluded.count(name) != 0;
        for (auto entry = excluded.begin(); !skip && entry != excluded.end(); ++entry)
        {
            skip = entry->second == PARTIAL_MATCH &&
                   (name.find(entry->first) != std::string::npos || entry->first.find(name) != std::string::npos);
        }
        if (skip || value != oldValue)
            continue;
        if (mDebugLevel >= 1)
        {
            Trace("OrvQLNEntity::ReplaceAttrVals",
                  " (" + OrvStringTools::FillUp(GetAddressAsStr() + ").[" + oldValue + "] = >" + newValue + "<", 30,
                                                false, ' '));
        }
        SetAttrVal(name, newValue, ORV_QLN_ATTR_ENCODING_UTF8);
    }
}

void OrvQLNEntity::ConcatAttrVal(const std::string& name, const std::string& text)
{
    SetAttrVal(name, GetOptAttrVal(name) + text, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::AppendAttrVal(const std::string& name, const std::string& value, int unique)
{
    const char* context = "OrvQLNEntity::AppendAttrVal";
    if (mDebugLevel >= 1)
    {
        Trace(context, " (" + OrvStringTools::FillUp(GetAddressAsStr() + ").[" + name + "]", 30, false, ' ') + " := >" +
                           value + "<");
    }
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = GetOptAttrVal(normalized);
    if (current.empty())
    {
        SetAttrVal(normalized, value, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    else
    {
        bool present = false;
        if (unique != 0)
        {
            size_t start = 0;
            while (!present)
            {
                const size_t end = current.find("||", start);
                present =
                    current.compare(start, end == std::string::npos ? std::string::npos : end - start, value) == 0;
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
        }
        if (!present)
            SetAttrVal(normalized, current + "||" + value, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_LIST);
    if (mDebugLevel >= 1)
        Trace(context, "Exiting for (" + GetAddressAsStr() + ").[" + name + "]");
}

void OrvQLNEntity::AppendListEntry(const std::string& name, const std::string& value)
{
    const std::string normalized = NormalizeAttrName(name);
    // A list that exists holds at least one entry, empty or not.
    if (HasAttr(normalized) != 0)
        SetAttrVal(normalized, GetOptAttrVal(normalized) + "||" + value, ORV_QLN_ATTR_ENCODING_UTF8);
    else
        SetAttrVal(normalized, value, ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_LIST);
}

// A new matrix starts from an empty value, not from the missing-value marker.
void OrvQLNEntity::AppendMatrixAttrVal(const std::string& name, const std::string& cell)
{
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = HasAttr(normalized) != 0 ? GetAttrVal(normalized) : std::string();
    int& counter = Registry().matrixCellCounter;
    SetAttrVal(normalized, counter != 0 ? current + "\t" + cell : current + cell, ORV_QLN_ATTR_ENCODING_UTF8);
    ++counter;
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_MATRIX);
}

void OrvQLNEntity::EndMatrixRow(const std::string& name)
{
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = HasAttr(normalized) != 0 ? GetAttrVal(normalized) : std::string();
    SetAttrVal(normalized, current + "\n", ORV_QLN_ATTR_ENCODING_UTF8);
    Registry().matrixCellCounter = 0;
}

void OrvQLNEntity::FinishMatrixAttrVal(const std::string& name)
{
    SetAttrVal(name, OrvStringTools::Trim(GetAttrVal(name), "\n", 0), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetActivationAttr(const std::string& name, int activation)
{
    const char* context = "OrvQLNEntity::SetActivationAttr";
    if (mDebugLevel >= 1)
        Trace(context, "enter with attrName = " + name);
    Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
    {
        Warn("Trying to de/activate non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    attribute->active = activation != 0 ? 1 : 0;
    if (mDebugLevel >= 1)
        Trace(context, "exiting");
}

void OrvQLNEntity::SetActivationAttrs(const std::map<std::string, string_match_type>& names, int activation)
{
    const std::map<std::string, std::string> values = GetAttributes();
    for (const auto& entry : values)
    {
        if (OrvStringTools::ListContains(names, entry.first) != 0)
            ActivateAttr(entry.first, activation);
    }
}

OrvQLNAttrValType OrvQLNEntity::GetAttrValType(const std::string& name) const
{
    if (const Attribute* attribute = FindRawAttr(name))
        return static_cast<OrvQLNAttrValType>(attribute->valType);
    const Extras::Rare* rare = RareExtras();
    if (rare == nullptr)
        return ORV_QLN_ATTR_VAL_PLAIN;
    const std::string normalized = NormalizeAttrName(name);
    auto loose = rare->looseValTypes.find(normalized);
    return loose == rare->looseValTypes.end() ? ORV_QLN_ATTR_VAL_PLAIN : loose->second;
}

void OrvQLNEntity::SetAttrValType(const std::string& name, OrvQLNAttrValType type)
{
    const std::string normalized = NormalizeAttrName(name);
    if (Attribute* attribute = FindAttr(normalized))
        attribute->valType = type;
    else
        GetRareExtras().looseValTypes[normalized] = type;
}

OrvQLNAttrEncoding OrvQLNEntity::GetAttrEncoding(const std::string& name) const
{
    if (const Attribute* attribute = FindRawAttr(name))
        return static_cast<OrvQLNAttrEncoding>(attribute->encoding);
    Warn("Unknown attribute encoding for qln attribute " + name + " within entity " + GetPrefixedId());
    return ORV_QLN_ATTR_ENCODING_UNDEFINED;
}

void OrvQLNEntity::SetAttrEncoding(const std::string& name, OrvQLNAttrEncoding encoding)
{
    Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
    {
        Warn("Trying to SetAttrEncoding for non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    attribute->encoding = encoding;
}

void OrvQLNEntity::MergeAttributes(const OrvQLNEntity* other)
{
    if (other == nullptr)
        return;
    for (const Attribute* attribute : other->AttrsByName())
    {
        const std::string& name = AttrName(*attribute);
        const std::string value = attribute->Str();
        if (name == "Class" || name == "x-id")
            continue;
        OrvQuorel::DebugOutput("OrvQLNEntity::MergeAttributes", "Merging attr(" + name + ") = >" + value + "<");
        CopyAttr(other, name);
    }
}

void OrvQLNEntity::CopyAttr(const OrvQLNEntity* other, const std::string& name)
{
    if (other == nullptr)
        return;
    SetAttrVal(name, other->GetAttrVal(name), ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, other->GetAttrEncoding(name));
    SetAttrValType(name, other->GetAttrValType(name));
}

void OrvQLNEntity::MoveAttrVal(const std::string& source, const std::string& target)
{
    if (source == target || HasAttr(source) == 0)
        return;
    SetAttrVal(target, GetAttrVal(source), ORV_QLN_ATTR_ENCODING_UTF8);
    ActivateAttr(source, 0);
}

// ---- Relation ends and file names ------------------------------------------

namespace
{

// The names of a relation's ends and their classes, looked up once for all relations.
OrvQLNEntity::AttrKey& LeftIdKey()
{
    static OrvQLNEntity::AttrKey key("Left-r");
    return key;
}

OrvQLNEntity::AttrKey& RightIdKey()
{
    static OrvQLNEntity::AttrKey key("Right-r");
    return key;
}

OrvQLNEntity::AttrKey& LeftClassKey()
{
    static OrvQLNEntity::AttrKey key("Class1");
    return key;
}

OrvQLNEntity::AttrKey& RightClassKey()
{
    static OrvQLNEntity::AttrKey key("Class2");
    return key;
}

// Whether a relation end names the entity of the given key (its id in upper
// case). Asked of every relation in a walk: compared in place, with no upper
// case copy made of each end.
bool EndIsKey(std::string_view end, const std::string& key)
{
    return end.size() == key.size() && OrvNoCaseTraits::compare(end.data(), key.data(), key.size()) == 0;
}

} // namespace

std::string OrvQLNEntity::GetRelationAttr(AttrKey& attribute, const char* what) const
{
    if (mIsRelation != 0)
        return GetAttrVal(attribute);
    Warn(std::string("Accessing ") + what + " for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

bool OrvQLNEntity::RelationEndView(bool named, uint32_t number, std::string_view* value) const
{
    if (mIsRelation == 0 || Registry().attrAccessTrace > 0)
        return false;
    const Attribute* attribute = named ? FindAttrById(number) : nullptr;
    if (attribute == nullptr)
        return false;
    *value = attribute->View();
    return true;
}

bool OrvQLNEntity::GivenAttrNameNumber(std::string_view name, uint32_t* number)
{
    return FindGivenName(name, number);
}

std::string OrvQLNEntity::GetLeftId() const
{
    return GetRelationAttr(LeftIdKey(), "leftId");
}

std::string OrvQLNEntity::GetRightId() const
{
    return GetRelationAttr(RightIdKey(), "rightId");
}

std::string OrvQLNEntity::GetLeftClass() const
{
    return GetRelationAttr(LeftClassKey(), "leftClass");
}

std::string OrvQLNEntity::GetRightClass() const
{
    return GetRelationAttr(RightClassKey(), "rightClass");
}

void OrvQLNEntity::SetLeftId(const std::string& id)
{
    if (mIsRelation != 0)
        SetAttrValUTF8("Left-r", id);
    else
        Warn("Accessing leftId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightId(const std::string& id)
{
    if (mIsRelation != 0)
        SetAttrValUTF8("Right-r", id);
    else
        Warn("Accessing rightId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetLeftClass(const std::string& className)
{
    if (mIsRelation != 0)
        SetAttrValUTF8(LeftClassKey(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing leftClass for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightClass(const std::string& className)
{
    if (mIsRelation != 0)
        SetAttrValUTF8(RightClassKey(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing rightClass for a non relation type entity, id = " + GetPrefixedId());
}

std::string OrvQLNEntity::GetWorkFileName() const
{
    if (mIsFile != 0)
        return GetAttrVal("Workingrelativepath");
    Warn("Called GetWorkFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity work file name>";
}

std::string OrvQLNEntity::GetOrigFileName() const
{
    if (mIsFile != 0)
        return GetAttrVal("J0originalfilename");
    Warn("Called GetOrigFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity orig file name>";
}

// ---- Categories and class tests --------------------------------------------

int OrvQLNEntity::HasNodeCategory(int category) const
{
    switch (category)
    {
    case ORV_QLN_CAT_UNDEF: return 1;
    case ORV_QLN_CAT_NODE_MASTER: return IsMaster();
    case ORV_QLN_CAT_NODE_VERSION: return IsVersion();
    case ORV_QLN_CAT_NODE_FOLDER: return IsFolder();
    case ORV_QLN_CAT_NODE_FILE: return IsFile();
    case ORV_QLN_CAT_NODE_CATALOG:
        OrvQuorel::Abort("OrvQLNEntity::HasNodeCategory is NYI for cat = " + OrvQLNTypeUtils::GetCategoryName(category),
                         1);
        return 0;
    case ORV_QLN_CAT_NODE_OTHER: return IsNode();
    default: break;
    }
    OrvQuorel::Abort("OrvQLNEntity::HasNodeCategory - called with unknown value cat = " + std::to_string(category) +
                         "/" + OrvQLNTypeUtils::GetCategoryName(category),
                     1);
    return 0;
}

int OrvQLNEntity::HasRelCategory(int category, const OrvQLNEntityList& list)
{
    switch (category)
    {
    case ORV_QLN_CAT_UNDEF: return 1;
    case ORV_QLN_CAT_REL_ASSY: return IsAssyRel();
    case ORV_QLN_CAT_REL_MASTER_TO_VERSION: return IsMasterToVersionRelEntity(list);
    case ORV_QLN_CAT_REL_VERSION_TO_FILE: return IsVersionToFileRel();
    case ORV_QLN_CAT_REL_VERSION_TO_FOLDER: return IsVersionToFolderRelEntity(list);
    case ORV_QLN_CAT_REL_FOLDER_TO_FILE: return IsFolderToFileRel();
    case ORV_QLN_CAT_REL_FILE_TO_VISUFILE: return IsFileToVisuFileRel();
    case ORV_QLN_CAT_REL_KEM: return IsKEMRel();
    case ORV_QLN_CAT_REL_OTHER: return IsRelation();
    default: break;
    }
    OrvQuorel::Abort("OrvQLNEntity::HasRelCategory - called with unknown value cat = " + std::to_string(category) +
                         "/" + OrvQLNTypeUtils::GetCategoryName(category),
                     1);
    return 0;
}

int OrvQLNEntity::IsMasterToVersionRelEntity(const OrvQLNEntityList& list)
{
    if (mMasterToVersionCache != -1)
        return mMasterToVersionCache;
    OrvQLNEntity* left = GetEntityByPrefixedId(list, GetLeftId());
    if (left == nullptr)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::IsMasterToVersionRelEntity",
                               "[DBGWARNING] Cannot get left entity for relation entity " + GetPrefixedId() +
                                   " , return FALSE");
        return 0;
    }
    mMasterToVersionCache = left->IsMaster();
    return mMasterToVersionCache;
}

int OrvQLNEntity::IsVersionToFolderRelEntity(const OrvQLNEntityList& list)
{
    if (mVersionToFolderCache != -1)
        return mVersionToFolderCache;
    OrvQLNEntity* right = GetEntityByPrefixedId(list, GetRightId());
    if (right == nullptr)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::IsVersionToFolderRelEntity",
                               "[DBGWARNING] Cannot get right entity for relation entity " + GetPrefixedId() +
                                   " , return FALSE");
        return 0;
    }
    mVersionToFolderCache = right->IsFolder();
    return mVersionToFolderCache;
}

bool OrvQLNEntity::ComputeAssyRel()
{
    return OrvQLNTypeUtils::IsAssemblyRelType(OrvQLNTypeUtils::GetRegisteredTypeName(TypeName())) != 0;
}

bool OrvQLNEntity::ComputeFolderToFileRel()
{
    return TypeName() == Qlnify("j2Attach");
}

bool OrvQLNEntity::ComputeFileToVisuFileRel()
{
    return OrvQLNTypeUtils::IsItmToVisRelType(TypeName()) != 0;
}

bool OrvQLNEntity::ComputeKEMRel()
{
    return OrvQLNTypeUtils::IsKEMRelType(TypeName()) != 0;
}

bool OrvQLNEntity::ComputeExportCollection()
{
    return TypeName() == Qlnify("I4sccol") || TypeName() == Qlnify("j0DspOrd") || TypeName() == Qlnify("I4secol");
}

int OrvQLNEntity::IsVersionToFileRel()
{
    return ClassName() == "j2PbiDti" ? 1 : 0;
}

int OrvQLNEntity::IsFolderToFileRel()
{
    if (mFolderToFileCache == -1)
        mFolderToFileCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kFolderToFileRel, [this] { return ComputeFolderToFileRel(); })
                ? 1
                : 0;
    return mFolderToFileCache;
}

int OrvQLNEntity::IsFileToVisuFileRel()
{
    if (mFileToVisuFileCache == -1)
        mFileToVisuFileCache = TypeTestAnswer(mType, OrvQLNEntityTypeTests::kFileToVisuFileRel,
                                              [this] { return ComputeFileToVisuFileRel(); })
                                   ? 1
                                   : 0;
    return mFileToVisuFileCache;
}

int OrvQLNEntity::IsKEMRel()
{
    if (mKEMRelCache == -1)
        mKEMRelCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kKEMRel, [this] { return ComputeKEMRel(); }) ? 1 : 0;
    return mKEMRelCache;
}

int OrvQLNEntity::IsAssyRel()
{
    if (mAssyRelCache == -1)
        mAssyRelCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kAssyRel, [this] { return ComputeAssyRel(); }) ? 1 : 0;
    return mAssyRelCache;
}

int OrvQLNEntity::IsExportCollection()
{
    if (mExportCollectionCache == -1)
        mExportCollectionCache = TypeTestAnswer(mType, OrvQLNEntityTypeTests::kExportCollection,
                                                [this] { return ComputeExportCollection(); })
                                     ? 1
                                     : 0;
    return mExportCollectionCache;
}

int OrvQLNEntity::IsAsmNodeEntity() const
{
    return std::string_view(TypeName()) == "Internal_entity_type_asmnode" ? 1 : 0;
}

int OrvQLNEntity::IsAsmLinkEntity() const
{
    return std::string_view(TypeName()) == "Internal_entity_type_asmlink" ? 1 : 0;
}

int OrvQLNEntity::IsJ0Note() const
{
    return std::string_view(TypeName()) == "J0note" ? 1 : 0;
}

int OrvQLNEntity::IsAssemblyFile()
{
    return InList(kAssemblyFileClasses, std::size(kAssemblyFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsPartFile()
{
    return InList(kPartFileClasses, std::size(kPartFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsDrawingFile()
{
    return InList(kDrawingFileClasses, std::size(kDrawingFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsFolderStyleEntity()
{
    if (mIsRelation != 0 && OrvQLNTypeUtils::IsFolderRelType(GetClass()) != 0)
        return 1;
    return mIsFolder != 0 ? 1 : 0;
}

std::string OrvQLNEntity::GetSourceAsStr() const
{
    switch (mSource)
    {
    case ORV_QLN_SOURCE_UNDETERMINED: return "<unknown source>";
    case ORV_QLN_SOURCE_INFILE: return "<from infile>";
    case ORV_QLN_SOURCE_INTERNAL: return "<internal>";
    case ORV_QLN_SOURCE_SPECIAL: return "<special>";
    }
    return "<unset source>";
}

// ---- Relation navigation ---------------------------------------------------

OrvQLNEntityList OrvQLNEntity::RelationScanList(const OrvQLNEntityList& list, bool children) const
{
    if (UsesEntityGrid() != 0)
    {
        OrvQLNEntityGrid* grid = OrvQLNEntityGrid::GetInstance();
        return children ? grid->GetChildRelations(this) : grid->GetFatherRelations(this);
    }
    // The relations of the list whose end names this entity, in list order:
    // the same ones a walk of the whole list would stop at.
    const ListIndex& index = IndexOf(list);
    const auto& byEnd = children ? index.childRelations : index.fatherRelations;
    OrvQLNEntityList result;
    auto found = byEnd.find(Key(GetPrefixedId()));
    if (found != byEnd.end())
    {
        for (size_t position : found->second)
            result.push_back(list[position]);
    }
    return result;
}

OrvQLNEntity* OrvQLNEntity::FindUniqueRelation(const OrvQLNEntityList& scanList, const OrvQLNEntityList& passOn,
                                               int category, const std::string& childClass, bool children,
                                               bool* ambiguous)
{
    const char* context = children ? "OrvQLNEntity::GetUniqueChildEntity" : "OrvQLNEntity::GetUniqueFatherEntity";
    const std::string own = Key(GetPrefixedId());
    OrvQLNEntity* first = nullptr;
    for (OrvQLNEntity* element : scanList)
    {
        if (element == nullptr || element->IsRelation() == 0)
            continue;
        if (!EndIsKey(element->GetOptAttrView(children ? LeftIdKey() : RightIdKey()), own))
            continue;
        bool fits = element->HasRelCategory(category, passOn) != 0;
        if (fits && children && childClass != "<undef>")
        {
            OrvQLNEntity* child = element->GetRelChildEntity(passOn);
            fits = child != nullptr && child->GetClass() == childClass;
        }
        if (!fits)
        {
            if (mDebugLevel != 0)
            {
                Trace(context,
                      std::string(children ? "Found a matching child rel >" : "Found a matching father rel >") +
                          element->GetPrefixedId() + "< for >" + GetPrefixedId() + "<, but the type >" +
                          element->GetType() + "< does not match the input category >" +
                          OrvQLNTypeUtils::GetCategoryName(category) + "<");
            }
            continue;
        }
        if (first == nullptr)
        {
            first = element;
            continue;
        }
        // A second fitting relation: the first in file order stays the answer,
        // but the caller learns that it was not the only one.
        *ambiguous = true;
        ReportAmbiguity(children ? "child" : "father", category, first, element);
        break;
    }
    return first;
}

void OrvQLNEntity::ReportAmbiguity(const char* what, int category, const OrvQLNEntity* first,
                                   const OrvQLNEntity* second) const
{
    OrvQuorel::Output(std::string("Found more than one (") + OrvQLNTypeUtils::GetCategoryName(category) + ") " + what +
                          " relation for entity " + GetPrefixedId() + " (" + first->GetPrefixedId() + ", " +
                          second->GetPrefixedId() + "), taking the first",
                      "", ORV_OUT_WARNING);
}

int OrvQLNEntity::GetUniqueChildEntity(const OrvQLNEntityList& list, int category, const std::string& childClass,
                                       OrvQLNEntity** relation, OrvQLNEntity** child)
{
    const char* context = "OrvQLNEntity::GetUniqueChildEntity";
    *relation = nullptr;
    *child = nullptr;
    if (mDebugLevel != 0)
        Trace(context, "Entering for >" + GetPrefixedId() + "< >" + GetAddressAsStr() + "<");
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueChild, category))
    {
        *child = cached->entity;
        *relation = cached->relation;
        if (mDebugLevel != 0)
        {
            Trace(context, "Exiting for >" + GetPrefixedId() + "<, results = >" + IdOrNone(*relation) + "< >" +
                               IdOrNone(*child) + "< (found in cache)");
        }
        return cached->code;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, true);
    const OrvQLNEntityList& passOn = UsesEntityGrid() != 0 ? scanList : list;
    bool ambiguous = false;
    OrvQLNEntity* found = FindUniqueRelation(scanList, passOn, category, childClass, true, &ambiguous);
    if (found != nullptr)
    {
        if (mDebugLevel != 0)
            Trace(context, "Found first child >" + found->GetOptAttrVal("Right-r") + "< for >" + GetPrefixedId() + "<");
        *relation = found;
        *child = GetEntityByPrefixedId(passOn, found->GetAttrVal("Right-r"));
        KeepRelationAnswer(kUniqueChild, category, *child, *relation, ambiguous ? 2 : 0);
    }
    if (*relation == nullptr || *child == nullptr)
    {
        OrvQuorel::DebugOutput(context, "Did not find a (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                            ") child for entity " + GetPrefixedId());
        return 1;
    }
    const int code = ambiguous ? 2 : 0;
    if (mDebugLevel != 0)
    {
        Trace(context, "Exiting for >" + GetPrefixedId() + "<, results = >" + (*relation)->GetPrefixedId() + "< >" +
                           (*child)->GetPrefixedId() + "< ret = " + std::to_string(code));
    }
    return code;
}

int OrvQLNEntity::GetUniqueFatherEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** father)
{
    const char* context = "OrvQLNEntity::GetUniqueFatherEntity";
    *father = nullptr;
    if (mDebugLevel != 0)
    {
        Trace(context, "Entering for this = >" + GetPrefixedId() + "< and relcat = >" +
                           OrvQLNTypeUtils::GetCategoryName(category) + "<");
    }
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueFather, category))
    {
        *father = cached->entity;
        if (mDebugLevel != 0)
            Trace(context, "Found father entity >" + IdOrNone(*father) + "< in the cache ");
        return 0;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, false);
    const OrvQLNEntityList& passOn = UsesEntityGrid() != 0 ? scanList : list;
    bool ambiguous = false;
    OrvQLNEntity* found = FindUniqueRelation(scanList, passOn, category, "<undef>", false, &ambiguous);
    if (found != nullptr)
    {
        *father = GetEntityByPrefixedId(passOn, found->GetAttrVal("Left-r"));
        KeepRelationAnswer(kUniqueFather, category, *father, nullptr, 0);
    }
    if (*father == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Did not find a unique (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                      ") father for entity " + GetPrefixedId());
    }
    else if (mDebugLevel != 0)
    {
        Trace(context, "Found father entity >" + (*father)->GetPrefixedId() + "<");
    }
    return 0;
}

int OrvQLNEntity::GetUniqueFatherRelEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** relation)
{
    const char* context = "OrvQLNEntity::GetUniqueFatherRelEntity";
    *relation = nullptr;
    if (mDebugLevel != 0)
    {
        Trace(context, "Entering for this = >" + GetPrefixedId() + "< and relcat = >" +
                           OrvQLNTypeUtils::GetCategoryName(category) + "<");
    }
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueFatherRel, category))
    {
        *relation = cached->relation;
        return 0;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, false);
    bool ambiguous = false;
    *relation =
        FindUniqueRelation(scanList, UsesEntityGrid() != 0 ? scanList : list, category, "<undef>", false, &ambiguous);
    KeepRelationAnswer(kUniqueFatherRel, category, nullptr, *relation, 0);
    if (*relation == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Did not find a unique (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                      ") father relation for entity " + GetPrefixedId());
    }
    else if (mDebugLevel != 0)
    {
        Trace(context, "Found father rel >" + (*relation)->GetPrefixedId() + "<");
    }
    return 0;
}

OrvQLNEntity* OrvQLNEntity::GetRelChildEntity(const OrvQLNEntityList& list)
{
    return GetRelEndEntity(list, "GetRelChildEntity", RightIdKey(), "right");
}

OrvQLNEntity* OrvQLNEntity::GetRelFatherEntity(const OrvQLNEntityList& list)
{
    return GetRelEndEntity(list, "GetRelFatherEntity", LeftIdKey(), "left");
}

OrvQLNEntity* OrvQLNEntity::GetRelEndEntity(const OrvQLNEntityList& list, const char* caller, AttrKey& attribute,
                                            const char* side)
{
    if (mIsRelation == 0)
    {
        OrvQuorel::Abort(std::string("Called ") + caller + " for non-relation entity " + GetPrefixedId(), 1);
        return nullptr;
    }
    const std::string end = GetAttrVal(attribute);
    OrvQLNEntity* entity = GetEntityByPrefixedId(list, end);
    if (entity == nullptr)
    {
        Warn("Relation >" + GetPrefixedId() + "< : Cannot get registered '" + side + "' entity with ID >" + end +
             "< , maybe this has an obsolete Quellin type");
    }
    return entity;
}

OrvQLNEntityList OrvQLNEntity::GetAllFatherOrChildRelEntities(const OrvQLNEntityList& list, int direction,
                                                              const std::string& relType)
{
    const char* context = "OrvQLNEntity::GetAllFatherOrChildRelEntities";
    OrvQLNEntityList result;
    const std::string type = relType.empty() ? std::string() : Qlnify(relType);
    if (mDebugLevel != 0)
        Trace(context, "Start    for  entity " + GetPrefixedId());
    const bool children = direction == 0;
    OrvQLNEntityList scanList;
    if (UsesEntityGrid() == 0 && IndexOf(list).hasNull)
    {
        scanList = list; // walked as a whole, so that the gap is reported
    }
    else
    {
        scanList = RelationScanList(list, children);
        // Nearly all of the entity's own relations pass: room for them at once.
        result.reserve(scanList.size());
    }
    const std::string own = Key(GetPrefixedId());
    for (OrvQLNEntity* element : scanList)
    {
        if (element == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Internal error in OrvQLNEntity::GetFatherRelEntities", 1);
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity " + element->GetPrefixedId());
        if (element->IsRelation() == 0 || (!type.empty() && element->GetType() != type))
            continue;
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity matching the type >" + type + "<");
        if (!EndIsKey(element->GetOptAttrView(children ? LeftIdKey() : RightIdKey()), own))
            continue;
        if (mDebugLevel != 0)
            Trace(context, "Add      rel  entity " + element->GetPrefixedId());
        result.push_back(element);
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished for  entity " + GetPrefixedId());
        DumpEntityList("[RET(GetAllFatherOrChildRelEntities)]", result);
    }
    return result;
}

OrvQLNEntityList OrvQLNEntity::GetAllFatherOrChildEntities(const OrvQLNEntityList& list, int direction,
                                                           const std::string& relType)
{
    const char* context = "OrvQLNEntity::GetAllFatherOrChildEntities";
    const char* what = direction == 0 ? "child" : "father";
    OrvQLNEntityList result;
    if (mDebugLevel != 0)
        Trace(context, "Start    for  entity " + GetPrefixedId());
    const OrvQLNEntityList relations = GetAllFatherOrChildRelEntities(list, direction, relType);
    // An end is told by its id; views of the ids stay valid, as no id changes
    // on the way. Most lists reach a few ends, through many relations: those
    // are kept in a sorted list, and only more of them in a hash set.
    constexpr size_t kFewEnds = 64;
    std::vector<std::string_view> sortedIds;
    std::unordered_set<std::string_view> hashedIds;
    const auto isNew = [&](std::string_view id)
    {
        if (!hashedIds.empty())
            return hashedIds.insert(id).second;
        const auto at = std::lower_bound(sortedIds.begin(), sortedIds.end(), id);
        if (at != sortedIds.end() && *at == id)
            return false;
        if (sortedIds.size() < kFewEnds)
        {
            sortedIds.insert(at, id);
            return true;
        }
        hashedIds.insert(sortedIds.begin(), sortedIds.end());
        hashedIds.insert(id);
        return true;
    };
    for (OrvQLNEntity* relation : relations)
    {
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity " + relation->GetPrefixedId());
        OrvQLNEntity* end = direction == 0 ? relation->GetRelChildEntity(list) : relation->GetRelFatherEntity(list);
        if (end == nullptr)
        {
            OrvQuorel::AbortWithCode(
                299, std::string("Cannot find ") + what + " entity for relation " + relation->GetPrefixedId(), 1);
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, std::string("Found    + ") + what + " node entity " + end->GetPrefixedId());
        if (!isNew(end->mId.View()))
        {
            if (mDebugLevel != 0)
                Trace(context, "Node entity " + end->GetPrefixedId() + " is already found");
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, "Add      node entity " + end->GetPrefixedId());
        result.push_back(end);
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished for entity " + GetPrefixedId());
        DumpEntityList("[RET(GetAllFatherOrChildEntities)]", result);
    }
    return result;
}

OrvQLNEntity* OrvQLNEntity::GetEntityByAttrComparator(const OrvQLNEntityList& list, OrvComparator& comparator,
                                                      int category, const std::string& type)
{
    // The whole list is walked so that every further match is reported; the
    // last match answers.
    OrvQLNEntity* result = nullptr;
    for (OrvQLNEntity* entity : list)
    {
        // The lists hold no none entries; one that slipped in is passed over.
        if (entity == nullptr)
            continue;
        if (entity->HasNodeCategory(category) == 0 || (!type.empty() && entity->GetType() != type))
            continue;
        OrvXMLEntity candidate(entity->GetPrefixedId());
        entity->CopyAttributesTo(candidate);
        if (!comparator.IsFullMatch(&candidate))
            continue;
        if (result != nullptr)
        {
            OrvQuorel::Output("Found two qln entities [" + entity->GetPrefixedId() + "|" + result->GetPrefixedId() +
                                  "] matching the following attribute comparator",
                              "", ORV_OUT_WARNING);
            comparator.Dump(2, 0);
        }
        result = entity;
    }
    return result;
}

void OrvQLNEntity::MakeAssmRelEntity()
{
    const std::string function = "OrvQLNEntity::MakeAssmRelEntity";
    if (mIsRelation == 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for non-rel entity:");
        Dump(nullptr, "");
        return;
    }
    if (IsAssyRel() != 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for assmrel entity:");
        Dump(nullptr, "");
        return;
    }
    GetRareExtras().shadowCopy = MakeWorkingCopy();
    ResetTypeTestCaches();
    SetType("j2pPrdSt");
}

void OrvQLNEntity::MakeGeoRelEntity()
{
    const std::string function = "OrvQLNEntity::MakeGeoRelEntity";
    if (mIsRelation == 0 || IsAssyRel() == 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for non assmrel entity:");
        Dump(nullptr, "");
        return;
    }
    if (GetShadowCopy() == nullptr)
    {
        OrvQuorel::PrintSevereWarning(
            "Called " + function + " for non entity without shadow copy (MakeAssmRelEntity was not called before!):");
        Dump(nullptr, "");
        return;
    }
    ResetTypeTestCaches();
    SetType(GetShadowCopy()->GetType());
}

// ---- Output switches -------------------------------------------------------

void OrvQLNEntity::SetSerializationMode(int mode)
{
    Registry().serializationMode = mode;
    OrvQuorel::Print("Setting the qln serialization mode to >" + SerializationModeAsStr(mode) + "<", "", ORV_OUT_INFO);
}

int OrvQLNEntity::GetSerializationMode()
{
    return Registry().serializationMode;
}

std::string OrvQLNEntity::SerializationModeAsStr(int mode)
{
    switch (mode)
    {
    case ORV_QLN_SER_UNDEFINED: return "UNDEFINED";
    case ORV_QLN_SER_SUBPROC_INFILE: return "SUBPROC_INFILE";
    case ORV_QLN_SER_FINAL_OUTPUT: return "FINAL_OUTPUT";
    default: break;
    }
    OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(
        "OrvQLNEntity::SerializationModeAsStr", __LINE__, "OrvQLNEntity.cpp", "Undefined global serialization mode"));
    return "<?>";
}

int OrvQLNEntity::EffectivelySerialize() const
{
    switch (mOutputActivation)
    {
    case ORV_QLN_OUTPUT_NEVER: return 0;
    case ORV_QLN_OUTPUT_EVERYWHERE: return 1;
    case ORV_QLN_OUTPUT_SUBPROCESS_ONLY:
    {
        const int mode = GetSerializationMode();
        if (mode == ORV_QLN_SER_FINAL_OUTPUT)
            return 0;
        if (mode != ORV_QLN_SER_SUBPROC_INFILE)
        {
            OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError("OrvQLNEntity::EffectivelySerialize", __LINE__,
                                                                        "OrvQLNEntity.cpp",
                                                                        "Undefined global serialization mode"));
        }
        return 1;
    }
    default: break;
    }
    OrvQuorel::PrintSevereWarning(
        OrvStringTools::InternalError("OrvQLNEntity::EffectivelySerialize", __LINE__, "OrvQLNEntity.cpp",
                                      "Undefined entity serialization on >" + GetPrefixedId() + "<"));
    return 1;
}

int OrvQLNEntity::EffectivelySerializeById(const std::string& id)
{
    const OrvQLNEntity* entity =
        GetEntityByPrefixedId("ID" + OrvStringTools::ReplaceSubString(id, "ID", std::string()));
    return entity == nullptr ? 1 : entity->EffectivelySerialize();
}

namespace
{
// What GetAttrVal gives for a missing attribute begins and goes on so.
constexpr char kPlaceholderStart = '<';
const char* const kPlaceholderMiddle = ": unknown attrval for attr [";

} // namespace

bool OrvQLNEntity::IsMissingValueText(std::string_view value)
{
    return value.starts_with(kPlaceholderStart) && value.find(kPlaceholderMiddle) != std::string_view::npos;
}

namespace
{
bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text a UTF-8 file cannot hold as it is: bytes that are no UTF-8, left by a
// Latin-1 source. They are written as their Latin-1 letters, as the reader
// takes such a value, so that the file stays UTF-8 and reads back as written.
bool NeedsLatin1Letters(std::string_view text)
{
    return !IsAscii(text) && OrvStringTools::GetUTF8Conversion() != 0 && !OrvFilePort::IsValidUTF8(text);
}

void WarnLatin1Letters(const std::string& what, const std::string& written)
{
    OrvQuorel::Output(what + " is no UTF-8, written as ISO 8859-1 letters: >" + written + "<", "", ORV_OUT_WARNING);
}

// Reading a note of feature data puts a line feed after every ">"; writing
// takes one off again, so that a file patched unchanged keeps its bytes.
std::string FeatureDataAsRead(const std::string& value)
{
    return OrvStringTools::ReplaceSubString(value, ">\n", ">");
}
} // namespace

bool OrvQLNEntity::IsFeatureDataNote(const std::string& name) const
{
    return name == "Notedata" && IsJ0Note() != 0 && GetOptAttrVal("Notetitle").rfind("FeatureData for [", 0) == 0;
}

namespace
{
// The reference that stands for a character in a value, or null where the
// character stands for itself.
struct EscapeTable
{
    const char* reference[256] = {};
    unsigned char length[256] = {};
    constexpr EscapeTable()
    {
        const auto set = [this](char c, const char* text)
        {
            const auto index = static_cast<unsigned char>(c);
            reference[index] = text;
            length[index] = static_cast<unsigned char>(std::char_traits<char>::length(text));
        };
        set('&', "&amp;");
        set('"', "&quot;");
        set('<', "&lt;");
        set('>', "&gt;");
        set('\'', "&apos;");
        set('\t', "&#x9;");
        set('\n', "&#xA;");
        set('\r', "&#xD;");
    }
};
constexpr EscapeTable kEscapes;
// The longest reference a character turns into.
constexpr size_t kLongestEscape = 6;

// Index of the first character of value from start on that needs a reference.
size_t NextToEscape(std::string_view value, size_t start)
{
    while (start < value.size() && kEscapes.reference[static_cast<unsigned char>(value[start])] == nullptr)
        ++start;
    return start;
}

// The value as EscapeAttrValue gives it, added to the text: clean runs are
// copied whole, most values are one.
std::string& AppendEscaped(std::string& out, std::string_view value)
{
    size_t start = 0;
    for (size_t i = NextToEscape(value, 0); i < value.size(); i = NextToEscape(value, start))
    {
        const auto index = static_cast<unsigned char>(value[i]);
        out.append(value.data() + start, i - start).append(kEscapes.reference[index], kEscapes.length[index]);
        start = i + 1;
    }
    return out.append(value.data() + start, value.size() - start);
}

// The text of one record, grown in place: its room is kept from record to
// record, and a value is written with a single check for room.
class RecordText
{
public:
    void Clear() { mSize = 0; }
    std::string_view View() const { return {mData.data(), mSize}; }
    void Put(std::string_view text) { mSize = static_cast<size_t>(Copy(Room(text.size()), text) - mData.data()); }
    // A value between its lead and the closing quote and line end.
    void PutValue(std::string_view lead, std::string_view value)
    {
        char* at = Copy(Room(lead.size() + value.size() * kLongestEscape + 2), lead);
        size_t start = 0;
        for (size_t i = NextToEscape(value, 0); i < value.size(); i = NextToEscape(value, start))
        {
            const auto index = static_cast<unsigned char>(value[i]);
            at = Copy(at, value.substr(start, i - start));
            at = Copy(at, std::string_view(kEscapes.reference[index], kEscapes.length[index]));
            start = i + 1;
        }
        at = Copy(at, value.substr(start));
        *at++ = '"';
        *at++ = '\n';
        mSize = static_cast<size_t>(at - mData.data());
    }

private:
    static char* Copy(char* at, std::string_view text)
    {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    // Where count more characters go.
    char* Room(size_t count)
    {
        if (mData.size() - mSize < count)
            mData.resize(std::max(mData.size() * 2, mSize + count));
        return mData.data() + mSize;
    }
    std::vector<char> mData;
    size_t mSize = 0;
};
} // namespace

std::string OrvQLNEntity::EscapeAttrValue(const std::string& value)
{
    // Most values hold no character that needs a reference.
    const auto plain = [](char c)
    { return c != '&' && c != '"' && c != '<' && c != '>' && c != '\'' && c != '\t' && c != '\n' && c != '\r'; };
    if (std::all_of(value.begin(), value.end(), plain))
        return value;
    std::string result;
    result.reserve(value.size() + 16);
    for (char c : value)
    {
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '"': result += "&quot;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '\'': result += "&apos;"; break;
        case '\t': result += "&#x9;"; break;
        case '\n': result += "&#xA;"; break;
        case '\r': result += "&#xD;"; break;
        default: result += c; break;
        }
    }
    return result;
}

namespace
{
void AppendUTF8(std::string& out, uint32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of a character reference ("#x41" or "#65"), or -1.
long CharReference(const std::string& body)
{
    if (body.size() < 2 || body[0] != '#')
        return -1;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const size_t first = hex ? 2 : 1;
    if (first >= body.size() || body.size() - first > 8)
        return -1;
    long code = 0;
    for (size_t i = first; i < body.size(); ++i)
    {
        const char c = body[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        code = code * (hex ? 16 : 10) + digit;
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return code;
}
} // namespace

// One pass from left to right, so that an escaped escape loses exactly one
// level. An "&" that starts no known reference stays as it is.
std::string OrvQLNEntity::UnescapeAttrValue(const std::string& text)
{
    size_t i = text.find('&');
    if (i == std::string::npos)
        return text;
    std::string result;
    result.reserve(text.size());
    result.append(text, 0, i);
    while (i < text.size())
    {
        const char c = text[i];
        if (c != '&')
        {
            const size_t next = std::min(text.find('&', i), text.size());
            result.append(text, i, next - i);
            i = next;
            continue;
        }
        const size_t semicolon = text.find(';', i + 1);
        if (semicolon == std::string::npos || semicolon - i > 12)
        {
            result += c;
            ++i;
            continue;
        }
        const std::string body = text.substr(i + 1, semicolon - i - 1);
        if (body == "amp")
            result += '&';
        else if (body == "quot")
            result += '"';
        else if (body == "lt")
            result += '<';
        else if (body == "gt")
            result += '>';
        else if (body == "apos")
            result += '\'';
        else if (const long code = CharReference(body); code > 0)
            AppendUTF8(result, static_cast<uint32_t>(code));
        else
        {
            result += c;
            ++i;
            continue;
        }
        i = semicolon + 1;
    }
    return result;
}

std::string OrvQLNEntity::GetListId(const std::string& name) const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_listID_" + name);
}

// A separator between the name and the index: item 10 of a list "A" and item
// 0 of a list "A1" must not share one number.
std::string OrvQLNEntity::GetListItemId(const std::string& name, int item) const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_listID_" + name + "#" + std::to_string(item));
}

std::string OrvQLNEntity::GetMatrixId() const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_matrixID");
}

std::string OrvQLNEntity::GetMatrixRowId(const std::string& matrixId, int row)
{
    return OrvQLNExportUtils::GetIntQLNID(matrixId + "_row" + std::to_string(row));
}

void OrvQLNEntity::Serialize(std::ostream& out) const
{
    const char* context = "OrvQLNEntity::Serialize";
    if (mDebugLevel != 0)
    {
        Trace(context, "Begin    serializing entity " + GetPrefixedId() + "|" + GetAddressAsStr());
        Dump(nullptr, "");
    }
    if (EffectivelySerialize() == 0)
    {
        Trace(context, "Suppress serializing entity " + GetPrefixedId());
        return;
    }
    if (mIsRelation != 0)
    {
        const std::string left = GetOptAttrVal("Left-r");
        if (EffectivelySerializeById(left) == 0)
        {
            Trace(context, "Suppress serializing rel entity >" + GetPrefixedId() + "<, left entity >" + left +
                               "< is not serialized");
            return;
        }
        const std::string right = GetOptAttrVal("Right-r");
        if (EffectivelySerializeById(right) == 0)
        {
            Trace(context, "Suppress serializing rel entity >" + GetPrefixedId() + "<, right entity >" + right +
                               "< is not serialized");
            return;
        }
    }
    const OrvQLNEntity* source = this;
    const auto mode = static_cast<OrvQLNSerializationMode>(GetSerializationMode());
    if (GetShadowSerializationModes().count(mode) != 0)
    {
        if (GetShadowCopy() == nullptr)
        {
            OrvQuorel::Abort(OrvStringTools::InternalError(context, __LINE__, "OrvQLNEntity.cpp",
                                                           "Entity >" + GetPrefixedId() +
                                                               "< is supposed to have a shadow copy, but it is not "
                                                               "present"));
            return;
        }
        OrvQuorel::Print("Entity >" + GetPrefixedId() + "< will be serialized as shadow copy >" +
                             GetShadowCopy()->GetPrefixedId() + "<",
                         "", ORV_OUT_INFO);
        source = GetShadowCopy();
    }
    if (mDebugLevel == 0 && source->mDebugLevel == 0 && source->WritesUnchanged())
    {
        // Written as it stands. The serial a working copy would have taken is
        // still used up, so that later entities keep their numbers.
        ++Registry().nextSerial;
        ++Registry().generation;
        source->CheckClassForWriting();
        source->WriteEntity(out, mSerial);
        return;
    }
    std::unique_ptr<OrvQLNEntity> copy = source->MakeWorkingCopy();
    copy->mDebugLevel = mDebugLevel;
    // An entity without id is written under the number its output id names,
    // so that records naming it find it when the file is read back.
    copy->SerializeWorkingCopy(out, mSerial);
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity " + GetPrefixedId());
}

bool OrvQLNEntity::WritesUnchanged() const
{
    // What SerializeWorkingCopy would change before writing: the 12.1-style
    // type and relation end classes, a matrix row's class, the inflation class.
    // Traced attribute reads are left to the copy, which makes them.
    if (IsMatrixAttrName(TypeName()) || Registry().attrAccessTrace > 0)
        return false;
    if (WriteInflationClassActive() && HasAttr("J0inflationsourceclass") != 0)
        return false;
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1 || (mIsFile == 0 && mIsRelation == 0))
        return true;
    // A class taken from the type name would be reported on the copy.
    if ((mClassCache == kNoTypeName || TypeNameOf(mClassCache).empty()) && HasAttr("Class") == 0)
        return false;
    const std::string former = ClassAsIs();
    if (mIsFile != 0)
        return OrvQLNTypeUtils::Get121StyleClass(former) == former;
    if (OrvQLNTypeUtils::Get121StyleRelType(former) != former)
        return false;
    const auto endUnchanged = [this](const char* name)
    {
        const Attribute* attribute = FindRawAttr(name);
        if (attribute == nullptr)
            return true;
        // Setting the end class makes it UTF-8 as well.
        if (attribute->encoding != ORV_QLN_ATTR_ENCODING_UTF8)
            return false;
        const std::string mapped = OrvQLNTypeUtils::GetRegisteredTypeName(
            OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(attribute->Str())));
        return attribute->View() == mapped;
    };
    return endUnchanged("Class1") && endUnchanged("Class2");
}

std::string OrvQLNEntity::ClassAsIs() const
{
    if (mClassCache != kNoTypeName && !TypeNameOf(mClassCache).empty())
        return TypeNameOf(mClassCache);
    if (HasAttr("Class") != 0)
        return GetAttrVal("Class");
    return OrvQLNTypeUtils::GetRegisteredTypeName(TypeName());
}

void OrvQLNEntity::SerializeWorkingCopy(std::ostream& out, uint64_t serial)
{
    const char* context = "OrvQLNEntity::Serialize";
    MapTo121Style();
    if (mDebugLevel != 0)
    {
        const bool utf8Out = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_UTF8;
        Trace(context, std::string("Write as UTF-8 ? ") + (utf8Out ? "YES" : "NO"));
    }
    if (IsMatrixAttrName(TypeName()) && HasAttr("Class") != 0)
        SetActivationAttr("Class", 0);
    SetWriteInflationClass();
    CheckClassForWriting();
    WriteEntity(out, serial);
}

void OrvQLNEntity::WriteEntity(std::ostream& out, uint64_t serial) const
{
    const char* context = "OrvQLNEntity::Serialize";
    const int outEncoding = OrvQLNFile::GetQLNOutEncoding();
    const bool utf8Out = outEncoding == ORV_QLN_ATTR_ENCODING_UTF8;
    std::string matrixName;
    std::string matrixVal;
    std::string matrixId;
    {
        // The entity's lines are put together in one text and written at the
        // end of the block, whatever way it is left.
        struct Lines
        {
            std::ostream& out;
            std::string text;
            ~Lines() { out.write(text.data(), static_cast<std::streamsize>(text.size())); }
        } xml{out, std::string()};
        xml.text.reserve(64 * (mAttributes.size() + 2));
        // An id read from a file may hold any character: escaped and converted
        // like a value, so that relation ends naming it still match it. An
        // entity without an id is named after the serial it is written with.
        xml.text.append("<").append(TypeName()).append(" x-id=\"");
        if (mId.View() == kPlaceholderView)
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%016" PRIX64, serial);
            xml.text.append("IDARTIFIC").append(buffer);
        }
        else if (outEncoding == ORV_QLN_ATTR_ENCODING_ISO8859)
            xml.text.append(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(GetPrefixedId())));
        else if (utf8Out && NeedsLatin1Letters(mId.View()))
        {
            const std::string id = OrvStringTools::Latin1ToUTF8(GetPrefixedId());
            WarnLatin1Letters("The id of QLN entity >" + id + "<", id);
            AppendEscaped(xml.text, id);
        }
        else
            AppendEscaped(AppendEscaped(xml.text, "ID"), mId.View());
        xml.text.append("\"\n");
        for (size_t position = 0; position < mAttributes.size(); ++position)
        {
            const Attribute& attribute = mAttributes[position];
            const std::string& name = AttrName(attribute);
            if (attribute.active == 0)
            {
                if (mDebugLevel != 0)
                {
                    Trace(context,
                          "Attribute " + name + " for entity " + GetPrefixedId() + " is inactive, do not serialize");
                }
                continue;
            }
            const std::string_view val = attribute.View();
            switch (attribute.valType)
            {
            case ORV_QLN_ATTR_VAL_PLAIN:
            {
                if (name == "x-id")
                    break;
                if (val.starts_with(kPlaceholderStart) && val.find(kPlaceholderMiddle) != std::string_view::npos)
                {
                    // The text of a missing attribute is no value of this one.
                    OrvQuorel::PrintSevereWarning("Attribute >" + name + "< of qln entity " + GetPrefixedId() +
                                                  " holds no value but >" + std::string(val) + "<, it is not written");
                    break;
                }
                const bool featureData = IsFeatureDataNote(name);
                const bool toUTF8 = attribute.encoding == ORV_QLN_ATTR_ENCODING_ISO8859 && utf8Out;
                const bool toLatin1 =
                    attribute.encoding == ORV_QLN_ATTR_ENCODING_UTF8 && outEncoding == ORV_QLN_ATTR_ENCODING_ISO8859;
                const bool latin1Letters =
                    utf8Out && attribute.encoding == ORV_QLN_ATTR_ENCODING_UTF8 && NeedsLatin1Letters(val);
                xml.text.append("  ").append(name).append("=\"");
                // An ASCII value reads the same in both encodings: converting it
                // to UTF-8 would give it back unchanged.
                if (!featureData && !toLatin1 && !latin1Letters &&
                    (!toUTF8 || (IsAscii(val) && OrvStringTools::GetUTF8Conversion() != 0)))
                {
                    // The common case: escaped straight into the entity's text.
                    AppendEscaped(xml.text, val).append("\"\n");
                    break;
                }
                std::string locval =
                    EscapeAttrValue(featureData ? FeatureDataAsRead(std::string(val)) : std::string(val));
                if (toUTF8)
                {
                    std::string converted = OrvStringTools::ConvertToUTF8(locval);
                    if (converted != locval)
                    {
                        Trace(context,
                              "ToUTF-8 Conversion : Attribute value for >" + name + "< changed to >" + converted + "<");
                    }
                    locval = std::move(converted);
                }
                else if (toLatin1)
                {
                    // The file holds Latin-1: what it cannot hold is replaced, with a warning.
                    locval = OrvStringTools::ConvertFromUTF8(locval);
                }
                else if (latin1Letters)
                {
                    locval = OrvStringTools::Latin1ToUTF8(locval);
                    WarnLatin1Letters("Value of >" + name + "< in QLN entity >" + GetPrefixedId() + "<",
                                      UnescapeAttrValue(locval));
                }
                xml.text.append(locval).append("\"\n");
                break;
            }
            case ORV_QLN_ATTR_VAL_LIST:
                xml.text.append("  ").append(name).append("-r=\"ID").append(GetListId(name)).append("\"\n");
                break;
            case ORV_QLN_ATTR_VAL_MATRIX:
                if (val.empty())
                    break;
                OrvQuorel::DebugOutput("", "Attr " + name + " is a (non-empty) matrix attribute, serialize as such");
                if (!matrixName.empty())
                {
                    OrvQuorel::Abort("Attr " + name + " is a second matrix attribute within one entity, this is NYI");
                    return;
                }
                matrixName = name;
                matrixVal = std::string(val);
                matrixId = GetMatrixId();
                xml.text.append("  ").append(name).append("-r=\"ID").append(matrixId).append("\"\n");
                break;
            default:
                if (static_cast<int>(attribute.valType) == 0)
                {
                    Dump(nullptr, "");
                    OrvQuorel::Abort("Found an attribute without valtype : " + name);
                    return;
                }
                break;
            }
        }
        xml.text.append("/>\n");
    }
    if (!matrixName.empty())
        SerializeMatrix(out, matrixId, matrixName, matrixVal);
    SerializeLists(out);
}

OrvQLNEntity::RecordLayout::RecordLayout(std::string type, std::vector<std::string> names)
    : mType(std::move(type)), mNames(std::move(names))
{
}

namespace
{
// The names as an entity would hold them under the current normal form.
void PrepareLayout(std::vector<std::string>& names, std::vector<uint32_t>& ids, std::vector<std::string>& leads,
                   bool& plain, bool& relationEnds)
{
    static const uint32_t kClassName = InternName("Class");
    plain = true;
    relationEnds = false;
    ids.clear();
    leads.clear();
    for (const std::string& given : names)
    {
        uint32_t id = 0;
        if (!FindGivenName(given, &id))
            id = InternName(OrvQLNEntity::NormalizeAttrName(given));
        const std::string& name = Names().names[id];
        if (given == "x-id" || given == "Notedata" || id == kClassName || IsMatrixAttrName(name) ||
            std::find(ids.begin(), ids.end(), id) != ids.end())
            plain = false;
        if (IsRelationEnd(name) || name == "Class1" || name == "Class2")
            relationEnds = true;
        ids.push_back(id);
        leads.push_back("  " + name + "=\"");
    }
}
} // namespace

bool OrvQLNEntity::WriteRecord(std::ostream& out, RecordLayout& layout, const std::string_view* values)
{
    // What would trace the entity or write it from a working copy.
    static const std::string kTrace = "OrvQLNEntity";
    static const std::string kDebug = "ORVQLNDEBUG";
    static const std::string kTrace2 = "OrvQLNEntity2";
    static const std::string kDebug2 = "ORVQLNDEBUG2";
    if (OrvSystemTools::TestSwitchIsSetTo(kTrace) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug) != 0 ||
        OrvSystemTools::TestSwitchIsSetTo(kTrace2) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug2) != 0)
        return false;
    EntityRegistry& registry = RegistryWithSwitches();
    if (registry.attrAccessTrace > 0)
        return false;
    const std::string& type = layout.mType;
    const TypeFacts& facts = FactsOf(type);
    const bool relation =
        facts.relationKept ? facts.relation != 0 : OrvQLNTypeUtils::IsRegisteredRelType(*facts.registered) != 0;
    // The class the entity would hold must pass the checks of writing
    // unchanged, and a relation's missing ends must not hide it.
    if (!facts.known || *facts.registered != type || IsMatrixAttrName(TypeNameOf(facts.type)))
        return false;
    if (OrvQLNRunModes::GetQlnFolderWriteMode() != 1)
    {
        if (facts.file != 0 ? OrvQLNTypeUtils::Get121StyleClass(type) != type
                            : relation && OrvQLNTypeUtils::Get121StyleRelType(type) != type)
            return false;
        if (relation && (type == "j2PProDc" || type == "j2Attach"))
            return false;
    }
    if (relation && EffectivelySerializeById(std::string()) == 0)
        return false;
    const int qlnification = OrvQLNTypeUtils::GetQlnification();
    if (layout.mQlnification != qlnification)
    {
        PrepareLayout(layout.mNames, layout.mIds, layout.mLeads, layout.mPlain, layout.mNamesRelationEnds);
        layout.mQlnification = qlnification;
    }
    if (!layout.mPlain || (relation && layout.mNamesRelationEnds))
        return false;
    // The inflation class would be swapped over on a working copy.
    uint32_t inflation = 0;
    if (WriteInflationClassActive() && FindGivenName("J0inflationsourceclass", &inflation) &&
        std::find(layout.mIds.begin(), layout.mIds.end(), inflation) != layout.mIds.end())
        return false;
    // The entity's own serial names it; writing it would use up the next.
    const uint64_t serial = registry.nextSerial;
    registry.nextSerial += 2;
    // The serial as "%016" PRIX64 gives it.
    char hex[17];
    for (int i = 15; i >= 0; --i)
        hex[15 - i] = "0123456789ABCDEF"[(serial >> (4 * i)) & 0xF];
    hex[16] = '\0';
    const bool latin1 = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_ISO8859;
    // One text for every record: its room is kept from record to record.
    static RecordText text;
    text.Clear();
    text.Put("<");
    text.Put(TypeNameOf(facts.type));
    text.Put(" x-id=\"");
    if (latin1)
        text.Put(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(std::string("ID") + hex)));
    else
    {
        text.Put("ID");
        text.Put(hex);
    }
    text.Put("\"\n");
    const auto append = [latin1, &hex](std::string_view lead, const std::string& name, std::string_view value)
    {
        if (value.starts_with(kPlaceholderStart) && value.find(kPlaceholderMiddle) != std::string_view::npos)
        {
            OrvQuorel::PrintSevereWarning("Attribute >" + name + "< of qln entity ID" + hex + " holds no value but >" +
                                          std::string(value) + "<, it is not written");
            return;
        }
        if (latin1)
        {
            text.Put(lead);
            text.Put(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(std::string(value))));
            text.Put("\"\n");
        }
        else if (NeedsLatin1Letters(value))
        {
            const std::string letters = OrvStringTools::Latin1ToUTF8(value);
            WarnLatin1Letters("Value of >" + name + "< in QLN entity >ID" + hex + "<", letters);
            text.PutValue(lead, letters);
        }
        else
            text.PutValue(lead, value);
    };
    static const std::string kClass = "Class";
    append("  Class=\"", kClass, *facts.registered);
    for (size_t i = 0; i < layout.mIds.size(); ++i)
        append(layout.mLeads[i], Names().names[layout.mIds[i]], values[i]);
    text.Put("/>\n");
    const std::string_view written = text.View();
    out.write(written.data(), static_cast<std::streamsize>(written.size()));
    return true;
}

void OrvQLNEntity::SerializeLists(std::ostream& out) const
{
    for (size_t position = 0; position < mAttributes.size(); ++position)
    {
        const Attribute& attribute = mAttributes[position];
        const std::string& name = AttrName(attribute);
        if (static_cast<int>(attribute.valType) == 0)
        {
            Dump(nullptr, "");
            OrvQuorel::Abort("Found an attribute without valtype : " + name);
            return;
        }
        if (attribute.active != 0 && attribute.valType == ORV_QLN_ATTR_VAL_LIST)
            SerializeList(out, name);
    }
}

void OrvQLNEntity::SerializeList(std::ostream& out, const std::string& name) const
{
    const char* context = "OrvQLNEntity::SerializeList";
    if (mDebugLevel != 0)
        Trace(context, "Begin    serializing entity list attr " + name);
    if (IsListAttr(name) == 0)
    {
        OrvQuorel::Abort("Called SerializeList for a non-list attribute : " + name);
        return;
    }
    const std::string val = GetOptAttrVal(name);
    std::vector<std::string> items;
    for (size_t start = 0; !val.empty();)
    {
        const size_t end = val.find("||", start);
        items.push_back(val.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    OrvBufferedStreamWriter xmlbuf(&out);
    xmlbuf.AppendLine("<osb:ctn x-id=\"ID" + GetListId(name) + "\" ctype=\"osb:ctn[]\">");
    std::vector<std::string> itemIds;
    for (size_t i = 0; i < items.size(); ++i)
    {
        itemIds.push_back(GetListItemId(name, static_cast<int>(i)));
        xmlbuf.AppendLine("  <c>ID" + itemIds.back() + "</c>");
    }
    xmlbuf.AppendLine("</osb:ctn>");
    for (size_t i = 0; i < items.size(); ++i)
        xmlbuf.AppendLine("<osb:string x-id=\"ID" + itemIds[i] + "\" val=\"" + EscapeAttrValue(items[i]) + "\"/>");
    xmlbuf.Flush();
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity list attr " + name);
}

void OrvQLNEntity::SerializeMatrix(std::ostream& out, const std::string& matrixId, const std::string& matrixName,
                                   const std::string& matrixVal) const
{
    const char* context = "OrvQLNEntity::SerializeMatrix";
    if (mDebugLevel != 0)
        Trace(context, "Begin    serializing entity matrix attr " + matrixName);
    static const std::vector<std::string> standardsColumns = {"J0csstdnumber", "J0csstdtitle", "J0stdsuffix",
                                                              "J0csstditemnum"};
    static const std::vector<std::string> materialColumns = []
    {
        std::vector<std::string> columns;
        for (int i = 1; i <= 11; ++i)
            columns.push_back("J0matdetcolumn" + std::to_string(i));
        return columns;
    }();
    const bool standards = matrixName == Qlnify("j0StandardsMatrix");
    const bool material = matrixName == Qlnify("j0MaterialDetailMatrix");
    if (standards == material)
    {
        OrvQuorel::PrintSevereWarning(
            "Internal error in OrvQLNEntity::SerializeMatrix - unknown matrix type for entity >" + mId.Str() + "|" +
            matrixName + "<");
        return;
    }
    if (matrixVal.empty())
    {
        if (mDebugLevel != 0)
            Trace(context, "Omit empty matrix for entity >" + mId.Str() + "|" + matrixName + "<");
        return;
    }
    const std::vector<std::string>& columnNames = standards ? standardsColumns : materialColumns;
    // Rows at newlines, cells at tabs; the widest row sets the column count
    // and shorter rows are written with empty cells.
    std::vector<std::vector<std::string>> rows;
    size_t widest = 0;
    bool uneven = false;
    for (size_t start = 0;;)
    {
        const size_t end = matrixVal.find('\n', start);
        const std::string row = matrixVal.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<std::string> cells;
        for (size_t cellStart = 0;;)
        {
            const size_t tab = row.find('\t', cellStart);
            cells.push_back(row.substr(cellStart, tab == std::string::npos ? std::string::npos : tab - cellStart));
            if (tab == std::string::npos)
                break;
            cellStart = tab + 1;
        }
        const bool closed = end != std::string::npos;
        if (!rows.empty() && cells.size() != rows.front().size())
            uneven = true;
        widest = std::max(widest, cells.size());
        rows.push_back(std::move(cells));
        if (!closed)
            break;
        start = end + 1;
    }
    if (uneven)
        Warn("Inconsistent number of columns in matrix value " + matrixVal + " of attribute " + matrixName +
             " of entity >" + mId.Str() + "<, short rows get empty cells");
    const size_t columnCount = std::min(widest, columnNames.size());
    const std::string contentType = Qlnify(matrixName);
    std::vector<std::string> rowIds;
    out << "<osb:ctn x-id=\"ID" << matrixId << "\" ctype=\"" << contentType << "[]\">" << std::endl;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rowIds.push_back(GetMatrixRowId(matrixId, static_cast<int>(r)));
        out << "  <c>ID" << rowIds.back() << "</c>" << std::endl;
    }
    out << "</osb:ctn>" << std::endl;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        OrvQLNEntity row(contentType, ORV_QLN_SOURCE_INTERNAL);
        row.SetId(rowIds[r], 0);
        for (size_t c = 0; c < columnCount; ++c)
        {
            const std::string cell = c < rows[r].size() ? rows[r][c] : std::string();
            row.SetAttrVal(columnNames[c], cell, ORV_QLN_ATTR_ENCODING_UTF8);
        }
        row.SetActivationAttr("Class", 0);
        if (mDebugLevel != 0)
        {
            Trace(context, "matrix entity to serialize :");
            row.Dump(nullptr, "");
        }
        row.Serialize(out);
    }
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity matrix attr " + matrixName);
}

bool OrvQLNEntity::WriteInflationClassActive()
{
    EntityRegistry& registry = Registry();
    if (registry.writeInflationClass == -1)
    {
        const bool exporting = OrvOpt::QuorelQlnExport();
        const bool acts = exporting && UsesInflationSourceClassAttr() != 0 && !TestSwitch("WriteOldInflationClass");
        registry.writeInflationClass = acts ? 1 : 0;
        if (acts)
            OrvQuorel::Print("Activate *write* usage of J0masterfileclass", "", ORV_OUT_INFO);
    }
    return registry.writeInflationClass != 0;
}

void OrvQLNEntity::SetWriteInflationClass()
{
    if (!WriteInflationClassActive() || HasAttr("J0inflationsourceclass") == 0)
        return;
    SetAttrVal("J0masterfileclass", GetAttrVal("J0inflationsourceclass"), ORV_QLN_ATTR_ENCODING_UTF8);
    SetActivationAttr("J0inflationsourceclass", 0);
}

void OrvQLNEntity::CheckClassForWriting() const
{
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (HasAttr("Class") != 0)
    {
        const std::string value = GetAttrVal("Class");
        if (!OrvStringTools::Matches(value, TypeName(), FULL_MATCH_NON_CASE_SENSITIVE))
        {
            OrvQuorel::PrintSevereWarning("Entity >" + GetPrefixedId() + "< has a class mismatch >" + value + "< >" +
                                          OrvQLNTypeUtils::GetRegisteredTypeName(TypeName()) + "<");
        }
    }
    if (mIsRelation != 0)
    {
        const std::string className = ClassAsIs();
        if (className == "j2PProDc" || className == "j2Attach")
        {
            OrvQuorel::PrintSevereWarning("Relation entity >" + GetPrefixedId() + "< has a pre-Quellin 12.1 class >" +
                                          className + "<");
        }
    }
}

// ---- Inflation class and the 12.1 style -------------------------------------

void OrvQLNEntity::SetInflationClassAttrUsage(int usage)
{
    EntityRegistry& registry = Registry();
    if (registry.inflationUsage == usage)
        return;
    const std::string name = usage == 1 ? "J0inflationsourceclass" : "J0masterfileclass";
    OrvQuorel::DebugOutput("", "Activate r+w usage of " + name);
    registry.inflationUsage = usage;
    ++registry.inflationSwitchCount;
    if (registry.inflationSwitchCount > 1)
    {
        OrvQuorel::PrintSevereWarning("Activate r+w usage of " + name +
                                      " - This reverts a former inverse switch, and indicates an internal error or a "
                                      "wrong testswitch usage");
    }
}

int OrvQLNEntity::UsesInflationSourceClassAttr()
{
    return Registry().inflationUsage == 1 ? 1 : 0;
}

std::string OrvQLNEntity::GetInflationClassAttrName()
{
    return UsesInflationSourceClassAttr() != 0 ? "J0inflationsourceclass" : "J0masterfileclass";
}

void OrvQLNEntity::SetInflationClass(const std::string& className)
{
    if (OrvQLNTypeUtils::IsOldStyleClass(className) == 0)
    {
        OrvQuorel::Abort("Internal error in OrvQLNEntity::SetInflationClass(" + className + ")", 1);
        return;
    }
    SetAttrValUTF8(GetInflationClassAttrName(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
}

std::string OrvQLNEntity::GetInflationClass()
{
    std::string result;
    if (HasAttr("J0masterfileclass") != 0)
    {
        result = GetAttrVal("J0masterfileclass");
        SetInflationClassAttrUsage(0);
    }
    else if (HasAttr("J0inflationsourceclass") != 0)
    {
        result = GetAttrVal("J0inflationsourceclass");
        SetInflationClassAttrUsage(1);
    }
    if (!result.empty() && OrvQLNTypeUtils::IsOldStyleClass(result) == 0)
    {
        Dump(nullptr, "");
        Warn("OrvQLNEntity::GetInflationClass - >" + result + "< is not a registered inflation/master class");
    }
    return result;
}

namespace
{
// Asked of every file entity a scan reads: kept by the class name's number.
int ClassStyle(uint32_t number)
{
    std::vector<int8_t>& styles = GetTypeNames().classStyles;
    if (number >= styles.size())
        styles.resize(static_cast<size_t>(number) + 1, -1);
    if (styles[number] < 0)
    {
        const std::string& name = TypeNameOf(number);
        styles[number] = static_cast<int8_t>((OrvQLNTypeUtils::IsOldStyleClass(name) != 0 ? 1 : 0) |
                                             (OrvQLNTypeUtils::Is121StyleClass(name) != 0 ? 2 : 0));
    }
    return styles[number];
}
} // namespace

int OrvQLNEntity::Has121StyleClass()
{
    // Sets the number of the class name.
    ClassName();
    return (ClassStyle(mClassCache) & 2) != 0 ? 1 : 0;
}

int OrvQLNEntity::HasOldStyleClass()
{
    ClassName();
    return (ClassStyle(mClassCache) & 1) != 0 ? 1 : 0;
}

int OrvQLNEntity::HasNoPre121RelClass()
{
    return OrvQLNTypeUtils::GetFolderRelStyle(GetClass()) != 0 ? 1 : 0;
}

void OrvQLNEntity::MapTo121Style()
{
    const char* context = "OrvQLNEntity::MapTo121Style";
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (mDebugLevel != 0)
    {
        Trace(context, "Start    with:");
        Dump(nullptr, "");
    }
    if (mIsFile != 0)
    {
        const std::string former = GetClass();
        const std::string mapped = OrvQLNTypeUtils::Get121StyleClass(former);
        if (mapped != former)
        {
            SetType(mapped);
            SetInflationClass(former);
        }
    }
    else if (mIsRelation != 0)
    {
        const std::string former = GetClass();
        const std::string mapped = OrvQLNTypeUtils::Get121StyleRelType(former);
        if (mapped != former)
            SetType(mapped);
        // An end class the relation lacks stays missing: no placeholder text is written for it.
        if (HasAttr("Class1") != 0)
            SetLeftClass(OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(GetLeftClass())));
        if (HasAttr("Class2") != 0)
            SetRightClass(OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(GetRightClass())));
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished with:");
        Dump(nullptr, "");
    }
}

void OrvQLNEntity::MapFrom121Style(const OrvQLNEntityList& list)
{
    const char* context = "OrvQLNEntity::MapFrom121Style";
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (mDebugLevel != 0)
    {
        Trace(context, "Start    with:");
        Dump(nullptr, "");
    }
    if (mOutputActivation == ORV_QLN_OUTPUT_NEVER)
    {
        OrvQuorel::DebugOutput(context, "Do not map suppressed entity >" + GetPrefixedId() + "<");
        return;
    }
    if (mIsFile != 0)
    {
        const std::string current = GetClass();
        std::string target = current;
        if (OrvQLNTypeUtils::Is121StyleClass(current) != 0)
        {
            target = GetInflationClass();
            if (OrvQLNTypeUtils::IsOldStyleClass(target) == 0)
            {
                Dump(nullptr, "");
                Warn("OrvQLNEntity::MapFrom121Style - >" + target + "< is not a registered old-style class");
            }
        }
        // A file without an inflation class keeps its type rather than losing it.
        if (target != current && !target.empty())
            SetType(target);
    }
    else if (mIsRelation != 0)
    {
        // An end whose class is the text of a missing attribute leaves the
        // end class as it was read: that text is never written.
        if (OrvQLNEntity* father = GetRelFatherEntity(list))
        {
            if (!IsMissingValueText(father->GetClass()))
                SetLeftClass(father->GetClass());
        }
        else
        {
            Dump(nullptr, "");
            Warn("OrvQLNEntity::MapFrom121Style : cannot set left type for entity >" + GetPrefixedId() + "<");
        }
        if (OrvQLNEntity* child = GetRelChildEntity(list))
        {
            if (!IsMissingValueText(child->GetClass()))
                SetRightClass(child->GetClass());
        }
        else
        {
            Dump(nullptr, "");
            Warn("OrvQLNEntity::MapFrom121Style : cannot set right type for entity >" + GetPrefixedId() + "<");
        }
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished with:");
        Dump(nullptr, "");
    }
}

// ---- Dump and validation ---------------------------------------------------

std::string OrvQLNEntity::AttrLine(const std::string& name, bool indented) const
{
    const Attribute& attribute = *FindAttr(name);
    std::string line = OrvStringTools::FillUp(name, 20, false, ' ') + " [#" +
                       OrvStringTools::FillUp(std::to_string(&attribute - mAttributes.data()), 3, true, '0') + "] = >" +
                       attribute.Str() + "< ";
    switch (GetAttrValType(name))
    {
    case ORV_QLN_ATTR_VAL_PLAIN: break;
    case ORV_QLN_ATTR_VAL_LIST: line += "[LIST]"; break;
    case ORV_QLN_ATTR_VAL_MATRIX: line += "[MTRX]"; break;
    default: line += "[Unknown attrvaltype]"; break;
    }
    line += " ";
    line += IsAttrActive(name) != 0 ? "" : "[INACTIVE]";
    if (indented)
        line += " ";
    std::string tag;
    const auto encoding = static_cast<OrvQLNAttrEncoding>(attribute.encoding);
    if (encoding == ORV_QLN_ATTR_ENCODING_ISO8859)
        tag = "[ISO8859]";
    if (encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
        tag = "[UNDEF Encoding]";
    const int width = 80 - static_cast<int>(line.size());
    return line + OrvStringTools::FillUp(tag, width > 0 ? width : 0, true, ' ');
}

std::string OrvQLNEntity::CategoryLine() const
{
    std::string category = "<unknown category>";
    std::string subcategory;
    auto* self = const_cast<OrvQLNEntity*>(this);
    if (mIsMaster != 0 || mIsVersion != 0 || mIsFolder != 0 || mIsFile != 0)
    {
        category = "node";
        if (mIsMaster != 0)
            subcategory += "master ";
        if (mIsVersion != 0)
            subcategory += "version ";
        if (mIsFolder != 0)
            subcategory += "folder ";
        if (mIsFile != 0)
            subcategory += "file ";
    }
    else if (mIsRelation != 0)
    {
        category = "relation";
        if (self->IsFolderToFileRel() != 0)
            subcategory += "file relation ";
        if (self->IsFileToVisuFileRel() != 0)
            subcategory += "file visu relation ";
        if (self->IsKEMRel() != 0)
            subcategory += "KEM relation ";
        if (self->IsAssyRel() != 0)
            subcategory += "assy relation ";
    }
    return "Entity is a " + category + (subcategory.empty() ? std::string() : " (" + subcategory + ")");
}

void OrvQLNEntity::Dump(const int* indentation, const std::string& attrPattern) const
{
    std::vector<std::string> lines = {"Entity Type : " + TypeName(), "Entity ID   : " + mId.Str(),
                                      "Entity Addr : " + GetAddressAsStr(), "Entity Src  : " + GetSourceAsStr()};
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_NEVER)
        lines.push_back("Entity is NOT activated for any output");
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_SUBPROCESS_ONLY)
        lines.push_back("Entity is activated only for subproc output");
    lines.push_back(CategoryLine());
    for (const Attribute* attribute : AttrsByName())
    {
        const std::string& name = AttrName(*attribute);
        if (!attrPattern.empty() && !OrvStringTools::IsLike(name, attrPattern))
            continue;
        lines.push_back(AttrLine(name, indentation != nullptr));
    }
    if (indentation != nullptr)
    {
        const std::string blanks(*indentation > 0 ? static_cast<size_t>(*indentation) : 0, ' ');
        for (const std::string& line : lines)
            *smpFileLog << OrvLogAlways << blanks << line << std::endl;
    }
    else
    {
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
        for (const std::string& line : lines)
            OrvQuorel::Output(line, "", ORV_OUT_INFO, 2);
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
    }
    if (const OrvQLNEntity* shadow = GetShadowCopy())
    {
        OrvQuorel::Output("**** Shadow copy **** :", "", ORV_OUT_INFO, 2);
        shadow->Dump(indentation, "");
    }
}

void OrvQLNEntity::DumpEntityList(const std::string& prefix, OrvQLNEntityList list)
{
    for (OrvQLNEntity* entity : list)
    {
        if (entity == nullptr)
            continue;
        OrvQuorel::Print(prefix + " ID = >" + entity->GetPrefixedId() + "< TYPE = >" + entity->GetClass() + "<", "",
                         ORV_OUT_INFO, 1);
    }
}

bool OrvQLNEntity::ShowsAllAttributes() const
{
    EntityRegistry& registry = Registry();
    if (registry.validate == -1)
        registry.validate = TestSwitch("OrvQLNEntity_Do_Validate") ? 1 : 0;
    return mDebugLevel != 0 || registry.attrAccessTrace > 0 || registry.validate != 0;
}

int OrvQLNEntity::Validate() const
{
    EntityRegistry& registry = Registry();
    if (registry.validate == -1)
        registry.validate = TestSwitch("OrvQLNEntity_Do_Validate") ? 1 : 0;
    if (registry.validate == 0)
        return 1;
    bool failed = false;
    if (mId.View().empty() || mId.View() == kPlaceholderView)
    {
        OrvQuorel::Output("Invalid qln entity ID : " + mId.Str(), "", ORV_OUT_WARNING, 1);
        failed = true;
    }
    if (TypeName().empty() || TypeName() == "<unknown qln entity type>")
    {
        OrvQuorel::Output("Invalid qln entity type : " + TypeName(), "", ORV_OUT_WARNING, 1);
        failed = true;
    }
    if (OrvQLNTypeUtils::GetRegistrationChecks() != 0)
    {
        const int nodes = (mIsMaster != 0) + (mIsVersion != 0) + (mIsFolder != 0) + (mIsFile != 0);
        const bool node = nodes > 0 || mIsNode != 0;
        if (nodes > 1 || (node && mIsRelation != 0))
        {
            OrvQuorel::Output("Invalid qln entity (type inconsistency)", "", ORV_OUT_WARNING, 1);
            failed = true;
        }
    }
    if (failed)
        Dump(nullptr, "");
    return failed ? 0 : 1;
}

// ---- Messages ----------------------------------------------------------------

void OrvQLNEntity::Trace(const char* context, const std::string& text) const
{
    OrvQuorel::DebugOutput(context, text);
}

void OrvQLNEntity::Warn(const std::string& text) const
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

void OrvQLNEntity::AddContainedFiles(const std::list<std::string>& names)
{
    const std::string attribute = "Containedfiles";
    if (HasAttr(attribute))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Attribute >" + attribute + "< already exists in qln entity >" + GetPrefixedId() + "<");
        SetAttrVal(attribute, "", ORV_QLN_ATTR_ENCODING_UTF8);
    }
    for (const auto& name : names)
    {
        const std::string current = GetOptAttrVal(attribute);
        const std::string separator = current.empty() ? "" : "\n" + std::string(18, ' ');
        ConcatAttrVal(attribute, separator + "\"" + name + "\"");
        SetAttrEncoding(attribute, ORV_QLN_ATTR_ENCODING_ISO8859);
    }
}

void OrvQLNEntity::CopyAttributesTo(OrvXMLEntity& xml) const
{
    for (const auto& [name, value] : GetAttributes())
        xml.SetAttr(name, value);
}
