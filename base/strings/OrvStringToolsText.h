#pragma once

#include <string>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"

// The character tests, trace helpers and process-wide state that the parts of
// OrvStringTools share.
namespace OrvStringToolsText
{
inline char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowerAsciiChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

inline bool TestSwitch(const char* word)
{
    return OrvHooks::TestSwitchIsSetTo(word);
}

inline void Debug(const std::string& context, const std::string& text, const std::string& detail = "")
{
    OrvHooks::DebugOutput(context, text, detail, 0, 1, 0, 0, 0);
}

// The state of OrvStringTools, for the parts that are not its members.
OrvStringTools::Statics& SharedState();
} // namespace OrvStringToolsText
