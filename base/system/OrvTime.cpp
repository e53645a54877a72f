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
    const int64_t h = mValue / 3600;
    const int64_t m = (mValue - h * 3600) / 60;
    const int64_t s = mValue - h * 3600 - m * 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
    return buf;
}

int OrvTime::YearFromTmYear(int y)
{
    if (y > 90 && y <= 200)
        return y + 1900;
    if (y >= 0 && y <= 90)
        return y + 2000;
    if (y >= 1900)
        return y;
    return y + 1900;
}

static bool LocalTime(int64_t value, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(value);
    return localtime_r(&t, &out) != nullptr;
}

namespace
{
std::string TimeText(const std::tm& tm, bool colon)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, colon ? "%.2d:%.2d:%.2d" : "%.2d-%.2d-%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string DateText(const std::tm& tm)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d-%.2d-%.2d", OrvTime::YearFromTmYear(tm.tm_year), tm.tm_mon + 1, tm.tm_mday);
    return buf;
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
    return DateText(tm) + " " + TimeText(tm, colon);
}

int OrvTime::GetHours() const
{
    return static_cast<int>(mValue / 3600);
}
int OrvTime::GetMinutes() const
{
    return static_cast<int>((mValue % 3600) / 60);
}
int OrvTime::GetSeconds() const
{
    return static_cast<int>((mValue % 3600) % 60);
}
int OrvTime::GetTotalHours() const
{
    return GetHours();
}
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
