#pragma once

class ORVNXPart;

// The drafting side of one part: its drafting views. Keeps the part, owns nothing.
class ORVNXDrawing
{
public:
    explicit ORVNXDrawing(ORVNXPart& part);
    ~ORVNXDrawing();

    // Number of drafting views of the part; 0 without an NX part.
    int GetNumberOfViews();
    void Dump(int indent);

private:
    ORVNXPart* m_pPart;
};
