#pragma once

#include <array>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qln/OrvQLNAttrEncoding.h"
#include "qln/OrvQLNEntity.h"

// The process-wide records of OrvQLNEntity: the registry of ids and the
// type names entities point to. Only the entity's code and the tests'
// resets use them.

// The relations that lead to or from an entity, as found in one entity list:
// with the entity grid off, searches look here instead of walking the list.
// The index belongs to one list; it is made again when the list or any entity
// changed what it would hold.
struct OrvQLNEntityListIndex
{
    const OrvQLNEntity* const* data = nullptr;
    size_t size = 0;
    uint64_t generation = UINT64_MAX;
    const OrvQLNEntity* samples[3] = {nullptr, nullptr, nullptr};
    bool hasNull = false;
    std::unordered_map<std::string, size_t> firstByKey;
    std::unordered_map<std::string, std::vector<size_t>> childRelations;
    std::unordered_map<std::string, std::vector<size_t>> fatherRelations;
};

// The registrations of one key in their order; the last answers. An entity
// holds at most one registration per key (registered again, it moves to the
// top), so it leaves by its address. Nearly every key has one, held in place
// in one word; with more they go to a list, where one that ends is marked
// gone and dropped once it is the last or when the gone ones are the most,
// so that ending one costs no shift.
struct OrvQLNEntityRegistrations
{
    struct Entry
    {
        OrvQLNEntity* entity = nullptr;
        bool gone = false;
    };
    struct List
    {
        std::vector<Entry> entries;
        size_t gone = 0;
    };
    // The word: 0 none, kNull a registered miss, an entity's address (entities
    // are aligned to eight) or a list's with kListed set. Eight bytes a key:
    // one per id of a large file.
    static constexpr uintptr_t kNull = 1;
    static constexpr uintptr_t kListed = 2;
    uintptr_t word = 0;

    OrvQLNEntityRegistrations() = default;
    OrvQLNEntityRegistrations(const OrvQLNEntityRegistrations&) = delete;
    OrvQLNEntityRegistrations& operator=(const OrvQLNEntityRegistrations&) = delete;
    OrvQLNEntityRegistrations(OrvQLNEntityRegistrations&& other) noexcept : word(other.word) { other.word = 0; }
    OrvQLNEntityRegistrations& operator=(OrvQLNEntityRegistrations&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            word = other.word;
            other.word = 0;
        }
        return *this;
    }
    ~OrvQLNEntityRegistrations() { Free(); }
    bool Listed() const { return (word & kListed) != 0; }
    List* GetList() const { return reinterpret_cast<List*>(word & ~kListed); }
    OrvQLNEntity* Only() const { return word == kNull ? nullptr : reinterpret_cast<OrvQLNEntity*>(word); }
    void Free()
    {
        if (Listed())
            delete GetList();
        word = 0;
    }

    bool empty() const { return Listed() ? GetList()->entries.empty() : word == 0; }
    OrvQLNEntity* Answer() const { return Listed() ? GetList()->entries.back().entity : Only(); }
    void Add(OrvQLNEntity* entity)
    {
        static_assert(alignof(OrvQLNEntity) >= 4, "the low bits of an entity's address mark the word");
        if (word == 0)
        {
            word = entity == nullptr ? kNull : reinterpret_cast<uintptr_t>(entity);
            return;
        }
        if (!Listed())
        {
            auto* made = new List();
            made->entries.push_back(Entry{Only(), false});
            word = reinterpret_cast<uintptr_t>(made) | kListed;
        }
        GetList()->entries.push_back(Entry{entity, false});
    }
    void Erase(const OrvQLNEntity* entity)
    {
        if (!Listed())
        {
            if (word != 0 && word != kNull && Only() == entity)
                word = 0;
            return;
        }
        List* list = GetList();
        std::vector<Entry>& entries = list->entries;
        auto found = std::find_if(entries.rbegin(), entries.rend(),
                                  [entity](const Entry& entry) { return !entry.gone && entry.entity == entity; });
        if (found == entries.rend())
            return;
        found->gone = true;
        ++list->gone;
        while (!entries.empty() && entries.back().gone)
        {
            entries.pop_back();
            --list->gone;
        }
        if (list->gone > 0 && list->gone * 2 > entries.size())
        {
            entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& entry) { return entry.gone; }),
                          entries.end());
            list->gone = 0;
        }
    }
    template <typename Visit> void ForEachEntity(Visit visit) const
    {
        if (!Listed())
        {
            if (Only() != nullptr)
                visit(Only());
            return;
        }
        for (const Entry& entry : GetList()->entries)
        {
            if (!entry.gone && entry.entity != nullptr)
                visit(entry.entity);
        }
    }
};

struct OrvQLNEntityRegistry
{
    // By the number of the id in the id table.
    std::vector<OrvQLNEntityRegistrations> byId;
    // Gives each entity a number for its address text: artificial ids written
    // into files must not change from run to run.
    uint64_t nextSerial = 1;
    // Grows whenever an entity comes, goes, or changes its id or relation ends.
    uint64_t generation = 0;
    int attrAccessTrace = -1;
    int entityGrid = -1;
    int validate = -1;
    int serializationMode = ORV_QLN_SER_UNDEFINED;
    int inflationUsage = 0;
    int inflationSwitchCount = 0;
    // Whether written entities carry the inflation source class as master
    // file class: decided at the first write (-1 until then).
    int writeInflationClass = -1;
    int matrixCellCounter = 0;
    OrvQLNEntityListIndex listIndex;
};

// What the type tables say of one entity type, kept until they change: a
// scanned file makes the same few types over and over.
struct OrvQLNEntityTypeFacts
{
    uint64_t generation = UINT64_MAX;
    uint32_t type = 0;
    const std::string* registered = nullptr;
    bool known = false;
    int8_t master = 0;
    int8_t version = 0;
    int8_t folder = 0;
    int8_t file = 0;
    int8_t node = 0;
    int8_t relation = 0;
    // While no assembly structure is registered, each relation test tries to
    // read them from the mapping again: that answer is not kept.
    bool relationKept = false;
};

// The answers of an entity type's relation and collection tests, which
// depend on the type and the type tables alone: a file holds thousands of
// relations of a few types. -1: not asked since the tables last changed.
struct OrvQLNEntityTypeTests
{
    enum Test
    {
        kAssyRel,
        kFolderToFileRel,
        kFileToVisuFileRel,
        kKEMRel,
        kExportCollection,
        kCount
    };
    uint64_t generation = UINT64_MAX;
    std::array<int8_t, kCount> answers{};
};

// Type and class names, each held once under a number; entities keep the
// numbers (four bytes where a pointer takes eight).
struct OrvQLNEntityTypeNames
{
    std::unordered_map<std::string, uint32_t> numbers;
    std::vector<std::unique_ptr<std::string>> names;
    std::unordered_map<std::string, OrvQLNEntityTypeFacts> facts;
    // The entries of facts asked for last: a scan asks for the same few
    // types in turn, and a comparison costs less than hashing the name.
    struct Recent
    {
        const std::string* type = nullptr;
        OrvQLNEntityTypeFacts* facts = nullptr;
    };
    std::array<Recent, 8> recent{};
    size_t recentNext = 0;
    // Where the search starts: the entry after the one found last, as the
    // types come in the same order again and again.
    size_t recentTried = 0;
    // Per class name's number: 1 an old-style file class, 2 a 12.1-style
    // one, 0 neither, -1 not asked yet. The lists are fixed, so an answer holds.
    std::vector<int8_t> classStyles;
    // Per type name's number.
    std::vector<OrvQLNEntityTypeTests> typeTests;
};
