#include "base/system/OrvCaxFile.h"
