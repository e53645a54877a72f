#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "options/OrvOptionListItf.h"

class OrvLog;

// The option list: every option of the option table under its name.
class OrvOptionListImpl : public OrvOptionListItf
{
public:
    OrvOptionListImpl();
    ~OrvOptionListImpl() override;

    OrvOptionListImpl(const OrvOptionListImpl&) = delete;
    OrvOptionListImpl& operator=(const OrvOptionListImpl&) = delete;

    OrvOption* GetOption(const std::string& name) override;
    bool HasOption(const std::string& name) override;
    OrvOption* FindOption(const std::string& name) override;
    void SetLogStream(int which) override;
    void PrintHeader(const std::string& format) override;
    void PrintExit() override;
    void PrintOnlineHelp() override;
    void ProcessCmdLine(int argc, char* const* argv) override;
    void ProcessCheatSheet(std::string& fileName, const std::string& variable) override;
    void PerformChecks(int mode) override;
    void SetInFileMustExist(bool mustExist) override;
    void SetInputFormatByImport(int importType) override;
    int ProcessWord(const char* word, int lock) override;
    void SwitchBackToDefaults() override;
    void SwitchAsmMap() override;
    void SwitchOutFormats(std::string& format, std::string& exportFormat, std::string& preFormat) override;
    void WriteOptions(const std::string& title) override;
    void InsertOption(const std::string& name, OrvOption* option) override;
    OrvOption* GetFirstOption() override;
    OrvOption* GetNextOption() override;
    bool SwitchOption(const std::string& name, const std::string& value) override;
    void ReplaceOptionValues(const std::string& find, const std::string& replacement) override;

    // Ends the run (280) when words have given values their options refuse.
    void StopOnRefusedValues();
    void FollowLogFileOption() override;

    uint32_t GetOutputMask() const { return mOutputMask; }
    uint32_t GetInputMask() const { return mInputMask; }
    int32_t GetMaxGroup() const { return mMaxGroup; }

    // The text that the derived output and log names take for the format's extension.
    static std::string AdjustFileSuffix(const std::string& format, const std::string& file);
    // Cuts a trailing path delimiter; 1 when a delimiter must be put back before a name.
    static int CutTrailingPathDelim(std::string& path);

private:
    void ProcessOptFile(std::string& fileName, int lock) override;
    void ReadOptionLines(const std::string& fileName, int lock, const std::string& kind, const std::string& named);
    std::string LockedLine(const std::string& word, const OrvOption& option) const;
    void CheckLogFileOption(int mode);
    void PrintHeader(OrvLog* log);
    void printOptionGroup(const std::string& format, int group);
    std::string GetStringOf(const std::string& name);
    OrvOption* MatchWordName(const std::string& name);
    // The option whose name a text holds, whatever stands around it.
    OrvOption* NamedOption(std::string_view text);
    // The QUOREL_ variables of the options, over every word.
    void ApplyVariables();
    // One line for each variable of a prefix the program reads that it does not read.
    void NameUnknownVariables();
    struct SheetLock
    {
        int32_t line = 0;
        std::string value;
    };
    // What the run's cheat sheet will lock, read ahead; path: the sheet.
    std::map<std::string, SheetLock> LocksOfCheatSheet(std::string& path);
    static std::string WordValue(const std::string& text);
    // Keeps a value the user gave, or names the lock that replaces it.
    void NoteGivenValue(const std::string& word, const OrvOption& option, int lock);
    // The line that names a command-line word the list does not read.
    std::string UnreadWordLine(const std::string& word);
    // The line that names an option-file line that holds an option's name
    // or a file's and is no option word; empty for a word or a comment.
    std::string UnreadLineText(const std::string& line);
    // The line that names a $NAME=value line that sets no option it names.
    std::string VariableOnlyText(const std::string& line);
    static std::string RefusalOf(const OrvOption& option, const std::string& value);
    static std::string RefusalText(const OrvOption& option, const std::string& value);
    void RefuseValue(const std::string& refusal);

    std::map<std::string, OrvOption*> mOptionMap;
    std::map<std::string, OrvOption*>::iterator mOptionIterator;
    std::string mInFileErrorText;
    std::vector<std::string> mRefusedValues;
    // Where the word being read stands: " (line 3 of option file >x.opt<)",
    // empty for a command-line word.
    std::string mWordPlace;
    // Of that place: " of option file >x.opt<" and the line, 0 for a command-line word.
    std::string mWordFile;
    int32_t mWordLine = 0;
    // The place of the line that locked an option.
    struct LockPlace
    {
        std::string file;
        int32_t line = 0;
    };
    std::map<std::string, LockPlace> mLockedBy;
    // The value the user's words (command line, option file, variable) gave
    // an option, and where: "on the command line", "by line 2 of option file >x<".
    struct GivenValue
    {
        std::string value;
        std::string where;
    };
    std::map<std::string, GivenValue> mGivenBy;
    // The folder of the file being read, where a line may name a file beside it.
    std::string mWordFolder;
    // Whether the options took their QUOREL_ variables already.
    bool mVariablesApplied = false;
    // The file the log was opened in, empty when it went to the standard error stream.
    std::string mOpenedLogName;
    bool mLogOpened = false;
    int32_t mWordCount = 0;
    int32_t mInFileCount = 0;
    bool mInFileMustExist = true;
    int32_t mMaxGroup = 0;
    uint32_t mOutputMask = 0x0000FFFFu;
    uint32_t mInputMask = 0xFFFF0000u;
};
