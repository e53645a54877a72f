#pragma once

// The option reads of the layers above base/: OrvOpt, the option ids and the
// enums of the enumeration options. Those layers include this header, not the
// ones of base/strings, so that the option table can live with the options.
#include "base/strings/OrvOpt.h"
