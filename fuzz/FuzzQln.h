#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

// A folder of the fuzzer's own for the files the readers take: in memory
// where the system has one, removed at the end.
inline const std::string& FuzzFolder()
{
    static const std::string folder = []
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        static std::string made = std::string(base) + "/orv_fuzz_XXXXXX";
        if (mkdtemp(made.data()) == nullptr)
            std::abort();
        std::atexit([] { std::system(("rm -rf '" + made + "'").c_str()); });
        return made;
    }();
    return folder;
}

inline std::string FuzzWrite(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = FuzzFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string FuzzRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Registering every type is most of a small run's work: it is done again
// only when a run changed the registry (a file registers its classes).
inline void FuzzRegisterTypes()
{
    static uint64_t registered = UINT64_MAX;
    if (OrvQLNTypeUtils::GetGeneration() != registered)
    {
        OrvQLNTypeUtils::Reset();
        OrvQLNTypeUtils::RegisterAllTypes();
        registered = OrvQLNTypeUtils::GetGeneration();
    }
}

// A fresh QLN model with every built-in type registered, as a run starts.
inline void FuzzResetQln()
{
    OrvQLNFile::Reset();
    OrvQLNRunModes::ResetFolderModes();
    OrvQLNEntityGrid::Reset();
    OrvQLNEntity::ResetRegistry();
    FuzzRegisterTypes();
    OrvQuorel::Reset();
    FuzzQuietLogs();
}

// Frees what a run made before the run ends: libFuzzer takes a run that
// allocates more than it frees for a possible leak and checks the whole heap,
// which costs many times the run itself.
inline void FuzzEndQln()
{
    OrvQLNFile::Reset();
    OrvQLNRunModes::ResetFolderModes();
    OrvQLNEntityGrid::Reset();
    OrvQLNEntity::ResetRegistry();
    FuzzRegisterTypes();
    OrvQuorel::Reset();
    FuzzQuietLogs();
}

// One run of a QLN target: a fresh model at its start, nothing kept after it.
struct FuzzQlnRun
{
    FuzzQlnRun() { FuzzResetQln(); }
    ~FuzzQlnRun() { FuzzEndQln(); }
    FuzzQlnRun(const FuzzQlnRun&) = delete;
    FuzzQlnRun& operator=(const FuzzQlnRun&) = delete;
};

// Whether the entities are the same: types, ids and every attribute's value.
inline bool FuzzSameEntities(const std::vector<OrvQLNEntity*>& a, const std::vector<OrvQLNEntity*>& b,
                             std::string* difference)
{
    if (a.size() != b.size())
    {
        *difference = "count " + std::to_string(a.size()) + " / " + std::to_string(b.size());
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i]->GetType() != b[i]->GetType() || a[i]->GetId() != b[i]->GetId())
        {
            *difference = "entity " + a[i]->GetPrefixedId() + " / " + b[i]->GetPrefixedId();
            return false;
        }
        for (int p = 0; p < a[i]->GetAttrCount(); ++p)
        {
            const std::string name = a[i]->GetAttrNameAtPosition(p);
            if (name == "x-id" || a[i]->IsAttrActive(name) == 0)
                continue;
            if (a[i]->GetOptAttrVal(name) != b[i]->GetOptAttrVal(name))
            {
                *difference = a[i]->GetPrefixedId() + "." + name + ": >" + a[i]->GetOptAttrVal(name) + "< / >" +
                              b[i]->GetOptAttrVal(name) + "<";
                return false;
            }
        }
    }
    return true;
}
