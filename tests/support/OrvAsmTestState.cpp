/*
 * Undoes what a test leaves in the static state of the assembly classes, one method per class.
 * Counters and caches are replaced by newly constructed objects, while owned objects behind plain
 * pointers are deleted first. The methods do not call each other, so a test has to call each one
 * whose state it touched.
 */
#include "tests/support/OrvAsmTestState.h"

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvModel.h"
#include "asm/OrvModelList.h"

void OrvAsmTestState::ResetStruct(AsmStruct& structure)
{
    structure.Clear();
    for (AsmConnector* connector : structure.mConnectors)
        delete connector;
    // The connectors were just deleted, so the list must not keep their pointers.
    structure.mConnectors.clear();
    structure.mCycleFound = false;
    structure.mName.clear();
    structure.mHasLUNodes = 0;
    structure.mNXDrawingNodesStatus = -1;
    // The artificial root and the counters are shared by the whole process, so resetting a local
    // structure must leave them alone.
    if (&structure == &g_MasterAsmStruct)
    {
        s_ArtificialRoot = nullptr;
        AsmStruct::State() = AsmStruct::Statics();
    }
}

void OrvAsmTestState::ResetLinkIds()
{
    AsmLink::State() = AsmLink::Statics();
}

void OrvAsmTestState::ResetModelIds()
{
    OrvModel::State() = OrvModel::Statics();
}

void OrvAsmTestState::ResetNodeSerials()
{
    AsmNode::State() = AsmNode::Statics();
}

void OrvAsmTestState::ResetStructUtils()
{
    AsmStructUtils::TagsOf().occurrences.clear();
    AsmStructUtils::TagsOf().instances.clear();
    AsmStructUtils::TagsOf() = AsmStructUtils::TagMaps();
    AsmStructUtils::CachesOf() = AsmStructUtils::QueryCaches();
    AsmStructUtils::SendtoOf() = AsmStructUtils::SendtoMaps();
}

void OrvAsmTestState::ResetStructServices()
{
    AsmStructServices defaults;
    AsmStructServices::InstallDefaults(defaults);
    AsmStructServices::Get() = defaults;
}

void OrvAsmTestState::ResetModelList()
{
    if (OrvModelList::smpInstance == nullptr)
        return;
    OrvModelList::smpInstance->Clear();
    delete OrvModelList::smpInstance;
    // A null pointer marks the list as absent, so a repeated call returns early and does not
    // delete twice.
    OrvModelList::smpInstance = nullptr;
}
