#include "base/system/OrvStatCache.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

namespace
{
struct StatCacheState
{
    std::mutex mutex;
    int scopes = 0;
    std::unordered_map<std::string, struct stat> kept;
};

StatCacheState& Shared()
{
    static StatCacheState state;
    return state;
}

// Callers join a folder that ends in a delimiter and a name with one more
// ("dir//a.prt"): the system reads both spellings alike, so they share one
// answer.
std::string KeyOf(const std::string& path)
{
    std::string key;
    key.reserve(path.size());
    for (const char c : path)
        if (c != '/' || key.empty() || key.back() != '/')
            key.push_back(c);
    return key;
}
} // namespace

OrvStatCache::Scope::Scope()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.scopes;
}

OrvStatCache::Scope::~Scope()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.scopes == 0)
        state.kept.clear();
}

int OrvStatCache::Stat(const std::string& path, struct stat& info)
{
    StatCacheState& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.scopes == 0)
    {
        lock.unlock();
        return ::stat(path.c_str(), &info);
    }
    const bool plain = path.find("//") == std::string::npos;
    const std::string folded = plain ? std::string() : KeyOf(path);
    const std::string& key = plain ? path : folded;
    if (const auto kept = state.kept.find(key); kept != state.kept.end())
    {
        info = kept->second;
        return 0;
    }
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    state.kept.emplace(key, info);
    return 0;
}

void OrvStatCache::Forget()
{
    StatCacheState& state = Shared();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.kept.clear();
}
