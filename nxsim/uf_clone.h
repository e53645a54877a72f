#pragma once
// UF memory, component substitution and the clone interface of the stand-in.
// A clone copies an assembly's part files under names a registered callback
// gives and rewrites the component references of the copies.

#include "nxsim/uf.h"

void* UF_allocate_memory(unsigned int size, int* errorCode);
// A name (letters and digits, at most 30 characters) that names no file in the working directory.
int uc4577(char* name);

// Points the instance at another part under a new instance name; the instance tag is updated.
int UF_ASSEM_substitute_component(tag_t* instance, const char* newPart, const char* newInstanceName,
                                  const char* referenceSet, int layer, UF_PART_load_status_t* loadStatus);

enum UF_CLONE_convert_cb_t
{
    UF_CLONE_user_name_convert = 0
};
enum UF_CLONE_operation_class_t
{
    UF_CLONE_clone_operation = 0
};
enum UF_CLONE_action_t
{
    UF_CLONE_clone = 0
};
enum UF_CLONE_naming_technique_t
{
    UF_CLONE_user_name = 3
};
// Error codes of the clone interface.
enum
{
    UF_CLONE_err_no_operation = 905001, // no clone operation started, or one is running already
    UF_CLONE_err_no_assembly = 905002,  // nothing added to clone
    UF_CLONE_err_name_exists = 905003,  // the new name names an existing file
    UF_CLONE_err_no_name = 905004,      // the naming callback gave no name
    UF_CLONE_err_write_failed = 905005  // a copy could not be written
};

// Records NX gives back for the parts it could not name; the arrays are UF memory.
struct UF_CLONE_naming_failures_t
{
    int n_failures;
    int* statuses;
    char** input_names;
    char** output_names;
};

typedef int (*UF_CLONE_convert_f_t)(int kind, const char* input, char** output);

int UF_CLONE_register_cvt_callback(int type, UF_CLONE_convert_f_t function, const char* name, const char* description,
                                   const char* where, logical before);
int UF_CLONE_remove_cvt_callback(int type, const char* name, logical* removed);
int UF_CLONE_initialise(int operation);
int UF_CLONE_terminate();
int UF_CLONE_set_def_action(int action);
int UF_CLONE_set_dryrun(logical dryRun);
int UF_CLONE_set_logfile(const char* path);
int UF_CLONE_set_def_naming(int naming);
// Loads the assembly and adds it with every loaded part below it.
int UF_CLONE_add_assembly(const char* partSpec, UF_PART_load_status_t* loadStatus);
int UF_CLONE_init_naming_failures(UF_CLONE_naming_failures_t* failures);
// Asks the callback for the new name of every part added; unless dry run, writes the copies.
int UF_CLONE_perform_clone(UF_CLONE_naming_failures_t* failures);
