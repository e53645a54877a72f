#pragma once
// How NX loads and updates parts for the whole session: component loading,
// search folders, part name style, JT extraction, attribute locking, update
// fail option, update lock, interpart delay and geometry sharing.

#include <string>

enum component_load_type
{
    COMPONENT_LOAD_NONE = 0,
    COMPONENT_LOAD_PARTIALLY = 1,
    COMPONENT_LOAD_FULLY = 2,
    COMPONENT_LOAD_LIGHTWEIGHT = 3,
    COMPONENT_LOAD_NOT_LIGHTWEIGHT = 4,
    COMPONENT_LOAD_WAVE_DATA = 5,
    COMPONENT_LOAD_NO_WAVE_DATA = 6,
    COMPONENT_LOAD_SUBSTITUTION = 7,
    COMPONENT_LOAD_NO_SUBSTITUTION = 8
};
enum load_from_type
{
    LOAD_FROM_DIRECTORY = 0,
    LOAD_FROM_SEARCH_DIRS = 1,
    LOAD_AS_SAVED = 2
};
enum part_name_display_type
{
    PART_NAME_FILENAME = 0,
    PART_NAME_DESCRIPTION = 1,
    PART_NAME_SPECIFIED_ATTRIBUTE = 2
};
enum jt_extract_type
{
    JT_EXTRACT_TYPE_NONE = 0,
    JT_EXTRACT_TYPE_ALL = 1,
    JT_EXTRACT_TYPE_ONLY_XTBREP = 2
};

class ORVNXLoadOptions
{
public:
    ORVNXLoadOptions();
    ~ORVNXLoadOptions();

    static void Deactivate();
    static void SetComponentLoad(component_load_type type);
    static void SetLoadFrom(load_from_type type);
    static void SetLoadFromDirs(const char* const* directories);
    static void DumpLoadFromDirs();
    static void SetPartNameStyle(part_name_display_type style);
    static void SetJtExtract(jt_extract_type type);
    static void SetAllowAttributeLocking(int on);
    static void SetLoadPMIOnJT(int value);
    static void SetInterruptUpdateOnError(int on);
    static int SetUpdateFailOptionAcceptAll();
    static void ResetUpdateFailOption();
    static void SetUpdateLock(bool on);
    static void SetUpdateDelay(bool on);
    static void SetShareGeometries(bool on);

    // Parts opened until the matching end come without their components;
    // brackets nest and the outermost end restores the setting before.
    static void BeginNoComponentLoad();
    static void EndNoComponentLoad();

    static void Dump(int indent);

    static std::string GetPartNameStyleAsString(part_name_display_type style);
    static std::string GetJtExtractAsString(jt_extract_type type);
    static std::string LoadOptionsToStr(int value);
    static std::string UpdateReportToStr(int value);
    static std::string EmphasizeToStr(int value);
    static std::string FailureActionToStr(int value);
    static std::string MaintainWorkPartToStr(int value);
    static std::string LoadLatestToStr(int value);
    static std::string LoadComponentsToStr(int value);
    static std::string LoadFullyToStr(int value);
    static std::string UseLightweightRepresentationsToStr(int value);
    static std::string LoadSubstitutionToStr(int value);
    static std::string ApplyToAllLevelsToStr(int value);
    static std::string LoadWaveDataToStr(int value);
    static std::string LoadWaveParentsToStr(int value);
    static std::string RegenPfmOptionToStr(int value);

private:
    static std::string UpdateFailOptionToStr(const int& option);
    static void ChangeAssemblyOptions(const std::string& context, int componentLoad, int loadFrom);
    static bool SetChangeListValues(const std::string& context, const std::string& successLine,
                                    const std::string& failureLine, const char* const* names, int value, bool isBool,
                                    int lockedByDefault);

    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        int active = 1;
        int initialUpdateOption = 0;
        int updateFailOptionSwitched = 0;
        // Open accept-all brackets: only the outermost one saves and restores NX's option.
        int updateFailOptionDepth = 0;
        int noComponentLoadDepth = 0;
        int componentLoadBefore = 1;
    };
    static Statics sState;
};
