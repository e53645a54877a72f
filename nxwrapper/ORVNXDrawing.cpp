#include "nxwrapper/ORVNXDrawing.h"

#include <string>

#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h" // DraftingView
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

NXOpen::DraftingViewCollection* ViewsOf(ORVNXPart* part)
{
    auto* nxPart = part != nullptr ? static_cast<NXOpen::BasePart*>(part->GetHandle(0)) : nullptr;
    return nxPart != nullptr ? nxPart->DraftingViews() : nullptr;
}

} // namespace

ORVNXDrawing::ORVNXDrawing(ORVNXPart& part) : m_pPart(&part) {}
ORVNXDrawing::~ORVNXDrawing() = default;

int ORVNXDrawing::GetNumberOfViews()
{
    NXOpen::DraftingViewCollection* views = ViewsOf(m_pPart);
    return views != nullptr ? static_cast<int>(views->ToArray().size()) : 0;
}

void ORVNXDrawing::Dump(int indent)
{
    const std::string pad(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    ORVNXSysUtils_LogInfo(pad + "Start    dumping ORVNXDrawing");
    ORVNXSysUtils_LogInfo(pad + "Owner part   = >" +
                          (m_pPart != nullptr ? m_pPart->ShortCharacteristicName() : std::string("NULL")) + "<");
    if (NXOpen::DraftingViewCollection* views = ViewsOf(m_pPart))
    {
        int number = 0;
        for (NXOpen::DraftingView* view : *views)
        {
            ORVNXSysUtils_LogInfo(pad + "View #" + std::to_string(++number) + " >" + view->Name().str() + "<");
            ORVNXSysUtils_LogInfo(pad + "  isOutOfDate  = >" + std::to_string(view->IsOutOfDate() ? 1 : 0) + "<");
            ORVNXSysUtils_LogInfo(pad + "  isBroken     = >" + std::to_string(view->IsBroken() ? 1 : 0) + "<");
        }
    }
    ORVNXSysUtils_LogInfo(pad + "Finished dumping ORVNXDrawing");
}
