#include "options/OrvOptionListImpl.h"
#include "base/system/OrvFilePort.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/log/OrvLog.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/strings/OrvUnicode.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvLogFileStream.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSignalNote.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"
#include "options/OrvBaseSettingsPush.h"
#include "options/OrvOptError.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListData.h"
#include "options/OrvOptionS.h"
#include "options/OrvOutputFiles.h"

namespace
{

const std::string kPrefix = "Quorel";
// The prefix of the variable that overrides an option.
const std::string kVariablePrefix = "QUOREL_";
// The prefixes of the variables the program reads: QUOREL_ for the options
// and its own, DRAVONEL_ for the cheat sheets.
constexpr std::string_view kVariablePrefixes[] = {"QUOREL_", "DRAVONEL_"};
// The variables with those prefixes that the program reads for itself: the
// cheat sheets, the environment dump of the start (main) and the caller's
// GLIBC_TUNABLES that the restart on a huge-page heap carries.
const std::string_view kOwnVariables[] = {"QUOREL_CHEAT_SHEET",   "QUOREL_CHEAT_SHEET_REVERSE",
                                          "QUOREL_DUMP_ENV",      OrvMemoryPort::kSavedTunablesName,
                                          "DRAVONEL_CHEAT_SHEET", "DRAVONEL_CHEAT_SHEET_REVERSE"};

void Warning(const std::string& message)
{
    OrvQuorel::Output(message, "", ORV_OUT_WARNING);
}

// The file name without folder and extension.
std::string NameWithoutExtension(const std::string& path)
{
    std::string name = OrvFileTools::StripPath(path);
    return OrvFileTools::RemoveExtension(name);
}

bool IsSecretName(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL", "KEY"})
        if (upper.find(word) != std::string::npos)
            return true;
    return false;
}

// A line about the option words goes to the console and into the log file;
// one written before the log file opens waits for it in the held log.
void WordLine(const std::string& line)
{
    *smpConsoleLog << OrvLogAlways << line << std::endl;
    if (smpFileLog->GetStream() != nullptr && smpFileLog->GetStream() != smpConsoleLog->GetStream())
        *smpFileLog << OrvLogAlways << line << std::endl;
}

// Editors on Windows save option files with a byte-order mark, or in
// UTF-16; read byte by byte, such a file's first line or every line would
// be no option word and be skipped silently.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsUtf16OrBinary(std::string_view text)
{
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || text.find('\0') != std::string_view::npos;
}

// An editor that ends lines with a carriage return alone makes the whole
// file one line, whose first option would take every later line as its
// value. A carriage return that begins a line (LF CR line ends) stays a
// character of that line, which is named as a line not read.
bool EndsLinesWithCarriageReturn(std::string_view text)
{
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at > 0 && text[at - 1] != '\n' && at + 1 < text.size() && text[at + 1] != '\n')
            return true;
    return false;
}

// Where the name of an option word begins: behind its hyphen, or behind an
// en dash (byte 0x96 or its UTF-8 form), which ProcessWord warns about and
// reads; 0 for a text that is no option word.
size_t OptionNameStart(std::string_view text)
{
    if (text.starts_with('-') || text.starts_with('\x96'))
        return 1;
    if (text.starts_with("\xE2\x80\x93"))
        return 3;
    return 0;
}

bool StartsOptionWord(std::string_view text)
{
    return OptionNameStart(text) != 0;
}

// Blanks and tabs before an option word or an environment word ($NAME=value)
// are indentation, not part of it.
void CutIndentation(std::string& line)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == 0 || start == std::string::npos)
        return;
    const std::string_view rest = std::string_view(line).substr(start);
    if (StartsOptionWord(rest) || rest.starts_with('$'))
        line.erase(0, start);
}

// The lines of an option file or cheat sheet as ProcessWord takes them: a
// byte-order mark, the carriage return of a CR LF line end, trailing blanks
// and indentation cut. A line counts whole, however long: a cut value would
// be another value.
std::vector<std::string> OptionLinesOf(std::string_view text)
{
    if (text.starts_with(kUtf8ByteOrderMark))
        text.remove_prefix(kUtf8ByteOrderMark.size());
    std::vector<std::string> lines;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t last = line.find_last_not_of(' ');
        line.erase(last == std::string::npos ? 0 : last + 1);
        CutIndentation(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Visible(std::string_view text)
{
    return OrvStringTools::Visible(text);
}

bool IsNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The line that names a word meant as an option word that does not begin
// with the hyphen: what it begins with instead, after blanks and tabs.
std::string NoHyphenLine(const std::string& word)
{
    const std::string shown = "@@ INFO    : Option >>" + Visible(word) + "<< ";
    const size_t first = word.find_first_not_of(" \t");
    if (first == std::string::npos || IsNameCharacter(word[first]) || word[first] == '-')
        return shown + "does not begin with the hyphen - (ASCII 45), ignored";
    char32_t codePoint = 0;
    const int length = std::max(OrvUnicode::ReadUTF8(word, first, codePoint), 1);
    return shown + "begins with >" + Visible(std::string_view(word).substr(first, static_cast<size_t>(length))) +
           "< instead of the hyphen - (ASCII 45), ignored";
}

bool IsDelim(char c)
{
    return c == '/' || c == '\\';
}

bool IsReadableFile(const std::string& path)
{
    return OrvFileTools::FileExists(path) != 0 && OrvFolderTools::IsDir(path) == 0;
}

// A word that names a file, as an option file is named ("site.opt",
// "@site.opt", in quotes): as given, or beside the file it stands in.
bool NamesFile(const std::string& word, const std::string& besideFolder)
{
    std::string path = OrvStringTools::Trim(word, "\"", 0);
    if (path.starts_with('@'))
        path.erase(0, 1);
    if (path.empty())
        return false;
    if (IsReadableFile(path))
        return true;
    return !besideFolder.empty() && !IsDelim(path[0]) && IsReadableFile(besideFolder + "/" + path);
}

// The place of a word (" (line 3 of option file >site.opt<)") goes at the end
// of a message's first line, the line a reader sees first.
std::string WithPlace(const std::string& message, const std::string& place)
{
    if (place.empty())
        return message;
    const size_t end = message.find('\n');
    if (end == std::string::npos)
        return message + place;
    return message.substr(0, end) + place + message.substr(end);
}

// Position of the last path delimiter, npos when there is none.
size_t LastDelim(const std::string& path)
{
    return path.find_last_of("/\\");
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    return OrvFileTools::IsSameFile(a, b);
}

struct OutFormatRow
{
    const char* format;
    uint32_t bit;
    const char* suffix;
};

constexpr OutFormatRow kOutFormats[] = {
    {"STEP-AP214", 0x8, "stp"}, {"CATIA", 0x2, "CATProduct"}, {"JT", 0x80, "jt"},       {"PLMXML", 0x200, "plmxml"},
    {"QLN", 0x4000, "qln"},     {"NX", 0x8000, "prt"},        {"CREO", 0x10000, "asm"}, {"SW", 0x20000, "sldasm"},
};

struct InFormatRow
{
    int importType;
    uint32_t bit;
};

constexpr InFormatRow kInFormats[] = {
    {1, 0x80000},   {3, 0x100000}, {4, 0x20000},    {7, 0x400000},   {8, 0x800000},
    {9, 0x2000000}, {13, 0x40000}, {14, 0x1000000}, {17, 0x4000000},
};

struct SuffixRow
{
    const char* format;
    std::vector<const char*> extensions;
    const char* suffix;
    bool replaceDots;
};

const SuffixRow kSuffixes[] = {
    {"VRML", {"wrl"}, ".wrl", false},
    {"STEP-AP214", {"stp", "step"}, ".stp", false},
    {"STEP-AP203", {"stp", "step"}, ".stp", false},
    {"VDAFS", {"vda"}, ".vda", false},
    {"OpenInventor", {"iv"}, ".iv", false},
    {"JT", {"jt"}, ".jt", false},
    {"PLMXML", {"plmxml"}, ".plmxml", false},
    {"QLN", {"qln"}, ".qln", false},
    {"BIF", {"bif"}, ".bif", false},
    {"STL", {"stl"}, ".stl", false},
    {"TN", {"tnx"}, ".tnx", false},
    {"classmate", {"xml"}, ".xml", false},
    {"KBL", {"xml", "kbl"}, ".xml", false},
    {"CATIA", {"CATPart", "CATProduct"}, "", true},
};

// The log streams live until the process ends: the logs keep pointing at them.
OrvLogFileStream*& LogFileStream()
{
    static OrvLogFileStream* stream = nullptr;
    return stream;
}

OrvLogFileStream*& CompressedLogStream()
{
    static OrvLogFileStream* stream = nullptr;
    return stream;
}

OrvTime& RunStartTime()
{
    static OrvTime start(true);
    return start;
}

void DateAndTime(std::string& date, std::string& time)
{
    char dateText[16] = {0};
    char timeText[16] = {0};
    OrvSystemTools::Datim(dateText, timeText, 1);
    date = dateText;
    time = timeText;
}

std::string Trimmed(const std::string& text)
{
    return OrvStringTools::Trim(text, " ", 0);
}

} // namespace

// ---------------------------------------------------------------- list core

OrvOptionListImpl::OrvOptionListImpl()
{
    mOptionIterator = mOptionMap.end();
    OrvOptionListData data(this);
    data.LoadAll();
    mMaxGroup = 0;
    for (const auto& entry : mOptionMap)
        mMaxGroup = std::max(mMaxGroup, entry.second->GetGroup());
    mInFileCount = 0;
    mInFileMustExist = true;
}

OrvOptionListImpl::~OrvOptionListImpl()
{
    for (auto& entry : mOptionMap)
        delete entry.second;
    mOptionMap.clear();
}

OrvOption* OrvOptionListImpl::GetOption(const std::string& name)
{
    auto found = mOptionMap.find(name);
    if (found != mOptionMap.end())
        return found->second;
    if (!OrvStringTools::StartsWith(name, kPrefix, true))
        return static_cast<OrvOptionListItf*>(this)->GetOption(kPrefix + name);
    Warning("Neither option [" + name + "] nor option [" + name.substr(kPrefix.size()) + "]  does exist!");
    return nullptr;
}

bool OrvOptionListImpl::HasOption(const std::string& name)
{
    return mOptionMap.count(name) != 0;
}

OrvOption* OrvOptionListImpl::FindOption(const std::string& name)
{
    const auto found = mOptionMap.find(name);
    return found != mOptionMap.end() ? found->second : nullptr;
}

void OrvOptionListImpl::InsertOption(const std::string& name, OrvOption* option)
{
    mOptionMap[name] = option;
    // A name that was missing read as its table default until now. Only the
    // installed list is read: one being built changes nothing yet.
    OrvOptionGeneration::Note();
    if (OrvOptionList::Peek() == this)
        OrvBaseSettingsPush::OptionChanged(name);
}

OrvOption* OrvOptionListImpl::GetFirstOption()
{
    mOptionIterator = mOptionMap.begin();
    return mOptionIterator == mOptionMap.end() ? nullptr : mOptionIterator->second;
}

OrvOption* OrvOptionListImpl::GetNextOption()
{
    if (mOptionIterator == mOptionMap.end())
        return nullptr;
    ++mOptionIterator;
    return mOptionIterator == mOptionMap.end() ? nullptr : mOptionIterator->second;
}

bool OrvOptionListImpl::SwitchOption(const std::string& name, const std::string& value)
{
    OrvOption* option = static_cast<OrvOptionListItf*>(this)->GetOption(name);
    if (option == nullptr)
        return false;
    return option->SwitchValue(value);
}

void OrvOptionListImpl::ReplaceOptionValues(const std::string& find, const std::string& replacement)
{
    // An empty text to find would match everywhere; there is nothing sensible to replace.
    if (find.empty())
        return;
    for (auto& entry : mOptionMap)
    {
        OrvOption* option = entry.second;
        if (option->GetType() != OrvOption::TYPE_STRING)
            continue;
        std::string value = option->GetValue();
        if (OrvStringTools::Contains(value, find))
            option->SwitchValue(OrvStringTools::ReplaceSubString(value, find, replacement));
    }
}

void OrvOptionListImpl::SwitchBackToDefaults()
{
    for (auto& entry : mOptionMap)
    {
        try
        {
            entry.second->SwitchBack();
        }
        catch (const OrvOptError& error)
        {
            *smpFileLog << OrvLogError << error.GetMessage() << std::endl;
            *smpConsoleLog << OrvLogError << error.GetMessage() << std::endl;
        }
    }
}

std::string OrvOptionListImpl::GetStringOf(const std::string& name)
{
    OrvOption* option = static_cast<OrvOptionListItf*>(this)->GetOption(name);
    return option == nullptr ? std::string() : option->GetValue();
}

// ------------------------------------------------- command line and files

void OrvOptionListImpl::ProcessCmdLine(int argc, char* const* argv)
{
    mInFileErrorText = "InFile option error:\n";
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] == nullptr)
            continue;
        if (argv[i][0] == '-')
        {
            ProcessWord(argv[i], 0);
        }
        else if (i == 1)
        {
            WordLine("@@ INFO    : Processing option file: " + Visible(argv[i]));
            std::string file = argv[i];
            ProcessOptFile(file, 0);
        }
        else
        {
            // Not read, but said: "site.opt" or "QuorelQlnExport=Yes" looks
            // like a setting, and the run would go on without it.
            WordLine(UnreadWordLine(argv[i]));
        }
    }
    // Environment overrides come last, over every word. A piece of a run
    // takes none: the option file its parent wrote holds their effect
    // already, and read again they would send it to the caller's input and
    // log instead of its own.
    const auto* level =
        dynamic_cast<OrvOptionI*>(static_cast<OrvOptionListItf*>(this)->GetOption("QuorelSubProcLevel"));
    if (level != nullptr && level->GetIntValue() > 0)
        return;
    ApplyVariables();
    mVariablesApplied = true;
    NameUnknownVariables();
}

// Each option takes the value of its variable. The lines are written once
// all are taken: the direction they give chooses the cheat sheet, and a
// variable's line does not claim a value the sheet's lock replaces.
void OrvOptionListImpl::ApplyVariables()
{
    struct Taken
    {
        std::string name;
        std::string variable;
        std::string value;
        std::string refusal;
        bool switched = false;
    };
    std::vector<Taken> taken;
    std::vector<std::string> names;
    for (const auto& entry : mOptionMap)
        names.push_back(entry.first);
    for (const std::string& name : names)
    {
        const std::string variable = kVariablePrefix + name;
        const char* value = getenv(variable.c_str());
        if (value == nullptr)
            continue;
        Taken& one = taken.emplace_back(Taken{name, variable, value, std::string()});
        OrvOption* option = static_cast<OrvOptionListItf*>(this)->GetOption(name);
        if (option == nullptr)
            continue;
        const int type = option->GetType();
        if (type < OrvOption::TYPE_BOOL || type > OrvOption::TYPE_COLOR)
            continue;
        one.switched = true;
        one.refusal = RefusalOf(*option, value);
        if (one.refusal.empty() && !option->SwitchValueAccepted(value))
            one.refusal = RefusalText(*option, value);
        if (one.refusal.empty() && !option->IsLocked())
            mGivenBy[name] = {option->GetValue(), "by Envvar >" + Visible(variable) + "<"};
        if (name == "QuorelGenericTestSwitch")
            OrvSystemTools::ResetTestSwitchCache();
    }
    if (taken.empty())
        return;
    std::string sheet;
    const std::map<std::string, SheetLock> locks = LocksOfCheatSheet(sheet);
    for (const Taken& one : taken)
    {
        const auto lock = locks.find(one.name);
        if (lock != locks.end() && !OrvStringTools::EqualsIgnoreCase(lock->second.value, one.value))
            Warning("Envvar >" + one.variable + "< is set, but the Quorel option >" + one.name +
                    "< is locked to value >" + Visible(lock->second.value) + "< by line " +
                    std::to_string(lock->second.line) + " of cheat sheet >" + Visible(sheet) + "<, its value >" +
                    Visible(one.value) + "< is not used");
        else
            Warning("Envvar >" + one.variable + "< is set, reset the Quorel option >" + one.name + "< to value >" +
                    Visible(one.value) + "<");
        if (!one.switched)
            OrvQuorel::PrintSevereWarning("Cannot perform the optval switch for " + one.name);
        else if (!one.refusal.empty())
            RefuseValue(one.refusal);
    }
}

// The options that the run's cheat sheet locks, each with the first line
// that sets it and its value, read ahead of the sheet itself; none where no
// sheet is named or it cannot be read (reading it later stops the run).
std::map<std::string, OrvOptionListImpl::SheetLock> OrvOptionListImpl::LocksOfCheatSheet(std::string& path)
{
    std::map<std::string, SheetLock> locks;
    const bool reverse = OrvOptionList::ReadsReverseCheatSheet(OrvOptionList::AsksForReverse());
    path = OrvOptionList::GetCheatSheetFile(reverse);
    std::string text;
    std::string reason;
    if (path.empty() || !OrvFilePort::ReadRegularFile(path, text, reason) || IsUtf16OrBinary(text))
        return locks;
    int32_t number = 0;
    for (const std::string& line : OptionLinesOf(text))
    {
        ++number;
        const size_t nameStart = OptionNameStart(line);
        const size_t equal = line.find('=');
        if (nameStart == 0 || equal == std::string::npos || equal < nameStart)
            continue;
        if (const OrvOption* option = MatchWordName(line.substr(nameStart, equal - nameStart)))
            locks.try_emplace(option->GetName(), SheetLock{number, WordValue(line.substr(equal + 1))});
    }
    return locks;
}

// The variable's name is "QUOREL_" and the option's name exactly: one that
// is near it ("QUOREL_QlnExport", "quorel_QuorelQlnExport") sets nothing,
// and the run would go on with the default. Each variable whose name begins
// with a prefix the program reads, in any case, and that it does not read is
// named, with the variable that was meant.
void OrvOptionListImpl::NameUnknownVariables()
{
    std::vector<std::string> unknown;
    for (const std::string& name : OrvSystemTools::GetEnvVarNames())
    {
        const bool prefixed =
            std::ranges::any_of(kVariablePrefixes, [&name](std::string_view prefix)
                                { return OrvStringTools::StartsWith(name, std::string(prefix), false); });
        if (!prefixed || std::ranges::find(kOwnVariables, name) != std::end(kOwnVariables))
            continue;
        if (name.starts_with(kVariablePrefix) && mOptionMap.count(name.substr(kVariablePrefix.size())) != 0)
            continue;
        unknown.push_back(name);
    }
    std::ranges::sort(unknown);
    for (const std::string& name : unknown)
    {
        const std::string rest = name.substr(name.find('_') + 1);
        std::string meant;
        // A variable is a setting: its name is read as a word's name before '='.
        if (const OrvOption* option = rest.empty() ? nullptr : NamedOption(rest + "="))
            meant = " (the option " + option->GetName() + " is set by " + kVariablePrefix + option->GetName() + ")";
        for (std::string_view own : kOwnVariables)
            if (OrvStringTools::EqualsIgnoreCase(name, std::string(own)))
                meant = " (the program reads " + std::string(own) + ")";
        WordLine("@@ INFO    : Envvar >" + Visible(name) + "< names no option, ignored" + meant);
    }
}

void OrvOptionListImpl::ProcessOptFile(std::string& fileName, int lock)
{
    ReadOptionLines(fileName, lock, "option file", fileName);
}

void OrvOptionListImpl::ProcessCheatSheet(std::string& fileName, const std::string& variable)
{
    ReadOptionLines(fileName, 1, "cheat sheet", fileName + " (named by " + variable + ")");
}

// What the file is to the user ("option file", "cheat sheet") and how a
// refusal of the whole file names it.
void OrvOptionListImpl::ReadOptionLines(const std::string& fileName, int lock, const std::string& kind,
                                        const std::string& named)
{
    mWordCount = 0;
    std::string text;
    std::string reason;
    // Read whole and checked first: a folder opens as a stream whose first
    // read throws, and a missing cheat sheet would go unnoticed.
    if (!OrvFilePort::ReadRegularFile(fileName, text, reason))
    {
        if (OrvFileTools::FileExists(fileName) == 0)
            throw OrvOptError(kind + " cannot be read: " + Visible(named) + ", execution stopped !");
        throw OrvOptError(kind + " cannot be read: " + Visible(named) + ", " + reason + ", execution stopped !");
    }
    if (IsUtf16OrBinary(text))
        throw OrvOptError(kind + " cannot be read: " + Visible(named) +
                          " is written in UTF-16 or holds NUL bytes, save it as UTF-8, execution stopped !");
    if (EndsLinesWithCarriageReturn(text))
        throw OrvOptError(kind + " cannot be read: " + Visible(named) +
                          " ends its lines with a carriage return alone, save it with LF or CR LF line ends, "
                          "execution stopped !");
    // A refused value or an unread line names the file and line it stands in.
    struct PlaceGuard
    {
        OrvOptionListImpl& list;
        ~PlaceGuard()
        {
            list.mWordPlace.clear();
            list.mWordFile.clear();
            list.mWordFolder.clear();
            list.mWordLine = 0;
        }
    } guard{*this};
    mWordFile = " of " + kind + " >" + Visible(fileName) + "<";
    mWordFolder = OrvFileTools::GetDirPath(fileName);
    mWordLine = 0;
    for (const std::string& line : OptionLinesOf(text))
    {
        ++mWordLine;
        mWordPlace = " (line " + std::to_string(mWordLine) + mWordFile + ")";
        const std::string unread = UnreadLineText(line);
        if (!unread.empty())
            WordLine(unread + mWordPlace);
        ProcessWord(line.c_str(), lock);
    }
}

// A word that a lock keeps from its option; the line that locked it, when a
// file's line did.
std::string OrvOptionListImpl::LockedLine(const std::string& word, const OrvOption& option) const
{
    std::string by;
    if (const auto found = mLockedBy.find(option.GetName()); found != mLockedBy.end())
        by = " by line " + std::to_string(found->second.line) +
             (found->second.file == mWordFile ? "" : found->second.file);
    return "@@ INFO    : Option >>" + Visible(word) + "<< ignored, " + option.GetName() + " is locked" + by +
           mWordPlace;
}

// The option a word's name sets: its name, the name with the prefix, or its
// short name, without regard to case; the first in the list's order wins.
OrvOption* OrvOptionListImpl::MatchWordName(const std::string& name)
{
    for (const auto& entry : mOptionMap)
    {
        OrvOption* candidate = entry.second;
        const std::string& optionName = entry.first;
        if (OrvStringTools::EqualsIgnoreCase(name, optionName) ||
            OrvStringTools::EqualsIgnoreCase(kPrefix + name, optionName) ||
            OrvStringTools::EqualsIgnoreCase(name, candidate->GetShortName()))
            return candidate;
    }
    return nullptr;
}

// The option whose name a text holds, whatever stands around it: a word of
// the text (its letters and digits between other characters) that is an
// option's name in any case, or that is read as one (without the prefix, a
// short name) where '=' follows it.
OrvOption* OrvOptionListImpl::NamedOption(std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        if (!IsNameCharacter(text[at]))
        {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && IsNameCharacter(text[end]))
            ++end;
        const std::string word(text.substr(at, end - at));
        const size_t next = text.find_first_not_of(" \t", end);
        const bool setting = next != std::string_view::npos && text[next] == '=';
        at = end;
        if (std::isdigit(static_cast<unsigned char>(word[0])) != 0)
            continue;
        if (setting)
        {
            if (OrvOption* option = MatchWordName(word))
                return option;
            continue;
        }
        for (const auto& entry : mOptionMap)
            if (OrvStringTools::EqualsIgnoreCase(word, entry.first))
                return entry.second;
    }
    return nullptr;
}

std::string OrvOptionListImpl::UnreadWordLine(const std::string& word)
{
    if (word.starts_with('$'))
        return "@@ INFO    : Word >>" + Visible(word) + "<< ignored, a $NAME=value word is read in option files only";
    if (NamesFile(word, std::string()))
        return "@@ INFO    : Option file >>" + Visible(word) +
               "<< ignored, only the first word may name an option file";
    if (NamedOption(word) != nullptr || word.find('=') != std::string::npos)
        return NoHyphenLine(word);
    return "@@ INFO    : Word >>" + Visible(word) + "<< is no option word (-Name=Value), ignored";
}

// An option-file line that is no word of its own but holds an option's name
// (whatever stands before it: another dash, a mark that does not show,
// quotes, "export QUOREL_") or names a file. Any other such line is a comment.
std::string OrvOptionListImpl::UnreadLineText(const std::string& line)
{
    if (line.starts_with('$'))
        return VariableOnlyText(line);
    if (line.empty() || StartsOptionWord(line))
        return std::string();
    if (NamesFile(line, mWordFolder))
        return "@@ INFO    : Option file >>" + Visible(line) +
               "<< ignored, only the first word of the command line may name an option file";
    if (NamedOption(line) != nullptr)
        return NoHyphenLine(line);
    return std::string();
}

// A $NAME=value line whose variable holds an option's name sets that
// option only where it is the option's QUOREL_ variable and the options
// take their variables after the line (the option file of the command line).
std::string OrvOptionListImpl::VariableOnlyText(const std::string& line)
{
    const std::string name = line.substr(1, line.find('=') - 1);
    const OrvOption* option = NamedOption(name + "=");
    if (option == nullptr || (name == kVariablePrefix + option->GetName() && !mVariablesApplied))
        return std::string();
    return "@@ INFO    : Word >>" + Visible(line) + "<< sets the variable >" + Visible(name) +
           "< only, not the option " + option->GetName() + " (-" + option->GetName() + "=...)";
}

// The value of an option word as the option takes it: %NAME% references
// replaced, the quotes around it removed.
std::string OrvOptionListImpl::WordValue(const std::string& text)
{
    return OrvStringTools::Trim(OrvSystemTools::ReplaceEnvVars(text), "\"", 0);
}

int OrvOptionListImpl::ProcessWord(const char* word, int lock)
{
    ++mWordCount;
    int result = 0;
    std::string text = word == nullptr ? std::string() : std::string(word);

    if (!text.empty() && text[0] == '$')
    {
        std::vector<std::string> tokens = OrvStringTools::TokenizeToVector(text.substr(1), "=", 0);
        if (tokens.size() == 2)
        {
            const std::string& name = tokens[0];
            const std::string shown = IsSecretName(name) ? std::string("***") : Visible(tokens[1]);
            if (OrvSystemTools::SetEnvVar(name, tokens[1]) != 0)
                Warning("Could not (re)set environment variable >" + Visible(name) + "< to value >" + shown + "<");
            else
                OrvQuorel::PrintMinorWarning("(Re)Setting environment variable >" + Visible(name) + "< to value >" +
                                             shown + "<");
        }
        else
        {
            Warning("Unexpected syntax for envvar option line >" + Visible(text) + "<");
        }
        OrvSystemTools::ResetTestSwitchCache();
        return 0;
    }

    const size_t nameStart = OptionNameStart(text);
    if (nameStart != 0 && text[0] != '-')
        WordLine("@@ WARNING : Suspicious leading character for option >" + Visible(text) +
                 "<, please use it with the standard hyphen - (ASCII 45)");
    if (nameStart == 0)
    {
        OrvSystemTools::ResetTestSwitchCache();
        return 0;
    }

    size_t equal = text.find('=');
    if (equal == std::string::npos)
    {
        // Still ignored, but said: "-QuorelQlnExport Yes" looks like a setting.
        WordLine("@@ INFO    : Option >>" + Visible(text) + "<< has no '=', ignored" + mWordPlace);
        return 0;
    }
    std::string name = equal > nameStart ? text.substr(nameStart, equal - nameStart) : std::string();

    OrvOption* option = MatchWordName(name);
    if (option == nullptr)
    {
        // A name that holds an option's name beside what is none
        // ("-QuorelQlnExport<U+200B>=Yes") names the option meant.
        std::string meant;
        if (const OrvOption* named = NamedOption(std::string_view(text).substr(nameStart, equal + 1 - nameStart)))
            meant = " (the option " + named->GetName() + " is set by -" + named->GetName() + "=...)";
        WordLine("@@ INFO    : Option >>" + Visible(text) + "<< unknown" + meant + mWordPlace);
        OrvSystemTools::ResetTestSwitchCache();
        return result;
    }
    result = 1;

    // Said, not only traced: of a cheat sheet that gives an option twice, the
    // first line holds and the second would look as if it did.
    if (option->IsLocked())
        WordLine(LockedLine(text, *option));
    const bool wasLocked = option->IsLocked();
    const std::string value = WordValue(text.substr(equal + 1));
    const std::string refusal = RefusalOf(*option, value);
    bool accepted = false;
    if (!refusal.empty())
        RefuseValue(WithPlace(refusal, mWordPlace));
    else if (!option->SetBaseValue(value))
        RefuseValue(WithPlace(RefusalText(*option, value), mWordPlace));
    else
        accepted = true;
    if (lock != 0 && !option->IsLocked())
    {
        option->Lock();
        if (mWordLine > 0)
            mLockedBy[option->GetName()] = {mWordFile, mWordLine};
    }
    if (accepted && !wasLocked)
        NoteGivenValue(text, *option, lock);

    if (option->GetName() == "InFile")
    {
        std::string current = option->GetValue();
        mInFileErrorText += Visible(current) + " (Line: " + std::to_string(mWordCount) + ")\n";
        ++mInFileCount;
        // A trailing delimiter is cut; the root "/" stays.
        if (current.size() > 1 && IsDelim(current.back()))
            option->SetBaseValue(current.substr(0, current.size() - 1));
    }
    if (mInFileCount > 1)
    {
        // No message box in a batch run: the report goes to the console and the log.
        OrvSystemTools::ShowMessageEx(mInFileErrorText);
        OrvSystemTools::ResetTestSwitchCache();
        throw OrvOptError("Option >> InFile << was set twice!");
    }
    OrvSystemTools::ResetTestSwitchCache();
    return result;
}

// A value the user gave an option is kept with where it came from; a lock
// that replaces it says so, with both values and both places: the run uses
// the sheet's value where the user's words gave another.
void OrvOptionListImpl::NoteGivenValue(const std::string& word, const OrvOption& option, int lock)
{
    const std::string& name = option.GetName();
    if (lock == 0)
    {
        mGivenBy[name] = {option.GetValue(),
                          mWordLine > 0 ? "by line " + std::to_string(mWordLine) + mWordFile : "on the command line"};
        return;
    }
    const auto given = mGivenBy.find(name);
    if (given == mGivenBy.end() || given->second.value == option.GetValue())
        return;
    WordLine("@@ INFO    : Option >>" + Visible(word) + "<< locks " + name + " to >" + Visible(option.GetValue()) +
             "<, the value >" + Visible(given->second.value) + "< given " + given->second.where + " is not used" +
             mWordPlace);
}

// A list option refuses an unknown word by ending the run at once; given in
// the user's words, the refusal is reported like every other.
std::string OrvOptionListImpl::RefusalOf(const OrvOption& option, const std::string& value)
{
    const auto* list = dynamic_cast<const OrvOptionE*>(&option);
    if (list == nullptr || option.IsLocked() || list->IsValidValue(value))
        return std::string();
    return list->UnknownValueText(value);
}

std::string OrvOptionListImpl::RefusalText(const OrvOption& option, const std::string& value)
{
    return "Error while processing option >>" + option.GetName() + "<<, value >" + Visible(value) +
           "< refused (valid values: " + option.GetValidValuesText() + ")";
}

// Running on with the previous value would do something else than asked
// (a refused "-QuorelQlnExport=Ja" would delete master data): the run stops
// before it writes anything, once its log file can tell why.
void OrvOptionListImpl::RefuseValue(const std::string& refusal)
{
    mRefusedValues.push_back(refusal);
    if (!smpFileLog->IsHolding())
        StopOnRefusedValues();
    else
        WordLine(refusal);
}

void OrvOptionListImpl::StopOnRefusedValues()
{
    if (mRefusedValues.empty())
        return;
    std::string message;
    for (const std::string& refusal : mRefusedValues)
        message += (message.empty() ? "" : "\n") + refusal;
    mRefusedValues.clear();
    OrvQuorel::AbortWithCode(280, message, 1);
}

// ------------------------------------------------------------------ checks

void OrvOptionListImpl::SetInFileMustExist(bool mustExist)
{
    mInFileMustExist = mustExist;
}

void OrvOptionListImpl::SetInputFormatByImport(int importType)
{
    for (const InFormatRow& row : kInFormats)
        if (row.importType == importType)
            mInputMask = row.bit;
}

int OrvOptionListImpl::CutTrailingPathDelim(std::string& path)
{
    if (path.empty() || !IsDelim(path.back()))
        return 1;
    if (path.size() == 1)
        return 0; // the root stays
    path.pop_back();
    return 1;
}

std::string OrvOptionListImpl::AdjustFileSuffix(const std::string& format, const std::string& file)
{
    std::string result = file;
    size_t dot = file.rfind('.');
    if (dot != std::string::npos)
    {
        std::string extension = file.substr(dot + 1);
        bool recognised = false;
        for (const SuffixRow& row : kSuffixes)
            for (const char* known : row.extensions)
                recognised = recognised || extension == known;
        if (recognised)
            result = file.substr(0, dot);
    }
    for (const SuffixRow& row : kSuffixes)
    {
        if (format != row.format)
            continue;
        if (row.replaceDots)
            OrvFileTools::ReplaceDotsInFileName(result);
        else
            result += row.suffix;
        break;
    }
    return result;
}

void OrvOptionListImpl::CheckLogFileOption(int mode)
{
    if (mode != 0)
        return;
    OrvOptionListItf* self = this;
    OrvOption* logOption = self->GetOption("LogFile");
    std::string in = GetStringOf("InFile");
    std::string log = logOption->GetValue();
    if (log.empty())
    {
        // Only a reverse run reads a folder: a forward input that is one
        // gets its log beside it, as a missing input does.
        const bool scanned = (GetStringOf("QuorelReverse") == "Yes" || GetStringOf("QuorelScanDisallowed") == "Only") &&
                             OrvFolderTools::IsDir(in) != 0;
        std::string beside = in;
        CutTrailingPathDelim(beside);
        log = scanned ? in + "/" + "result.log" : beside + ".result.log";
        logOption->SetValue(log);
    }
    int d = CutTrailingPathDelim(log);
    if ((OrvFolderTools::IsDir(log) != 0))
    {
        log = log + (d == 1 ? "/" : "") + NameWithoutExtension(in) + ".log";
        logOption->SetValue(log);
    }
    // Creating the log empties it: no output the options name may replace
    // a file the run reads.
    OrvOutputFiles::CheckAtStart(*this, log);
    // The log is emptied here (it must exist and be empty afterwards), but
    // never when it is the input file.
    bool created = false;
    if (!IsSameFile(log, in))
    {
        std::ofstream probe;
        created = OrvFilePort::OpenNoFollow(probe, log, std::ios::trunc);
    }
    if (!created)
    {
        std::string dashes(65, '-');
        std::cout << "\n"
                  << dashes << "\nLogFile cannot be created: " << Visible(log) << ", redirecting output to stderr.\n"
                  << dashes << "\n"
                  << std::endl;
    }
}

void OrvOptionListImpl::PerformChecks(int mode)
{
    for (const char* special : {"QuorelCompareDSIDOfFile1", "OpenLastFileOf", "DiffLastFileOf", "MergeTZRMsgFile"})
        if (!GetStringOf(special).empty())
            return;
    mOutputMask = 0xFFFFFFFFu;

    OrvOptionListItf* self = this;
    OrvOption* inOption = self->GetOption("InFile");
    OrvOption* outFormatOption = self->GetOption("OutFormat");
    OrvOption* outOption = self->GetOption("OutFile");
    OrvOption* logOption = self->GetOption("LogFile");
    bool scanOnly = GetStringOf("QuorelScanDisallowed") == "Only";

    // A refused value, not its consequence (an option left unset), is the reason to name.
    const auto fail = [this](const std::string& reason)
    {
        StopOnRefusedValues();
        throw OrvOptError(reason);
    };
    if (!inOption->IsSet())
        fail("Input file not specified, execution stopped !");
    if (!outFormatOption->IsSet() && !scanOnly)
        fail("output format not specified, execution stopped !");

    inOption->SetValue(OrvSystemTools::CorrectPathDelim(inOption->GetValue()));
    if (logOption->IsSet())
        logOption->SetValue(OrvSystemTools::CorrectPathDelim(logOption->GetValue()));
    if (outOption->IsSet())
        outOption->SetValue(OrvSystemTools::CorrectPathDelim(outOption->GetValue()));

    CheckLogFileOption(mode);

    std::string in = inOption->GetValue();
    if (mInFileMustExist && mode == 0)
    {
        if ((OrvFolderTools::IsDir(in) != 0))
            OrvQuorel::DebugOutput("", "Infile seems to be a directory : " + in);
        else if (OrvFileTools::FileExists(in) == 0)
            OrvQuorel::DebugOutput("", "Infile does not (yet?) exist : " + in);
    }

    std::string fmt = outFormatOption->GetValue();
    std::string sfx;
    for (const OutFormatRow& row : kOutFormats)
    {
        if (fmt == row.format)
        {
            mOutputMask = row.bit;
            sfx = row.suffix;
        }
    }

    for (const auto& entry : mOptionMap)
    {
        OrvOption* option = entry.second;
        if (scanOnly && (entry.first == "OutFile" || entry.first == "OutFormat"))
            continue;
        if (!option->IsOptional() && !option->IsSet() && (option->GetMask() & mOutputMask) != 0)
            fail("Required option >>" + option->GetName() + "<< is missing");
    }

    std::string out;
    if (outOption->IsSet() && !outOption->GetValue().empty())
    {
        out = outOption->GetValue();
        int d = CutTrailingPathDelim(out);
        if ((OrvFolderTools::IsDir(out) != 0))
            out = out + (d == 1 ? "/" : "") + NameWithoutExtension(in);
        out = AdjustFileSuffix(fmt, out);
    }
    else if ((OrvFolderTools::IsDir(in) != 0))
    {
        out = OrvSystemTools::GetUniquePath(in + "/" + "artificial." + sfx);
    }
    else
    {
        size_t dot = in.rfind('.');
        size_t sep = LastDelim(in);
        if (dot == std::string::npos || (sep != std::string::npos && sep > dot))
            out = fmt == "CATIA" ? in : in + "." + sfx;
        else
            out = fmt == "CATIA" ? in.substr(0, dot) : in.substr(0, dot + 1) + sfx;
    }

    bool patch = false;
    if (auto* patchOption = dynamic_cast<OrvOptionB*>(self->GetOption("QuorelPatchQlnFile")))
        patch = patchOption->GetBoolValue();
    // Different spellings of one path (relative, "./", "..", links) are the same file.
    if (!patch && IsSameFile(out, in))
    {
        throw OrvOptError("OutFile " + Visible(out) +
                          " would overwrite the input file, execution stopped ! Please specify -OutFile to solve "
                          "this issue.");
    }
    if (!patch && fmt != "CATIA" && (mode != 1 || GetStringOf("SubordinateOutFormat") != "None"))
    {
        if (!OrvFileTools::CanCreateFile(out))
            throw OrvOptError("OutFile cannot be created: " + Visible(out) + ", execution stopped!");
    }
    outOption->SetValue(out);
}

void OrvOptionListImpl::SwitchOutFormats(std::string& format, std::string& exportFormat, std::string& preFormat)
{
    std::string main = GetStringOf("OutFormat");
    std::string sub = GetStringOf("SubordinateOutFormat");
    format = main;
    exportFormat = main;
    preFormat.clear();
    if (main != "PLMXML" && main != "JT" && main != "CATIA" && main != "STEP-AP214")
        return;
    bool knownSub = sub == "STEP-AP214" || sub == "CATIA" || sub == "JT" || sub == "None" || sub == "Not specified";
    if ((main == "PLMXML" && sub == "STEP-AP214") || (main == "JT" && (sub == "CATIA" || sub == "STEP-AP214")) ||
        (main == "CATIA" && (sub == "JT" || sub == "STEP-AP214")) || !knownSub)
    {
        throw OrvOptError("Outformat/SubordinateFormat option combination >" + main + "</>" + sub +
                          "< is not supported, execution stopped !");
    }
    if ((main == "CATIA" || main == "STEP-AP214") && sub == "None")
    {
        throw OrvOptError("Outformat/SubordinateFormat option combination >" + main + "</>" + sub +
                          "< is not yet supported, execution stopped !");
    }
    if (main == "STEP-AP214" && sub == "JT")
    {
        static_cast<OrvOptionListItf*>(this)->GetOption("OutFormat")->SwitchValue("JT");
        exportFormat = "JT";
        PerformChecks(1);
    }
    if (main == "PLMXML")
        preFormat = "PLMXML";
    else if (main == "STEP-AP214" && sub == "JT")
        preFormat = "STEP-AP214";
}

void OrvOptionListImpl::SwitchAsmMap()
{
    if (GetStringOf("SubordinateOutFormat") != "Not specified" && GetStringOf("AsmMap") != "CC6")
        static_cast<OrvOptionListItf*>(this)->GetOption("AsmMap")->SwitchValue("CC6");
}

// ------------------------------------------------------- logs and banners

void OrvOptionListImpl::SetLogStream(int which)
{
    if (which != 2)
        return;
    OrvOptionListItf* self = this;
    OrvOption* logOption = self->GetOption("LogFile");
    std::string in = GetStringOf("InFile");
    std::string name;
    if (logOption->IsSet())
    {
        name = logOption->GetValue();
    }
    else
    {
        size_t dot = in.rfind('.');
        size_t sep = LastDelim(in);
        if (dot != std::string::npos && (sep == std::string::npos || sep < dot))
            name = in.substr(0, dot + 1) + "log";
        // The derived name never replaces the input file itself ("x.log").
        if (name.empty() || IsSameFile(name, in))
            name = in + ".log";
    }
    logOption->SetValue(name);
    const std::string held = smpFileLog->TakeHeld();

    OrvLogFileStream*& stream = LogFileStream();
    OrvLogFileStream* previous = stream;
    stream = nullptr;
    // Opening the log empties it: a log named like the input would wipe the input.
    // A link planted in the log's place is not followed: the run does not write through it.
    if (!IsSameFile(name, in))
        stream = new OrvLogFileStream(name, std::ios::trunc);
    if (stream != nullptr && stream->IsOpen())
    {
        smpFileLog->SetStream(stream);
        OrvSignalNote::SetLogFile(stream->Fd());
    }
    else
    {
        smpFileLog->SetStream(&std::cerr);
        OrvSignalNote::SetLogFile(STDERR_FILENO);
        delete stream;
        stream = nullptr;
    }
    delete previous;
    mOpenedLogName = stream != nullptr ? name : std::string();
    mLogOpened = true;
    // What was said before the log opened comes first in it.
    if (!held.empty())
        smpFileLog->GetStream()->write(held.data(), static_cast<std::streamsize>(held.size())).flush();

    OrvLogFileStream*& compressed = CompressedLogStream();
    smpCompressedLog->SetStream(nullptr);
    delete compressed;
    compressed = nullptr;
    std::string compressedName = GetStringOf("LogFileCompressed");
    if (compressedName != "None" && OrvStringTools::Contains(in, "v5repair"))
    {
        if (compressedName.empty())
            compressedName = OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(name) + ".." + "/" + "compressed_" +
                                                           OrvFileTools::ExtractFileName(name));
        *smpConsoleLog << OrvLogAlways << "@@ INFO    : Compressed logfile will be written to: " << std::endl
                       << "@@           " << compressedName << std::endl;
        compressed = new OrvLogFileStream(compressedName, std::ios::trunc);
        if (compressed->IsOpen())
        {
            smpCompressedLog->SetStream(compressed);
        }
        else
        {
            delete compressed;
            compressed = nullptr;
        }
    }
}

// The cheat sheet is read after the log opened. A log file it names takes
// the log over, with what it holds so far: else the log would stay where the
// cheat sheet says it is not, and the closing lines would name a file that
// does not exist.
void OrvOptionListImpl::FollowLogFileOption()
{
    OrvOption* logOption = FindOption("LogFile");
    if (!mLogOpened || logOption == nullptr)
        return;
    const std::string opened = mOpenedLogName;
    std::string wanted = OrvSystemTools::CorrectPathDelim(logOption->GetValue());
    if (wanted == opened)
        return;
    const std::string in = GetStringOf("InFile");
    const int delim = CutTrailingPathDelim(wanted);
    if (!wanted.empty() && OrvFolderTools::IsDir(wanted) != 0)
        wanted = wanted + (delim == 1 ? "/" : "") + NameWithoutExtension(in) + ".log";
    // The option names the file that holds the log, whatever becomes of it.
    const auto setName = [logOption](const std::string& name)
    {
        const bool locked = logOption->IsLocked();
        logOption->Unlock();
        logOption->SetBaseValue(name);
        if (locked)
            logOption->Lock();
    };
    const std::string here = opened.empty() ? std::string("the standard error stream") : ">" + Visible(opened) + "<";
    const auto stay = [&](const std::string& why)
    {
        WordLine("@@ WARNING : The log file >" + Visible(wanted) + "< " + why + ", the log stays in " + here);
        setName(opened);
    };
    if (wanted.empty())
        return stay("is no file name");
    if (!opened.empty() && IsSameFile(wanted, opened))
        return setName(opened);
    // Opening the log empties it.
    if (IsSameFile(wanted, in))
        return stay("is the input file");
    auto* stream = new OrvLogFileStream(wanted, std::ios::trunc);
    if (!stream->IsOpen())
    {
        delete stream;
        return stay("cannot be created");
    }
    std::string held;
    std::string reason;
    smpFileLog->GetStream()->flush();
    if (!opened.empty() && !OrvFilePort::ReadRegularFile(opened, held, reason))
        held = "@@ WARNING : What the log held before this line was lost, >" + opened + "< cannot be read (" + reason +
               ")\n";
    stream->write(held.data(), static_cast<std::streamsize>(held.size())).flush();
    OrvLogFileStream*& current = LogFileStream();
    OrvLogFileStream* previous = current;
    current = stream;
    smpFileLog->SetStream(stream);
    OrvSignalNote::SetLogFile(stream->Fd());
    delete previous;
    // The run made the old file: a part of the log left there would read as a run that stopped.
    if (!opened.empty() && reason.empty())
        OrvFileTools::RemoveFile(opened);
    mOpenedLogName = wanted;
    setName(wanted);
    WordLine("@@ INFO    : The log moved from " + here + " to >" + Visible(wanted) +
             "<, the log file the cheat sheet names");
}

void OrvOptionListImpl::PrintHeader(OrvLog* log)
{
    RunStartTime().SetNow();
    smpFileLog->SetMessageLevel(0);
    smpConsoleLog->SetMessageLevel(0);
    std::string date, time;
    DateAndTime(date, time);
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    std::string product = Trimmed(info->GetProductName(0));
    std::string text = OrvStringTools::FillUp(product + " V" + info->GetVersion() + " ", 32, false, ' ');
    std::string frame = std::string(10, ' ') + std::string(60, '$');
    *log << OrvLogAlways << frame << std::endl;
    *log << OrvLogAlways << "          $   Program " << text << "  " << info->GetDate() << "  $" << std::endl;
    std::string notice = "          $   (c) " + info->GetYear() + " - all rights reserved";
    *log << OrvLogAlways << OrvStringTools::FillUp(notice, 69, false, ' ') << "$" << std::endl;
    auto* stamps = dynamic_cast<OrvOptionB*>(static_cast<OrvOptionListItf*>(this)->GetOption("DisableTimeStamps"));
    if (stamps == nullptr || !stamps->GetBoolValue())
    {
        *log << OrvLogAlways << "          $   Start Date: " << date << "        "
             << "         Time: " << time << "  $" << std::endl;
    }
    *log << OrvLogAlways << frame << std::endl;
}

void OrvOptionListImpl::PrintHeader(const std::string& format)
{
    smpFileLog->SetMessageLevel(1);
    smpConsoleLog->SetMessageLevel(1);
    PrintHeader(smpFileLog);
    if (OrvHooks::GetCustMode() == 7)
    {
        *smpFileLog << OrvLogAlways << std::endl;
        return;
    }
    for (int group = 1; group <= mMaxGroup; ++group)
        printOptionGroup(format, group);
    *smpFileLog << OrvLogAlways << "  +" << std::string(73, '-') << std::endl;
}

void OrvOptionListImpl::printOptionGroup(const std::string& format, int group)
{
    std::vector<OrvOption*> members;
    for (const auto& entry : mOptionMap)
        if (entry.second->GetGroup() == group)
            members.push_back(entry.second);
    std::stable_sort(members.begin(), members.end(),
                     [](OrvOption* a, OrvOption* b) { return a->GetPosition() < b->GetPosition(); });
    bool separatorWritten = false;
    for (OrvOption* option : members)
    {
        if (option->IsQuiet() && !option->IsSet())
            continue;
        if ((option->GetMask() & mOutputMask) == 0 || (option->GetMask() & mInputMask) == 0)
            continue;
        if (!separatorWritten)
        {
            *smpFileLog << OrvLogAlways << "  +" << std::string(73, '-') << std::endl;
            separatorWritten = true;
        }
        if (option->GetName() == "QuorelSubProcID")
            continue;
        std::string description = option->GetDescription();
        std::string value = option->GetName() == "OutFormat" ? format : option->GetValue();
        if (option->GetName() != "OutFormat" && option->IsLocked())
            value += " [LOCKED]";
        *smpFileLog << OrvLogAlways << "  | " << description << ":"
                    << std::string(description.size() < 64 ? 64 - description.size() : 0, ' ') << value << std::endl;
    }
}

void OrvOptionListImpl::PrintExit()
{
    smpFileLog->SetMessageLevel(0);
    smpConsoleLog->SetMessageLevel(0);
    std::string date, time;
    DateAndTime(date, time);
    OrvTime elapsed;
    OrvSystemTools::ElapsedTime(RunStartTime(), elapsed);
    if (elapsed.GetValue() < 1)
        elapsed.SetValue(1);
    std::string elapsedText = elapsed.GetDurationString();
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    info->SetElapsedTime(elapsedText);

    std::string product = OrvStringTools::FillUp(info->GetProductName(0), 9, false, ' ');
    std::string version = OrvStringTools::FillUp(info->GetVersion(), 7, false, ' ');
    std::string frame = std::string(10, ' ') + std::string(60, '$');
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways << frame << std::endl;
    log << OrvLogAlways << "          $   Program " << product << "  V" << version << "  " << info->GetDate()
        << std::string(version.size() < 20 ? 20 - version.size() : 0, ' ') << "$" << std::endl;
    OrvOptionListItf* self = this;
    auto* stamps = dynamic_cast<OrvOptionB*>(self->GetOption("DisableTimeStamps"));
    if (stamps == nullptr || !stamps->GetBoolValue())
    {
        log << OrvLogAlways << "          $          End   Date: " << date << "        "
            << "Time: " << time << "    $" << std::endl;
        log << OrvLogAlways << "          $          Elapsed total time: " << elapsedText << "                    $"
            << std::endl;
        std::string sub;
        auto* level = dynamic_cast<OrvOptionI*>(self->GetOption("QuorelSubProcLevel"));
        if (level != nullptr && level->GetIntValue() >= 1)
            sub = " (" + GetStringOf("QuorelSubProcID") + ")";
        int64_t maxMemory = OrvQuorel::GetMaxMemoryUsage();
        if (maxMemory > 0)
        {
            std::string figure = OrvStringTools::GroupDigits(std::to_string(maxMemory), ".", 3);
            log << OrvLogAlways << "          $          "
                << "Max. memory usage" << sub << " : " << figure << " K"
                << std::string(figure.size() < 26 ? 26 - figure.size() : 0, ' ') << "$" << std::endl;
            const int64_t cumulated = OrvQuorel::GetCumulatedMemoryUsage();
            if (cumulated > 0)
            {
                std::string sum = OrvStringTools::GroupDigits(std::to_string(maxMemory + cumulated), ".", 3);
                log << OrvLogAlways << "          $          "
                    << "Max. memory usage" << sub << "(cumulated)"
                    << " : " << sum << " K" << std::string(sum.size() < 15 ? 15 - sum.size() : 0, ' ') << "$"
                    << std::endl;
            }
        }
    }
    log << OrvLogAlways << frame << std::endl;
    log << OrvLogAlways << std::endl;
}

void OrvOptionListImpl::WriteOptions(const std::string& title)
{
    std::string mode = GetStringOf("PrintOptions");
    if (mode == "No")
        return;
    std::string separator = "@@ " + std::string(62, '-');
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways << separator << std::endl;
    log << OrvLogAlways << "@@ INFO    : " << title << std::endl;
    log << OrvLogAlways << separator << std::endl;
    for (const auto& entry : mOptionMap)
    {
        OrvOption* option = entry.second;
        if (!(mode == "Yes" || mode == "FullInfo" || (mode == "OnlySpecified" && option->IsSet())))
            continue;
        std::string line = "-" + option->GetName() + "=" + option->GetValue();
        if (option->IsLocked())
            line += " [LOCKED]";
        if (option->IsSet() && mode == "Yes")
            line += " [SPEC]";
        if (mode == "FullInfo")
            line += " [" + option->GetValidValuesText() + "] " + " [DEFAULT:" + option->GetBaseValue() + "] ";
        log << OrvLogAlways << line << std::endl;
    }
    log << OrvLogAlways << separator << std::endl;
    if (GetStringOf("QuorelCustMode") == "Velmora")
    {
        log << OrvLogAlways << "@@ INFO    : Note that option prioritization is as follows:" << std::endl;
        log << OrvLogAlways << "@@ INFO    : CheatSheet > j0Note > ext.spec. > internal default" << std::endl;
    }
}

void OrvOptionListImpl::PrintOnlineHelp()
{
    OrvLog& log = *smpConsoleLog;
    log << OrvLogAlways << "Help page for ORV:" << std::endl;
    log << OrvLogAlways << std::endl;
    log << OrvLogAlways << "available options:" << std::endl;
    log << OrvLogAlways << "-InFile  [filename] "
        << "specifies the file to convert," << std::endl;
    log << OrvLogAlways << "you have to provide the full path and name" << std::endl;
    log << OrvLogAlways << "-OutFile [filename] "
        << "specifies the file to create" << std::endl;
    log << OrvLogAlways << "-OutFormat [format] "
        << "specifies the output format, valid values are:" << std::endl;
    log << OrvLogAlways << "   VDAFS | BIF | CATIA | STEP-AP203 | STEP-AP214" << std::endl;
}
