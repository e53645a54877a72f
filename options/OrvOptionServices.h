#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the option system uses of the other subsystems, in one place: the
// driver's typed printers, the system and file tools, the string tools and
// the wrapper library's option store.
class OrvOptionServices
{
public:
    // Typed printers of the driver.
    static void Warning(const std::string& message);       // "@@ WARNING :"
    static void SevereWarning(const std::string& message); // "@@ WARNING!:"
    static void MinorWarning(const std::string& message);  // "@@ WARNING.:"
    static void Debug(const std::string& context, const std::string& message);
    // Registers the error code and aborts the run (throws OrvError unless the
    // test switches let the abort return).
    static void AbortWithCode(int code, const std::string& reason);
    static int GetCustMode();
    static int64_t GetMaxMemoryUsage();
    static int64_t GetCumulatedMemoryUsage();

    // Wrapper library.
    static void MirrorToWrapper(const std::string& name, const std::string& value);
    static void InitWrapperTestSwitch(const std::string& text);

    // System services.
    static int SetEnvVar(const std::string& name, const std::string& value);
    // Puts a variable into the environment for child processes; an empty value
    // removes it, quietly (an unset variable is no fault here).
    static void ExportEnvVar(const std::string& name, const std::string& value);
    static std::string ReplaceEnvVars(const std::string& text);
    static void ResetTestSwitchCache();
    static std::string CorrectPathDelim(const std::string& path);
    static std::string GetUniquePath(const std::string& path);
    static std::string TempDir();
    static void ShowMessage(const std::string& text);
    static bool IsDir(const std::string& path);
    static bool CanRead(const std::string& path);
    static std::string StripPath(const std::string& path);
    static std::string RemoveExtension(const std::string& file);
    static std::string ReplaceDotsInFileName(const std::string& file);
    static std::string GetDirPath(const std::string& path);
    static std::string ExtractFileName(const std::string& path);
    static int GetImportType(const std::string& file);
    // Same file: equal normalised paths, or (both existing) one file on disk.
    static bool IsSameFile(const std::string& a, const std::string& b);
    // Whether a file can be written at the path; an existing file is neither
    // emptied nor removed, and only a file created by the test is removed again.
    static bool CanCreateFile(const std::string& path);

    // String tools.
    static bool MatchNoCase(const std::string& a, const std::string& b);
    static bool StartsWith(const std::string& text, const std::string& prefix, bool caseSensitive);
    static bool Contains(const std::string& text, const std::string& part);
    static std::string ReplaceSubString(const std::string& text, const std::string& find,
                                        const std::string& replacement);
    static std::vector<std::string> Tokenize(const std::string& text, const std::string& separator);
    // mode 0 both ends, 1 the start, 2 the end.
    static std::string Trim(const std::string& text, char character, int mode);
    static std::string FillUp(const std::string& text, size_t width, bool rightAligned, char fill);
    static std::string GroupDigits(const std::string& digits, const std::string& separator, int size);
};
