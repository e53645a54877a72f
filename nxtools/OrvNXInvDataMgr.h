#pragma once

#include "nxwrapper/ORVNXPartClassificator.h"

class AsmNode;
class AsmStruct;
class ORVNXObject;
class ORVNXPart;
struct ORVNXInvalidationData;

// Classification and validation of NX parts against the modelling
// methodology: findings are printed, healed where possible, a part that still
// fails is reported with the caller's message type, and the findings reach
// the part's node.
class OrvNXInvDataMgr
{
public:
    // A null object or refresh mode 0 ends the run (programming errors).
    OrvNXInvDataMgr(ORVNXObject* object, ORV_NXPART_INVDATA_REFRESH_MODE refresh);
    void Dump(int) const {}

    // Validates every NX part of the structure from its root nodes (each node
    // once per walk) and copies the findings onto the nodes.
    static void SynchToNodes(AsmStruct& structure, ORV_NXPART_INVDATA_REFRESH_MODE refresh);
    // The same for one node and, through it, its children.
    static void SynchToNodes(AsmNode* node, ORV_CLASSIFY_VALIDATE_MODE mode, ORV_NXPART_INVDATA_REFRESH_MODE refresh);
    // Classifies and/or validates the part in the mode; messageType is an
    // ORV_OUTPUT_TYPE (ERROR ends the run with code 229); node may be null.
    static void ClassifyOrValidate(ORVNXPart* part, ORV_CLASSIFY_VALIDATE_MODE mode,
                                   ORV_NXPART_INVDATA_REFRESH_MODE refresh, int messageType, int heal, AsmNode* node);
    // 1 when every finding was healed, else 0.
    static int HealInvalidations(ORVNXInvalidationData** findings, int count);
    // Copies the messages of the findings that are not suppressed onto the node.
    static void SynchToNode(ORVNXInvalidationData** findings, int count, AsmNode* node);

private:
    int SynchToNode(AsmNode* node, ORV_CLASSIFY_VALIDATE_MODE mode);

    ORVNXObject* mObject;
    ORV_NXPART_INVDATA_REFRESH_MODE mRefresh;
};
