/*
 * Decides once whether a class traces and answers later calls from the stored result.
 */
#include "base/system/OrvClassTrace.h"

#include "base/system/OrvSystemTools.h"

bool OrvClassTrace::On()
{
    if (mState < 0)
        mState = OrvSystemTools::ClassIsTraced(mClassName) ? 1 : 0;
    return mState == 1;
}
