#pragma once

#include <string>
#include <vector>

#include "run/QuorStatsType.h"

// What the statistics store knows about one file: whether it exists (decided
// once, at its first recording), one flag and one list of detail texts per
// recordable value, and the open and lock balances.
class OrvFileStats
{
public:
    using DetailList = std::vector<std::string>;

    bool file_existence_is_defined = false;
    bool file_exists = false;

    bool attr_changed = false; // 10
    DetailList attr_changed_list;
    bool attrinst_changed = false; // 11
    DetailList attrinst_changed_list;
    bool md_attr_changed = false; // 12
    DetailList md_attr_changed_list;
    bool drw_attr_changed = false; // 13
    DetailList drw_attr_changed_list;
    bool dsdz_attr_changed = false; // 17
    DetailList dsdz_attr_changed_list;
    bool rf_attr_changed = false; // 14
    DetailList rf_attr_changed_list;
    bool assoc_changed = false; // 15
    DetailList assoc_changed_list;
    bool tzr_invalid = false; // 16
    DetailList tzr_invalid_list;
    bool has_template = false; // 50
    DetailList has_template_list;
    bool has_reperr = false; // 52
    DetailList has_reperr_list;
    bool has_flexible = false; // 53
    DetailList has_flexible_list;
    bool has_inactive = false; // 54
    DetailList has_inactive_list;
    bool has_relcfl = false; // 55
    DetailList has_relcfl_list;
    bool has_comp = false; // 20
    DetailList has_comp_list;
    bool has_broken = false; // 21
    DetailList has_broken_list;
    bool has_broken_miss = false; // 22
    DetailList has_broken_miss_list;
    bool has_broken_uuid = false; // 23
    DetailList has_broken_uuid_list;
    bool has_asynch = false; // 24
    DetailList has_asynch_list;
    bool changed_add = false; // 30
    DetailList changed_add_list;
    bool changed_add_comp = false; // 31
    DetailList changed_add_comp_list;
    bool changed_rem = false; // 32
    DetailList changed_rem_list;
    bool changed_rem_broken = false; // 34
    DetailList changed_rem_broken_list;
    bool changed_rem_comp = false; // 33
    DetailList changed_rem_comp_list;
    bool changed_repl = false; // 35
    DetailList changed_repl_list;
    bool changed_repl_comp_by_file = false; // 36
    DetailList changed_repl_comp_by_file_list;
    bool use_comp_for_file = false; // 37
    DetailList use_comp_for_file_list;
    bool trafo_changed = false; // 40
    DetailList trafo_changed_list;
    bool was_extracted = false; // 84
    DetailList was_extracted_list;
    bool ident_files = false; // 60
    DetailList ident_files_list;
    bool has_child_file = false; // 70
    DetailList has_child_file_list;
    bool has_invalid_cst = false; // 71
    DetailList has_invalid_cst_list;
    bool has_supp_cst = false; // 75
    DetailList has_supp_cst_list;
    bool has_broken_dt = false; // 72
    DetailList has_broken_dt_list;
    bool is_family_part = false; // 73
    DetailList is_family_part_list;
    bool was_transientified = false; // 76
    DetailList was_transientified_list;
    bool was_persistified = false; // 77
    DetailList was_persistified_list;
    bool nonassoc_draw = false; // 74
    DetailList nonassoc_draw_list;

    int open_balance = 0; // +1 per recording of 80, -1 per 81
    int lock_balance = 0; // +1 per recording of 82, -1 per 83

    // Whether the value has a flag and detail list in the record.
    static bool HasPair(int value);
    // The flag and the detail list of a value; null for a value without a pair.
    bool* GetFlag(int value);
    const bool* GetFlag(int value) const;
    DetailList* GetDetails(int value);
    const DetailList* GetDetails(int value) const;
    // Name of the value's flag field, as the traces show it; empty without a pair.
    static const char* GetFlagName(int value);
};
