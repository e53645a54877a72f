// The patch writer on any QLN text. Properties: what a patch writes reads
// back as the same entities, and a patch of that file, unchanged, writes the
// same bytes again.
#include <map>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "fuzz/FuzzQln.h"

namespace
{
struct Snapshot
{
    std::string type;
    std::string id;
    std::map<std::string, std::string> values;
};

bool OnlyPlainAttributes(const OrvQLNEntity& entity)
{
    for (int i = 0; i < entity.GetAttrCount(); ++i)
    {
        if (entity.GetAttrValType(entity.GetAttrNameAtPosition(i)) != ORV_QLN_ATTR_VAL_PLAIN)
            return false;
    }
    return true;
}

// The entities as the patch writes them; those written as blocks (lists and
// matrices, which the scanner leaves as lines) are not compared.
std::vector<Snapshot> Take(const std::vector<OrvQLNEntity*>& entities)
{
    std::vector<Snapshot> result;
    for (OrvQLNEntity* entity : entities)
    {
        Snapshot shot;
        shot.type = entity->GetType();
        shot.id = entity->GetId();
        if (OnlyPlainAttributes(*entity))
        {
            for (int i = 0; i < entity->GetAttrCount(); ++i)
            {
                const std::string name = entity->GetAttrNameAtPosition(i);
                if (name != "x-id" && entity->IsAttrActive(name) != 0)
                    shot.values[name] = entity->GetOptAttrVal(name);
            }
        }
        else
        {
            shot.values["<blocks>"] = "";
        }
        result.push_back(std::move(shot));
    }
    return result;
}

// Scans the file and patches it into the output; false when the file is not
// one the patch writer takes (bad input ends the run before writing).
bool Patch(const std::string& in, const std::string& out, std::vector<Snapshot>* entities)
{
    FuzzResetQln();
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    try
    {
        file->Open(in, out);
        file->ScanInFile();
        // A 12.1-style file is held in the old style and written in the new
        // one, with whatever inflation class it names as its element name.
        if (file->HasErrorOccurred() != 0 || OrvQLNRunModes::GetQlnFolderReadMode() == 2)
            return false;
        *entities = Take(file->GetEntities());
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
        file->WriteOutFile();
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
    }
    catch (const OrvError&)
    {
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
        return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQlnRun run;
    const std::string in = FuzzWrite("patch_in.qln", data, size);
    const std::string first = FuzzFolder() + "/patch_first.qln";
    const std::string second = FuzzFolder() + "/patch_second.qln";
    std::vector<Snapshot> read;
    if (!Patch(in, first, &read))
        return 0;
    const std::string written = FuzzRead(first);
    std::vector<Snapshot> readBack;
    const bool again = Patch(first, second, &readBack);
    if (!again)
        fprintf(stderr, "the patched file is not read again:\n%s\n", written.c_str());
    FUZZ_CHECK(again);
    if (read.size() != readBack.size())
        fprintf(stderr, "%zu entities read, %zu read back from:\n%s\n", read.size(), readBack.size(), written.c_str());
    FUZZ_CHECK(read.size() == readBack.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        FUZZ_CHECK(read[i].type == readBack[i].type);
        // An entity without an id is written with an artificial one.
        if (read[i].id != OrvQLNEntity::GetPlaceholderId())
            FUZZ_CHECK(read[i].id == readBack[i].id);
        if (read[i].values.count("<blocks>") != 0 || readBack[i].values.count("<blocks>") != 0)
            continue;
        for (const auto& [name, value] : read[i].values)
        {
            auto found = readBack[i].values.find(name);
            if (found == readBack[i].values.end() || found->second != value)
            {
                fprintf(stderr, "%s.%s: >%s< read back as >%s<\n", read[i].id.c_str(), name.c_str(), value.c_str(),
                        found == readBack[i].values.end() ? "(missing)" : found->second.c_str());
                __builtin_trap();
            }
        }
    }
    // The author's note is marked by every patch; the rest keeps its bytes.
    if (written.find("File written by ") == std::string::npos)
    {
        const std::string rewritten = FuzzRead(second);
        if (rewritten != written)
            fprintf(stderr, "first patch:\n%s\nsecond patch:\n%s\n", written.c_str(), rewritten.c_str());
        FUZZ_CHECK(rewritten == written);
    }
    return 0;
}
