/*
 * Maps an importer type code to its display name; these codes differ from the exporter ones, so
 * STEP is 1 here but 5 there.
 */
#include "asm/OrvSpecImport.h"

std::string OrvSpecImport::GetName(int type)
{
    switch (type)
    {
    case 1: return "STEP";
    case 3: return "VDAFS";
    case 4: return "CATIA V5";
    case 7: return "STL";
    case 8: return "JT";
    case 9: return "MStn";
    case 11: return "Hw";
    case 13: return "IV";
    case 14: return "VRML";
    case 16: return "PLMXML";
    case 17: return "QLN";
    default: return "Unknown";
    }
}
