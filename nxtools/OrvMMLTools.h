#pragma once

#include <string>

#include "nxwrapper/ORVNXPartDependencies.h"

class AsmNode;
class AsmStruct;

// Multi-model links (WAVE links, interpart expressions, linked parts)
// between the documents of a structure, turned into MML connectors.
class OrvMMLTools
{
public:
    // Adds a connector per link between two documents of the structure
    // (option QuorelMMLAnalysis); the file-rename sub-process leaves it out.
    static void AddAllMMLConnectors(AsmStruct* structure, int useNewNames);
    // The links of one NX part node of the link type.
    static void AddConnectorsOfType(AsmStruct* structure, AsmNode* node, int useNewNames, ORV_NXPART_REF_TYPE linkType);
    // Adds an MML connector unless one of an equivalent link type exists.
    static void AddConnector(AsmStruct* structure, AsmNode* from, AsmNode* to, ORV_NXPART_REF_TYPE linkType,
                             int synchStatus);
    static int IsInterpartLinkType(int linkType);
    static int IsWavePDLinkType(int linkType);
    static std::string GetLinkTypeAsString(ORV_NXPART_REF_TYPE linkType);
};
