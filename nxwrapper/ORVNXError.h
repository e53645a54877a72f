#pragma once
// NX failures (UF codes and NX Open exceptions) turned into log lines,
// NX system log lines and the last NX error message.

#include <string>

namespace NXOpen
{
class ErrorList;
class ErrorInfo;
class NXException;
} // namespace NXOpen

class ORVNXError
{
public:
    ORVNXError();
    ~ORVNXError();

    static std::string UFGetFailMessage(int code);
    static int UFReportError(std::string sourceFile, int sourceLine, std::string callText, int code);
    // The same, building the texts only for a failed call: nearly every UF
    // call succeeds, and a wrapped component makes several of them.
    static int UFReport(const char* sourceFile, int sourceLine, const char* callText, int code)
    {
        return code == 0 ? 0 : UFReportError(sourceFile, sourceLine, callText, code);
    }
    static int ReportLoadStatus(void* ufLoadStatus);
    static void ReportErrorList(NXOpen::ErrorList* errorList);
    static void ReportErrorInfo(NXOpen::ErrorInfo* errorInfo);
    static std::string GetLastNXErrorMessage();
    static void SetLastNXErrorMessage(const std::string& message);
};

class ORVNXException
{
public:
    static int HandleException(const NXOpen::NXException& exception, int warningOnly);
};

// Reports a UF call with the caller's source position and the call's text.
#define ORVNX_UF_REPORT(call, rc) ORVNXError::UFReport(__FILE__, __LINE__, call, rc)
