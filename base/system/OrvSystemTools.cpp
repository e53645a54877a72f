#include "base/system/OrvSystemTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemToolsShared.h"

extern char** environ;

using namespace OrvSystemToolsShared;

// ---------------------------------------------------------------------------
// Numbers and times
// ---------------------------------------------------------------------------

char* OrvSystemTools::Lltoa(int64_t value)
{
    // The same digits printf gives, without parsing a format.
    char* b = NextBuffer();
    *std::to_chars(b, b + kBufferSize - 1, value).ptr = '\0';
    return b;
}

char* OrvSystemTools::Ultoa(uint32_t value)
{
    // The same digits printf gives, without parsing a format.
    char* b = NextBuffer();
    *std::to_chars(b, b + kBufferSize - 1, value).ptr = '\0';
    return b;
}

char* OrvSystemTools::UItoa(uint64_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%" PRIu32, static_cast<uint32_t>(value));
    return b;
}

char* OrvSystemTools::Ltoa(int32_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%" PRId32, value);
    return b;
}

char* OrvSystemTools::Itoa(uint64_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
    return b;
}

static const char* DefaultFtoaFormat()
{
    // Seven decimals, no field width.
    static const std::string format = std::string("%0.") + "7" + "f";
    return format.c_str();
}

// The default form of a whole number (most entries of a placement) is its
// digits and seven zeros; printf's float conversion costs many times more.
// The same holds for the sixteen zeros of "%5.16f" (a text of at least 18
// characters, so the width never pads).
static bool WholeFtoa(double value, char* b, int decimals = 7)
{
    if (!(std::fabs(value) < 1e15) || std::trunc(value) != value)
        return false;
    // The same point as localeconv gives, without copying its whole table.
    const char* point = nl_langinfo(RADIXCHAR);
    if (point == nullptr || std::strlen(point) != 1)
        return false;
    char digits[24];
    int count = 0;
    for (auto n = static_cast<unsigned long long>(std::fabs(value)); count == 0 || n != 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    char* p = b;
    if (std::signbit(value))
        *p++ = '-';
    while (count > 0)
        *p++ = digits[--count];
    *p++ = point[0];
    std::memset(p, '0', static_cast<std::size_t>(decimals));
    p[decimals] = '\0';
    return true;
}

char* OrvSystemTools::Ftoa(double value, const char* format)
{
    char* b = NextBuffer();
    if (format == nullptr && WholeFtoa(value, b))
        return b;
    if (format != nullptr && std::strcmp(format, "%5.16f") == 0 && WholeFtoa(value, b, 16))
        return b;
    std::snprintf(b, kBufferSize, format ? format : DefaultFtoaFormat(), value);
    return b;
}

char* OrvSystemTools::Dtoa(double value, const char* format)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, format ? format : "%12.10f", value);
    return b;
}

static std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string OrvSystemTools::ArrayFtoa(const double* values, int count, const char* format)
{
    std::string text;
    for (int i = 0; values && i < count; ++i)
        text += std::string(" ") + Ftoa(values[i], format);
    return TrimBlanks(text);
}

std::string OrvSystemTools::ArrayDtoa(const double* values, int count, const char* format)
{
    std::string text;
    for (int i = 0; values && i < count; ++i)
        text += std::string(" ") + Dtoa(values[i], format);
    if (!TestSwitchIsSetTo("JIRA-7077"))
        std::replace(text.begin(), text.end(), ',', '.');
    return TrimBlanks(text);
}

std::string OrvSystemTools::MinusCorrection(const std::string& number)
{
    if (number.empty() || number[0] != '-' || number.find_first_of("123456789") != std::string::npos)
        return number;
    return number.substr(number.find_first_not_of('-') == std::string::npos ? number.size()
                                                                            : number.find_first_not_of('-'));
}

int OrvSystemTools::IsAlphaNum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? 1 : 0;
}

int OrvSystemTools::IsInteger(const std::string& text)
{
    if (text.empty())
        return 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (i == 0 && c == '-')
            continue;
        return 0;
    }
    return 1;
}

static std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

char* OrvSystemTools::TimeStamp()
{
    // The classic asctime layout, independent of LC_TIME.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = LocalNow();
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return b;
}

std::string OrvSystemTools::ETimeStamp()
{
    char date[32];
    char time[32];
    Datim(date, time, 1);
    return std::string("[") + time + "]";
}

void OrvSystemTools::Datim(char* date, char* time, int colon)
{
    Datim(date, time, colon, OrvTime(true));
}

void OrvSystemTools::Datim(char* date, char* time, int colon, const OrvTime& at)
{
    const std::time_t seconds = static_cast<std::time_t>(at.GetValue());
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[64];
    // The callers' buffers hold 11 (date) and 9 (time) characters.
    if (date)
    {
        std::snprintf(text, sizeof text, "%4d-%.2d-%.2d", 1900 + tm.tm_year, tm.tm_mon + 1, tm.tm_mday);
        std::memcpy(date, text, 10);
        date[10] = '\0';
    }
    if (time)
    {
        std::snprintf(text, sizeof text, colon ? "%.2d:%.2d:%.2d" : "%.2d-%.2d-%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::memcpy(time, text, 8);
        time[8] = '\0';
    }
}

void OrvSystemTools::CPUTime(char* buffer)
{
    if (!buffer)
        return;
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    // Each time counts only its time of day, as the reports always did.
    const double user = static_cast<double>(usage.ru_utime.tv_sec % 86400) + usage.ru_utime.tv_usec / 1e6;
    const double sys = static_cast<double>(usage.ru_stime.tv_sec % 86400) + usage.ru_stime.tv_usec / 1e6;
    const int total = static_cast<int>(static_cast<float>(user) + static_cast<float>(sys));
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", (total / 3600) % 100, (total % 3600) / 60, total % 60);
    std::memcpy(buffer, text, 8);
    buffer[8] = '\0';
}

void OrvSystemTools::Time(OrvTime& value)
{
    value.SetNow();
}

int OrvSystemTools::TimeDifference(OrvTime start, OrvTime end, OrvTime& result)
{
    result = end - start;
    if (result.GetValue() == 0)
    {
        result.SetValue(1);
        return 1;
    }
    return 0;
}

int OrvSystemTools::ElapsedTime(OrvTime start, OrvTime& result)
{
    return TimeDifference(start, OrvTime(true), result);
}

uint32_t OrvSystemTools::TimeGetTime()
{
    struct timespec ts
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
    return static_cast<uint32_t>(ms);
}

void OrvSystemTools::Sleep(int amount, int milliseconds)
{
    if (amount <= 0)
        return;
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(amount));
    else
        std::this_thread::sleep_for(std::chrono::seconds(amount));
}

OrvSystemTools::Statics& OrvSystemToolsShared::StateOf()
{
    static OrvSystemTools::Statics state;
    return state;
}

namespace
{

std::vector<OrvSystemTools::LocaleSettings>& LocaleStack()
{
    return StateOf().localeStack;
}

std::string LocaleName(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "C";
}
} // namespace

void OrvSystemTools::SetLocaleToEnglish()
{
    LocaleSettings saved{LocaleName(LC_NUMERIC), LocaleName(LC_CTYPE), LocaleName(LC_COLLATE), LocaleName(LC_TIME)};
    LocaleStack().push_back(saved);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_COLLATE, "C");
    std::setlocale(LC_CTYPE, "C");
    std::setlocale(LC_TIME, "C");
}

void OrvSystemTools::ResetLocale()
{
    auto& stack = LocaleStack();
    if (stack.empty())
        return;
    const LocaleSettings saved = stack.back();
    std::setlocale(LC_NUMERIC, saved.numeric.c_str());
    std::setlocale(LC_CTYPE, saved.ctype.c_str());
    std::setlocale(LC_COLLATE, saved.collate.c_str());
    std::setlocale(LC_TIME, saved.time.c_str());
    stack.pop_back();
}

uint64_t OrvSystemTools::GetLocaleStackSize()
{
    return LocaleStack().size();
}

// ---------------------------------------------------------------------------
// Command lines and exit codes
// ---------------------------------------------------------------------------

std::vector<std::string> OrvSystemTools::SplitCommandLine(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    const size_t n = command.size();
    for (size_t i = 0; i < n;)
    {
        const char c = command[i];
        if (c == '\\')
        {
            size_t count = 0;
            while (i < n && command[i] == '\\')
            {
                ++count;
                ++i;
            }
            inWord = true;
            if (i < n && command[i] == '"')
            {
                word.append(count / 2, '\\');
                if (count % 2 == 1)
                {
                    word += '"';
                    ++i;
                }
            }
            else
            {
                word.append(count, '\\');
            }
            continue;
        }
        if (c == '"')
        {
            inWord = true;
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        word += c;
        inWord = true;
        ++i;
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string OrvSystemTools::QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\r\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
        {
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        }
        else
        {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string OrvSystemTools::JoinCommandLine(const std::vector<std::string>& argv)
{
    std::string out;
    for (size_t i = 0; i < argv.size(); ++i)
    {
        if (i)
            out += ' ';
        out += QuoteArgument(argv[i]);
    }
    return out;
}

// The wrapper library holds the one mapping, since it also ends the process on fatal errors.
int OrvSystemTools::ToExitStatus(int returnCode)
{
    return ORVNXSysUtils_ExitStatusOfReturnCode(returnCode);
}

int OrvSystemTools::FromExitStatus(int exitStatus)
{
    return ORVNXSysUtils_ReturnCodeOfExitStatus(exitStatus);
}

// ---------------------------------------------------------------------------
// Environment, paths, libraries, host
// ---------------------------------------------------------------------------

uint32_t OrvSystemTools::GetPID()
{
    return static_cast<uint32_t>(::getpid());
}
uint32_t OrvSystemTools::GetPPID()
{
    return static_cast<uint32_t>(::getppid());
}

int64_t OrvSystemTools::GetHash(const std::string& text)
{
    if (text == "<string with smallest hash>")
        return -999999999999999999LL;
    if (text == "<string with biggest hash>")
        return 999999999999999999LL;
    static const uint32_t weights[10] = {1000000u,  1000000000u, 10u, 100000u, 10000u,
                                         10000000u, 100u,        1u,  1000u,   100000000u};
    const uint32_t n = static_cast<uint32_t>(text.size());
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int32_t c = static_cast<int8_t>(text[i]);
        // 32-bit products with wrap-around belong to the hash.
        const uint32_t v = static_cast<uint32_t>(c) * n;
        const uint32_t p = v * weights[i % 10];
        sum += static_cast<int32_t>(p);
    }
    return sum;
}

std::string OrvSystemTools::GetHashAsStr(const std::string& text)
{
    return std::to_string(GetHash(text));
}

// Paths are written with '/' on this platform; '\' is only read in incoming paths.
char OrvSystemTools::PathDelimChar()
{
    return '/';
}

const std::string& OrvSystemTools::PathDelimStr()
{
    static const std::string delim = "/";
    return delim;
}

std::string OrvSystemTools::TrimPathDelim(const std::string& path)
{
    std::string out = path;
    while (!out.empty() && (out.back() == '/' || out.back() == '\\'))
        out.pop_back();
    return out;
}

std::string OrvSystemTools::CorrectPathDelim(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace
{
// Whether a path is already in the form the normalisation gives: plain
// components (none empty, "." or "..") between single "/", at most one "/"
// at the start and none at the end. Most paths of a run are; they need no
// list of their parts.
bool IsNormalPath(std::string_view path)
{
    if (path.find('\\') != std::string_view::npos)
        return false;
    size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    while (true)
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}
} // namespace

namespace
{
// Whether the unique form of the path is the path itself.
bool IsUniqueAsItIs(const std::string& path)
{
    // Asked for every node name: the switch is read again only after an
    // option may have changed.
    static unsigned omitGeneration = 0;
    static bool omit = false;
    if (omitGeneration != OrvOptionGeneration::Current())
    {
        omit = OrvSystemTools::TestSwitchIsSetTo("OmitGetUniquePath") != 0;
        omitGeneration = OrvOptionGeneration::Current();
    }
    if (omit || path.empty())
        return true;
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
        return false;
    return path.find_first_of("/\\") == std::string::npos || IsNormalPath(path);
}
} // namespace

std::string OrvSystemTools::GetUniquePath(std::string&& path, int shortName)
{
    // Most paths are unique already: a path built for the call is handed back.
    if (IsUniqueAsItIs(path))
        return std::move(path);
    return GetUniquePath(static_cast<const std::string&>(path), shortName);
}

std::string OrvSystemTools::GetUniquePath(const std::string& path, int /*shortName: paths have no short form*/)
{
    if (IsUniqueAsItIs(path))
        return path;
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
        return path.substr(2);

    auto isDelim = [](char c) { return c == '/' || c == '\\'; };
    std::string prefix;
    if (path.size() >= 2 && isDelim(path[0]) && isDelim(path[1]) && (path.size() == 2 || !isDelim(path[2])))
        prefix = "//"; // network path
    else if (isDelim(path[0]))
        prefix = "/";
    const bool rooted = !prefix.empty();

    // The parts point into the path: a scan asks this for every component.
    // There is at most one more part than delimiters: the list grows once.
    std::vector<std::string_view> parts;
    parts.reserve(static_cast<size_t>(std::count_if(path.begin(), path.end(), isDelim)) + 1);
    const std::string_view whole(path);
    for (size_t start = 0; start <= whole.size();)
    {
        size_t end = start;
        while (end < whole.size() && !isDelim(whole[end]))
            ++end;
        const std::string_view part = whole.substr(start, end - start);
        if (part.empty() || part == ".")
        {
        }
        else if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part); // a leading ".." of a relative path stays
            // above the root: dropped
        }
        else
        {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string out = prefix;
    out.reserve(path.size() + 1);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out += '/';
        out += parts[i];
    }
    if (out.empty())
        return ".";
    return out;
}

std::string OrvSystemTools::ReplaceEnvVars(const std::string& input)
{
    std::string text = input;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t open = text.find('%', i);
        if (open == std::string::npos || open + 1 >= text.size())
            break;
        if (text[open + 1] == '%')
        {
            i = open + 2;
            continue;
        }
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = std::getenv(name.c_str());
        if (!value)
        {
            i = close;
            continue;
        }
        const std::string reference = "%" + name + "%";
        const std::string replacement = value;
        // Every further occurrence goes too; the scan continues behind the value.
        text = text.substr(0, open) + replacement + ReplaceAll(text.substr(close + 1), reference, replacement);
        i = open + replacement.size();
    }
    return text;
}

int OrvSystemTools::SetEnvVar(const std::string& name, const std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return 1;
    // An empty value removes the variable, as it always did.
    const int rc = value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    if (rc != 0)
        return 1;
    const char* current = std::getenv(name.c_str());
    if (!current)
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Could not double-check setting of environment variable >" + name +
                                            "< to value >" + value + "<");
        return 1;
    }
    if (value != current)
    {
        OrvHooks::Line(ORV_OUT_WARNING,
                       "Could not verify setting of environment variable >" + name + "< to value >" + value + "<",
                       std::string("Current value is >") + current + "<");
        return 1;
    }
    return 0;
}

std::string OrvSystemTools::GetEnvVar(const std::string& name)
{
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    return value ? value : "";
}

bool OrvSystemTools::IsEnvVarDefined(const std::string& name)
{
    return !name.empty() && std::getenv(name.c_str()) != nullptr;
}

void OrvSystemTools::UnsetEnvVar(const std::string& name)
{
    if (!name.empty() && name.find('=') == std::string::npos)
        ::unsetenv(name.c_str());
}

int OrvSystemTools::PathListContains(const std::string& path, const std::list<std::string>& paths)
{
    for (const std::string& entry : paths)
        if (OrvFileTools::ComparePaths(path, entry) == 0)
            return 1;
    return 0;
}

std::string OrvSystemTools::GetCurrentWorkingDir()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        if (errno != ERANGE)
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

void OrvSystemTools::SetCurrentWorkingDir(const std::string& path)
{
    // Relative paths name other files from here on.
    OrvStatCache::Forget();
    if (::chdir(path.c_str()) != 0)
    {
        // The outcome is not reported; callers test the directory themselves.
    }
}

void* OrvSystemTools::LibLoadExternal(const char* library)
{
    return library ? ::dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void OrvSystemTools::LibFreeExternal(void* module)
{
    if (module)
        ::dlclose(module);
}

void* OrvSystemTools::LibGetFunction(void* module, const char* function)
{
    return module && function ? ::dlsym(module, function) : nullptr;
}

int OrvSystemTools::LibGetErrorMsg(char* buffer, int length)
{
    const char* error = ::dlerror();
    const std::string message = error ? error : "no error message available on Linux";
    const int n = static_cast<int>(message.size());
    if (!buffer || n >= length - 1)
        return 0;
    std::memcpy(buffer, message.c_str(), message.size() + 1);
    return n;
}

std::string OrvSystemTools::GetHostIdAsString()
{
    struct utsname u
    {
    };
    if (::uname(&u) != 0 || u.nodename[0] == '\0')
    {
        OrvHooks::Line(ORV_OUT_DEBUG, "Cannot retrieve host name");
        return "<unknown host>";
    }
    return u.nodename;
}

std::string OrvSystemTools::GetHostName()
{
    char name[513] = {0};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "UnknownHost";
    return name;
}

std::string OrvSystemTools::GetLoginName()
{
    for (const char* var : {"USER", "LOGNAME"})
    {
        const char* value = std::getenv(var);
        if (value && *value)
            return value;
    }
    // A root shell or a service often sets neither variable; the account
    // the run acts as still has a name.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    int result = 0;
    while ((result = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (result == 0 && found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "UNKNOWN_USER";
}

bool OrvSystemTools::AppendRandomTail(std::string& path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return false;
    for (const unsigned char byte : random)
        path += kLetters[byte % (sizeof kLetters - 1)];
    return true;
}

std::string OrvSystemTools::GetLoginNameForFileName()
{
    std::string name = GetLoginName();
    for (char& c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            c = '_';
    }
    if (name.size() > kMaxLoginNameInFileName)
    {
        size_t end = kMaxLoginNameInFileName;
        // Not inside a UTF-8 sequence: a continuation byte is 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return name;
}

// This build runs only on 64-bit Linux.
OrvSystemTools::OSVersion OrvSystemTools::GetWinOS()
{
    return ORV_OS_LINUX64;
}

std::string OrvSystemTools::GetOSName()
{
    struct utsname u
    {
    };
    if (::uname(&u) != 0)
        return "<unknown OS>";
    std::string name = u.sysname;
    if (GetWinOS() == ORV_OS_LINUX64)
        name += " 64bit";
    return name;
}

int OrvSystemTools::IsWinOS64()
{
    return GetWinOS() == ORV_OS_LINUX64 ? 1 : 0;
}
// Every NX this program serves is a 64-bit NX.
int OrvSystemTools::IsNX64()
{
    return 1;
}
int OrvSystemTools::IsAPI64()
{
    return IsNX64();
}

int OrvSystemTools::IsCatia64()
{
    const char* value = std::getenv("CATCommandPath");
    if (!value)
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Cannot determine 32/64bit version of CATIA, assume 32bit",
                       std::string("CATCommandPath") + " is not set");
        return 0;
    }
    const std::string v = value;
    if (!Contains(v, "win_b64"))
        return 0;
    if (Contains(v, "intel_a"))
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Cannot uniquely determine 32/64bit version of CATIA, assume 32bit",
                       std::string("CATCommandPath") + " = >" + v + "<");
        return 0;
    }
    return 1;
}

bool OrvSystemTools::IsSecretName(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL", "KEY"})
        if (Contains(upper, word))
            return true;
    return false;
}

std::vector<std::string> OrvSystemTools::GetEnvVarNames()
{
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e)
    {
        const std::string entry = *e;
        names.push_back(entry.substr(0, entry.find('=')));
    }
    return names;
}

std::string OrvSystemTools::DumpEnvironment()
{
    std::vector<std::string> lines;
    for (char** e = environ; e && *e; ++e)
    {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        if (eq != std::string::npos && IsSecretName(name))
            lines.push_back(name + "=***");
        else
            lines.push_back(entry);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// ---------------------------------------------------------------------------
// Temporary folders and disk space
// ---------------------------------------------------------------------------

int OrvSystemTools::GetOSTempFolder(std::string& folder)
{
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.size() > 1)
        folder = TrimPathDelim(folder);
    if (!OrvFolderTools::CreateDir(folder))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Could not create temp. folder >" + folder +
                           "<. Please check value of TEMP or TMP environment value and access rights.");
        return 0;
    }
    return 1;
}

std::string OrvSystemTools::GetTempFolder(const std::string& prefix, const std::string& base)
{
    std::string folder;
    GetOSTempFolder(folder);
    if (!base.empty() && base != "Not specified")
        folder = base;
    return folder + PathDelimStr() + prefix + "_" + GetLoginNameForFileName() + "_" + Itoa(GetPID());
}

int OrvSystemTools::GetDiskSpace(strucDiskSpaceInformation& info, const std::string& path)
{
    info = strucDiskSpaceInformation();
    if (path.empty())
    {
        OrvHooks::DebugOutput("OrvSystemTools::GetDiskSpace", "Wrong input >" + path + "<");
        return 1;
    }
    return GetDiskSpaceInt(&info, path);
}

int OrvSystemTools::GetDiskSpaceInt(strucDiskSpaceInformation* info, const std::string& drive)
{
    if (!info)
        return 1;
    struct statvfs st
    {
    };
    if (::statvfs(drive.empty() ? "." : drive.c_str(), &st) != 0)
        return 1;
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    info->freeBytesAvailable = static_cast<uint64_t>(st.f_bavail) * unit;
    info->totalBytes = static_cast<uint64_t>(st.f_blocks) * unit;
    info->totalFreeBytes = static_cast<uint64_t>(st.f_bfree) * unit;
    info->freeBytesAvailableText = std::to_string(info->freeBytesAvailable);
    info->totalBytesText = std::to_string(info->totalBytes);
    info->totalFreeBytesText = std::to_string(info->totalFreeBytes);
    return 0;
}

void OrvSystemTools::CheckSpace(uint64_t requiredBytes, const std::string& path, const std::string& purpose)
{
    strucDiskSpaceInformation info;
    if (GetDiskSpace(info, path) != 0)
    {
        OrvHooks::Line(ORV_OUT_INFO, "Failed to check available disk space on [" + path + "]",
                       purpose.empty() ? "" : "Cannot check if enough space is available for " + purpose);
        return;
    }
    const std::string line =
        "Current available disk space on [" + path + "] is >" + GroupDigits(info.freeBytesAvailableText) + "< (Bytes)";
    OrvHooks::Line(ORV_OUT_INFO, line, " ");
    if (info.freeBytesAvailable < requiredBytes)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, line,
                       purpose.empty()
                           ? ""
                           : "This is most likely not sufficient for [" + purpose + "]" + ", which requires about >" +
                                 GroupDigits(std::to_string(requiredBytes)) + "< Bytes");
    }
}

std::string OrvSystemTools::GetAddr(const void* pointer)
{
    if (!pointer)
        return "<NULL>";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    return buffer;
}

void OrvSystemTools::OutDebugString(const char* text)
{
    if (text)
        OrvHooks::TraceLine(text);
}

// ---------------------------------------------------------------------------
// Test switches
// ---------------------------------------------------------------------------

int OrvSystemTools::TestSwitchIsSetTo(std::string_view name)
{
    return OrvHooks::TestSwitchIsSetTo(name) ? 1 : 0;
}

bool OrvSystemTools::ClassIsTraced(const std::string& className)
{
    return TestSwitchIsSetTo(className) != 0 || TestSwitchIsSetTo("ORVQUORDEBUG") != 0;
}

void OrvSystemTools::ResetTestSwitchCache()
{
    OrvHooks::ResetTestSwitchCache();
}

// ---------------------------------------------------------------------------
// Debug aids
// ---------------------------------------------------------------------------

void OrvSystemTools::DebugSleep(int seconds)
{
    if (!TestSwitchIsSetTo("DebugSleep"))
        return;
    OrvHooks::Line(ORV_OUT_INFO, std::string("Falling asleep for ") + Itoa(seconds) + " seconds", "", 1, 1);
    Sleep(seconds, 0);
    OrvHooks::Line(ORV_OUT_INFO, "Waking up :-)", "", 1, 1);
}

void OrvSystemTools::DumpTimeDiff(const OrvTime& start, const std::string& label, int force)
{
    OrvTime diff;
    TimeDifference(start, OrvTime(true), diff);
    const std::string text = "This took the following time (hh:mm:ss) : " + diff.GetDurationString();
    if (label.empty())
        OrvHooks::Line(ORV_OUT_INFO, text, "", 1, force ? 1 : 0);
    else
        OrvHooks::Line(ORV_OUT_INFO, label, text, 1, force ? 1 : 0);
}

void OrvSystemTools::DumpGenAttr(const std::string&, GenAttrBase*, int)
{
    OrvHooks::Abort(std::string("Internal error in ") + "OrvSystemTools::DumpGenAttr" + " --- " + "This is NYI");
}

OrvSystemTools::Statics& OrvSystemTools::State()
{
    return StateOf();
}
