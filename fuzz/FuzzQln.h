#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvQLNTestState.h"

// Plain system calls: a file stream costs more to set up than the small
// inputs cost to write.
inline std::string FuzzWrite(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = FuzzFolder() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    for (size_t done = 0; done < size;)
    {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0)
            std::abort();
        done += static_cast<size_t>(wrote);
    }
    close(fd);
    return path;
}

inline std::string FuzzRead(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;)
        text.append(block, static_cast<size_t>(got));
    close(fd);
    return text;
}

// Registering every type is most of a small run's work: it is done once, and
// the registry is brought back to that state only when a run changed it (a
// file registers its classes).
inline void FuzzRegisterTypes()
{
    static const bool saved = []
    {
        OrvQLNTestState::ResetTypeUtils();
        OrvQLNTypeUtils::RegisterAllTypes();
        OrvQLNTestState::SaveTypeUtils();
        return true;
    }();
    (void)saved;
    static uint64_t registered = OrvQLNTypeUtils::GetGeneration();
    if (OrvQLNTypeUtils::GetGeneration() != registered)
    {
        OrvQLNTestState::RestoreTypeUtils();
        registered = OrvQLNTypeUtils::GetGeneration();
    }
}

// A fresh QLN model with every built-in type registered, as a run starts.
// It also frees what the last run made before that run ends: libFuzzer takes
// a run that allocates more than it frees for a possible leak and checks the
// whole heap, which costs many times the run itself.
inline void FuzzResetQln()
{
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetFolderModes();
    OrvQLNTestState::ResetEntityGrid();
    OrvQLNTestState::ResetEntityRegistry();
    FuzzRegisterTypes();
    OrvLogTestState::ResetQuorel();
    FuzzQuietLogs();
}

// One run of a QLN target: nothing kept after it. A run starts from the model
// the last one left, fresh already; only the first run makes it.
struct FuzzQlnRun
{
    FuzzQlnRun()
    {
        static const bool made = (FuzzResetQln(), true);
        (void)made;
    }
    ~FuzzQlnRun() { FuzzResetQln(); }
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
