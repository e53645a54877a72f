#pragma once
// The exception NX Open calls throw in the stand-in.

#include <exception>
#include <string>

#include "nxsim/NXString.h"

namespace NXOpen
{

class NXException : public std::exception
{
public:
    explicit NXException(std::string message, int errorCode = 0);
    const char* what() const noexcept override;
    NXString Message() const;
    int ErrorCode() const;

private:
    std::string m_message;
    int m_errorCode;
};

} // namespace NXOpen
