#include "formats/plmxml/OrvPLMXMLExport.h"

#include <cstring>
#include <memory>
#include <new>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStrUtils.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/plmxml/OrvPLMXMLFile.h"

namespace
{
const char kSkippedMarker[] = "ASM-NODE-IS-SUPP-IN-PLMXML";
const int kMaxNodes = 99999;
const uint64_t kMaxChildren = 9999;
const uint32_t kMaxIds = 999999999;
const int kNXDrawing = 23;
const int kCatiaDrawing = 11;
} // namespace

uint32_t& OrvPLMXMLExport::IdCounter()
{
    static uint32_t counter = 0;
    return counter;
}

OrvPLMXMLExport::~OrvPLMXMLExport()
{
    for (OrvPLMXMLFile* file : mFiles)
        delete file;
    mFiles.clear();
    mpCurrentFile = nullptr;
    for (char* name : mNames)
        delete[] name;
}

OrvSpecExport* OrvPLMXMLExport::Create()
{
    return new (std::nothrow) OrvPLMXMLExport();
}

bool OrvPLMXMLExport::IsFormatName(const std::string& formatName)
{
    return OrvStrMatchNoCase(formatName, "PLMXML") != 0;
}

const char* OrvPLMXMLExport::CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    mNames.push_back(copy);
    return copy;
}

uint32_t OrvPLMXMLExport::NextIdNumber()
{
    uint32_t& counter = IdCounter();
    if (counter >= kMaxIds)
        throw OrvError("PLMXML Export: Number of allowed IDs exceeds maximum allowed number of " +
                       std::to_string(kMaxIds));
    return ++counter;
}

std::string OrvPLMXMLExport::NextId()
{
    return "id" + std::to_string(NextIdNumber());
}

int OrvPLMXMLExport::OutOpen(AsmNode*, const std::string&)
{
    // The number locale is switched for this document only.
    const bool english = OrvOpt::QuorelExportLocale() == OrvOptEnum::QuorelExportLocale::English;
    if (!mFiles.empty())
        return 1;
    if (english)
        OrvSystemTools::SetLocaleToEnglish();
    try
    {
        std::string name = OrvOpt::OutFile();
        if (!name.empty() && OrvFileTools::ExtractFileName(name).empty())
            if (AsmNode* root = g_MasterAsmStruct.GetRootNode())
                name = root->GetFilename();
        name = OrvFileTools::ReplaceExtension(name, "plmxml");
        mpCurrentFile = new OrvPLMXMLFile(name);
        mFiles.push_back(mpCurrentFile);
        const bool utf8 = OrvOpt::QuorelEnableUTF8() && OrvSystemTools::TestSwitchIsSetTo("Mantis6506") == 0;
        mpCurrentFile->SetEncoding(utf8 ? 2 : 1);
        mpCurrentFile->EmitXMLHeader();
        ExportAsmStruct(&g_MasterAsmStruct);
    }
    catch (...)
    {
        if (english)
            OrvSystemTools::ResetLocale();
        throw;
    }
    if (english)
        OrvSystemTools::ResetLocale();
    return 1;
}

AsmStruct* OrvPLMXMLExport::ModifyAsmStruct(AsmStruct* structure)
{
    std::unique_ptr<AsmStruct> copy(structure->CopyStruct(structure));
    if (!copy)
        return nullptr;
    if (copy->GetNumNodes() > kMaxNodes)
        throw OrvError("PLMXML Export: Number of assembly nodes exceeds maximum allowed number of " +
                       std::to_string(kMaxNodes));
    for (int i = 0; i < copy->GetNumNodes(); ++i)
        copy->GetNode(i)->SetExternalNameNew(NextId(), 0);
    for (int i = 0; i < copy->GetNumNodes(); ++i)
    {
        AsmNode* node = copy->GetNode(i);
        if (node->GetNumChildren() > kMaxChildren)
            throw OrvError("PLMXML Export: For node (" + node->GetExternalName() +
                           "), the number of instances exceeds the maximum allowed number of " +
                           std::to_string(kMaxChildren));
        for (uint64_t c = 0; c < node->GetNumChildren(); ++c)
            node->GetChildLink(c)->SetId(NextIdNumber());
    }
    return copy.release();
}

void OrvPLMXMLExport::ExportAsmStruct(AsmStruct* structure)
{
    std::unique_ptr<AsmStruct> copy(ModifyAsmStruct(structure));
    if (!copy)
    {
        OrvDebugStop();
        throw OrvError("OrvPLMXMLExport: Cannot copy internal AsmStruct.");
    }
    if (mpCurrentFile != nullptr)
        mpCurrentFile->StartAsmStruct(copy.get());
    using Skip = OrvOptEnum::QuorelPLMXMLSkipDRWs;
    const Skip skip = OrvOpt::QuorelPLMXMLSkipDRWs();
    if (skip != Skip::No)
    {
        const bool nx = skip == Skip::Yes || skip == Skip::prt;
        const bool catia = skip == Skip::Yes || skip == Skip::CATDrawing;
        for (int i = 0; i < copy->GetNumNodes(); ++i)
        {
            AsmNode* node = copy->GetNode(i);
            if ((nx && AsmStructUtils::NodeIsA(node, kNXDrawing) != 0) ||
                (catia && AsmStructUtils::NodeIsA(node, kCatiaDrawing) != 0))
                node->SetMarker(kSkippedMarker, "Skipping drawing in PLMXML output");
        }
    }
    for (int i = 0; i < copy->GetNumNodes(); ++i)
    {
        AsmNode* node = copy->GetNode(i);
        std::string reason;
        if (node->GetMarker(kSkippedMarker, reason) != 0)
        {
            OrvQuorel::DebugOutput("",
                                   "Skipping node >" + node->GetExternalName() + "< in PLMXML output (" + reason + ")");
            continue;
        }
        WritePart(node);
        for (uint64_t c = 0; c < node->GetNumChildren(); ++c)
        {
            AsmLink* link = node->GetChildLink(c);
            if (link->GetChild()->HasMarker(kSkippedMarker) == 0)
                WriteInstance(link);
        }
    }
    if (mpCurrentFile != nullptr)
        mpCurrentFile->EndAsmStruct();
}

void OrvPLMXMLExport::WritePart(AsmNode* node)
{
    if (mpCurrentFile != nullptr)
        mpCurrentFile->WritePart(node);
}

void OrvPLMXMLExport::WriteInstance(AsmLink* link)
{
    if (mpCurrentFile != nullptr)
        mpCurrentFile->WriteInstance(link);
}
