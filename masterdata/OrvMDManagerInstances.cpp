// The instance lists of a product for the QLN file: its model instances with
// their part numbers and PDM object ids, and its sub-assembly instances.
#include "masterdata/OrvMDManager.h"

#include <memory>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

// Records one child instance in the list attributes of its father's V5 file entity, creating that
// entity when the father has none. Calls for fathers that cannot carry such lists, or without a
// child product name, return early and leave everything unchanged. A sub-assembly adds only its
// instance name. A model or black box is first looked up among the father's children to get its
// object id, and then adds one entry to each of five lists that belong together. Each call
// appends, so the caller's order of calls is the order of the entries.
void OrvMDManager::CreateInstanceLists(AsmNode* father, int childIsProduct, int childIsBBox,
                                       const std::string& childInstName, const std::string& childProdName)
{
    const char* const context = "OrvMDManager::CreateInstanceLists";
    const bool trace =
        OrvSystemTools::TestSwitchIsSetTo("OrvMDManager") != 0 || OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG") != 0;
    // Must come before the trace block, which already calls methods of father.
    if (father == nullptr)
        return;
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "start");
        OrvQuorel::DebugOutput(context, "asmnode       = " + father->GetAddressText());
        OrvQuorel::DebugOutput(context, "childInstName = " + childInstName);
        OrvQuorel::DebugOutput(context, "childProdName = " + childProdName);
        OrvQuorel::DebugOutput(context, std::string("childIsProduct= ") + (childIsProduct != 0 ? "Y" : "N"));
        OrvQuorel::DebugOutput(context, std::string("childIsBBox   = ") + (childIsBBox != 0 ? "Y" : "N"));
    }
    if (father->IsComponent() != 0)
    {
        OrvQuorel::Output("Called CreateInstanceLists for a component of " + father->GetExternalName(), "",
                          ORV_OUT_WARNING);
        return;
    }
    // A node passes if it is a CATProduct or of type 21. Type 23 is turned away silently, since
    // only other types raise the warning below.
    if (AsmStructUtils::NodeIsA(father, "CATProduct", true) == 0 && AsmStructUtils::NodeIsA(father, 21) == 0)
    {
        if (AsmStructUtils::NodeIsA(father, 23) == 0)
            OrvQuorel::Output("Called CreateInstanceLists for non-product node " + father->GetExternalName(), "",
                              ORV_OUT_WARNING);
        return;
    }
    // A nonzero GetLU marks a black box, for the father here and for the children in the loop
    // below. A black-box father gets no lists.
    if (father->GetLU() != 0)
    {
        OrvQuorel::DebugOutput(context, "Don't CreateInstanceLists for BBox father node " + father->GetExternalName(),
                               "Child instance = " + childInstName);
        return;
    }
    // Tested for sub-assemblies as well, although their branch writes only the instance name. A
    // broken link therefore leaves no entry of either kind.
    if (childProdName.empty())
    {
        OrvQuorel::Output("Called CreateInstanceLists with empty input childProdName, child instance = " +
                              childInstName,
                          "This is okay for instances that are broken V5 links", ORV_OUT_WARNING);
        return;
    }
    OrvQLNEntity* entity = father->GetQlnV5FileEntity();
    // Comes after all the early returns, so a rejected call does not leave a new, empty entity in
    // the QLN file.
    if (entity == nullptr)
    {
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        auto made = std::make_unique<OrvQLNEntity>(
            OrvQLNTypeUtils::Qlnify(OrvQLNTypeUtils::GetQlnNodeTypeForExt("prt", 21)), ORV_QLN_SOURCE_INTERNAL);
        // The entity gets its artificial id before the file adopts it. AdoptEntity takes over the
        // unique_ptr, so from then on only the returned pointer may be used, not made.
        made->SetId(std::to_string(file->GetNextArtificialId()), 0);
        entity = file->AdoptEntity(std::move(made));
        father->SetQlnV5FileEntity(entity, 0);
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Now using this AsmNode:");
        father->DumpInfo();
    }
    // A child that is both product and black box takes the other branch and is listed like a
    // model.
    if (childIsProduct != 0 && childIsBBox == 0)
    {
        entity->AppendListEntry("X0subassinstnames", childInstName);
    }
    else
    {
        AsmNode* match = nullptr;
        std::string obid;
        for (uint64_t i = 0; i < father->GetNumChildren(); ++i)
        {
            AsmNode* child = father->GetChildLink(i)->GetChild();
            if (child == nullptr)
                continue;
            // An ordinary child is identified by its product identifier, and the first hit ends
            // the search. Further children with the same identifier are further uses of the same
            // product.
            if (childIsBBox == 0)
            {
                if (trace)
                    OrvQuorel::DebugOutput(context, "cprodid = " + child->GetProductIdentifier());
                if (child->GetProductIdentifier() != childProdName)
                    continue;
                match = child;
                obid = child->GetGenAttr("AsmNodeGenAttr_QTMFL_OBID");
                if (trace)
                    OrvQuorel::DebugOutput(context, "first child match! childObid = " + obid);
                break;
            }
            // Black boxes are found by their mark alone, without comparing childProdName. That
            // works only while the father has a single one, so the loop runs on after the first
            // hit to look for a second.
            if (child->GetLU() == 0)
                continue;
            // The first black box stays the match: a second one only raises the warning, and the
            // entries are still written with the first one's object id.
            if (match != nullptr)
            {
                OrvQuorel::Output("Found more than one BBox child for " + father->GetExternalName(),
                                  "This might mess up Catia Instance lists", ORV_OUT_WARNING);
                continue;
            }
            match = child;
            obid = child->GetGenAttr("AsmNodeGenAttr_QTMFL_OBID");
            if (trace)
                OrvQuorel::DebugOutput(context, "first bbox child match! childObid = " + obid);
        }
        if (match != nullptr)
        {
            // These five appends belong together: entry n of each list describes the same
            // instance. Adding to only some of them would shift the later entries against each
            // other.
            entity->AppendListEntry("X0partpartnumbers", father->GetProductIdentifier());
            entity->AppendListEntry("X0modelinstnames", childInstName);
            entity->AppendListEntry("X0modelpartnumbers", childProdName);
            // An empty id is reported, unless the QuorelQlnExport option is on, but it is still
            // appended below so that the lists stay equally long.
            if (obid.empty() && !OrvOpt::QuorelQlnExport())
                OrvQuorel::PrintSevereWarning(std::string(context) + " - childObid for father node " +
                                              father->GetProductIdentifier() + " is empty");
            // Old and new id get the same value here, as this method knows only the id held in the
            // master structure.
            entity->AppendListEntry("X0oldmodelobids", obid);
            entity->AppendListEntry("X0newmodelobids", obid);
        }
        else
        {
            // Without a match none of the five lists grows, so they stay in step and the instance
            // is simply absent.
            OrvQuorel::Output(
                "For Father " + father->GetProductIdentifier() +
                    (childIsBBox != 0 ? ", a unique BBox child" : ", a child with prodid >" + childProdName + "<"),
                "was not found in the master structure; cannot write proper OBIDs (and thus other list "
                "entries) to the qln output",
                ORV_OUT_WARNING);
        }
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context,
                               "Entity for AsmNode " + father->GetAddressText() + " after CreateInstanceLists");
        father->DumpInfo();
        OrvQuorel::DebugOutput(context, "end");
    }
}
