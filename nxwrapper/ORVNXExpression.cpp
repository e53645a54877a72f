#include "nxwrapper/ORVNXExpression.h"

#include "nxsim/NXException.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

const char* const kEvalContext = "ORVNXExpression::EvaluateExpressionField";

NXOpen::Expression* AsExpression(void* handle)
{
    return static_cast<NXOpen::Expression*>(handle);
}

bool IsAlphabetic(const std::string& text)
{
    if (text.empty() || text.size() >= 512)
        return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

ORVNXExpression::ORVNXExpression(ORVNXPart* owner, void* handle) : ORVNXObject(nullptr)
{
    m_pOwner = owner;
    m_classId = ORV_NXOBJECT_CLASSID_NXEXPRESSION;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXExpression::~ORVNXExpression() = default;

std::string ORVNXExpression::CharacteristicName()
{
    return (m_pOwner ? m_pOwner->GetFullPath() : std::string()) + "::" + m_name;
}

std::string ORVNXExpression::ShortCharacteristicName()
{
    return m_name;
}

ORVNXPart* ORVNXExpression::GetOwner()
{
    return m_pOwner;
}

int ORVNXExpression::ReadFromNX()
{
    void* handle = GetHandle(1);
    if (!handle)
    {
        m_status = ORV_NX_EXPRESSION_STATUS_NOT_READ;
        return 1;
    }
    NXOpen::Expression* expression = AsExpression(handle);
    try
    {
        m_name = expression->Name().str();
        m_type = expression->Type().str();
        m_formula = expression->RightHandSide().str();
        m_comment = expression->Description().str();
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_LogError("Cannot read expression >" + m_name + "< : " + e.what());
        m_status = ORV_NX_EXPRESSION_STATUS_NOT_READ;
        return 1;
    }
    try
    {
        m_value = expression->ValueText().str();
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_LogError("Cannot read the value of expression >" + m_name + "< (" + m_type + ") : " + e.what());
        m_value.clear();
        m_status = ORV_NX_EXPRESSION_STATUS_VALUE_NOT_READABLE;
        return 1;
    }
    m_status = ORV_NX_EXPRESSION_STATUS_READ;
    return 0;
}

ORV_NX_EXPRESSION_STATUS ORVNXExpression::GetStatus()
{
    return m_status;
}

std::string ORVNXExpression::GetName()
{
    return m_name;
}

std::string ORVNXExpression::GetFormula()
{
    return m_formula;
}

void ORVNXExpression::AddXLS(std::map<std::string, std::string>& documents, const std::string& xls, int mode)
{
    std::string key;
    switch (mode)
    {
    case -1: key = xls; break;
    case 0: key = ORVNXSysUtils_GetFileName(xls); break;
    case 1:
        key = ORVNXSysUtils_GetUniquePath(ORVNXSysUtils_GetWorkingBaseDir() + ORVNXSysUtils_GetPathSeparator() +
                                          ORVNXSysUtils_GetFileName(xls));
        break;
    default: break;
    }
    std::string& value = documents[key];
    value = value.empty() ? m_name : value + " | " + m_name;
}

int ORVNXExpression::EvaluateExpressionField(const char* prefix, const std::string& field,
                                             std::map<std::string, std::string>& fullPathDirs, int mode,
                                             std::map<std::string, std::string>& active,
                                             std::map<std::string, std::string>& inactive)
{
    const std::string variable = prefix ? prefix : "";
    int suspicious = 0;
    const std::vector<std::string> pieces = ORVNXSysUtils_Split(field, "\"");
    const bool loose = field.find('\\') != std::string::npos || field.find("getenv") != std::string::npos;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const std::string& piece = pieces[i];
        // In the getenv form the variable name stands two pieces before the file name.
        const std::string previous = i >= 2 ? pieces[i - 2] : std::string();
        const std::size_t dot = piece.rfind('.');
        const std::string suffix = dot == std::string::npos ? std::string() : piece.substr(dot + 1);
        const std::string lowerSuffix = Lower(suffix);
        const bool spreadsheet =
            lowerSuffix == "xls" || lowerSuffix == "xlsx" || lowerSuffix == "xlsm" || (loose && IsAlphabetic(suffix));
        if (!spreadsheet)
            continue;
        ORVNXSysUtils_LogTrace(kEvalContext, "Expression field            : >" + field + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, "Detected a potential DT doc : >" + piece + "<");
        std::string xlsName = piece;
        std::string xlsPath;
        const bool isFullPath = piece.find_first_of("\\/") != std::string::npos;
        if (isFullPath)
        {
            xlsName = ORVNXSysUtils_GetFileName(piece);
            xlsPath = piece.substr(0, piece.size() - xlsName.size());
        }
        const bool isPreceded = previous == variable;
        const std::string ownerPath = m_pOwner ? m_pOwner->GetFullPath() : std::string();
        const bool existsInCwd = ORVNXSysUtils_FileExists(ORVNXSysUtils_GetDirectory(ownerPath) +
                                                          ORVNXSysUtils_GetPathSeparator() + xlsName) != 0;
        ORVNXSysUtils_LogTrace(kEvalContext, "xlsName             : >" + xlsName + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, "xlsPath             : >" + xlsPath + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("is full path        : >") + (isFullPath ? "1" : "0") + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("is preceded by VLM_ : >") + (isPreceded ? "1" : "0") + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("exists in cwd       : >") + (existsInCwd ? "1" : "0") + "<");
        if (!isFullPath && !isPreceded)
        {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a suspicious field = >" + field + "<\n" +
                                     "             (xls name is not preceded by " + variable + ")");
            if (!ORVNXSysUtils_HasTestSwitch("DontSwapDTOrphan"))
                suspicious = 1;
        }
        if (isFullPath && isPreceded)
        {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a suspicious field = >" + field + "<\n" +
                                     "             (xls name with full path IS preceded by " + variable + ")");
            if (!ORVNXSysUtils_HasTestSwitch("DontSwapDTCase2"))
                suspicious = 1;
        }
        if (!existsInCwd)
        {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a field = >" + field +
                                     "< referencing the non-existing MS Excel file >" + xlsName + "<");
            AddXLS(inactive, xlsName, mode);
            suspicious = 1;
        }
        if (suspicious)
        {
            OneLinerDump("", 1, 0, 0);
        }
        else
        {
            AddXLS(active, xlsName, mode);
            if (isFullPath && !isPreceded)
                AddXLS(fullPathDirs, xlsPath, -1);
        }
    }
    return suspicious;
}

int ORVNXExpression::GetRefdDocInfo(const char* prefix, std::map<std::string, std::string>& fullPathDirs, int mode,
                                    std::map<std::string, std::string>& active,
                                    std::map<std::string, std::string>& inactive)
{
    std::map<std::string, std::string> formulaActive;
    std::map<std::string, std::string> formulaInactive;
    const int result = EvaluateExpressionField(prefix, m_formula, fullPathDirs, mode, formulaActive, formulaInactive);
    std::map<std::string, std::string> commentDirs;
    std::map<std::string, std::string> commentActive;
    std::map<std::string, std::string> commentInactive;
    EvaluateExpressionField(prefix, m_comment, commentDirs, mode, commentActive, commentInactive);
    // A document named only in the comment is never an active reference.
    ORVNXSysUtils_MergeMaps(active, formulaActive, 1);
    ORVNXSysUtils_MergeMaps(inactive, formulaInactive, 1);
    ORVNXSysUtils_MergeMaps(inactive, commentActive, 1);
    ORVNXSysUtils_MergeMaps(inactive, commentInactive, 1);
    return result;
}

int ORVNXExpression::GetRefdDocInfo(const char* prefix, int mode, std::map<std::string, std::string>& active,
                                    std::map<std::string, std::string>& inactive)
{
    std::map<std::string, std::string> fullPathDirs;
    return GetRefdDocInfo(prefix, fullPathDirs, mode, active, inactive);
}

void ORVNXExpression::OneLinerDump(const std::string& prefix, int withOwner, int /*padded*/, int indent)
{
    std::string line = std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') + prefix + "[" + m_name +
                       "][" + m_formula + "][" + m_value + "][" + m_type + "][" + m_comment + "]";
    if (withOwner && m_pOwner)
        line += " within >" + m_pOwner->ShortCharacteristicName() + "<";
    ORVNXSysUtils_LogInfo(line);
}

void ORVNXExpression::ObjectManagerDump(int indent)
{
    OneLinerDump("Expression: ", 1, 0, indent);
}

std::string ORVNXExpression::GetComment()
{
    return m_comment;
}

std::string ORVNXExpression::GetCurrentValAsString()
{
    return m_value;
}

void ORVNXExpression::SetFormula(const std::string& formula)
{
    if (formula.empty())
        ORVNXSysUtils_LogError("Setting an empty formula (on expression [" + m_name + "] within [" +
                               (m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string()) +
                               "] ) will not be possible");
    m_formula = formula;
}

void ORVNXExpression::SetComment(const std::string& comment)
{
    m_comment = comment;
}

void ORVNXExpression::Dump(int indent)
{
    const std::string lead(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    ORVNXSysUtils_LogInfoAlways(lead + "--------------------------------");
    ORVNXSysUtils_LogInfoAlways(lead + "within  = >" +
                                (m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string()) + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "name    = >" + m_name + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "type    = >" + m_type + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "formula = >" + m_formula + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "currval = >" + m_value + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "comment = >" + m_comment + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "status  = >" + std::to_string(static_cast<int>(m_status)) + "<");
}

void ORVNXExpression::ReportNXException(const std::string& attempt, const std::string& nxMessage)
{
    const std::string message = nxMessage.empty() ? "... UNFORTUNATELY: ABSOLUTELY NOTHING :-( ..." : nxMessage;
    const std::string text = "Last NXOpen error message = >" + message + "<";
    ORVNXSysUtils_LogError(text);
    if (message == "Data error" || message == "Failed to open %s.")
    {
        ORVNXSysUtils_LogError(
            "Most likely this is because the syntax of the expression is not correct, or the design table reference "
            "cannot be resolved.\nExpression[" +
            m_name + "] within [" + (m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string()) + "], " + attempt);
        Dump(0);
    }
    ORVNXError::SetLastNXErrorMessage(text);
}

int ORVNXExpression::WriteFormulaToNX(int asValue)
{
    m_status = ORV_NX_EXPRESSION_STATUS_WRITTEN;
    std::string text = m_formula;
    if (asValue && m_type == "String")
        text = ORVNXSysUtils_Quote(text);
    try
    {
        ORVNXSysUtils_LogTrace("ORVNXExpression::WriteFormulaToNX", "SetFormula       >" + text + "<");
        AsExpression(GetHandle(1))->SetRightHandSide(NXOpen::NXString(text));
    }
    catch (const NXOpen::NXException& e)
    {
        ReportNXException("attempt to write new formula >" + text + "<", e.Message().str());
        return 1;
    }
    return 0;
}

int ORVNXExpression::WriteCommentToNX()
{
    m_status = ORV_NX_EXPRESSION_STATUS_WRITTEN;
    try
    {
        ORVNXSysUtils_LogTrace("ORVNXExpression::WriteCommentToNX", "EditComment      >" + m_comment + "<");
        AsExpression(GetHandle(1))->EditComment(NXOpen::NXString(m_comment));
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        return 1;
    }
    return 0;
}

int ORVNXExpression::WriteToNX()
{
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXExpression::WriteToNX, line " + std::to_string(__LINE__) +
                               " of file >ORVNXExpression< --- NULL ptr");
        return 1;
    }
    return WriteFormulaToNX(0) + WriteCommentToNX();
}

int ORVNXExpression::Invalidate()
{
    if (ORVNXSysUtils_HasTestSwitch("DontInvalidateNXDTs"))
        return 0;
    const std::string ownerName = m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string();
    const std::string text = "invalidate the expression >" + m_name + "< within >" + ownerName + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    Dump(0);
    ReadFromNX();
    const std::string oldFormula = m_formula;
    const std::string value = m_value;
    if (m_type == "String" && ORVNXSysUtils_Quote(value) == oldFormula)
    {
        ORVNXSysUtils_LogInfo("Do not " + text + ", swap would be useless");
        return 0;
    }
    SetFormula(value);
    int failed = value.empty() ? 1 : WriteFormulaToNX(1);
    if (failed)
    {
        SetFormula(oldFormula);
        ORVNXSysUtils_LogError("Setting formula [" + value + "] on expression [" + m_name + "] within [" + ownerName +
                               "] ) fails or is impossible, do NOT proceed invalidation (swap)");
    }
    else
    {
        SetComment(oldFormula);
        failed = WriteCommentToNX();
    }
    ORVNXSysUtils_LogInfo("Finished to " + text + ", retloc = " + std::to_string(failed));
    Dump(0);
    return failed ? 4711 : -1;
}

int ORVNXExpression::InternalizeFormula(const char* prefix)
{
    std::map<std::string, std::string> fullPathDirs;
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    // A suspicious or missing spreadsheet cannot be rewritten: freeze the value instead.
    if (GetRefdDocInfo(prefix, fullPathDirs, 0, active, inactive) != 0)
        return Invalidate();
    const std::string variable = prefix ? prefix : "";
    const std::string oldFormula = m_formula;
    std::string newFormula = oldFormula;
    for (const auto& entry : fullPathDirs)
    {
        const std::string& dir = entry.first;
        ORVNXSysUtils_LogTrace("ORVNXExpression::InternalizeFormula",
                               "'vlmify' formula >" + oldFormula + "< with >" + dir + "<");
        newFormula = ORVNXSysUtils_ReplaceAll(newFormula, "\"" + dir, "getenv(\"" + variable + "\") + \"", nullptr);
    }
    if (newFormula == oldFormula)
        return 0;
    const std::string lead = "Expression[" + m_name + "]: formula = ";
    ORVNXSysUtils_LogInfo(lead + ">" + oldFormula + "< gets changed to\n" + std::string(lead.size(), ' ') + ">" +
                          newFormula + "<");
    SetFormula(newFormula);
    return -1;
}

int ORVNXExpression::Internalize(const char* prefix)
{
    if (ORVNXSysUtils_HasTestSwitch("DontInternalizeNXDTs"))
        return 0;
    std::string bracketed = "[" + m_name + "]";
    if (bracketed.size() < 18)
        bracketed.append(18 - bracketed.size(), ' ');
    const std::string text = "internalize the expression " + bracketed + " within >" +
                             (m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string()) + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    if (ReadFromNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Internalize - cannot read the expression[" + m_name +
                               "] data, do not perform the change");
        Dump(0);
        return 4711;
    }
    if (InternalizeFormula(prefix) != -1)
        return 0; // nothing to change, or a failed invalidation that logged its own error
    if (WriteToNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Internalize - cannot write the altered expression[" + m_name +
                               "] data");
        Dump(0);
        return 4711;
    }
    ORVNXSysUtils_LogInfo("Finished to " + text + ", ret = -1");
    Dump(0);
    return -1;
}

int ORVNXExpression::RerouteFormula(const char* oldText, const char* newText)
{
    const std::string from = oldText ? oldText : "";
    const std::string to = newText ? newText : "";
    if (from == to)
        return 0;
    SetFormula(ORVNXSysUtils_ReplaceAll(m_formula, from, to, nullptr));
    return -1;
}

int ORVNXExpression::Reroute(const char* oldText, const char* newText)
{
    if (ORVNXSysUtils_HasTestSwitch("DontRerouteNXDTs"))
        return 0;
    const std::string from = oldText ? oldText : "";
    const std::string to = newText ? newText : "";
    // An empty old text would match everywhere.
    if (from == to || from.empty())
        return 0;
    const std::string text = "reroute the expression >" + m_name + "< within >" +
                             (m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string()) + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text + "\nOld = >" + from + "<, new = >" + to + "<");
    if (ReadFromNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Reroute - cannot read the expression[" + m_name +
                               "] data, do not perform the change");
        Dump(0);
        return 4711;
    }
    if (m_formula.find(from) == std::string::npos)
    {
        ORVNXSysUtils_LogTrace("",
                               "No need to reroute, old value >" + from + "< not contained in >" + m_formula + "<)");
        return 0;
    }
    RerouteFormula(from.c_str(), to.c_str());
    if (WriteToNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Reroute - cannot write the altered expression[" + m_name + "] data");
        Dump(0);
        return 4711;
    }
    ORVNXSysUtils_LogInfo("Finished to " + text + ", ret = -1");
    Dump(0);
    return -1;
}
