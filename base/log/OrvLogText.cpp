/*
 * Builds the text pieces of log lines (filling, replacing, splitting, pattern matching, number and
 * time forms) and answers simple questions about files. The functions keep no state: they work on
 * their arguments and return a new value, except that ReadLines adds to the caller's list.
 * CounterText builds on FillFront and GroupDigits on ReplaceAll, and a file system error comes
 * back as false.
 */
#include "base/log/OrvLogText.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

std::string OrvLogText::FillFront(const std::string& text, int width, char fill)
{
    // The sign is tested first because a negative width cast to size_t would ask for a huge
    // string. A text that already fills the width is returned whole, not cut.
    if (width < 0 || static_cast<int>(text.size()) >= width)
        return text;
    return std::string(static_cast<std::size_t>(width) - text.size(), fill) + text;
}

std::string OrvLogText::FillBack(const std::string& text, int width, char fill)
{
    if (width < 0 || static_cast<int>(text.size()) >= width)
        return text;
    return text + std::string(static_cast<std::size_t>(width) - text.size(), fill);
}

std::string OrvLogText::ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text is found at every position without moving start on, so the loop below
    // would not end.
    if (search.empty())
        return text;
    std::string result;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t pos = text.find(search, start);
        if (pos == std::string::npos)
            break;
        result.append(text, start, pos - start);
        result += replacement;
        // The search goes on behind the match in the source text, so a replacement that contains
        // the search text is not replaced again.
        start = pos + search.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

bool OrvLogText::StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool OrvLogText::Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> OrvLogText::Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (text.empty() || separator.empty())
    {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (true)
    {
        const std::size_t pos = text.find(separator, start);
        if (pos == std::string::npos)
        {
            // A separator at the end leaves a last empty piece: "a,,b," cut at "," gives "a", "",
            // "b" and "".
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string OrvLogText::Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool OrvLogText::IsLike(const std::string& text, const std::string& pattern)
{
    // star is the place of the last '*' seen, mark the text position where its run ends at
    // present. On a mismatch the '*' takes one more character and matching resumes behind it:
    // "abcbd" against "a*bd" first tries the b at index 1, then finds "bd" at index 3.
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t]))
        {
            ++t;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            mark = t;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            t = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string OrvLogText::GroupDigits(const std::string& text)
{
    std::string grouped;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // "1234567" gets points where 6 and 3 digits remain and becomes "1.234.567". In a
        // filled-up "   1234" a point lands behind a blank, and the last line turns that pair into
        // two blanks.
        if (i > 0 && (n - i) % 3 == 0)
            grouped += '.';
        grouped += text[i];
    }
    return ReplaceAll(grouped, " .", "  ");
}

std::string OrvLogText::CounterText(int i, int n)
{
    if (n < 0)
        return "[" + std::to_string(i) + "|?]";
    const int width = static_cast<int>(std::to_string(n).size());
    return "[" + FillFront(std::to_string(i), width) + "|" + std::to_string(n) + "]";
}

std::string OrvLogText::Ftoa(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7f", value);
    return buffer;
}

std::string OrvLogText::TimeOfDay(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&value, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

bool OrvLogText::FileExists(const std::string& path)
{
    std::error_code ec;
    // With the error_code overload a failed query gives false and does not throw.
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

bool OrvLogText::IsDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

bool OrvLogText::ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}
