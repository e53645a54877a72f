// The program ORVNXMain: one job per process.
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvMain.h"

int main(int argc, char** argv)
{
    OrvMemoryPort::RestartWithHugePageHeap(argv);
    // The run's texts keep the full return code; the exit status holds 8 bits.
    return OrvSystemTools::ToExitStatus(OrvMain(argc, argv));
}
