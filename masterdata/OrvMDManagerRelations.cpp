// The relation entities the program makes itself: an instance between two
// nodes, or the relations between the entities of one node.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// that encoding at once, as SetAttrValISO8859 would leave it. Every relation
// sets the same names: each is looked up once, by its key.
void SetNewISO8859(OrvQLNEntity* relation, OrvQLNEntity::AttrKey& key, std::string_view value, bool constant = false)
{
    relation->SetAttrVal(key, value, ORV_QLN_ATTR_ENCODING_ISO8859, constant);
}

struct RelationKeys
{
    OrvQLNEntity::AttrKey className{"Class"};
    OrvQLNEntity::AttrKey left{"Left-r"};
    OrvQLNEntity::AttrKey right{"Right-r"};
    OrvQLNEntity::AttrKey documentType{"J0documenttype"};
    OrvQLNEntity::AttrKey matrix[4][4] = {{OrvQLNEntity::AttrKey("Tmatrix11"), OrvQLNEntity::AttrKey("Tmatrix12"),
                                           OrvQLNEntity::AttrKey("Tmatrix13"), OrvQLNEntity::AttrKey("Tmatrix14")},
                                          {OrvQLNEntity::AttrKey("Tmatrix21"), OrvQLNEntity::AttrKey("Tmatrix22"),
                                           OrvQLNEntity::AttrKey("Tmatrix23"), OrvQLNEntity::AttrKey("Tmatrix24")},
                                          {OrvQLNEntity::AttrKey("Tmatrix31"), OrvQLNEntity::AttrKey("Tmatrix32"),
                                           OrvQLNEntity::AttrKey("Tmatrix33"), OrvQLNEntity::AttrKey("Tmatrix34")},
                                          {OrvQLNEntity::AttrKey("Tmatrix41"), OrvQLNEntity::AttrKey("Tmatrix42"),
                                           OrvQLNEntity::AttrKey("Tmatrix43"), OrvQLNEntity::AttrKey("Tmatrix44")}};
};

RelationKeys& Keys()
{
    static RelationKeys keys;
    return keys;
}

// Every relation checks its kind and the classes of both ends against the
// type registry, and nearly all relations of a run name the same few: the
// names found registered are kept while the registry stays as it is. A name
// not found is checked (and warned about) at every use.
struct KnownTypes
{
    static constexpr size_t kMostNames = 16;
    uint64_t generation = 0;
    bool valid = false;
    std::vector<std::pair<std::string, std::string>> relations; // kind, its entity type
    std::vector<std::string> nodeClasses;
};

KnownTypes& Known()
{
    static KnownTypes known;
    const uint64_t generation = OrvQLNTypeUtils::GetGeneration();
    if (!known.valid || known.generation != generation)
    {
        known.relations.clear();
        known.nodeClasses.clear();
        known.generation = generation;
        known.valid = true;
    }
    return known;
}

// OrvQLNTypeUtils::CheckNodeType(className, 1).
std::string CheckedNodeClass(const std::string& className)
{
    KnownTypes& known = Known();
    for (const std::string& name : known.nodeClasses)
        if (name == className)
            return className;
    std::string checked = OrvQLNTypeUtils::CheckNodeType(className, 1);
    if (checked == className && known.generation == OrvQLNTypeUtils::GetGeneration() &&
        known.nodeClasses.size() < KnownTypes::kMostNames)
        known.nodeClasses.push_back(className);
    return checked;
}

// The entity type of a registered kind (OrvQLNTypeUtils::CheckRelType(kind,
// 0)), or null when the kind has not been found registered yet.
const std::string* KnownRelationType(const std::string& kind)
{
    for (const auto& [name, type] : Known().relations)
        if (name == kind)
            return &type;
    return nullptr;
}

void KeepRelationType(const std::string& kind, const std::string& type, uint64_t generation)
{
    KnownTypes& known = Known();
    if (known.generation == generation && known.relations.size() < KnownTypes::kMostNames)
        known.relations.emplace_back(kind, type);
}

void SetMatrix(OrvQLNEntity* relation, AsmLink* link)
{
    double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double translation[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    if (link != nullptr)
        link->GetTransformation(rotation, translation, scale);
    // Most cells are a plain 0 or 1 (every relation between the entities of
    // one node holds the identity): their texts are made once for the run and
    // the cells keep views of them. Never released: entities may outlive
    // statics at exit.
    static const std::string& zeroText = *new std::string(Number(0.0));
    static const std::string& oneText = *new std::string(Number(1.0));
    RelationKeys& keys = Keys();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            double value = 0.0;
            if (row < 3)
                value = column < 3 ? rotation[row][column] : 0.0;
            else
                value = column < 3 ? translation[column] : scale;
            OrvQLNEntity::AttrKey& key = keys.matrix[row][column];
            if (value == 0.0 && !std::signbit(value))
                SetNewISO8859(relation, key, zeroText, true);
            else if (value == 1.0)
                SetNewISO8859(relation, key, oneText, true);
            else
                SetNewISO8859(relation, key, Number(value));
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
    const std::string* knownType = KnownRelationType(kind);
    const uint64_t generation = OrvQLNTypeUtils::GetGeneration();
    const std::string type = knownType != nullptr ? *knownType : OrvQLNTypeUtils::CheckRelType(kind, 0);
    const bool withMatrix = kind != "j2PProDc";
    // Room for all its attributes at once: Obid, Class, both ends and their
    // classes, the matrix and the document type.
    OrvQLNEntity* relation = OrvQLNFile::GetInstance()->MakeEntity(type, ORV_QLN_SOURCE_INTERNAL, withMatrix ? 23 : 7);
    relation->SetArtificialIDs();
    const std::string relationClass = knownType != nullptr ? kind : OrvQLNTypeUtils::CheckRelType(kind, 1);
    if (knownType == nullptr && relationClass == kind)
        KeepRelationType(kind, type, generation);
    // The new entity holds its class already.
    relation->SetAttrValISO8859(Keys().className, relationClass);
    SetNewISO8859(relation, Keys().left, leftEnd->GetPrefixedId());
    SetNewISO8859(relation, Keys().right, rightEnd->GetPrefixedId());
    relation->SetLeftClass(CheckedNodeClass(leftEnd->GetClass()));
    relation->SetRightClass(CheckedNodeClass(rightEnd->GetClass()));
    if (withMatrix)
        SetMatrix(relation, link);
    SetNewISO8859(relation, Keys().documentType, "j0BTBP", true);
    if (TraceIsOn())
    {
        OrvQuorel::DebugOutput(kDefaultRelContext, "Exiting with :");
        relation->Dump(nullptr, "");
    }
    return relation;
}
