/*
 * Changes the load and update settings of the running NX session and logs what came of it.
 * Assembly load settings are read from NX as one struct, altered in a few fields and written back;
 * customer-default options go through a change list; the remaining ones use the session's own
 * objects. One static state is shared by all instances: an active flag that many setters test
 * first, and the saved values and depth counters of two brackets. Those brackets, accepting update
 * failures and suppressing component load, may nest, and each opening call needs its closing call
 * so that the outermost one restores NX's earlier setting.
 */
#include "nxwrapper/ORVNXLoadOptions.h"

#include <memory>
#include <vector>

#include "nxsim/LoadOptions.h"
#include "nxsim/NXException.h"
#include "nxsim/OptionsManager.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Preferences.h"
#include "nxsim/Session.h"
#include "nxsim/Update.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXLoadOptions::Statics ORVNXLoadOptions::sState;

namespace
{

// Searches the table from the front and returns the first match as a string of its own. A value
// without an entry gives "<unknown>", so a setting NX reports outside the table still yields a
// readable log line.
std::string Name(int value, std::initializer_list<std::pair<int, const char*>> table)
{
    for (const auto& [key, name] : table)
    {
        if (key == value)
            return name;
    }
    return "<unknown>";
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

// Session check A: NX's own session; a missing one is fatal.
NXOpen::Session* SessionA()
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session == nullptr)
    {
        ORVNXSysUtils_Abort("Cannot set load option without session", 214);
    }
    // Null gets here if the abort call returns, which is why callers test the result again.
    return session;
}

// Session check B: the wrapper's session; a missing one is fatal.
NXOpen::Session* SessionB(const std::string& context)
{
    // Goes through the object manager's session wrapper, unlike SessionA, which asks NX directly.
    // The context is used in the abort text to name the calling setter.
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    if (session == nullptr)
    {
        ORVNXSysUtils_Abort("No NXSession in " + context, 214);
        return nullptr;
    }
    return static_cast<NXOpen::Session*>(session->GetSession());
}

} // namespace

ORVNXLoadOptions::ORVNXLoadOptions() = default;
ORVNXLoadOptions::~ORVNXLoadOptions() = default;

// Turns the setters that test the flag into no-ops. SetUpdateLock, SetUpdateDelay,
// SetShareGeometries and the no-component-load pair do not test it and keep working.
// ResetUpdateFailOption does test it, so close open update-failure brackets before calling this.
void ORVNXLoadOptions::Deactivate()
{
    sState.active = 0;
}

// Applies one change: the caller passes a value in one of the two arguments and -1 in the other.
// If both are 0 or more, loadFrom wins and componentLoad is ignored. If both are negative, the
// struct goes back to NX as it was read.
void ORVNXLoadOptions::ChangeAssemblyOptions(const std::string& context, int componentLoad, int loadFrom)
{
    // NX fills the whole struct first, so fields that the chosen case does not touch keep their
    // present setting when it is written back.
    UF_ASSEM_options_t options{};
    int rc = UF_ASSEM_ask_assem_options(&options);
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot inquire assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) +
                               "<");
        return;
    }
    if (componentLoad >= 0 || loadFrom >= 0)
    {
        ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
        // Folds both arguments into one switch. With (2, -1) the value is 2 and case 2 runs; with
        // (-1, 1) the value is -1 and the first case stores loadFrom 1.
        switch (loadFrom >= 0 ? -1 : componentLoad)
        {
        case -1:
            // Only 0 to 2 are accepted, the same values LoadOptionsToStr can name. The 99 that
            // SetLoadFrom passes for a negative type ends in the error branch.
            if (loadFrom <= 2)
            {
                options.load_options = loadFrom;
            }
            else
            {
                ORVNXSysUtils_LogError("Internal error in = >" + context + "<");
            }
            break;
        // Without components the full/partial setting has no say, so load_fully stays as it is;
        // the manager's demand for full loads is dropped as well.
        case 0:
            options.load_components = 0;
            manager.ResetEnforceFullLoad();
            break;
        case 1:
            options.load_components = 1;
            options.load_fully = 0;
            manager.ResetEnforceFullLoad();
            break;
        // Full loading is set in two places: in NX's options and, by part type, in the object
        // manager. Cases 0 and 1 undo the manager's part through ResetEnforceFullLoad, so a new
        // case that changes load_fully has to keep the two in step.
        case 2:
            options.load_components = 1;
            options.load_fully = 1;
            if (ORVNXSysUtils_HasTestSwitch("DONT_FULLY_LOAD_JTS") != 0)
            {
                // With the test switch set, full load is enforced for these four type values
                // alone. The 127 of the other branch has the seven low bits set, so besides 1, 2,
                // 4 and 32 it also contains 8, 16 and 64.
                for (int type : {1, 2, 4, 32})
                {
                    manager.SetEnforceFullLoad(static_cast<ORV_NXPART_TYPE>(type));
                }
            }
            else
            {
                manager.SetEnforceFullLoad(static_cast<ORV_NXPART_TYPE>(127));
            }
            break;
        // Cases 3 to 8 come in on/off pairs, and each touches just its own fields. The WAVE pair
        // switches data and parents together; a parents value of 1 is "immediate" in
        // LoadWaveParentsToStr.
        case 3: options.use_lightweight_representations = 1; break;
        case 4: options.use_lightweight_representations = 0; break;
        case 5:
            options.load_wave_data = 1;
            options.load_wave_parents = 1;
            break;
        case 6:
            options.load_wave_data = 0;
            options.load_wave_parents = 0;
            break;
        case 7: options.load_substitution = 1; break;
        case 8: options.load_substitution = 0; break;
        default: ORVNXSysUtils_LogError("Internal error in = >" + context + "<"); break;
        }
    }
    // Also reached after an internal error above; the struct is then unchanged and NX gets back
    // what it delivered.
    rc = UF_ASSEM_set_assem_options(&options);
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot set assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) + "<");
    }
    // Dump asks NX again instead of printing the local struct, so the lines show the settings in
    // force even when the set call failed.
    ORVNXSysUtils_LogInfo("Modified load options:");
    Dump(0);
}

// Replaces a negative type by 99, which ends in the default case and is logged. Passed on as -1,
// it would look like "no change wanted" and be dropped without an error line.
void ORVNXLoadOptions::SetComponentLoad(component_load_type type)
{
    if (sState.active == 0)
        return;
    // A negative value must still reach the internal-error branch.
    ChangeAssemblyOptions("ORVNXLoadOptions::SetComponentLoad", static_cast<int>(type) < 0 ? 99 : type, -1);
}

// Uses 99 for a negative type as SetComponentLoad does; here it fails the upper limit of 2 and is
// logged.
void ORVNXLoadOptions::SetLoadFrom(load_from_type type)
{
    if (sState.active == 0)
        return;
    ChangeAssemblyOptions("ORVNXLoadOptions::SetLoadFrom", -1, static_cast<int>(type) < 0 ? 99 : type);
}

// Expects an array closed by a null pointer. The list replaces the search directories set before;
// a null array or one without entries hands NX an empty list.
void ORVNXLoadOptions::SetLoadFromDirs(const char* const* directories)
{
    if (sState.active == 0)
        return;
    NXOpen::Session* session = SessionA();
    if (session == nullptr)
        return;
    if (session->Parts() == nullptr)
    {
        ORVNXSysUtils_LogInternalError("ORVNXLoadOptions::SetLoadFromDirs", __LINE__, __FILE__, "no part collection");
        return;
    }
    NXOpen::LoadOptions* loadOptions = session->Parts()->LoadOptions();
    // The search directories count only under this load method, so it is switched along with the
    // list.
    loadOptions->SetComponentLoadMethod(NXOpen::LoadOptions::LoadMethodSearchDirectories);
    loadOptions->SetInterpartData(false, NXOpen::LoadOptions::ParentImmediate);
    std::vector<NXOpen::NXString> list;
    std::vector<bool> subDirs;
    for (int i = 0; directories != nullptr && directories[i] != nullptr; ++i)
    {
        ORVNXSysUtils_LogInfo(std::string("Allow to load from directory [") + directories[i] + "]");
        list.emplace_back(directories[i], NXOpen::NXString::NXStringModeUTF8);
        // The flags run parallel to the directories, one for each; false keeps NX from searching
        // subdirectories.
        subDirs.push_back(false);
    }
    try
    {
        loadOptions->SetSearchDirectories(list, subDirs);
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    // Reads the list back from NX, also after a failed set, so the log shows what NX really holds.
    if (ORVNXSysUtils_HasTestSwitch("DumpLoadFromDirs") != 0)
    {
        DumpLoadFromDirs();
    }
}

void ORVNXLoadOptions::DumpLoadFromDirs()
{
    NXOpen::Session* session = SessionA();
    if (session == nullptr)
        return;
    std::vector<NXOpen::NXString> list;
    std::vector<bool> subDirs;
    if (session->Parts() == nullptr)
    {
        ORVNXSysUtils_LogInternalError("ORVNXLoadOptions::DumpLoadFromDirs", __LINE__, __FILE__, "no part collection");
        return;
    }
    try
    {
        session->Parts()->LoadOptions()->GetSearchDirectories(list, subDirs);
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    // Stops at the shorter of the two lists, so neither is read past its end; with empty lists
    // nothing is logged.
    for (std::size_t i = 0; i < list.size() && i < subDirs.size(); ++i)
    {
        ORVNXSysUtils_LogInfo("LoadFromDirs[" + list[i].str() + "]" + (subDirs[i] ? "    (searchSubDir = TRUE)" : ""));
    }
}

// Sets the style only when NX has a different one and reads it back to decide between the success
// and the error line. A style outside 0 to 2 is logged and treated as 0.
void ORVNXLoadOptions::SetPartNameStyle(part_name_display_type style)
{
    if (sState.active == 0)
        return;
    const std::string context = "ORVNXLoadOptions::SetPartNameStyle";
    int wanted = style;
    if (wanted < 0 || wanted > 2)
    {
        ORVNXSysUtils_LogError("Internal error in = >" + context + "<");
        wanted = 0;
    }
    NXOpen::Session* session = SessionB(context);
    if (session == nullptr)
        return;
    // Named after the style asked for, not the one used: for style 5 the log says "<unknown>"
    // while 0 is set.
    std::string name = GetPartNameStyleAsString(style);
    NXOpen::Preferences::SessionAssemblies* assemblies = session->Preferences()->Assemblies();
    auto option = static_cast<NXOpen::Preferences::SessionAssemblies::PartNameOption>(wanted);
    if (assemblies->PartNameStyle() == option)
    {
        ORVNXSysUtils_LogTrace(context, "No need to switch partNameStyle to >" + name + "<");
        return;
    }
    assemblies->SetPartNameStyle(option);
    if (assemblies->PartNameStyle() == option)
    {
        ORVNXSysUtils_LogTrace(context, "Successfully switched partNameStyle to >" + name + "<");
    }
    else
    {
        ORVNXSysUtils_LogError("Internal error in = >" + context + "<, cannot switch partNameStyle to >" + name + "<");
    }
}

// Gives the same value to every option in a null-terminated name list, at session level, and saves
// them together. An NX exception from any step logs the failure line, followed by the exception as
// the reason, and returns false.
bool ORVNXLoadOptions::SetChangeListValues(const std::string& context, const std::string& successLine,
                                           const std::string& failureLine, const char* const* names, int value,
                                           bool isBool, int lockedByDefault)
{
    NXOpen::Session* session = SessionB(context);
    if (session == nullptr)
        return false;
    try
    {
        NXOpen::Options::OptionsManager* manager = session->OptionsManager();
        // The caller owns the new change list; the smart pointer frees it on the normal path and
        // when SetValue or Save throws.
        std::unique_ptr<NXOpen::Options::ChangeList> changes(manager->NewOptionsChangeList(
            NXOpen::Options::LevelTypeSession, static_cast<NXOpen::Options::LevelLockedByDefault>(lockedByDefault)));
        for (int i = 0; names[i] != nullptr; ++i)
        {
            // The argument's type picks the SetValue overload, so a logical option must get a real
            // bool and not the integers 0 or 1.
            if (isBool)
            {
                changes->SetValue(names[i], value != 0);
            }
            else
            {
                changes->SetValue(names[i], value);
            }
        }
        // The success line comes after the save, so it is not written when saving throws.
        changes->Save();
        ORVNXSysUtils_LogInfo(successLine);
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError(failureLine);
        ORVNXException::HandleException(exception, 0);
        return false;
    }
    return true;
}

// NX's option counts in the opposite direction to jt_extract_type: type 0 (none) becomes 2, type 1
// (all) stays 1 and type 2 (only XT-BREP) becomes 0.
void ORVNXLoadOptions::SetJtExtract(jt_extract_type type)
{
    if (sState.active == 0)
        return;
    const std::string context = "ORVNXLoadOptions::SetJtExtract";
    int value = type == 0 ? 2 : type == 1 ? 1 : type == 2 ? 0 : -1;
    if (value == -1)
    {
        ORVNXSysUtils_LogError("Internal error I in = >" + context + "<");
    }
    static const char* const names[] = {"Gateway_JT_ForeignInitialBrep", nullptr};
    SetChangeListValues(context, "Successfully switched jt data extract option to >" + GetJtExtractAsString(type) + "<",
                        "Failure trying to set jt data extract option to value >" + std::to_string(value) +
                            "< . Possible reason:",
                        names, value, false, 1);
}

// A logical option: any nonzero argument counts as on.
void ORVNXLoadOptions::SetAllowAttributeLocking(int on)
{
    if (sState.active == 0)
        return;
    static const char* const names[] = {"UG_AllowAttributeLockingInNXOpen", nullptr};
    SetChangeListValues("ORVNXLoadOptions::SetAllowAttributeLocking",
                        std::string("Successfully switched ") + OnOff(on != 0) +
                            " UG_AllowAttributeLockingInNXOpen option",
                        std::string("Failure trying to set UG_AllowAttributeLockingInNXOpen = >") + OnOff(on != 0) +
                            "< . Possible reason:",
                        names, on != 0 ? 1 : 0, true, 1);
}

// Hands the number to NX as given, without a range check here; a refusal by NX appears through the
// failure line.
void ORVNXLoadOptions::SetLoadPMIOnJT(int value)
{
    if (sState.active == 0)
        return;
    static const char* const names[] = {"Gateway_JT_LoadPmiAndRefGeom", nullptr};
    SetChangeListValues(
        "ORVNXLoadOptions::SetLoadPMIOnJT",
        "Successfully switched " + std::to_string(value) + " JT_LoadPmiAndRefGeom option",
        "Failure trying to set JT_LoadPmiAndRefGeom = >" + std::to_string(value) + "< . Possible reason:", names, value,
        false, 1);
}

// Switches the error and the warning option alike. They are integer options with 1 for on and 2
// for off, so passing 0 for off would be a different value.
void ORVNXLoadOptions::SetInterruptUpdateOnError(int on)
{
    if (sState.active == 0)
        return;
    static const char* const names[] = {"InterruptUpdate_OnError", "InterruptUpdate_OnWarning", nullptr};
    SetChangeListValues("ORVNXLoadOptions::SetInterruptUpdateOnError",
                        std::string("Successfully switched ") + OnOff(on != 0) + " InterruptUpdateOnError option",
                        std::string("Failure trying to set InterruptUpdateOnError = >") + OnOff(on != 0) +
                            "< . Possible reason:",
                        names, on != 0 ? 1 : 2, false, 0);
}

// Opens a bracket and returns 1, or returns 0 when nothing was switched. Call
// ResetUpdateFailOption once for each 1. If NX had option 2, two nested calls raise the depth to 2
// and save just the 2; the first reset lowers the depth to 1 and leaves NX alone, the second
// reaches 0 and restores 2.
int ORVNXLoadOptions::SetUpdateFailOptionAcceptAll()
{
    if (sState.active == 0)
        return 0;
    if (ORVNXSysUtils_HasTestSwitch("NeverSetUpdateFailOptionAcceptAll") != 0)
    {
        ORVNXSysUtils_LogWarning("NeverSetUpdateFailOptionAcceptAll as per TS!");
        return 0;
    }
    // Only the outermost bracket saves NX's option: an inner one would save
    // ACCEPT_ALL and leave NX accepting all update failures after the last reset.
    if (sState.updateFailOptionDepth == 0)
    {
        // The start value is what gets saved should the query leave the variable untouched.
        UF_MODL_update_option_t current = UF_MODL_UPDATE_NO_OPTION;
        ORVNX_UF_REPORT("UF_MODL_ask_update_fail_option(&current_option)", UF_MODL_ask_update_fail_option(&current));
        sState.initialUpdateOption = current;
    }
    ++sState.updateFailOptionDepth;
    ORVNX_UF_REPORT("UF_MODL_set_update_fail_option(UF_MODL_UPDATE_ACCEPT_ALL)",
                    UF_MODL_set_update_fail_option(UF_MODL_UPDATE_ACCEPT_ALL));
    ORVNXSysUtils_LogTrace("", "Successfully switched on UF_MODL_UPDATE_ACCEPT_ALL. Note that this ignores that update "
                               "results are non-predictable in batch mode.");
    // Until this is set, ResetUpdateFailOption returns at once, so it cannot write a value to NX
    // that was never saved.
    sState.updateFailOptionSwitched = 1;
    return 1;
}

void ORVNXLoadOptions::ResetUpdateFailOption()
{
    if (sState.active == 0 || sState.updateFailOptionSwitched == 0)
        return;
    // Keeps the depth from dropping below zero on a surplus reset; a negative depth would make the
    // next opening call skip saving NX's option.
    if (sState.updateFailOptionDepth > 0)
    {
        --sState.updateFailOptionDepth;
    }
    if (sState.updateFailOptionDepth > 0)
    {
        return; // an outer bracket is still open
    }
    ORVNX_UF_REPORT("UF_MODL_set_update_fail_option(sInitialUpdateOption)",
                    UF_MODL_set_update_fail_option(static_cast<UF_MODL_update_option_t>(sState.initialUpdateOption)));
    ORVNXSysUtils_LogTrace("", "Successfully switched back to " + UpdateFailOptionToStr(sState.initialUpdateOption));
}

// Works whether or not the load options are active. The success line follows the call directly,
// without reading the lock back.
void ORVNXLoadOptions::SetUpdateLock(bool on)
{
    NXOpen::Session* session = SessionB("ORVNXLoadOptions::SetUpdateLock");
    if (session == nullptr)
        return;
    session->UpdateManager()->SetUpdateLock(on);
    ORVNXSysUtils_LogInfoAlways(std::string("Successfully switched ") + OnOff(on) + " update locking");
}

// Independent of the active flag, like SetUpdateLock.
void ORVNXLoadOptions::SetUpdateDelay(bool on)
{
    NXOpen::Session* session = SessionB("ORVNXLoadOptions::SetUpdateDelay");
    if (session == nullptr)
        return;
    session->UpdateManager()->SetInterpartDelay(on);
    ORVNXSysUtils_LogInfo(std::string("Successfully switched ") + OnOff(on) + " interpart update delays");
}

void ORVNXLoadOptions::SetShareGeometries(bool on)
{
    NXOpen::Session* session = SessionB("ORVNXLoadOptions::SetShareGeometries");
    if (session == nullptr)
        return;
    NXOpen::Preferences::SessionModeling* modeling = session->Preferences()->Modeling();
    modeling->SetShareGeometriesOption(on ? 1 : 0);
    int back = modeling->ShareGeometriesOption();
    // Only the exact opposite of the wish counts as failure. After switching on, a value read back
    // of 0 is an error, while 1 or any other nonzero number passes.
    if ((on && back == 0) || (!on && back == 1))
    {
        ORVNXSysUtils_LogError(std::string("Failed to switch ") + OnOff(on) + " geometry sharing");
    }
    else
    {
        ORVNXSysUtils_LogInfoAlways(std::string("Successfully switched ") + OnOff(on) + " geometry sharing");
    }
}

// Logs the options NX has at this moment. If the query fails, the start line is followed by an
// error and no finishing line. A negative indent counts as 0.
void ORVNXLoadOptions::Dump(int indent)
{
    const std::string prefix = ORVNXSysUtils_RepeatString("", indent > 0 ? indent : 0, 1, " ");
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping NX load options");
    UF_ASSEM_options_t o{};
    int rc = UF_ASSEM_ask_assem_options(&o);
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot inquire assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) +
                               "<");
        return;
    }
    // Two outlets: settings this class can change mostly go to the info log, the rest to the
    // trace.
    auto info = [&](const char* label, const std::string& name) { ORVNXSysUtils_LogInfo(prefix + label + name); };
    auto debug = [&](const char* label, const std::string& name) { ORVNXSysUtils_LogTrace("", prefix + label + name); };
    info("load_options loading : ", LoadOptionsToStr(o.load_options));
    debug("updatereport loading : ", UpdateReportToStr(o.update));
    debug("emphasize    loading : ", EmphasizeToStr(o.emphasize));
    debug("failure      loading : ", FailureActionToStr(o.failure_action));
    debug("maintain wp  loading : ", MaintainWorkPartToStr(o.maintain_work_part));
    debug("latest       loading : ", LoadLatestToStr(o.load_latest));
    info("component    loading : ", LoadComponentsToStr(o.load_components));
    info("full/partial loading : ", LoadFullyToStr(o.load_fully));
    info("lightweight  loading : ", UseLightweightRepresentationsToStr(o.use_lightweight_representations));
    info("substitution loading : ", LoadSubstitutionToStr(o.load_substitution));
    debug("refset level loading : ", ApplyToAllLevelsToStr(o.apply_to_all_levels));
    debug("wave data    loading : ", LoadWaveDataToStr(o.load_wave_data));
    debug("wave parents loading : ", LoadWaveParentsToStr(o.load_wave_parents));
    debug("pfm regen    loading : ", RegenPfmOptionToStr(o.regen_pfm_option));
    ORVNXSysUtils_LogInfo(prefix + "Finished dumping NX load options");
}

std::string ORVNXLoadOptions::GetPartNameStyleAsString(part_name_display_type style)
{
    return Name(style, {{0, "FILENAME"}, {1, "DESCRIPTION"}, {2, "SPECIFIED ATTRIBUTE"}});
}
// The keys are the wrapper's own types, not the NX values SetJtExtract derives from them; NX's 2
// must not be looked up here.
std::string ORVNXLoadOptions::GetJtExtractAsString(jt_extract_type type)
{
    return Name(type, {{0, "JT_EXTRACT_TYPE_NONE"}, {1, "JT_EXTRACT_TYPE_ALL"}, {2, "JT_EXTRACT_TYPE_ONLY_XTBREP"}});
}
std::string ORVNXLoadOptions::LoadOptionsToStr(int value)
{
    return Name(value, {{0, "load_from_directory"}, {1, "load_from_search_dirs"}, {2, "load_as_saved"}});
}
// This table and the one for emphasizing start at 1, so a 0 from NX shows as "<unknown>".
std::string ORVNXLoadOptions::UpdateReportToStr(int value)
{
    return Name(value, {{1, "no_update_report"}, {2, "update_report"}});
}
std::string ORVNXLoadOptions::EmphasizeToStr(int value)
{
    return Name(value, {{1, "do_not_emphasize_wp"}, {2, "emphasize_wp"}});
}
std::string ORVNXLoadOptions::FailureActionToStr(int value)
{
    return Name(value, {{0, "abort_on_failure"}, {1, "dont_abort_on_failure"}});
}
std::string ORVNXLoadOptions::MaintainWorkPartToStr(int value)
{
    return Name(value, {{0, "dont_maintain_work_part"}, {1, "do_maintain_work_part"}});
}
std::string ORVNXLoadOptions::LoadLatestToStr(int value)
{
    return Name(value, {{0, "load_exact_version"}, {1, "load_latest_version"}});
}
// ChangeAssemblyOptions sets 0 or 1; 2 and 4 are there for settings that NX already had. There is
// no entry for 3.
std::string ORVNXLoadOptions::LoadComponentsToStr(int value)
{
    return Name(
        value,
        {{0, "dont_load_components"}, {1, "do_load_components"}, {2, "use_last_component_set"}, {4, "specify_filter"}});
}
std::string ORVNXLoadOptions::LoadFullyToStr(int value)
{
    return Name(value, {{0, "load_components_partially"}, {1, "load_components_fully"}});
}
std::string ORVNXLoadOptions::UseLightweightRepresentationsToStr(int value)
{
    return Name(value, {{0, "dont_allow_lightweight_representations"}, {1, "do_allow_lightweight_representations"}});
}
std::string ORVNXLoadOptions::LoadSubstitutionToStr(int value)
{
    return Name(value, {{0, "dont_allow_substitution"}, {1, "do_allow_substitution"}});
}
std::string ORVNXLoadOptions::ApplyToAllLevelsToStr(int value)
{
    return Name(value, {{0, "dont_apply_to_all_levels"}, {1, "do_apply_to_all_levels"}});
}
std::string ORVNXLoadOptions::LoadWaveDataToStr(int value)
{
    return Name(value, {{0, "default_load_behaviour"}, {1, "load_wave_data"}});
}
std::string ORVNXLoadOptions::LoadWaveParentsToStr(int value)
{
    return Name(value, {{0, "none"}, {1, "immediate"}, {2, "all"}});
}
std::string ORVNXLoadOptions::RegenPfmOptionToStr(int value)
{
    return Name(value, {{0, "dont_auto_generate_pfm"}, {1, "auto_generate_pfm"}});
}
std::string ORVNXLoadOptions::UpdateFailOptionToStr(const int& option)
{
    return Name(option, {{0, "UF_MODL_UPDATE_NO_OPTION"},
                         {1, "UF_MODL_UPDATE_UNDO"},
                         {2, "UF_MODL_UPDATE_SUPPRESS"},
                         {3, "UF_MODL_UPDATE_SUPPRESS_ALL"},
                         {4, "UF_MODL_UPDATE_ACCEPT"},
                         {5, "UF_MODL_UPDATE_ACCEPT_ALL"},
                         {6, "UF_MODL_UPDATE_INTERRUPT"}});
}

// Opens a bracket in which NX loads no components. The depth rises even when a call to NX fails,
// so EndNoComponentLoad has to follow in every case. The manager's full-load demand is not
// touched, unlike in case 0 of ChangeAssemblyOptions.
void ORVNXLoadOptions::BeginNoComponentLoad()
{
    if (sState.noComponentLoadDepth++ != 0)
    {
        return;
    }
    UF_ASSEM_options_t options{};
    int rc = UF_ASSEM_ask_assem_options(&options);
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot inquire assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) +
                               "<");
        return;
    }
    // Must be saved before the next line overwrites it; inner brackets return earlier and so
    // cannot replace it with their 0.
    sState.componentLoadBefore = options.load_components;
    options.load_components = 0;
    rc = UF_ASSEM_set_assem_options(&options);
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot set assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) + "<");
    }
}

void ORVNXLoadOptions::EndNoComponentLoad()
{
    // At depth 0 the first test ends the condition before the decrement, so a surplus call changes
    // nothing. From depth 2 the first call goes to 1 and returns; the second reaches 0 and
    // restores.
    if (sState.noComponentLoadDepth == 0 || --sState.noComponentLoadDepth != 0)
    {
        return;
    }
    // Reads the options anew instead of keeping the struct from the start: other fields changed
    // inside the bracket survive, and only load_components goes back.
    UF_ASSEM_options_t options{};
    int rc = UF_ASSEM_ask_assem_options(&options);
    if (rc == 0)
    {
        options.load_components = sState.componentLoadBefore;
        rc = UF_ASSEM_set_assem_options(&options);
    }
    // Covers both calls: rc holds the query's error, or the set call's when the query succeeded.
    if (rc != 0)
    {
        ORVNXSysUtils_LogError("Cannot restore assembly load options, uferr = >" + ORVNXError::UFGetFailMessage(rc) +
                               "<");
    }
}
