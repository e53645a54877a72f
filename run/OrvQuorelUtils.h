#pragma once

#include <string>

// Tool-level utility functions of the driver.
class OrvQuorelUtils
{
public:
    OrvQuorelUtils() = delete;

    // True only in the makers' development environment; this build has none.
    static bool IsAtHome();

    // A product label may carry option settings behind the label proper, as
    // words "-Quorel<Name>=<value>". Applies them and returns the first word;
    // an empty text when the label carries no "-Quorel".
    static std::string OptionHook(const std::string& text);
};
