/*
 * Implements the C-style UF functions on top of the simulator, the session's part collection and
 * the table of tagged objects. A typical call asks for a scripted fault, resolves its tag to a
 * live object, then reads or changes that object's record and returns 0 or an error code; some
 * return a tag or a count instead. Options, the system log, fault scripts and the allocation count
 * are shared through the one simulator. Arrays handed to callers are counted when allocated and
 * must come back through UF_free. UF_initialize must succeed before the log's file name can be
 * asked.
 */
#include "nxsim/uf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <memory>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/PartSaveStatus.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"
#include "nxsim/TaggedObject.h"
#include "nxsim/uf_content.h"

namespace
{

// A scripted UF failure: "* uf <function> <code> [times=N]".
int ScriptedCode(const char* function)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // Asked by every call; most runs script no fault.
    if (!sim.HasFaults())
    {
        return 0;
    }
    // The key is the prefix plus the full function name, for example "uf-UF_initialize".
    const nxsim::Fault* f = sim.Take(std::string("uf-") + function);
    if (f == nullptr)
    {
        return 0;
    }
    // A fault without an argument still fails the call. An argument that reads as 0 makes callers
    // go on as if nothing were scripted, since they test the code for nonzero.
    return f->args.empty() ? UF_err_bad_parameter : std::atoi(f->args[0].c_str());
}

// Gives null both for an unknown tag and for a live object of another type, so callers need a
// single check.
NXOpen::NXObject* ObjectOfTag(tag_t tag)
{
    return dynamic_cast<NXOpen::NXObject*>(NXOpen::NXObjectManager::Get(tag));
}

} // namespace

// Asks for the scripted failures first, so a failing call leaves the state as it was. The log's
// name comes from the environment if set there; otherwise a name from an earlier call is kept, and
// only without one is a temporary file made.
int UF_initialize()
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    if (const nxsim::Fault* f = sim.Take("uf-init-throws"))
    {
        throw NXOpen::NXException(f->args.empty() ? "" : f->args[0]);
    }
    if (int code = ScriptedCode("UF_initialize"))
    {
        return code;
    }
    // Set before the log is prepared: if no temporary file can be made, the call still succeeds
    // and the log name stays empty.
    sim.ufInitialized = true;
    if (const char* file = std::getenv("NXSIM_SYSLOG"))
    {
        sim.syslogFileName = file;
    }
    else if (sim.syslogFileName.empty())
    {
        // NX keeps its system log in the session's temporary folder, under a
        // name of its own: nobody can prepare the file the session writes.
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp.
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nxsim-syslog-XXXXXX";
        // mkostemp writes the final name over the X characters, so it needs a writable copy that
        // ends in a null character.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // Creates the file and opens it in one step, so the name cannot already belong to another
        // file. The descriptor is closed again because UF_print_syslog opens the log for each
        // line.
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
        {
            ::close(fd);
            sim.syslogFileName = name.data();
            sim.ownSyslog = true;
            // Keeps the exit handler to a single registration, even if a later call makes another
            // temporary file.
            static bool registered = false;
            if (!registered)
            {
                registered = true;
                std::atexit([] { nxsim::Simulator::Get().DropOwnSyslog(); });
            }
        }
    }
    return 0;
}

int UF_is_initialized()
{
    return nxsim::Simulator::Get().ufInitialized ? 1 : 0;
}

// Stores the line in memory first and then appends it to the file, if there is one. Null text
// counts as empty. No line break is added after the caller's text, and the function returns 0
// whatever happens to the file.
int UF_print_syslog(const char* text, logical stackTrace)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    std::string line = text != nullptr ? text : "";
    if (stackTrace)
    {
        line += "[stack trace]\n";
    }
    sim.syslog.push_back(line);
    if (!sim.syslogFileName.empty())
    {
        // A system log that cannot be written loses its line, never the session's work.
        const std::string& log = sim.syslogFileName;
        // A scripted failure skips the real open and takes the same path as a failed one. The
        // flags append at the end, create a missing file for its owner alone and refuse a symbolic
        // link as the log.
        int fd = sim.FileCallFails("open", log)
                     ? -1
                     : ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            if (!sim.FileCallFails("write", log))
            {
                ssize_t written = ::write(fd, line.data(), line.size());
                // The result is dropped on purpose: a short or failed write must not reach the
                // caller.
                static_cast<void>(written);
            }
            ::close(fd);
        }
    }
    return 0;
}

// Clears the output before the other checks, so the caller finds null after an error. On success
// it receives its own copy of the name.
int UF_ask_syslog_filename(char** fileName)
{
    if (fileName == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *fileName = nullptr;
    if (!nxsim::Simulator::Get().ufInitialized)
    {
        return UF_err_not_initialized;
    }
    if (int code = ScriptedCode("UF_ask_syslog_filename"))
    {
        return code;
    }
    *fileName = nxsim::UFStrdup(nxsim::Simulator::Get().syslogFileName);
    return 0;
}

// Returns 1 and leaves the buffer untouched when the code has no message or the buffer is null. A
// long message is cut to the buffer's size and still terminated.
int UF_get_fail_message(int code, char message[UF_FAIL_MESSAGE_BUFSIZE])
{
    const auto& messages = nxsim::Simulator::Get().failMessages;
    auto it = messages.find(code);
    if (it == messages.end() || message == nullptr)
    {
        return 1;
    }
    std::snprintf(message, UF_FAIL_MESSAGE_BUFSIZE, "%s", it->second.c_str());
    return 0;
}

// Counterpart of the places that raise the allocation count. Null is ignored and not counted; a
// block that was never counted would put the balance out.
void UF_free(void* data)
{
    if (data != nullptr)
    {
        --nxsim::Simulator::Get().allocations;
        std::free(data);
    }
}

// Frees the strings before the array that holds their pointers. Null entries are skipped by
// UF_free, but count must not exceed the array's length.
void UF_free_string_array(int count, char** strings)
{
    if (strings == nullptr)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        UF_free(strings[i]);
    }
    UF_free(strings);
}

int UF_ASSEM_ask_assem_options(UF_ASSEM_options_t* options)
{
    if (int code = ScriptedCode("UF_ASSEM_ask_assem_options"))
    {
        return code;
    }
    *options = nxsim::Simulator::Get().assemOptions;
    return 0;
}

// Replaces the whole set of options, so a caller that wants to change one field should ask for the
// current options first.
int UF_ASSEM_set_assem_options(const UF_ASSEM_options_t* options)
{
    if (int code = ScriptedCode("UF_ASSEM_set_assem_options"))
    {
        return code;
    }
    nxsim::Simulator::Get().assemOptions = *options;
    return 0;
}

// Only the two named modes are accepted; another value leaves the stored mode as it was. A
// scripted failure comes before this check.
int UF_MODL_set_dynamic_update(int mode)
{
    if (int code = ScriptedCode("UF_MODL_set_dynamic_update"))
    {
        return code;
    }
    if (mode != UF_MODL_NO_DYNAMIC_UPDATE && mode != UF_MODL_DYNAMIC_UPDATE_CONTINUOUS)
    {
        return UF_err_bad_parameter;
    }
    nxsim::Simulator::Get().dynamicUpdate = mode;
    return 0;
}

int UF_MODL_ask_update_fail_option(UF_MODL_update_option_t* option)
{
    if (int code = ScriptedCode("UF_MODL_ask_update_fail_option"))
    {
        return code;
    }
    *option = static_cast<UF_MODL_update_option_t>(nxsim::Simulator::Get().updateFailOption);
    return 0;
}

int UF_MODL_set_update_fail_option(UF_MODL_update_option_t option)
{
    if (int code = ScriptedCode("UF_MODL_set_update_fail_option"))
    {
        return code;
    }
    // Tests a range and so relies on the enumerators between these two being valid options.
    if (option < UF_MODL_UPDATE_NO_OPTION || option > UF_MODL_UPDATE_INTERRUPT)
    {
        return UF_err_bad_parameter;
    }
    nxsim::Simulator::Get().updateFailOption = option;
    return 0;
}

// Leaves all the work to the content helper; no scripted code is asked for here.
int UF_MODL_ask_feat_type(tag_t feature, char** typeName)
{
    return nxsim::AskFeatureType(feature, typeName);
}

// Goes by the flag in each part's record; the "wave-out-of-date" fault that WaveQuery asks for
// plays no part here. With no such part the count is 0 and the array null.
int UF_WAVE_ask_out_of_date_parts(int* count, tag_t** parts)
{
    if (int code = ScriptedCode("UF_WAVE_ask_out_of_date_parts"))
    {
        return code;
    }
    std::vector<tag_t> tags;
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session != nullptr && session->Parts() != nullptr)
    {
        for (NXOpen::BasePart* part : *session->Parts())
        {
            if (part->Record().outOfDate)
            {
                tags.push_back(part->Tag());
            }
        }
    }
    *count = static_cast<int>(tags.size());
    *parts = nullptr;
    if (!tags.empty())
    {
        *parts = static_cast<tag_t*>(std::malloc(tags.size() * sizeof(tag_t)));
        // Balances the decrement in UF_free when the caller gives the array back.
        ++nxsim::Simulator::Get().allocations;
        std::memcpy(*parts, tags.data(), tags.size() * sizeof(tag_t));
    }
    return 0;
}

// Reports an empty list for any tag unless a failure is scripted; the part itself is not looked
// at.
int UF_WAVE_ask_out_of_date_objects(tag_t /*part*/, int* count, tag_t** objects)
{
    if (int code = ScriptedCode("UF_WAVE_ask_out_of_date_objects"))
    {
        return code;
    }
    *count = 0;
    *objects = nullptr;
    return 0;
}

// Returns the count itself, so there is no room for an error code; without a session it is 0.
int UF_PART_ask_num_parts()
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    int count = session != nullptr && session->Parts() != nullptr ? static_cast<int>(session->Parts()->Count()) : 0;
    // Shifts the reported number away from the real one: with three parts an argument of -1 gives
    // 2, and no argument gives 4.
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("uf-num-parts-delta"))
    {
        count += f->args.empty() ? 1 : std::atoi(f->args[0].c_str());
    }
    return count;
}

// Titles must match exactly, and the first record with the title decides. UF_ATTR_set_locked, by
// contrast, changes all records with the title.
int UF_ATTR_ask_locked(tag_t object, const char* title, logical* locked)
{
    if (int code = ScriptedCode("UF_ATTR_ask_locked"))
    {
        return code;
    }
    NXOpen::NXObject* nxObject = ObjectOfTag(object);
    if (nxObject == nullptr || title == nullptr || locked == nullptr)
    {
        return UF_err_bad_parameter;
    }
    for (const nxsim::AttributeRecord& a : nxObject->AttributeRecords())
    {
        if (a.title == title)
        {
            *locked = a.locked ? 1 : 0;
            return 0;
        }
    }
    return UF_err_attribute_not_found;
}

// Checks in this order: scripted code, arguments, the option that permits locking, then the title.
// With locking disabled, an unknown title therefore yields the disabled error and not the
// not-found one.
int UF_ATTR_set_locked(tag_t object, const char* title, logical locked)
{
    if (int code = ScriptedCode("UF_ATTR_set_locked"))
    {
        return code;
    }
    NXOpen::NXObject* nxObject = ObjectOfTag(object);
    if (nxObject == nullptr || title == nullptr)
    {
        return UF_err_bad_parameter;
    }
    auto& options = nxsim::Simulator::Get().options;
    auto allowed = options.find("UG_AllowAttributeLockingInNXOpen");
    // A missing option counts the same as one set to 0.
    if (allowed == options.end() || allowed->second == 0)
    {
        return UF_err_locking_disabled;
    }
    // The loop does not stop at the first match, so records sharing a title keep the same lock
    // state.
    bool found = false;
    for (nxsim::AttributeRecord& a : nxObject->AttributeRecords())
    {
        if (a.title == title)
        {
            a.locked = locked != 0;
            found = true;
        }
    }
    if (!found)
    {
        return UF_err_attribute_not_found;
    }
    // The owner is marked even if the flag already had the requested value.
    if (nxObject->OwningPart() != nullptr)
    {
        nxObject->OwningPart()->MarkModified();
    }
    return 0;
}

// Builds a text that UF_TAG_decompose_handle can split again. An object with tag 42 in a part with
// identifier "ABC" gives "ABC:42:1", the part itself "ABC:0:1".
int UF_TAG_ask_handle_from_tag(tag_t tag, char** handle)
{
    *handle = nullptr;
    if (int code = ScriptedCode("UF_TAG_ask_handle_from_tag"))
    {
        return code;
    }
    NXOpen::NXObject* object = ObjectOfTag(tag);
    if (object == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // "<file key>:<persistent id>:<version>"; the persistent id of a part is 0.
    std::string fileKey = object->OwningPart() != nullptr ? object->OwningPart()->UniqueIdentifier().str() : "-";
    // A part is recognised by being its own owner. For other objects the tag serves as persistent
    // id.
    unsigned int persistentId = object->OwningPart() == object ? 0U : static_cast<unsigned int>(tag);
    *handle = nxsim::UFStrdup(fileKey + ":" + std::to_string(persistentId) + ":1");
    return 0;
}

// Splits from the right, so the file key may itself hold colons: "a:b:42:1" gives "a:b", 42 and 1.
// Number parsing stops at the next colon. On error the outputs are not written.
int UF_TAG_decompose_handle(const char* handle, char** fileData, unsigned int* subFileId, unsigned int* version)
{
    if (int code = ScriptedCode("UF_TAG_decompose_handle"))
    {
        return code;
    }
    std::string text = handle != nullptr ? handle : "";
    std::size_t second = text.rfind(':');
    // A colon in first place leaves nothing to search before it, and second - 1 would wrap around,
    // so that case is refused here.
    std::size_t first = second == std::string::npos || second == 0 ? std::string::npos : text.rfind(':', second - 1);
    if (first == std::string::npos)
    {
        return UF_err_bad_parameter;
    }
    *fileData = nxsim::UFStrdup(text.substr(0, first));
    *subFileId = static_cast<unsigned int>(std::strtoul(text.c_str() + first + 1, nullptr, 10));
    *version = static_cast<unsigned int>(std::strtoul(text.c_str() + second + 1, nullptr, 10));
    return 0;
}

// Sets the type to 100, which the counting and reading functions below take as a match for any
// type. A caller that wants one type overwrites it afterwards.
int UF_ATTR_init_user_attribute_iterator(UF_ATTR_iterator_t* iterator)
{
    if (iterator == nullptr)
        return UF_err_bad_parameter;
    iterator->type = 100;
    iterator->started = 0;
    return 0;
}

int UF_ATTR_count_user_attributes(tag_t object, UF_ATTR_iterator_t* iterator, int* count)
{
    if (int code = ScriptedCode("UF_ATTR_count_user_attributes"))
        return code;
    NXOpen::NXObject* nxObject = ObjectOfTag(object);
    if (nxObject == nullptr || count == nullptr)
        return UF_err_bad_parameter;
    // No iterator means no filter, the same as type 100.
    int type = iterator != nullptr ? iterator->type : 100;
    *count = 0;
    for (const nxsim::AttributeRecord& a : nxObject->AttributeRecords())
    {
        if (type == 100 || a.type == type)
            ++*count;
    }
    return 0;
}

// Clears the fields, so that an info that was never filled has null strings.
int UF_ATTR_init_user_attribute_info(UF_ATTR_info_t* info)
{
    if (info == nullptr)
        return UF_err_bad_parameter;
    info->title = nullptr;
    info->category = nullptr;
    info->type = 0;
    info->locked = 0;
    return 0;
}

// Returns all matching attributes in one array, using the same filter as
// UF_ATTR_count_user_attributes. The iterator is only read, never advanced, so a second call gives
// the same list again. No match is a success with count 0 and a null array.
int UF_ATTR_get_user_attributes(tag_t object, UF_ATTR_iterator_t* iterator, int* count, UF_ATTR_info_t** infos)
{
    if (int code = ScriptedCode("UF_ATTR_get_user_attributes"))
        return code;
    NXOpen::NXObject* nxObject = ObjectOfTag(object);
    if (nxObject == nullptr || count == nullptr || infos == nullptr)
        return UF_err_bad_parameter;
    int type = iterator != nullptr ? iterator->type : 100;
    // Points into the object's own records; this holds because nothing changes them before they
    // are copied below.
    std::vector<const nxsim::AttributeRecord*> selected;
    for (const nxsim::AttributeRecord& a : nxObject->AttributeRecords())
    {
        if (type == 100 || a.type == type)
            selected.push_back(&a);
    }
    *count = static_cast<int>(selected.size());
    *infos = nullptr;
    if (selected.empty())
        return 0;
    *infos = static_cast<UF_ATTR_info_t*>(std::calloc(selected.size(), sizeof(UF_ATTR_info_t)));
    // Counts the array itself, which UF_ATTR_free_user_attribute_info_array later gives to
    // UF_free.
    ++nxsim::Simulator::Get().allocations;
    for (std::size_t i = 0; i < selected.size(); ++i)
    {
        UF_ATTR_info_t& info = (*infos)[i];
        // An empty title or category is passed on as null, which UF_free skips on release.
        info.title = selected[i]->title.empty() ? nullptr : nxsim::UFStrdup(selected[i]->title);
        info.category = selected[i]->category.empty() ? nullptr : nxsim::UFStrdup(selected[i]->category);
        info.type = selected[i]->type;
        info.locked = selected[i]->locked ? 1 : 0;
    }
    return 0;
}

// The strings go first because their pointers are read from the array. The count must be the one
// that came with the array.
void UF_ATTR_free_user_attribute_info_array(int count, UF_ATTR_info_t* infos)
{
    if (infos == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        UF_free(infos[i].title);
        UF_free(infos[i].category);
    }
    UF_free(infos);
}

namespace
{

// A scripted UF failure for one part: "<file glob> uf-<function> <code>".
int ScriptedCodeFor(const char* function, NXOpen::BasePart* part)
{
    if (!nxsim::Simulator::Get().HasFaults())
    {
        return 0;
    }
    // Callers ask before they check the part, so a null part is possible here and is looked up as
    // "*".
    const std::string name = part != nullptr ? part->FullPath().str() : std::string("*");
    const nxsim::Fault* f = nxsim::Simulator::Get().Take(std::string("uf-") + function, name);
    if (f == nullptr)
    {
        return 0;
    }
    return f->args.empty() ? UF_err_bad_parameter : std::atoi(f->args[0].c_str());
}

// Gives null for a live object that is not a part, such as a component.
NXOpen::BasePart* PartOfTag(tag_t tag)
{
    return dynamic_cast<NXOpen::BasePart*>(NXOpen::NXObjectManager::Get(tag));
}

} // namespace

// Holds copies of the records, so a filled list does not follow later changes to the part and
// outlives it.
struct UF_PART_history_list_s
{
    std::vector<nxsim::HistoryRecord> entries;
};

// As in the other calls for one part, a scripted failure takes precedence over the check of the
// arguments.
int UF_PART_is_family_instance(tag_t part, logical* isFamilyInstance)
{
    NXOpen::BasePart* basePart = PartOfTag(part);
    if (int code = ScriptedCodeFor("UF_PART_is_family_instance", basePart))
    {
        return code;
    }
    if (basePart == nullptr || isFamilyInstance == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *isFamilyInstance = basePart->Record().family ? 1 : 0;
    return 0;
}

// Saves the work part without its components and keeps it open. Without a session or a work part
// it fails as a bad parameter, unless a failure is scripted.
int UF_PART_save_work_only()
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    NXOpen::BasePart* work = session != nullptr && session->Parts() != nullptr ? session->Parts()->Work() : nullptr;
    if (int code = ScriptedCodeFor("UF_PART_save_work_only", work))
    {
        return code;
    }
    if (work == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // The caller of Save owns the status object; the smart pointer frees it on return.
    std::unique_ptr<NXOpen::PartSaveStatus> status(
        work->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse));
    // Reports only the first unsaved part's status; 0 means that nothing was left unsaved.
    return status->NumberUnsavedParts() > 0 ? status->GetStatus(0) : 0;
}

// The list comes from new and is not in the allocation count, so it must be released with
// UF_PART_delete_history_list and not with UF_free.
int UF_PART_create_history_list(UF_PART_history_list_p_t* list)
{
    if (list == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *list = nullptr;
    if (int code = ScriptedCode("UF_PART_create_history_list"))
    {
        return code;
    }
    *list = new UF_PART_history_list_s();
    return 0;
}

// Replaces what the list held before, which invalidates the strings that UF_PART_ask_nth_history
// gave out from it.
int UF_PART_ask_part_history(tag_t part, UF_PART_history_list_p_t list)
{
    NXOpen::BasePart* basePart = PartOfTag(part);
    if (int code = ScriptedCodeFor("UF_PART_ask_part_history", basePart))
    {
        return code;
    }
    if (basePart == nullptr || list == nullptr)
    {
        return UF_err_bad_parameter;
    }
    list->entries = basePart->Record().history;
    return 0;
}

int UF_PART_ask_num_histories(UF_PART_history_list_p_t list, int* count)
{
    if (int code = ScriptedCode("UF_PART_ask_num_histories"))
    {
        return code;
    }
    if (list == nullptr || count == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *count = static_cast<int>(list->entries.size());
    return 0;
}

// Counts from 1: index 1 reads entries[0], and 0 is refused. The strings point into the list and
// are not copies, so they must not be freed and last only until the list is filled again or
// deleted. Null outputs are skipped.
int UF_PART_ask_nth_history(UF_PART_history_list_p_t list, int index, char** program, char** user, char** machine,
                            int* version, int* gmtime)
{
    if (int code = ScriptedCode("UF_PART_ask_nth_history"))
    {
        return code;
    }
    if (list == nullptr || index < 1 || index > static_cast<int>(list->entries.size()))
    {
        return UF_err_bad_parameter;
    }
    nxsim::HistoryRecord& entry = list->entries[static_cast<std::size_t>(index - 1)];
    // An empty program becomes null, whereas an empty user or machine comes back as an empty
    // string.
    if (program != nullptr)
        *program = entry.program.empty() ? nullptr : &entry.program[0];
    if (user != nullptr)
        *user = &entry.user[0];
    if (machine != nullptr)
        *machine = &entry.machine[0];
    if (version != nullptr)
        *version = entry.version;
    if (gmtime != nullptr)
        *gmtime = static_cast<int>(entry.gmtime);
    return 0;
}

// Ends the life of the strings read from the list as well. A null list is accepted.
int UF_PART_delete_history_list(UF_PART_history_list_p_t list)
{
    delete list;
    return 0;
}

// Keeps no state between calls: it scans from the start each time and returns the match after
// previousInstance. If the part has instances 11, 12 and 15, NULL_TAG gives 11, 11 gives 12 and 15
// gives NULL_TAG. A previous tag that is not an instance of this part also ends the cycle.
tag_t UF_ASSEM_cycle_inst_of_part(tag_t part, tag_t previousInstance)
{
    NXOpen::BasePart* target = PartOfTag(part);
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (target == nullptr || session == nullptr || session->Parts() == nullptr)
    {
        return NULL_TAG;
    }
    bool passed = previousInstance == NULL_TAG;
    for (NXOpen::BasePart* owner : *session->Parts())
    {
        for (const auto& instance : owner->ComponentAssembly()->Instances())
        {
            if (instance->PlacedPart() != target)
                continue;
            if (passed)
                return instance->Tag();
            // Reached only while the previous instance is still being sought, so the next match
            // after it is returned.
            passed = instance->Tag() == previousInstance;
        }
    }
    return NULL_TAG;
}

// Clears both outputs before anything can fail; on success the answer is an empty list.
int UF_ASSEM_ask_arrays_in_part(tag_t part, int* count, tag_t** arrays)
{
    if (count != nullptr)
        *count = 0;
    if (arrays != nullptr)
        *arrays = nullptr;
    NXOpen::BasePart* basePart = PartOfTag(part);
    if (int code = ScriptedCodeFor("UF_ASSEM_ask_arrays_in_part", basePart))
    {
        return code;
    }
    // Part files hold no component arrays yet: every part has none.
    return basePart == nullptr || count == nullptr || arrays == nullptr ? UF_err_bad_parameter : 0;
}

// Never succeeds unless the scripted code says otherwise, since no part has an array to delete.
int UF_ASSEM_delete_array(tag_t /*array*/, logical /*deleteComponents*/)
{
    if (int code = ScriptedCode("UF_ASSEM_delete_array"))
    {
        return code;
    }
    return UF_err_bad_parameter;
}

// The name is left empty even on success; the result only tells whether the tag belongs to a live
// object.
int UF_OBJ_ask_name(tag_t object, char name[UF_OBJ_NAME_BUFSIZE])
{
    if (name != nullptr)
        name[0] = '\0';
    if (int code = ScriptedCode("UF_OBJ_ask_name"))
    {
        return code;
    }
    return NXOpen::NXObjectManager::Get(object) == nullptr ? UF_err_bad_parameter : 0;
}

namespace
{

// Finds instances and occurrences alike; callers that accept only one kind test IsOccurrence.
NXOpen::Assemblies::Component* ComponentOfTag(tag_t tag)
{
    return dynamic_cast<NXOpen::Assemblies::Component*>(NXOpen::NXObjectManager::Get(tag));
}

// A UF failure scripted for the file that the component references.
int ScriptedCodeForComponent(const char* function, const NXOpen::Assemblies::Component* component)
{
    if (!nxsim::Simulator::Get().HasFaults())
    {
        return 0;
    }
    // A component without a record, or a null one, is looked up as "*".
    const nxsim::ComponentRecord* record = component != nullptr ? component->Record() : nullptr;
    const nxsim::Fault* f =
        nxsim::Simulator::Get().Take(std::string("uf-") + function, record != nullptr ? record->file : "*");
    if (f == nullptr)
    {
        return 0;
    }
    return f->args.empty() ? UF_err_bad_parameter : std::atoi(f->args[0].c_str());
}

// Cuts the text to fit and always terminates it: "bracket.prt" in a buffer of 8 becomes "bracket".
// A null buffer is skipped, which lets callers leave out an output.
void CopyBounded(const std::string& text, char* buffer, std::size_t size)
{
    if (buffer != nullptr && size > 0)
    {
        // Measures up to the first null character, so an embedded one ends the copy there.
        const std::size_t count = std::min(std::strlen(text.c_str()), size - 1);
        std::memcpy(buffer, text.c_str(), count);
        buffer[count] = '\0';
    }
}

} // namespace

// Returns the number of children, or -1 for a bad argument or a tag that is not an occurrence.
// Without children it returns 0 and leaves the array null, so there is nothing to free.
int UF_ASSEM_ask_all_part_occ_children(tag_t partOccurrence, tag_t** childOccurrences)
{
    if (childOccurrences != nullptr)
        *childOccurrences = nullptr;
    NXOpen::Assemblies::Component* occurrence = ComponentOfTag(partOccurrence);
    if (occurrence == nullptr || !occurrence->IsOccurrence() || childOccurrences == nullptr)
        return -1;
    const std::vector<NXOpen::Assemblies::Component*> children = occurrence->GetChildren();
    if (children.empty())
        return 0;
    auto* tags = static_cast<tag_t*>(std::malloc(children.size() * sizeof(tag_t)));
    ++nxsim::Simulator::Get().allocations;
    for (std::size_t i = 0; i < children.size(); ++i)
        tags[i] = children[i]->Tag();
    *childOccurrences = tags;
    return static_cast<int>(children.size());
}

// A wrong tag and a component without an instance both give NULL_TAG.
tag_t UF_ASSEM_ask_inst_of_part_occ(tag_t partOccurrence)
{
    NXOpen::Assemblies::Component* component = ComponentOfTag(partOccurrence);
    NXOpen::Assemblies::Component* instance = component != nullptr ? component->Instance() : nullptr;
    return instance != nullptr ? instance->Tag() : NULL_TAG;
}

// Goes the other way from UF_ASSEM_ask_inst_of_part_occ, within one parent. The first tag must be
// an occurrence and the second an instance; swapped or unrelated tags give NULL_TAG.
tag_t UF_ASSEM_ask_part_occ_of_inst(tag_t parentOccurrence, tag_t instance)
{
    NXOpen::Assemblies::Component* parent = ComponentOfTag(parentOccurrence);
    if (parent == nullptr || !parent->IsOccurrence())
        return NULL_TAG;
    const NXOpen::Assemblies::Component* wanted = ComponentOfTag(instance);
    if (wanted == nullptr || wanted->IsOccurrence())
        return NULL_TAG;
    const NXOpen::Assemblies::Component* child = parent->ChildFor(wanted);
    return child != nullptr ? child->Tag() : NULL_TAG;
}

// Any output may be null and is then skipped. The values come from the component's record, as
// placed in its owner, and are not accumulated through parent assemblies.
int UF_ASSEM_ask_component_data(tag_t component, char partName[MAX_FSPEC_BUFSIZE],
                                char refsetName[MAX_ENTITY_NAME_BUFSIZE], char instanceName[MAX_ENTITY_NAME_BUFSIZE],
                                double origin[3], double csysMatrix[9], double transform[4][4])
{
    NXOpen::Assemblies::Component* object = ComponentOfTag(component);
    if (object == nullptr)
        return UF_err_bad_parameter;
    if (int code = ScriptedCodeForComponent("UF_ASSEM_ask_component_data", object))
        return code;
    // Stands in for a component that has no record; static, so the reference below stays valid.
    static const nxsim::ComponentRecord kRootPlacement;
    const nxsim::ComponentRecord* record = object->Record();
    const nxsim::ComponentRecord& placement = record != nullptr ? *record : kRootPlacement;
    NXOpen::BasePart* part = object->PlacedPart();
    // The placed part's full path is preferred; the file name in the record serves when no part is
    // there.
    CopyBounded(part != nullptr ? part->FullPath().str() : placement.file, partName, MAX_FSPEC_BUFSIZE);
    CopyBounded(placement.referenceSet, refsetName, MAX_ENTITY_NAME_BUFSIZE);
    CopyBounded(placement.name, instanceName, MAX_ENTITY_NAME_BUFSIZE);
    // The rotation is stored row by row, so row 1, column 2 is element 5. The 4 by 4 matrix takes
    // it in its upper left corner, the translation in its last column and 0, 0, 0, 1 as last row:
    // a translation of 10, 20, 30 puts 10 in transform[0][3].
    for (int r = 0; r < 3; ++r)
    {
        if (origin != nullptr)
            origin[r] = placement.translation[r];
        for (int c = 0; c < 3; ++c)
        {
            if (csysMatrix != nullptr)
                csysMatrix[r * 3 + c] = placement.rotation[r * 3 + c];
            if (transform != nullptr)
                transform[r][c] = placement.rotation[r * 3 + c];
        }
        if (transform != nullptr)
        {
            transform[r][3] = placement.translation[r];
            transform[3][r] = 0.0;
        }
    }
    if (transform != nullptr)
        transform[3][3] = 1.0;
    return 0;
}

namespace
{
// An active (not suppressed, not deleted) constraint of the instance's owner names its instance id.
bool HeldByConstraint(NXOpen::Assemblies::Component* instance)
{
    const nxsim::ComponentRecord* component = instance->Record();
    NXOpen::BasePart* owner = instance->RecordOwner();
    if (component == nullptr || owner == nullptr)
        return false;
    for (const nxsim::ConstraintRecord& constraint : owner->Record().constraints)
    {
        if (constraint.suppressed || constraint.deleted)
            continue;
        // The added comma ends the last id like the others, so the loop needs no special case:
        // "3,?7" is read as 3 and 7.
        std::string ids = constraint.components + ",";
        for (std::size_t start = 0, comma = ids.find(','); comma != std::string::npos;
             start = comma + 1, comma = ids.find(',', start))
        {
            // "?" before an id marks a reference without geometry; it still holds the instance.
            const std::size_t from = ids[start] == '?' ? start + 1 : start;
            // Compares the whole id, so instance "1" is not taken as held by a constraint on "12".
            if (comma >= from && ids.compare(from, comma - from, component->id) == 0)
                return true;
        }
    }
    return false;
}
} // namespace

// Moves an instance by rewriting its record; occurrences are refused. The matrix holds the x axis
// followed by the y axis, which should be perpendicular unit vectors because they are stored as
// given. A held component returns 0 too, with neither its record nor its owner touched.
int UF_ASSEM_reposition_instance(tag_t instance, double newOrigin[3], double newCsysMatrix[6])
{
    NXOpen::Assemblies::Component* object = ComponentOfTag(instance);
    if (object == nullptr || object->IsOccurrence() || newOrigin == nullptr || newCsysMatrix == nullptr)
        return UF_err_bad_parameter;
    if (int code = ScriptedCodeForComponent("UF_ASSEM_reposition_instance", object))
        return code;
    nxsim::ComponentRecord* record = object->MutableRecord();
    // Assembly constraints hold the component: NX reports success and leaves it where it is.
    if (nxsim::Simulator::Get().Take("reposition-held", record->file) != nullptr)
        return 0;
    // Takes the text after the last slash of either kind. Without one, npos + 1 wraps to 0 and the
    // whole name is kept.
    const std::string leaf = record->file.substr(record->file.find_last_of("/\\") + 1);
    if (nxsim::Simulator::Get().Has("reposition-held-by-cst", leaf) && HeldByConstraint(object))
        return 0;
    const double* x = newCsysMatrix;
    const double* y = newCsysMatrix + 3;
    // The cross product of x and y completes a right-handed system: (1,0,0) and (0,1,0) give
    // (0,0,1).
    const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    for (int c = 0; c < 3; ++c)
    {
        // Writes the axes as rows, the layout that UF_ASSEM_ask_component_data reads, so the first
        // six values of its csysMatrix can be passed back unchanged.
        record->rotation[c] = x[c];
        record->rotation[3 + c] = y[c];
        record->rotation[6 + c] = z[c];
        record->translation[c] = newOrigin[c];
    }
    object->RecordOwner()->MarkModified();
    return 0;
}

// Takes occurrences only; UF_ASSEM_ask_suppress_state is the counterpart for instances. The output
// reads as not suppressed after an error, so the return code must be checked.
int UF_ASSEM_ask_part_occ_suppress_state(tag_t partOccurrence, logical* isSuppressed, void* /*reserved*/)
{
    if (isSuppressed != nullptr)
        *isSuppressed = 0;
    NXOpen::Assemblies::Component* object = ComponentOfTag(partOccurrence);
    if (object == nullptr || !object->IsOccurrence() || isSuppressed == nullptr)
        return UF_err_bad_parameter;
    if (int code = ScriptedCodeForComponent("UF_ASSEM_ask_part_occ_suppress_state", object))
        return code;
    *isSuppressed = object->IsSuppressed() ? 1 : 0;
    return 0;
}

// Refuses an occurrence, even though both kinds answer through the same IsSuppressed.
int UF_ASSEM_ask_suppress_state(tag_t instance, logical* isSuppressed)
{
    if (isSuppressed != nullptr)
        *isSuppressed = 0;
    NXOpen::Assemblies::Component* object = ComponentOfTag(instance);
    if (object == nullptr || object->IsOccurrence() || isSuppressed == nullptr)
        return UF_err_bad_parameter;
    if (int code = ScriptedCodeForComponent("UF_ASSEM_ask_suppress_state", object))
        return code;
    *isSuppressed = object->IsSuppressed() ? 1 : 0;
    return 0;
}

// Accepts instances and occurrences. A component without a record counts as not drafting.
int UF_DRAW_is_drafting_component(tag_t component, logical* isDraftingComponent)
{
    if (isDraftingComponent != nullptr)
        *isDraftingComponent = 0;
    NXOpen::Assemblies::Component* object = ComponentOfTag(component);
    if (object == nullptr || isDraftingComponent == nullptr)
        return UF_err_bad_parameter;
    if (int code = ScriptedCodeForComponent("UF_DRAW_is_drafting_component", object))
        return code;
    const nxsim::ComponentRecord* record = object->Record();
    *isDraftingComponent = record != nullptr && record->drafting ? 1 : 0;
    return 0;
}
