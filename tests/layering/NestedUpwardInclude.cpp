// Compiled with the include view of nxtools: the QLN import lies in a layer
// of its own inside qln/, above nxtools, so this include must not be found
// although the rest of qln/ is.
#include "qln/OrvQLNFile.h"
#include "qln/exchange/OrvQLNImport.h"

int main()
{
    return 0;
}
