#include "nxtools/OrvNXPDMTools.h"

#include <fstream>
#include <vector>

#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpFile.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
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
                       OrvLogContext::TestSwitchIsSetTo("EmbedNXSysLog");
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

void OrvNXPDMTools::ResetForTests()
{
    StoredSysLogName().clear();
}
