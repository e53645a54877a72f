/*
 * Holds the process-wide state behind the simulated NX: session ownership, the fault script, the
 * clock and UF memory. Script lines are split by SplitWords and become faults in AddFault; calls
 * elsewhere then ask Take, TakeFor, FileCallFails or CallsPast whether to misbehave. The queries
 * change counters, so how often and in what order they are asked matters. Reset returns everything
 * to the state the environment variables describe.
 */
#include "nxsim/Simulator.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "nxsim/Session.h"

namespace NXOpen
{
// Owns the one session; Simulator::Reset drops it.
struct SessionHolder
{
    static std::unique_ptr<Session>& Instance()
    {
        static std::unique_ptr<Session> session;
        return session;
    }
    // Creates the session on first demand, and again on the first demand after a reset.
    static Session* GetOrCreate()
    {
        std::unique_ptr<Session>& s = Instance();
        if (!s)
        {
            s.reset(new Session());
        }
        return s.get();
    }
};

Session* Session::GetSession()
{
    // Asked before the holder, so a refused call neither creates a session nor drops an existing
    // one.
    if (nxsim::Simulator::Get().Take("no-session") != nullptr)
    {
        return nullptr;
    }
    return SessionHolder::GetOrCreate();
}
} // namespace NXOpen

namespace nxsim
{

Simulator::Simulator()
{
    assemOptions.load_options = 2;
    assemOptions.update = 1;
    assemOptions.emphasize = 1;
    assemOptions.failure_action = 1;
    assemOptions.maintain_work_part = 1;
    assemOptions.load_latest = 0;
    assemOptions.load_components = 1;
    assemOptions.load_fully = 1;
    assemOptions.use_lightweight_representations = 0;
    assemOptions.load_substitution = 0;
    assemOptions.apply_to_all_levels = 0;
    assemOptions.load_wave_data = 0;
    assemOptions.load_wave_parents = 0;
    assemOptions.regen_pfm_option = 0;
    // Filled before the fault script is read, because a "uf-message" line there may replace a
    // text.
    failMessages = {
        {UF_err_file_not_found, "Failed to find file using current search options"},
        {UF_err_invalid_part_file, "File is not a valid part file"},
        {UF_err_part_version_newer, "Part version is newer than the current release"},
        {UF_err_file_access_denied, "No read access to the file"},
        {UF_err_file_is_directory, "File is a directory, not a part file"},
        {UF_err_file_is_empty, "File is empty, not a valid part file"},
        {UF_err_save_failed, "Part could not be saved"},
        {UF_err_attribute_locked, "Attribute is locked"},
        {UF_err_attribute_not_found, "Attribute not found"},
        {UF_err_locking_disabled, "Attribute locking is disabled for this NX session"},
        {UF_err_bad_parameter, "The second parameter passed in was invalid."},
        {UF_err_not_initialized, "UF is not initialized"},
        {905001, "No clone operation is in progress"},
        {905002, "No assembly was added to the clone operation"},
        {905003, "The output file already exists"},
        {905004, "No name was given for the output part"},
        {905005, "The output part could not be written"},
    };
    const char* faults = std::getenv("NXSIM_FAULTS");
    if (faults != nullptr && *faults != '\0')
    {
        LoadFaultFile(faults);
    }
    const char* time = std::getenv("NXSIM_TIME");
    if (time != nullptr && *time != '\0')
    {
        m_fixedTime = std::atoll(time);
    }
}

// The constructor must not call Get(), directly or through a helper, since the static is still
// being initialised then. As the instance is never deleted, destructors running at process exit
// can still use it.
Simulator& Simulator::Get()
{
    static Simulator* instance = new Simulator(); // lives until the process ends
    return *instance;
}

void Simulator::Reset()
{
    // The session goes first, while the state it was built on is still there. The log file has to
    // go before the assignment, which overwrites its name and the flag that says who made it.
    NXOpen::SessionHolder::Instance().reset();
    Simulator& s = Get();
    s.DropOwnSyslog();
    s = Simulator();
}

void Simulator::DropOwnSyslog()
{
    // A log file the session did not make is left on disk. Clearing the flag makes a second call
    // do nothing.
    if (ownSyslog)
    {
        ::unlink(syslogFileName.c_str());
    }
    ownSyslog = false;
}

// Asks without using up a count, unlike Take.
bool Simulator::Has(const std::string& kind, const std::string& fileName)
{
    for (const Fault& f : m_faults)
    {
        if (f.kind == kind && f.remaining != 0 && (f.pattern == "*" || GlobMatch(f.pattern, fileName)))
        {
            return true;
        }
    }
    return false;
}

const Fault* Simulator::Take(const std::string& kind, const std::string& fileName)
{
    return TakeFor(kind, fileName, std::string());
}

// The first match in script order wins, and used-up faults are passed over, so two lines of one
// kind can act one after the other. The result points into m_faults: read it before AddFault or
// Reset changes that list.
const Fault* Simulator::TakeFor(const std::string& kind, const std::string& fileName, const std::string& object)
{
    // Asked at nearly every call into the stand-in; most runs script no fault.
    if (m_faults.empty())
    {
        return nullptr;
    }
    std::string leaf = fileName;
    std::size_t slash = leaf.find_last_of("/\\");
    if (slash != std::string::npos)
    {
        leaf = leaf.substr(slash + 1);
    }
    for (Fault& f : m_faults)
    {
        if (f.kind != kind || f.remaining == 0)
        {
            continue;
        }
        if (f.pattern != "*" && !GlobMatch(f.pattern, leaf))
        {
            continue;
        }
        // A fault that names an object as its second argument holds for that object only.
        if (!object.empty() && f.args.size() > 1 && f.args[1] != object)
        {
            continue;
        }
        // With "times=2" the count goes 2, 1, 0 and the third call finds nothing; the default -1
        // is never lowered and so lasts.
        if (f.remaining > 0)
        {
            --f.remaining;
        }
        return &f;
    }
    return nullptr;
}

bool Simulator::FileCallFails(const char* call, const std::string& fileName)
{
    if (m_faults.empty())
    {
        return false;
    }
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string leaf = fileName.substr(fileName.find_last_of("/\\") + 1);
    for (Fault& f : m_faults)
    {
        if (f.kind != "file-call-fails" || f.args.empty() || (f.pattern != "*" && !GlobMatch(f.pattern, leaf)))
        {
            continue;
        }
        // Equality makes just the n-th call fail: with 3, calls 1 and 2 pass, call 3 fails and
        // call 4 passes again.
        if (++f.calls == std::atol(f.args[0].c_str()))
        {
            std::fprintf(stderr, "NXSIM_FILE_CALL: call %ld (%s %s) fails\n", f.calls, call, leaf.c_str());
            errno = EIO;
            return true;
        }
    }
    return false;
}

bool Simulator::CallsPast(const std::string& kind, const std::string& fileName)
{
    std::string leaf = fileName.substr(fileName.find_last_of("/\\") + 1);
    bool past = false;
    for (Fault& f : m_faults)
    {
        if (f.kind != kind || f.args.empty() || (f.pattern != "*" && !GlobMatch(f.pattern, leaf)))
        {
            continue;
        }
        // The increment stands left of the || so that a fault is counted even when an earlier one
        // already answered true. With 2, calls 1 and 2 give false and calls from 3 on give true.
        past = ++f.calls > std::atol(f.args[0].c_str()) || past;
    }
    return past;
}

void Simulator::AddFault(const std::string& line)
{
    std::vector<std::string> words = SplitWords(line);
    // Blank lines, comments and lines without a kind are ignored silently.
    if (words.size() < 2 || words[0].empty() || words[0][0] == '#')
    {
        return;
    }
    Fault fault;
    fault.pattern = words[0];
    fault.kind = words[1];
    for (std::size_t i = 2; i < words.size(); ++i)
    {
        // The count may stand anywhere after the kind and does not shift the argument positions:
        // "*.prt attr-set-throws times=1 Text" has "Text" as args[0].
        if (words[i].compare(0, 6, "times=") == 0)
        {
            fault.remaining = std::atoi(words[i].c_str() + 6);
        }
        else
        {
            fault.args.push_back(words[i]);
        }
    }
    // Takes effect at once and is not stored as a fault, so its file pattern plays no part.
    if (fault.kind == "uf-message" && fault.args.size() >= 2)
    {
        failMessages[std::atoi(fault.args[0].c_str())] = fault.args[1];
        return;
    }
    m_faults.push_back(fault);
}

void Simulator::LoadFaultFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        // Script files with Windows line ends would otherwise carry the '\r' into their last word.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        AddFault(line);
    }
}

long long Simulator::Now() const
{
    // Zero is a valid fixed time; a negative one means the real clock, so SetTime(-1) lets time
    // run again.
    return m_fixedTime >= 0 ? m_fixedTime : static_cast<long long>(std::time(nullptr));
}

void Simulator::SetTime(long long seconds)
{
    m_fixedTime = seconds;
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        char c = line[i];
        // Works inside quotes too; a backslash that ends the line has nothing to escape and is
        // kept as a character.
        if (c == '\\' && i + 1 < line.size())
        {
            word += line[++i];
            inWord = true;
        }
        else if (c == '"')
        {
            quoted = !quoted;
            // Marks a word even if nothing follows, so that "" gives an empty argument instead of
            // vanishing.
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            if (inWord)
            {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
    {
        words.push_back(word);
    }
    return words;
}

namespace
{
// Folds ASCII letters alone, independent of the locale.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool GlobMatch(const std::string& pattern, const std::string& text)
{
    // Iterative glob with backtracking to the last "*".
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(text[t])))
        {
            ++p;
            ++t;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            // The star first stands for no characters; mark remembers where its text begins.
            star = p++;
            mark = t;
        }
        else if (star != std::string::npos)
        {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "*.prt" on "a.prt", '.' fails against 'a', mark moves to 1, and the rest then
            // matches.
            p = star + 1;
            t = ++mark;
        }
        else
        {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may be stars alone, each matching
    // nothing.
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

// Copies by length and adds the terminator itself. The memory comes from malloc, so it must not be
// released with delete.
char* UFStrdup(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = '\0';
    ++Simulator::Get().allocations;
    return copy;
}

} // namespace nxsim
