#include "qln/OrvQLNIdTable.h"

#include <string>
#include <vector>

namespace
{

// Open addressing over the numbers, with each slot's hash beside it so that a
// probe compares texts only on a full hash match. The texts lie end to end in
// one block.
struct Table
{
    struct Slot
    {
        uint32_t number = OrvQLNIdTable::kNone;
        uint32_t hash = 0;
    };
    std::vector<Slot> slots;
    std::string chars;
    // Where each id starts in chars, one entry more past the last.
    std::vector<size_t> starts{0};
    std::string upper;
};

Table& Ids()
{
    static Table* table = new Table();
    return *table;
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

std::string_view Text(const Table& table, uint32_t number)
{
    return std::string_view(table.chars).substr(table.starts[number], table.starts[number + 1] - table.starts[number]);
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
    const std::string_view key = Upper(table, prefixedId);
    const uint32_t hash = Hash(key);
    const size_t count = table.starts.size() - 1;
    if (table.slots.empty() || (count + 1) * 2 > table.slots.size())
        Grow(table, count + 1);
    const size_t at = Probe(table, key, hash);
    if (table.slots[at].number != kNone)
        return table.slots[at].number;
    const auto number = static_cast<uint32_t>(count);
    table.chars.append(key);
    table.starts.push_back(table.chars.size());
    table.slots[at] = Table::Slot{number, hash};
    return number;
}

uint32_t OrvQLNIdTable::Find(std::string_view prefixedId)
{
    Table& table = Ids();
    if (table.slots.empty())
        return kNone;
    const std::string_view key = Upper(table, prefixedId);
    return table.slots[Probe(table, key, Hash(key))].number;
}

std::string_view OrvQLNIdTable::Key(uint32_t number)
{
    const Table& table = Ids();
    return number < table.starts.size() - 1 ? Text(table, number) : std::string_view();
}

size_t OrvQLNIdTable::Size()
{
    return Ids().starts.size() - 1;
}

void OrvQLNIdTable::Reserve(size_t count)
{
    Table& table = Ids();
    const size_t wanted = table.starts.size() - 1 + count;
    Grow(table, wanted);
    table.starts.reserve(wanted + 1);
    // Ids of a scanned file run to about a dozen characters.
    table.chars.reserve(table.chars.size() + count * 12);
}
