/*
 * Turns a tag and a list of texts into one line of a record file and back. Appending formats the
 * record, which escapes each field before joining; splitting cuts at the separator first and
 * unescapes each piece afterwards, so field text cannot be mistaken for structure.
 */
#include "base/log/OrvSubProcInfoFile.h"
#include "base/system/OrvFilePort.h"

#include <fstream>

const char* const OrvSubProcInfoFile::Separator = "|%|";

std::string OrvSubProcInfoFile::EscapeField(const std::string& value)
{
    std::string result;
    result.reserve(value.size());
    for (char c : value)
    {
        // Escaping the percent sign keeps the separator out of field text: "a|%|b" becomes
        // "a|%25|b". Line breaks are escaped so that a field cannot end the record early.
        if (c == '%')
            result += "%25";
        else if (c == '\n')
            result += "%0A";
        else if (c == '\r')
            result += "%0D";
        else
            result += c;
    }
    return result;
}

std::string OrvSubProcInfoFile::UnescapeField(const std::string& value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        // A percent sign without two characters after it, or with an unknown code, is kept as it
        // stands.
        if (value[i] == '%' && i + 2 < value.size())
        {
            const std::string code = value.substr(i + 1, 2);
            if (code == "25" || code == "0A" || code == "0D")
            {
                result += code == "25" ? '%' : (code == "0A" ? '\n' : '\r');
                // Skipping the whole code prevents double decoding: "%250A" yields "%0A", not a
                // line break.
                i += 2;
                continue;
            }
        }
        result += value[i];
    }
    return result;
}

std::string OrvSubProcInfoFile::FormatRecord(const std::string& tag, const std::vector<std::string>& fields)
{
    // The tag is written unescaped, so it must not contain the separator or a line break.
    std::string line = tag;
    for (const std::string& field : fields)
    {
        line += Separator;
        line += EscapeField(field);
    }
    line += Separator;
    return line;
}

std::vector<std::string> OrvSubProcInfoFile::SplitRecord(const std::string& line)
{
    std::vector<std::string> pieces;
    const std::string separator(Separator);
    std::size_t start = 0;
    while (true)
    {
        const std::size_t pos = line.find(separator, start);
        if (pos == std::string::npos)
        {
            // The closing separator leaves an empty last piece: "T|%|a|%|" gives "T", "a" and "".
            pieces.push_back(UnescapeField(line.substr(start)));
            break;
        }
        pieces.push_back(UnescapeField(line.substr(start, pos - start)));
        start = pos + separator.size();
    }
    if (line.empty())
        pieces.clear();
    return pieces;
}

bool OrvSubProcInfoFile::AppendRecord(const std::string& path, const std::string& tag,
                                      const std::vector<std::string>& fields)
{
    std::ofstream out;
    if (!OrvFilePort::OpenNoFollow(out, path, std::ios::app))
        return false;
    out << FormatRecord(tag, fields) << '\n';
    return static_cast<bool>(out);
}
