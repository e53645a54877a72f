#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AsmNode;

// Shared helpers of the file and folder tools: the system calls that several of
// their classes need, and the one road to the driver's printers, the option list,
// the string tools and the master structure, so that all of them speak alike.
namespace OrvFilePort
{
// ---- Delimiters and path texts
char Delim();    // the written delimiter
char AltDelim(); // the other one, still read
const std::string& DelimStr();
std::string Unique(const std::string& path);
std::string TrimPathDelim(const std::string& path);
bool IsValidUTF8(const std::string& text);

// True when path lies in or below dir, compared by whole components after
// normalisation (both made absolute against the current directory).
bool IsInside(const std::string& dir, const std::string& path);
// True when both name one existing file or directory (device and inode).
bool SameFile(const std::string& a, const std::string& b);
// True when ancestor is an existing directory that is dir itself or holds it.
bool IsSameOrAncestorDir(const std::string& ancestor, const std::string& dir);
bool IsSymLink(const std::string& path);
// rmdir of every empty directory of the tree, bottom up; files are never touched.
void RemoveEmptyDirs(const std::string& dir);

// Copies source into a new file beside target and puts it in target's place
// once complete and verified. The old target survives every failure.
bool CopyFileReplacing(const std::string& source, const std::string& target, bool sync, std::string& reason);
// Writes content into a new file beside path and puts it in place when complete.
bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& reason);

// ---- Driver, printers and options
void Warn(const std::string& text);
void WarnDetail(const std::string& text, const std::string& detail);
void Severe(const std::string& text, const std::string& detail = "");
void Info(const std::string& text, const std::string& detail = "");
void InfoForced(const std::string& text, const std::string& detail = "");
void Debug(const std::string& context, const std::string& text);
void Abort(const std::string& reason);
void AbortWithCode(int code, const std::string& reason);
std::string InternalError(const char* function, int line, const char* file, const std::string& reason);
void WriteToFileLog(const std::string& text);
void SetMaxMemoryUsage(int64_t kilobytes);
int CustMode();
// The working directory of the run without a trailing delimiter.
std::string WorkingDir();
int TestSwitch(const std::string& word);
bool KeepTmpDirs(); // option KeepBatchConversionTmpDir
std::string OptionString(const std::string& name);
std::string OptionEnum(const std::string& name);
void ReplaceOptionValues(const std::string& find, const std::string& replacement);
uint32_t GetPID();
std::string ConfigValue(const std::string& name);
void ConfigAdd(const std::string& name, const std::string& value);
std::string DateTimeString(int64_t seconds);

// ---- String tools
std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
bool MatchNoCase(const std::string& text, const char* keyword);
std::string FillUp(const std::string& text, int width, bool left, char fill = ' ');
std::string GroupDigits(const std::string& digits);
std::string ReplaceSubString(const std::string& text, const std::string& find, const std::string& replacement);
std::string TrimFromChar(const std::string& text, char c, int which, int side, int include);
std::vector<std::string> SplitWords(const std::string& text);
std::string CounterText(int counter, int total);
std::string Abbreviate(const std::string& text, int length, int part);

// ---- Master structure
int NodeIsSpreadsheetEntity(AsmNode* node, int& hasEntity);
std::string NodeExternalName(AsmNode* node);
bool RootNodeExternalPath(std::string& path);
// True when a node found under the file name (external or new external name,
// case ignored) carries the marker.
bool NodeWithNameHasMarker(const std::string& fileName, const std::string& marker);

// ---- Temporary directories
class ScopedTmpDir
{
public:
    virtual ~ScopedTmpDir() = default;
    virtual bool Create() = 0;
    virtual std::string GetPath() const = 0;
    virtual void CopyContents(const std::string& target, int move) = 0;
};
std::unique_ptr<ScopedTmpDir> MakeTmpDir(const std::string& name, const std::string& parent);
} // namespace OrvFilePort
