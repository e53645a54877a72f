#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemFault.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/system/OrvSystemTools.h"

namespace
{
struct RunFolderState
{
    std::string folder;
    std::string shared;
    bool hadTmpDir = false;
    std::string oldTmpDir;
};

RunFolderState& State()
{
    static RunFolderState state;
    return state;
}

std::string SharedTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

bool OrvRunTempFolder::Create()
{
    RunFolderState& state = State();
    if (!state.folder.empty())
        return true;
    state.shared = SharedTempFolder();
    std::string pattern = state.shared + "/quorel_" + OrvSystemTools::GetLoginName() + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (OrvSystemFault::Fails("mkdtemp") || ::mkdtemp(buffer.data()) == nullptr)
        return false;
    state.folder.assign(buffer.data());
    const char* old = std::getenv("TMPDIR");
    state.hadTmpDir = old != nullptr;
    state.oldTmpDir = old != nullptr ? old : "";
    ::setenv("TMPDIR", state.folder.c_str(), 1);
    return true;
}

std::string OrvRunTempFolder::Get()
{
    return State().folder;
}

std::string OrvRunTempFolder::SharedFolder()
{
    RunFolderState& state = State();
    return state.folder.empty() ? SharedTempFolder() : state.shared;
}

void OrvRunTempFolder::Remove()
{
    RunFolderState& state = State();
    if (state.folder.empty())
        return;
    // The folder was made by this run under a name of its own: all of it is ours.
    std::error_code ignored;
    std::filesystem::remove_all(state.folder, ignored);
    if (state.hadTmpDir)
        ::setenv("TMPDIR", state.oldTmpDir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    state = RunFolderState();
}
