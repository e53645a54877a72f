#pragma once
// Text passed into and out of NX Open calls. Both string modes hold UTF-8 bytes.

#include <string>

namespace NXOpen
{

class NXString
{
public:
    enum NXStringMode
    {
        NXStringModeLocale = 0,
        NXStringModeUTF8 = 1
    };

    NXString();
    NXString(const char* text);        // NOLINT: implicit like the platform's own
    NXString(const std::string& text); // NOLINT
    NXString(const std::string& text, NXStringMode mode);
    NXString(const char* text, NXStringMode mode);

    // Null when the text was made from a null pointer.
    const char* GetText() const;
    const char* GetUTF8Text() const;
    const std::string& str() const;
    bool operator==(const NXString& other) const;

private:
    std::string m_text;
    bool m_null;
};

} // namespace NXOpen
