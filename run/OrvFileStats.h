#pragma once

#include <string>
#include <utility>
#include <vector>

#include "run/QuorStatsType.h"

// What the statistics store knows about one file: whether it exists (decided
// once, at its first recording), one flag and one list of detail texts per
// recordable value, and the open and lock balances. The flags lie together and
// a list exists only once a detail text was recorded for its value: a record
// stays small, so the reports over many files read little memory per file.
class OrvFileStats
{
public:
    using DetailList = std::vector<std::string>;

    bool file_existence_is_defined = false;
    bool file_exists = false;

    bool attr_changed = false;              // 10
    bool attrinst_changed = false;          // 11
    bool md_attr_changed = false;           // 12
    bool drw_attr_changed = false;          // 13
    bool dsdz_attr_changed = false;         // 17
    bool rf_attr_changed = false;           // 14
    bool assoc_changed = false;             // 15
    bool tzr_invalid = false;               // 16
    bool has_template = false;              // 50
    bool has_reperr = false;                // 52
    bool has_flexible = false;              // 53
    bool has_inactive = false;              // 54
    bool has_relcfl = false;                // 55
    bool has_comp = false;                  // 20
    bool has_broken = false;                // 21
    bool has_broken_miss = false;           // 22
    bool has_broken_uuid = false;           // 23
    bool has_asynch = false;                // 24
    bool changed_add = false;               // 30
    bool changed_add_comp = false;          // 31
    bool changed_rem = false;               // 32
    bool changed_rem_broken = false;        // 34
    bool changed_rem_comp = false;          // 33
    bool changed_repl = false;              // 35
    bool changed_repl_comp_by_file = false; // 36
    bool use_comp_for_file = false;         // 37
    bool trafo_changed = false;             // 40
    bool was_extracted = false;             // 84
    bool ident_files = false;               // 60
    bool has_child_file = false;            // 70
    bool has_invalid_cst = false;           // 71
    bool has_supp_cst = false;              // 75
    bool has_broken_dt = false;             // 72
    bool is_family_part = false;            // 73
    bool was_transientified = false;        // 76
    bool was_persistified = false;          // 77
    bool nonassoc_draw = false;             // 74

    int open_balance = 0; // +1 per recording of 80, -1 per 81
    int lock_balance = 0; // +1 per recording of 82, -1 per 83

    // The detail texts recorded so far, by value, in the order of the values'
    // first detail text.
    std::vector<std::pair<int, DetailList>> details;

    // Whether the value has a flag and detail list in the record.
    static bool HasPair(int value);
    // The flag and the detail list of a value; null for a value without a pair.
    bool* GetFlag(int value);
    const bool* GetFlag(int value) const;
    // Makes the list on first use.
    DetailList* GetDetails(int value);
    // The empty list while no detail text was recorded for the value.
    const DetailList* GetDetails(int value) const;
    // Name of the value's flag field, as the traces show it; empty without a pair.
    static const char* GetFlagName(int value);
};
