#pragma once
// UF functions of the stand-in on part content: cycling objects, drawings,
// enforced piece parts and WAVE links. Each returns 0 or an error code; texts
// handed out are freed with UF_free.

#include "nxsim/uf.h"

#define UF_drawing_type 62
#define UF_view_type 60
#define UF_feature_type 205

// Next object of the part after previous (start with NULL_TAG); NULL_TAG at the end.
tag_t UF_OBJ_cycle_all(tag_t part, tag_t previous);
// Next object of the type; *object is the previous one on entry, NULL_TAG at the end.
int UF_OBJ_cycle_objs_in_part(tag_t part, int type, tag_t* object);
int UF_PART_ask_enforce_piece_part(tag_t part, logical* isEnforced);

struct UF_WAVE_linked_feature_info_t
{
    char* feature_name;
    char* owning_part_name;
    char* source_part_name; // one or more part names separated by ", "
};
int UF_WAVE_init_linked_feature_info(UF_WAVE_linked_feature_info_t* info);
int UF_WAVE_ask_linked_feature_info(tag_t feature, UF_WAVE_linked_feature_info_t* info);
int UF_WAVE_free_linked_feature_info(UF_WAVE_linked_feature_info_t* info);
int UF_WAVE_is_link_broken(tag_t feature, logical* isBroken);
int UF_WAVE_ask_broken_link_source_part(tag_t feature, char** partName, char** objectHandle);
// The link's transform object; NULL_TAG when the link has none.
int UF_WAVE_ask_link_xform(tag_t feature, tag_t* xform);
logical UF_WAVE_is_pilo_xform(tag_t xform);

namespace nxsim
{
// The body of UF_MODL_ask_feat_type: the feature type text of a UF object, null for no feature.
int AskFeatureType(tag_t feature, char** typeName);
} // namespace nxsim
