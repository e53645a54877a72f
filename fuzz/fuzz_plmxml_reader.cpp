// The PLMXML reader and assembly builder on any document (the first byte
// chooses the document's encoding). Properties: the build either ends in the
// run's own error or leaves a structure whose nodes have plain file names and
// whose links join nodes of the structure; when nothing was reported, every
// instance reference of every part reached from a root became a link.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvProcessStatus.h"
#include "base/strings/OrvError.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvAsmTestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    OrvLogTestState::ResetQuorel();
    OrvProcessStatus::GetInstance()->Reset();
    FuzzQuietLogs();
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    OrvPLMXMLReader reader;
    reader.SetEncoding((data[0] & 1) != 0 ? 2 : 1);
    if (reader.ParseString(text) != 0)
        return 0;
    int built = 1;
    try
    {
        OrvPLMXMLAsmBuilder builder(&reader);
        built = builder.Build();
    }
    catch (const OrvError&)
    {
        built = -1;
    }
    std::unordered_set<AsmNode*> nodes;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        nodes.insert(g_MasterAsmStruct.GetNode(i));
    for (AsmNode* node : nodes)
    {
        const std::string name = node->GetExternalName();
        FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "..");
        FUZZ_CHECK(node->IsVisited() == 0);
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            FUZZ_CHECK(link->GetFather() == node && nodes.count(link->GetChild()) == 1);
        }
    }
    const bool reported = OrvProcessStatus::GetInstance()->GetCurrent() != 0;
    if (built == 0 && !reported)
    {
        // Parts by id, the first of each, as the builder resolves them.
        std::map<std::string, const OrvPLMXMLPartRecord*> parts;
        for (const OrvPLMXMLPartRecord& part : reader.GetParts())
            parts.emplace(part.mId, &part);
        size_t links = 0;
        for (AsmNode* node : nodes)
            links += node->GetNumChildren();
        size_t refs = 0;
        std::unordered_set<std::string> reached;
        std::vector<std::string> pending;
        for (const OrvPLMXMLInstanceRecord& instance : reader.GetInstances())
            if (instance.mIsRoot)
                pending.push_back(instance.mPartRef);
        while (!pending.empty())
        {
            const std::string id = pending.back();
            pending.pop_back();
            if (!reached.insert(id).second)
                continue;
            const OrvPLMXMLPartRecord* part = parts.at(id);
            refs += part->mInstanceRefs.size();
            for (const std::string& ref : part->mInstanceRefs)
                for (const OrvPLMXMLInstanceRecord& instance : reader.GetInstances())
                    if (instance.mId == ref)
                    {
                        pending.push_back(instance.mPartRef);
                        break;
                    }
        }
        FUZZ_CHECK(links == refs);
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    return 0;
}
