// The QLN importer on any QLN text: the structure it builds. Properties: every
// part file it names is a plain file name in the folder of the QLN file, with
// no control character (or the run ends as bad input); a node's product
// identifier is its version's part number, in UTF-8 also when read from a
// Latin-1 file, with the characters a file name must not hold replaced.
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/strings/OrvError.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/strings/OrvUnicode.h"
#include "base/system/OrvFilePort.h"
#include "fuzz/FuzzQln.h"
#include "main/OrvDriver.h"
#include "main/OrvQLNImport.h"
#include "masterdata/OrvMDManager.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNRunModes.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
bool ValidUTF8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char b = bytes[i];
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size() || !OrvUnicode::IsLegalUTF8(bytes + i, length))
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

bool PlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return false;
    for (char c : name)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A version's node is named by its part number (its position number where
// QuorelUseQlnDia2PartNumFor names the version's type), in UTF-8, with each
// character QuorelInvalidPNChars forbids replaced by "_".
std::string ProductIdentifierOf(const OrvQLNEntity& version)
{
    std::string name = version.GetAttrVal("Partnumber");
    const std::string position = version.GetOptAttrVal("J0diaposposvnumber");
    if (!position.empty() && OrvStringTools::Contains(OrvOpt::QuorelUseQlnDia2PartNumFor(), version.GetType()))
        name = position;
    if (version.GetAttrEncoding("Partnumber") == ORV_QLN_ATTR_ENCODING_ISO8859)
        name = OrvStringTools::ConvertToUTF8(name);
    const std::string invalid = OrvOpt::QuorelInvalidPNChars();
    for (char& c : name)
    {
        if (invalid.find(c) != std::string::npos)
            c = '_';
    }
    return name;
}

void Check(const std::string& folder, bool latin1File)
{
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr)
            continue;
        const std::string external = node->GetExternalName();
        if (external != "/NULL")
        {
            if (!PlainName(external))
                fprintf(stderr, "node file name >%s<\n", external.c_str());
            FUZZ_CHECK(PlainName(external));
        }
        if (!OrvFilePort::LiesIn(folder, node->GetFilename()))
            fprintf(stderr, "node file >%s< outside >%s<\n", node->GetFilename().c_str(), folder.c_str());
        FUZZ_CHECK(OrvFilePort::LiesIn(folder, node->GetFilename()));
        if (latin1File)
            FUZZ_CHECK(ValidUTF8(node->GetProductIdentifier()));
        const OrvQLNEntity* version = node->GetQlnVersionEntity();
        if (version != nullptr && node->GetQlnFileEntity() == nullptr)
        {
            const std::string expected = ProductIdentifierOf(*version);
            if (node->GetProductIdentifier() != expected)
                fprintf(stderr, "node %s: product identifier >%s<, expected >%s<\n", node->GetId().c_str(),
                        node->GetProductIdentifier().c_str(), expected.c_str());
            FUZZ_CHECK(node->GetProductIdentifier() == expected);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The structure goes before the model: nodes refer to the file's entities.
    struct Run
    {
        FuzzQlnRun model;
        ~Run()
        {
            OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
            OrvMasterDataTestState::ResetMDManager();
            OrvMainTestState::ResetQLNImport();
            OrvMainTestState::ResetDriver();
            // The export collections of the input switch the process type.
            OrvQLNRunModes::SetQlnProcessType(0);
        }
    } run;
    const std::string path = FuzzWrite("import.qln", data, size);
    OrvRunState::SetWorkingDir(FuzzFolder());
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    try
    {
        file->Open(path, "");
        file->ScanInFile();
        OrvQLNEntityGrid::GetInstance()->Complete();
        OrvQLNImport::CreateAsmStruct(path, file->GetEntities());
    }
    catch (const OrvError&)
    {
        // A run that ends with a message is a sound answer to bad input.
        return 0;
    }
    // Elements left out as bad input end the run before any part is touched.
    if (OrvQuorel::GetErrorCode() != 299)
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        Check(FuzzFolder(), text.substr(0, text.find('\n')).find("8859") != std::string::npos);
    }
    return 0;
}
