#pragma once

#include <list>
#include <ostream>
#include <string>

#include "base/system/OrvClassTrace.h"
#include "nxwrapper/ORVNXPartDependencies.h"

class AsmNode;
class AsmStruct;

// Multi-model links (WAVE links, interpart expressions, linked parts)
// between the documents of a structure, turned into MML connectors, and the
// info-file records through which sub-processes hand them to their parent.
class OrvMMLTools
{
public:
    OrvMMLTools() = delete;

    // Adds a connector per link between two documents of the structure
    // (option QuorelMMLAnalysis); a sub-process also writes a record per link.
    // The file-rename sub-process rebuilds them from the records instead.
    static void AddAllMMLConnectors(AsmStruct* structure, int useNewNames);
    // The links of one NX part node of the link type; records into the
    // stream when there is one.
    static void AddConnectorsOfType(AsmStruct* structure, AsmNode* node, int useNewNames, ORV_NXPART_REF_TYPE linkType,
                                    std::ostream* info);
    // Adds an MML connector unless one of an equivalent link type exists.
    static void AddConnector(AsmStruct* structure, AsmNode* from, AsmNode* to, ORV_NXPART_REF_TYPE linkType,
                             int synchStatus);

    static int IsInterpartLinkType(int linkType);
    static int IsWavePDLinkType(int linkType);
    // 1 both WAVE_PD or both interpart-like, 0 one of each, -1 otherwise.
    static int CompareLinkContextuality(int a, int b);
    static std::string GetLinkTypeAsString(ORV_NXPART_REF_TYPE linkType);
    static std::string GetSynchStatusAsString(int synchStatus);
    // "LV_TRUE" when both paths lie in one folder, else "LV_FALSE".
    static std::string GetLinkVerif(const std::string& a, const std::string& b);

    // The "<MML       INFO>" record, fields escaped, without line end.
    static std::string GetMMLInfoLine(const std::string& host, const std::string& target, const std::string& source,
                                      int synchStatus, int verified, int linkType, const std::string& linkVerif);
    // 0 parsed, 1 refused (outputs untouched).
    static int ParseMMLInfoLine(const std::string& line, std::string& host, std::string& target, std::string& source,
                                int& synchStatus, int& verified, int& linkType, std::string& linkVerif);
    static std::string GetMirrorMMLInfoLine(const std::string& mirrorPart, const std::string& mirrorSource);
    static int ParseMirrorMMLInfoLine(const std::string& line, std::string& mirrorPart, std::string& mirrorSource);

    // Connectors from the verified records of the info file, after the
    // unverified links were verified in sub-processes.
    static void GetMMLFromFile(AsmStruct* structure, int useNewNames);
    static void GetMirrorMMLFromFile(AsmStruct* structure, int useNewNames);
    // Target and source file names of the unverified links whose documents
    // lie in the working folder, ordered by target then source.
    static void GetUnverifiedMMLFromFile(const std::string& infoFile, std::list<std::string>& targets,
                                         std::list<std::string>& sources);
    // One MML-analysis sub-process per batch of targets, batches cut by size.
    static void ProcessUnverifiedMMLs(const std::list<std::string>& targets);

    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvMMLTools"};
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
