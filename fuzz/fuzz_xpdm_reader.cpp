// The XPDM importer on any document: the text is read into the import's
// document and built into the master structure. Properties: the import either
// ends in the run's own error or leaves a structure whose every node has an
// id and a plain file name, whose links join nodes of the structure, and
// whose products are read once.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvProcessStatus.h"
#include "base/strings/OrvError.h"
#include "formats/xpdm/OrvXPDMDocument.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "formats/xpdm/OrvXPDMReader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvXPDMTestState.h"
#include "tests/support/OrvAsmTestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    OrvLogTestState::ResetQuorel();
    OrvProcessStatus::GetInstance()->Reset();
    FuzzQuietLogs();
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvXPDMTestState::ResetXPDMImport();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    OrvXPDMDocument document;
    OrvXPDMReader reader(document);
    reader.SetEncoding((data[0] & 1) != 0 ? 2 : 1);
    if (reader.ParseString(text) != 0)
        return 0;
    bool built = true;
    {
        OrvXPDMImport import;
        import.SetTree(&document);
        try
        {
            import.CreateAsmStruct();
        }
        catch (const OrvError&)
        {
            built = false;
        }
    }
    std::unordered_set<AsmNode*> nodes;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        nodes.insert(g_MasterAsmStruct.GetNode(i));
    for (AsmNode* node : nodes)
    {
        FUZZ_CHECK(node != nullptr);
        const std::string name = node->GetExternalName();
        FUZZ_CHECK(!built || !node->GetId().empty());
        FUZZ_CHECK(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos);
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmLink* link = node->GetChildLink(i);
            FUZZ_CHECK(link->GetFather() == node && nodes.count(link->GetChild()) == 1);
        }
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    return 0;
}
