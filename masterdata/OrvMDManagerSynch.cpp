// The master-data synchronisation of the structure: the walk over every
// node and the file entity's data that only the structure and the disk know.
#include "masterdata/OrvMDManager.h"

#include <map>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDUtils.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"

namespace
{
// Either of the two switches is enough to turn tracing on. The answer is not kept here but asked
// for on each call, which is why the attribute loop in SynchEntities asks once and holds the
// result.
bool SynchTracing()
{
    return OrvSystemTools::TestSwitchIsSetTo("OrvMDManager") != 0 ||
           OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG") != 0;
}

// The caller builds the text before the switch is tested, so the text costs its time with tracing
// off too. Dumps and traces inside long loops are therefore put behind their own test of the
// switch.
void SynchTraceLine(const char* context, const std::string& text)
{
    if (SynchTracing())
        OrvQuorel::DebugOutput(context, text);
}

// Decides whether data may flow from the CAD files to the QLN entities, which holds for the three
// import modes. In any other mode SynchAsmNode aborts and SynchNonV5FileEntityData leaves out the
// UUID, the size, the design tables and the rule violations.
bool CadFilesAreMaster()
{
    const int mode = OrvMDManager::GetQlnMode();
    return mode == ORV_QLN_MODE_IMPORT_CREATE || mode == ORV_QLN_MODE_IMPORT_PATCH ||
           mode == ORV_QLN_MODE_IMPORT_REPAIR;
}

// Appends the text unless the value already ends with it: every caller of the
// synchronisation may run it again over the same entities.
void ConcatOnce(OrvQLNEntity* entity, const std::string& name, const std::string& text)
{
    if (!OrvStringTools::EndsWith(entity->GetOptAttrVal(name), text))
        entity->ConcatAttrVal(name, text);
}

// Whether a design table's path lies where the run works (its working base
// directory, its working directory or below).
bool IsLocalPath(const std::string& path)
{
    return OrvRunInputs::IsInWorkingDirs(path);
}

// Rebuilds the design table list of the file entity from the paths the node knows. The map's keys
// are those paths; its numbers are not used. A table is listed by file name and not by path, and
// under its new name if the recorded one is an old sendto name.
void SynchDesignTables(AsmNode* node, OrvQLNEntity* file)
{
    const char* const context = "OrvMDManager::SynchNonV5FileEntityData";
    const std::map<std::string, int> docs = node->GetDTDocs();
    const std::string active = node->HasActiveDTDoc() != 0 ? "+" : "-";
    SynchTraceLine(context, "# DT dependencies = " + std::to_string(docs.size()));
    if (!docs.empty())
        SynchTraceLine(context, "has active DT dependencies = " + active);
    // The list reference is deactivated before the early return below, so this also happens for a
    // node that has no design tables left.
    if (file->HasAttr("J0destablist-r") != 0)
        file->SetActivationAttr("J0destablist-r", 0);
    if (docs.empty())
    {
        // Without design tables the status is blanked where the entity has one already. An entity
        // that lacks the attribute does not gain an empty one.
        if (file->HasAttr("J0destabactstat") != 0)
            file->SetAttrValISO8859("J0destabactstat", "");
        return;
    }
    file->SetAttrValISO8859("J0destabactstat", active);
    for (const auto& entry : docs)
    {
        const std::string& recorded = entry.first;
        std::string path = recorded;
        std::string name = OrvFileTools::ExtractFileName(recorded);
        // From here on name and path carry the new name while recorded keeps the old one. The two
        // existence checks and the directory check below go by recorded, whereas the sendto check
        // and the list entry go by name.
        if (AsmStructUtils::IsOldSendtoName(name, 0) != 0)
        {
            SynchTraceLine(context, name + " is an old sendto name, the new one is:");
            name = AsmStructUtils::GetNewSendtoName(name);
            // Nothing is put between the two parts, so the joined path relies on GetDirPath
            // leaving the delimiter at the end. The path is used for the trace only.
            path = OrvFileTools::GetDirPath(recorded) + name;
            SynchTraceLine(context, path);
        }
        // The second place to look is the working directory itself, under the recorded file name.
        // A table recorded in a subdirectory is thus also found when it lies directly in the
        // working directory.
        const std::string check2 = OrvSystemTools::GetUniquePath(
            OrvHooks::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + OrvFileTools::ExtractFileName(recorded), 0);
        const bool exists = OrvFileTools::FileExists(recorded) != 0;
        const bool exists2 = OrvFileTools::FileExists(check2) != 0;
        const bool sendTo = AsmStructUtils::IsSendtoName(name, 0) != 0;
        const bool local = IsLocalPath(recorded);
        SynchTraceLine(context, "dtfullold                = " + recorded);
        SynchTraceLine(context, "dtfullnew                = " + path);
        SynchTraceLine(context, "dtfullcheck              = " + recorded);
        SynchTraceLine(context, std::string("exists         ?         = ") + (exists ? "1" : "0"));
        SynchTraceLine(context, "dtfullcheck2             = " + check2);
        SynchTraceLine(context, std::string("exists2        ?         = ") + (exists2 ? "1" : "0"));
        SynchTraceLine(context, "hasActiveDTStr ?         = " + active);
        SynchTraceLine(context, std::string("in master      ?         = ") + (sendTo ? "1" : "0"));
        SynchTraceLine(context, std::string("is in (sub)dir ?         = ") + (local ? "1" : "0"));
        // All three conditions must hold: the file was found in one of the two places, its name is
        // a sendto name, and its recorded path lies in the working directories. A table recorded
        // elsewhere is left out even if a file of the same name exists in the working directory.
        if ((exists || exists2) && sendTo && local)
        {
            SynchTraceLine(context, "Add DT dependency = " + name);
            file->AppendAttrVal("J0destablist", name, 1);
        }
        else
            SynchTraceLine(context, "Do NOT add DT dependency = " + path);
    }
}

// Marks the file entity of a node that breaks rules, so that the violation is visible in its
// paths, its original file name and its description. An entity of a node without violations is
// left as it is.
void SynchRuleViolations(AsmNode* node, OrvQLNEntity* file)
{
    const std::map<std::string, std::string> invalidations = node->GetInvalidations();
    const size_t count = invalidations.size();
    if (count == 0)
        return;
    const std::string word = std::string("Quellin rule violation") + (count > 1 ? "s" : "");
    OrvQuorel::Output("Node >" + node->GetExternalName() + "< shows " + std::to_string(count) + " " + word +
                          ", info gets synched to the QLN entities",
                      "", ORV_OUT_WARNING);
    // Two violations give " [DISALLOWED FILE with 2 Quellin rule violations]", one gives the
    // singular. The same text goes to three attributes, and ConcatOnce recognises it by its exact
    // wording at the end of the value.
    const std::string suffix = " [DISALLOWED FILE with " + std::to_string(count) + " " + word + "]";
    for (const char* name : {"Relativepath", "Workingrelativepath", "J0originalfilename"})
        ConcatOnce(file, name, suffix);
    // The description receives the keys of the map, joined by two blanks within one pair of
    // brackets; the values belonging to them are not written.
    ConcatOnce(file, "Dataitemdesc",
               "  " + OrvStringTools::MapKeysToString(invalidations, "[Quellin rule violation: ", "  ", "]"));
}
} // namespace

// Visits the nodes of the global structure by index and hands each one that is not a component to
// SynchAsmNode. The mode is not tested here but for each node there, so a run in an unsuitable
// mode stops at the first node handed over.
void OrvMDManager::SynchAsm()
{
    const char* const context = "OrvMDManager::SynchAsm";
    OrvQuorel::PrintInfoForced("Start    synch'ing master data of the internal assembly structure, master = CAD files");
    if (SynchTracing())
        g_MasterAsmStruct.Dump(1);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node->IsComponent() != 0)
        {
            SynchTraceLine(context, "Do not SynchAsmNode for a component of : " + node->GetExternalName());
            continue;
        }
        SynchTraceLine(context, "node : " + node->GetExternalName());
        SynchAsmNode(node);
        // Progress goes by the index in the structure and not by the number of nodes synchronised.
        // A component at index 100 has already left through the continue above, so that message is
        // dropped.
        if (i > 0 && i % 100 == 0)
            OrvQuorel::PrintInfoForced("Done     synch'ing master data " +
                                       OrvStringTools::CounterText(i, g_MasterAsmStruct.GetNumNodes()));
    }
    OrvQuorel::PrintInfoForced("Finished synch'ing master data");
    if (SynchTracing())
        g_MasterAsmStruct.Dump(1);
}

// Copies attributes from the node's CAD file entity to its other QLN entities and then adds the
// data that does not come from that entity. A null node is ignored.
void OrvMDManager::SynchAsmNode(AsmNode* node)
{
    const char* const context = "OrvMDManager::SynchAsmNode";
    if (node == nullptr)
        return;
    if (SynchTracing())
    {
        OrvQuorel::DebugOutput(context, "Start for node :");
        node->DumpInfo();
    }
    SynchCheck(node);
    if (!CadFilesAreMaster())
    {
        OrvQuorel::Abort("OrvMDManager::SynchAsmNode is NYI for v5IsMaster = FALSE", 1);
        return;
    }
    const bool product =
        AsmStructUtils::NodeIsA(node, "CATProduct", true) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0;
    if (OrvQLNEntity* from = node->GetQlnV5FileEntity())
    {
        const bool lu0 = node->GetLU() == 0;
        // GetLU() must be 0 for a CATProduct or a CATPart, but the kinds 21 and 22 pass without
        // that condition. A product feeds the item revision, the version and the file, a part
        // feeds the file alone.
        const bool synchProduct =
            (AsmStructUtils::NodeIsA(node, "CATProduct", true) != 0 && lu0) || AsmStructUtils::NodeIsA(node, 21) != 0;
        const bool synchPart =
            (AsmStructUtils::NodeIsA(node, "CATPart", true) != 0 && lu0) || AsmStructUtils::NodeIsA(node, 22) != 0;
        if (synchProduct)
        {
            if (OrvQLNEntity* itemRev = node->GetQlnItemrevEntity())
            {
                SynchTraceLine(context, "SynchEntities CAD_File->Itemrev");
                SynchEntities(from, itemRev);
            }
            if (OrvQLNEntity* version = node->GetQlnVersionEntity())
            {
                SynchTraceLine(context, "SynchEntities CAD_File->Version");
                SynchEntities(from, version);
            }
        }
        if (synchProduct || synchPart)
        {
            if (OrvQLNEntity* file = node->GetQlnFileEntity())
            {
                SynchTraceLine(context, "SynchEntities CAD_File->File");
                SynchEntities(from, file);
            }
        }
    }
    else if (product && node->IsComponent() == 0 && node->GetNumChildren() > 0 && node->GetLU() == 0)
    {
        // Nothing can be copied without a CAD file entity, so this branch merely reports the fact,
        // for products that have children and are not components. In repair mode the report is
        // dropped unless QuorelDisallowDesignMode is No, and the cause named depends on
        // QuorelLogInstances.
        bool suppressed = false;
        std::string cause = "During qln import create/patch, this may be due to a failure of master data read";
        if (GetQlnMode() == ORV_QLN_MODE_IMPORT_REPAIR)
        {
            suppressed = OrvOpt::QuorelDisallowDesignMode() != OrvOptEnum::QuorelDisallowDesignMode::No;
            cause = !OrvOpt::QuorelLogInstances()
                        ? "During qln import repair, we assume -QuorelLogInstances=TRUE"
                        : "Possible cause : no instances were scanned in LogInstances, or product without any "
                          "unbroken children";
        }
        if (!suppressed)
            OrvQuorel::DebugOutput("",
                                   "[DBGWARNING] A product AsmNode does not have an attached Qln CAD file entity : " +
                                       node->GetExternalName(),
                                   cause);
    }
    // Runs for nodes without a CAD file entity too. It comes after the copying, so the UUID, size
    // and design table data it sets replace what was copied under the same names.
    SynchNonV5FileEntityData(node);
    if (SynchTracing())
    {
        OrvQuorel::DebugOutput(context, "Finished for node:");
        node->DumpInfo();
    }
}

// Goes through the source's attributes and writes those meant for the target. An attribute has to
// pass the comparison of codes first, then the rules about values the target already holds. A null
// entity on either side gives a warning and changes nothing.
void OrvMDManager::SynchEntities(OrvQLNEntity* from, OrvQLNEntity* to)
{
    const char* const context = "OrvMDManager::SynchEntities";
    if (from == nullptr)
    {
        OrvQuorel::Output("Called SynchEntities with pFrom = NULL", "", ORV_OUT_WARNING);
        return;
    }
    if (to == nullptr)
    {
        OrvQuorel::Output("Called SynchEntities with pTo = NULL", "", ORV_OUT_WARNING);
        return;
    }
    const bool trace = SynchTracing();
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "before (from):");
        from->Dump(nullptr, "");
        OrvQuorel::DebugOutput(context, "before (to): [overwrite = no]");
        to->Dump(nullptr, "");
    }
    const std::string fromClass = from->GetType();
    const bool ftrExtMaster = IsFtrExtMaster();
    for (const auto& [name, value] : from->GetAttributes())
    {
        // The source class and the attribute name yield a code, and the target must yield the same
        // one for the attribute to be copied. OmitSpecialAttr can still refuse it for certain
        // target classes.
        const int code = IsSynchAttr(fromClass, name);
        const int overwrite = IsOverwriteSynchCode(code);
        const int targetCode = GetSynchCode(to, overwrite);
        if (code != targetCode || OrvMDUtils::OmitSpecialAttr(name, to) != 0)
        {
            if (trace)
                OrvQuorel::DebugOutput(context, " attribute " + name + " does not get synched",
                                       "lval = " + std::to_string(code) + " , rval = " + std::to_string(targetCode));
            continue;
        }
        // The target may know the attribute under another name. The presence test and the writing
        // go by the mapped name, whereas the tests for a "-r" reference below go by the source
        // name.
        const std::string target = GetMappedAttrName(name, from, to);
        const std::string as = target != name ? " (as " + target + ")" : "";
        bool copy = true;
        if (to->HasAttr(target) != 0)
        {
            // A value already in the target stays unless the code asks for overwriting and
            // IsFtrExtMaster() holds as well.
            copy = overwrite != 0 && ftrExtMaster;
            if (trace && copy)
                OrvQuorel::DebugOutput(context, "attribute " + name + "/" + value +
                                                    " is subject to synch, already present in target" + as +
                                                    ", but will be overwritten as per opt QuorelMetaDataMaster = >" +
                                                    OrvOpt::Text(OrvOptId::QuorelMetaDataMaster) + "<");
            else if (trace)
                OrvQuorel::DebugOutput(context, "attribute " + name + "/" + value +
                                                    " is subject to synch, but already present in target" + as);
        }
        else if (name == "J0standardsmatrix" && to->HasAttr("J0standardsmatrix-r") != 0)
        {
            copy = false;
            if (trace)
                OrvQuorel::DebugOutput(context, "matrix attribute " + name +
                                                    " is subject to synch, but already present as "
                                                    "J0standardsmatrix-r in target");
        }
        // This test must come last because it overrules both refusals above. If the source value
        // is a list and the target holds a reference under the name plus "-r", that reference is
        // deactivated and the list is copied. For a J0standardsmatrix that is a list, this turns
        // the refusal just made back into a copy.
        if (from->GetAttrValType(name) == ORV_QLN_ATTR_VAL_LIST && to->HasAttr(name + "-r") != 0)
        {
            copy = true;
            to->SetActivationAttr(name + "-r", 0);
            if (trace)
                OrvQuorel::DebugOutput(context,
                                       "list attribute " + name + " is subject to synch, but already present as " +
                                           name + "-r in target",
                                       "Completely erase the original attribute value " + name + "-r");
        }
        if (!copy)
            continue;
        if (trace)
            OrvQuorel::DebugOutput(context, "attribute " + name + "/" + value + " gets synched (to " + target + ")");
        to->SetAttrVal(target, value, ORV_QLN_ATTR_ENCODING_UTF8);
        // SetAttrVal was given the value and a fixed encoding, so the source's own type and
        // encoding are carried over in separate calls after it.
        to->SetAttrValType(target, from->GetAttrValType(name));
        to->SetAttrEncoding(target, from->GetAttrEncoding(name));
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "after (to):");
        to->Dump(nullptr, "");
    }
}

void OrvMDManager::SynchCheck(AsmNode* node)
{
    (void)node;
    SynchTraceLine("OrvMDManager::SynchCheck", "start");
}

// Fills in what the CAD file entity does not supply: the import mode of catalog parts, the
// document UUID, the file size, the design tables and the marks for rule violations. All but the
// import mode go to the node's file entity, without which the method ends early.
void OrvMDManager::SynchNonV5FileEntityData(AsmNode* node)
{
    const char* const context = "OrvMDManager::SynchNonV5FileEntityData";
    if (node == nullptr)
        return;
    SynchTraceLine(context, "start");
    OrvQLNEntity* file = node->GetQlnFileEntity();
    if (file == nullptr)
    {
        // A missing file entity ends the method in either case, but this one name is passed over
        // without a warning or a dump.
        if (node->GetExternalName() != "ARR00000000.prt")
        {
            OrvQuorel::Output("SynchNonV5FileEntityData - node does not have a qln file entity : ", "",
                              ORV_OUT_WARNING);
            node->DumpInfo();
        }
        return;
    }
    const int mode = GetQlnMode();
    const bool createOrPatch = mode == ORV_QLN_MODE_IMPORT_CREATE || mode == ORV_QLN_MODE_IMPORT_PATCH;
    // A catalog part needs a version entity to carry its import mode, so its absence ends the run
    // with code 299. In repair mode the marker is not looked at.
    if (createOrPatch && node->HasMarker("ASM-NODE-IS-CATALOG-PART") != 0)
    {
        OrvQLNEntity* version = node->GetQlnVersionEntity();
        if (version == nullptr)
        {
            OrvQuorel::AbortWithCode(299,
                                     "Internal error in " + std::string(context) + " --- " + "Missing version entity");
            return;
        }
        version->SetAttrVal("I4importmode", "i4sPrtNLe", ORV_QLN_ATTR_ENCODING_UTF8);
    }
    if (CadFilesAreMaster())
    {
        const std::string uuid = node->GetDocUUID();
        SynchTraceLine(context, "UUID = " + uuid);
        // An empty UUID is not written, so a value already in the entity survives.
        if (!uuid.empty())
        {
            file->SetAttrValISO8859("J0catiav5uuid", uuid);
            SynchTraceLine(context, "synch UUID to the qln file entity");
        }
        if (AsmStructUtils::NodeIsA(node, std::vector<int>{3, 12, 19, 23}) != 0)
        {
            const int64_t size = node->GetFileSize(1, 1);
            // A size of zero or below counts as no size, and the attribute keeps whatever it held
            // before.
            if (size > 0)
            {
                SynchTraceLine(context, "size = " + std::to_string(size));
                file->SetAttrValISO8859("J0filesize", std::to_string(size));
            }
        }
        SynchDesignTables(node, file);
        using Level = OrvOptEnum::QuorelTZRVerificationLevel;
        const Level level = OrvOpt::QuorelTZRVerificationLevel();
        // Violations are marked at the levels Smart and Strict, and in create and patch mode only.
        // A repair run updates the design tables above but adds no marks.
        if (createOrPatch && (level == Level::Smart || level == Level::Strict))
            SynchRuleViolations(node, file);
    }
    SynchTraceLine(context, "end");
}
