#pragma once

#include <string>

#include "base/strings/COLOR.h"

// How the objects of one styling id of a model are styled in an export.
// A model entry owns its records and deletes them with itself.
class OrvStyling
{
public:
    OrvStyling(const std::string& name, COLOR color);
    OrvStyling(const OrvStyling& other) = default;
    OrvStyling& operator=(const OrvStyling& other) = default;
    ~OrvStyling() = default;

    // A heap copy; the caller owns it.
    OrvStyling* Clone() const;

    COLOR GetColor() const { return mColor; }
    bool HasStyling() const { return mHasStyling; }

    int GetNumber() const { return mNumber; }
    bool IsColorSet() const { return mColorSet; }
    const std::string& GetName() const { return mName; }
    const std::string& GetSecondText() const { return mSecondText; }
    const std::string& GetThirdText() const { return mThirdText; }
    bool GetFirstFlag() const { return mFirstFlag; }
    bool GetThirdFlag() const { return mThirdFlag; }

private:
    int mNumber = 0;
    COLOR mColor;
    bool mColorSet = false;
    std::string mName;
    std::string mSecondText;
    std::string mThirdText;
    bool mFirstFlag = false;
    bool mHasStyling = true;
    bool mThirdFlag = true;
};
