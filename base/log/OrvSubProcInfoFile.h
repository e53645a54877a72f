#pragma once

#include <string>
#include <vector>

// Line form of the file through which sub-processes hand records to their
// parent: a 16-character tag, then "|%|" before each field and one more
// "|%|" at the end. Field values are escaped so that a text holding the
// separator or a line break cannot cut or forge a record.
class OrvSubProcInfoFile
{
public:
    static const char* const Separator; // "|%|"

    // '%' becomes "%25", a line feed "%0A", a carriage return "%0D".
    static std::string EscapeField(const std::string& value);
    // The reverse; any other '%' stays as it is.
    static std::string UnescapeField(const std::string& value);

    // tag + ("|%|" + escaped field)... + "|%|", without the line end.
    static std::string FormatRecord(const std::string& tag, const std::vector<std::string>& fields);
    // The pieces of a line cut at every separator, empty pieces kept and
    // each piece unescaped: the tag, the fields and the empty last piece.
    static std::vector<std::string> SplitRecord(const std::string& line);

    // Appends one record line to the file, creating it when missing; false
    // when the file cannot be opened.
    static bool AppendRecord(const std::string& path, const std::string& tag, const std::vector<std::string>& fields);
};
