#pragma once

class AsmNode;
class ORVNXObject;

// Carries PDM data of scanned NX objects into structure nodes.
class OrvNXScannerPDM
{
public:
    // Adds the object's user properties to the node as meta attributes when
    // the property option of the node's kind is "*" (isPart 0: the object is
    // the component of a broken link). The three master attributes are not
    // copied: the node carries them as product data.
    static void AddUserPropsToNode(ORVNXObject* object, AsmNode* node, int isPart);
};
