// The QLN scanner on any file content. Property: every entity it returns,
// written again and read back as one element, has the same attributes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/strings/OrvError.h"
#include "fuzz/FuzzQln.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
bool OnlyPlainAttributes(const OrvQLNEntity& entity)
{
    for (int i = 0; i < entity.GetAttrCount(); ++i)
    {
        if (entity.GetAttrValType(entity.GetAttrNameAtPosition(i)) != ORV_QLN_ATTR_VAL_PLAIN)
            return false;
    }
    return true;
}

// The written element as the scanner joins it: its lines with one blank.
std::string Joined(const std::string& written)
{
    std::istringstream lines(written);
    std::string line;
    std::string text;
    while (std::getline(lines, line))
    {
        const size_t first = line.find_first_not_of(' ');
        line = first == std::string::npos ? std::string() : line.substr(first);
        if (line == "/>")
            return text + " />";
        text += text.empty() ? line : " " + line;
    }
    return text;
}

void CheckRoundTrip(OrvQLNFile* file, OrvQLNEntity* entity)
{
    // Notes of feature data gain line feeds on reading; matrix rows are
    // written without their class.
    const std::string type = entity->GetType();
    if (entity->IsJ0Note() != 0 || !OnlyPlainAttributes(*entity) ||
        type == OrvQLNTypeUtils::Qlnify("j0StandardsMatrix") ||
        type == OrvQLNTypeUtils::Qlnify("j0MaterialDetailMatrix"))
    {
        return;
    }
    std::ostringstream out;
    entity->Serialize(out);
    const std::string text = Joined(out.str());
    std::unique_ptr<OrvQLNEntity> again(file->ScanEntityLine(text));
    if (again == nullptr)
        fprintf(stderr, "not read back: %s\n", text.c_str());
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->GetType() == entity->GetType());
    // An element without an id is written with an artificial one.
    if (entity->GetId() != OrvQLNEntity::GetPlaceholderId())
        FUZZ_CHECK(again->GetId() == entity->GetId());
    // Nothing is added; what is left out is checked below.
    for (int i = 0; i < again->GetAttrCount(); ++i)
    {
        const std::string name = again->GetAttrNameAtPosition(i);
        FUZZ_CHECK(name == "x-id" || entity->HasAttr(name) != 0);
    }
    for (int i = 0; i < entity->GetAttrCount(); ++i)
    {
        const std::string name = entity->GetAttrNameAtPosition(i);
        // The text of a missing attribute is never written (the writer leaves
        // it out with a severe warning).
        const std::string value = entity->GetOptAttrVal(name);
        if (name != "x-id" &&
            !(value.rfind("<", 0) == 0 && value.find(": unknown attrval for attr [") != std::string::npos))
            FUZZ_CHECK(again->GetOptAttrVal(name) == value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The scanner reads files only.
    FuzzQlnRun run;
    const std::string path = FuzzWrite("scanner.qln", data, size);
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    try
    {
        file->Open(path, "");
        file->ScanInFile();
    }
    catch (const OrvError&)
    {
        // A run that ends with a message is a sound answer to bad input.
        return 0;
    }
    // Entities of a 12.1-style file are held in the old style and written in
    // the new one: the property holds for the others, written as stored.
    if (OrvQLNRunModes::GetQlnFolderReadMode() == 2)
        return 0;
    // Written in the encoding the file was read in, as a run writes it.
    OrvQLNRunModes::SetQlnFolderWriteMode(1);
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
    for (OrvQLNEntity* entity : file->GetEntities())
        CheckRoundTrip(file, entity);
    return 0;
}
