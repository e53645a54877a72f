#pragma once
// State of the stand-in that is not NX's public face: the fault script, the
// clock, the system log, UF's own state and the reset used by tests.

#include <map>
#include <string>
#include <vector>

#include <unordered_map>

#include "nxsim/uf.h"

namespace NXOpen
{
class TaggedObject;
}

namespace nxsim
{

// The state of one UF_CLONE operation (between UF_CLONE_initialise and UF_CLONE_terminate).
typedef int (*CloneNameCallback)(int kind, const char* input, char** output);
struct CloneState
{
    CloneNameCallback callback = nullptr;
    std::string callbackName;
    bool initialised = false;
    bool dryRun = false;
    int naming = 0;
    std::string logFile;
    std::vector<std::string> parts; // full paths of the parts added, root first
};

struct Fault
{
    std::string pattern; // part file name glob, "*" for any
    std::string kind;
    std::vector<std::string> args;
    int remaining = -1; // -1: every time
    long calls = 0;     // "file-call-fails": the file calls counted so far
};

class Simulator
{
public:
    static Simulator& Get();
    // Drops the session, the UF state, the fault script and re-reads NXSIM_FAULTS and NXSIM_TIME.
    static void Reset();

    // The first active fault of this kind for the file name (its leaf is matched); null when none.
    // A fault with a count is used up by this call.
    // True when a fault is scripted at all; callers that build the kind
    // text per call ask this first.
    bool HasFaults() const { return !m_faults.empty(); }
    const Fault* Take(const std::string& kind, const std::string& fileName = "*");
    // The same for a fault of one object of the file: a fault whose second argument is
    // set holds only for the object of that name.
    const Fault* TakeFor(const std::string& kind, const std::string& fileName, const std::string& object);
    bool Has(const std::string& kind, const std::string& fileName = "*");
    // Under "<glob> file-call-fails <n>" the n-th call (open, read, mkstemp, write, fchmod,
    // fsync, close, rename) on the files the glob matches fails with EIO, as on a full or
    // lost disk; it says so on standard error, so a sweep from outside knows it was reached.
    bool FileCallFails(const char* call, const std::string& fileName);
    // Under "<glob> <kind> <n>" (a "...-after" kind): counts this call of the file and answers
    // true from the (n+1)-th on, so a state can change between two checks of one run.
    bool CallsPast(const std::string& kind, const std::string& fileName);
    void AddFault(const std::string& line);
    void LoadFaultFile(const std::string& path);

    long long Now() const;
    void SetTime(long long seconds);

    // UF state.
    bool ufInitialized = false;
    std::vector<std::string> syslog;
    // Made in the temporary folder when UF starts.
    std::string syslogFileName;
    bool ownSyslog = false;
    // Removes the system log file the session made itself.
    void DropOwnSyslog();
    std::map<int, std::string> failMessages;
    UF_ASSEM_options_t assemOptions{};
    std::vector<std::string> searchDirectories;
    std::vector<bool> searchSubDirs;
    int loadMethodInterpartData = 0;
    int updateFailOption = UF_MODL_UPDATE_NO_OPTION;
    int dynamicUpdate = UF_MODL_DYNAMIC_UPDATE_CONTINUOUS;
    int partNameStyle = 0;
    int shareGeometries = 0;
    std::map<std::string, int> options;
    long long allocations = 0;
    tag_t nextTag = 1;
    std::unordered_map<tag_t, NXOpen::TaggedObject*> objects;
    unsigned long long uidCounter = 0;
    CloneState clone;
    unsigned long long uniqueNameCounter = 0;

private:
    Simulator();
    std::vector<Fault> m_faults;
    long long m_fixedTime = -1;
};

// Splits a fault-script line into words; double quotes group words, "\" escapes.
std::vector<std::string> SplitWords(const std::string& line);
// Glob match with "*" and "?", case ignored (part file names are matched as NX on Windows does).
bool GlobMatch(const std::string& pattern, const std::string& text);
// Allocates UF memory (counted, freed with UF_free).
char* UFStrdup(const std::string& text);

} // namespace nxsim
