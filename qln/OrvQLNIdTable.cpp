#include "qln/OrvQLNIdTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/system/OrvMemoryPort.h"

namespace
{

// Open addressing over the numbers, with each slot's hash beside it so that a
// probe compares texts only on a full hash match. The texts lie end to end in
// blocks that never move, each after its length. Files number their entities
// densely ("ID1001", "ID1002", ...): such ids go to a plain array by their
// value instead, where neighbours stay neighbours, nothing is hashed and no
// text is kept (the value gives it back).
// Numbers by value, in blocks made when a value in their range comes: the
// values of a file may leave long ranges unused.
class ValueArray
{
public:
    size_t size() const { return mSize; }
    uint32_t Get(uint64_t value) const
    {
        if (value >= mSize)
            return OrvQLNIdTable::kNone;
        const std::unique_ptr<uint32_t[]>& block = mBlocks[value >> kShift];
        return block == nullptr ? OrvQLNIdTable::kNone : block[value & kMask];
    }
    void Resize(size_t size)
    {
        mSize = size;
        mBlocks.resize((size + kMask) >> kShift);
    }
    // Whether the value's block is there; blocks held, and the values one holds.
    bool HasBlockFor(uint64_t value) const { return value < mSize && mBlocks[value >> kShift] != nullptr; }
    size_t Blocks() const { return mBlockCount; }
    static constexpr size_t kValuesPerBlock = size_t{1} << 12;
    void Set(uint64_t value, uint32_t number)
    {
        std::unique_ptr<uint32_t[]>& block = mBlocks[value >> kShift];
        if (block == nullptr)
        {
            ++mBlockCount;
            block = std::make_unique_for_overwrite<uint32_t[]>(kMask + 1);
            std::fill(block.get(), block.get() + kMask + 1, OrvQLNIdTable::kNone);
        }
        block[value & kMask] = number;
    }

private:
    static constexpr unsigned kShift = 12;
    static constexpr uint64_t kMask = kValuesPerBlock - 1;
    std::vector<std::unique_ptr<uint32_t[]>> mBlocks;
    size_t mSize = 0;
    size_t mBlockCount = 0;
};

} // namespace

struct OrvQLNIdTable::Statics
{
    ValueArray byValue;
    // The values of numeric ids that went to the hash (the array was too
    // short for them then); none while lowest > highest.
    uint64_t lowestHashed = UINT64_MAX;
    uint64_t highestHashed = 0;
    struct Slot
    {
        uint32_t number = OrvQLNIdTable::kNone;
        uint32_t hash = 0;
    };
    std::vector<Slot> slots;
    // Per number: the value of an id in the array (below 10^9), shifted up
    // by one with the lowest bit set, or the place of its text in texts,
    // shifted up by one. Four bytes an id: most files hold numeric ids only.
    std::vector<uint32_t> entries;
    // Where each text kept stands in a block: its length, then the text.
    std::vector<const char*> texts;
    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    char* end = nullptr;
    std::string upper;
};

namespace
{
using Table = OrvQLNIdTable::Statics;
using TableHolder = std::unique_ptr<Table, void (*)(Table*)>;

constexpr size_t kBlockSize = size_t{1} << 16;

// Never destroyed: entities that die after the end of main still give their
// numbers back.
TableHolder& HolderOf()
{
    static TableHolder* holder = new TableHolder(nullptr, [](Table* table) { delete table; });
    return *holder;
}

Table& Ids()
{
    TableHolder& holder = HolderOf();
    if (holder == nullptr)
        holder.reset(new Table());
    return *holder;
}

const uint64_t kNotNumeric = UINT64_MAX;

// The value of an id "ID" followed by up to nine digits without a leading
// zero (in any case), or kNotNumeric: "ID007" keeps its own text.
uint64_t NumericValue(std::string_view id)
{
    if (id.size() < 3 || id.size() > 11 || (id[0] != 'I' && id[0] != 'i') || (id[1] != 'D' && id[1] != 'd') ||
        id[2] == '0')
        return kNotNumeric;
    uint64_t value = 0;
    for (size_t i = 2; i < id.size(); ++i)
    {
        if (id[i] < '0' || id[i] > '9')
            return kNotNumeric;
        value = value * 10 + static_cast<uint64_t>(id[i] - '0');
    }
    return value;
}

// Whether the array may take this value. Its blocks hold at most a few
// values' room per id held, and its index of blocks (a pointer for every
// block's range up to the value) at most a byte per id: neither a single
// large value nor scattered ones cost much, while a dense run far past the
// ids held (the run's own ids, numbered after a large file's lines) goes
// there rather than to the hash with a text each.
uint64_t ArrayLimit(const Table& table)
{
    return 512 * (table.entries.size() + ValueArray::kValuesPerBlock);
}

bool FitsArray(const Table& table, uint64_t value)
{
    if (table.byValue.HasBlockFor(value))
        return true;
    return value < ArrayLimit(table) && (table.byValue.Blocks() + 1) * ValueArray::kValuesPerBlock <=
                                            4 * (table.entries.size() + ValueArray::kValuesPerBlock);
}

bool MayBeHashed(const Table& table, uint64_t value)
{
    return value == kNotNumeric || (value >= table.lowestHashed && value <= table.highestHashed);
}

uint32_t Hash(std::string_view key)
{
    // FNV-1a: ids are short, and a byte loop beats a call here.
    uint32_t hash = 2166136261u;
    for (const char c : key)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string_view Upper(Table& table, std::string_view id)
{
    table.upper.assign(id);
    for (char& c : table.upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return table.upper;
}

// The text of an id kept as text (every id in the hash).
std::string_view Text(const Table& table, uint32_t number)
{
    const char* at = table.texts[table.entries[number] >> 1];
    uint32_t size = 0;
    std::memcpy(&size, at, sizeof size);
    return std::string_view(at + sizeof size, size);
}

// Keeps the text after its length; the entry of its number.
uint32_t KeepText(Table& table, std::string_view text)
{
    const size_t bytes = (sizeof(uint32_t) + text.size() + 3) & ~size_t{3};
    if (table.next == nullptr || static_cast<size_t>(table.end - table.next) < bytes)
    {
        const size_t size = std::max(bytes, kBlockSize);
        table.blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        table.next = table.blocks.back().get();
        table.end = table.next + size;
    }
    char* at = table.next;
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, text.data(), text.size());
    table.next += bytes;
    table.texts.push_back(at);
    return static_cast<uint32_t>((table.texts.size() - 1) << 1);
}

void Grow(Table& table, size_t wanted)
{
    size_t capacity = 64;
    while (capacity < wanted * 2)
        capacity *= 2;
    if (capacity <= table.slots.size())
        return;
    std::vector<Table::Slot> slots(capacity);
    const size_t mask = capacity - 1;
    for (const Table::Slot& slot : table.slots)
    {
        if (slot.number == OrvQLNIdTable::kNone)
            continue;
        size_t at = slot.hash & mask;
        while (slots[at].number != OrvQLNIdTable::kNone)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
    table.slots.swap(slots);
}

// The slot of the key, or the empty slot where it would go.
size_t Probe(const Table& table, std::string_view key, uint32_t hash)
{
    const size_t mask = table.slots.size() - 1;
    size_t at = hash & mask;
    for (;;)
    {
        const Table::Slot& slot = table.slots[at];
        if (slot.number == OrvQLNIdTable::kNone || (slot.hash == hash && Text(table, slot.number) == key))
            return at;
        at = (at + 1) & mask;
    }
}

} // namespace

uint32_t OrvQLNIdTable::Intern(std::string_view prefixedId)
{
    Table& table = Ids();
    const uint64_t value = NumericValue(prefixedId);
    if (const uint32_t known = table.byValue.Get(value); known != kNone)
        return known;
    const size_t count = table.entries.size();
    const auto number = static_cast<uint32_t>(count);
    if (value != kNotNumeric && !MayBeHashed(table, value) && FitsArray(table, value))
    {
        if (value >= table.byValue.size())
        {
            table.byValue.Resize(
                static_cast<size_t>(std::min(ArrayLimit(table), std::max(value + 1, 2 * table.byValue.size()))));
        }
        table.byValue.Set(value, number);
        table.entries.push_back(static_cast<uint32_t>((value << 1) | 1));
        return number;
    }
    const std::string_view key = Upper(table, prefixedId);
    const uint32_t hash = Hash(key);
    // Sized by the ids it holds (one text each), not by all numbers: the
    // run's own ids come to it after a large file's have filled the array.
    const size_t hashed = table.texts.size();
    if (table.slots.empty() || (hashed + 1) * 2 > table.slots.size())
        Grow(table, hashed + 1);
    const size_t at = Probe(table, key, hash);
    if (table.slots[at].number != kNone)
        return table.slots[at].number;
    table.slots[at] = Table::Slot{number, hash};
    if (value != kNotNumeric)
    {
        table.lowestHashed = std::min(table.lowestHashed, value);
        table.highestHashed = std::max(table.highestHashed, value);
    }
    table.entries.push_back(KeepText(table, key));
    return number;
}

uint32_t OrvQLNIdTable::Find(std::string_view prefixedId)
{
    Table& table = Ids();
    const uint64_t value = NumericValue(prefixedId);
    if (const uint32_t known = table.byValue.Get(value); known != kNone)
        return known;
    if (table.slots.empty() || !MayBeHashed(table, value))
        return kNone;
    const std::string_view key = Upper(table, prefixedId);
    return table.slots[Probe(table, key, Hash(key))].number;
}

std::string OrvQLNIdTable::Key(uint32_t number)
{
    const Table& table = Ids();
    if (number >= table.entries.size())
        return std::string();
    const uint32_t entry = table.entries[number];
    if ((entry & 1) != 0)
        return "ID" + std::to_string(entry >> 1);
    return std::string(Text(table, number));
}

size_t OrvQLNIdTable::Size()
{
    return Ids().entries.size();
}

void OrvQLNIdTable::Reserve(size_t count)
{
    // The hash and the texts grow on demand only: ids that go to the array
    // need neither.
    Table& table = Ids();
    table.entries.reserve(table.entries.size() + count);
    // Filled once, from the start: see the file's text.
    OrvMemoryPort::AdviseHugePages(table.entries.data(), table.entries.capacity() * sizeof(table.entries[0]));
}

std::unique_ptr<OrvQLNIdTable::Statics, void (*)(OrvQLNIdTable::Statics*)>& OrvQLNIdTable::Holder()
{
    return HolderOf();
}
