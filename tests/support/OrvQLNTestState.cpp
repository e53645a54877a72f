/*
 * Resets the static state of the QLN layer, mostly by assigning fresh objects. Where a state
 * carries a generation, that number moves on and does not start again, so that a number remembered
 * from before the reset no longer matches. Resetting the file takes the export utilities along,
 * and resetting the entity registry takes the id table and the type names once no entity is alive.
 * SaveTypeUtils and RestoreTypeUtils form a pair: a snapshot, and a journal of steps that lead
 * back to it.
 */
#include "tests/support/OrvQLNTestState.h"

#include "options/OrvRunInputs.h"
#include "tests/support/OrvOptionsTestState.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNMappingUtils.h"
#include "qln/OrvQLNMappingUtilsSpec.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

void OrvQLNTestState::ResetRunModes()
{
    OrvQLNRunModes::State() = OrvQLNRunModes::Statics();
    // The inputs have to be unsettled before they may be edited, and they stay unsettled
    // afterwards.
    OrvOptionsTestState::UnsettleRunInputs();
    OrvRunInputs::Edit().qlnMode = 0;
    OrvRunInputs::Edit().qlnSubMode = 0;
}

void OrvQLNTestState::ResetFolderModes()
{
    OrvQLNRunModes::State().folderReadMode = 0;
    OrvQLNRunModes::State().folderWriteMode = 0;
}

void OrvQLNTestState::ResetExportUtils()
{
    OrvQLNExportUtils::State() = OrvQLNExportUtils::Statics();
}

void OrvQLNTestState::ResetEntityGrid()
{
    // A reference to the static pointer itself, so that the null below lands in the holder and a
    // later reset does not delete a freed grid.
    OrvQLNEntityGrid*& instance = OrvQLNEntityGrid::Instance();
    delete instance;
    instance = nullptr;
}

void OrvQLNTestState::ResetFile()
{
    // Deleted entities leave the registry and the grid themselves.
    OrvQLNFile::State().instance.reset();
    ResetExportUtils();
    // The file is already gone here; this puts back whatever else the state holds.
    OrvQLNFile::State() = OrvQLNFile::Statics();
}

void OrvQLNTestState::ResetIdTable()
{
    OrvQLNIdTable::Holder().reset();
}

void OrvQLNTestState::ResetMappingUtils()
{
    OrvQLNMappingUtils::Statics& state = OrvQLNMappingUtils::State();
    // Read before the assignment wipes it: from generation 7 the state comes out fresh but with 8,
    // so that what was remembered under 7 counts as old.
    const uint64_t generation = state.generation + 1;
    state = OrvQLNMappingUtils::Statics();
    state.generation = generation;
}

void OrvQLNTestState::ResetMappingUtilsSpec()
{
    OrvQLNMappingUtilsSpec::State() = OrvQLNMappingUtilsSpec::Statics();
}

void OrvQLNTestState::ResetTypeUtils()
{
    OrvQLNTypeUtils::State() = OrvQLNTypeUtils::Statics();
    OrvQLNTypeUtils::Undo() = OrvQLNTypeUtils::Journal();
    ++OrvQLNTypeUtils::Generation();
}

void OrvQLNTestState::SaveTypeUtils()
{
    OrvQLNTypeUtils::Saved() = OrvQLNTypeUtils::State();
    // Steps from before the snapshot would lead back past it, so the journal starts empty here.
    OrvQLNTypeUtils::Undo().undo.clear();
    OrvQLNTypeUtils::Undo().valid = true;
}

void OrvQLNTestState::RestoreTypeUtils()
{
    OrvQLNTypeUtils::Journal& journal = OrvQLNTypeUtils::Undo();
    OrvQLNTypeUtils::Statics& state = OrvQLNTypeUtils::State();
    const OrvQLNTypeUtils::Statics& saved = OrvQLNTypeUtils::Saved();
    // With a valid journal the steps are undone newest first, since a later one may build on an
    // earlier one, and the fields named after the loop are copied from the snapshot. Otherwise the
    // steps cannot be relied on and the whole snapshot is copied.
    if (journal.valid)
    {
        for (auto undo = journal.undo.rbegin(); undo != journal.undo.rend(); ++undo)
            (*undo)(state);
        state.registrationChecks = saved.registrationChecks;
        state.qlnification = saved.qlnification;
        state.trace = saved.trace;
        state.builtinRelationsRegistered = saved.builtinRelationsRegistered;
        // Filled at once from fixed rows when first asked.
        if (state.classes121.size() != saved.classes121.size())
            state.classes121 = saved.classes121;
    }
    else
    {
        state = saved;
    }
    // The snapshot is left as it is and the journal starts over from it, so one save serves many
    // restores.
    journal.undo.clear();
    journal.valid = true;
    ++OrvQLNTypeUtils::Generation();
}

void OrvQLNTestState::ResetEntityRegistry()
{
    OrvQLNEntityRegistry& registry = OrvQLNEntity::RegistryOf();
    const uint64_t generation = registry.generation + 1;
    // Entities may outlive this reset. Their own registrations are cleared while byId still leads
    // to them; after the assignment below it no longer does.
    for (const OrvQLNEntityRegistrations& registrations : registry.byId)
        registrations.ForEachEntity([](OrvQLNEntity* entity) { entity->ClearRegistrations(); });
    registry = OrvQLNEntityRegistry();
    registry.generation = generation;
    // Without entities nothing holds an id's number or a name.
    if (OrvQLNEntity::LiveEntities() == 0)
    {
        ResetIdTable();
        OrvQLNEntity::TypeNamesOf() = OrvQLNEntityTypeNames();
    }
}
