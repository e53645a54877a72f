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
#include "qln/OrvQLNEntityTables.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNEntityTables;

namespace
{

const int kQlnModeImportPatch = 3;

using Registrations = OrvQLNEntityRegistrations;

// Entities alive: the tables below and the id table start afresh only when
// none is left to point into them.
size_t g_LiveEntities = 0;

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

} // namespace

namespace OrvQLNEntityTables
{

EntityRegistry* g_Registry = nullptr;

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

TypeNames* g_TypeNames = nullptr;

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

} // namespace OrvQLNEntityTables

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
    if (Extras::Rare* own = RareExtras())
        own->otherActivations.clear();
    if (const Extras::Rare* rare = other.RareExtras(); rare != nullptr && !rare->otherActivations.empty())
        GetRareExtras().otherActivations = rare->otherActivations;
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
