#include "run/OrvQuorelUtils.h"

bool OrvQuorelUtils::IsAtHome()
{
    return false;
}
