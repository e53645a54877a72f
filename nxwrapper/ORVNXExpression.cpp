/*
 * Mirrors one NX expression in strings, finds the spreadsheets its formula names and rewrites
 * those references. ReadFromNX fills the members, the setters change only these copies, and
 * WriteFormulaToNX and WriteCommentToNX send them back. GetRefdDocInfo sorts the named documents
 * into active and inactive ones. Internalize builds on it and either swaps absolute folders for a
 * getenv call or has Invalidate freeze the current value, while Reroute replaces plain text. Among
 * these repairs -1 means changed, 0 nothing to do and 4711 failed. m_status ties reading and
 * writing together: a write marks the copies as stale, so the next ReadFromNX asks NX again.
 */
#include "nxwrapper/ORVNXExpression.h"

#include <cstring>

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

std::string Lower(std::string text)
{
    // Only the ASCII letters A to Z change, independent of the locale; other bytes, such as parts
    // of UTF-8 characters, stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string NullHandleText(const char* context, int line)
{
    return ORVNXSysUtils_InternalErrorText(context, line, __FILE__, "NULL ptr");
}

// Every occurrence, left to right. The library's ReplaceAll resumes its
// search inside the inserted text and stops early when the replacement is
// shorter than the search text: a formula naming a long folder twice would
// keep its second absolute reference.
std::string ReplaceEvery(const std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text would be found at the same position again and again, and the loop would
    // not end.
    if (search.empty())
        return text;
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, from))
    {
        result.append(text, from, at - from).append(replacement);
        // The search goes on behind the match in the original text, so inserted text is not
        // searched: replacing X by XX in aXbX gives aXXbXX.
        from = at + search.size();
    }
    return result.append(text, from, std::string::npos);
}

// ReplaceEvery for a quoted folder, but only where the quoted text goes on
// with the name of a design table the formula reads (tables): another file
// of that folder keeps its path, a String the user wrote included.
std::string ReplaceTablePaths(const std::string& text, const std::string& search, const std::string& replacement,
                              const std::map<std::string, std::string>& tables)
{
    if (search.empty())
        return text;
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, from))
    {
        const std::size_t name = at + search.size();
        const std::size_t close = text.find('"', name);
        const bool table =
            tables.count(text.substr(name, close == std::string::npos ? std::string::npos : close - name)) != 0;
        result.append(text, from, at - from).append(table ? replacement : search);
        from = name;
    }
    return result.append(text, from, std::string::npos);
}

std::string ExpressionBlanks(int count)
{
    return std::string(static_cast<std::size_t>(count > 0 ? count : 0), ' ');
}

// A bracketed dump column, filled with blanks to its width when padded.
std::string Column(const std::string& value, int width, int padded)
{
    const std::string column = "[" + value + "]";
    return padded != 0 ? ORVNXSysUtils_PadString(column, width, 0, " ") : column;
}

} // namespace

// The order matters: Init clears the owner and the handle, so both have to be set after it.
ORVNXExpression::ORVNXExpression(ORVNXPart* owner, void* handle) : ORVNXObject(nullptr)
{
    Init();
    SetOwner(owner);
    ORVNXObject::SetHandle(handle);
}

ORVNXExpression::~ORVNXExpression() = default;

void ORVNXExpression::Init()
{
    m_classId = ORV_NXOBJECT_CLASSID_NXEXPRESSION;
    m_initialized = 1;
    m_name.clear();
    m_type.clear();
    m_formula.clear();
    m_currentValue.clear();
    m_comment.clear();
    m_typeEnum = ORV_NX_EXPRESSION_UNKNOWN;
    m_status = ORV_NX_EXPRESSION_UNREAD;
    m_pOwner = nullptr;
    SetHandle(nullptr);
}

void ORVNXExpression::ObjectManagerDump(int indent)
{
    Dump(indent);
}

std::string ORVNXExpression::CharacteristicName()
{
    return m_name;
}

std::string ORVNXExpression::ShortCharacteristicName()
{
    return CharacteristicName();
}

void ORVNXExpression::SetOwner(ORVNXPart* owner)
{
    m_pOwner = owner;
}

ORVNXPart* ORVNXExpression::GetOwner()
{
    return m_pOwner;
}

std::string ORVNXExpression::GetOwnerName()
{
    return m_pOwner ? m_pOwner->ShortCharacteristicName() : std::string("<NULL>");
}

std::string ORVNXExpression::GetName()
{
    return m_name;
}

std::string ORVNXExpression::GetType()
{
    return m_type;
}

std::string ORVNXExpression::GetFormula()
{
    return m_formula;
}

std::string ORVNXExpression::GetComment()
{
    return m_comment;
}

std::string ORVNXExpression::GetCurrentValAsString()
{
    return m_currentValue;
}

void ORVNXExpression::SetName(const std::string& name)
{
    m_name = name;
}

void ORVNXExpression::SetType(const std::string& type)
{
    SetTypeEnum(type);
    m_type = type;
}

// Matches the exact, case-sensitive type names. For an unknown name this calls Dump, so Dump must
// print m_type and not ask GetTypeEnum, which would come back here without end.
void ORVNXExpression::SetTypeEnum(const std::string& type)
{
    static const struct
    {
        const char* text;
        ORV_NX_EXPRESSION_TYPE value;
    } kTypes[] = {{"String", ORV_NX_EXPRESSION_STRING},   {"Number", ORV_NX_EXPRESSION_NUMBER},
                  {"Integer", ORV_NX_EXPRESSION_INTEGER}, {"Boolean", ORV_NX_EXPRESSION_BOOLEAN},
                  {"Point", ORV_NX_EXPRESSION_POINT},     {"Vector", ORV_NX_EXPRESSION_VECTOR},
                  {"List", ORV_NX_EXPRESSION_LIST}};
    for (const auto& known : kTypes)
    {
        if (type == known.text)
        {
            m_typeEnum = known.value;
            return;
        }
    }
    m_typeEnum = ORV_NX_EXPRESSION_UNKNOWN;
    ORVNXSysUtils_LogError("Encountered an expression with unknown type >" + type + "<");
    Dump(0);
}

ORV_NX_EXPRESSION_TYPE ORVNXExpression::GetTypeEnum()
{
    // Derived again from m_type on each call, so an unknown type writes its error line and dump
    // every time it is asked for.
    SetTypeEnum(m_type);
    return m_typeEnum;
}

// An empty formula is reported but stored all the same; refusing to write it is left to the
// callers, as Invalidate does.
void ORVNXExpression::SetFormula(const std::string& formula)
{
    if (formula.empty())
        ORVNXSysUtils_LogError("Setting an empty formula (on expression [" + m_name + "] within [" + GetOwnerName() +
                               "] ) will not be possible");
    m_formula = formula;
}

void ORVNXExpression::SetComment(const std::string& comment)
{
    m_comment = comment;
}

void ORVNXExpression::SetCurrentValAsString(const std::string& value)
{
    m_currentValue = value;
}

ORV_NX_EXPRESSION_STATUS ORVNXExpression::GetStatus()
{
    return m_status;
}

// ------------------------------------------------------------ reading and writing

int ORVNXExpression::ReadFromNX()
{
    const char* const context = "ORVNXExpression::ReadFromNX";
    NXOpen::Expression* expression = AsExpression(GetHandle(0));
    if (expression == nullptr)
    {
        ORVNXSysUtils_LogError(NullHandleText(context, __LINE__));
        return 1;
    }
    int result = 0;
    try
    {
        // Values already read are kept and NX is not asked again. WriteFormulaToNX and
        // WriteCommentToNX reset the status, which makes the next call read afresh.
        if (m_status == ORV_NX_EXPRESSION_READ)
            return 0;
        // The type has to be known first, because ReadCurrentValueFromNX picks the NX getter by
        // it.
        SetType(expression->Type().str());
        // The sum counts the failed parts, 0 to 3. C++ leaves the order of the three calls open,
        // so none of them may depend on what another one stores.
        result = ReadNameFromNX() + ReadFormulaAndCommentFromNX() + ReadCurrentValueFromNX();
        // A failed value keeps its own status instead of READ, so a later call does not take the
        // shortcut above and tries again.
        if (m_status != ORV_NX_EXPRESSION_VALUE_FAILED)
            m_status = ORV_NX_EXPRESSION_READ;
    }
    catch (const NXOpen::NXException& exception)
    {
        ReportNXException("<attempt to read the complete expression>", exception);
        result = 1;
    }
    if (ORVNXSysUtils_Contains(ORVNXSysUtils_GetGenericTestSwitch(), context) != 0)
        Dump(0);
    return result;
}

// Takes what stands before the first '=' as the name: p1=2*3 gives p1. Like the other two partial
// readers it uses the handle unchecked, so the null test in ReadFromNX has to come first.
int ORVNXExpression::ReadNameFromNX()
{
    const std::string equation = AsExpression(GetHandle(0))->Equation().str();
    const std::vector<std::string> pieces = ORVNXSysUtils_Split(equation, "=");
    if (pieces.empty())
    {
        ORVNXSysUtils_LogError("Unexpected expression >" + equation + "<, no '=' sign");
        return 1;
    }
    m_name = pieces.front();
    return 0;
}

int ORVNXExpression::ReadFormulaAndCommentFromNX()
{
    const char* const context = "ORVNXExpression::ReadFormulaAndCommentFromNX";
    NXOpen::Expression* expression = AsExpression(GetHandle(0));
    const std::string equation = expression->Equation().str();
    const std::string rightHandSide = expression->RightHandSide().str();
    ORVNXSysUtils_LogTrace(context, "equation         >" + equation + "<");
    ORVNXSysUtils_LogTrace(context, "formula          >" + rightHandSide + "<");
    const std::vector<std::string> pieces = ORVNXSysUtils_Split(rightHandSide, " //");
    if (pieces.empty())
    {
        ORVNXSysUtils_LogError("Unexpected expression >" + equation + "<");
        return 1;
    }
    // The text before the first " //" is the formula. From p2*2 // old // older the formula
    // becomes p2*2 and the comment " old // older", with its leading blank.
    SetFormula(pieces.front());
    if (pieces.size() > 1)
    {
        // The comment keeps every further " //".
        std::string rest = rightHandSide.substr(pieces.front().size());
        if (rest.compare(0, 3, " //") == 0)
            rest.erase(0, 3);
        SetComment(rest);
    }
    return 0;
}

int ORVNXExpression::ReadCurrentValueFromNX()
{
    const char* const context = "ORVNXExpression::ReadCurrentValueFromNX";
    NXOpen::Expression* expression = AsExpression(GetHandle(0));
    try
    {
        std::string value;
        // Numbers are read in base units and Booleans become 1 or 0. Point, Vector, List and
        // unknown types have no text form here and leave m_currentValue untouched, so Invalidate
        // finds no value to freeze for them unless one was set before.
        switch (GetTypeEnum())
        {
        case ORV_NX_EXPRESSION_STRING: value = expression->StringValue().str(); break;
        case ORV_NX_EXPRESSION_NUMBER:
            value =
                ORVNXSysUtils_DoubleToString(expression->GetValueUsingUnits(NXOpen::Expression::UnitsOptionBase), "");
            break;
        case ORV_NX_EXPRESSION_INTEGER: value = std::to_string(expression->IntegerValue()); break;
        case ORV_NX_EXPRESSION_BOOLEAN: value = expression->BooleanValue() ? "1" : "0"; break;
        default:
            ORVNXSysUtils_LogTrace(context, "[DBGWARNING] [reading current value as string] is NYI for expression >" +
                                                m_name + "< of type >" + m_type + "<");
            break;
        }
        if (!value.empty())
            SetCurrentValAsString(value);
        return 0;
    }
    catch (const NXOpen::NXException& exception)
    {
        // Caught here and not in ReadFromNX, so that a value NX cannot compute does not discard
        // the name and formula. This status also keeps ReadFromNX from marking the expression as
        // READ.
        m_status = ORV_NX_EXPRESSION_VALUE_FAILED;
        ReportNXException("<attempt to access the actual expression value of type " + m_type + ">", exception);
        return 1;
    }
}

int ORVNXExpression::WriteToNX()
{
    if (GetHandle(0) == nullptr)
    {
        ORVNXSysUtils_LogError(NullHandleText("ORVNXExpression::WriteToNX", __LINE__));
        return 1;
    }
    try
    {
        // Each part catches its own NX failure, so a failed formula does not keep the comment from
        // being written; the result counts the failures, 0 to 2.
        return WriteFormulaToNX(0) + WriteCommentToNX();
    }
    catch (const NXOpen::NXException& exception)
    {
        ReportNXException("<attempt to write the complete expression>", exception);
        return 1;
    }
}

int ORVNXExpression::WriteFormulaToNX(int asValue)
{
    // Set before the attempt, so that even a failed write makes the next ReadFromNX fetch what NX
    // really holds.
    m_status = ORV_NX_EXPRESSION_WRITTEN;
    NXOpen::Expression* expression = AsExpression(GetHandle(0));
    std::string text = m_formula;
    // A String formula as read from NX already carries its quotes, but a bare value does not: with
    // asValue the value abc is sent as "abc", since NX would otherwise take it for the name of
    // another expression. m_formula itself stays without quotes.
    if (asValue != 0 && m_typeEnum == ORV_NX_EXPRESSION_STRING)
        text = ORVNXSysUtils_Quote(text);
    try
    {
        ORVNXSysUtils_LogTrace("ORVNXExpression::WriteFormulaToNX", "SetFormula       >" + text + "<");
        expression->SetRightHandSide(NXOpen::NXString(text));
        return 0;
    }
    catch (const NXOpen::NXException& exception)
    {
        ReportNXException("attempt to write new formula >" + text + "<", exception);
        return 1;
    }
}

int ORVNXExpression::WriteCommentToNX()
{
    m_status = ORV_NX_EXPRESSION_WRITTEN;
    try
    {
        ORVNXSysUtils_LogTrace("ORVNXExpression::WriteCommentToNX", "EditComment      >" + m_comment + "<");
        AsExpression(GetHandle(0))->EditComment(NXOpen::NXString(m_comment));
        return 0;
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
        return 1;
    }
}

// Logs the failure and stores it as the last NX error message, without asking the session for
// toleration. Only the two messages compared below add the hint, the expression's name and a dump;
// with others the attempt text is not logged.
void ORVNXExpression::ReportNXException(const std::string& attempt, const NXOpen::NXException& exception)
{
    std::string message = exception.Message().str();
    if (message.empty())
        message = "... UNFORTUNATELY: ABSOLUTELY NOTHING :-( ...";
    const std::string text = "Last NXOpen error message = >" + message + "<";
    ORVNXSysUtils_LogError(text);
    // Both texts are compared as a whole, the unfilled %s included, so a message with a real file
    // name in its place does not match.
    if (message == "Data error" || message == "Failed to open %s.")
    {
        ORVNXSysUtils_LogError("Most likely this is because the syntax of the expression is not correct, or the "
                               "design table reference cannot be resolved.",
                               "Expression[" + m_name + "] within [" + GetOwnerName() + "], " + attempt);
        Dump(0);
    }
    ORVNXError::SetLastNXErrorMessage(text);
}

// ------------------------------------------------------------ design-table references

void ORVNXExpression::AddXLS(std::map<std::string, std::string>& documents, const std::string& xls, int mode)
{
    // The mode chooses the key: -1 takes the text as it is, which suits folders, 0 the bare file
    // name, and 1 the file name placed in the working base directory and passed through
    // GetUniquePath. Another mode files everything under one empty key.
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
    // The value collects the names of the expressions using the document. A second call with p2
    // turns p1 into "p1 | p2"; a document named twice in one field gives "p1 | p1".
    std::string& value = documents[key];
    value = value.empty() ? m_name : value + " | " + m_name;
}

int ORVNXExpression::EvaluateExpressionField(const char* prefix, const std::string& field,
                                             std::map<std::string, std::string>& fullPathDirs, int mode,
                                             std::map<std::string, std::string>& active,
                                             std::map<std::string, std::string>& inactive,
                                             const std::set<std::string>* otherFiles)
{
    const std::string variable = prefix ? prefix : "";
    int suspicious = 0;
    // Splitting at the quotes separates file names from code. getenv("V") + "a.xls" yields
    // getenv(, V, ) + and a.xls, so the file name at index 3 finds the variable at index 1.
    const std::vector<std::string> pieces = ORVNXSysUtils_Split(field, "\"");
    // A backslash or getenv anywhere in the field hints at a file reference, so then any
    // alphabetic suffix counts, not just the three spreadsheet ones: with getenv in the field,
    // a.csv is taken for a document as well.
    const bool loose = field.find('\\') != std::string::npos || field.find("getenv") != std::string::npos;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const std::string& piece = pieces[i];
        // In the getenv form the variable name stands two pieces before the file name.
        const std::string previous = i >= 2 ? pieces[i - 2] : std::string();
        const std::size_t dot = piece.rfind('.');
        const std::string suffix = dot == std::string::npos ? std::string() : piece.substr(dot + 1);
        const std::string lowerSuffix = Lower(suffix);
        const bool spreadsheet = lowerSuffix == "xls" || lowerSuffix == "xlsx" || lowerSuffix == "xlsm" ||
                                 (loose && ORVNXSysUtils_IsAlphabetic(suffix) != 0);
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
        // Names in this set are compared exactly, case included. Skipping them here keeps them out
        // of all maps, so they cannot cause a freeze and ReplaceTablePaths leaves their folders
        // alone.
        if (otherFiles != nullptr && otherFiles->count(xlsName) != 0)
        {
            ORVNXSysUtils_LogTrace(kEvalContext, "is no design table, left as it stands");
            continue;
        }
        const bool isPreceded = previous == variable;
        const std::string ownerPath = m_pOwner ? m_pOwner->GetFullPath() : std::string();
        // Looks in the folder of the owning part, not in the current directory of the process and
        // not in the folder the formula names.
        const bool existsInCwd = ORVNXSysUtils_FileExists(ORVNXSysUtils_GetDirectory(ownerPath) +
                                                          ORVNXSysUtils_GetPathSeparator() + xlsName) != 0;
        ORVNXSysUtils_LogTrace(kEvalContext, "xlsName             : >" + xlsName + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, "xlsPath             : >" + xlsPath + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("is full path        : >") + (isFullPath ? "1" : "0") + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("is preceded by VLM_ : >") + (isPreceded ? "1" : "0") + "<");
        ORVNXSysUtils_LogTrace(kEvalContext, std::string("exists in cwd       : >") + (existsInCwd ? "1" : "0") + "<");
        // A bare file name needs the variable in front of it, and a full path must not have it.
        // Either mismatch is warned about, but the test switch keeps it from counting as
        // suspicious, so the document can still become active.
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
            // A missing file is the only reason for an entry in inactive; a reference with a
            // doubtful form alone is entered in neither map.
            AddXLS(inactive, xlsName, mode);
            suspicious = 1;
        }
        // The flag is not reset between the pieces. After the first finding no later piece of this
        // field is entered in active or fullPathDirs, which suits InternalizeFormula, as it then
        // freezes the whole expression and uses neither.
        if (suspicious)
        {
            OneLinerDump("", 1, 0, 0);
        }
        else
        {
            AddXLS(active, xlsName, mode);
            // Only a full path without the variable needs rewriting, so only its folder is
            // collected; mode -1 keeps it verbatim, as it is searched for in the formula later.
            if (isFullPath && !isPreceded)
                AddXLS(fullPathDirs, xlsPath, -1);
        }
    }
    return suspicious;
}

int ORVNXExpression::GetRefdDocInfo(const char* prefix, std::map<std::string, std::string>& fullPathDirs, int mode,
                                    std::map<std::string, std::string>& active,
                                    std::map<std::string, std::string>& inactive,
                                    const std::set<std::string>* otherFiles)
{
    std::map<std::string, std::string> formulaActive;
    std::map<std::string, std::string> formulaInactive;
    // Formula and comment are evaluated into maps of their own, because the same finding counts
    // differently: only the formula decides the result and contributes folders to rewrite.
    const int result =
        EvaluateExpressionField(prefix, m_formula, fullPathDirs, mode, formulaActive, formulaInactive, otherFiles);
    std::map<std::string, std::string> commentDirs;
    std::map<std::string, std::string> commentActive;
    std::map<std::string, std::string> commentInactive;
    // The result and the folders found in the comment are dropped, so an old reference kept there
    // cannot cause a freeze or a rewrite.
    EvaluateExpressionField(prefix, m_comment, commentDirs, mode, commentActive, commentInactive, otherFiles);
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

int ORVNXExpression::GetRefdDocInfoC(const char* prefix, int mode, char** active, char** inactive, int maxEntries,
                                     int bufferSize)
{
    std::map<std::string, std::string> activeDocs;
    std::map<std::string, std::string> inactiveDocs;
    const int result = GetRefdDocInfo(prefix, mode, activeDocs, inactiveDocs);
    // The same copy runs for both maps, and a null array skips its map. Each array needs
    // maxEntries + 1 slots, because the closing null goes behind the last copied name and may land
    // at index maxEntries.
    for (const auto& [documents, buffers] :
         {std::make_pair(&activeDocs, active), std::make_pair(&inactiveDocs, inactive)})
    {
        if (buffers == nullptr)
            continue;
        int index = 0;
        for (const auto& entry : *documents)
        {
            if (index >= maxEntries)
            {
                ORVNXSysUtils_LogError("Number of DT references exceeds the maximum number of " +
                                       std::to_string(maxEntries) + ", some refs will be lost");
                break;
            }
            // A key longer than the caller's buffer is left out rather than cut into another name.
            if (buffers[index] == nullptr || bufferSize <= 0 ||
                entry.first.size() >= static_cast<std::size_t>(bufferSize))
            {
                ORVNXSysUtils_LogError("Design table document name >" + entry.first + "< does not fit into " +
                                       std::to_string(bufferSize) + " bytes");
                // The index stays where it is, so the copied names follow each other without a
                // gap.
                continue;
            }
            // The terminating zero is copied too, so with a bufferSize of 8 a name may have at
            // most 7 characters.
            std::memcpy(buffers[index], entry.first.c_str(), entry.first.size() + 1);
            ++index;
        }
        // The end mark replaces the caller's own pointer in this slot; a caller that allocated the
        // buffers needs another copy of that pointer to free it.
        buffers[index] = nullptr;
    }
    return result;
}

// ------------------------------------------------------------ dumps

void ORVNXExpression::Dump(int indent)
{
    const std::string lead = ExpressionBlanks(indent);
    const std::string rule = "--------------------------------";
    ORVNXSysUtils_LogInfoAlways(lead + rule);
    ORVNXSysUtils_LogInfoAlways(lead + "within  = >" + GetOwnerName() + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "name    = >" + m_name + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "type    = >" + m_type + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "formula = >" + m_formula + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "currval = >" + m_currentValue + "<");
    ORVNXSysUtils_LogInfoAlways(lead + "comment = >" + m_comment + "<");
    ORVNXSysUtils_LogInfoAlways(lead + rule);
}

void ORVNXExpression::OneLinerDump(const std::string& prefix, int withOwner, int padded, int indent)
{
    std::string line = ExpressionBlanks(indent) + prefix;
    if (withOwner != 0)
        line += Column(GetOwnerName(), 18, padded) + " ";
    // The widths include the brackets that Column adds, so a padded name column of 18 has room for
    // 16 characters of the name.
    line += Column(m_name, 18, padded) + " " + Column(m_formula, 100, padded) + " " +
            Column(m_currentValue, 15, padded) + " " + Column(m_type, 10, padded) + " " + Column(m_comment, 30, padded);
    ORVNXSysUtils_LogInfoAlways(line);
}

// ------------------------------------------------------------ repairs

int ORVNXExpression::Invalidate()
{
    // Replaces the formula by the current value and keeps the old formula as the comment, which
    // cuts the link to the spreadsheet but leaves a trace of it. The former comment is lost.
    // Returns -1 when both writes succeeded, 4711 when one failed, and 0 when switched off or when
    // there was nothing to swap.
    if (ORVNXSysUtils_HasTestSwitch("DontInvalidateNXDTs"))
        return 0;
    const std::string text = "invalidate the expression >" + m_name + "< within >" + GetOwnerName() + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    Dump(0);
    ReadFromNX();
    const std::string oldFormula = m_formula;
    const std::string value = m_currentValue;
    // A String formula that is just its own quoted value is a constant already: with the value abc
    // and the formula "abc" a swap would change nothing and only overwrite the comment.
    if (m_typeEnum == ORV_NX_EXPRESSION_STRING && ORVNXSysUtils_Quote(value) == oldFormula)
    {
        ORVNXSysUtils_LogInfo("Do not " + text + ", swap would be useless");
        return 0;
    }
    SetFormula(value);
    // An empty value is not sent to NX but treated like a failed write. Passing 1 adds the quotes
    // a String value needs.
    int failed = value.empty() ? 1 : WriteFormulaToNX(1);
    if (failed != 0)
    {
        // Puts the old formula back into the member, so that the wrapper does not show a value NX
        // did not accept.
        SetFormula(oldFormula);
        ORVNXSysUtils_LogError("Setting formula [" + value + "] on expression [" + m_name + "] within [" +
                               GetOwnerName() + "] ) fails or is impossible, do NOT proceed invalidation (swap)");
    }
    else
    {
        // The comment follows only after NX took the value; otherwise it would present a formula
        // as replaced that is still in force.
        SetComment(oldFormula);
        failed = WriteCommentToNX();
    }
    ORVNXSysUtils_LogInfo("Finished to " + text + ", retloc = " + std::to_string(failed));
    Dump(0);
    return failed != 0 ? 4711 : -1;
}

// Works on the member m_formula only; after -1 without a freeze the caller still has to write it,
// as Internalize does. When a freeze was chosen, *frozen is set and the result is that of
// Invalidate, which has done its own writing.
int ORVNXExpression::InternalizeFormula(const char* prefix, bool* frozen, const std::set<std::string>* otherFiles)
{
    std::map<std::string, std::string> fullPathDirs;
    std::map<std::string, std::string> active;
    std::map<std::string, std::string> inactive;
    // A suspicious or missing spreadsheet cannot be rewritten: freeze the value instead.
    if (GetRefdDocInfo(prefix, fullPathDirs, 0, active, inactive, otherFiles) != 0)
    {
        if (frozen != nullptr)
            *frozen = true;
        return Invalidate();
    }
    const std::string variable = prefix ? prefix : "";
    const std::string oldFormula = m_formula;
    std::string newFormula = oldFormula;
    // Each folder is replaced with its opening quote, so the result stays a valid string
    // expression: with the variable V, f("C:\dt\a.xls") becomes f(getenv("V") + "a.xls"). The
    // document map was built with mode 0, so its keys are the bare file names ReplaceTablePaths
    // compares with.
    for (const auto& entry : fullPathDirs)
    {
        const std::string& dir = entry.first;
        ORVNXSysUtils_LogTrace("ORVNXExpression::InternalizeFormula",
                               "'vlmify' formula >" + oldFormula + "< with >" + dir + "<");
        newFormula = ReplaceTablePaths(newFormula, "\"" + dir, "getenv(\"" + variable + "\") + \"", active);
    }
    // Covers formulas without a spreadsheet and those already in the getenv form; 0 spares them a
    // write.
    if (newFormula == oldFormula)
        return 0;
    const std::string lead = "Expression[" + m_name + "]: formula = ";
    ORVNXSysUtils_LogInfo(lead + ">" + oldFormula + "< gets changed to",
                          ExpressionBlanks(static_cast<int>(lead.size())) + ">" + newFormula + "<");
    SetFormula(newFormula);
    return -1;
}

int ORVNXExpression::Internalize(const char* prefix, const std::set<std::string>* otherFiles)
{
    if (ORVNXSysUtils_HasTestSwitch("DontInternalizeNXDTs"))
        return 0;
    const std::string text = "internalize the expression " + ORVNXSysUtils_PadString("[" + m_name + "]", 18, 0, " ") +
                             " within >" + GetOwnerName() + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    // Without a complete read the members may be stale or partly filled, and writing them back
    // could damage the expression in NX, so any failed part stops the change.
    if (ReadFromNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Internalize - cannot read the expression[" + m_name +
                               "] data, do not perform the change");
        Dump(0);
        return 4711;
    }
    bool frozen = false;
    const int result = InternalizeFormula(prefix, &frozen, otherFiles);
    // A frozen expression was written by the freeze, a String value in its
    // quotes: writing it again would send the value without them. A freeze
    // that failed has said so in its error line and changed nothing; as a
    // failure of the part it would hide the other expressions' changes,
    // which the part must be saved with.
    if (frozen)
        return result == -1 ? -1 : 0;
    // Only -1 leaves a changed formula in the member that NX does not have yet.
    if (result != -1)
        return 0;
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

// Changes the member only. The result -1 says that the two texts differ, not that the old one
// occurred, which is why Reroute looks for it first. Null pointers count as empty texts.
int ORVNXExpression::RerouteFormula(const char* oldText, const char* newText)
{
    const std::string from = oldText ? oldText : "";
    const std::string to = newText ? newText : "";
    if (from == to)
        return 0;
    SetFormula(ReplaceEvery(m_formula, from, to));
    return -1;
}

int ORVNXExpression::Reroute(const char* oldText, const char* newText)
{
    // Replaces every occurrence of the old text in the formula, with no regard to quotes or file
    // names, and compares case-sensitively. The comment is sent back unchanged along with the
    // formula.
    if (ORVNXSysUtils_HasTestSwitch("DontRerouteNXDTs"))
        return 0;
    const std::string from = oldText ? oldText : "";
    const std::string to = newText ? newText : "";
    // An empty old text would match everywhere.
    if (from == to || from.empty())
        return 0;
    const std::string text = "reroute the expression >" + m_name + "< within >" + GetOwnerName() + "<";
    ORVNXSysUtils_LogInfo("Start    to " + text, "Old = >" + from + "<, new = >" + to + "<");
    if (ReadFromNX() != 0)
    {
        ORVNXSysUtils_LogError("ORVNXExpression::Reroute - cannot read the expression[" + m_name +
                               "] data, do not perform the change");
        Dump(0);
        return 4711;
    }
    // Stops before the write, so an expression that does not contain the old text is not touched
    // in NX and the part gets no change from it.
    if (m_formula.find(from) == std::string::npos)
    {
        ORVNXSysUtils_LogTrace("",
                               "No need to reroute, old value >" + from + "< not contained in >" + m_formula + "<)");
        return 0;
    }
    RerouteFormula(from.c_str(), to.c_str());
    // After a failed write the member keeps the rerouted formula, but its status is no longer
    // READ, so the next ReadFromNX replaces it with what NX holds.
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
