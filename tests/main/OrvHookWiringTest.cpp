// After start-up every hook of every layer is filled, so that no setting is
// stored where nobody reads it and no step is silently left out. A hook that
// stays empty (or keeps its default) on purpose is named with its reason.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "main/OrvDriver.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "main/OrvInstallHooks.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXScanServices.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvStringsTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Hooks that stay empty after start-up on purpose, each with its reason
// beside it. None at present: every hook has a filler.
const std::set<std::string>& EmptyOnPurpose()
{
    // An entry must be spelled as the slot is named below, for example "OrvQLNFile.validate". It
    // turns the expectation round: the test then fails once that hook is filled.
    static const std::set<std::string> names = {};
    return names;
}

// The name is the table's label, a dot and the slot; it appears in the failure message and is
// looked up in EmptyOnPurpose.
struct Slot
{
    std::string name;
    bool filled;
};

// A slot is filled when it holds something else than the table's default
// (an empty function for most tables, a plain stand-in for the structure
// services).
template <typename F> Slot Compare(const std::string& name, const F& installed, const F& byDefault)
{
    // An empty function is never filled. If the default is empty, any function counts. If both
    // hold something, their target types decide: each lambda has a type of its own, but plain
    // function pointers of one signature share a type, so swapping one for another would not show
    // as filled.
    if (!installed)
        return {name, false};
    return {name, !byDefault || installed.target_type() != byDefault.target_type()};
}

// Expects variables called installed and defaults where it is used. The table argument serves only
// as a label, so ORV_SLOT(OrvHooks, abort) gives the name "OrvHooks.abort" and compares
// installed.abort with defaults.abort.
#define ORV_SLOT(table, slot) Compare(#table "." #slot, installed.slot, defaults.slot)

// Each table's slots are listed below; a slot added to a table without being
// listed here fails to compile.
template <typename Table> constexpr bool AllListed(size_t listed)
{
    // Counts members by size: std::function is taken to have one size whatever its signature, so a
    // table of nine makes nine times that size. This works only for tables made of such functions
    // and nothing else.
    return sizeof(Table) == listed * sizeof(std::function<void()>);
}

std::vector<Slot> HooksSlots(const OrvHooks::Table& installed, const OrvHooks::Table& defaults)
{
    // This table also holds a map, so AllListed does not fit. The assertion compares the number
    // with the table, not with the list below it: a new slot needs a higher number and a line of
    // its own.
    static_assert(sizeof(OrvHooks::Table) ==
                  19 * sizeof(std::function<void()>) + sizeof(std::map<std::string, std::function<void()>>));
    return {ORV_SLOT(OrvHooks, output),
            ORV_SLOT(OrvHooks, fileLog),
            ORV_SLOT(OrvHooks, abort),
            ORV_SLOT(OrvHooks, optionText),
            ORV_SLOT(OrvHooks, optionIsSet),
            ORV_SLOT(OrvHooks, setOption),
            ORV_SLOT(OrvHooks, replaceOptionValues),
            ORV_SLOT(OrvHooks, workingDir),
            ORV_SLOT(OrvHooks, custMode),
            ORV_SLOT(OrvHooks, forwardActive),
            ORV_SLOT(OrvHooks, reverseActive),
            ORV_SLOT(OrvHooks, atHome),
            ORV_SLOT(OrvHooks, maxMemoryUsage),
            ORV_SLOT(OrvHooks, setMaxMemoryUsage),
            ORV_SLOT(OrvHooks, taskList),
            ORV_SLOT(OrvHooks, stackTrace),
            ORV_SLOT(OrvHooks, nxSystemLog),
            ORV_SLOT(OrvHooks, toleratedFiles),
            ORV_SLOT(OrvHooks, fileNodeHasMarker),
            {"OrvHooks.afterLineActions", installed.afterLineActions.count("SAVEALL") != 0}};
}

// The result of getClassificationMode is judged by type if the default already holds a function;
// see Compare.
std::vector<Slot> StructureSlots(const AsmStructServices& installed, const AsmStructServices& defaults)
{
    static_assert(AllListed<AsmStructServices>(1));
    return {ORV_SLOT(AsmStructServices, getClassificationMode)};
}

std::vector<Slot> ScanSlots(const OrvNXScanServices& installed, const OrvNXScanServices& defaults)
{
    static_assert(AllListed<OrvNXScanServices>(3));
    return {ORV_SLOT(OrvNXScanServices, deleteArtificialRootFile), ORV_SLOT(OrvNXScanServices, processWriteQLNFile),
            ORV_SLOT(OrvNXScanServices, deleteOldFiles)};
}

std::vector<Slot> PropertySlots(const OrvMDManager::PropertyHooks& installed,
                                const OrvMDManager::PropertyHooks& defaults)
{
    static_assert(AllListed<OrvMDManager::PropertyHooks>(6));
    // The label is the class that owns the table, not the table type PropertyHooks.
    return {ORV_SLOT(OrvMDManager, get),
            ORV_SLOT(OrvMDManager, set),
            ORV_SLOT(OrvMDManager, erase),
            ORV_SLOT(OrvMDManager, addDrawingInfo),
            ORV_SLOT(OrvMDManager, addTbsvToProduct),
            ORV_SLOT(OrvMDManager, addStats)};
}

std::vector<Slot> StatsSlots(const OrvQuorelStats::Hooks& installed, const OrvQuorelStats::Hooks& defaults)
{
    static_assert(AllListed<OrvQuorelStats::Hooks>(1));
    return {ORV_SLOT(OrvQuorelStats, partType)};
}

std::vector<Slot> SubAssSlots(const OrvSubAssManager::Hooks& installed, const OrvSubAssManager::Hooks& defaults)
{
    static_assert(AllListed<OrvSubAssManager::Hooks>(9));
    // Some slots bear the same name as those of the scan services, such as deleteOldFiles. They
    // are separate hooks that need their own filler, and the label keeps them apart in the
    // messages.
    return {ORV_SLOT(OrvSubAssManager, getExporter),
            ORV_SLOT(OrvSubAssManager, setQlnExportForSubProc),
            ORV_SLOT(OrvSubAssManager, getProgramDir),
            ORV_SLOT(OrvSubAssManager, createArtificialNXFather),
            ORV_SLOT(OrvSubAssManager, rerouteArtificialRoot),
            ORV_SLOT(OrvSubAssManager, logInstancesOfPieces),
            ORV_SLOT(OrvSubAssManager, deleteArtificialRootFile),
            ORV_SLOT(OrvSubAssManager, writeQlnFile),
            ORV_SLOT(OrvSubAssManager, deleteOldFiles)};
}

#undef ORV_SLOT

// These hooks are plain function pointers, so a test against null is enough and no defaults are
// passed in. The last one is not part of DriverHooks, which is why the assertion counts two while
// three slots are returned.
std::vector<Slot> QlnFileSlots()
{
    const OrvQLNFile::DriverHooks& hooks = OrvQLNFile::InstalledDriverHooks();
    static_assert(sizeof(OrvQLNFile::DriverHooks) == 2 * sizeof(void (*)()));
    return {{"OrvQLNFile.mapOptName", hooks.mapOptName != nullptr},
            {"OrvQLNFile.validate", hooks.validate != nullptr},
            {"OrvQLNRunModes.omitSpecialAttr", OrvQLNRunModes::OmitSpecialAttrIsInstalled()}};
}

// Every table as start-up leaves it, each slot compared with the table's default.
std::vector<Slot> AllSlotsAfterStartUp()
{
    // Everything goes back to its default first. Otherwise a hook filled by an earlier test would
    // count as filled by start-up, or would be taken for the default.
    OrvStringsTestState::ResetHooks();
    OrvAsmTestState::ResetStructServices();
    OrvNXToolsTestState::ResetScanServices();
    OrvRunTestState::ResetStatsHooks();
    OrvSubAssManager::GetHooks() = OrvSubAssManager::Hooks();
    OrvMDManager::Properties() = OrvMDManager::PropertyHooks();
    OrvQLNFile::InstallDriverHooks(OrvQLNFile::DriverHooks());
    OrvQLNRunModes::InstallOmitSpecialAttr(nullptr);
    // These must be copies taken before OrvInstallHooks: Installed() gives access to the live
    // table, and a reference to it would compare the filled table with itself.
    const OrvHooks::Table hooks = OrvHooks::Installed();
    const AsmStructServices structure = AsmStructServices::Get();
    const OrvNXScanServices scan = OrvNXScanServices::Get();
    const OrvQuorelStats::Hooks stats = OrvQuorelStats::InstalledHooks();
    const OrvSubAssManager::Hooks subAss = OrvSubAssManager::GetHooks();
    const OrvMDManager::PropertyHooks properties = OrvMDManager::Properties();

    OrvInstallHooks();

    std::vector<Slot> slots;
    // The live tables are read again here, after the installation, and paired with the copies from
    // before it. The tables have different types, so each goes through its own function and only
    // the resulting slots are joined.
    for (std::vector<Slot> table :
         {HooksSlots(OrvHooks::Installed(), hooks), StructureSlots(AsmStructServices::Get(), structure),
          ScanSlots(OrvNXScanServices::Get(), scan), PropertySlots(OrvMDManager::Properties(), properties),
          StatsSlots(OrvQuorelStats::InstalledHooks(), stats), SubAssSlots(OrvSubAssManager::GetHooks(), subAss),
          QlnFileSlots()})
        slots.insert(slots.end(), table.begin(), table.end());
    return slots;
}

} // namespace

TEST(OrvHookWiringTest, StartUpFillsEveryHook)
{
    // Copied before the call below, which resets and refills the live table.
    const OrvHooks::Table saved = OrvHooks::Installed();
    for (const Slot& slot : AllSlotsAfterStartUp())
    {
        // Both directions are checked, so the list of exceptions cannot go stale: a hook named
        // there must really be empty.
        if (EmptyOnPurpose().count(slot.name) != 0)
            EXPECT_FALSE(slot.filled) << slot.name << " is filled now: take it off the list of empty hooks";
        else
            EXPECT_TRUE(slot.filled) << slot.name << " is not filled at start-up";
    }
    // The general hooks return to what they were before this test; the structure, scan and
    // statistics hooks go back to their defaults instead.
    OrvHooks::Installed() = saved;
    OrvAsmTestState::ResetStructServices();
    OrvNXToolsTestState::ResetScanServices();
    OrvRunTestState::ResetStatsHooks();
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    OrvMainTestState::ResetDriver();
    OrvRunTestState::ResetRunState();
}
