// A fixture of the option-read check: the wrapper library's copy of the
// options is read by its typed accessors, not by a literal name.
#include "nxwrapper/ORVNXOptionManager.h"

bool AsAssembly()
{
    const bool typed = ORVNXOptionManager::GetInstance().QuorelDrawingClassification() == "AsASM";
    return typed || ORVNXOptionManager::GetInstance().Get("QuorelDrawingClassification") == "AsASM";
}
