#pragma once

#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXPart;

// Whether the drawing content of a part is up to date: its drafting views and
// sheets. Keeps the part, owns nothing, asks NX afresh on every call.
class ORVNXDrawing
{
public:
    explicit ORVNXDrawing(ORVNXPart& part);
    ORVNXDrawing(const ORVNXDrawing&) = default;
    ORVNXDrawing& operator=(const ORVNXDrawing&) = default;
    virtual ~ORVNXDrawing();

    // The worst finding: 1 for an out-of-date view or sheet, 2 for a broken
    // view; UNDEFINED when NX fails to answer.
    virtual ORV_OBJECT_VALIDITY GetValidity();
    // Number of drafting views of the part; 0 without an NX part.
    int GetNumberOfViews();
    void Dump(int indent);

private:
    ORVNXDrawing();
    ORV_OBJECT_VALIDITY CheckView(void* view);

    ORVNXPart* m_pPart;
};
