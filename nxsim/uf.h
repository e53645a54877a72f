#pragma once
// The UF functions of the stand-in. Each returns 0 or an error code; texts for
// codes come from UF_get_fail_message. Memory handed out is freed with UF_free.

#include <cstddef>

typedef int tag_t;
typedef int logical;
#define NULL_TAG 0

// Size of the buffer UF_get_fail_message fills.
#define UF_FAIL_MESSAGE_BUFSIZE 133

// Error codes of the stand-in.
enum
{
    UF_err_file_not_found = 900001,
    UF_err_invalid_part_file = 900002,
    UF_err_part_version_newer = 900003,
    UF_err_save_failed = 900004,
    UF_err_attribute_locked = 900005,
    UF_err_attribute_not_found = 900006,
    UF_err_locking_disabled = 900007,
    UF_err_bad_parameter = 900008,
    UF_err_not_initialized = 900009,
    UF_err_file_access_denied = 900010,
    UF_err_file_is_directory = 900011,
    UF_err_file_is_empty = 900012
};

struct UF_ASSEM_options_t
{
    int load_options; // 0 from directory, 1 search directories, 2 as saved
    int update;       // update report 1/2
    int emphasize;    // 1/2
    int failure_action;
    int maintain_work_part;
    int load_latest;
    int load_components; // 0 none, 1 all, 2 last set, 4 filter
    int load_fully;      // 0 partially, 1 fully
    int use_lightweight_representations;
    int load_substitution;
    int apply_to_all_levels;
    int load_wave_data;
    int load_wave_parents;
    int regen_pfm_option;
};

struct UF_PART_load_status_t
{
    logical failed;
    int n_parts;
    char** file_names;
    int* statuses;
};

enum UF_MODL_update_option_t
{
    UF_MODL_UPDATE_NO_OPTION = 0,
    UF_MODL_UPDATE_UNDO = 1,
    UF_MODL_UPDATE_SUPPRESS = 2,
    UF_MODL_UPDATE_SUPPRESS_ALL = 3,
    UF_MODL_UPDATE_ACCEPT = 4,
    UF_MODL_UPDATE_ACCEPT_ALL = 5,
    UF_MODL_UPDATE_INTERRUPT = 6
};

#define UF_MODL_NO_DYNAMIC_UPDATE 0
#define UF_MODL_DYNAMIC_UPDATE_CONTINUOUS 2

int UF_initialize();
int UF_is_initialized();
int UF_print_syslog(const char* text, logical stackTrace);
int UF_ask_syslog_filename(char** fileName);
int UF_get_fail_message(int code, char message[UF_FAIL_MESSAGE_BUFSIZE]);
void UF_free(void* data);
void UF_free_string_array(int count, char** strings);

int UF_ASSEM_ask_assem_options(UF_ASSEM_options_t* options);
int UF_ASSEM_set_assem_options(const UF_ASSEM_options_t* options);
int UF_MODL_set_dynamic_update(int mode);
int UF_MODL_ask_update_fail_option(UF_MODL_update_option_t* option);
int UF_MODL_set_update_fail_option(UF_MODL_update_option_t option);
int UF_MODL_ask_feat_type(tag_t feature, char** typeName);
int UF_WAVE_ask_out_of_date_parts(int* count, tag_t** parts);
int UF_WAVE_ask_out_of_date_objects(tag_t part, int* count, tag_t** objects);
int UF_PART_ask_num_parts();

int UF_ATTR_ask_locked(tag_t object, const char* title, logical* locked);
int UF_ATTR_set_locked(tag_t object, const char* title, logical locked);
int UF_TAG_ask_handle_from_tag(tag_t tag, char** handle);
int UF_TAG_decompose_handle(const char* handle, char** fileData, unsigned int* subFileId, unsigned int* version);

// Iteration over user attributes with their categories.
struct UF_ATTR_iterator_t
{
    int type; // NX attribute type code, 100 for all
    int started;
};
struct UF_ATTR_info_t
{
    char* title;    // null when the attribute has none
    char* category; // null when the attribute has none
    int type;
    logical locked;
};
int UF_ATTR_init_user_attribute_iterator(UF_ATTR_iterator_t* iterator);
int UF_ATTR_count_user_attributes(tag_t object, UF_ATTR_iterator_t* iterator, int* count);
int UF_ATTR_init_user_attribute_info(UF_ATTR_info_t* info);
// infos: an array of count records, freed with UF_ATTR_free_user_attribute_info_array.
int UF_ATTR_get_user_attributes(tag_t object, UF_ATTR_iterator_t* iterator, int* count, UF_ATTR_info_t** infos);
void UF_ATTR_free_user_attribute_info_array(int count, UF_ATTR_info_t* infos);

// Size of the buffer UF_OBJ_ask_name fills.
#define UF_OBJ_NAME_BUFSIZE 133

// Family instances, saving the work part, the save history (entry 1 is the newest save).
typedef struct UF_PART_history_list_s* UF_PART_history_list_p_t;
int UF_PART_is_family_instance(tag_t part, logical* isFamilyInstance);
int UF_PART_save_work_only();
int UF_PART_create_history_list(UF_PART_history_list_p_t* list);
int UF_PART_ask_part_history(tag_t part, UF_PART_history_list_p_t list);
int UF_PART_ask_num_histories(UF_PART_history_list_p_t list, int* count);
// The texts stay owned by the list.
int UF_PART_ask_nth_history(UF_PART_history_list_p_t list, int index, char** program, char** user, char** machine,
                            int* version, int* gmtime);
int UF_PART_delete_history_list(UF_PART_history_list_p_t list);

// Instances that use the part, in load order of their owners; NULL_TAG after the last one.
tag_t UF_ASSEM_cycle_inst_of_part(tag_t part, tag_t previousInstance);
// Component arrays (patterns) of a part; the array is freed with UF_free.
int UF_ASSEM_ask_arrays_in_part(tag_t part, int* count, tag_t** arrays);
int UF_ASSEM_delete_array(tag_t array, logical deleteComponents);
int UF_OBJ_ask_name(tag_t object, char name[UF_OBJ_NAME_BUFSIZE]);

// ---- assembly structure: instances and occurrences
// Buffer sizes of UF_ASSEM_ask_component_data.
#define MAX_FSPEC_BUFSIZE 257
#define MAX_ENTITY_NAME_BUFSIZE 133

// The child occurrences of an occurrence in file order; returns their number (-1 for a
// tag that is no occurrence). The array is freed with UF_free.
int UF_ASSEM_ask_all_part_occ_children(tag_t partOccurrence, tag_t** childOccurrences);
// The instance of an occurrence; an instance answers itself. NULL_TAG for the root
// occurrence and for tags that are no component.
tag_t UF_ASSEM_ask_inst_of_part_occ(tag_t partOccurrence);
// The child occurrence of the parent occurrence that stands for the instance; NULL_TAG when none.
tag_t UF_ASSEM_ask_part_occ_of_inst(tag_t parentOccurrence, tag_t instance);
// Referenced part, reference set, instance name and placement of a component. The
// placement is relative to the parent, in the units of the part that stores the
// instance: the 3x3 rotation in the upper left of transform, the translation in its
// last column, csysMatrix the rotation row by row.
int UF_ASSEM_ask_component_data(tag_t component, char partName[MAX_FSPEC_BUFSIZE],
                                char refsetName[MAX_ENTITY_NAME_BUFSIZE], char instanceName[MAX_ENTITY_NAME_BUFSIZE],
                                double origin[3], double csysMatrix[9], double transform[4][4]);
// Moves an instance: new origin, and the X and Y axes (6 numbers) of its orientation.
int UF_ASSEM_reposition_instance(tag_t instance, double newOrigin[3], double newCsysMatrix[6]);
int UF_ASSEM_ask_part_occ_suppress_state(tag_t partOccurrence, logical* isSuppressed, void* reserved);
int UF_ASSEM_ask_suppress_state(tag_t instance, logical* isSuppressed);
int UF_DRAW_is_drafting_component(tag_t component, logical* isDraftingComponent);
