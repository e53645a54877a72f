// A PLMXML document written by the exporter and read back. The input gives a
// small structure: the first byte the document's encoding and the customer
// mode, then texts of any bytes, each a length byte and its bytes: the root's
// part number, then for up to three parts placed by the root their part
// number, label, instance name and one user property's name and value.
// Properties: the written document always parses and reads back as a
// structure of the same parts and links; every text the document can hold
// reads back as it was written, and a text it cannot hold was named in a
// warning.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvProcessStatus.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvUnicode.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLExport.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "fuzz/FuzzQln.h"
#include "fuzz/FuzzSupport.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvOptionValue.h"
#include "run/OrvRunState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvPLMXMLTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    std::string Text()
    {
        if (at >= size)
            return std::string();
        const size_t wanted = data[at++] % 24;
        const size_t length = std::min(wanted, size - at);
        std::string text(reinterpret_cast<const char*>(data) + at, length);
        at += length;
        return text;
    }
};

// Whether a document in the encoding holds the text as it is: UTF-8
// throughout, no character XML refuses, and in ISO-8859-1 nothing beyond it.
bool Holds(const std::string& text, bool utf8Document)
{
    const auto* at = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    const auto* end = at + text.size();
    while (at < end)
    {
        if (*at < 0x80)
        {
            if (*at < 0x20 && *at != '\t' && *at != '\n' && *at != '\r')
                return false;
            ++at;
            continue;
        }
        if (!OrvUnicode::IsLegalUTF8Sequence(at, end))
            return false;
        const size_t length = *at >= 0xF0 ? 4 : *at >= 0xE0 ? 3 : 2;
        if (length == 3 && at[0] == 0xEF && at[1] == 0xBF && at[2] >= 0xBE)
            return false;
        if (!utf8Document && (length > 2 || at[0] > 0xC3))
            return false;
        at += length;
    }
    return true;
}

struct Placed
{
    std::string partNumber;
    std::string label;
    std::string instanceName;
    std::string propertyName;
    std::string propertyValue;
};

OrvOptionListImpl& Options()
{
    // The option list and the log lines of the lower layers through the
    // hooks, installed before the logs are quieted, which wrap the option
    // entries of the hooks once.
    static OrvOptionListImpl* list = []
    {
        auto* made = new OrvOptionListImpl();
        made->GetOption("OutFile")->SetValue(FuzzFolder() + "/round.stp");
        OrvOptionList::Set(made);
        OrvOptionValue::InstallHooks();
        OrvQuorel::InstallHooks();
        return made;
    }();
    return *list;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    OrvOptionListImpl& options = Options();
    OrvLogTestState::ResetQuorel();
    OrvProcessStatus::GetInstance()->Reset();
    FuzzQuietLogs();
    // Warnings of both logs are kept for the run.
    std::ostringstream warnings;
    for (OrvLog* log : {smpConsoleLog, smpFileLog})
    {
        log->SetStream(&warnings);
        log->SetVerbosity(2);
    }
    const bool utf8 = (data[0] & 1) != 0;
    options.GetOption("QuorelEnableUTF8")->SetValue(utf8 ? "Yes" : "No");
    OrvRunTestState::ResetRunState();
    OrvRunState::SetCustMode((data[0] & 2) != 0 ? 1 : 0);
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvPLMXMLTestState::ResetPLMXMLExport();

    Input input{data + 1, size - 1};
    const std::string rootNumber = input.Text();
    std::vector<Placed> placed;
    while (placed.size() < 3 && input.at < input.size)
    {
        Placed part{input.Text(), input.Text(), input.Text(), input.Text(), input.Text()};
        // A label's words of the form "-Quorel<Name>=<value>" set options;
        // a name with the category marker names a category.
        if (part.label.find("-Quorel") != std::string::npos ||
            part.propertyName.find("USERCATEGORY") != std::string::npos || part.propertyName.empty())
            return 0;
        placed.push_back(part);
    }
    auto* root = new AsmNodeNXProd(FuzzFolder() + "/root.prt");
    g_MasterAsmStruct.AppendNode(root);
    root->SetMetaDataEncoding(2);
    root->SetProductIdentifier(rootNumber);
    std::vector<AsmNode*> parts;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        auto* node = new AsmLeafNXPart(FuzzFolder() + "/p" + std::to_string(i) + ".prt");
        g_MasterAsmStruct.AppendNode(node);
        node->SetMetaDataEncoding(2);
        node->SetProductIdentifier(placed[i].partNumber);
        node->SetProductLabel(placed[i].label);
        node->AddMetaAttribute(std::make_shared<OrvMetaAttribute>(placed[i].propertyName, placed[i].propertyValue, 2,
                                                                  ORV_VALUE_TYPE_STRING,
                                                                  ORV_META_TYPE_PRODUCT_USER_PROPERTY));
        (new AsmLink(root, node, 1))->SetInstanceName(placed[i].instanceName);
        parts.push_back(node);
    }
    {
        OrvPLMXMLExport exporter;
        exporter.OutOpen(nullptr, "");
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);

    OrvPLMXMLReader reader;
    FUZZ_CHECK(reader.ParseFile(FuzzFolder() + "/round.plmxml") == 0);
    OrvPLMXMLAsmBuilder builder(&reader);
    FUZZ_CHECK(builder.Build() == 0);
    FUZZ_CHECK(g_MasterAsmStruct.GetNumNodes() == static_cast<int>(placed.size()) + 1);
    AsmNode* back = g_MasterAsmStruct.GetNode(0);
    FUZZ_CHECK(back->GetExternalName() == "root.prt" && back->GetNumChildren() == placed.size());
    const std::string warned = warnings.str();
    // A text the document holds reads back as written; one it cannot hold
    // was named in a warning.
    const auto same = [&](const std::string& written, const std::string& read)
    {
        if (Holds(written, utf8))
            FUZZ_CHECK(read == written);
        else
            FUZZ_CHECK(warned.find("WARNING") != std::string::npos);
    };
    same(rootNumber, back->GetProductIdentifier());
    for (size_t i = 0; i < placed.size(); ++i)
    {
        AsmLink* link = back->GetChildLink(i);
        AsmNode* part = link->GetChild();
        FUZZ_CHECK(part->GetExternalName() == "p" + std::to_string(i) + ".prt");
        same(placed[i].partNumber, part->GetProductIdentifier());
        same(placed[i].label, part->GetProductLabel());
        same(placed[i].instanceName, link->GetInstanceName());
        if (Holds(placed[i].propertyName, utf8))
        {
            auto property = part->GetMetaAttribute(placed[i].propertyName);
            FUZZ_CHECK(property != nullptr);
            same(placed[i].propertyValue, property->GetStringValueAsUTF8());
        }
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    for (OrvLog* log : {smpConsoleLog, smpFileLog})
        log->SetStream(nullptr);
    return 0;
}
