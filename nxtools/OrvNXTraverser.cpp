#include "nxtools/OrvNXTraverser.h"

#include <string>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvClassTrace.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"

namespace
{
const char* const kContext = "OrvNXTraverser::Traverse";

OrvNXTraverser::Statics gState;

bool Tracing()
{
    return gState.trace.On();
}

void Trace(const std::string& text)
{
    OrvQuorel::DebugOutput(kContext, text);
}
} // namespace

OrvNXTraverser::OrvNXTraverser(ORVNXComponent* root) : mRoot(root), mCurrent(root) {}

OrvNXTraverser::~OrvNXTraverser()
{
    mVisited.clear();
}

OrvNXTraverser::Statics& OrvNXTraverser::State()
{
    return gState;
}

void OrvNXTraverser::Traverse()
{
    const bool tracing = Tracing();
    if (mLevel == -1)
        mVisited.clear();
    ++mLevel;
    if (mCallback == nullptr || mCurrent == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + kContext + " on level " + std::to_string(mLevel), 1);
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
        Trace("Entering " + label);
    }

    if (mVisited.count(object) != 0)
    {
        if (tracing)
            Trace("Exiting, already visited...");
    }
    else if (removed)
    {
        if (tracing)
            Trace("Exiting, was removed...");
    }
    else
    {
        mVisited[object] = mLevel;
        mComparator.SetRightMarkersObject(object);
        if (mComparator.IsFullMatch())
        {
            if (tracing)
                Trace("pCurrent (" + std::to_string(object->GetTag()) + ") does     match the comparator");
            if (mCallback(dynamic_cast<ORVNXComponent*>(object), mLevel) != 0)
                ++mHits;
        }
        else if (tracing)
            Trace("pCurrent (" + std::to_string(object->GetTag()) + ") does not match the comparator");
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
        Trace("Exiting  " + label);
    --mLevel;
}
