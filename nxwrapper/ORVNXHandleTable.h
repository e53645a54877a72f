#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A map from NX handles to a small value, kept in one open-addressed array.
// The registry finds a wrapper by its handle for every component a walk
// meets; a node-based map costs several dependent cache misses per look-up
// once it holds hundreds of thousands of handles, this one mostly one.
// The null handle is never a key. Inserting may move every entry and
// erasing may move others: iterators and references hold only until the
// next insertion or erasure.
template <typename Value> class ORVNXHandleTable
{
public:
    using Slot = std::pair<void*, Value>;

    ORVNXHandleTable() = default;
    // A table kept for long may fill further before it doubles (eighths of
    // its slots, up to seven): the multiplicative hash spreads handles
    // evenly, and the look-ups get only a little longer. Three quarters
    // by default.
    explicit ORVNXHandleTable(unsigned fullEighths) : m_fullEighths(fullEighths < 7 ? fullEighths : 7) {}

    class iterator
    {
    public:
        iterator(Slot* slot, Slot* end) : m_slot(slot), m_end(end) { Skip(); }
        Slot& operator*() const { return *m_slot; }
        Slot* operator->() const { return m_slot; }
        iterator& operator++()
        {
            ++m_slot;
            Skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_slot == other.m_slot; }
        bool operator!=(const iterator& other) const { return m_slot != other.m_slot; }

    private:
        void Skip()
        {
            while (m_slot != m_end && m_slot->first == nullptr)
                ++m_slot;
        }
        Slot* m_slot;
        Slot* m_end;
    };

    iterator begin() { return {m_slots.data(), m_slots.data() + m_slots.size()}; }
    iterator end() { return {m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()}; }
    iterator begin() const { return const_cast<ORVNXHandleTable*>(this)->begin(); }
    iterator end() const { return const_cast<ORVNXHandleTable*>(this)->end(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_size = 0;
        m_mask = 0;
    }

    iterator find(void* key) const
    {
        if (key == nullptr || m_size == 0)
            return end();
        Slot* slots = const_cast<Slot*>(m_slots.data());
        for (std::size_t index = Home(key);; index = (index + 1) & m_mask)
        {
            if (slots[index].first == key)
                return {slots + index, slots + m_slots.size()};
            if (slots[index].first == nullptr)
                return end();
        }
    }

    // Starts loading the slot where a look-up of the key begins: a caller
    // about to look up many keys overlaps their cache misses this way.
    void Prefetch(void* key) const
    {
        if (m_size != 0)
            __builtin_prefetch(m_slots.data() + Home(key));
    }

    // The entry of the key, made with a default value when missing; the
    // flag says whether it was made.
    std::pair<iterator, bool> try_emplace(void* key)
    {
        if (key == nullptr)
            return {end(), false};
        if ((m_size + 1) * 8 > m_slots.size() * m_fullEighths)
            Grow();
        Slot* slots = m_slots.data();
        for (std::size_t index = Home(key);; index = (index + 1) & m_mask)
        {
            if (slots[index].first == key)
                return {iterator(slots + index, slots + m_slots.size()), false};
            if (slots[index].first == nullptr)
            {
                slots[index] = Slot(key, Value());
                ++m_size;
                return {iterator(slots + index, slots + m_slots.size()), true};
            }
        }
    }

    // Removes the entry; the entries after it in its run move back so that
    // no look-up needs markers of removed entries.
    void erase(iterator position)
    {
        Slot* slots = m_slots.data();
        std::size_t hole = static_cast<std::size_t>(&*position - slots);
        for (std::size_t index = (hole + 1) & m_mask; slots[index].first != nullptr; index = (index + 1) & m_mask)
        {
            // An entry may fill the hole when its home lies cyclically at or
            // before the hole, seen from the entry's slot.
            const std::size_t home = Home(slots[index].first);
            if (((index - home) & m_mask) >= ((index - hole) & m_mask))
            {
                slots[hole] = std::move(slots[index]);
                hole = index;
            }
        }
        slots[hole] = Slot(nullptr, Value());
        --m_size;
    }

private:
    std::size_t Home(void* key) const
    {
        // Handles are heap addresses: the low bits carry no information and
        // neighbouring objects differ in the middle bits only.
        const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & m_mask;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, Slot(nullptr, Value()));
        m_mask = capacity - 1;
        for (Slot& slot : old)
        {
            if (slot.first == nullptr)
                continue;
            std::size_t index = Home(slot.first);
            while (m_slots[index].first != nullptr)
                index = (index + 1) & m_mask;
            m_slots[index] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    std::size_t m_mask = 0;
    std::size_t m_fullEighths = 6;
};
