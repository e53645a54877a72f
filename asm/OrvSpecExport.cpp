/*
 * Holds what the exporters share: the assembly map mode chosen at construction, the display name
 * of a type code, and the styling lookup in the current model. EmitStyling asks HasStyling first
 * and then hands the color to the virtual OutMaterial, so the derived exporter decides what is
 * written.
 */
#include "asm/OrvSpecExport.h"

#include "options/OrvOpt.h"
#include "base/strings/OrvStyling.h"
#include "asm/OrvModel.h"
#include "asm/OrvModelList.h"
#include "options/OrvOptionValue.h"

OrvSpecExport::OrvSpecExport()
{
    // CC1 gives 1 and CC2 gives 2; any other option value ends as 6, which is also the member's
    // initial value.
    const OrvOptEnum::AsmMap mode = OrvOpt::AsmMap();
    if (mode == OrvOptEnum::AsmMap::CC1)
        mAsmMapMode = 1;
    else if (mode == OrvOptEnum::AsmMap::CC2)
        mAsmMapMode = 2;
    else
        mAsmMapMode = 6;
}

OrvSpecExport::~OrvSpecExport() = default;

std::string OrvSpecExport::GetName(int type)
{
    switch (type)
    {
    case 1: return "VDAFS";
    case 2: return "BIF";
    case 3: return "CATIA V5";
    case 5: return "STEP";
    case 7: return "IGES";
    case 8: return "OpenInventor";
    case 9: return "DPE";
    case 10: return "STL";
    case 12: return "JT";
    case 14: return "PLMXML";
    case 16: return "VRML";
    case 17: return "classmate";
    case 18: return "GeoList";
    case 20: return "KBL";
    case 25: return "QLN";
    default: return "Unknown";
    }
}

bool OrvSpecExport::HasStyling(long id)
{
    OrvModel* model = OrvModelList::GetInstance()->GetCurrentModel();
    if (model == nullptr)
        return false;
    const OrvStyling* styling = model->GetStyling(static_cast<int>(id));
    return styling != nullptr && styling->HasStyling();
}

void OrvSpecExport::EmitStyling(long id)
{
    if (!HasStyling(id))
        return;
    // The chain needs no null tests because HasStyling has just found both the model and the
    // record.
    OutMaterial(OrvModelList::GetInstance()->GetCurrentModel()->GetStyling(static_cast<int>(id))->GetColor(), false);
}
