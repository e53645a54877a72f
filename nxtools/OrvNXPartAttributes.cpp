/*
 * Forwards each read to the OrvNXPDMTools getter of the same name and returns its text unchanged.
 * Nothing is checked, cached or converted on the way, so a null part reaches the getter as it is,
 * and the ISO8859 variants differ from the others only in the getter they call.
 */
#include "nxtools/OrvNXPartAttributes.h"

#include "nxtools/OrvNXPDMTools.h"

std::string OrvNXPartAttributes::GetPartNumber(ORVNXPart* part, int useAlternate, std::string& choice)
{
    // The caller's own string is passed by reference, so whatever the getter writes into it
    // arrives there.
    return OrvNXPDMTools::GetPartNumber(part, useAlternate, choice);
}

std::string OrvNXPartAttributes::GetNomenclature(ORVNXPart* part, int useAlternate)
{
    // SetNomenclature compares against the reading with 0 here, so another flag may give a
    // different text.
    return OrvNXPDMTools::GetNomenclature(part, useAlternate);
}

std::string OrvNXPartAttributes::GetRevision(ORVNXPart* part, int useAlternate)
{
    return OrvNXPDMTools::GetRevision(part, useAlternate);
}

std::string OrvNXPartAttributes::GetNomenclatureEn(ORVNXPart* part)
{
    return OrvNXPDMTools::GetNomenclatureEn(part);
}

std::string OrvNXPartAttributes::GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& choice)
{
    return OrvNXPDMTools::GetPartNumberISO8859(part, useAlternate, choice);
}

std::string OrvNXPartAttributes::GetNomenclatureISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvNXPDMTools::GetNomenclatureISO8859(part, useAlternate);
}

std::string OrvNXPartAttributes::GetRevisionISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvNXPDMTools::GetRevisionISO8859(part, useAlternate);
}

std::string OrvNXPartAttributes::GetNomenclatureEnISO8859(ORVNXPart* part)
{
    return OrvNXPDMTools::GetNomenclatureEnISO8859(part);
}
