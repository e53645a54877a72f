/*
 * Ties the numbers of recordable values to the flag fields of a record. A constant table pairs
 * each such number with a pointer to its field and the field's name, and an index built from it on
 * first use turns a number into a table position without a search. FindPair is the one way in: the
 * flag, detail and name accessors call it first and answer false, null or an empty text when it
 * finds no pair. The table is shared by all records, while the flags and detail lists belong to
 * the single record.
 */
#include "run/OrvFileStats.h"

#include <array>

namespace
{
struct Pair
{
    int value;
    // A pointer to member names the field without a record; the accessors bind it to their own
    // object with this->*.
    bool OrvFileStats::*flag;
    const char* flagName;
};

// Writing the field once gives both the member pointer and, through #, its text, so the traced
// name follows when a field is renamed.
#define ORV_STATS_PAIR(value, field)                                                                                   \
    {                                                                                                                  \
        value, &OrvFileStats::field, #field                                                                            \
    }

// In the order of the record's fields.
const std::array<Pair, 37> kPairs = {{
    ORV_STATS_PAIR(QUOR_STATS_ATTR_CHANGED, attr_changed),
    ORV_STATS_PAIR(QUOR_STATS_ATTRINST_CHANGED, attrinst_changed),
    ORV_STATS_PAIR(QUOR_STATS_MD_ATTR_CHANGED, md_attr_changed),
    ORV_STATS_PAIR(QUOR_STATS_DRW_ATTR_CHANGED, drw_attr_changed),
    ORV_STATS_PAIR(QUOR_STATS_DSDZ_ATTR_CHANGED, dsdz_attr_changed),
    ORV_STATS_PAIR(QUOR_STATS_RF_ATTR_CHANGED, rf_attr_changed),
    ORV_STATS_PAIR(QUOR_STATS_ASSOC_CHANGED, assoc_changed),
    ORV_STATS_PAIR(QUOR_STATS_TZR_INVALID, tzr_invalid),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_TEMPLATE, has_template),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_REPERR, has_reperr),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_FLEXIBLE, has_flexible),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_INACTIVE, has_inactive),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_RELCFL, has_relcfl),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_COMP, has_comp),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_BROKEN, has_broken),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_BROKEN_MISS, has_broken_miss),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_BROKEN_UUID, has_broken_uuid),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_HAS_ASYNCH, has_asynch),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_ADD, changed_add),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_ADD_COMP, changed_add_comp),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_REM, changed_rem),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN, changed_rem_broken),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_REM_COMP, changed_rem_comp),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_REPL, changed_repl),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_CHANGED_REPL_COMP_BY_FILE, changed_repl_comp_by_file),
    ORV_STATS_PAIR(QUOR_STATS_C_STRUCT_USE_COMP_FOR_FILE, use_comp_for_file),
    ORV_STATS_PAIR(QUOR_STATS_C_TRAFO_CHANGED, trafo_changed),
    ORV_STATS_PAIR(QUOR_STATS_WAS_EXTRACTED, was_extracted),
    ORV_STATS_PAIR(QUOR_STATS_IDENT_FILES, ident_files),
    ORV_STATS_PAIR(QUOR_STATS_HAS_CHILD_FILE, has_child_file),
    ORV_STATS_PAIR(QUOR_STATS_HAS_INVALID_CST, has_invalid_cst),
    ORV_STATS_PAIR(QUOR_STATS_HAS_SUPP_CST, has_supp_cst),
    ORV_STATS_PAIR(QUOR_STATS_HAS_BROKEN_DT, has_broken_dt),
    ORV_STATS_PAIR(QUOR_STATS_IS_FAMILY_PART, is_family_part),
    ORV_STATS_PAIR(QUOR_STATS_WAS_TRANSIENTIFIED, was_transientified),
    ORV_STATS_PAIR(QUOR_STATS_WAS_PERSISTIFIED, was_persistified),
    ORV_STATS_PAIR(QUOR_STATS_NONASSOC_DRAW, nonassoc_draw),
}};

#undef ORV_STATS_PAIR

// Values run from 0 to 84: the pair of each found by its number.
constexpr int kValueCount = 85;

// Each number's slot receives the position of its table entry: 17 stands in the fifth entry, so
// index[17] becomes 4. The write is unchecked, so a pair with a number above 84 needs a larger
// kValueCount first.
std::array<signed char, kValueCount> MakeIndex()
{
    std::array<signed char, kValueCount> index{};
    // Position 0 is a real entry, so free slots need -1; the zeros of the initialiser would send
    // unknown numbers to the first pair.
    index.fill(-1);
    for (size_t i = 0; i < kPairs.size(); ++i)
        index[static_cast<size_t>(kPairs[i].value)] = static_cast<signed char>(i);
    return index;
}

const Pair* FindPair(int value)
{
    static const std::array<signed char, kValueCount> index = MakeIndex();
    // The range tests must come first, because they guard the array access in the last condition.
    if (value < 0 || value >= kValueCount || index[static_cast<size_t>(value)] < 0)
        return nullptr;
    return &kPairs[static_cast<size_t>(index[static_cast<size_t>(value)])];
}
} // namespace

bool OrvFileStats::HasPair(int value)
{
    return FindPair(value) != nullptr;
}

bool* OrvFileStats::GetFlag(int value)
{
    const Pair* pair = FindPair(value);
    return pair != nullptr ? &(this->*(pair->flag)) : nullptr;
}

const bool* OrvFileStats::GetFlag(int value) const
{
    const Pair* pair = FindPair(value);
    return pair != nullptr ? &(this->*(pair->flag)) : nullptr;
}

OrvFileStats::DetailList* OrvFileStats::GetDetails(int value)
{
    if (FindPair(value) == nullptr)
        return nullptr;
    for (auto& [owner, list] : details)
        if (owner == value)
            return &list;
    // Growing the vector can move its elements, so a pointer handed out earlier for another value
    // may no longer hold after this line.
    return &details.emplace_back(value, DetailList()).second;
}

const OrvFileStats::DetailList* OrvFileStats::GetDetails(int value) const
{
    // One shared empty list lets a const record answer without adding an entry; null stays
    // reserved for a value without a pair.
    static const DetailList kNone;
    if (FindPair(value) == nullptr)
        return nullptr;
    for (const auto& [owner, list] : details)
        if (owner == value)
            return &list;
    return &kNone;
}

const char* OrvFileStats::GetFlagName(int value)
{
    const Pair* pair = FindPair(value);
    return pair != nullptr ? pair->flagName : "";
}
