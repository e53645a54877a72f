#pragma once

#include <string>

class ORVNXComponent;

// Debug listing of product components for the constraint handling.
class OrvQuorelCst
{
public:
    OrvQuorelCst() = default;
    virtual ~OrvQuorelCst();
    OrvQuorelCst(const OrvQuorelCst&) = delete;
    OrvQuorelCst& operator=(const OrvQuorelCst&) = delete;

    // components: null-terminated; null counts as an empty list.
    void DumpProductList(const std::string& name, ORVNXComponent* const* components);
    void DumpProduct(int index, ORVNXComponent* component);
};
