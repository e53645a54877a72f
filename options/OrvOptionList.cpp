#include "options/OrvOptionList.h"

#include <cassert>

OrvOptionListItf* OrvOptionList::smpOptionList = nullptr;

OrvOptionListItf* OrvOptionList::Get()
{
    assert(smpOptionList != NULL);
    return smpOptionList;
}

void OrvOptionList::Set(OrvOptionListItf* list) { smpOptionList = list; }
