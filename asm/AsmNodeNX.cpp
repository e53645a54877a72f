#include "asm/AsmNodeNX.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "asm/AsmStruct.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXPart.h"

AsmNodeNX::AsmNodeNX(const std::string& path) : AsmNode(path, 0)
{
    mClassId = ASMNODE_NX;
}

AsmNodeNX::AsmNodeNX(const std::string& fileName, const std::string& folder) : AsmNode(fileName, folder, 0)
{
    mClassId = ASMNODE_NX;
}

AsmNodeNX::AsmNodeNX(const AsmNode& source, bool copyLinks) : AsmNode(source, copyLinks) {}

// Fills the product data from the opened part's PDM attributes.
void AsmNodeNX::SynchFrom(ORVNXPart* part, ORVNXComponent* component)
{
    if (part != nullptr)
    {
        SetNXPart(part);
        SetExternalNameRefd(part->GetRefdFileName());
    }
    const bool iso8859 = OrvSystemTools::TestSwitchIsSetTo("Mantis6506") != 0;
    SetMetaDataEncoding(iso8859 ? 1 : 2);
    if (part != nullptr)
    {
        std::string choice = "Part Property <PARTNUMBER>";
        std::string revision;
        std::string label;
        std::string identifier;
        std::string labelEn;
        const AsmStructServices& services = AsmStructServices::Get();
        revision = services.getRevision(part, 1, iso8859);
        label = services.getNomenclature(part, 1, iso8859);
        identifier = services.getPartNumber(part, 1, choice, iso8859);
        labelEn = services.getNomenclatureEn(part, iso8859);
        SetProductRevision(revision);
        SetProductLabel(label);
        SetProductIdentifier(identifier);
        if (!labelEn.empty())
            SetProductLabelEn(labelEn);
        SetMarker("ASM-NODE-PARTNUM-CHOICE", choice);
        if (part->HasAttribute("TZR_Catalog_Document") != 0)
            SetMarker("ASM-NODE-IS-CATALOG-PART", "");
        AsmStructServices::Get().addUserPropsToNode(part, this, 1);
        return;
    }
    if (component != nullptr)
    {
        // A broken component: all it still tells is the file its link points to, so
        // the product data is made up from that name and marked as unknown.
        const std::string suffix = component->IsNXSuppressed() != 0 ? " (suppressed)" : "";
        const std::string base = OrvFileTools::GetBaseName(component->GetBrokenLinkFileName());
        SetProductIdentifier(base);
        SetProductRevision("(unknown revision for broken instance >" + base + "<)" + suffix);
        SetProductLabel("(unknown nomenclature for broken instance >" + base + "<)" + suffix);
        SetMarker("ASM-NODE-PARTNUM-CHOICE", "Filename (without extension)");
        return;
    }
    OrvQuorel::Abort("Internal error in AsmNodeNX::SynchFrom", 1);
}
