/*
 * Simulates the assembly clone operation on real part files, along with UF memory, unique file
 * names and component substitution. The clone functions share one CloneState held by the
 * Simulator, so only one operation can be open at a time. The order is initialise, then settings
 * and added assemblies, then perform, then terminate; a step taken outside an open operation
 * returns UF_CLONE_err_no_operation. Adding an assembly loads it in the session and records the
 * full paths of its parts, and performing asks the registered callback for a new name per path and
 * writes the renamed copies. The callback lives outside that cycle: neither initialise nor
 * terminate touches it.
 */
#include "nxsim/uf_clone.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/TaggedObject.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/PartLoadStatus.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"

namespace
{

// Asks the Simulator for a fault under "uf-" plus the function name and returns the code to fail
// with, or 0 to carry on. The code is the fault's first argument: "900004" gives 900004, and a
// fault without arguments gives UF_err_bad_parameter. Text that is no number becomes 0 through
// atoi and so reads as no fault.
int Scripted(const char* function)
{
    const nxsim::Fault* f = nxsim::Simulator::Get().Take(std::string("uf-") + function);
    if (f == nullptr)
        return 0;
    return f->args.empty() ? UF_err_bad_parameter : std::atoi(f->args[0].c_str());
}

// True for directories as well as files; a relative path is resolved against the working
// directory.
bool FileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// Loads the part as the session does; fills the load status with what could not be loaded.
NXOpen::BasePart* Load(const std::string& path, UF_PART_load_status_t* loadStatus, int& code)
{
    NXOpen::PartLoadStatus* status = nullptr;
    NXOpen::BasePart* part = nullptr;
    code = 0;
    std::vector<std::pair<std::string, int>> unloaded;
    try
    {
        part = NXOpen::Session::GetSession()->Parts()->OpenBase(NXOpen::NXString(path), &status);
    }
    catch (const NXOpen::NXException& e)
    {
        // An exception without a code of its own still has to yield a nonzero one, because callers
        // and the failed flag read 0 as success.
        code = e.ErrorCode() != 0 ? e.ErrorCode() : UF_err_file_not_found;
        unloaded.emplace_back(path, code);
    }
    if (status != nullptr)
    {
        // Components that did not load are listed even when the part itself opened. In that case
        // code stays 0, so failed is 0 while n_parts is above 0.
        for (int i = 0; i < status->NumberUnloadedParts(); ++i)
            unloaded.emplace_back(status->GetPartName(i).str(), status->GetStatus(i));
        // OpenBase hands the status object over to this function, so it is deleted once its
        // entries are copied.
        delete status;
    }
    if (loadStatus != nullptr)
    {
        loadStatus->failed = code != 0;
        loadStatus->n_parts = static_cast<int>(unloaded.size());
        loadStatus->file_names = nullptr;
        loadStatus->statuses = nullptr;
        if (!unloaded.empty())
        {
            int error = 0;
            // Both arrays and the strings in them pass to the caller. They run in parallel: entry
            // i of statuses belongs to entry i of file_names.
            loadStatus->file_names =
                static_cast<char**>(UF_allocate_memory(static_cast<unsigned>(unloaded.size() * sizeof(char*)), &error));
            loadStatus->statuses =
                static_cast<int*>(UF_allocate_memory(static_cast<unsigned>(unloaded.size() * sizeof(int)), &error));
            for (std::size_t i = 0; i < unloaded.size(); ++i)
            {
                loadStatus->file_names[i] = nxsim::UFStrdup(unloaded[i].first);
                loadStatus->statuses[i] = unloaded[i].second;
            }
        }
    }
    return part;
}

// The part and every loaded part below it, each once, depth first in file order.
void Collect(NXOpen::BasePart* part, std::vector<NXOpen::BasePart*>& parts)
{
    // This check must come before the recursion: it keeps a part used twice from being listed
    // twice and ends the descent if parts refer to each other in a circle. If A places B and C and
    // both place D, the result is A, B, D, C.
    for (NXOpen::BasePart* known : parts)
    {
        if (known == part)
            return;
    }
    parts.push_back(part);
    for (const auto& instance : part->ComponentAssembly()->Instances())
    {
        // Null for an instance whose part is not loaded; it is left out together with everything
        // below it.
        if (NXOpen::BasePart* child = instance->PlacedPart())
            Collect(child, parts);
    }
}

// The three vectors grow together, so one index describes one failure in all of them.
void AddFailure(std::vector<int>& statuses, std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                int status, const std::string& input, const std::string& output)
{
    statuses.push_back(status);
    inputs.push_back(input);
    outputs.push_back(output);
}

} // namespace

// Returns zeroed memory. The error code is optional and is set to 0 first, so it is valid on
// success too.
void* UF_allocate_memory(unsigned int size, int* errorCode)
{
    if (errorCode != nullptr)
        *errorCode = 0;
    if (int code = Scripted("UF_allocate_memory"))
    {
        if (errorCode != nullptr)
            *errorCode = code;
        return nullptr;
    }
    // A size of 0 is raised to one byte, since calloc may return null for an empty request.
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    ++nxsim::Simulator::Get().allocations;
    return memory;
}

// Builds a name from the process id and a counter, and tries the next number while a file of that
// name, or of that name with ".log", exists. With process id 1234 and the counter at 6, the first
// candidate is NXSIM1234X7. No file is created.
int uc4577(char* name)
{
    if (name == nullptr)
        return UF_err_bad_parameter;
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    std::string candidate;
    do
    {
        candidate =
            "NXSIM" + std::to_string(static_cast<long>(::getpid())) + "X" + std::to_string(++sim.uniqueNameCounter);
    } while (FileExists(candidate) || FileExists(candidate + ".log"));
    // The caller's buffer needs 31 bytes, the terminator included; a longer candidate would be
    // cut.
    std::snprintf(name, 31, "%s", candidate.c_str());
    return 0;
}

int UF_ASSEM_substitute_component(tag_t* instance, const char* newPart, const char* newInstanceName,
                                  const char* /*referenceSet*/, int /*layer*/, UF_PART_load_status_t* loadStatus)
{
    // Reset before anything can fail, so the caller finds a valid empty status on every early
    // return.
    if (loadStatus != nullptr)
        *loadStatus = UF_PART_load_status_t{0, 0, nullptr, nullptr};
    if (int code = Scripted("UF_ASSEM_substitute_component"))
        return code;
    auto* component = instance != nullptr
                          ? dynamic_cast<NXOpen::Assemblies::Component*>(NXOpen::NXObjectManager::Get(*instance))
                          : nullptr;
    // Only an instance stored in an owning part can be replaced; an occurrence is refused because
    // it has no record of its own to change here.
    if (component == nullptr || component->IsOccurrence() || newPart == nullptr || component->RecordOwner() == nullptr)
        return UF_err_bad_parameter;
    int code = 0;
    NXOpen::BasePart* part = Load(newPart, loadStatus, code);
    if (part == nullptr)
        return code != 0 ? code : UF_err_file_not_found;
    NXOpen::BasePart* owner = component->RecordOwner();
    const std::string path = newPart;
    // A part beside its owner is stored by file name alone, any other by the path as given. With
    // the owner in /a, /a/b.prt becomes b.prt while /c/b.prt stays whole.
    const std::string file =
        nxsim::DirectoryOf(path) == nxsim::DirectoryOf(owner->FullPath().str()) ? nxsim::LeafOf(path) : path;
    try
    {
        // A null instance name keeps the present one; an empty string is passed on as the new
        // name.
        owner->ComponentAssembly()->ReplaceInstance(
            component, part, file, newInstanceName != nullptr ? newInstanceName : component->Record()->name);
    }
    catch (const NXOpen::NXException& e)
    {
        return e.ErrorCode() != 0 ? e.ErrorCode() : UF_err_bad_parameter;
    }
    return 0;
}

// There is a single slot: a second registration replaces the first, whatever its name. No open
// operation is needed.
int UF_CLONE_register_cvt_callback(int /*type*/, UF_CLONE_convert_f_t function, const char* name,
                                   const char* /*description*/, const char* /*where*/, logical /*before*/)
{
    if (int code = Scripted("UF_CLONE_register_cvt_callback"))
        return code;
    if (function == nullptr || name == nullptr)
        return UF_err_bad_parameter;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    clone.callback = function;
    clone.callbackName = name;
    return 0;
}

// Removes the callback only if the name matches the registered one; otherwise it stays in place
// and removed is 0.
int UF_CLONE_remove_cvt_callback(int /*type*/, const char* name, logical* removed)
{
    if (removed != nullptr)
        *removed = 0;
    if (int code = Scripted("UF_CLONE_remove_cvt_callback"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (name == nullptr || clone.callback == nullptr || clone.callbackName != name)
        return UF_err_bad_parameter;
    clone.callback = nullptr;
    clone.callbackName.clear();
    if (removed != nullptr)
        *removed = 1;
    return 0;
}

int UF_CLONE_initialise(int /*operation*/)
{
    if (int code = Scripted("UF_CLONE_initialise"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (clone.initialised)
        return UF_CLONE_err_no_operation;
    // Settings and parts of an earlier operation are dropped here, so each operation starts as a
    // real clone with no log file and naming 0.
    clone.initialised = true;
    clone.dryRun = false;
    clone.naming = 0;
    clone.logFile.clear();
    clone.parts.clear();
    return 0;
}

int UF_CLONE_terminate()
{
    if (int code = Scripted("UF_CLONE_terminate"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (!clone.initialised)
        return UF_CLONE_err_no_operation;
    clone.initialised = false;
    clone.parts.clear();
    return 0;
}

// The action is accepted but not stored; the call only checks that an operation is open.
int UF_CLONE_set_def_action(int /*action*/)
{
    if (int code = Scripted("UF_CLONE_set_def_action"))
        return code;
    return nxsim::Simulator::Get().clone.initialised ? 0 : UF_CLONE_err_no_operation;
}

int UF_CLONE_set_dryrun(logical dryRun)
{
    if (int code = Scripted("UF_CLONE_set_dryrun"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (!clone.initialised)
        return UF_CLONE_err_no_operation;
    clone.dryRun = dryRun != 0;
    return 0;
}

int UF_CLONE_set_logfile(const char* path)
{
    if (int code = Scripted("UF_CLONE_set_logfile"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    // A missing operation takes precedence over a null path when both apply.
    if (!clone.initialised || path == nullptr)
        return clone.initialised ? static_cast<int>(UF_err_bad_parameter) : static_cast<int>(UF_CLONE_err_no_operation);
    clone.logFile = path;
    return 0;
}

int UF_CLONE_set_def_naming(int naming)
{
    if (int code = Scripted("UF_CLONE_set_def_naming"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (!clone.initialised)
        return UF_CLONE_err_no_operation;
    // Stored unchecked. UF_CLONE_perform_clone calls the callback only when this equals
    // UF_CLONE_user_name.
    clone.naming = naming;
    return 0;
}

// Appends to the parts already added, so several assemblies can go into one operation. Parts stay
// loaded in the session, which UF_CLONE_perform_clone relies on to find them again.
int UF_CLONE_add_assembly(const char* partSpec, UF_PART_load_status_t* loadStatus)
{
    if (loadStatus != nullptr)
        *loadStatus = UF_PART_load_status_t{0, 0, nullptr, nullptr};
    if (int code = Scripted("UF_CLONE_add_assembly"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (!clone.initialised)
        return UF_CLONE_err_no_operation;
    if (partSpec == nullptr)
        return UF_err_bad_parameter;
    int code = 0;
    NXOpen::BasePart* root = Load(partSpec, loadStatus, code);
    if (root == nullptr)
        return code != 0 ? code : UF_err_file_not_found;
    std::vector<NXOpen::BasePart*> parts;
    Collect(root, parts);
    for (NXOpen::BasePart* part : parts)
        clone.parts.push_back(part->FullPath().str());
    return 0;
}

int UF_CLONE_init_naming_failures(UF_CLONE_naming_failures_t* failures)
{
    if (failures == nullptr)
        return UF_err_bad_parameter;
    *failures = UF_CLONE_naming_failures_t{0, nullptr, nullptr, nullptr};
    return 0;
}

// Works in two passes: all names are settled before the first file is written, because a copy must
// know the new names of its children. A naming failure drops that part only and shows up in
// failures, with the return value still 0; a failed write also sets the return value, and the
// remaining parts are still written.
int UF_CLONE_perform_clone(UF_CLONE_naming_failures_t* failures)
{
    if (failures != nullptr)
        *failures = UF_CLONE_naming_failures_t{0, nullptr, nullptr, nullptr};
    if (int code = Scripted("UF_CLONE_perform_clone"))
        return code;
    nxsim::CloneState& clone = nxsim::Simulator::Get().clone;
    if (!clone.initialised)
        return UF_CLONE_err_no_operation;
    if (clone.parts.empty())
        return UF_CLONE_err_no_assembly;
    // Names first: every part is asked for once, in the order it was added.
    std::map<std::string, std::string> names;
    std::vector<std::string> order;
    std::vector<int> statuses;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    for (const std::string& input : clone.parts)
    {
        char* output = nullptr;
        if (clone.callback != nullptr && clone.naming == UF_CLONE_user_name)
            clone.callback(UF_CLONE_user_name_convert, input.c_str(), &output);
        // The name is copied before the callback's buffer is released, so the callback must return
        // memory that UF_free can take. If it set nothing, or was not called, the name is empty
        // and counts as UF_CLONE_err_no_name.
        const std::string name = output != nullptr ? output : "";
        UF_free(output);
        if (name.empty())
            AddFailure(statuses, inputs, outputs, UF_CLONE_err_no_name, input, name);
        else if (!clone.dryRun && FileExists(name))
            AddFailure(statuses, inputs, outputs, UF_CLONE_err_name_exists, input, name);
        else
        {
            names[input] = name;
            order.push_back(input);
        }
    }
    int result = 0;
    std::string log = "NXSIM clone log\n";
    log += clone.dryRun ? "dry run\n" : "clone\n";
    for (const std::string& input : order)
    {
        const std::string& output = names[input];
        log += input + " -> " + output + "\n";
        // A dry run ends here for each part: the names are logged but no part file is written. It
        // also skips the check for existing files above.
        if (clone.dryRun)
            continue;
        NXOpen::BasePart* part = NXOpen::Session::GetSession()->Parts()->FindLoaded(input);
        if (part == nullptr)
            continue;
        // The copy is the part as the session holds it, attributes included.
        nxsim::PartRecord copy = part->SessionRecord();
        // A JT's wrapper cloned to a new JT name wraps the JT of that name.
        if (!copy.jtSource.empty() && nxsim::EndsWithNoCase(output, ".jt"))
            copy.jtSource = nxsim::LeafOf(output);
        // The copies refer to one another under their new names.
        const auto& instances = part->ComponentAssembly()->Instances();
        for (const auto& instance : instances)
        {
            // The record index, not the position in the loop, links an instance to its entry in
            // the copied record.
            const auto i = static_cast<std::size_t>(instance->RecordIndex());
            NXOpen::BasePart* child = instance->PlacedPart();
            auto renamed = child != nullptr ? names.find(child->FullPath().str()) : names.end();
            // A child that is not loaded, not part of the clone or without a usable new name keeps
            // its old reference, so the copy goes on using the original part.
            if (renamed == names.end())
                continue;
            const std::string& target = renamed->second;
            // With the copy going to /new/asm.prt, a child renamed to /new/b.prt is stored as
            // b.prt, and one renamed to /lib/b.prt with its full path.
            copy.components[i].file =
                nxsim::DirectoryOf(target) == nxsim::DirectoryOf(output) ? nxsim::LeafOf(target) : target;
        }
        std::string error;
        if (!nxsim::WritePartFileAtomic(output, nxsim::FormatPartText(copy), error))
        {
            AddFailure(statuses, inputs, outputs, UF_CLONE_err_write_failed, input, output);
            result = UF_CLONE_err_write_failed;
        }
    }
    if (!clone.logFile.empty())
    {
        // Replaces an existing log. A log that cannot be opened does not change the result.
        if (std::FILE* file = std::fopen(clone.logFile.c_str(), "w"))
        {
            std::fputs(log.c_str(), file);
            std::fclose(file);
        }
    }
    if (failures != nullptr && !statuses.empty())
    {
        const int n = static_cast<int>(statuses.size());
        int error = 0;
        // The arrays stay null when nothing failed. Otherwise they belong to the caller and hold
        // the naming failures first, then the write failures; the strings are duplicated because
        // the local vectors end with this call.
        failures->n_failures = n;
        failures->statuses = static_cast<int*>(UF_allocate_memory(static_cast<unsigned>(n * sizeof(int)), &error));
        failures->input_names =
            static_cast<char**>(UF_allocate_memory(static_cast<unsigned>(n * sizeof(char*)), &error));
        failures->output_names =
            static_cast<char**>(UF_allocate_memory(static_cast<unsigned>(n * sizeof(char*)), &error));
        for (int i = 0; i < n; ++i)
        {
            failures->statuses[i] = statuses[static_cast<std::size_t>(i)];
            failures->input_names[i] = nxsim::UFStrdup(inputs[static_cast<std::size_t>(i)]);
            failures->output_names[i] = nxsim::UFStrdup(outputs[static_cast<std::size_t>(i)]);
        }
    }
    return result;
}
