/*
 * Rates how current the drafting content of a part is, asking NX on each call and keeping no
 * answers in between. GetValidity walks the part's own views, then every sheet with its views,
 * lets CheckView rate the single view and folds each finding into one result through
 * MergeValidities. GetNumberOfViews and Dump use only the part's own view collection, which
 * ViewsOf fetches. The part pointer is the only state, so the part wrapper must outlive this
 * object and its copies.
 */
#include "nxwrapper/ORVNXDrawing.h"

#include <string>

#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

NXOpen::BasePart* NXPartOf(ORVNXPart* part)
{
    // The cast from void* checks nothing, so the wrapper's handle has to be a BasePart pointer. A
    // missing wrapper and a missing handle both come out as null, which the callers test.
    return part != nullptr ? static_cast<NXOpen::BasePart*>(part->GetHandle(0)) : nullptr;
}

NXOpen::DraftingViewCollection* ViewsOf(ORVNXPart* part)
{
    NXOpen::BasePart* nxPart = NXPartOf(part);
    return nxPart != nullptr ? nxPart->DraftingViews() : nullptr;
}

std::string ViewLabel(const std::string& name)
{
    // The brackets count toward the width of 10: >TOP< has 5 characters and is filled up by 5
    // blanks, so the log lines align.
    return ORVNXSysUtils_PadString(">" + name + "<", 10, 0, " ");
}

} // namespace

ORVNXDrawing::ORVNXDrawing() : m_pPart(nullptr) {}
ORVNXDrawing::ORVNXDrawing(ORVNXPart& part) : m_pPart(&part) {}
ORVNXDrawing::~ORVNXDrawing() = default;

// The handle must be a non-null DraftingView. NX is asked for all three values before the first
// line is logged, and an NXException passes through to the catch in GetValidity. A view that is
// both out-of-date and broken gets both log lines and both merges.
ORV_OBJECT_VALIDITY ORVNXDrawing::CheckView(void* handle)
{
    auto* view = static_cast<NXOpen::DraftingView*>(handle);
    ORV_OBJECT_VALIDITY validity = ORV_OBJECT_VALIDITY_VALID;
    const bool outOfDate = view->IsOutOfDate();
    const bool broken = view->IsBroken();
    const std::string name = view->Name().str();
    ORVNXSysUtils_LogTrace("", "Checking view  >" + name + "<");
    if (outOfDate)
    {
        ORVNXSysUtils_LogInfo("View  " + ViewLabel(name) + " is out-of-date");
        validity = ORVNXObject::MergeValidities(validity, ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID);
    }
    if (broken)
    {
        ORVNXSysUtils_LogWarning("View  " + ViewLabel(name) + " is broken");
        validity = ORVNXObject::MergeValidities(validity, ORV_OBJECT_VALIDITY_INVALID_1);
    }
    return validity;
}

ORV_OBJECT_VALIDITY ORVNXDrawing::GetValidity()
{
    ORV_OBJECT_VALIDITY result = ORV_OBJECT_VALIDITY_VALID;
    int examined = 0;
    if (m_pPart == nullptr)
    {
        // Should the abort call return, the caller gets UNDEFINED and m_pPart is not touched.
        ORVNXSysUtils_Abort(
            ORVNXSysUtils_InternalErrorText("ORVNXDrawing::GetValidity", __LINE__, __FILE__, "NULL ptr"), 210);
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    }
    NXOpen::BasePart* nxPart = NXPartOf(m_pPart);
    // Without an NX part nothing is examined: the answer stays VALID and the line about unchecked
    // views is not written.
    if (nxPart == nullptr)
        return result;
    // NX failing here must not reach the program: the validity is then unknown.
    try
    {
        if (NXOpen::DraftingViewCollection* views = nxPart->DraftingViews())
        {
            for (NXOpen::DraftingView* view : *views)
            {
                result = ORVNXObject::MergeValidities(result, CheckView(view));
                // The count is only compared with zero at the end, so a view met here and again on
                // a sheet does no harm by counting twice.
                ++examined;
            }
        }
        if (NXOpen::DrawingSheetCollection* sheets = nxPart->DrawingSheets())
        {
            for (NXOpen::DrawingSheet* sheet : *sheets)
            {
                const bool outOfDate = sheet->IsOutOfDate();
                const std::string name = sheet->Name().str();
                ORVNXSysUtils_LogTrace("", "Checking sheet >" + name + "<");
                if (outOfDate)
                {
                    ORVNXSysUtils_LogInfo("Sheet >" + name + "< is out-of-date");
                    result = ORVNXObject::MergeValidities(result, ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID);
                }
                if (NXOpen::DraftingViewCollection* sheetViews = sheet->SheetDraftingViews())
                {
                    for (NXOpen::DraftingView* view : *sheetViews)
                    {
                        result = ORVNXObject::MergeValidities(result, CheckView(view));
                        ++examined;
                    }
                }
                // Section lines are traced only; they change neither the result nor the count.
                if (NXOpen::SectionLineCollection* lines = sheet->SheetSectionLines())
                    for (NXOpen::SectionLine* line : *lines)
                        if (line != nullptr)
                            ORVNXSysUtils_LogTrace("", "Detected a SectionLine");
            }
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        // Findings merged before the failure are dropped, because the rest of the content was not
        // seen.
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    }
    // A part whose sheets carry no views gets this line too, while an out-of-date sheet still
    // shows in the result.
    if (examined == 0)
        ORVNXSysUtils_LogInfo("NO drawing views could be checked for >" + m_pPart->ShortCharacteristicName() + "<.");
    return result;
}

int ORVNXDrawing::GetNumberOfViews()
{
    NXOpen::DraftingViewCollection* views = ViewsOf(m_pPart);
    // Counts the part's collection only; views reached through the sheets are not added.
    return views != nullptr ? static_cast<int>(views->ToArray().size()) : 0;
}

void ORVNXDrawing::Dump(int indent)
{
    const std::string pad(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    ORVNXSysUtils_LogInfo(pad + "Start    dumping ORVNXDrawing");
    ORVNXSysUtils_LogInfo(pad + "owner part = >" +
                          (m_pPart != nullptr ? m_pPart->ShortCharacteristicName() : std::string("<NULL>")) + "<");
    try
    {
        if (NXOpen::DraftingViewCollection* views = ViewsOf(m_pPart))
        {
            int number = 0;
            for (NXOpen::DraftingView* view : *views)
            {
                ORVNXSysUtils_LogInfo(pad + "view #" + std::to_string(++number) + "      = >" + view->Name().str() +
                                      "<");
                ORVNXSysUtils_LogInfo(pad + "isOutOfDate  = >" + std::to_string(view->IsOutOfDate() ? 1 : 0) + "<");
                ORVNXSysUtils_LogInfo(pad + "isBroken     = >" + std::to_string(view->IsBroken() ? 1 : 0) + "<");
            }
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    ORVNXSysUtils_LogInfo(pad + "Finished dumping ORVNXDrawing");
}
