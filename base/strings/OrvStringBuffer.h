#pragma once

#include <cstddef>
#include <string>

#include "base/strings/OrvIStringBuffer.h"

// Appends to a caller's text, optionally up to a length limit: the append that
// would pass the limit writes a marker instead and every later one is dropped.
class OrvStringBuffer : public OrvIStringBuffer
{
public:
    explicit OrvStringBuffer(std::string& target);
    OrvStringBuffer(std::string& target, size_t limit);

    void Append(const char* text) override;

private:
    std::string* mTarget; // not owned; must outlive the sink
    size_t mLimit;        // 0: no limit
    bool mOpen;
};

// A newly allocated wide copy of a C string in the current locale; the caller
// releases it with delete[].
wchar_t* OrvNewWideString(const char* text);
