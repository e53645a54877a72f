#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/system/OrvTmpDir.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxtools/OrvNXRenameTools.h"
#include "run/OrvQuorelStats.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

// Renaming over stand-in part files in a working folder: the driver's delete
// candidates and send-to flag are captured, and the NX stand-in's clone runs
// for real.
class OrvNXRenameToolsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetRenameTools();
        OrvNXToolsTestState::ResetKinTools();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir(mDir);
        SetOption("QuorelRenameMethod", "UF_Clone");
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetRenameTools();
        OrvNXToolsTestState::ResetKinTools();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir("");
        NXToolsTest::TearDown();
        mKinematics.clear();
    }

    // A node of the master structure for a file of the working folder; a new
    // name when one is given.
    AsmNode* Node(AsmNode* node, const std::string& newName = "")
    {
        Append(node);
        if (!newName.empty())
            node->SetExternalNameNew(newName, 0);
        return node;
    }
    AsmNode* Product(const std::string& name, const std::string& newName = "")
    {
        return Node(new AsmNodeNXProd(mDir + "/" + name), newName);
    }
    AsmNode* Part(const std::string& name, const std::string& newName = "")
    {
        return Node(new AsmLeafNXPart(mDir + "/" + name), newName);
    }
    static void Link(AsmNode* father, AsmNode* child) { new AsmLink(father, child, 1); }

    // A kinematics KIN: the root part beside a sub-directory with the files.
    OrvNXKinematics* Kinematics(const std::string& name, const std::vector<std::string>& files)
    {
        std::filesystem::create_directories(mDir + "/" + name);
        for (const std::string& file : files)
            WriteText(name + "/" + file, "NXSIM-PART 1\npart uid=|units=MM\n");
        mKinematics.push_back(std::make_unique<OrvNXKinematics>(mDir + "/" + name + ".prt", ORV_NXKIN_UNZIPPED));
        return mKinematics.back().get();
    }
    AsmNode* KinArchive(OrvNXKinematics* kinematics, const std::string& newName = "")
    {
        const std::string base = kinematics->GetKinDirName();
        AsmNode* node = Node(new AsmLeafNXKinArc(mDir + "/" + base + ".zip"), newName);
        node->SetKinematics(kinematics);
        return node;
    }

    void WriteText(const std::string& name, const std::string& text)
    {
        std::ofstream out(mDir + "/" + name);
        out << text;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(mDir + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mDir + "/" + name); }
    bool IsCandidate(const std::string& name) const
    {
        return OrvRunState::GetDeleteCandidates().count(mDir + "/" + name) != 0;
    }
    // Entries of the working folder whose names begin with the text.
    int CountEntries(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(mDir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
    // An editor stand-in that records each run (its directory and arguments)
    // and the file-reference list it was given, then exits with the code.
    void InstallRecordingEditor(int exitCode)
    {
        const std::string dir = mDir + "/editor";
        std::filesystem::create_directories(dir);
        mEditorLog = dir + "/calls.txt";
        const std::string path = dir + "/part_file_reference_editor";
        std::ofstream out(path);
        out << "#!/bin/sh\n"
            << "echo \"$PWD|$*\" >> '" << mEditorLog << "'\n"
            << "cat \"$3\" >> '" << dir << "/refs.txt'\n"
            << "exit " << exitCode << "\n";
        out.close();
        ::chmod(path.c_str(), 0755);
        SetOption("QuorelNXEditRefsAbsPath", dir);
    }
    // The build's editor stand-in, where the program looks for it beside the build's programs.
    void UseEditorStandIn()
    {
        const std::string dir =
            std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/NXEditRefs";
        ASSERT_TRUE(std::filesystem::exists(dir + "/part_file_reference_editor"))
            << "build the target nxeditrefs first";
        SetOption("QuorelNXEditRefsAbsPath", dir);
    }
    std::vector<std::string> EditorCalls() const
    {
        std::vector<std::string> calls;
        std::ifstream in(mEditorLog);
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }

    std::string mEditorLog;
    std::vector<std::unique_ptr<OrvNXKinematics>> mKinematics;
};
