#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "base/log/OrvQuorel.h"

// "<part number>_<n>" or "<part number> <n>": the counter of the instance
// under its father. Anything else leaves the count unset.
void OrvQuorel::SetRelCountFromInstanceName(AsmLink* link)
{
    if (link == nullptr)
        return;
    link->SetRelCount(-1);
    if (GetCustMode() != 1 || link->GetChild() == nullptr)
        return;
    const std::string name = link->GetInstanceName();
    const std::string productId = link->GetChild()->GetProductIdentifier();
    if (productId.empty() || name.compare(0, productId.size(), productId) != 0 ||
        name.find(productId, 1) != std::string::npos)
        return;
    const std::string rest = name.substr(productId.size());
    const size_t separator = rest.find_last_of("_ ");
    if (separator == std::string::npos)
        return;
    const std::string digits = rest.substr(separator + 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    link->SetRelCount(std::stoi(digits));
}
