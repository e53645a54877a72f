/*
 * Turns UF return codes, load statuses, error lists and NX Open exceptions into log lines. The
 * current session, fetched through the object manager, decides whether a message is tolerated.
 * UFGetFailMessage and HandleException also store their text as the process-wide last NX error
 * message, whereas UFReportError and the list reports leave that message alone.
 */
#include "nxwrapper/ORVNXError.h"

#include <cstdio>

#include "nxsim/ErrorList.h"
#include "nxsim/NXException.h"
#include "nxsim/NXObject.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

std::string& LastNXErrorMessage()
{
    // A function-local static is built on first use, so it is ready even for calls made while
    // other globals are still being initialised.
    static std::string message;
    return message;
}

std::string UFText(int code)
{
    char buffer[UF_FAIL_MESSAGE_BUFSIZE] = {0};
    if (UF_get_fail_message(code, buffer) != 0)
    {
        return "<unknown NX UF error>";
    }
    return buffer;
}

} // namespace

ORVNXError::ORVNXError() = default;
ORVNXError::~ORVNXError() = default;

std::string ORVNXError::UFGetFailMessage(int code)
{
    std::string result = "<unknown NX UF error>";
    char buffer[UF_FAIL_MESSAGE_BUFSIZE] = {0};
    if (UF_get_fail_message(code, buffer) == 0)
    {
        result = std::string("Last NXOpen error message") + " = >" + buffer + "<";
    }
    SetLastNXErrorMessage(result);
    return result;
}

// Toleration changes only the log level: the code is returned either way, so callers still see the
// failure.
int ORVNXError::UFReportError(std::string sourceFile, int sourceLine, std::string callText, int code)
{
    if (code == 0)
    {
        return 0;
    }
    std::string ufText = UFText(code);
    // snprintf cuts the text at 1023 characters plus the terminating zero, so a very long path or
    // call text loses its end but cannot overrun the buffer.
    char line[1024];
    std::snprintf(line, sizeof line, "ERROR:\nError [%s] [%d] at line %d in %s [%s]", ufText.c_str(), code, sourceLine,
                  sourceFile.c_str(), callText.c_str());
    UF_print_syslog(line, false);
    std::string reason;
    bool tolerated = false;
    if (ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession())
    {
        // The session is given the bare UF text without the position, so a tolerated message
        // matches wherever the call stands. Without a session nothing is tolerated.
        tolerated = session->IsToleratedErrorMessage(ufText, reason) != 0;
    }
    if (tolerated)
    {
        ORVNXSysUtils_LogWarning((reason.empty() ? "" : reason + " ") + line);
    }
    else
    {
        ORVNXSysUtils_LogError(line);
    }
    return code;
}

// Logs one line per part and then frees both arrays inside the status; the structure itself stays
// with the caller. The result is 0 in every case, so it says nothing about the load.
int ORVNXError::ReportLoadStatus(void* ufLoadStatus)
{
    auto* status = static_cast<UF_PART_load_status_t*>(ufLoadStatus);
    if (status == nullptr || status->n_parts <= 0)
    {
        return 0;
    }
    ORVNXSysUtils_LogInfo("Load notes:");
    for (int i = 0; i < status->n_parts; ++i)
    {
        std::string name =
            status->file_names != nullptr && status->file_names[i] != nullptr ? status->file_names[i] : "";
        int code = status->statuses != nullptr ? status->statuses[i] : 0;
        ORVNXSysUtils_LogInfo("  [" + name + "] ==> " + UFText(code));
    }
    UF_free(status->statuses);
    UF_free_string_array(status->n_parts, status->file_names);
    // The caller still holds the structure, so the freed arrays must not stay reachable through
    // it.
    status->statuses = nullptr;
    status->file_names = nullptr;
    return 0;
}

void ORVNXError::ReportErrorList(NXOpen::ErrorList* errorList)
{
    if (errorList == nullptr)
    {
        return;
    }
    for (int i = 0; i < errorList->Length(); ++i)
    {
        if (NXOpen::ErrorInfo* info = errorList->GetErrorInfo(i))
        {
            ReportErrorInfo(info);
        }
    }
}

void ORVNXError::ReportErrorInfo(NXOpen::ErrorInfo* errorInfo)
{
    if (errorInfo == nullptr)
    {
        return;
    }
    NXOpen::NXObject* object = errorInfo->ErrorObject();
    ORVNXSysUtils_LogError("Error Info:");
    ORVNXSysUtils_LogError("errcode = >" + std::to_string(errorInfo->ErrorCode()) + "<");
    ORVNXSysUtils_LogError("msg     = >" + errorInfo->Description().str() + "<");
    ORVNXSysUtils_LogError("obj msg = >" + errorInfo->ErrorObjectDescription().str() + "<");
    ORVNXSysUtils_LogError("obj tag = >" + (object != nullptr ? std::to_string(object->Tag()) : std::string("<NULL>")) +
                           "<");
}

std::string ORVNXError::GetLastNXErrorMessage()
{
    return LastNXErrorMessage();
}
void ORVNXError::SetLastNXErrorMessage(const std::string& message)
{
    LastNXErrorMessage() = message;
}

// Returns 1 when only a warning was asked for, 0 when there is no session, and otherwise the
// session's verdict on toleration. The session gets the raw message, not the wrapped text or the
// filler for an empty one.
int ORVNXException::HandleException(const NXOpen::NXException& exception, int warningOnly)
{
    std::string message = exception.Message().str();
    std::string shown = message.empty() ? "... UNFORTUNATELY: ABSOLUTELY NOTHING ..." : message;
    std::string text = std::string("Last NXOpen error message") + " = >" + shown + "<";
    ORVNXError::SetLastNXErrorMessage(text);
    if (warningOnly != 0)
    {
        ORVNXSysUtils_LogWarning(text);
        return 1;
    }
    // Written before the toleration test: a tolerated message still counts as an error of the run.
    ORVNXSysUtils_LogError(text);
    if (ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession())
    {
        std::string reason;
        return session->IsToleratedErrorMessage(message, reason);
    }
    ORVNXSysUtils_LogWarning(std::string("No session in ") + "ORVNXException::HandleException");
    return 0;
}
