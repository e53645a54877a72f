#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The small text and file helpers that the reporting classes share. They
// sit below the line writer, so that writing a line never depends on a
// class that itself writes lines.
class OrvLogText
{
public:
    static std::string FillFront(const std::string& text, int width, char fill = ' ');
    static std::string FillBack(const std::string& text, int width, char fill = ' ');
    static std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);
    static bool StartsWith(const std::string& text, const std::string& prefix);
    static bool Contains(const std::string& text, const std::string& part);
    // Pieces cut at every separator, empty pieces kept; nothing for an empty text.
    static std::vector<std::string> Split(const std::string& text, const std::string& separator);
    static std::string Trim(const std::string& text);
    // Whole-text match with '*' (any run) and '?' (one character).
    static bool IsLike(const std::string& text, const std::string& pattern);
    // "." between groups of three from the right; blanks of a filled-up
    // number carry no separator.
    static std::string GroupDigits(const std::string& text);
    static std::string CounterText(int i, int n);
    // Seven decimals.
    static std::string Ftoa(double value);
    // hh:mm:ss of a count of seconds since the epoch, local time.
    static std::string TimeOfDay(int64_t seconds);

    static bool FileExists(const std::string& path);
    static bool IsDirectory(const std::string& path);
    // Lines without their line ends (a trailing CR dropped); false when the
    // file cannot be opened.
    static bool ReadLines(const std::string& path, std::vector<std::string>& lines);
};
