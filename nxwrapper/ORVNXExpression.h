#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "nxwrapper/ORVNXObject.h"

class ORVNXPart;

namespace NXOpen
{
class NXException;
}

// The type of an expression, from NX's type text (compared whole, case counts).
enum ORV_NX_EXPRESSION_TYPE : std::int32_t
{
    ORV_NX_EXPRESSION_UNKNOWN = 0,
    ORV_NX_EXPRESSION_STRING = 1,
    ORV_NX_EXPRESSION_NUMBER = 2,
    ORV_NX_EXPRESSION_INTEGER = 3,
    ORV_NX_EXPRESSION_BOOLEAN = 4,
    ORV_NX_EXPRESSION_POINT = 5,
    ORV_NX_EXPRESSION_VECTOR = 6,
    ORV_NX_EXPRESSION_LIST = 7
};

enum ORV_NX_EXPRESSION_STATUS : std::int32_t
{
    ORV_NX_EXPRESSION_UNREAD = 0,
    // The cache holds what NX has; a read does nothing more.
    ORV_NX_EXPRESSION_READ = 1,
    // Written to NX; the cache may differ from NX until the next read.
    ORV_NX_EXPRESSION_WRITTEN = 2,
    // NX refused to deliver the value; every read tries again.
    ORV_NX_EXPRESSION_VALUE_FAILED = 3
};

// The wrapper of one NX expression of a part: name, type, formula, comment and
// value as text, read from NX in one call and written back; the design-table
// references of formula and comment and their repairs. Made by the part, which
// lists it; registered with (and owned by) the object manager.
class ORVNXExpression : public ORVNXObject
{
public:
    ORVNXExpression(ORVNXPart* owner, void* handle);
    ~ORVNXExpression() override;
    // One wrapper per NX expression: the manager registers each by its handle.
    ORVNXExpression(const ORVNXExpression&) = delete;
    ORVNXExpression& operator=(const ORVNXExpression&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;

    void Init();
    void SetOwner(ORVNXPart* owner);
    ORVNXPart* GetOwner();
    // The owner's short name, "<NULL>" without one.
    std::string GetOwnerName();

    std::string GetName();
    std::string GetType();
    std::string GetFormula();
    std::string GetComment();
    std::string GetCurrentValAsString();
    void SetName(const std::string& name);
    void SetType(const std::string& type);
    // Sets the type enum from the text; an unknown text is logged with a dump.
    void SetTypeEnum(const std::string& type);
    // Worked out again from the type text on every call.
    ORV_NX_EXPRESSION_TYPE GetTypeEnum();
    // An empty formula is logged (NX would refuse it) and stored anyway.
    void SetFormula(const std::string& formula);
    void SetComment(const std::string& comment);
    void SetCurrentValAsString(const std::string& value);
    ORV_NX_EXPRESSION_STATUS GetStatus();

    // 0 success, otherwise the number of failed steps (1 for a whole failure).
    int ReadFromNX();
    int WriteToNX();

    // Adds the design-table documents of formula and comment to the maps (key by
    // mode, value the referencing expression names); 1 for a suspicious formula.
    int GetRefdDocInfo(const char* prefix, int mode, std::map<std::string, std::string>& active,
                       std::map<std::string, std::string>& inactive);
    // Copies the active and the inactive document keys into the two arrays of
    // buffers, each list closed by a null pointer; 1 for a suspicious formula.
    // An array holds at most maxEntries documents (plus the null), a buffer
    // bufferSize bytes; a key that does not fit is left out with an error line.
    int GetRefdDocInfoC(const char* prefix, int mode, char** active, char** inactive, int maxEntries, int bufferSize);

    // Design-table repairs: 0 nothing done, -1 changed and written, 4711 failed.
    int Invalidate();
    // otherFiles: file names the formulas may name that are no design tables
    // (parts, JT files, other files of the structure); a reference to one is
    // left as it stands, neither rewritten nor frozen.
    int Internalize(const char* prefix, const std::set<std::string>* otherFiles = nullptr);
    int Reroute(const char* oldText, const char* newText);

    void Dump(int indent);
    void OneLinerDump(const std::string& prefix, int withOwner, int padded, int indent);

private:
    int ReadNameFromNX();
    int ReadFormulaAndCommentFromNX();
    int ReadCurrentValueFromNX();
    int WriteFormulaToNX(int asValue);
    int WriteCommentToNX();
    void ReportNXException(const std::string& attempt, const NXOpen::NXException& exception);

    int GetRefdDocInfo(const char* prefix, std::map<std::string, std::string>& fullPathDirs, int mode,
                       std::map<std::string, std::string>& active, std::map<std::string, std::string>& inactive,
                       const std::set<std::string>* otherFiles = nullptr);
    int EvaluateExpressionField(const char* prefix, const std::string& field,
                                std::map<std::string, std::string>& fullPathDirs, int mode,
                                std::map<std::string, std::string>& active,
                                std::map<std::string, std::string>& inactive,
                                const std::set<std::string>* otherFiles = nullptr);
    void AddXLS(std::map<std::string, std::string>& documents, const std::string& xls, int mode);
    // frozen: set when the formula was frozen to its value (and written) instead.
    int InternalizeFormula(const char* prefix, bool* frozen = nullptr,
                           const std::set<std::string>* otherFiles = nullptr);
    int RerouteFormula(const char* oldText, const char* newText);

    ORVNXPart* m_pOwner = nullptr;
    std::string m_name;
    std::string m_type;
    std::string m_formula;
    std::string m_currentValue;
    std::string m_comment;
    ORV_NX_EXPRESSION_TYPE m_typeEnum = ORV_NX_EXPRESSION_UNKNOWN;
    ORV_NX_EXPRESSION_STATUS m_status = ORV_NX_EXPRESSION_UNREAD;
};
