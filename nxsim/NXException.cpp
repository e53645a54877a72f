/*
 * Carries a message and an error code; the pointer from what() refers to the stored message and
 * lives as long as it.
 */
#include "nxsim/NXException.h"

#include <utility>

namespace NXOpen
{

NXException::NXException(std::string message, int errorCode) : m_message(std::move(message)), m_errorCode(errorCode) {}
const char* NXException::what() const noexcept
{
    return m_message.c_str();
}
NXString NXException::Message() const
{
    return NXString(m_message);
}
int NXException::ErrorCode() const
{
    return m_errorCode;
}

} // namespace NXOpen
