/*
 * Gives a vector's element count narrowed to int.
 */
#pragma once
#include <vector>
inline int Count(const std::vector<int>& values)
{
    return static_cast<int>(values.size());
}
