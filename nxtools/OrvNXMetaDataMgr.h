#pragma once

#include <ostream>
#include <string>

class ORVNXObject;
class ORVNXPart;
class ORVNXComponent;
class AsmNode;
class AsmLink;
class OrvQLNEntity;

// Writes the PDM metadata of the master structure's nodes and links into NX
// parts and components.
class OrvNXMetaDataMgr
{
public:
    // The object is not owned; a null one ends the run.
    explicit OrvNXMetaDataMgr(ORVNXObject* object);
    ~OrvNXMetaDataMgr() = default;
    OrvNXMetaDataMgr(const OrvNXMetaDataMgr&) = default;
    OrvNXMetaDataMgr& operator=(const OrvNXMetaDataMgr&) = default;

    // Writes the node's part values into the wrapped part; the number of
    // attributes changed.
    int SynchFromNode(AsmNode* node);
    // Writes the link's instance values into the wrapped component; the
    // number of attributes changed.
    int SynchFromLink(AsmLink* link);
    void Dump(int indent);

    // Writes the metadata of the part's node (the non-component node whose
    // current file name is the part's, never one that is only to be renamed
    // to it; a JT file stands for its ".prt") into the part
    // and records the file as changed when something differed. Kinematics
    // parts keep theirs.
    static void AddPartMetaData(ORVNXPart* part);
    // The same for the components directly below the part's root component.
    static void AddOwnedCompMetaData(ORVNXPart* part);
    // Writes the metadata of the component's link into the component.
    static void AddCompMetaData(ORVNXComponent* component);
    // The node the part's metadata comes from, or null.
    static AsmNode* FindNodeForPart(ORVNXPart* part);
    // For a mirror part ("MirrorPartType" = "ExactMirror"): works out the
    // source it copies, "<serial>_<sequence>_<model number>" from the source
    // node's QLN file entity or else from the source's file name, and keeps
    // it in memory as the part's "NX Mirror Source".
    static void AddMirrorAttributes(ORVNXPart* part);
    // Carries the part's "NX Mirror Source" to its node: onto the QLN file
    // entity (no stream; a part without one has the attribute switched off),
    // or as an escaped info record for the parent process.
    static void SynchQlnMirrorAttribute(ORVNXPart* part, std::ostream* info);

    // While one lives, node lookups (by name and by bound NX part) use an
    // index of the master structure taken when it was made: for passes over
    // all parts, during which the structure does not change.
    class NodeIndexScope
    {
    public:
        NodeIndexScope();
        ~NodeIndexScope();
        NodeIndexScope(const NodeIndexScope&) = delete;
        NodeIndexScope& operator=(const NodeIndexScope&) = delete;
    };

private:
    // 1 when the entity has the attribute, else a severe warning and 0.
    static int CheckMirrorSourceAttr(OrvQLNEntity* entity, const std::string& name);

    ORVNXObject* mObject;
};
