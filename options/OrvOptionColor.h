#pragma once

// A colour as three components between 0 and 1.
struct OrvOptionColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};
