#pragma once

// Builds a master structure of NX products and parts with shared
// sub-assemblies, for the classification tests and benchmark.
//
// Shape: a root places `topChildren` assemblies; every assembly down to
// `depth` places `branching` private sub-assemblies and `parts` private parts,
// and every assembly at any level also places one or two shared modules from
// a pool (small assemblies of parts), so that modules are reached through many
// paths. The files exist in the folder as sparse files whose sizes come from a
// fixed pseudo-random sequence; every fifth assembly carries a QLN version
// entity of type "J0prtver", the others one of the internal node type (the
// tests list the first in QuorelClassifiedRootQLNVersions).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "qln/OrvQLNEntity.h"

namespace shared
{

struct Shape
{
    int topChildren = 4;
    int depth = 3;
    int branching = 3;
    int parts = 4;
    int modules = 6;
    int modulePartCount = 3;
    uint64_t seed = 1;
};

struct Assembly
{
    AsmNode* root = nullptr;
    std::vector<AsmNode*> assemblies;
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    int64_t totalSize = 0;
};

class Builder
{
public:
    Builder(const std::string& folder, const Shape& shape) : mFolder(folder), mShape(shape), mState(shape.seed) {}

    Assembly Build()
    {
        mAssembly.root = Product();
        for (int m = 0; m < mShape.modules; ++m)
        {
            AsmNode* module = Product();
            for (int p = 0; p < mShape.modulePartCount; ++p)
                Link(module, Part());
            mModules.push_back(module);
        }
        for (int i = 0; i < mShape.topChildren; ++i)
            Grow(mAssembly.root, 1);
        return std::move(mAssembly);
    }

private:
    uint64_t Next()
    {
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        return mState >> 33;
    }

    std::string NewFile(const std::string& name, int64_t size)
    {
        const std::string path = mFolder + "/" + name;
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file != nullptr)
                std::fclose(file);
        }
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        mAssembly.totalSize += size;
        return path;
    }

    AsmNode* Product()
    {
        const int number = mCount++;
        const std::string name = "A" + std::to_string(number) + ".prt";
        AsmNode* node = new AsmNodeNXProd(NewFile(name, 20000 + static_cast<int64_t>(Next() % 200000)));
        node->SetProductIdentifier("A" + std::to_string(number));
        g_MasterAsmStruct.AppendNode(node);
        auto entity = std::make_unique<OrvQLNEntity>(number % 5 == 4 ? "J0prtver" : "Internal_entity_type_asmnode",
                                                     ORV_QLN_SOURCE_INTERNAL);
        node->SetQlnVersionEntity(entity.get(), 1);
        mAssembly.entities.push_back(std::move(entity));
        mAssembly.assemblies.push_back(node);
        return node;
    }

    AsmNode* Part()
    {
        const int number = mCount++;
        AsmNode* node = new AsmLeafNXPart(
            NewFile("P" + std::to_string(number) + ".prt", 1000 + static_cast<int64_t>(Next() % 3000000)));
        node->SetProductIdentifier("P" + std::to_string(number));
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }

    static void Link(AsmNode* father, AsmNode* child) { new AsmLink(father, child, 1); }

    void Grow(AsmNode* father, int level)
    {
        AsmNode* assembly = Product();
        Link(father, assembly);
        for (int p = 0; p < mShape.parts; ++p)
            Link(assembly, Part());
        if (!mModules.empty())
            for (uint64_t k = 0; k < 1 + Next() % 2; ++k)
                Link(assembly, mModules[Next() % mModules.size()]);
        if (level < mShape.depth)
            for (int b = 0; b < mShape.branching; ++b)
                Grow(assembly, level + 1);
    }

    std::string mFolder;
    Shape mShape;
    uint64_t mState;
    int mCount = 0;
    std::vector<AsmNode*> mModules;
    Assembly mAssembly;
};

// The classification by passes that measure every size afresh with the plain
// size function, start at the root again after each piece and follow every
// path: the form the fast classification is compared with.
class ClassifyAfresh
{
public:
    ClassifyAfresh(bool bySize, int64_t critical, int64_t minimal, const std::string& listed)
        : mBySize(bySize), mCritical(critical), mMinimal(minimal), mListed(listed)
    {
    }

    std::vector<AsmNode*> Run()
    {
        AsmNode* root = g_MasterAsmStruct.GetRootNode();
        while (Walk(root, nullptr) == -1)
        {
        }
        return mClassified;
    }

private:
    static int64_t Size(AsmNode* node) { return AsmStructUtils::GetAssemblySize(*node, 1, 19, 1, ""); }

    int Decide(AsmNode* node, AsmLink* link)
    {
        if (node->IsClassified() != 0)
            return node->GetClassification();
        if (node->IsRoot() != 0 || AsmStructUtils::NodeIsA(node, 21) == 0 || node->GetLU() != 0)
            return CLASSIF_NOT_DEFINED;
        int64_t size = 0;
        if (mBySize)
        {
            size = Size(node);
            if (node->IsComponent() == 0 && size < mCritical && size > mMinimal &&
                Size(link != nullptr ? link->GetFather() : node) > mCritical)
                return CLASSIF_BY_SIZE;
        }
        OrvQLNEntity* version = node->GetQlnVersionEntity();
        if (version != nullptr && "(" + version->GetType() + ")" == mListed && !(mBySize && mCritical < size))
            return CLASSIF_BY_TYPE;
        return CLASSIF_NOT_DEFINED;
    }

    int Walk(AsmNode* node, AsmLink* link)
    {
        if (AsmStructUtils::NodeIsA(node, 21) == 0 && AsmStructUtils::NodeIsA(node, 23) == 0)
            return 0;
        const int decided = Decide(node, link);
        if (decided >= CLASSIF_BY_TYPE)
        {
            if (node->IsClassified() != 0)
                return 0;
            mClassified.push_back(node);
            node->SetClassification(decided);
            return -1;
        }
        if (mBySize)
        {
            if (Size(node) < mCritical)
                return 0;
            std::unordered_map<AsmNode*, int64_t> sizes;
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                sizes.emplace(node->GetChildLink(i)->GetChild(), Size(node->GetChildLink(i)->GetChild()));
            int64_t maximum = -1;
            AsmLink* chosen = nullptr;
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            {
                AsmNode* child = node->GetChildLink(i)->GetChild();
                if (child->IsClassified() == 0 && AsmStructUtils::NodeIsA(child, 21) != 0 && maximum < sizes[child])
                {
                    maximum = sizes[child];
                    chosen = node->GetChildLink(i);
                }
            }
            return chosen != nullptr ? Walk(chosen->GetChild(), chosen) : 0;
        }
        int ret = 0;
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            if (node->GetChildLink(i)->GetChild()->IsClassified() == 0)
                ret = Walk(node->GetChildLink(i)->GetChild(), node->GetChildLink(i));
        return ret;
    }

    bool mBySize;
    int64_t mCritical;
    int64_t mMinimal;
    std::string mListed;
    std::vector<AsmNode*> mClassified;
};

} // namespace shared
