#pragma once

#include <string>

class ORVNXPart;
class AsmNode;

// Writes the metadata of the master structure's nodes into NX parts.
class OrvNXMetaDataMgr
{
public:
    // Writes the part number, nomenclature and revision of the part's node
    // (the non-component node whose external name or new external name is
    // the part's file name; a JT file stands for its ".prt") into the part,
    // and records the file as changed when a value differed. Kinematics
    // parts keep theirs.
    static void AddPartMetaData(ORVNXPart* part);
    // The node the part's metadata comes from, or null.
    static AsmNode* FindNodeForPart(ORVNXPart* part);
    // Sets (set not 0) the mirror source attribute of the node's QLN file
    // entity to the value, or switches an active one off with a warning.
    static void SetOrUnsetQlnMirrorAttribute(AsmNode* node, int set, const std::string& value);

    // While one lives, node lookups use an index of the master structure's
    // names taken when it was made: for passes over all parts, during which
    // the structure does not change.
    class NodeIndexScope
    {
    public:
        NodeIndexScope();
        ~NodeIndexScope();
        NodeIndexScope(const NodeIndexScope&) = delete;
        NodeIndexScope& operator=(const NodeIndexScope&) = delete;
    };
};
