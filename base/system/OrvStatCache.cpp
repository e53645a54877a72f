#include "base/system/OrvStatCache.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

namespace
{
struct State
{
    std::mutex mutex;
    int scopes = 0;
    std::unordered_map<std::string, struct stat> kept;
};

State& Shared()
{
    static State state;
    return state;
}
} // namespace

OrvStatCache::Scope::Scope()
{
    State& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.scopes;
}

OrvStatCache::Scope::~Scope()
{
    State& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.scopes == 0)
        state.kept.clear();
}

int OrvStatCache::Stat(const std::string& path, struct stat& info)
{
    State& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.scopes == 0)
    {
        lock.unlock();
        return ::stat(path.c_str(), &info);
    }
    if (const auto kept = state.kept.find(path); kept != state.kept.end())
    {
        info = kept->second;
        return 0;
    }
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    state.kept.emplace(path, info);
    return 0;
}

void OrvStatCache::Forget()
{
    State& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.kept.clear();
}
