#pragma once

#include <string>

// Identity of the running program: names, versions and build stamps.
class OrvProcessorInfo
{
public:
    static OrvProcessorInfo* GetInstance();

    virtual ~OrvProcessorInfo() = default;

    // The product name follows the customer mode at each call; the fill flag
    // pads it to the width of the longest name.
    std::string GetProductName(int fill = 0) const;
    std::string GetVersion() const;
    std::string GetPDMVersion() const;
    std::string GetDate() const;
    std::string GetYear() const;
    std::string GetCADSystem() const;
    std::string GetBuildTime() const;
    std::string GetBuildDate() const;
    std::string GetElapsedTime() const { return mElapsedTime; }
    void SetElapsedTime(const std::string& text) { mElapsedTime = text; }

    // Back to the state after construction (tests).
    void Reset() { mElapsedTime = "00:00"; }

private:
    OrvProcessorInfo() = default;

    std::string mElapsedTime = "00:00";
};
