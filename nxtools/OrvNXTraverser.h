#pragma once

#include <cstddef>
#include <vector>

#include "base/system/OrvClassTrace.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXComponent;
class ORVNXObject;

// Walks an NX component tree depth-first from a root component and calls
// the callback for every component that the comparator accepts. Each
// component object is visited once per traversal, however many paths lead to
// it. Build one on the stack, set callback and child type, then Traverse.
class OrvNXTraverser
{
public:
    using Callback = int (*)(ORVNXComponent* component, int level);

    explicit OrvNXTraverser(ORVNXComponent* root);
    ~OrvNXTraverser();
    OrvNXTraverser(const OrvNXTraverser&) = delete;
    OrvNXTraverser& operator=(const OrvNXTraverser&) = delete;

    void SetCallback(Callback callback) { mCallback = callback; }
    void SetChildType(ORV_NXOBJECT_CHILDTYPE childType) { mChildType = childType; }
    // 1 visits the root and its direct children only.
    void SetMaxLevel(int maxLevel) { mMaxLevel = maxLevel; }
    ORVNXComparator* GetComparator() { return &mComparator; }
    void ApplyRightAsLocalEquivalent() { mComparator.ApplyRightAsLocalEquivalent(); }
    void Traverse();
    // Callbacks that returned non-zero, over all traversals.
    int GetNumMatches() const { return mHits; }

    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvNXTraverser"};
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    // Whether the object was visited in this traversal; remembers it if not.
    bool WasVisited(ORVNXObject* object) const;
    void MarkVisited(ORVNXObject* object);

    Callback mCallback = nullptr;
    // Only asked whether an object was seen: a product's components are
    // walked for every product, so no ordered tree is kept. An open-addressed
    // table of pointers (null marks a free slot, at most half are used): one
    // heap block per traversal instead of one per component.
    std::vector<ORVNXObject*> mVisited;
    std::size_t mNumVisited = 0;
    ORVNXComponent* mRoot;
    ORVNXObject* mCurrent;
    ORV_NXOBJECT_CHILDTYPE mChildType = ORV_NXOBJECT_CHILDTYPE_UNDEFINED;
    int mLevel = -1;
    int mMaxLevel = 999999;
    int mHits = 0;
    ORVNXComparator mComparator;
};
