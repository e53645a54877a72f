#pragma once

#include <map>
#include <string>

#include "nxwrapper/ORVNXObject.h"

class ORVNXPart;

enum ORV_NX_EXPRESSION_STATUS : int
{
    ORV_NX_EXPRESSION_STATUS_UNDEFINED = 0,
    ORV_NX_EXPRESSION_STATUS_READ = 1,
    ORV_NX_EXPRESSION_STATUS_NOT_READ = 2,
    // Written to NX; the cache may differ from NX until the next read.
    ORV_NX_EXPRESSION_STATUS_WRITTEN = 2,
    // NX refused to deliver the value.
    ORV_NX_EXPRESSION_STATUS_VALUE_NOT_READABLE = 3
};

// The wrapper of one NX expression of a part, with the design-table documents
// its formula and comment name. Registered with (and owned by) the object manager.
class ORVNXExpression : public ORVNXObject
{
public:
    ORVNXExpression(ORVNXPart* owner, void* handle);
    ~ORVNXExpression() override;
    ORVNXExpression(const ORVNXExpression&) = delete;
    ORVNXExpression& operator=(const ORVNXExpression&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;

    // 0 read, 1 failed (a value NX refuses leaves status 3).
    int ReadFromNX();
    ORV_NX_EXPRESSION_STATUS GetStatus();
    std::string GetName();
    std::string GetFormula();
    ORVNXPart* GetOwner();
    // Adds the design-table documents of formula and comment to the maps (key by mode,
    // value the referencing expression names joined by " | "); 1 for a suspicious formula.
    int GetRefdDocInfo(const char* prefix, int mode, std::map<std::string, std::string>& active,
                       std::map<std::string, std::string>& inactive);
    void OneLinerDump(const std::string& prefix, int withOwner, int padded, int indent);
    void Dump(int indent);

    std::string GetComment();
    std::string GetCurrentValAsString();
    void SetFormula(const std::string& formula);
    void SetComment(const std::string& comment);
    // Writes the cached formula and comment; 0 written, otherwise the number of failures.
    int WriteToNX();

    // Design-table repairs: 0 nothing done, -1 changed and written, 4711 failed.
    int Invalidate();
    int Internalize(const char* prefix);
    int Reroute(const char* oldText, const char* newText);

private:
    int GetRefdDocInfo(const char* prefix, std::map<std::string, std::string>& fullPathDirs, int mode,
                       std::map<std::string, std::string>& active, std::map<std::string, std::string>& inactive);
    int EvaluateExpressionField(const char* prefix, const std::string& field,
                                std::map<std::string, std::string>& fullPathDirs, int mode,
                                std::map<std::string, std::string>& active,
                                std::map<std::string, std::string>& inactive);
    int WriteFormulaToNX(int asValue);
    int WriteCommentToNX();
    void ReportNXException(const std::string& attempt, const std::string& message);
    int InternalizeFormula(const char* prefix);
    int RerouteFormula(const char* oldText, const char* newText);
    void AddXLS(std::map<std::string, std::string>& documents, const std::string& xls, int mode);

    ORVNXPart* m_pOwner = nullptr;
    ORV_NX_EXPRESSION_STATUS m_status = ORV_NX_EXPRESSION_STATUS_UNDEFINED;
    std::string m_name;
    std::string m_type;
    std::string m_formula;
    std::string m_comment;
    std::string m_value;
};
