#include "base/strings/OrvError.h"

// A thrown error counts as an error of no particular status.
OrvError::OrvError(const std::string& message) : mSeverity(2), mMessage(message), mCode(0) {}

OrvError::OrvError(const char* message) : mSeverity(2), mMessage(message ? message : ""), mCode(0) {}

OrvError::OrvError(int severity, const std::string& message, const std::string& detail, int code)
    : mSeverity(severity), mMessage(message), mCode(code), mDetail(detail)
{
}
