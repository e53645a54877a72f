/*
 * Logs what a run needs to know about its environment and carries out two whole-run tasks on NX
 * parts. The dump collects process, host and NX facts and can add the full variable list and the
 * NX system log. The metadata task loads the master structure, adds metadata and master data, then
 * saves the parts. The wrapper task opens the PRT and JT files of a directory, saves the ones
 * concerned and queues a JT file for deletion only after its wrapper exists. In both tasks the
 * order of load, change, save and clean-up matters.
 */
#include "main/OrvDriverUtils.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "nxtools/AsmStructNXPasses.h"
#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
#include "options/OrvRunInputs.h"
#include "run/OrvQuorelUtils.h"

extern char** environ;

namespace
{
// DumpEnvironment logs these in the order given here, so a new name can simply be added where its
// line should appear.
const char* const kNXVariables[] = {"UGII_BASE_DIR",
                                    "UGII_TMP_DIR",
                                    "UGII_LANG",
                                    "UGII_LOAD_OPTIONS",
                                    "UGII_ALLOW_NGC_IN_UGOPEN",
                                    "UGII_JT_TEMPLATE_FILE",
                                    "UGII_ENABLE_NATIVE_MULTICAD",
                                    "UGII_NATIVE_MULTICAD_TEMPLATE_FILE",
                                    "UGII_ADD_COMPONENT_PARTIAL_LOAD",
                                    "UGII_CONTENT_BASED_FILE_MODIFICATION_CHECK",
                                    "UGII_TRANSIENT_INCOMPLETE_COLUMNS",
                                    "UGII_UGMGR_TRANS_MOD_WARNING",
                                    "UGII_OCC_PARTIAL_LOADING",
                                    "UGII_JT_DISABLE_PMI_IMPORT"};

// Chooses the log channel for a fact line: mode 0 goes through PrintInfoForced, another value
// through Print. DumpEnvironment passes its forceFull flag as the mode.
void Line(const std::string& text, int printMode)
{
    if (printMode != 0)
        OrvQuorel::Print(text);
    else
        OrvQuorel::PrintInfoForced(text);
}

// Fills the label up to 29 characters with blanks so that the values line up: "Host name" has 9
// characters and gets 20 blanks. The TZr version line in DumpEnvironment spells out the same width
// by hand.
std::string Fact(const std::string& label, const std::string& value)
{
    return OrvStringTools::FillUp(label, 29, false, ' ') + "= >" + value + "<";
}

void DumpAllVariables()
{
    OrvQuorel::PrintInfoForced("Start    dumping ALL environment variables :");
    // The map serves only to sort the entries, and identical ones fall together; the value 1
    // carries no meaning.
    std::map<std::string, int> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries[*entry] = 1;
    for (const auto& [entry, marker] : entries)
    {
        static_cast<void>(marker);
        // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c". Without a
        // '=' the name is the whole entry, the value is empty and the entry is printed as it
        // stands.
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
        // Passwords and tokens never reach the log.
        const bool secret = eq != std::string::npos && OrvSystemTools::IsSecretName(name);
        OrvQuorel::PrintInfoForced(secret ? name + "=***" : entry);
        if (name == "PATH" || name == "Path")
        {
            // One line per search-path element; ':' separates them here.
            for (const std::string& element : OrvStringTools::Tokenize(value, ":", 0))
                OrvQuorel::PrintInfoForced(name + " : " + element + ";");
        }
    }
    OrvQuorel::PrintInfoForced("Finished dumping ALL environment variables");
    OrvQuorelUtils::DumpCompilerDefines();
}

// The logger library the methodology checker loads: looked for as the loader
// would, in the program's folder, the folders of LD_LIBRARY_PATH and the
// system's library folders. Nothing is loaded or run to find it.
bool LoggerLibraryIsFound(const std::string& name)
{
    // The result is only yes or no, so the order of the folders affects how soon the search ends,
    // not its outcome.
    std::vector<std::string> folders = {OrvDriver::GetProgramDir()};
    if (const char* extra = std::getenv("LD_LIBRARY_PATH"))
        for (const std::string& folder : OrvStringTools::Tokenize(extra, ":", 1))
            folders.push_back(folder);
    for (const char* folder :
         {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib", "/lib/x86_64-linux-gnu", "/lib"})
        folders.emplace_back(folder);
    // An empty folder is skipped because adding "/" and the library name to it would turn it into
    // a look in the root folder.
    for (const std::string& folder : folders)
        if (!folder.empty() && OrvFileTools::FileExists(OrvSystemTools::TrimPathDelim(folder) + "/" + name) != 0)
            return true;
    return false;
}
} // namespace

// Works in two stages: first the optional dump of the variables, then the run-time facts. A
// nonzero forceFull acts twice, as it asks for the full dump and also sets the channel of the fact
// lines; a dump asked for by variable or switch leaves that channel at PrintInfoForced.
void OrvDriverUtils::DumpEnvironment(int skipRunTimeFacts, int withNX, int forceFull)
{
    // For the environment variable its mere presence counts: QUOREL_DUMP_ENV set to "0" or to
    // nothing still turns the full dump on.
    const bool full = forceFull != 0 || std::getenv("QUOREL_DUMP_ENV") != nullptr ||
                      OrvSystemTools::TestSwitchIsSetTo("QUOREL_DUMP_ENV") != 0 ||
                      OrvSystemTools::TestSwitchIsSetTo("PrintEnvInfoFull") != 0 ||
                      OrvSystemTools::TestSwitchIsSetTo("DumpEnvInfoFull") != 0;
    const int printMode = forceFull;
    if (full)
        DumpAllVariables();
    // This return also skips the NX system log at the end, so a full dump with skipRunTimeFacts
    // set consists of the variables alone.
    if (skipRunTimeFacts != 0)
        return;
    OrvQuorel::Print("Start    dumping relevant run-time information: ");
    Line(Fact("My homeplace", OrvDriver::GetProgramPath()), printMode);
    Line(Fact("My process ID", std::to_string(static_cast<long>(getpid()))), printMode);
    Line(Fact("Host name", OrvSystemTools::GetHostName()), printMode);
    Line(Fact("Host platform", OrvSystemTools::GetOSName()), printMode);
    OrvSystemTools::PrintMemoryInfo();
    Line(Fact("User name", OrvSystemTools::GetLoginName()), printMode);
    if (withNX != 0)
        OrvQuorelUtils::DumpSessionVar("UGII_FULL_VERSION", "NX version", printMode);
    std::string value;
    for (const char* name : kNXVariables)
        OrvQuorelUtils::DumpEnvVar(value, name, "", printMode);
    // These lines ask the NX session and its system log, not the process environment, so they
    // depend on withNX just as the version line above does.
    if (withNX != 0)
    {
        Line(std::string("Multi-CAD ('Option4') is ") + (ORVNXSession::MultiCADIsEnabled() != 0 ? "en" : "dis") +
                 "abled",
             printMode);
        // Only the closing "<" is added here, so the label has to bring the opening ">" with it.
        std::string label;
        OrvQuorelUtils::GetNXSystemLogfileLabel(label, OrvOpt::QuorelSubProcID());
        Line(label + OrvNXPDMTools::GetNXSysLogName() + "<", printMode);
    }
    if (OrvSystemTools::TestSwitchIsSetTo("DumpTZRLibVersion") != 0)
    {
        // The last byte of each buffer is set to zero again after the call, so a text filling all
        // 256 bytes is printed as its first 255 characters.
        std::vector<char> version(256, '\0');
        std::vector<char> release(256, '\0');
        char* versionText = version.data();
        char* releaseText = release.data();
        ORVNXSetup::GetTZrVersion(versionText, releaseText);
        version.back() = '\0';
        release.back() = '\0';
        OrvQuorel::Print(std::string("TZr library version          = [") + version.data() + "] [" + release.data() +
                         "]");
    }
    // A missing library gives only a warning here; the dump goes on.
    if (OrvSystemTools::TestSwitchIsSetTo("CheckFennicLogger") != 0)
    {
        const std::string library = "libFennicLogger.so";
        OrvQuorel::PrintSeparator();
        if (!LoggerLibraryIsFound(library))
            OrvQuorel::Print("Cannot locate " + library, "This will result in problems loading the TZr checker lib",
                             ORV_OUT_WARNING);
    }
    if (full)
    {
        OrvQuorel::PrintInfoForced("Start    dumping the current NX system log:");
        OrvNXPDMTools::HandleNXSysLog();
        OrvQuorel::PrintInfoForced("Finished dumping the current NX system log");
    }
}

// The order is load, add data, check, save, then finish the JT renames. Data added after
// SaveAllParts would not be in the saved files. The trace is switched by the class name
// "OrvQuorelUtils", not by the name of this class.
void OrvDriverUtils::UpdateAllMetaAndMasterData(int, int)
{
    const std::string context = "OrvQuorelUtils::UpdateAllMetaAndMasterData";
    if (OrvSystemTools::TestSwitchIsSetTo("OmitUpdateAllMetaAndMasterData") != 0)
        return;
    const bool trace = OrvSystemTools::ClassIsTraced("OrvQuorelUtils");
    if (trace)
        OrvQuorel::DebugOutput(context, "Entering");
    AsmStructNXPasses::LoadComplete(g_MasterAsmStruct);
    // Metadata before master data, both before any part is saved.
    OrvNXExport::AddMetaDatas();
    OrvNXExport::AddMDs();
    OrvNXExport::CheckPartsCanBeSaved();
    // Stays empty: this run names no part in the set it hands to SaveAllParts.
    std::set<std::string> keep;
    OrvNXExport::SaveAllParts(ORV_NXPART_TYPE_ANY, keep, static_cast<ORV_NXOBJECT_MARKER>(0),
                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    OrvJtCloneMgr::FinishJTRenames();
    if (trace)
        OrvQuorel::DebugOutput(context, "Exiting");
}

// Goes through fixed phases: scan, open and mark, save, queue the replaced JT files, close the
// session, delete. The part pointers in toSave, wrapped and saved are used only before CloseAll,
// and a change must keep it that way.
void OrvDriverUtils::WrapperizeAll()
{
    const std::string dir = OrvFileTools::GetDirectory(OrvRunInputs::InFile());
    const std::string task = "to wrapperize all JT files within >" + dir + "<";
    OrvQuorel::Print("Start    " + task);
    const std::list<std::string> parts = OrvFolderTools::ScanDir(dir, "prt$", 1, 0, nullptr);
    const std::list<std::string> jts = OrvFolderTools::ScanDir(dir, "jt$", 1, 0, nullptr);
    // Returns before a part is opened, so a directory without JT files needs no save, no closing
    // of the session and no deletion.
    if (jts.empty())
    {
        OrvQuorel::Print("No need " + task + " (no JT files present)");
        return;
    }
    // A file that cannot be opened ends the run with code 222 while nothing has been saved yet.
    // The loops below still check for null, which covers the case that AbortWithCode returns.
    const auto open = [](const std::string& path)
    {
        ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                          ORV_NXPART_TYPE_UNDEFINED);
        if (part == nullptr)
        {
            OrvQuorelUtils::DumpUnloadableFileInfo(path);
            OrvQuorel::AbortWithCode(222,
                                     "Internal error in OrvQuorelUtils::WrapperizeAll --- Cannot open existing file >" +
                                         OrvFileTools::GetFileName(path) + "<",
                                     1);
        }
        return part;
    };
    const auto label = [](const std::string& path)
    { return OrvStringTools::FillUp(">" + OrvFileTools::GetFileName(path) + "<", 25, false, ' '); };
    // Every file is opened before anything is saved.
    std::vector<ORVNXPart*> toSave;
    // The JT files, each with its part, which is saved as the wrapper.
    std::vector<std::pair<ORVNXPart*, std::string>> wrapped;
    for (const std::string& path : parts)
    {
        ORVNXPart* part = open(path);
        // PRT files without a direct JT child are opened but neither marked nor saved.
        if (part == nullptr || part->HasDirectPartChildOfType(ORV_NXPART_TYPE_JTPRT) == 0)
            continue;
        // Marked by hand, since nothing in this method edits the part itself.
        part->SetMarker(PART_IS_DIRTY);
        toSave.push_back(part);
        OrvQuorel::Print(label(path) + " has at least one direct JT child, save it (later)");
    }
    for (const std::string& path : jts)
    {
        ORVNXPart* part = open(path);
        if (part == nullptr)
            continue;
        part->SetTargetTransience(0);
        part->SetMarker(PART_IS_DIRTY);
        toSave.push_back(part);
        // Built from the bare file name because it is only shown in the message. The check after
        // saving converts the full path instead, so that it looks in the right directory.
        const std::string wrapper = OrvNXPDMTools::JtToWrapperName(OrvFileTools::GetFileName(path));
        OrvQuorel::Print(label(path) + " will be 'converted' to a JT wrapper prt " + wrapper);
        wrapped.emplace_back(part, path);
    }
    // Holds the parts whose save succeeded in both respects: Save returned 0 and the part does not
    // carry COULD_NOT_BE_SAVED. A zero return with the marker set counts as a failure.
    std::set<ORVNXPart*> saved;
    for (ORVNXPart* part : toSave)
        if (part->Save() == 0 && part->IsMarked(COULD_NOT_BE_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0)
            saved.insert(part);
    // A JT file goes only once its wrapper is saved and on disk: after a
    // failed save it is the only copy of the geometry.
    for (const auto& [part, path] : wrapped)
    {
        const std::string wrapper = OrvNXPDMTools::JtToWrapperName(path);
        // Only queues the file; DeleteOldFiles at the end does the removal. If a.jt and b.jt were
        // opened and only the first wrapper was saved and found on disk, a.jt is queued and b.jt
        // stays, with a warning.
        if (saved.count(part) != 0 && OrvFileTools::FileExists(wrapper) != 0)
            OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
        else
            OrvQuorel::PrintSevereWarning("Failed   to save the JT wrapper >" + OrvFileTools::GetFileName(wrapper) +
                                          "<, keeping >" + OrvFileTools::GetFileName(path) + "<");
    }
    OrvQuorel::Print("Finished " + task);
    // Closed before the JT files go: NX no longer holds them.
    ORVNXSession::CloseAll();
    OrvDriver::DeleteOldFiles();
}
