// One text as a QLN value, an entity id, a relation end and a class, written
// in either output encoding and read back. Properties: UTF-8 output reads back
// byte for byte, a text that is no UTF-8 as its Latin-1 letters; ISO 8859-1 output reads back the same text where
// Latin-1 can hold it, and always as UTF-8; an id and the relation end naming it stay equal.
#include <sstream>
#include <string>

#include "qln/OrvQLNRunModes.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvStringTools.h"
#include "base/strings/OrvUnicode.h"
#include "fuzz/FuzzQln.h"

namespace
{
bool ValidUTF8(const std::string& text, bool* latin1)
{
    *latin1 = true;
    const auto* bytes = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char b = bytes[i];
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size() || !OrvUnicode::IsLegalUTF8(bytes + i, length))
            return false;
        if (length > 2 || (length == 2 && b > 0xC3))
            *latin1 = false;
        i += static_cast<size_t>(length);
    }
    return true;
}

const char* const kHeadUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char* const kHeadLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQlnRun run;
    const std::string value(reinterpret_cast<const char*>(data), size);
    bool latin1 = false;
    const bool valid = ValidUTF8(value, &latin1);
    for (const int encoding : {ORV_QLN_ATTR_ENCODING_UTF8, ORV_QLN_ATTR_ENCODING_ISO8859})
    {
        // The run starts fresh; the second encoding after the first one's scan.
        if (encoding != ORV_QLN_ATTR_ENCODING_UTF8)
            FuzzResetQln();
        std::string text = encoding == ORV_QLN_ATTR_ENCODING_UTF8 ? kHeadUTF8 : kHeadLatin1;
        {
            // Classes as they stand: the 12.1 style would map them on writing.
            OrvQLNRunModes::SetQlnFolderWriteMode(1);
            OrvQLNFile::SetQLNOutEncoding(encoding);
            OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
            std::ostringstream out;
            OrvQLNEntity master("J0prtmst", ORV_QLN_SOURCE_INTERNAL);
            master.SetId("7" + value, 0);
            master.SetAttrVal("Name", value, ORV_QLN_ATTR_ENCODING_UTF8);
            master.Serialize(out);
            OrvQLNEntity relation("J2pprdst", ORV_QLN_SOURCE_INTERNAL);
            relation.SetId("9", 0);
            relation.SetLeftId(master.GetPrefixedId());
            relation.SetRightId("ID8");
            relation.SetAttrVal("Class1", value, ORV_QLN_ATTR_ENCODING_UTF8);
            relation.Serialize(out);
            OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
            text += out.str();
        }
        const std::string path = FuzzWrite("escape.qln", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        FuzzResetQln();
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        try
        {
            file->Open(path, "");
            file->ScanInFile();
        }
        catch (const OrvError&)
        {
            fprintf(stderr, "written entities not read:\n%s\n", text.c_str());
            __builtin_trap();
        }
        if (file->GetEntities().size() != 2)
            fprintf(stderr, "written entities not read:\n%s\n", text.c_str());
        FUZZ_CHECK(file->GetEntities().size() == 2);
        OrvQLNEntity* master = file->GetEntities()[0];
        OrvQLNEntity* relation = file->GetEntities()[1];
        const std::string name = master->GetOptAttrVal("Name");
        // The same text, whatever it became, wherever it stands.
        FUZZ_CHECK(master->GetId() == "7" + name);
        FUZZ_CHECK(relation->GetOptAttrVal("Left-r") == master->GetPrefixedId());
        FUZZ_CHECK(relation->GetOptAttrVal("Class1") == name);
        if (encoding == ORV_QLN_ATTR_ENCODING_UTF8)
        {
            // Bytes that are no UTF-8 are written as their Latin-1 letters.
            const std::string written = valid ? value : OrvStringTools::Latin1ToUTF8(value);
            if (name != written)
                fprintf(stderr, ">%s< read back as >%s< from:\n%s\n", value.c_str(), name.c_str(), text.c_str());
            FUZZ_CHECK(name == written);
        }
        else
        {
            bool unused = false;
            FUZZ_CHECK(ValidUTF8(name, &unused));
            if (valid && latin1)
                FUZZ_CHECK(name == value);
        }
    }
    return 0;
}
