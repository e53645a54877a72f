#pragma once
// Reading and writing the stand-in's part files (format in nxsim/FORMAT.md).

#include <string>
#include <vector>

#include "nxsim/PartRecord.h"

namespace nxsim
{

// Why a file gives no part, as NX tells it apart in a load status.
enum class ReadResult
{
    Ok,
    Missing,
    Invalid,
    Newer,
    NoAccess, // this user may not read it
    Folder,
    Empty
};

ReadResult ParsePartText(const std::string& text, PartRecord& record, std::string& error);
ReadResult ReadPartFile(const std::string& path, PartRecord& record, std::string& error);
std::string FormatPartText(const PartRecord& record);
// What a loaded part holds outside its record: a save writes these in place of
// the record's own, without copying the whole record first. Null: the record's.
struct PartTextOverlay
{
    const std::vector<HistoryRecord>* history = nullptr;
    const std::vector<AttributeRecord>* attributes = nullptr;
    std::vector<const std::vector<AttributeRecord>*> occurrenceAttributes; // by component record index
};
std::string FormatPartText(const PartRecord& record, const PartTextOverlay& overlay);
// A ".jt" file: first line "NXSIM-JT 1", then "attr" records as in a part file.
ReadResult ReadJtFile(const std::string& path, PartRecord& record, std::string& error);
// True when text ends with suffix, case ignored.
bool EndsWithNoCase(const std::string& text, const std::string& suffix);
// NX's read-only part: the owner's write bit is off (what Windows' read-only
// attribute is here), or this process may not write the file by its effective
// ids (another account's file, a read-only mount). A link is judged by its target.
bool FileIsReadOnly(const std::string& path);
// Writes a new file beside path and renames it over path, so that a failed
// write never leaves a half-written part. A read-only file (FileIsReadOnly) is
// refused, although the folder would take the new file. The new file keeps the
// old one's mode, and its group where the user may set it. Returns false with
// error on failure.
bool WritePartFileAtomic(const std::string& path, const std::string& text, std::string& error);

std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);
std::string FormatNumber(double value);

// The file on disk for a path: the exact name, else the one name in its
// directory that equals it without regard to case (first in byte order). Empty when none.
std::string ResolveCaseInsensitive(const std::string& path);
// Normalised form of a path for lookups: "\" read as "/", doubled separators
// collapsed, "." dropped, ".." resolved.
std::string NormalisePath(const std::string& path);
std::string LowerCase(const std::string& text);
std::string LeafOf(const std::string& path);
std::string DirectoryOf(const std::string& path);

} // namespace nxsim
