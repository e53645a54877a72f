#pragma once
// Shared fixture of the object-model tests: captures the wrapper's log lines
// and turns a fatal stop into a C++ exception the test can expect.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "nxsim/NXObject.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"
#include "tests/support/ORVNXTestState.h"

struct WrapperAbort
{
    std::string message;
    int returnCode;
};

inline void ThrowingAbort(const char* message, int returnCode)
{
    throw WrapperAbort{message ? message : "", returnCode};
}

class WrapperLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ORVNXTestState::ResetLog();
        ResetObjectModel();
        nxsim::Simulator::Reset();
        ORVNXSysUtils_SetLogStream(&m_log, "", "");
        ORVNXSysUtils_SetLogLevel(5);
        ORVNXSysUtils_SetAbortCallbackMethod(&ThrowingAbort);
    }
    void TearDown() override
    {
        ResetObjectModel();
        ORVNXTestState::ResetLog();
    }

    // Everything the object model keeps per process, back to its state at load.
    static void ResetObjectModel()
    {
        ORVNXObjectManager::Cleanup();
        ORVNXObjectManager::GetHooks() = ORVNXObjectManager::Hooks();
        ORVNXTestState::ResetObject();
        ORVNXTestState::ResetOptions();
        ORVNXEquiManager::GetInstance().Clear();
        ORVNXTestState::ResetLoadOptions();
        ORVNXTestState::ResetSession();
    }

    std::string Log() const { return m_log.str(); }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_log.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool LogHas(const std::string& text) const { return m_log.str().find(text) != std::string::npos; }
    void ClearLog() { m_log.str(""); }

    std::ostringstream m_log;
};

// A bare NX object of the stand-in: a tag and attributes, no part.
class SimObject : public NXOpen::NXObject
{
public:
    NXOpen::BasePart* OwningPart() override { return nullptr; }
};

// A wrapper following the construction protocol of the library's wrapper
// classes. A tag >= 0 replaces NX's tag, so registry tests can use made-up
// handles; with -1 the handle must be a real NX object.
class TestWrapper : public ORVNXObject
{
public:
    TestWrapper(void* handle, ORV_NXOBJECT_CLASSID classId, std::string name, int tag = -1)
        : ORVNXObject(nullptr), m_name(std::move(name)), m_fakeTag(tag)
    {
        m_classId = classId;
        m_initialized = 1;
        SetHandle(handle);
    }
    int GetTag() override { return m_fakeTag >= 0 ? m_fakeTag : ORVNXObject::GetTag(); }
    void ObjectManagerDump(int level) override
    {
        ORVNXSysUtils_LogInfo("dump of " + m_name + " level " + std::to_string(level));
    }
    std::string CharacteristicName() override { return m_name; }
    std::string ShortCharacteristicName() override { return "short " + m_name; }
    std::string Name() override { return m_name; }
    void Rename(const std::string& name) { m_name = name; }

private:
    std::string m_name;
    int m_fakeTag;
};

// Made-up handle number i (never dereferenced).
inline void* FakeHandle(int i)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x10000 + 16 * i));
}
