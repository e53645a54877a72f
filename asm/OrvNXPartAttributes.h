#pragma once

#include <string>

class ORVNXPart;

// The three master attributes of an NX part (PARTNUMBER, NOMENCLATURE,
// REVISION) and the English nomenclature, read as texts. On request an empty
// master attribute is replaced by the alternate value that the option
// QuorelMetaDataEmptyExit chooses.
class OrvNXPartAttributes
{
public:
    // choice receives the source of the value: "Part Property <PARTNUMBER>"
    // for the attribute itself, else the label of the alternate.
    static std::string GetPartNumber(ORVNXPart* part, int useAlternate, std::string& choice);
    static std::string GetNomenclature(ORVNXPart* part, int useAlternate);
    static std::string GetRevision(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEn(ORVNXPart* part);

    // The same values converted from UTF-8 to ISO 8859.
    static std::string GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& choice);
    static std::string GetNomenclatureISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetRevisionISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEnISO8859(ORVNXPart* part);

    // The alternate value of an empty attribute; label receives its source.
    static std::string GetEmptyExitValue(ORVNXPart* part, const std::string& attribute, std::string& label);
    // The first non-empty value of the attribute on the components that use
    // the part; empty when none has one.
    static std::string GetComponentAttribute(ORVNXPart* part, const std::string& attribute);

private:
    static std::string GetMasterAttribute(ORVNXPart* part, const std::string& attribute, int useAlternate,
                                          std::string& label);
};
