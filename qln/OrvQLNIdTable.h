#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Process-wide table of entity ids, each held once in one case under a
// number: the registry and the entity grid key their records by that number,
// so that an id is hashed and compared once when it is scanned and never
// again. A number keeps its id until the table is reset, which the entity
// registry does once no entity is left.
class OrvQLNIdTable
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    OrvQLNIdTable() = delete;

    // The number of a prefixed id ("ID12" and "id12" share one), made at the
    // first call.
    static uint32_t Intern(std::string_view prefixedId);
    // The number, or kNone for an id never interned.
    static uint32_t Find(std::string_view prefixedId);
    // The id as held (upper case).
    static std::string Key(uint32_t number);
    static size_t Size();
    // Room for about this many more ids (a large file to come).
    static void Reserve(size_t count);

public:
    // The table, defined with its code; dropped, the next use makes a fresh
    // one, the state at process start.
    struct Statics;

private:
    friend class OrvQLNTestState;
    static std::unique_ptr<Statics, void (*)(Statics*)>& Holder();
};
