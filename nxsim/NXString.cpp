/*
 * Keeps text with a flag that tells a null pointer from an empty string: both store no characters,
 * but they compare unequal and only the former reads back as null.
 */
#include "nxsim/NXString.h"

namespace NXOpen
{

NXString::NXString() : m_null(false) {}
NXString::NXString(const char* text) : m_text(text != nullptr ? text : ""), m_null(text == nullptr) {}
NXString::NXString(const std::string& text) : m_text(text), m_null(false) {}
NXString::NXString(const std::string& text, NXStringMode /*mode*/) : m_text(text), m_null(false) {}
NXString::NXString(const char* text, NXStringMode /*mode*/) : NXString(text) {}

const char* NXString::GetText() const
{
    // The pointer belongs to this object and is valid no longer than it.
    return m_null ? nullptr : m_text.c_str();
}
const char* NXString::GetUTF8Text() const
{
    return GetText();
}
const std::string& NXString::str() const
{
    return m_text;
}
bool NXString::operator==(const NXString& other) const
{
    return m_null == other.m_null && m_text == other.m_text;
}

} // namespace NXOpen
