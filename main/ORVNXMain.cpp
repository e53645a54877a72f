// The program ORVNXMain: one job per process.
#include "base/system/OrvSystemTools.h"
#include "main/OrvMain.h"

int main(int argc, char** argv)
{
    // The run's texts keep the full return code; the exit status holds 8 bits.
    return OrvSystemTools::ToExitStatus(OrvMain(argc, argv));
}
