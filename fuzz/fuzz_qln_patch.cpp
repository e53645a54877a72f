// The patch writer on any QLN text. Properties: what a patch writes reads
// back as the same entities, and a patch of that file, unchanged, writes the
// same bytes again. A file written in the 12.1 style keeps the older class of
// a file on the file entity alone: a relation end that names an older class
// reads back as its 12.1-style class, and a folder-to-file relation reads back
// as the version-to-file relation of that style. A value that is the text of a
// missing attribute is not written.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qln/OrvQLNRunModes.h"
#include "base/strings/OrvError.h"
#include "fuzz/FuzzQln.h"

namespace
{
struct Snapshot
{
    std::string type;
    std::string cls;
    std::string id;
    bool relation = false;
    std::map<std::string, std::string> values;
};

// Whether a value read back is the one read: the same text, or for the class
// or an end class of a relation written in the 12.1 style, that style's class.
bool SameValue(const Snapshot& read, const std::string& name, const std::string& value, const std::string& back)
{
    if (back == value)
        return true;
    if (!read.relation || OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return false;
    if (name == "Class")
        return back == OrvQLNTypeUtils::Get121StyleRelType(value);
    if (name != "Class1" && name != "Class2")
        return false;
    // An end class is set again in the spelling its type is registered with.
    const std::string converted = OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(value));
    return back == converted || back == OrvQLNTypeUtils::GetRegisteredTypeName(converted);
}

// Whether an entity read back is of the type read: the same, or for a
// folder-to-file relation written in the 12.1 style, that style's relation.
bool SameType(const Snapshot& read, const Snapshot& back)
{
    if (back.type == read.type)
        return true;
    return read.relation && OrvQLNRunModes::GetQlnFolderWriteMode() != 1 &&
           back.type == OrvQLNTypeUtils::Qlnify(OrvQLNTypeUtils::Get121StyleRelType(read.cls));
}

// A value as a message shows it: control bytes as \xNN.
std::string Shown(const std::string& value)
{
    std::string shown;
    for (const char c : value)
    {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
        shown += static_cast<unsigned char>(c) < 0x20 ? std::string(hex) : std::string(1, c);
    }
    return shown;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

bool DeclaresLatin1(const std::string& text)
{
    return FirstLine(text).find("8859") != std::string::npos;
}

// An element starts on the first line, as the scanner trims it.
bool ElementOnFirstLine(const std::string& text)
{
    const std::string line = FirstLine(text);
    const size_t start = line.find_first_not_of(' ');
    return start != std::string::npos && line[start] == '<' && start + 1 < line.size() && line[start + 1] != '?' &&
           line[start + 1] != '!' && line[start + 1] != '/';
}

// The text a missing attribute gives: a value that reads as it is never
// written (the writer leaves it out with a severe warning).
bool MissingValueText(const std::string& value)
{
    return value.rfind("<", 0) == 0 && value.find(": unknown attrval for attr [") != std::string::npos;
}

bool OnlyPlainAttributes(const OrvQLNEntity& entity)
{
    for (int i = 0; i < entity.GetAttrCount(); ++i)
    {
        if (entity.GetAttrValType(entity.GetAttrNameAtPosition(i)) != ORV_QLN_ATTR_VAL_PLAIN)
            return false;
    }
    return true;
}

bool MatrixRow(const OrvQLNEntity& entity)
{
    const std::string type = entity.GetType();
    return type == OrvQLNTypeUtils::Qlnify("j0StandardsMatrix") ||
           type == OrvQLNTypeUtils::Qlnify("j0MaterialDetailMatrix");
}

// The entities as the patch writes them; those written as blocks (lists and
// matrices, which the scanner leaves as lines) are not compared, nor are the
// rows of a matrix: a matrix value is written as rows that read back as
// entities of their own.
std::vector<Snapshot> Take(const std::vector<OrvQLNEntity*>& entities)
{
    std::vector<Snapshot> result;
    for (OrvQLNEntity* entity : entities)
    {
        if (MatrixRow(*entity))
            continue;
        Snapshot shot;
        shot.type = entity->GetType();
        shot.cls = entity->GetClass();
        shot.id = entity->GetId();
        shot.relation = entity->IsRelation() != 0;
        if (OnlyPlainAttributes(*entity))
        {
            for (int i = 0; i < entity->GetAttrCount(); ++i)
            {
                const std::string name = entity->GetAttrNameAtPosition(i);
                const std::string value = entity->GetOptAttrVal(name);
                if (name != "x-id" && entity->IsAttrActive(name) != 0 && !MissingValueText(value))
                    shot.values[name] = value;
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
    // As patch mode does: the 12.1 style unless the file is in the older one.
    OrvQLNRunModes::SetQlnFolderWriteMode(2);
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
    // The first line decides the encoding a file is read in; that is the
    // declaration of a QLN file. Where it holds an element instead, the patch
    // may write that element anew and the mark with it: what such a file reads
    // back as is not compared.
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (ElementOnFirstLine(input) && DeclaresLatin1(input) != DeclaresLatin1(written))
        return 0;
    std::vector<Snapshot> readBack;
    FuzzResetQln();
    const bool again = Patch(first, second, &readBack);
    if (!again)
        fprintf(stderr, "the patched file is not read again:\n%s\n", written.c_str());
    FUZZ_CHECK(again);
    if (read.size() != readBack.size())
        fprintf(stderr, "%zu entities read, %zu read back from:\n%s\n", read.size(), readBack.size(), written.c_str());
    FUZZ_CHECK(read.size() == readBack.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        FUZZ_CHECK(SameType(read[i], readBack[i]));
        // An entity without an id is written with an artificial one.
        if (read[i].id != OrvQLNEntity::GetPlaceholderId())
            FUZZ_CHECK(read[i].id == readBack[i].id);
        if (read[i].values.count("<blocks>") != 0 || readBack[i].values.count("<blocks>") != 0)
            continue;
        for (const auto& [name, value] : read[i].values)
        {
            auto found = readBack[i].values.find(name);
            if (found == readBack[i].values.end() || !SameValue(read[i], name, value, found->second))
            {
                fprintf(stderr, "%s.%s: >%s< read back as >%s<\n", read[i].id.c_str(), name.c_str(),
                        Shown(value).c_str(),
                        found == readBack[i].values.end() ? "(missing)" : Shown(found->second).c_str());
                __builtin_trap();
            }
        }
    }
    // A value the writer left out changes what the second patch reads (a
    // class left out comes back as the type's own): the bytes are compared
    // only where nothing was left out.
    if (std::string(reinterpret_cast<const char*>(data), size).find(": unknown attrval for attr [") !=
        std::string::npos)
        return 0;
    // The author's note is marked by the first patch, once.
    const std::string rewritten = FuzzRead(second);
    if (rewritten != written)
        fprintf(stderr, "first patch:\n%s\nsecond patch:\n%s\n", written.c_str(), rewritten.c_str());
    FUZZ_CHECK(rewritten == written);
    return 0;
}
