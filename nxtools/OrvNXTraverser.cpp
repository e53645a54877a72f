/*
 * Walks a component tree by recursion and reports the objects that fully match the comparator to a
 * callback. The recursion keeps its position in members instead of parameters: mCurrent is the
 * object the next call handles and mLevel its depth, and each call puts both back before it
 * returns. A hash table of pointers stops an object from being entered twice. The callback has to
 * be set before Traverse, because a missing one leads to an abort.
 */
#include "nxtools/OrvNXTraverser.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvClassTrace.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"

namespace
{
const char* const kTraverserContext = "OrvNXTraverser::Traverse";

OrvNXTraverser::Statics gTraverserStatics;

bool TraverserTracing()
{
    return gTraverserStatics.trace.On();
}

void TraverserTrace(const std::string& text)
{
    OrvQuorel::DebugOutput(kTraverserContext, text);
}
} // namespace

OrvNXTraverser::OrvNXTraverser(ORVNXComponent* root) : mRoot(root), mCurrent(root) {}

OrvNXTraverser::~OrvNXTraverser() = default;

namespace
{
// Pointers are spread over the table by their address bits above the
// alignment.
std::size_t SlotOf(const ORVNXObject* object, std::size_t mask)
{
    // The lowest four address bits are shifted out because alignment makes them carry little
    // information. The mask works as a modulo only if the table size is a power of two, which
    // starting at 64 and doubling guarantees.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}
} // namespace

bool OrvNXTraverser::WasVisited(ORVNXObject* object) const
{
    // Without this test, size() - 1 would wrap around for an empty table and the probe would read
    // outside it.
    if (mVisited.empty())
        return false;
    const std::size_t mask = mVisited.size() - 1;
    // Probing moves on slot by slot and wraps, so with 64 slots slot 63 is followed by slot 0. It
    // ends because at least half of the slots are free, and entries are not removed singly, so a
    // free slot proves that the object is absent.
    for (std::size_t slot = SlotOf(object, mask);; slot = (slot + 1) & mask)
    {
        if (mVisited[slot] == object)
            return true;
        if (mVisited[slot] == nullptr)
            return false;
    }
}

void OrvNXTraverser::MarkVisited(ORVNXObject* object)
{
    // An empty table grows to 64 slots on the first insertion. The 32nd object still fits, as 64 >
    // 64 is false; the 33rd doubles the table to 128.
    if (2 * (mNumVisited + 1) > mVisited.size())
    {
        std::vector<ORVNXObject*> old(mVisited.empty() ? 64 : 2 * mVisited.size(), nullptr);
        // After the swap, old holds the previous entries and mVisited the larger, empty table. A
        // slot depends on the mask, so each pointer is inserted afresh, which also counts
        // mNumVisited up again from zero.
        old.swap(mVisited);
        mNumVisited = 0;
        for (ORVNXObject* kept : old)
            if (kept != nullptr)
                MarkVisited(kept);
    }
    const std::size_t mask = mVisited.size() - 1;
    std::size_t slot = SlotOf(object, mask);
    while (mVisited[slot] != nullptr)
    {
        if (mVisited[slot] == object)
            return;
        slot = (slot + 1) & mask;
    }
    mVisited[slot] = object;
    ++mNumVisited;
}

OrvNXTraverser::Statics& OrvNXTraverser::State()
{
    return gTraverserStatics;
}

void OrvNXTraverser::Traverse()
{
    const bool tracing = TraverserTracing();
    // Level -1 means that no walk is running, so the outermost call alone clears the table. Its
    // memory is kept for the next walk.
    if (mLevel == -1 && mNumVisited != 0)
    {
        std::fill(mVisited.begin(), mVisited.end(), nullptr);
        mNumVisited = 0;
    }
    ++mLevel;
    if (mCallback == nullptr || mCurrent == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + kTraverserContext + " on level " + std::to_string(mLevel),
                         1);
        // Takes back the increment in case the abort call returns; otherwise the next walk would
        // not start at level 0.
        --mLevel;
        return;
    }
    ORVNXObject* object = mCurrent;
    const bool removed = object->WasRemoved() != 0;
    std::string label;
    if (tracing)
    {
        char classId[129] = "";
        object->GetClassIdAsStringC(classId);
        // The indentation grows by three underscores per level: three at level 0, nine at level 2.
        // A removed object is shown by its tag instead of its name.
        label = "on level " + std::string(static_cast<size_t>(3 * mLevel + 3), '_') + "[" + std::to_string(mLevel) +
                "] for [" + classId + "] >" +
                (removed ? std::to_string(object->GetTag()) : object->ShortCharacteristicName()) + "<";
        if (mLevel == 0)
            label += " *************** ";
        TraverserTrace("Entering " + label);
    }

    if (WasVisited(object))
    {
        if (tracing)
            TraverserTrace("Exiting, already visited...");
    }
    else if (removed)
    {
        if (tracing)
            TraverserTrace("Exiting, was removed...");
    }
    else
    {
        // Marked before the callback and the descent, so that a path leading back to this object
        // ends at the visited test instead of recursing forever.
        MarkVisited(object);
        mComparator.SetRightMarkersObject(object);
        if (mComparator.IsFullMatch())
        {
            if (tracing)
                TraverserTrace("pCurrent (" + std::to_string(object->GetTag()) + ") does     match the comparator");
            if (mCallback(ORVNXWrapperCast<ORVNXComponent>(object), mLevel) != 0)
                ++mHits;
        }
        else if (tracing)
            TraverserTrace("pCurrent (" + std::to_string(object->GetTag()) + ") does not match the comparator");
        // The limit stops the descent, not the match test above. Children are walked whether or
        // not this object matched.
        if (mLevel < mMaxLevel)
        {
            const int count = object->GetNumDirectChildren(mChildType);
            for (int i = 0; i < count; ++i)
            {
                ORVNXObject* child = object->GetDirectChild(i, mChildType);
                if (child == nullptr)
                    continue;
                mCurrent = child;
                Traverse();
            }
        }
    }
    // The recursive calls left mCurrent on a child. Restoring it gives the caller its own object
    // back and lets a later Traverse start from the root again.
    mCurrent = object;
    if (tracing)
        TraverserTrace("Exiting  " + label);
    --mLevel;
}
