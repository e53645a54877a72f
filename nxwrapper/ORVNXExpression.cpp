#include "nxwrapper/ORVNXExpression.h"

#include "nxsim/NXException.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace {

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

ORVNXExpression::ORVNXExpression(ORVNXPart* owner, void* handle)
    : ORVNXObject(nullptr)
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
    if (!handle) {
        m_status = ORV_NX_EXPRESSION_STATUS_NOT_READ;
        return 1;
    }
    NXOpen::Expression* expression = AsExpression(handle);
    try {
        m_name = expression->Name().str();
        m_type = expression->Type().str();
        m_formula = expression->RightHandSide().str();
        m_comment = expression->Description().str();
    } catch (const NXOpen::NXException& e) {
        ORVNXSysUtils_LogError("Cannot read expression >" + m_name + "< : " + e.what());
        m_status = ORV_NX_EXPRESSION_STATUS_NOT_READ;
        return 1;
    }
    try {
        m_value = expression->ValueText().str();
    } catch (const NXOpen::NXException& e) {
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
    switch (mode) {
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
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // In the getenv form the variable name stands two pieces before the file name.
        const std::string previous = i >= 2 ? pieces[i - 2] : std::string();
        const std::size_t dot = piece.rfind('.');
        const std::string suffix = dot == std::string::npos ? std::string() : piece.substr(dot + 1);
        const std::string lowerSuffix = Lower(suffix);
        const bool spreadsheet = lowerSuffix == "xls" || lowerSuffix == "xlsx" || lowerSuffix == "xlsm" ||
                                 (loose && IsAlphabetic(suffix));
        if (!spreadsheet)
            continue;
        ORVNXSysUtils_LogTrace(kEvalContext, "Expression field            : >" + field + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, "Detected a potential DT doc : >" + piece + "<");
        std::string xlsName = piece;
        std::string xlsPath;
        const bool isFullPath = piece.find_first_of("\\/") != std::string::npos;
        if (isFullPath) {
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
        if (!isFullPath && !isPreceded) {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a suspicious field = >" + field + "<\n" +
                                     "             (xls name is not preceded by " + variable + ")");
            if (!ORVNXSysUtils_HasTestSwitch("DontSwapDTOrphan"))
                suspicious = 1;
        }
        if (isFullPath && isPreceded) {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a suspicious field = >" + field + "<\n" +
                                     "             (xls name with full path IS preceded by " + variable + ")");
            if (!ORVNXSysUtils_HasTestSwitch("DontSwapDTCase2"))
                suspicious = 1;
        }
        if (!existsInCwd) {
            ORVNXSysUtils_LogWarning("Expression[" + m_name + "] shows a field = >" + field +
                                     "< referencing the non-existing MS Excel file >" + xlsName + "<");
            AddXLS(inactive, xlsName, mode);
            suspicious = 1;
        }
        if (suspicious) {
            OneLinerDump("", 1, 0, 0);
        } else {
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
