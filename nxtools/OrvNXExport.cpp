#include "nxtools/OrvNXExport.h"

#include <cstring>
#include <map>

#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
// -1 undecided, then 0 or 1 for the rest of the run.
int gFullTrace = -1;

std::string InternalError(const std::string& function, int line, const std::string& reason)
{
    return OrvStringTools::InternalError(function, line, "OrvNXExport", reason);
}

void DumpWorkingDir()
{
    OrvFolderTools::DumpDir(OrvQuorel::GetWorkingDir(0), "*", 0, 1, 0, 0, 0);
}

ORVNXObjectList ManagedParts(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    return ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, marker, filtering);
}
} // namespace

const char* OrvNXExport::CopyName(const char* name)
{
    const std::size_t length = std::strlen(name);
    char* copy = new char[length + 10];
    std::memcpy(copy, name, length + 1);
    return copy;
}

int OrvNXExport::OutOpen(AsmNode*, const std::string&)
{
    // Placing the structure into NX parts comes with the forward run; until
    // then a walk into this exporter must not pass for a successful one.
    OrvQuorel::Abort(InternalError("OrvNXExport::OutOpen", __LINE__, "opening the root part is not supported"));
    return 0;
}

void OrvNXExport::OutAddRefBegin(AsmLink*)
{
    OrvQuorel::Abort(InternalError("OrvNXExport::OutAddRefBegin", __LINE__, "placing components is not supported"));
}

bool OrvNXExport::IsFullTrace()
{
    if (gFullTrace < 0)
        gFullTrace = OrvSystemTools::TestSwitchIsSetTo("OrvNXExportFull") != 0 ||
                             OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0
                         ? 1
                         : 0;
    return gFullTrace == 1;
}

bool OrvNXExport::IsTraced(const std::string& method)
{
    return IsFullTrace() || OrvSystemTools::TestSwitchIsSetTo(method) != 0;
}

void OrvNXExport::ResetTrace()
{
    gFullTrace = -1;
}

void OrvNXExport::WriteAllFiles()
{
    static const std::string kMethod = "OrvNXExport::WriteAllFiles";
    const bool trace = IsTraced(kMethod);
    if (trace)
    {
        OrvQuorel::Print("Entering " + kMethod);
        ORVNXPart::DumpRootPart();
        if (OrvSystemTools::TestSwitchIsSetTo("DumpManagedNXObjects") != 0)
            ORVNXObjectManager::GetInstance().Dump(0, ORV_NXOBJECT_CLASSID_ANY);
    }
    if (OrvSystemTools::TestSwitchIsSetTo("OmitWriteAllFiles") != 0)
    {
        OrvQuorel::Print("Do NOT save all files as per test switch");
        return;
    }
    if (OrvSubAssManager::CurrentModeRequires(3) == 0)
        return;

    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    OrvQuorel::PrintInfoForced("Start    saving all modified NX files");
    DumpWorkingDir();

    std::map<std::string, std::string> stampsBefore;
    {
        const ORVNXObjectList parts =
            ManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        for (std::uint64_t i = 0; i < parts.Size(); ++i)
        {
            auto* part = static_cast<ORVNXPart*>(parts.Get(i));
            if (part == nullptr)
                continue;
            const std::string path = OrvNXPDMTools::GetFullPath(part);
            if (OrvFileTools::FileExists(path))
                stampsBefore[path] = OrvFileTools::GetModificationTimeStr(path);
        }
    }

    OrvNXPDMTools::SetSaveFailureTolerations();
    if (ORVNXPart* root = ORVNXPart::GetRootPart())
    {
        root->SetDisplay();
        root->SetWork();
    }
    if (trace || OrvSystemTools::TestSwitchIsSetTo("DumpLoadedParts") != 0)
        ORVNXSession::Dump(1, 1, 0);

    if (OrvSystemTools::TestSwitchIsSetTo("SaveAllPartsInOne") != 0)
        ORVNXObjectManager::GetInstance().SaveAllParts(ORV_NXPART_TYPE_ANY);
    else
    {
        struct SavePass
        {
            const char* testSwitch; // null: always
            ORV_NXPART_TYPE type;
            int marker; // 0: no marker filter
        };
        // Products whose transience changes go first, then drawings, the
        // remaining products, geometry parts and everything else.
        static const SavePass kPasses[] = {
            {"SaveAsmRootFirst", ORV_NXPART_TYPE_PRODUCT, IS_ROOT_PART},
            {"SavePartsBeforeProducts", ORV_NXPART_TYPE_PART, 0},
            {"SaveProductsBeforeDrawings", ORV_NXPART_TYPE_PRODUCT, 0},
            {"SaveDrawingsBeforeProducts", ORV_NXPART_TYPE_DRAWING, 0},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, TRANSIENT_TO_PERSISTENT},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, PERSISTENT_TO_TRANSIENT},
            {nullptr, ORV_NXPART_TYPE_DRAWING, 0},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, 0},
            {nullptr, ORV_NXPART_TYPE_PART, 0},
            {nullptr, ORV_NXPART_TYPE_ANY, 0},
        };
        for (const SavePass& pass : kPasses)
        {
            if (pass.testSwitch != nullptr && OrvSystemTools::TestSwitchIsSetTo(pass.testSwitch) == 0)
                continue;
            std::set<std::string> skip;
            SaveAllParts(pass.type, skip, static_cast<ORV_NXOBJECT_MARKER>(pass.marker),
                         ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        }
    }

    OrvQuorel::PrintInfoForced("Finished saving all modified NX files");
    DumpWorkingDir();
    DumpDrawingViews();

    const ORVNXObjectList parts =
        ManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part == nullptr)
            continue;
        const std::string path = OrvNXPDMTools::GetFullPath(part);
        if (part->IsMarked(WAS_NOT_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0 &&
            part->IsJTWrapper() != ORV_JT_WRAPPER_TYPE_WRAPPER)
        {
            const std::string now = OrvFileTools::GetModificationTimeStr(path);
            auto found = stampsBefore.find(path);
            const std::string before = found == stampsBefore.end() ? std::string() : found->second;
            if (!before.empty() && before == now)
            {
                const std::string head = "Time stamp >" + before + "< of >" + OrvNXPDMTools::GetFileName(part) + "<";
                // The save marks a part whose file size (or content) changed.
                if (part->IsMarked(FILE_CHANGED_BY_SAVE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
                    OrvQuorel::Print(head + " did not change after Save() but filesize changed!");
                else
                    OrvQuorel::Output(head + " did not change after Save() !", "", ORV_OUT_WARNING);
            }
        }
        if (part->IsMarked(WAS_CHANGED_IN_C_V, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
            OrvQuorelStats::AddStats(path, QUOR_STATS_ATTR_CHANGED, nullptr);
    }

    if (task != nullptr)
        task->End(1);
    if (OrvSystemTools::TestSwitchIsSetTo("ExitAfterWriteAllFiles") != 0)
        OrvQuorel::Abort("TESTSWITCH(ExitAfterWriteAllFiles)");
    if (trace)
    {
        OrvQuorel::Print("Exiting  " + kMethod);
        ORVNXPart::DumpRootPart();
    }
}

void OrvNXExport::SaveAllParts(ORV_NXPART_TYPE type, std::set<std::string>& skip, ORV_NXOBJECT_MARKER marker,
                               ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    struct Omission
    {
        ORV_NXPART_TYPE type;
        const char* testSwitch;
        const char* text;
    };
    // Only a pass for exactly that type is suppressed; ANY passes never are.
    static const Omission kOmissions[] = {
        {ORV_NXPART_TYPE_PRODUCT, "OmitSaveOfProducts", "Do not save products!"},
        {ORV_NXPART_TYPE_PART, "OmitSaveOfParts", "Do not save geo parts!"},
        {ORV_NXPART_TYPE_DRAWING, "OmitSaveOfDrawings", "Do not save drawings!"},
    };
    for (const Omission& omission : kOmissions)
    {
        if (type == omission.type && OrvSystemTools::TestSwitchIsSetTo(omission.testSwitch) != 0)
        {
            OrvQuorel::Output(omission.text, "", ORV_OUT_WARNING);
            return;
        }
    }

    const ORVNXObjectList parts = ManagedParts(marker, filtering);
    const bool dumpAround = OrvSystemTools::TestSwitchIsSetTo("DumpDrawingViewsFull") != 0;
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part == nullptr)
        {
            OrvQuorel::Abort(InternalError("OrvNXExport::SaveAllParts", __LINE__, "NULL pPart"));
            continue;
        }
        if (type != ORV_NXPART_TYPE_ANY && part->IsTypeOf(type) == 0)
            continue;
        if (skip.count(OrvNXPDMTools::GetFileName(part)) != 0)
            continue;
        OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
        if (dumpAround)
            DumpDrawingViews();
        part->Save();
        if (dumpAround)
            DumpDrawingViews();
        OrvNXCSTTools::DumpConstraints(part, 0);
    }
}

void OrvNXExport::DumpDrawingViews()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DumpDrawingViews") == 0)
        return;
    const ORVNXObjectList parts =
        ManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part != nullptr && part->IsDrawing() != 0)
            part->DumpDrawingData(0);
    }
}
