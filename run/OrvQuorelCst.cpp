#include "run/OrvQuorelCst.h"

#include "base/log/OrvQuorel.h"

OrvQuorelCst::~OrvQuorelCst() = default;

void OrvQuorelCst::DumpProductList(const std::string& name, ORVNXComponent* const* components)
{
    const char* context = "OrvQuorelCst::DumpProductList";
    OrvQuorel::DebugOutput(context, "Dumping product list [" + name + "]");
    for (int index = 0; components != nullptr && components[index] != nullptr; ++index)
        DumpProduct(index, components[index]);
    OrvQuorel::DebugOutput(context, "--- ");
}

// A product dump has no content: only the list's frame lines are written.
void OrvQuorelCst::DumpProduct(int, ORVNXComponent*) {}
