#include "nxtools/OrvNXPDMTools.h"

#include <fstream>
#include <map>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/strings/OrvHooks.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpFile.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelUtils.h"

namespace
{
const char* const kSysLogTag = "[NX SYSTEM LOGFILE]";
const char* const kExceptionMarker = "*** EXCEPTION: Error code";
const char* const kSysLogCopyName = "nxsys.log";
const uint64_t kEmbedLimit = 1000000;
const std::size_t kMaxSysLogLine = 4095;

std::string& StoredSysLogName()
{
    static std::string name;
    return name;
}

void Info(const std::string& text)
{
    OrvQuorel::Print(text, "", ORV_OUT_INFO);
}

void Warning(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

bool IsReadable(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    return in.is_open();
}

// The dumps below must not warn about wrappers of removed objects while they
// walk; the warnings come back on every way out.
struct RemovedObjectWarningsOff
{
    RemovedObjectWarningsOff() { ORVNXObject::SetWarnOnRemovedObject(0); }
    ~RemovedObjectWarningsOff() { ORVNXObject::SetWarnOnRemovedObject(1); }
    RemovedObjectWarningsOff(const RemovedObjectWarningsOff&) = delete;
    RemovedObjectWarningsOff& operator=(const RemovedObjectWarningsOff&) = delete;
};

const char* const kSaveToleration = "QuorelSaveFailureToleration";
const char* const kLoadToleration = "QuorelLoadFailureToleration";

std::string StringOption(const std::string& name)
{
    return OrvOptionValue::Text(name);
}

// The tokens of a toleration option, split at "||": empty tokens stay (they
// match only an empty name), and an empty value has none.
std::map<std::string, std::string> Tokens(const std::string& value)
{
    if (value.empty())
        return {};
    return OrvStringTools::TokenizeToSet(value, "||", 0);
}

std::vector<ORVNXPart*> ManagedParts()
{
    std::vector<ORVNXPart*> parts;
    ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                                                 ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < list.Size(); ++i)
        if (auto* part = dynamic_cast<ORVNXPart*>(list.Get(i)))
            parts.push_back(part);
    return parts;
}
} // namespace

std::string OrvNXPDMTools::GetNXSysLogName()
{
    std::string& stored = StoredSysLogName();
    // Before UF is up NX cannot name its log, and asking would report a
    // wrapper error that marks the whole run as failed.
    if (stored.empty() && ORVNXSetup::IsUFInitialized() != 0)
    {
        std::vector<char> buffer(1024, '\0');
        ORVNXSession::GetSysLogName(buffer.data(), buffer.size());
        if (buffer[0] != '\0')
            stored = OrvSystemTools::GetUniquePath(buffer.data());
    }
    return stored;
}

void OrvNXPDMTools::HandleNXSysLog()
{
    const std::string path = GetNXSysLogName();
    if (path.empty() || OrvFileTools::FileExists(path) == 0 || !IsReadable(path))
    {
        Warning("NX system logfile >" + path + "< does not exist or cannot be read");
        return;
    }
    // NX keeps writing its log: the decision and the embedding work on a
    // copy, so that both see the same content.
    OrvTmpFile copy("__syslogcopy__", 0);
    OrvFileTools::OrvCopyFile(path, copy.GetPath(), 0);
    const bool embed = (!OrvQuorelUtils::IsAtHome() && OrvFileTools::GetFileSize(copy.GetPath()) < kEmbedLimit) ||
                       OrvHooks::TestSwitchIsSetTo("EmbedNXSysLog");
    if (embed)
    {
        Info("Contents of NX system logfile >" + path + "< : ");
        OrvFileTools::AppendFileToLog(copy.GetPath(), kSysLogTag, nullptr, "", 0, 0);
        return;
    }
    Info("NX system logfile >" + path + "< gets copied to " + kSysLogCopyName);
    const std::string target =
        OrvSystemTools::GetUniquePath(OrvQuorel::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + kSysLogCopyName);
    OrvFileTools::OrvCopyFile(path, target, 0);
}

void OrvNXPDMTools::EchoNXSysLog()
{
    EchoNXSysLogFile(GetNXSysLogName());
}

void OrvNXPDMTools::EchoNXSysLogFile(const std::string& path)
{
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
    {
        Warning("NX system logfile >" + path + "< does not exist");
        return;
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        Warning("Input file " + path + " cannot be opened");
        return;
    }
    std::string pending;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.size() > kMaxSysLogLine)
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!pending.empty())
        {
            OrvQuorel::PrintSevereWarning(pending, std::string(kSysLogTag) + " " + line);
            pending.clear();
        }
        if (line.find(kExceptionMarker) != std::string::npos)
            pending = std::string(kSysLogTag) + " " + line;
    }
}

void OrvNXPDMTools::ProductDump(ORVNXPart* part, int depth, const std::string& prefix)
{
    RemovedObjectWarningsOff warningsOff;
    const std::string frame = OrvStringTools::Repeat('=', 65);
    if (depth == 0)
    {
        Info(frame);
        Info(OrvProcessorInfo::GetInstance()->GetProductName(0) + " processed the following structure");
        Info("(instances marked with a trailing >*< bear a non-identity matrix)");
        Info(frame);
        Info("");
    }
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("pNXFatherPart = NULL in OrvNXPDMTools::ProductDump");
        return;
    }
    Info(prefix + part->GetFileName() + " [" + part->GetBestTypeAsString() + "]");
    // The instance tree below the part comes from the wrapper's own dump of
    // the part and its children.
    part->Dump(static_cast<int>(prefix.size()), dump_all_children);
    if (depth == 0)
    {
        Info("");
        Info(frame);
    }
}

void OrvNXPDMTools::DumpTagInfo(ORVNXPart* part)
{
    if (part == nullptr)
        return;
    RemovedObjectWarningsOff warningsOff;
    const std::string title = "dumping tag info for >" + part->GetFileName() + "<";
    Info("Start    " + title);
    Info("  " + part->GetFileName() + " tag=" + part->GetTagAsString());
    Info("Finished " + title);
    Info("--------");
}

void OrvNXPDMTools::DumpTagInfoAll()
{
    for (ORVNXPart* part : ManagedParts())
        DumpTagInfo(part);
}

void OrvNXPDMTools::DumpMagicInfo(ORVNXPart* part)
{
    RemovedObjectWarningsOff warningsOff;
    ORVNXPart* dumped = part != nullptr ? part : ORVNXPart::GetRootPart();
    const std::string title =
        "dumping magic info for >" + (part != nullptr ? part->GetFileName() : std::string("<unknown file name>")) + "<";
    const std::string stars = OrvStringTools::Repeat('*', 70);
    Info("Start    " + title);
    Info(stars);
    Info(stars);
    ORVNXSession::Dump(1, 1, 0);
    Info(stars);
    ProductDump(dumped, 0, "");
    ORVNXObject::SetWarnOnRemovedObject(0);
    Info(stars);
    DumpTagInfoAll();
    ORVNXObject::SetWarnOnRemovedObject(0);
    Info(stars);
    Info(stars);
    Info("Finished " + title);
}

void OrvNXPDMTools::DumpMagicInfoAll()
{
    for (ORVNXPart* part : ManagedParts())
        DumpMagicInfo(part);
}

std::string OrvNXPDMTools::GetFullPath(ORVNXPart* part)
{
    return part != nullptr ? part->GetFullPath() : std::string("<unknown full path>");
}

std::string OrvNXPDMTools::GetFileName(ORVNXPart* part)
{
    return part != nullptr ? part->GetFileName() : std::string("<unknown file name>");
}

std::string OrvNXPDMTools::GetBestTypeAsString(ORVNXPart* part)
{
    return part != nullptr ? part->GetBestTypeAsString() : std::string("<PARTTYPE : NOT_RETRIEVABLE>");
}

void OrvNXPDMTools::SetSaveFailureTolerations()
{
    if (StringOption(kSaveToleration).empty())
        return;
    ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                                                 ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    list.Sort();
    for (std::uint64_t i = 0; i < list.Size(); ++i)
        if (auto* part = dynamic_cast<ORVNXPart*>(list.Get(i)))
            SetSaveFailureToleration(part);
}

void OrvNXPDMTools::SetSaveFailureToleration(ORVNXPart* part)
{
    if (part == nullptr)
        return;
    const std::string value = StringOption(kSaveToleration);
    if (value.empty())
        return;
    const std::string typeName = GetBestTypeAsString(part);
    const std::string fileName = GetFileName(part);
    // Every matching token reports itself; marking twice does no harm.
    for (const auto& [token, unused] : Tokens(value))
    {
        if (token == typeName)
        {
            Warning("SetSaveFailureToleration=TRUE on >" + fileName + "<, because it's type >" + typeName +
                    "< is contained in -" + kSaveToleration + "=" + value);
            part->SetSaveFailureToleration();
        }
        else if (OrvStringTools::IsLike(fileName, token))
        {
            Warning("SetSaveFailureToleration=TRUE on >" + fileName + "<, because it's name is 'contained' in -" +
                    kSaveToleration + "=" + value);
            part->SetSaveFailureToleration();
        }
    }
}

int OrvNXPDMTools::CheckLoadFailureToleration(const std::string& path)
{
    const std::string fileName = OrvFileTools::GetFileName(path);
    const std::string value = StringOption(kLoadToleration);
    bool tolerated = false;
    for (const auto& [token, unused] : Tokens(value))
    {
        if (!OrvStringTools::IsLike(fileName, token))
            continue;
        Warning("CheckLoadFailureToleration=TRUE on >" + fileName + "<, because it's name is 'contained' in -" +
                kLoadToleration + "=" + value);
        tolerated = true;
        break;
    }
    if (!tolerated)
        return 0;

    // The clone interface needs every part loaded; only the reference editor
    // copes with files that cannot be loaded.
    OrvOption* renameMethod = OrvOptionValue::Find("QuorelRenameMethod");
    if (renameMethod != nullptr && OrvOptionValue::Text("QuorelRenameMethod") != "NXEdit")
    {
        Warning("With unloadable file(s) being present, we need to rename via NXEdit rather than UF_Clone");
        renameMethod->SwitchValue("NXEdit");
    }

    if (AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(fileName, 0, 0))
        node->SetMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED", "");
    else
        OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError("OrvNXPDMTools::CheckLoadFailureToleration",
                                                                    __LINE__, OrvFileTools::GetFileName(__FILE__),
                                                                    "NULL AsmNode"));
    return 1;
}

int OrvNXPDMTools::CheckLoadFailureToleration(ORVNXPart* part)
{
    return CheckLoadFailureToleration(GetFullPath(part));
}

void OrvNXPDMTools::ResetForTests()
{
    StoredSysLogName().clear();
}

void OrvNXPDMTools::InstallHooks()
{
    OrvHooks::Table& table = OrvHooks::Installed();
    table.nxSystemLog = [](bool echo)
    {
        HandleNXSysLog();
        if (echo)
            EchoNXSysLog();
    };
    table.afterLineActions["MAGICDUMP"] = [] { DumpMagicInfo(nullptr); };
}
