/*
 * Copies an NX assembly into a target directory under new names by driving the UF_CLONE interface.
 * The usual order is root, target directory, map, then Run: SetupRootAndLoad collects the
 * dependencies, CreateDefaultMap proposes names, and SetupMap checks them and copies them into a C
 * array. During the clone NX calls ORVNXAssemblyCloneUserNameFunc for a name, which looks it up in
 * that array. The array, the callback's logs and a copy of the target directory live in one state
 * shared by the whole process, so objects of this class must not be used side by side.
 */
#include "nxwrapper/ORVNXAssemblyClone.h"

#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

// NX's buffer for a file name: 3468 characters and the terminating zero.
const std::size_t kSpecBuffer = 3469;
// Entries and entry size of the caller arrays of CreateDefaultMap.
const std::size_t kMaxMapEntries = 2048;
const std::size_t kMaxMapEntry = 512;

const int kTargetDirMissing = 1040001;
const int kRootSpecEmpty = 1040002;
const int kRootDependenciesEmpty = 1040003;
const int kMapEmpty = 1040004;
const int kTargetDirNotSet = 1040007;
const int kNamingFailures = 1040008;
const int kCloneNotStarted = 1040009;

// The entry and both strings come from UF_allocate_memory, so they have to go back through
// UF_free, not delete.
struct MapEntry
{
    char* source;
    char* target;
};

// The naming map as the callback reads it, and what the callback saw.
struct CloneState
{
    // A slot may be null when its memory could not be allocated, which is why the loops over the
    // array test the entry first.
    MapEntry** mapArray = nullptr;
    int mapCount = 0;
    // Holds the names NX asked for, found or not; Run compares it with the map to list unused
    // definitions.
    std::vector<std::string> logVector;
    // Holds the names for which the map had no entry and a fallback was made.
    std::vector<std::string> errorVector;
    std::string targetDir;
};

// The callback is a plain function and is registered with a null user pointer, so it cannot reach
// an ORVNXAssemblyClone object and finds its data here.
CloneState& State()
{
    static CloneState state;
    return state;
}

// Frees strings, entries and then the array itself. It may be called repeatedly, because pointer
// and count are reset at the end.
void ReleaseMapArray()
{
    CloneState& s = State();
    if (s.mapCount > 0 && s.mapArray)
    {
        for (int i = 0; i < s.mapCount; ++i)
        {
            if (!s.mapArray[i])
                continue;
            UF_free(s.mapArray[i]->source);
            UF_free(s.mapArray[i]->target);
            UF_free(s.mapArray[i]);
        }
        UF_free(s.mapArray);
    }
    s.mapArray = nullptr;
    s.mapCount = 0;
}

std::string WithoutTrailingSeparators(std::string path)
{
    // The size test keeps a lone "/" intact: "/out//" becomes "/out", but "/" stays "/".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// Copies text into a buffer of size bytes; false (and nothing copied) when it does not fit.
bool CopyFitting(const std::string& text, char* buffer, std::size_t size)
{
    // Equality is refused too, since the terminating zero needs a byte: a buffer of 3469 takes at
    // most 3468 characters.
    if (text.size() >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Ends the clone interface on every way out of a run that started it, also when the
// fatal stop after a failed clone returns through the program's callback: the process
// must not stay in the target directory with the callback registered.
class CloneSession
{
public:
    explicit CloneSession(std::string previousDir) : m_previousDir(std::move(previousDir)) {}
    ~CloneSession() { End(); }
    CloneSession(const CloneSession&) = delete;
    CloneSession& operator=(const CloneSession&) = delete;
    // Undoes the setup in a fixed order: end the clone interface, take out the callback, change
    // back the directory. The flag makes a second call do nothing, so Run can call it early and
    // the destructor can follow.
    void End()
    {
        if (m_ended)
            return;
        m_ended = true;
        ORVNX_UF_REPORT("UF_CLONE_terminate()", UF_CLONE_terminate());
        logical removed = 0;
        // The callback is found by its registered name, so this text must match the one used in
        // Run.
        ORVNX_UF_REPORT(
            "UF_CLONE_remove_cvt_callback( UF_CLONE_user_name_convert, "
            "\"ORVNXAssemblyCloneUserNameFunc\", &callback_removed)",
            UF_CLONE_remove_cvt_callback(UF_CLONE_user_name_convert, "ORVNXAssemblyCloneUserNameFunc", &removed));
        if (::chdir(m_previousDir.c_str()) != 0)
            ORVNXSysUtils_LogError("ORVNXAssemblyClone::Run",
                                   "Failed to change back to the working directory >" + m_previousDir + "<");
    }

private:
    std::string m_previousDir;
    bool m_ended = false;
};

} // namespace

// Gives NX the output name for one input name. The buffer is allocated with UF_allocate_memory and
// passes to NX through output. A source in the map gets its mapped target; any other gets a
// fallback path in the target directory and is noted as an error. The return value is 0 in both
// cases.
int ORVNXAssemblyCloneUserNameFunc(int /*kind*/, const char* input, char** output)
{
    const std::string context = "ORVNXAssemblyCloneUserNameFunc";
    CloneState& s = State();
    const std::string in = input ? input : "";
    int error = 0;
    char* buffer = static_cast<char*>(UF_allocate_memory(kSpecBuffer, &error));
    // Starts as an empty string, so a mapped target that does not fit leaves an empty name and not
    // random bytes.
    if (buffer)
        buffer[0] = '\0';
    bool found = false;
    for (int i = 0; i < s.mapCount && s.mapArray; ++i)
    {
        // The comparison is on exact text, so the map must spell a source path just as NX passes
        // it.
        if (s.mapArray[i] && in == s.mapArray[i]->source)
        {
            if (buffer)
                CopyFitting(s.mapArray[i]->target, buffer, kSpecBuffer);
            found = true;
            break;
        }
    }
    if (!found)
    {
        ORVNXSysUtils_LogTrace(context, "No output definition for input specifier found: " + in);
        s.errorVector.push_back(in);
        // For example, with target directory "/out/" and input "/in/axle.prt" a path for
        // "axle.prt" inside "/out" is requested.
        const std::string fallback =
            ORVNXSysUtils_GetUniquePathInDir(WithoutTrailingSeparators(s.targetDir), ORVNXSysUtils_GetFileName(in));
        // A name that does not fit NX's buffer is left empty: NX reports it as a naming failure.
        if (buffer && !CopyFitting(fallback, buffer, kSpecBuffer))
            buffer[0] = '\0';
    }
    s.logVector.push_back(in);
    // With no place to hand the buffer over, it has to be freed here or it would leak.
    if (output)
        *output = buffer;
    else
        UF_free(buffer);
    return 0;
}

ORVNXAssemblyClone::ORVNXAssemblyClone() : mTheRootPart(nullptr) {}

// Opens the part at once and keeps its handle; when Open yields nothing, the handle stays null.
// The path is not stored as the root specification, so Run still needs one of the SetupRoot
// methods.
ORVNXAssemblyClone::ORVNXAssemblyClone(const char* rootFile) : mTheRootPart(nullptr)
{
    if (ORVNXPart* part = ORVNXPart::Open(rootFile, nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1), nullptr,
                                          ORV_NXPART_TYPE_UNDEFINED))
        mTheRootPart = part->GetHandle(0);
}

// Clears the shared state as well, so the map array and the callback logs are gone for the whole
// process once an object dies.
ORVNXAssemblyClone::~ORVNXAssemblyClone()
{
    State().logVector.clear();
    State().errorVector.clear();
    ReleaseMapArray();
}

// Stores just the path. That is enough for Run with a map of the caller's own, whereas
// CreateDefaultMap also needs the dependencies from SetupRootAndLoad.
int ORVNXAssemblyClone::SetupRoot(const std::string& rootSpec)
{
    mTheRootPartSpec = rootSpec;
    return 0;
}

int ORVNXAssemblyClone::SetupRootC(const char* rootSpec)
{
    return SetupRoot(rootSpec ? rootSpec : "");
}

int ORVNXAssemblyClone::SetupRootAndLoad(const std::string& rootSpec)
{
    mTheRootPartSpec = rootSpec;
    // Emptied first so that no dependencies of an earlier root remain in the default map.
    mRootDependencies.clear();
    mRootPartDependencies = ORVNXPartDependencies(rootSpec.c_str());
    // Has to come before Get, which copies the retrieved dependencies into mRootDependencies.
    mRootPartDependencies.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT);
    mRootPartDependencies.Get(mRootDependencies, 1, 1, 1, 1, static_cast<ORV_NXPART_TYPE>(127),
                              static_cast<ORV_NXPART_REF_TYPE>(255));
    return 0;
}

int ORVNXAssemblyClone::SetupTargetDir(const std::string& directory)
{
    const std::string context = "ORVNXAssemblyClone::SetupTargetDir";
    if (ORVNXSysUtils_IsDirectory(directory))
    {
        ORVNXSysUtils_LogTrace(context, "The directory >" + directory + "< exists.");
        mTargetDir = directory;
        // The second copy is for the callback's fallback names. On failure neither copy changes,
        // so an earlier valid directory stays in force.
        State().targetDir = directory;
        return 0;
    }
    ORVNXSysUtils_LogTrace(context, "The directory >" + directory + "< doesn't exist or is a file.");
    return kTargetDirMissing;
}

int ORVNXAssemblyClone::SetupTargetDirC(const char* directory)
{
    return SetupTargetDir(directory ? directory : "");
}

// Proposes the bare file name as target for each dependency, such as "/in/axle.prt" to "axle.prt";
// SetupMap puts the directory in front later. Entries already in the caller's map are kept, as
// emplace does not overwrite.
int ORVNXAssemblyClone::CreateDefaultMap(std::map<std::string, std::string>& sourceTargetMap)
{
    const std::string method = "ORVNXAssemblyClone::CreateDefaultMap";
    if (mTheRootPartSpec.empty())
    {
        ORVNXSysUtils_LogError(method, "RootPartSpec is empty.");
        return kRootSpecEmpty;
    }
    if (mRootDependencies.empty())
    {
        ORVNXSysUtils_LogError(method, "RootDependencies are empty.");
        return kRootDependenciesEmpty;
    }
    int number = 0;
    for (const auto& entry : mRootDependencies)
    {
        const std::string name = ORVNXSysUtils_GetFileName(entry.first);
        sourceTargetMap.emplace(entry.first, name);
        ORVNXSysUtils_LogTrace(method, "srcTgtMap   #" + std::to_string(number++) + "   " + name);
    }
    return 0;
}

// Fills two parallel arrays of caller-owned buffers, each of 512 bytes, and ends both with a null
// pointer. With n entries n + 1 slots are written, and the last one replaces whatever pointer the
// caller had there.
int ORVNXAssemblyClone::CreateDefaultMap(char** sources, char** targets)
{
    std::map<std::string, std::string> map;
    if (const int rc = CreateDefaultMap(map))
        return rc;
    if (map.size() > kMaxMapEntries)
    {
        ORVNXSysUtils_LogError("Size of rename map exceeds maximum size of " + std::to_string(kMaxMapEntries));
        return 210;
    }
    if (!sources || !targets)
        return 210;
    std::size_t index = 0;
    for (const auto& entry : map)
    {
        // When an entry is too long the method stops at once: earlier entries are already copied
        // and no closing null is written, so after a 210 the arrays must not be used.
        if (entry.first.size() >= kMaxMapEntry)
        {
            ORVNXSysUtils_LogError(
                "List entry (src) for rename map exceeds maximum size of " + std::to_string(kMaxMapEntry), entry.first);
            return 210;
        }
        std::memcpy(sources[index], entry.first.c_str(), entry.first.size() + 1);
        if (entry.second.size() >= kMaxMapEntry)
        {
            ORVNXSysUtils_LogError("List entry (target) for rename map exceeds maximum size of " +
                                       std::to_string(kMaxMapEntry),
                                   entry.second);
            return 210;
        }
        std::memcpy(targets[index], entry.second.c_str(), entry.second.size() + 1);
        ++index;
    }
    sources[index] = nullptr;
    targets[index] = nullptr;
    return 0;
}

int ORVNXAssemblyClone::SetupMap(char** sources, char** targets)
{
    std::map<std::string, std::string> map;
    // Stops at the first null in either array, and null arrays give an empty map, which the other
    // overload rejects. If a source occurs twice, its last target counts.
    for (std::size_t i = 0; sources && targets && sources[i] && targets[i]; ++i)
        map[sources[i]] = targets[i];
    return SetupMap(map);
}

// Checks the pairs, completes their targets and builds the C array for the callback. Full paths
// are written back into the caller's map. A refused pair is logged and left out without changing
// the return value, which reports an empty map or failed allocations.
int ORVNXAssemblyClone::SetupMap(std::map<std::string, std::string>& sourceTargetMap)
{
    const std::string method = "ORVNXAssemblyClone::SetupMap";
    // The old array goes first, since the code below starts counting at slot 0 and would otherwise
    // lose the old memory.
    ReleaseMapArray();
    if (sourceTargetMap.empty())
    {
        ORVNXSysUtils_LogError(method, "Source-Target map is empty.");
        return kMapEmpty;
    }
    const std::string targetDir = WithoutTrailingSeparators(mTargetDir);
    for (auto& pair : sourceTargetMap)
    {
        const std::string& source = pair.first;
        std::string& target = pair.second;
        const std::string path = targetDir + ORVNXSysUtils_GetPathSeparator() + target;
        // This is a mere warning; the pair is still taken if it passes the checks below.
        if (path.size() > 255)
            ORVNXSysUtils_LogWarning("Length of target path exceeds critical size of 255 : " + path);
        if (!ORVNXSysUtils_FileExists(source))
        {
            ORVNXSysUtils_LogError(method + " - Source-Target map: SourceFile >" + source + "< doesn't exist.");
            continue;
        }
        // With target directory "/out", "axle.prt" becomes "/out/axle.prt", "/out/axle.prt" stays
        // as it is, and "/tmp/axle.prt" is refused.
        const std::string directory = ORVNXSysUtils_GetDirectory(target);
        const std::string name = ORVNXSysUtils_GetFileName(target);
        // Only the target directory itself is accepted, compared as text without trailing
        // separators: another folder (or one reached through "..") is refused.
        if (directory.empty() && !name.empty())
            target = targetDir + ORVNXSysUtils_GetPathSeparator() + name;
        else if (name.empty() || targetDir.empty() || WithoutTrailingSeparators(directory) != targetDir)
        {
            ORVNXSysUtils_LogError(method, "Invalid, not empty TargetPath specified or TargetFileSpec missing");
            ORVNXSysUtils_LogError(method, target);
            continue;
        }
        // NX's buffers hold 3468 characters: a longer name cannot be handed over whole.
        if (source.size() >= kSpecBuffer || target.size() >= kSpecBuffer)
        {
            ORVNXSysUtils_LogError(method, "Name exceeds maximum size of " + std::to_string(kSpecBuffer - 1) + " : " +
                                               (source.size() >= kSpecBuffer ? source : target));
            continue;
        }
        // A source that is already in the map keeps its first target.
        mCloneNamingMap.emplace(source, target);
    }
    CloneState& s = State();
    int result = 0;
    int error = 0;
    s.mapArray = static_cast<MapEntry**>(
        UF_allocate_memory(static_cast<unsigned>(mCloneNamingMap.size() * sizeof(MapEntry*)), &error));
    // The codes are joined bit by bit, so a nonzero result tells that some allocation failed, not
    // which one.
    result |= error;
    // Returns 1 when the array is missing although no error code came back, so that the caller
    // does not take it for success.
    if (!s.mapArray)
        return result != 0 ? result : 1;
    for (const auto& pair : mCloneNamingMap)
    {
        auto* entry = static_cast<MapEntry*>(UF_allocate_memory(sizeof(MapEntry), &error));
        result |= error;
        // The slot is counted before the entry is tested, so mapCount matches the slots written,
        // including null ones.
        s.mapArray[s.mapCount++] = entry;
        if (!entry)
            continue;
        entry->source = static_cast<char*>(UF_allocate_memory(kSpecBuffer, &error));
        result |= error;
        entry->target = static_cast<char*>(UF_allocate_memory(kSpecBuffer, &error));
        result |= error;
        if (entry->source)
            CopyFitting(pair.first, entry->source, kSpecBuffer);
        if (entry->target)
            CopyFitting(pair.second, entry->target, kSpecBuffer);
        // A half-built entry would let the callback read a null string, so its parts are freed and
        // the slot is set to null, which the readers skip.
        if (!entry->source || !entry->target)
        {
            UF_free(entry->source);
            UF_free(entry->target);
            UF_free(entry);
            s.mapArray[s.mapCount - 1] = nullptr;
        }
    }
    return result;
}

// Frees the array the callback reads, while mCloneNamingMap stays, so AskMapForTarget still
// answers afterwards.
int ORVNXAssemblyClone::ReleaseMap()
{
    ReleaseMapArray();
    return 0;
}

// The caller's buffer must hold at least 3468 bytes. An unknown or null source, or a target that
// does not fit, leaves an empty string; the return value is 0 in these cases too.
int ORVNXAssemblyClone::AskMapForTarget(const char* source, char* target)
{
    if (!target)
        return 0;
    target[0] = '\0';
    auto it = source ? mCloneNamingMap.find(source) : mCloneNamingMap.end();
    if (it != mCloneNamingMap.end())
        CopyFitting(it->second, target, kSpecBuffer - 1);
    return 0;
}

// Performs the clone with the target directory as working directory, then logs what the callback
// saw. Root and map must be set before. Returns 0, the code for naming failures, or an early code
// when the clone was not started.
int ORVNXAssemblyClone::Run(bool dryRun)
{
    const std::string method = "ORVNXAssemblyClone::Run";
    if (mTargetDir.empty())
    {
        ORVNXSysUtils_LogError(method, "TargetDir isn't set.");
        return kTargetDirNotSet;
    }
    // The working directory is read before the change below, as CloneSession needs it to go back.
    std::vector<char> cwd(4096);
    if (!::getcwd(cwd.data(), cwd.size()))
    {
        // Nothing was cloned: the caller must not go on as if it had been.
        ORVNXSysUtils_LogError(method, "Failed to get current working directory.\n");
        return kCloneNotStarted;
    }
    const std::string targetDir = WithoutTrailingSeparators(mTargetDir);
    if (::chdir(targetDir.c_str()) != 0)
        ORVNXSysUtils_LogWarning(method + " : cannot change to the target directory >" + targetDir + "<");
    char unique[64] = "";
    uc4577(unique);
    const std::string cloneLog = targetDir + ORVNXSysUtils_GetPathSeparator() + unique + ".log";
    ORVNXSysUtils_LogTrace(method, "CloneLogFile is:" + cloneLog);
    // Created before the callback is registered, so every exit from here on ends the interface and
    // restores the directory.
    CloneSession session(cwd.data());
    ORVNX_UF_REPORT("UF_CLONE_register_cvt_callback ( UF_CLONE_user_name_convert, ORVNXAssemblyCloneUserNameFunc, "
                    "userNameFunc, gpn, NULL, FALSE )",
                    UF_CLONE_register_cvt_callback(UF_CLONE_user_name_convert, ORVNXAssemblyCloneUserNameFunc,
                                                   "ORVNXAssemblyCloneUserNameFunc", "Generate part names", nullptr,
                                                   0));
    ORVNX_UF_REPORT("UF_CLONE_initialise ( UF_CLONE_clone_operation)", UF_CLONE_initialise(UF_CLONE_clone_operation));
    ORVNX_UF_REPORT("UF_CLONE_set_def_action ( UF_CLONE_clone )", UF_CLONE_set_def_action(UF_CLONE_clone));
    ORVNX_UF_REPORT("UF_CLONE_set_dryrun ( dryrun )", UF_CLONE_set_dryrun(dryRun ? 1 : 0));
    ORVNX_UF_REPORT("UF_CLONE_set_logfile(clone_log)", UF_CLONE_set_logfile(cloneLog.c_str()));
    // This setting makes NX take the output names from the registered callback.
    ORVNX_UF_REPORT("UF_CLONE_set_def_naming( UF_CLONE_user_name )", UF_CLONE_set_def_naming(UF_CLONE_user_name));
    UF_PART_load_status_t loadStatus{};
    ORVNX_UF_REPORT("UF_CLONE_add_assembly ( mTheRootPartSpec.c_str(), &clonePartLoadStatus)",
                    UF_CLONE_add_assembly(mTheRootPartSpec.c_str(), &loadStatus));
    ORVNXError::ReportLoadStatus(&loadStatus);
    UF_CLONE_naming_failures_t failures{};
    ORVNX_UF_REPORT("UF_CLONE_init_naming_failures(&cloneNamingFailures)", UF_CLONE_init_naming_failures(&failures));
    ORVNXSysUtils_LogInfoAlways("Start    the NX assembly clone process");
    const int performed =
        ORVNX_UF_REPORT("UF_CLONE_perform_clone(&cloneNamingFailures)", UF_CLONE_perform_clone(&failures));
    ORVNXSysUtils_FilesChanged();
    // Runs before the test of performed, so the single naming failures are in the log before a
    // possible abort.
    const int result = ReportNamingFailures(&failures);
    if (performed != 0)
    {
        // Must come before the abort: if that ends the process, the destructor of session does not
        // run. If it returns, the rest of the method goes on and the later End does nothing.
        session.End();
        ORVNXSysUtils_Abort("Failure when trying to rename ('clone') the assembly", 272);
    }
    else
        ORVNXSysUtils_LogInfoAlways("Finished the NX assembly clone process");
    CloneState& s = State();
    for (const std::string& entry : s.errorVector)
        ORVNXSysUtils_LogTrace(method, "Mapping definition for >" + entry + "< not found.");
    // Turned into a set because NX may ask for a name more than once. A map source absent from it
    // is reported as unused.
    const std::set<std::string> asked(s.logVector.begin(), s.logVector.end());
    for (int i = 0; i < s.mapCount && s.mapArray; ++i)
    {
        if (s.mapArray[i] && asked.count(s.mapArray[i]->source) == 0)
            ORVNXSysUtils_LogTrace(method, std::string("Unused mapping definition: ") + s.mapArray[i]->source);
    }
    session.End();
    return result;
}

// Logs the failures and frees the arrays inside the structure, so they cannot be read afterwards.
// Returns 0 when the pointer is null or there are no failures.
int ORVNXAssemblyClone::ReportNamingFailures(UF_CLONE_naming_failures_t* failures)
{
    if (!failures || failures->n_failures <= 0)
        return 0;
    ORVNXSysUtils_LogError("Naming failures:");
    for (int i = 0; i < failures->n_failures; ++i)
    {
        char message[UF_FAIL_MESSAGE_BUFSIZE] = "";
        UF_get_fail_message(failures->statuses ? failures->statuses[i] : 0, message);
        char line[512];
        // The snprintf call cuts a line at 511 characters, so very long names appear shortened in
        // the log.
        std::snprintf(line, sizeof line, "%s -> %s   (%s)",
                      failures->input_names && failures->input_names[i] ? failures->input_names[i] : "",
                      failures->output_names && failures->output_names[i] ? failures->output_names[i] : "", message);
        ORVNXSysUtils_LogError(line);
    }
    UF_free(failures->statuses);
    UF_free_string_array(failures->n_failures, failures->input_names);
    UF_free_string_array(failures->n_failures, failures->output_names);
    // The caller still holds the structure, so the freed pointers are cleared to keep them from
    // being used or freed again.
    failures->statuses = nullptr;
    failures->input_names = nullptr;
    failures->output_names = nullptr;
    return kNamingFailures;
}

int ORVNXAssemblyClone::ShowLogMapArray()
{
    CloneState& s = State();
    for (int i = 0; i < s.mapCount && s.mapArray; ++i)
    {
        if (s.mapArray[i])
            ORVNXSysUtils_LogInfo("MapArray " + std::to_string(i) + "   " + s.mapArray[i]->source + "   ---   " +
                                  s.mapArray[i]->target);
    }
    ORVNXSysUtils_LogInfo("LogMapArray : size is " + std::to_string(s.logVector.size()));
    for (const std::string& entry : s.logVector)
        ORVNXSysUtils_LogInfo("LogMapArray    " + entry);
    return 0;
}

// Writes the members and then the shared callback state, with each line indented by the given
// number of blanks; a negative indent counts as zero.
void ORVNXAssemblyClone::Dump(int indent)
{
    const std::string blanks(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    const std::string rule = blanks + std::string(40, '-');
    auto line = [&](const std::string& text) { ORVNXSysUtils_LogInfo(blanks + text); };
    ORVNXSysUtils_LogInfo(rule);
    line("Start    dumping ORVNXAssemblyClone");
    ORVNXSysUtils_LogInfo(rule);
    line("mTheRootPart     = >" + ORVNXSysUtils_PtrToString(mTheRootPart) + "<");
    line("mTargetDir       = >" + mTargetDir + "<");
    line("mTheRootPartSpec = >" + mTheRootPartSpec + "<");
    ORVNXSysUtils_LogInfo(rule);
    line("mRootPartDependencies :");
    mRootPartDependencies.Dump(indent);
    ORVNXSysUtils_LogInfo(rule);
    line("mRootDependencies :");
    for (const auto& entry : mRootDependencies)
        line("mRootDependencies[" + entry.first + "].ReferencingPartName = >" +
             (entry.second ? entry.second->referencingPartName : std::string("NULL")) + "<");
    ORVNXSysUtils_LogInfo(rule);
    line("mCloneNamingMap :");
    for (const auto& entry : mCloneNamingMap)
        line("mCloneNamingMap[" + entry.first + "] = >" + entry.second + "<");
    ORVNXSysUtils_LogInfo(rule);
    line("MapArray :");
    // Without an array this part is skipped. Otherwise ShowLogMapArray also prints the callback
    // log, which then appears a second time in the section below.
    if (State().mapArray)
        ShowLogMapArray();
    ORVNXSysUtils_LogInfo(rule);
    line("cloneCallbackLogVector :");
    for (const std::string& entry : State().logVector)
        line("cloneCallbackLogVector[" + entry + "]");
    ORVNXSysUtils_LogInfo(rule);
    line("cloneCallbackErrorVector :");
    for (const std::string& entry : State().errorVector)
        line("cloneCallbackErrorVector[" + entry + "]");
    ORVNXSysUtils_LogInfo(rule);
    line("Finished dumping ORVNXAssemblyClone");
    ORVNXSysUtils_LogInfo(rule);
}
