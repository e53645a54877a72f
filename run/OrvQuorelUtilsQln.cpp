// Driver utilities over the scanned QLN entities: parked product files and
// the product files the import needs before the structure is built.
#include "run/OrvQuorelUtils.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "asm/AsmStruct.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvSTLTools.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLAttributeComparator.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
const std::string kParked = "PARKED INCOMING FILE.";
const std::string kDummy = "TO BE CREATED; INVALID DUMMY.";
const std::string kCreationListName = "QuorelCreateProducts.txt";
const std::string kCreationLogName = "QuorelCreateProducts.log";
const std::string kCreationInfoName = "QuorelCreateProducts.info";
const std::string kCreationId = "PRD-CRTN";

bool HasLine(const std::string& file, const std::string& line)
{
    const std::list<std::string> lines = OrvFileTools::ReadLines(file);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string WorkPath(const std::string& name)
{
    return OrvSystemTools::GetUniquePath(OrvQuorel::GetWorkingDir(1) + name, 0);
}

// Names come from the QLN file: only the leaf name counts, so that every
// file lies in the working directory.
std::string LeafName(const std::string& name)
{
    return OrvFileTools::GetFileName(name);
}

std::unique_ptr<OrvQLNEntity> NewVersionToFileRelation(OrvQLNEntity* version, OrvQLNEntity* file)
{
    auto relation = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify("j2PbiDti"), ORV_QLN_SOURCE_INTERNAL);
    relation->SetId(std::to_string(OrvQLNFile::GetInstance()->GetNextArtificialId()), 0);
    relation->SetAttrValISO8859("Left-r", version->GetPrefixedId());
    relation->SetAttrValISO8859("Right-r", file->GetPrefixedId());
    relation->SetAttrValISO8859("Class1", version->GetType());
    relation->SetAttrValISO8859("Class2", file->GetType());
    return relation;
}

bool HasNXAssembly(OrvQLNEntity* version, const std::vector<OrvQLNEntity*>& entities)
{
    for (OrvQLNEntity* child : version->GetAllFatherOrChildEntities(entities, 0, ""))
        if (child->GetClass() == "j0NXAsm" || child->HasNodeCategory(ORV_QLN_CAT_NODE_FOLDER) != 0)
            return true;
    return false;
}
} // namespace

void OrvQuorelUtils::AddParkedProductRelations(const std::vector<OrvQLNEntity*>& entities)
{
    const std::string context = "OrvQuorelUtils::AddParkedProductRelations";
    OrvQuorel::DebugOutput(context, "Entering");
    if (OrvSubAssManager::GetSubProcMode() == SUBPROC_MODE_TRSFCN)
    {
        OrvQuorel::DebugOutput(context,
                               "Exiting in subass mode " + OrvSubAssManager::GetModeShortDesc(SUBPROC_MODE_TRSFCN));
        return;
    }
    std::vector<std::unique_ptr<OrvQLNEntity>> added;
    for (OrvQLNEntity* entity : entities)
    {
        if (entity == nullptr || entity->GetOptAttrVal("J0largecomment") != kParked)
            continue;
        const std::string arrival = entity->GetAttrVal("J0originalfilename");
        const std::string working = entity->GetAttrVal("Workingrelativepath");
        std::string partNumber = working;
        OrvFileTools::RemoveExtension(partNumber);
        OrvQuorel::Print("Detected a [" + kParked + "] = [" + arrival + "|" + working + "]");
        if (OrvFileTools::FileExists(WorkPath(LeafName(arrival))) == 0)
        {
            OrvQuorel::PrintSevereWarning(arrival + " does NOT exist, this messes up handling of part number " +
                                          partNumber);
            continue;
        }
        if (working != arrival && OrvFileTools::FileExists(WorkPath(LeafName(working))) != 0)
        {
            OrvQuorel::PrintSevereWarning(working + " DOES exist, this messes up handling of part number " +
                                          partNumber);
            continue;
        }
        OrvXMLAttributeComparator comparator("Partnumber", partNumber, FULL_MATCH, FULL_MATCH);
        OrvQLNEntity* version =
            OrvQLNEntity::GetEntityByAttrComparator(entities, comparator, ORV_QLN_CAT_NODE_VERSION, "");
        if (version == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Did not find version entity for part number [" + partNumber +
                                          "], cannot properly handle 'parked file' " + arrival);
            continue;
        }
        added.push_back(NewVersionToFileRelation(version, entity));
        OrvQuorel::DebugOutput(context, "Added an internal J2pbidti with ID >" + added.back()->GetPrefixedId() + "<");
    }
    // Appended after the scan, which thus never sees them.
    for (std::unique_ptr<OrvQLNEntity>& relation : added)
        OrvQLNFile::GetInstance()->AppendEntity(std::move(relation));
    OrvQuorel::DebugOutput(context, "Exiting");
}

std::vector<std::string> OrvQuorelUtils::ProductCreationCommand(const std::string& listFile, const std::string& logFile,
                                                                const std::string& infoFile)
{
    std::vector<std::string> args{OrvConfig::GetInstance().GetValue("ORV_EXECUTABLE")};
    const std::map<std::string, std::string> own{
        {"QuorelSubProcLevel", std::to_string(OrvOptionValue::Int("QuorelSubProcLevel") + 1)},
        {"QuorelSubProcMode", std::to_string(SUBPROC_MODE_PRD_CRTN)},
        {"QuorelSubProcID", kCreationId},
        {"QuorelProductCreationFile", listFile},
        // A log and an info file of its own beside the parent's.
        {"LogFile", logFile},
        {"QuorelLogSubProcInfoFile", infoFile},
        // The child works in place and leaves the parent's progress and
        // clean-up to the parent.
        {"QuorelWorkLocally", "No"}};
    const std::set<std::string> parentOnly{"LogFileCompressed", "QuorelTrackTachometerFile", "CleanupTempDirs"};
    if (OrvOptionListItf* options = OrvOptionList::Get(); options != nullptr)
    {
        for (OrvOption* option = options->GetFirstOption(); option != nullptr; option = options->GetNextOption())
        {
            const std::string name = option->GetName();
            if (option->IsSet() && own.count(name) == 0 && parentOnly.count(name) == 0)
                args.push_back("-" + name + "=" + option->GetValue());
        }
    }
    for (const auto& [name, value] : own)
        args.push_back("-" + name + "=" + value);
    return args;
}

std::set<std::string> OrvQuorelUtils::CreateMissingProductFiles(const std::vector<OrvQLNEntity*>& entities)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFiles";
    OrvQuorel::DebugOutput(context, "Entering");
    std::set<std::string> names;
    if (OrvOptionValue::Int("QuorelSubProcLevel") > 0 && OrvSubAssManager::GetSubProcMode() != SUBPROC_MODE_W_LOC)
        return names;
    const auto missing = [&names](const std::string& name)
    {
        names.insert(name);
        OrvQuorelStats::AddStats(name, QUOR_STATS_FILEEXISTS_NOT);
    };
    for (OrvQLNEntity* entity : entities)
        if (entity != nullptr && entity->GetOptAttrVal("J0largecomment") == kDummy)
            missing(LeafName(entity->GetWorkFileName()));
    if (!OrvOptionValue::Bool("QuorelQlnExport"))
    {
        for (OrvQLNEntity* entity : entities)
        {
            if (entity == nullptr || entity->IsVersion() == 0 || HasNXAssembly(entity, entities))
                continue;
            const std::string partNumber = entity->GetAttrVal("Partnumber");
            if (partNumber.empty())
                OrvQuorel::Abort("Cannot determine 'partnumber' from entity >" + entity->GetPrefixedId() + "<", 1);
            const std::string name = LeafName(partNumber + ".prt");
            // A part number with a folder part is no plain file name: the node
            // check refuses it, and nothing may be made for it first.
            if (name != partNumber + ".prt" || partNumber == "." || partNumber == "..")
                continue;
            const std::string path = WorkPath(name);
            if (OrvFileTools::FileExists(path) != 0)
            {
                OrvQuorel::PrintSevereWarning("Version Entity >" + entity->GetPrefixedId() +
                                              "< has no >j0NXAsm< child, but >" + path + "< exists");
                continue;
            }
            OrvQuorel::DebugOutput(context, "Version Entity >" + entity->GetPrefixedId() +
                                                "< has no >j0NXAsm< child, create a temporary ASM-PRT >" + name + "<");
            missing(name);
            if (AsmStructServices::Get().setPersistifiedFile)
                AsmStructServices::Get().setPersistifiedFile(path, true);
        }
    }
    if (names.empty())
    {
        OrvQuorel::DebugOutput(context, "Nothing to do, exiting");
        return names;
    }
    std::map<std::string, std::string> list;
    for (const std::string& name : names)
        list[name] = "";
    OrvSTLTools::DumpMap(list, "[TO BE CREATED FILES]", false);
    const std::string listFile = WorkPath(kCreationListName);
    if (OrvOption* option = OrvOptionValue::Find("QuorelProductCreationFile"))
        option->SwitchValue(listFile);
    OrvSTLTools::WriteMapToFile(list, listFile, false, "");
    if (AsmStructServices::Get().addDeleteCandidate)
        AsmStructServices::Get().addDeleteCandidate(listFile, "DELETE_EVENTUALLY");
    OrvQuorel::Print("Trigger a subprocess for creation of >" + std::to_string(names.size()) + "< product file" +
                     (names.size() == 1 ? "" : "s"));
    OrvSubAssManager::SetSubAssMode(SUBASS_MODE_PRODUCT_CREATION);
    OrvSystemTools::ExecOptions exec;
    const std::string workDir = OrvQuorel::GetWorkingDir(0);
    exec.workingDir = workDir.empty() ? nullptr : workDir.c_str();
    const std::string logFile = WorkPath(kCreationLogName);
    const std::string infoFile = WorkPath(kCreationInfoName);
    for (const std::string& file : {logFile, infoFile})
    {
        OrvFileTools::RemoveFile(file);
        if (AsmStructServices::Get().addDeleteCandidate)
            AsmStructServices::Get().addDeleteCandidate(file, "DELETE_EVENTUALLY");
    }
    const std::vector<std::string> command = ProductCreationCommand(listFile, logFile, infoFile);
    // A child may end with 0 after an abort: only its closing line in its
    // own log tells that it finished.
    const std::string success = "*** " + OrvProcessorInfo::GetInstance()->GetProductName(0) + " <<SubProc " +
                                kCreationId + ">> finished successfully ! *** ";
    if (command.front().empty() ||
        OrvSystemTools::ExecuteSystemArgv(command, exec, OrvSystemTools::ORV_SYS_WAIT) != 0 ||
        !HasLine(logFile, success))
        OrvQuorel::AbortWithCode(212, "Subprocess for product file creation failed", 1);
    OrvQuorel::DebugOutput(context, "Exiting");
    return names;
}

void OrvQuorelUtils::DumpUnloadableFileInfo(const std::string& path)
{
    const std::string name = OrvFileTools::GetFileName(path);
    std::string reason;
    if (ORVNXObjectManager::GetInstance().IsUnloadablePart(name, &reason) == 0)
        return;
    OrvQuorel::PrintSevereWarning(name + " cannot be loaded, NX tells us: " +
                                  (reason.empty() ? std::string("<unfortunately NOTHING...>") : "\"" + reason + "\""));
    if (reason != "Not a part file" || OrvFileTools::GetFileSize(path) >= 5000)
        return;
    const std::string separator(80, '-');
    OrvQuorel::PrintInfoForced("This is the contents of the file: ");
    OrvQuorel::PrintInfoForced(separator);
    OrvFileTools::AppendFileToLog(path, "[CONTENTS OF UNLOADABLE FILE]", nullptr, "", 0, 0);
    OrvQuorel::PrintInfoForced(separator);
}
