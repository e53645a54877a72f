// Compiled with the include view of base/system: its own headers and those
// of base/strings are found.
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFileTools.h"

int main()
{
    return 0;
}
