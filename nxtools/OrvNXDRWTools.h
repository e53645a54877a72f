#pragma once

#include <list>
#include <string>

#include "base/system/OrvClassTrace.h"

class AsmStruct;
class ORVNXPart;

// Drawings among the NX parts of a run. A directory scan's drawings: finds the
// drawing parts (and TIF scans) of the working directory, works out for each
// the one product node it belongs to and hangs it there; a drawing without an
// unambiguous product is reported with its reason and, as
// QuorelDrawingAssignments says, left out or hung under the first root or an
// orphan collector.
class OrvNXDRWTools
{
public:
    OrvNXDRWTools() = delete;

    // standaloneAddition: a drawing without product is still added (without
    // father) when a file it depends on is in the structure; standalone: an
    // assigned drawing stays without father link; fromInfoFile: no analysis,
    // the records of the drawing-association sub-processes are read instead.
    static void AddDrawingsToAsmStruct(AsmStruct& asmStruct, bool standaloneAddition, bool standalone,
                                       bool fromInfoFile);
    // Full paths of the drawing part files and TIF files of the working directory.
    static std::list<std::string> GetAllDrawingsToScan();
    // Not available: ends the run.
    static int AnalyzeDrawingsInSubProc();

    // Records the validity of a drawing part's views under the check label and
    // reports invalid drawings and what got better or worse since the last check.
    static void CheckDrwLinkStatus(ORVNXPart* part, const std::string& label);
    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvNXDRWTools"};
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
