#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "asm/AsmStruct.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

// The structure-model fixture plus a fresh NX stand-in session, the wrapper
// library's lines captured and a folder for part files.
class NXToolsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        // The nodes reach the part attributes and the openability test through these.
        OrvNXScannerPDM::InstallStructureServices();
        ORVNXTesting_ResetAll();
        mWrapperLog.str("");
        ORVNXSysUtils_SetLogStream(&mWrapperLog, "", "");
        OrvNXToolsTestState::ResetSingleton();
        OrvNXToolsTestState::ResetStructNXPasses();
        // The NX tools record into the run's state and statistics directly.
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetStats();
        mTemp.emplace();
        mDir = mTemp->Path();
        ASSERT_FALSE(mDir.empty());
    }
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        OrvAsmTestState::ResetStructServices();
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        ORVNXTestState::ResetOptions();
        ORVNXTesting_ResetAll();
        OrvNXToolsTestState::ResetSingleton();
        OrvNXToolsTestState::ResetStructNXPasses();
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetRunState();
        mTemp.reset();
        AsmTest::TearDown();
    }

    // A stand-in part file in the folder: a product when it has children, a
    // drawing when it also has a sheet with a view, else a geometry part.
    std::string WritePart(const std::string& name, const std::vector<std::string>& children = {}, bool drawing = false)
    {
        const std::string path = mDir + "/" + name;
        std::ofstream out(path);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        int id = 1;
        for (const std::string& child : children)
        {
            out << "comp " << id << "|C" << id << "|" << child << "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
            ++id;
        }
        if (drawing)
            out << "drawing 21|SHEET1\nview 22|FRONT@1|0|0\n";
        return path;
    }
    ORVNXPart* OpenPart(const std::string& name)
    {
        ORVNXPart* part = ORVNXPart::Open((mDir + "/" + name).c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                          nullptr, ORV_NXPART_TYPE_UNDEFINED);
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    // The files the run has registered for deletion, in path order.
    static std::vector<std::string> DeleteCandidates()
    {
        std::vector<std::string> paths;
        for (const auto& [path, marker] : OrvRunState::GetDeleteCandidates())
            paths.push_back(path);
        return paths;
    }
    static void ForgetDeleteCandidates()
    {
        for (const std::string& path : DeleteCandidates())
            OrvRunState::RemoveDeleteCandidate(path);
    }
    // How often the text stands in the program's log file.
    int Count(const std::string& text) const
    {
        const std::string log = FileLog();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    std::ostringstream mWrapperLog;
    std::optional<TempDir> mTemp;
    std::string mDir;
};
