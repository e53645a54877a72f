// Compiled with the include view of base/system: the driver's printers lie
// a layer higher, so this include must not be found.
#include "base/log/OrvQuorel.h"

int main()
{
    return 0;
}
