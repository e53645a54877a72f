#pragma once

#include <string>

// The exception type of the program; also the entry type of the message
// catalogue, which uses all four fields.
class OrvError
{
public:
    OrvError(const std::string& message);
    OrvError(const char* message);
    OrvError(int severity, const std::string& message, const std::string& detail, int code);
    OrvError(const OrvError& other) = default;
    OrvError& operator=(const OrvError& other) = default;
    ~OrvError() = default;

    std::string GetMessage() const { return mMessage; }

    int mSeverity;        // catalogue: 0 information, 1 warning, 2 error
    std::string mMessage; // reason of a thrown error; entry name in the catalogue
    int mCode;            // catalogue: process status id raised by an error message
    std::string mDetail;  // catalogue: printf format of the message
};
