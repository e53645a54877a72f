/*
 * Resets the static state of the NX tools; no method here calls another, so a test combines the
 * ones it needs. Most of them assign a freshly constructed state object, which also covers fields
 * added to that state later. The others clear chosen members or drop a held instance, and a field
 * added there needs a line of its own.
 */
#include "tests/support/OrvNXToolsTestState.h"

#include "nxtools/AsmStructNXPasses.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvMMLTools.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXDRWTools.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXExportChecks.h"
#include "nxtools/OrvNXKinMgr.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxtools/OrvNXMMLTools.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXRenameToolsState.h"
#include "nxtools/OrvNXScanServices.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxtools/OrvNXTraverser.h"
#include "asm/OrvNXKinematics.h"
#include "nxwrapper/ORVNXSession.h"

void OrvNXToolsTestState::ResetRenameTools()
{
    OrvNXRenameToolsState::Get() = OrvNXRenameToolsState();
}

void OrvNXToolsTestState::ResetTraverser()
{
    OrvNXTraverser::State() = OrvNXTraverser::Statics();
}

void OrvNXToolsTestState::ResetDTTools()
{
    OrvNXDTTools::State() = OrvNXDTTools::Statics();
}

void OrvNXToolsTestState::ResetScannerPDM()
{
    OrvNXScannerPDM::State() = OrvNXScannerPDM::Statics();
}

void OrvNXToolsTestState::ResetKinMgr()
{
    // The manager object itself stays and only these three members are emptied, so a reference to
    // it taken earlier remains good.
    OrvNXKinMgr& manager = OrvNXKinMgr::GetInstance();
    manager.mKinematics.clear();
    manager.mScanDir.clear();
    manager.mMade.clear();
}

void OrvNXToolsTestState::ResetDRWTools()
{
    OrvDRWTools::State() = OrvDRWTools::Statics();
}

void OrvNXToolsTestState::ResetPDMTools()
{
    OrvNXPDMTools::State() = OrvNXPDMTools::Statics();
}

void OrvNXToolsTestState::ResetKinTools()
{
    OrvNXKinTools::State() = OrvNXKinTools::Statics();
}

void OrvNXToolsTestState::ResetNXExportTrace()
{
    // Assigning fresh Statics here would also drop handledTCLinks and replacedTags, which
    // ResetNXExportTCLinks clears on its own.
    OrvNXExport::State().fullTrace.Forget();
}

void OrvNXToolsTestState::ResetNXExportTCLinks()
{
    // The two records are cleared together, while fullTrace keeps its decision; a test that needs
    // both back calls ResetNXExportTrace too.
    OrvNXExport::State().handledTCLinks.clear();
    OrvNXExport::State().replacedTags.clear();
}

void OrvNXToolsTestState::ResetNXDRWTools()
{
    OrvNXDRWTools::State() = OrvNXDRWTools::Statics();
}

void OrvNXToolsTestState::ResetNXCSTTools()
{
    OrvNXCSTTools::State() = OrvNXCSTTools::Statics();
}

void OrvNXToolsTestState::ResetMMLTools()
{
    OrvMMLTools::State() = OrvMMLTools::Statics();
}

void OrvNXToolsTestState::ResetNXMMLTools()
{
    OrvNXMMLTools::State() = OrvNXMMLTools::Statics();
}

void OrvNXToolsTestState::ResetScanServices()
{
    // The whole object is replaced, so hooks installed by a test must be installed again after
    // this.
    OrvNXScanServices::Get() = OrvNXScanServices();
}

void OrvNXToolsTestState::ResetSingleton()
{
    // The order matters: the session object outlives the instance, which may still need it while
    // it is being destroyed.
    OrvNXSingleton::State().instance.reset();
    OrvNXSingleton::State().ownSession.reset();
}

void OrvNXToolsTestState::ResetJtCloneMgr()
{
    // Only the held instance is dropped; with none held this changes nothing.
    OrvJtCloneMgr::State().instance.reset();
}

void OrvNXToolsTestState::ResetTemplateRules()
{
    OrvNXExportChecks::State().Clear();
}

void OrvNXToolsTestState::ResetStructNXPasses()
{
    AsmStructNXPasses::State() = AsmStructNXPasses::Statics();
}
