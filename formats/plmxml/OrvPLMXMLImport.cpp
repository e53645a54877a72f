/*
 * Fills the global master structure from a PLMXML document in three stages. OrvPLMXMLReader parses
 * the file into records, OrvPLMXMLAsmBuilder builds the structure from them, and a fixed sequence
 * of passes then completes it in place. A failed parse or build throws before the first pass, so
 * the passes only see a structure that was built successfully.
 */
#include "formats/plmxml/OrvPLMXMLImport.h"

#include <new>

#include "nxtools/AsmStructNXPasses.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXKinMgr.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvRunState.h"

namespace
{
bool TestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

void DumpMaster(const char* context, const std::string& title)
{
    OrvQuorel::DebugOutput(context, title);
    g_MasterAsmStruct.Dump(1);
}
} // namespace

OrvSpecImport* OrvPLMXMLImport::Create()
{
    // Returns null instead of throwing when memory runs out, so the caller has to test the result.
    return new (std::nothrow) OrvPLMXMLImport();
}

bool OrvPLMXMLImport::IsPLMXMLFile(const std::string& fileName)
{
    OrvPLMXMLReader reader;
    // The check handler stops the parser at the first start tag, so a large document is not parsed
    // to its end just to recognise it.
    return reader.CheckFile(fileName) == 1;
}

void OrvPLMXMLImport::ReadFile(const std::string& fileName)
{
    const char* context = "OrvPLMXMLImport::ReadFile";
    OrvFileTools::AppendFileToLog(fileName, "[PLMXML INPUT FILE]", nullptr, "", 0, 0);

    OrvPLMXMLReader reader;
    // The reader falls back on strtod for unusual transform numbers, and strtod follows the
    // locale: with a decimal comma, "0.5" would end at the point. The locale is restored as soon
    // as parsing is over.
    OrvSystemTools::SetLocaleToEnglish();
    const int parsed = reader.ParseFile(fileName);
    OrvSystemTools::ResetLocale();

    // An instance name setting made explicitly is kept; only an unset option is switched to the
    // PLMXML form, and that happens before the structure is built.
    if (!OrvOpt::IsSet(OrvOptId::QuorelAssembleInstanceName))
        if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelAssembleInstanceName))
            option->SwitchValue("PLMXML");

    // Starts as failed; only a builder that ran after a clean parse can set it to 0.
    int built = 1;
    if (parsed == 0)
    {
        OrvPLMXMLAsmBuilder builder(&reader, fileName);
        // A forward run updates the parts, unless it keeps only the nodes
        // whose files are there.
        builder.RequirePartFiles(OrvRunState::IsForwardActive() && !TestSwitch("ShrinkAsmToExistingFiles"));
        built = builder.Build();
    }
    if (parsed != 0 || built != 0)
        throw OrvError("PLMXML import failed!");

    DumpMaster(context, "Asm after PLMXML scan:");
    AsmStruct& structure = g_MasterAsmStruct;
    AsmStructPasses::CreateArtificialRoot(structure);
    AsmStructPasses::ScanForQuorelNodes(structure, 0);
    structure.ScanForQuorelInstances(0);
    AsmStructPasses::PostProcess(structure);
    structure.AddSendToMappings();
    structure.SelectRenameMethod();
    // SelectRenameMethod has to replace Smart with a concrete method. If it is still set, the run
    // is aborted as an internal error.
    if (OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::Smart)
    {
        OrvQuorel::Abort(OrvHooks::InternalError(context, __LINE__, __FILE__,
                                                 "QuorelRenameMethod should have been switched to a value != "
                                                 "'Smart'. Workaround: externally set -QuorelRenameMethod=UF_Clone"),
                         1);
    }
    AsmStructNXPasses::ScanForJTMirrorParts(structure);
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    clones.StartupJTRenames(0);
    clones.ModifyAsmForMissingCdiass();
    OrvQuorelUtils::CreateMissingProductFiles(structure);
    OrvNXKinMgr::GetInstance().PreProcess(structure);
    DumpMaster(context, "Asm after PLMXML read and PostProcess():");

    if (TestSwitch("IsolateAsmFiles"))
        structure.CopyToIsolatedFilesDir();
    // Shrinking comes last, after the passes and after the copy to the isolated directory, so with
    // both switches set the files are copied from the full structure.
    if (TestSwitch("ShrinkAsmToExistingFiles"))
    {
        structure.ShrinkToExistingFiles();
        DumpMaster(context, "Asm after ShrinkAsmToExistingFiles");
    }
}
