#pragma once

// Tool-level utility functions of the driver.
class OrvQuorelUtils
{
public:
    OrvQuorelUtils() = delete;

    // True only in the makers' development environment; this build has none.
    static bool IsAtHome();
};
