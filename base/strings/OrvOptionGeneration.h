#pragma once

// A number that moves whenever an option may have changed its value: a
// value set on an option, a list installed, an option set or rewritten
// through the hooks, the test-switch cache reset. A reader that keeps an
// option between calls compares it with the number it read the option at,
// which costs far less than reading the option again for every call.
class OrvOptionGeneration
{
public:
    static unsigned Current() { return smCurrent; }
    static void Note() { ++smCurrent; }

private:
    static inline unsigned smCurrent = 1;
};
