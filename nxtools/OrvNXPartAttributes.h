#pragma once

#include <string>

class ORVNXPart;

// The master attributes of a part as the node synchronisation reads them,
// always with the alternates of QuorelMetaDataEmptyExit on request; the
// getters of OrvNXPDMTools do the work.
class OrvNXPartAttributes
{
public:
    static std::string GetPartNumber(ORVNXPart* part, int useAlternate, std::string& choice);
    static std::string GetNomenclature(ORVNXPart* part, int useAlternate);
    static std::string GetRevision(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEn(ORVNXPart* part);

    static std::string GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& choice);
    static std::string GetNomenclatureISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetRevisionISO8859(ORVNXPart* part, int useAlternate);
    static std::string GetNomenclatureEnISO8859(ORVNXPart* part);
};
