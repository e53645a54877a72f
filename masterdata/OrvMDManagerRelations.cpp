// The relation entities the program makes itself: an instance between two
// nodes, or the relations between the entities of one node.
#include <cmath>
#include <memory>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
const char* const kDefaultRelContext = "OrvMDManager::CreateDefaultRelEntity";

bool RelationIsProductNode(AsmNode* node)
{
    return node != nullptr && (AsmStructUtils::NodeIsA(node, 21) != 0 || AsmStructUtils::NodeIsA(node, 7) != 0);
}

std::string Number(double value)
{
    return OrvSystemTools::Ftoa(value, "%5.16f");
}

// An attribute the new relation does not hold yet, in ISO-8859: stored with
// that encoding at once, as SetAttrValISO8859 would leave it.
void SetNewISO8859(OrvQLNEntity* relation, const std::string& name, const std::string& value)
{
    relation->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void SetMatrix(OrvQLNEntity* relation, AsmLink* link)
{
    static const std::string kNames[4][4] = {{"Tmatrix11", "Tmatrix12", "Tmatrix13", "Tmatrix14"},
                                             {"Tmatrix21", "Tmatrix22", "Tmatrix23", "Tmatrix24"},
                                             {"Tmatrix31", "Tmatrix32", "Tmatrix33", "Tmatrix34"},
                                             {"Tmatrix41", "Tmatrix42", "Tmatrix43", "Tmatrix44"}};
    double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double translation[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    if (link != nullptr)
        link->GetTransformation(rotation, translation, scale);
    // Most cells are a plain 0 or 1 (every relation between the entities of
    // one node holds the identity): their texts are made once per relation.
    const std::string zeroText = Number(0.0);
    const std::string oneText = Number(1.0);
    std::string other;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            double value = 0.0;
            if (row < 3)
                value = column < 3 ? rotation[row][column] : 0.0;
            else
                value = column < 3 ? translation[column] : scale;
            const bool zero = value == 0.0 && !std::signbit(value);
            const std::string& text = zero ? zeroText : value == 1.0 ? oneText : (other = Number(value));
            SetNewISO8859(relation, kNames[row][column], text);
        }
}
} // namespace

OrvQLNEntity* OrvMDManager::CreateDefaultRelEntity(AsmLink* link, OrvQLNEntity* left, OrvQLNEntity* right)
{
    if (TraceIsOn())
        OrvQuorel::DebugOutput(kDefaultRelContext, "Entering");
    AsmNode* father = link != nullptr ? link->GetFather() : nullptr;
    AsmNode* child = link != nullptr ? link->GetChild() : nullptr;
    OrvQLNEntity* leftEnd = nullptr;
    OrvQLNEntity* rightEnd = nullptr;
    std::string kind;
    if (link != nullptr && RelationIsProductNode(child))
    {
        leftEnd = father != nullptr ? father->GetQlnVersionEntity() : nullptr;
        rightEnd = child->GetQlnMasterEntity();
        kind = "j2pPrdSt";
    }
    else
    {
        bool noFolder = false;
        leftEnd = link != nullptr ? (father != nullptr ? father->GetQlnPrimFolderEntity() : nullptr) : left;
        if (leftEnd == nullptr)
        {
            OrvQuorel::DebugOutput(
                kDefaultRelContext,
                "no left folder entity present, cannot create j2attach. This is okay for post-121 input.");
            leftEnd = link != nullptr ? (father != nullptr ? father->GetQlnVersionEntity() : nullptr) : left;
            noFolder = true;
        }
        rightEnd = link != nullptr ? (child != nullptr ? child->GetQlnFileEntity() : nullptr) : right;
        kind = noFolder ? "j2PbiDti" : "j2Attach";
        if (right != nullptr && right->IsFolder() != 0)
            kind = "j2PProDc";
        if (left != nullptr && left->IsVersion() != 0 && right != nullptr && right->IsFile() != 0)
            kind = "j2PbiDti";
    }
    if (leftEnd == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string(kDefaultRelContext) +
                                      " - no left entity present, cannot create qln entity");
        return nullptr;
    }
    if (rightEnd == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string(kDefaultRelContext) +
                                      " - no right entity present, cannot create qln entity");
        return nullptr;
    }
    auto created = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::CheckRelType(kind, 0), ORV_QLN_SOURCE_INTERNAL);
    OrvQLNEntity* relation = OrvQLNFile::GetInstance()->AdoptEntity(std::move(created));
    const bool withMatrix = kind != "j2PProDc";
    // Room for all its attributes at once: Obid, Class, both ends and their
    // classes, the matrix and the document type.
    relation->ReserveAttrs(withMatrix ? 23 : 7);
    relation->SetArtificialIDs();
    // The new entity holds its class already.
    relation->SetAttrValISO8859("Class", OrvQLNTypeUtils::CheckRelType(kind, 1));
    SetNewISO8859(relation, "Left-r", leftEnd->GetPrefixedId());
    SetNewISO8859(relation, "Right-r", rightEnd->GetPrefixedId());
    relation->SetLeftClass(OrvQLNTypeUtils::CheckNodeType(leftEnd->GetClass(), 1));
    relation->SetRightClass(OrvQLNTypeUtils::CheckNodeType(rightEnd->GetClass(), 1));
    if (withMatrix)
        SetMatrix(relation, link);
    SetNewISO8859(relation, "J0documenttype", "j0BTBP");
    if (TraceIsOn())
    {
        OrvQuorel::DebugOutput(kDefaultRelContext, "Exiting with :");
        relation->Dump(nullptr, "");
    }
    return relation;
}
