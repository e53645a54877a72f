/*
 * Passes calls of the lower layers on to the functions in one process-wide table and gives each
 * empty entry a fallback. The message printers differ only in the arguments they fix and all end
 * in Output, while text for the log file alone goes through its own entry. Options are read as
 * text, and the integer and boolean readers interpret that text. The test switch is answered from
 * a cached copy of the base settings, which has to be reset when those settings change.
 */
#include "base/strings/OrvHooks.h"

#include <cstdlib>
#include <iostream>

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvOptionTable.h"
#include "base/strings/OrvStringTools.h"

namespace
{
OrvHooks::Table& TableOf()
{
    // Built at the first call, so that static initialisers in other files already find a usable
    // table. The reference lets the program fill this very object.
    static OrvHooks::Table table;
    return table;
}

// Without a driver no verbosity is set: debug lines are dropped, every
// other line goes to standard error.
void DefaultOutput(const std::string& text, const std::string& detail, int type, int, int, int, int)
{
    if (type == ORV_OUT_DEBUG)
        return;
    std::cerr << text;
    if (!detail.empty())
        std::cerr << '\n' << detail;
    std::cerr << '\n';
}

// Without an option list every option has the default of the option table,
// in the spelling of the typed accessor (a switch reads "1" or "0").
std::string DefaultOptionText(const std::string& name)
{
    // Collected once, at the first lookup. emplace keeps an existing entry, so for a name found in
    // two tables the one read first wins.
    static const std::map<std::string, std::string> defaults = []
    {
        std::map<std::string, std::string> map;
        for (size_t i = 0; i < OrvOptionTable::SCount; ++i)
            map.emplace(OrvOptionTable::S[i].head.name, OrvOptionTable::S[i].defaultValue);
        for (size_t i = 0; i < OrvOptionTable::MSCount; ++i)
            map.emplace(OrvOptionTable::MS[i].head.name, OrvOptionTable::MS[i].defaultValue);
        for (size_t i = 0; i < OrvOptionTable::ICount; ++i)
            map.emplace(OrvOptionTable::I[i].head.name, std::to_string(OrvOptionTable::I[i].defaultValue));
        for (size_t i = 0; i < OrvOptionTable::RCount; ++i)
            map.emplace(OrvOptionTable::R[i].head.name, std::to_string(OrvOptionTable::R[i].defaultValue));
        for (size_t i = 0; i < OrvOptionTable::ECount; ++i)
            map.emplace(OrvOptionTable::E[i].head.name, OrvOptionTable::E[i].defaultValue);
        for (size_t i = 0; i < OrvOptionTable::BCount; ++i)
            map.emplace(OrvOptionTable::B[i].head.name, OrvOptionTable::B[i].defaultValue ? "1" : "0");
        return map;
    }();
    auto it = defaults.find(name);
    // A name is tried as given and then with "Quorel" in front, so "Delta" also finds
    // "QuorelDelta". An unknown name gives empty text, which OptionInt answers with its fallback
    // and OptionBool with false.
    if (it == defaults.end())
        it = defaults.find("Quorel" + name);
    return it != defaults.end() ? it->second : std::string();
}

void DefaultAbort(int, const std::string& reason, int)
{
    std::cerr << "Abort: " << reason << '\n';
    // The throw keeps the code after an abort from running when no driver is installed. The code
    // and the flag play no part here.
    throw OrvError(reason);
}
} // namespace

OrvHooks::Table& OrvHooks::Installed()
{
    return TableOf();
}

void OrvHooks::Output(const std::string& text, const std::string& detail, int type, int target, int frame, int force,
                      int stamp)
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test before
    // each use of an entry.
    const auto& output = TableOf().output;
    if (output)
        output(text, detail, type, target, frame, force, stamp);
    else
        DefaultOutput(text, detail, type, target, frame, force, stamp);
}

void OrvHooks::Print(const std::string& text, const std::string& detail, int type, int target, int frame, int force,
                     int stamp)
{
    Output(text, detail, type, target, frame, force, stamp);
}

void OrvHooks::Line(int type, const std::string& text, const std::string& detail, int target, int force)
{
    Output(text, detail, type, target, 0, force, 0);
}

void OrvHooks::PrintSevereWarning(const std::string& text, const std::string& detail, int, int target, int frame,
                                  int force, int stamp)
{
    // The caller's type argument has no name and is ignored: the line is a severe warning whatever
    // was passed.
    Output(text, detail, ORV_OUT_SEVERE_WARNING, target, frame, force, stamp);
}

void OrvHooks::PrintMinorWarning(const std::string& text, const std::string& detail, int, int target, int frame,
                                 int force, int stamp)
{
    Output(text, detail, ORV_OUT_MINOR_WARNING, target, frame, force, stamp);
}

void OrvHooks::PrintInfoForced(const std::string& text, const std::string& detail)
{
    // The 1 before the last argument is the force flag, which Print leaves at 0 by default.
    Output(text, detail, ORV_OUT_INFO, 1, 0, 1, 0);
}

void OrvHooks::DebugOutput(const std::string& context, const std::string& text, const std::string& detail, int,
                           int target, int frame, int force, int stamp)
{
    // The bracketed context is filled up to 45 characters, so that the texts of different contexts
    // start in the same column. An empty context adds no padding.
    std::string line = text;
    if (!context.empty())
        line = OrvStringTools::FillUp("[" + context + "] ", 45, false, ' ') + text;
    Output(line, detail, ORV_OUT_DEBUG, target, frame, force, stamp);
}

void OrvHooks::FileLogText(const std::string& text)
{
    // Without a driver there is no log file to write to.
    if (TableOf().fileLog)
        TableOf().fileLog(text, false);
}

void OrvHooks::LogFileLine(const std::string& text)
{
    FileLogText(text + "\n");
}

void OrvHooks::TraceLine(const std::string& text)
{
    // Without a driver there is no log file to write to.
    if (TableOf().fileLog)
        TableOf().fileLog(text + "\n", true);
}

void OrvHooks::Abort(const std::string& reason, int flag)
{
    // An installed abort may return, while DefaultAbort always throws, so a caller must cope with
    // control coming back.
    const auto& abort = TableOf().abort;
    if (abort)
        abort(0, reason, flag);
    else
        DefaultAbort(0, reason, flag);
}

void OrvHooks::AbortWithCode(int code, const std::string& reason, int flag)
{
    const auto& abort = TableOf().abort;
    if (abort)
        abort(code, reason, flag);
    else
        DefaultAbort(code, reason, flag);
}

std::string OrvHooks::InternalError(const char* function, int line, const char* file, const std::string& detail)
{
    // Null pointers are turned into empty text before they are passed on.
    return OrvStringTools::InternalError(function ? function : "", line, file ? file : "", detail);
}

std::string OrvHooks::OptionText(const std::string& name)
{
    // The name resolves to the class's own DefaultOptionText, which forwards to the free function
    // above.
    return TableOf().optionText ? TableOf().optionText(name) : DefaultOptionText(name);
}

bool OrvHooks::OptionIsSet(const std::string& name)
{
    return TableOf().optionIsSet && TableOf().optionIsSet(name);
}

int OrvHooks::OptionInt(const std::string& name, int fallback)
{
    const std::string text = OptionText(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be a number: "25" gives 25, "25s" the fallback. Empty text needs its
    // own test, because strtol then stops at the terminating zero and the last condition alone
    // would accept it as 0.
    if (text.empty() || end == nullptr || *end != '\0')
        return fallback;
    return static_cast<int>(value);
}

bool OrvHooks::OptionBool(const std::string& name)
{
    return IsTrueText(OptionText(name));
}

bool OrvHooks::SetOption(const std::string& name, const std::string& value)
{
    const bool accepted = TableOf().setOption && TableOf().setOption(name, value);
    // Noted even when the value was refused or no setter is installed.
    OrvOptionGeneration::Note();
    return accepted;
}

void OrvHooks::ReplaceOptionValues(const std::string& text, const std::string& replacement)
{
    // Without an option list there is nothing to rewrite.
    if (TableOf().replaceOptionValues)
        TableOf().replaceOptionValues(text, replacement);
    OrvOptionGeneration::Note();
}

namespace
{
// Valid only while gSwitchState is not -1.
std::string gSwitchText;
int gSwitchState = -1; // -1 unread, 0 empty, 1 holds text

// Apart from the question so that it stays a few instructions long.
[[gnu::noinline]] void ReadSwitchText()
{
    // A copy, so a later OrvBaseSettings::Set does not reach it without a reset.
    gSwitchText = OrvBaseSettings::Current().testSwitch;
    gSwitchState = gSwitchText.empty() ? 0 : 1;
}

[[gnu::noinline]] bool SwitchTextHolds(std::string_view word)
{
    // A plain substring search, not a comparison of words: a text with "KeepEverything" also
    // answers yes to "Keep". New switch names should therefore not be part of one another.
    return std::string_view(gSwitchText).find(word) != std::string_view::npos;
}
} // namespace

// With the default text ">void<" of 6 characters, a question for "KeepEverything" with its 14 ends
// at the length test. An empty word counts as set whenever the text is not empty.
bool OrvHooks::TestSwitchIsSetTo(std::string_view word)
{
    if (gSwitchState == -1)
        ReadSwitchText();
    // Asked hundreds of thousands of times a run, nearly always for a name
    // longer than the whole text: answered then without a search.
    if (gSwitchState == 0 || word.size() > gSwitchText.size())
        return false;
    return SwitchTextHolds(word);
}

void OrvHooks::ResetTestSwitchCache()
{
    // Has to run after the base settings receive another test switch, or the old text keeps
    // answering. The text itself is read again at the next question.
    gSwitchState = -1;
    OrvOptionGeneration::Note();
}

std::string OrvHooks::DefaultOptionText(const std::string& name)
{
    // The leading "::" selects the free function; without it this method would call itself without
    // end.
    return ::DefaultOptionText(name);
}

std::string OrvHooks::GetWorkingDir(int trailingDelimiter)
{
    const std::string dir = TableOf().workingDir ? TableOf().workingDir() : std::string();
    // Unset, the delimiter alone would turn relative names into names in
    // the file system's root.
    if (dir.empty())
        return dir;
    // "/tmp/run" becomes "/tmp/run/" when the delimiter is asked for. A caller passing 0 adds its
    // own, and only if the folder is not empty, as the tachometer log does.
    return trailingDelimiter != 0 ? dir + "/" : dir;
}

int OrvHooks::GetCustMode()
{
    return TableOf().custMode ? TableOf().custMode() : 0;
}

bool OrvHooks::IsForwardActive()
{
    // The test is negated, unlike in the neighbouring queries: an empty entry means yes here.
    return !TableOf().forwardActive || TableOf().forwardActive();
}

bool OrvHooks::IsReverseActive()
{
    return TableOf().reverseActive && TableOf().reverseActive();
}

bool OrvHooks::IsAtHome()
{
    return TableOf().atHome && TableOf().atHome();
}

int64_t OrvHooks::GetMaxMemoryUsage()
{
    // -1 stands for an unknown peak and cannot be confused with a count of kilobytes.
    return TableOf().maxMemoryUsage ? TableOf().maxMemoryUsage() : -1;
}

void OrvHooks::SetMaxMemoryUsage(int64_t kilobytes)
{
    // Without a driver nobody reports the peak.
    if (TableOf().setMaxMemoryUsage)
        TableOf().setMaxMemoryUsage(kilobytes);
}

void OrvHooks::TaskList(int ownOnly)
{
    // Without a driver there is no process list to report.
    if (TableOf().taskList)
        TableOf().taskList(ownOnly);
}

void OrvHooks::StackTrace()
{
    // Without a driver there is no stack report.
    if (TableOf().stackTrace)
        TableOf().stackTrace();
}

void OrvHooks::NXSystemLog(bool echo)
{
    // Without the NX tools there is no NX system log.
    if (TableOf().nxSystemLog)
        TableOf().nxSystemLog(echo);
}

std::vector<std::string> OrvHooks::ToleratedFiles()
{
    return TableOf().toleratedFiles ? TableOf().toleratedFiles() : std::vector<std::string>();
}

bool OrvHooks::FileNodeHasMarker(const std::string& fileName, const std::string& marker)
{
    return TableOf().fileNodeHasMarker && TableOf().fileNodeHasMarker(fileName, marker);
}

bool OrvHooks::RunAfterLineAction(const std::string& word)
{
    const auto& actions = TableOf().afterLineActions;
    const auto it = actions.find(word);
    // A word may be listed with an empty function, which counts as not installed. The lookup is
    // exact, case included.
    if (it == actions.end() || !it->second)
        return false;
    it->second();
    return true;
}

bool OrvHooks::IsTrueText(const std::string& value)
{
    // Only these spellings count as true. All other text, the empty text of an unknown option
    // included, is false.
    return value == "1" || value == "Yes" || value == "yes" || value == "YES" || value == "true" || value == "True" ||
           value == "On" || value == "on";
}
