#pragma once

#include <string>

#include "base/strings/OrvError.h"

// The exception of the option system.
class OrvOptError : public OrvError
{
public:
    explicit OrvOptError(const char* message);
    explicit OrvOptError(const std::string& message);
};
