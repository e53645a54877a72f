// Driver utilities over the scanned QLN entities: parked product files and
// the product files the import needs before the structure is built.
#include "run/OrvRunState.h"
#include "run/OrvQuorelUtils.h"

#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "asm/AsmStruct.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLAttributeComparator.h"
#include "masterdata/OrvMDManager.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvProductCreationList.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvBatchJob.h"
#include "run/OrvSubAssManager.h"

namespace
{
const std::string kParked = "PARKED INCOMING FILE.";
const std::string kDummy = "TO BE CREATED; INVALID DUMMY.";
const std::string kCreationListName = "QuorelCreateProducts.txt";

// Asked of every entity of the file.
OrvQLNEntity::AttrKey& LargeCommentKey()
{
    static OrvQLNEntity::AttrKey key("J0largecomment");
    return key;
}

std::string WorkPath(const std::string& name)
{
    return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(1) + name, 0);
}

// Names come from the QLN file: only the leaf name counts, so that every
// file lies in the working directory.
std::string LeafName(const std::string& name)
{
    return OrvFileTools::GetFileName(name);
}

void RefuseName(const std::string& name, OrvQLNEntity* entity)
{
    OrvQuorel::PrintSevereWarning("Refused to create >" + OrvStringTools::ShowControlChars(name) + "< for entity >" +
                                  entity->GetPrefixedId() + "<, it is no plain file name");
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
    std::vector<OrvQLNEntity*> added;
    for (OrvQLNEntity* entity : entities)
    {
        if (entity == nullptr || entity->GetOptAttrView(LargeCommentKey()) != kParked)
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
        OrvQLNEntity* relation = OrvMDManager::CreateDefaultRelEntity(nullptr, version, entity);
        if (relation == nullptr)
            continue;
        added.push_back(relation);
        OrvQuorel::DebugOutput(context, "Added an internal J2pbidti with ID >" + relation->GetPrefixedId() + "<");
    }
    // Appended after the scan, which thus never sees them.
    for (OrvQLNEntity* relation : added)
        OrvQLNFile::GetInstance()->JoinEntities(relation);
    OrvQuorel::DebugOutput(context, "Exiting");
}

std::set<std::string> OrvQuorelUtils::CreateMissingProductFiles(const std::vector<OrvQLNEntity*>& entities)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFiles";
    OrvQuorel::DebugOutput(context, "Entering");
    std::set<std::string> names;
    if (OrvOpt::QuorelSubProcLevel() > 0 && OrvSubAssManager::GetSubProcMode() != SUBPROC_MODE_W_LOC)
        return names;
    const auto missing = [&names](const std::string& name)
    {
        names.insert(name);
        OrvQuorelStats::AddStats(name, QUOR_STATS_FILEEXISTS_NOT);
    };
    for (OrvQLNEntity* entity : entities)
    {
        if (entity == nullptr || entity->GetOptAttrView(LargeCommentKey()) != kDummy)
            continue;
        // Without a name of its own the entity would have the child make a
        // file named after the missing-value text.
        if (entity->IsFile() == 0 || entity->HasAttr("Workingrelativepath") == 0)
        {
            OrvQuorel::PrintSevereWarning("Refused to create a product file for entity >" + entity->GetPrefixedId() +
                                          "<, it has no Workingrelativepath");
            continue;
        }
        // The child makes each name in the working directory: a name that
        // reaches elsewhere, or would not come back whole from its line of
        // the list, is refused, not cut down.
        const std::string name = entity->GetWorkFileName();
        if (OrvProductCreationList::CanHold(name))
            missing(name);
        else
            RefuseName(name, entity);
    }
    if (!OrvOpt::QuorelQlnExport())
    {
        for (OrvQLNEntity* entity : entities)
        {
            if (entity == nullptr || entity->IsVersion() == 0 || HasNXAssembly(entity, entities))
                continue;
            const std::string partNumber = entity->GetAttrVal("Partnumber");
            if (partNumber.empty())
                OrvQuorel::Abort("Cannot determine 'partnumber' from entity >" + entity->GetPrefixedId() + "<", 1);
            const std::string name = partNumber + ".prt";
            // A part number that is no plain file name is refused by the node
            // check as well: nothing may be made for it first.
            if (!OrvProductCreationList::CanHold(partNumber))
            {
                RefuseName(name, entity);
                continue;
            }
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
            OrvRunState::AddPersistifiedFile(path);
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
    if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelProductCreationFile))
        option->SwitchValue(listFile);
    OrvRunState::AddDeleteCandidate(listFile, "DELETE_EVENTUALLY");
    // A list that could not be written is no list: the child then fails on
    // the missing file instead of reading an older one.
    if (!OrvProductCreationList::Write(names, listFile))
        OrvFileTools::RemoveFile(listFile);
    OrvRunMadeFiles::Add(listFile, OrvRunMadeFiles::Kind::RunFile);
    OrvQuorel::Print("Trigger a subprocess for creation of >" + std::to_string(names.size()) + "< product file" +
                     (names.size() == 1 ? "" : "s"));
    // The child makes them for this run, also when it fails half-way: a run
    // that fails before its saves takes them away again, so that a rerun does
    // not take them for real parts.
    struct MadeByChild
    {
        std::vector<std::string> paths;
        ~MadeByChild()
        {
            for (const std::string& path : paths)
                OrvRunMadeFiles::Add(path);
        }
    } made;
    for (const std::string& name : names)
        if (OrvFileTools::FileExists(WorkPath(name)) == 0)
            made.paths.push_back(WorkPath(name));
    OrvSubAssManager::SetSubAssMode(SUBASS_MODE_PRODUCT_CREATION);
    int proceed = -1;
    if (OrvSubAssManager::Process(&proceed, 1) != 0)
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
    const uint64_t size = OrvFileTools::GetFileSize(path);
    if (reason != "Not a part file" || size >= 5000)
        return;
    // Input files may hold anything (credentials among it): the log gets the
    // size and the first bytes in hex, enough to tell the kind of file.
    std::string head(8, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string hex;
    for (const unsigned char byte : head)
    {
        static const char* const kDigits = "0123456789abcdef";
        hex += hex.empty() ? "" : " ";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    const std::string separator(80, '-');
    OrvQuorel::PrintInfoForced("This is a summary of the file: ");
    OrvQuorel::PrintInfoForced(separator);
    OrvQuorel::PrintInfoForced("[CONTENTS OF UNLOADABLE FILE] size " + std::to_string(size) + " bytes, first " +
                               std::to_string(head.size()) + " bytes: " + hex);
    OrvQuorel::PrintInfoForced(separator);
}
