#pragma once

#include "NullSink.h"
#include "base/log/OrvLog.h"

// The program's logs go nowhere while a benchmark runs.
inline void QuietLogs()
{
    smpConsoleLog->SetStream(&NullSink());
    smpFileLog->SetStream(&NullSink());
    smpConsoleLog->SetVerbosity(0);
    smpFileLog->SetVerbosity(0);
}
