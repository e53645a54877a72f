/*
 * Keeps one count of seconds and turns it into texts and parts. The duration methods split the
 * number by plain division, while the date and time-of-day texts pass through localtime_r and so
 * depend on the time zone of the process. The Append helpers add to a string the caller owns,
 * which lets the combined date and time text be built in one buffer.
 */
#include "base/system/OrvTime.h"

#include <cstdio>
#include <ctime>

OrvTime::OrvTime(bool now) : mValue(0)
{
    if (now)
        SetNow();
}

OrvTime& OrvTime::SetNow()
{
    mValue = static_cast<int64_t>(std::time(nullptr));
    return *this;
}

OrvTime& OrvTime::SetValue(int64_t seconds)
{
    mValue = seconds;
    return *this;
}

std::string OrvTime::GetDurationString() const
{
    // Hours are not carried into days: 90061 seconds give 25:01:01.
    const int64_t h = mValue / 3600;
    const int64_t m = (mValue - h * 3600) / 60;
    const int64_t s = mValue - h * 3600 - m * 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
    return buf;
}

// The result goes into the caller's structure, not into the static one that std::localtime shares
// between its callers.
static bool LocalTime(int64_t value, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(value);
    return localtime_r(&t, &out) != nullptr;
}

namespace
{
// printf's "%.<digits>d" right-aligned in "%<width>d": folder dumps format a
// time for every file, and snprintf cost more than the rest of the line.
void AppendNumber(std::string& out, int value, int digits, int width)
{
    // Digits come out lowest first and are copied back in reverse. Sixteen places hold the ten
    // digits of a 32-bit int; the digits argument must not exceed that size.
    char reversed[16];
    int count = 0;
    // Negating as unsigned also works for the smallest int, whose positive counterpart does not
    // fit an int.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The body runs at least once, so that 0 yields one digit.
    do
    {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // With digits = 2 the value 7 is stored as "70" and comes out as "07".
    while (count < digits)
        reversed[count++] = '0';
    // As in printf, the sign counts towards the width but not towards the digits.
    const int length = count + (value < 0 ? 1 : 0);
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), ' ');
    if (value < 0)
        out += '-';
    while (count > 0)
        out += reversed[--count];
}

void AppendTimeText(std::string& out, const std::tm& tm, bool colon)
{
    const char separator = colon ? ':' : '-';
    AppendNumber(out, tm.tm_hour, 2, 0);
    out += separator;
    AppendNumber(out, tm.tm_min, 2, 0);
    out += separator;
    AppendNumber(out, tm.tm_sec, 2, 0);
}

void AppendDateText(std::string& out, const std::tm& tm)
{
    // Every broken-down year counts from 1900: a window would print 1970 to 1990 as 2070 to 2090.
    AppendNumber(out, 1900 + tm.tm_year, 1, 4);
    out += '-';
    // tm_mon starts at 0: year 124, month 2, day 7 becomes 2024-03-07.
    AppendNumber(out, tm.tm_mon + 1, 2, 0);
    out += '-';
    AppendNumber(out, tm.tm_mday, 2, 0);
}

std::string TimeText(const std::tm& tm, bool colon)
{
    std::string text;
    AppendTimeText(text, tm, colon);
    return text;
}

std::string DateText(const std::tm& tm)
{
    std::string text;
    AppendDateText(text, tm);
    return text;
}
} // namespace

std::string OrvTime::GetTimeString(bool colon) const
{
    std::tm tm{};
    LocalTime(mValue, tm);
    return TimeText(tm, colon);
}

std::string OrvTime::GetDateString() const
{
    std::tm tm{};
    LocalTime(mValue, tm);
    return DateText(tm);
}

std::string OrvTime::GetDateTimeString(bool colon) const
{
    // Folder dumps ask this for every file: one conversion for both texts.
    std::tm tm{};
    LocalTime(mValue, tm);
    std::string text;
    // Ten characters of date, a blank and eight of time make 19 for a four-digit year, so the text
    // grows without another allocation.
    text.reserve(20);
    AppendDateText(text, tm);
    text += ' ';
    AppendTimeText(text, tm, colon);
    return text;
}

int OrvTime::GetHours() const
{
    return static_cast<int>(mValue / 3600);
}
// The minutes left after the full hours, 0 to 59 for a positive value: 3725 seconds are 1 hour, 2
// minutes and 5 seconds.
int OrvTime::GetMinutes() const
{
    return static_cast<int>((mValue % 3600) / 60);
}
int OrvTime::GetSeconds() const
{
    return static_cast<int>((mValue % 3600) % 60);
}
// Equal to GetHours, because that one does not wrap at 24.
int OrvTime::GetTotalHours() const
{
    return GetHours();
}
// Whole minutes, the remaining seconds dropped: 3725 gives 62.
int OrvTime::GetTotalMinutes() const
{
    return GetHours() * 60 + GetMinutes();
}
int OrvTime::GetTotalSeconds() const
{
    return GetHours() * 3600 + GetMinutes() * 60 + GetSeconds();
}

OrvTime& OrvTime::operator+=(const OrvTime& other)
{
    mValue += other.mValue;
    return *this;
}

OrvTime& OrvTime::operator-=(const OrvTime& other)
{
    mValue -= other.mValue;
    return *this;
}

OrvTime OrvTime::operator+(const OrvTime& other) const
{
    // The sum is an int64_t, so the matching integer constructor is chosen and not the bool one,
    // which would read the clock.
    return OrvTime(mValue + other.mValue);
}
OrvTime OrvTime::operator-(const OrvTime& other) const
{
    return OrvTime(mValue - other.mValue);
}

std::string OrvTime::TimeOfDay(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&value, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}
