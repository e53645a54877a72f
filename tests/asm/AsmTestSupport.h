/*
 * Gives tests of the structure model a common start and end: process-wide state is reset, an
 * option list is installed and log output is captured. The base fixture does the resets, and the
 * two derived ones call its set-up first and then choose the run state they need. One builds nodes
 * known by product number, the other nodes with files on disk. Unless a test passes its own
 * structure, nodes go into the global g_MasterAsmStruct, so they last until the next reset.
 * Options are changed through SetOption, which keeps the cached switches and the run's inputs in
 * step with the list.
 */
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "options/OrvOpt.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RunStateHooks.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvOptionsTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

// Every process-wide state of the structure model back to its start, a real
// option list installed and both logs captured at every level.
class AsmTest : public ::testing::Test
{
protected:
    // The capture starts first, so output of the resets goes into it. The closing ClearLogs drops
    // that output, and a test begins with empty logs.
    void SetUp() override
    {
        mLogs.emplace();
        OrvOptionList::Set(&mOptions);
        TestRunState::Reset();
        OrvOptionsTestState::ResetRunInputs();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvAsmTestState::ResetNodeSerials();
        OrvAsmTestState::ResetLinkIds();
        OrvAsmTestState::ResetStructUtils();
        AsmNodeSerialize::ResetReadNodes();
        OrvQLNTestState::ResetEntityRegistry();
        OrvQLNTestState::ResetTypeUtils();
        // Registration has to follow the two resets above it, so that each test starts from one
        // fresh set of types.
        OrvQLNTypeUtils::RegisterAllTypes();
        OrvQLNTestState::ResetRunModes();
        OrvSystemTools::ResetTestSwitchCache();
        ClearLogs();
    }

    // The structure is emptied while the option list and the capture are still in place.
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        AsmNodeSerialize::ResetReadNodes();
        OrvAsmTestState::ResetStructUtils();
        // gtest builds a new fixture for each test and mOptions dies with it, so the global
        // pointer must not keep its address.
        OrvOptionList::Set(nullptr);
        OrvOptionsTestState::ResetRunInputs();
        OrvSystemTools::ResetTestSwitchCache();
        // The driver's option evaluation points the wrapper's log at the
        // captured file log; it must not outlive the capture.
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        // From here on Log() and its siblings would read an empty optional, so no later step may
        // ask for the logs.
        mLogs.reset();
    }

    // The name must be known to the option list. The failed assertion leaves this helper only, so
    // the calling test goes on with the option unset.
    void SetOption(const std::string& name, const std::string& value)
    {
        OrvOption* option = mOptions.GetOption(name);
        ASSERT_NE(option, nullptr) << name;
        option->SetValue(value);
        OrvSystemTools::ResetTestSwitchCache();
        StoreRunInput(name);
    }
    // What the driver's evaluation stores of these options, the tests find
    // in the run's inputs.
    static void StoreRunInput(const std::string& name)
    {
        // The values are read back through OrvOpt instead of being parsed from the caller's
        // string. Names not listed here, such as QuorelZipTool, change the option alone.
        OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
        if (name == "InFile")
            inputs.inFile = OrvOpt::InFile();
        else if (name == "OutFile")
            inputs.outFile = OrvOpt::OutFile();
        else if (name == "QuorelSubProcLevel")
            inputs.subProcLevel = OrvOpt::QuorelSubProcLevel();
        else if (name == "QuorelSubProcMode")
            inputs.subProcMode = OrvOpt::Int(OrvOptId::QuorelSubProcMode, OrvRunInputs::kMainSubProcMode);
    }
    // Goes through SetOption so that the switch cache is dropped and the new words take effect.
    void SetTestSwitch(const std::string& words) { SetOption("QuorelGenericTestSwitch", words); }
    // Appends a node to the master structure, with a part number when one is given.
    AsmNode* Append(AsmNode* node, const std::string& partNumber = "")
    {
        g_MasterAsmStruct.AppendNode(node);
        // An empty number means none was given, and the node keeps what its constructor set.
        if (!partNumber.empty())
            node->SetProductIdentifier(partNumber);
        return node;
    }

    // The capture itself goes on, so a test can clear before one call and then check the output of
    // that call alone.
    void ClearLogs() { mLogs->Clear(); }
    std::string Log() const { return mLogs->All(); }
    std::string FileLog() const { return mLogs->File(); }
    std::string ConsoleLog() const { return mLogs->Console(); }

    OrvOptionListImpl mOptions;

private:
    // Optional so that the capture runs from SetUp to TearDown, not from construction to
    // destruction of the fixture.
    std::optional<LogCapture> mLogs;
};

// Roots built by product number: products and parts under /w/, and the
// names of nodes and children, in customer mode 1.
class AsmRootsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        // The base set-up resets the run state, so the customer mode must be set after it.
        AsmTest::SetUp();
        TestRunState::SetCustMode(1);
    }

    // Product("A") gives a node for /w/A.prt with the number A. No file is written. Part("A")
    // would share both path and number.
    AsmNode* Product(const std::string& name, AsmStruct& structure = g_MasterAsmStruct)
    {
        AsmNode* node = new AsmNodeNXProd("/w/" + name + ".prt");
        node->SetProductIdentifier(name);
        structure.AppendNode(node);
        return node;
    }
    AsmNode* Part(const std::string& name, AsmStruct& structure = g_MasterAsmStruct)
    {
        AsmNode* node = new AsmLeafNXPart("/w/" + name + ".prt");
        node->SetProductIdentifier(name);
        structure.AppendNode(node);
        return node;
    }
    // Keeps order and duplicates, so a test can compare the sequence as well. Null entries are not
    // allowed.
    static std::vector<std::string> Names(const std::vector<AsmNode*>& nodes)
    {
        std::vector<std::string> names;
        for (AsmNode* node : nodes)
            names.push_back(node->GetProductIdentifier());
        return names;
    }
    static std::vector<std::string> ChildNames(AsmNode* node)
    {
        std::vector<AsmNode*> children;
        return Names(AsmStruct::GetChildNodes(children, node));
    }
};

// A structure of nodes whose files lie in a temporary folder, in a forward
// patch run of customer mode 1 (components allowed).
class AsmFilesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        TestRunState::SetCustMode(1);
        TestRunState::SetDirections(true, false);
        OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    }
    void TearDown() override
    {
        // The derived state is undone first, since the base call ends the log capture.
        TestRunState::SetDirections(false, false);
        TestRunState::SetCustMode(0);
        AsmTest::TearDown();
    }

    // A node of that file name, its file written with that many bytes when
    // they are given.
    template <typename Node = AsmNodeProdV5> AsmNode* Add(const std::string& name, int bytes = -1)
    {
        // The default of -1 leaves the node without a file, while 0 writes an empty one.
        if (bytes >= 0)
            mDir.Write(name, std::string(static_cast<size_t>(bytes), 'x'));
        AsmNode* node = nullptr;
        // Decided at compile time, as the branch that does not fit the node type's constructor
        // would not build. Types made from a path alone skip the names and paths set in the other
        // branch.
        if constexpr (std::is_constructible_v<Node, std::string>)
        {
            node = new Node(mDir / name);
        }
        else
        {
            node = new Node(mDir / name, "");
            // Old and new values are set alike, so the node starts with no difference between
            // them.
            node->SetExternalName(name, 0);
            node->SetExternalNameNew(name, 0);
            node->SetExternalPath(OrvFileTools::GetDirPath(mDir / name), 0);
            node->SetExternalPathNew(OrvFileTools::GetDirPath(mDir / name), 0);
        }
        node->SetMetaDataEncoding(1);
        // Cuts at the last dot: "a.b.prt" gives "a.b". Without a dot rfind returns npos and the
        // whole name is used.
        node->SetProductIdentifier(name.substr(0, name.rfind('.')));
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }
    static AsmLink* Link(AsmNode* father, AsmNode* child) { return new AsmLink(father, child, 1); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Looks at the file log only, unlike Logged(). The search resumes one character after a hit,
    // so overlapping hits count: "aa" occurs twice in "aaa".
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        const std::string log = FileLog();
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    TempDir mDir;
};
