#include "nxtools/OrvNXTraverser.h"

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

OrvNXTraverser::~OrvNXTraverser()
{
    mVisited.clear();
}

OrvNXTraverser::Statics& OrvNXTraverser::State()
{
    return gTraverserStatics;
}

void OrvNXTraverser::Traverse()
{
    const bool tracing = TraverserTracing();
    if (mLevel == -1)
        mVisited.clear();
    ++mLevel;
    if (mCallback == nullptr || mCurrent == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + kTraverserContext + " on level " + std::to_string(mLevel),
                         1);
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
        label = "on level " + std::string(static_cast<size_t>(3 * mLevel + 3), '_') + "[" + std::to_string(mLevel) +
                "] for [" + classId + "] >" +
                (removed ? std::to_string(object->GetTag()) : object->ShortCharacteristicName()) + "<";
        if (mLevel == 0)
            label += " *************** ";
        TraverserTrace("Entering " + label);
    }

    if (mVisited.count(object) != 0)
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
        mVisited.insert(object);
        mComparator.SetRightMarkersObject(object);
        if (mComparator.IsFullMatch())
        {
            if (tracing)
                TraverserTrace("pCurrent (" + std::to_string(object->GetTag()) + ") does     match the comparator");
            if (mCallback(dynamic_cast<ORVNXComponent*>(object), mLevel) != 0)
                ++mHits;
        }
        else if (tracing)
            TraverserTrace("pCurrent (" + std::to_string(object->GetTag()) + ") does not match the comparator");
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
    mCurrent = object;
    if (tracing)
        TraverserTrace("Exiting  " + label);
    --mLevel;
}
