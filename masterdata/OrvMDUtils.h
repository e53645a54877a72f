#pragma once

#include <map>
#include <string>
#include <vector>

class OrvQLNEntity;

// Master-data helpers without state of their own beyond the run: the option
// lists of the synchronisation rules, the master-data string that NX products
// carry, matrix values, and the special, default and generic values of
// master-data attributes.
class OrvMDUtils
{
public:
    OrvMDUtils() = delete;

    // ---- Option lists: entries "(name,value)", anything between them ignored.
    static std::map<std::string, std::string> GetAttrsFromOptStringInternal(const std::string& list);
    // Qlnified name -> the one digit of QLN mode `mode` (never "0"); every
    // name is remembered in its written form for RevertAttrName.
    static std::map<std::string, std::string> GetAttrsFromOptString(const std::string& list, int mode);
    // Qlnified name -> value.
    static std::map<std::string, std::string> GetAttrMapFromOptString(const std::string& list);

    // ---- The master-data string: "name<sep>value" lines, continuation lines
    // of multi-line values begin with the separator (QuorelMDStringSep).
    static std::string AssembleMDString(const std::map<std::string, std::string>& map);
    static std::map<std::string, std::string> DeAssembleMDString(const std::string& text);
    static std::string EscapeMDValue(const std::string& value);
    static std::string AddNomenclature13(const std::string& text, const std::string& value);
    static std::string AddNomenclature2(const std::string& text, const std::string& value);
    // The name as the synchronisation lists write it; unknown names come back
    // unchanged with a warning.
    static std::string RevertAttrName(const std::string& name);

    // ---- Matrix values: cells split by tabs, rows by newlines.
    static int GetMatrixRowCount(const std::string& value);
    // The first row's cell count; a row of another width ends the run (where
    // the run goes on after an abort, the first row's count is the answer).
    static int GetMatrixColumnCount(const std::string& value);
    // Ends the run, as GetMatrixColumnCount does, on the first matrix value
    // of the entities whose rows differ in width.
    static void CheckMatrixValues(const std::vector<OrvQLNEntity*>& entities);
    static int IsMatrixVal(const std::string& value);
    static std::string GetMatrixCell(const std::string& value, int column, int row);
    static std::string GetMatrixColName(const std::string& value, int column);
    static void DumpMatrixVal(const std::string& value);

    // ---- Special, default and generic values.
    // Qlnified, without "Nsa::" prefixes.
    static std::string GetGenericAttrName(const std::string& name);
    static std::string GetDefaultValueAsStr(const std::string& name);
    // 1 with the computed value of a special attribute, else 0 and the empty
    // value; newName always receives the name.
    static int GetSpecialValue(const std::string& name, const int& mode, OrvQLNEntity* entity, int isPart,
                               std::string& value, std::string& newName);
    // 1 when the attribute is not written to or taken from the entity's class.
    static int OmitSpecialAttr(const std::string& name, const OrvQLNEntity* entity);
    static std::string GetBlankedPartNum(const std::string& partNumber);
    static std::string GetFolderDescription(int secondary, const std::string& partNumber,
                                            const std::string& nomenclature);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        bool traceDecided = false;
        bool trace = false;
        std::string separator = ":";
        // Qlnified name -> the name as the synchronisation lists write it.
        std::map<std::string, std::string> reverseNames;
        // Generic name -> default value, filled on first use.
        std::map<std::string, std::string> defaults;
    };

private:
    friend class OrvMasterDataTestState;
    static Statics& State();
};
