#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An object by NX tag, in one open-addressed array: the registry's wrappers
// and the structure's placed links. Every wrapped component and every placed
// link has an entry: a node-based map spent a node and a bucket per entry,
// besides an allocation per insert. Tags are handed out in sequence, which
// the multiplicative hash spreads evenly: the array may fill to seven
// eighths. A null object marks a free slot, so an object is never null here.
template <class T> class ORVNXTagTable
{
public:
    std::size_t size() const { return m_size; }

    // The object under the tag, null when there is none.
    T* Find(int tag) const
    {
        if (m_size == 0)
            return nullptr;
        for (std::size_t index = Home(tag);; index = (index + 1) & m_mask)
        {
            const Slot& slot = m_slots[index];
            T* object = slot.Object();
            if (object == nullptr)
                return nullptr;
            if (slot.tag == tag)
                return object;
        }
    }

    // Starts loading the slot where the tag's look-up begins: a caller that
    // will put the tag soon overlaps the cache miss with its other work.
    void Prefetch(int tag) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(m_slots.data() + Home(tag));
    }

    // Puts the object under the tag; returns the one it replaced (null when
    // the tag was not there).
    T* Put(int tag, T* object)
    {
        if ((m_size + 1) * 8 > m_slots.size() * 7)
            Grow();
        for (std::size_t index = Home(tag);; index = (index + 1) & m_mask)
        {
            Slot& slot = m_slots[index];
            T* held = slot.Object();
            if (held == nullptr)
            {
                slot = Slot(tag, object);
                ++m_size;
                return nullptr;
            }
            if (slot.tag == tag)
            {
                slot.SetObject(object);
                return held;
            }
        }
    }

    // Removes the tag's entry when it holds the object; true when it did.
    bool EraseIf(int tag, const T* object)
    {
        if (m_size == 0)
            return false;
        for (std::size_t index = Home(tag);; index = (index + 1) & m_mask)
        {
            if (m_slots[index].Object() == nullptr)
                return false;
            if (m_slots[index].tag == tag)
            {
                if (m_slots[index].Object() != object)
                    return false;
                EraseAt(index);
                return true;
            }
        }
    }

    // Calls visit(tag, object) for every entry, in no particular order.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (const Slot& slot : m_slots)
            if (T* object = slot.Object())
                visit(slot.tag, object);
    }

    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_size = 0;
        m_mask = 0;
        m_shift = 63;
    }

private:
    // Three words of four bytes: the tag and the object's address in two
    // halves, so that a slot takes twelve bytes, not sixteen (the address
    // would want eight-byte alignment).
    struct Slot
    {
        Slot() = default;
        Slot(int slotTag, T* object) : tag(slotTag) { SetObject(object); }
        T* Object() const
        {
            return reinterpret_cast<T*>(
                static_cast<std::uintptr_t>(static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint64_t>(low)));
        }
        void SetObject(T* object)
        {
            const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
            low = static_cast<std::uint32_t>(bits);
            high = static_cast<std::uint32_t>(bits >> 32);
        }
        int tag = 0;
        std::uint32_t low = 0;
        std::uint32_t high = 0;
    };
    static_assert(sizeof(void*) == 8 && sizeof(Slot) == 12);

    std::size_t Home(int tag) const
    {
        // The top bits of the product: consecutive tags land far apart.
        const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(tag));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    // The entries after the hole in its run move back, so that no look-up
    // needs markers of removed entries.
    void EraseAt(std::size_t hole)
    {
        for (std::size_t index = (hole + 1) & m_mask; m_slots[index].Object() != nullptr; index = (index + 1) & m_mask)
        {
            const std::size_t home = Home(m_slots[index].tag);
            if (((index - home) & m_mask) >= ((index - hole) & m_mask))
            {
                m_slots[hole] = m_slots[index];
                hole = index;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t rest = capacity; rest > 1; rest >>= 1)
            --m_shift;
        for (const Slot& slot : old)
        {
            if (slot.Object() == nullptr)
                continue;
            std::size_t index = Home(slot.tag);
            while (m_slots[index].Object() != nullptr)
                index = (index + 1) & m_mask;
            m_slots[index] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    std::size_t m_mask = 0;
    unsigned m_shift = 63;
};
