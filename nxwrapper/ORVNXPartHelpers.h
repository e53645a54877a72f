#pragma once
// Helpers shared by the source files of ORVNXPart; not part of the library's
// interface (hidden from the library's exports).

#include <cstddef>
#include <string>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXObject.h"

#pragma GCC visibility push(hidden)
namespace ORVNXPartHelpers
{
NXOpen::BasePart* AsPart(void* handle);
NXOpen::Session* NXSession();
NXOpen::PartCollection* NXParts();
bool HasSwitch(const char* name);
void CopyIfFits(const std::string& text, char* buffer, std::size_t size, const char* what);
std::string PartInternalError(const char* method, int line, const char* file, const std::string& detail);
bool Marked(ORVNXObject* object, ORV_NXOBJECT_MARKER marker);
} // namespace ORVNXPartHelpers
#pragma GCC visibility pop
