#pragma once

// Whether a class writes its trace lines: decided on first use from its test
// switch or the switch for all classes (OrvSystemTools::ClassIsTraced), then
// kept until forgotten (tests switch tracing between cases).
class OrvClassTrace
{
public:
    constexpr explicit OrvClassTrace(const char* className) : mClassName(className) {}

    bool On();
    void Forget() { mState = -1; }

private:
    const char* mClassName;
    int mState = -1; // -1 undecided, then 0 or 1
};
