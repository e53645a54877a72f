#pragma once

#include "run/OrvRunState.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "nxtools/OrvNXExport.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

class OrvNXExportTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        // Drawings count as drawings, not as the products they also are.
        ORVNXOptionManager::GetInstance().Set("QuorelDrawingClassification", "Standard");
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        NXToolsTest::TearDown();
    }

    // Three parts: a geometry part changed by the run, the product above it
    // and a drawing; the product is the root.
    void ThreeParts()
    {
        WritePart("geo.prt");
        WritePart("asm.prt", {"geo.prt"});
        WritePart("sheet.prt", {"geo.prt"}, true);
        mRoot = OpenPart("asm.prt");
        mGeo = OpenPart("geo.prt");
        mSheet = OpenPart("sheet.prt");
        mRoot->SetMarker(IS_ROOT_PART);
        // Changed parts: an unchanged one keeps its file and is not saved.
        for (ORVNXPart* part : {mRoot, mGeo, mSheet})
            part->SetMarker(PART_IS_DIRTY);
    }
    // The files in the order the wrapper saved them.
    std::vector<std::string> SavedInOrder() const
    {
        std::vector<std::string> names;
        const std::string log = mWrapperLog.str();
        const std::string head = "Start    saving the document    : ";
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
        {
            const size_t begin = at + head.size();
            names.push_back(log.substr(begin, log.find(' ', begin) - begin));
        }
        return names;
    }
    std::string All() const { return Log() + mWrapperLog.str(); }

    ORVNXPart* mRoot = nullptr;
    ORVNXPart* mGeo = nullptr;
    ORVNXPart* mSheet = nullptr;
    OrvNXExport mExport;
};
