#pragma once

#include <string>

#include "options/OrvOption.h"

// The operations of the program's one option list.
class OrvOptionListItf
{
public:
    virtual ~OrvOptionListItf() = default;

    // The option of that name; a name without the prefix "Quorel" is tried once
    // more with it. Unknown: a WARNING line and null.
    virtual OrvOption* GetOption(const std::string& name) = 0;
    virtual bool HasOption(const std::string& name) = 0;
    // The option of exactly that name, or null; no line. A log line reads
    // options by name: one search instead of a test and a search.
    virtual OrvOption* FindOption(const std::string& name) { return HasOption(name) ? GetOption(name) : nullptr; }
    virtual void SetLogStream(int which) = 0;
    // After the log opened: when LogFile names another file now (the cheat
    // sheet sets it), the log moves there with what it holds so far.
    virtual void FollowLogFileOption() {}
    virtual void PrintHeader(const std::string& format) = 0;
    virtual void PrintExit() = 0;
    virtual void PrintOnlineHelp() = 0;
    virtual void ProcessCmdLine(int argc, char* const* argv) = 0;
    // Every line a word; a UTF-8 byte-order mark and indentation before an
    // option word are read as if absent. Throws OrvOptError for a file that
    // cannot be read, is in UTF-16 or holds NUL bytes, before any line counts.
    virtual void ProcessOptFile(std::string& fileName, int lock) = 0;
    // The cheat sheet that the variable names: an option file whose options
    // it sets are locked; what stops the run names it as the cheat sheet.
    virtual void ProcessCheatSheet(std::string& fileName, const std::string& variable) = 0;
    virtual void PerformChecks(int mode) = 0;
    virtual void SetInFileMustExist(bool mustExist) = 0;
    // The driver's import type (OrvImportType: 1 STEP ... 19 NX) as its number.
    virtual void SetInputFormatByImport(int importType) = 0;
    virtual int ProcessWord(const char* word, int lock) = 0;
    virtual void SwitchBackToDefaults() = 0;
    virtual void SwitchAsmMap() = 0;
    virtual void SwitchOutFormats(std::string& format, std::string& exportFormat, std::string& preFormat) = 0;
    virtual void WriteOptions(const std::string& title) = 0;
    virtual void InsertOption(const std::string& name, OrvOption* option) = 0;
    virtual OrvOption* GetFirstOption() = 0;
    virtual OrvOption* GetNextOption() = 0;
    virtual bool SwitchOption(const std::string& name, const std::string& value) = 0;
    virtual void ReplaceOptionValues(const std::string& find, const std::string& replacement) = 0;
};
