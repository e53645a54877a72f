#pragma once

// The colour record of the exporter interface: red, green, blue and alpha,
// each between 0 and 1. Passed and copied by value.
struct COLOR
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    bool operator==(const COLOR& other) const = default;
};
