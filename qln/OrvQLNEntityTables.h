#pragma once
// The process-wide tables of OrvQLNEntity (registry, attribute names, type
// facts) and the helpers over them, shared by the class's source files only.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNTypeUtils.h"

namespace OrvQLNEntityTables
{

constexpr std::string_view kPlaceholderView = "<unknown qln entity ID>";

using ListIndex = OrvQLNEntityListIndex;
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
extern EntityRegistry* g_Registry;

inline EntityRegistry& Registry()
{
    return NeverDestroyed(g_Registry);
}

inline std::string Key(const std::string& prefixedId)
{
    return OrvStringTools::ToUpper(prefixedId);
}

inline std::string Qlnify(const std::string& name)
{
    return OrvQLNTypeUtils::Qlnify(name);
}

inline bool TestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// The registry with its two switches read on first use after a reset.
EntityRegistry& RegistryWithSwitches();

bool IsMatrixAttrNameOfItsLength(const std::string& normalized);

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
inline bool IsRelationEnd(const std::string& normalized)
{
    // Views compare the lengths first: most names differ in them.
    const std::string_view name = normalized;
    return name == "Left-r" || name == "Right-r";
}

const ListIndex& IndexOf(const OrvQLNEntityList& list);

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

inline NameTable& Names()
{
    static NameTable* table = new NameTable();
    return *table;
}

uint32_t InternName(const std::string& normalized);
bool FindName(std::string_view normalized, uint32_t* id);
// The number of a name as a caller gives it; false for a name no attribute
// ever had.
bool FindGivenName(std::string_view name, uint32_t* id);

using TypeFacts = OrvQLNEntityTypeFacts;
using TypeNames = OrvQLNEntityTypeNames;

// Asked for every entity made and every type test. Never destroyed.
extern TypeNames* g_TypeNames;

inline TypeNames& GetTypeNames()
{
    return NeverDestroyed(g_TypeNames);
}

inline const std::string& TypeNameOf(uint32_t number)
{
    return *GetTypeNames().names[number];
}

const TypeFacts& FactsOf(const std::string& type);

} // namespace OrvQLNEntityTables
