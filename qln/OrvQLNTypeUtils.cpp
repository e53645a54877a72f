#include "qln/OrvQLNTypeUtils.h"

#include <map>
#include <set>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

namespace
{

struct TypeTables
{
    int registrationChecks = 1;
    int qlnification = 1;
    std::map<std::string, std::string> masters;
    std::map<std::string, std::string> versions;
    std::set<std::string> folders;
    std::set<std::string> files;
    std::set<std::string> relations;
    std::map<std::string, std::string> assemblyStructures;
    std::map<std::string, std::string> entityTypes;
    std::map<std::string, std::string> normalForms;
};

TypeTables& Tables()
{
    static TypeTables tables;
    return tables;
}

std::string StripQuotes(const std::string& name)
{
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
        return name.substr(1, name.size() - 2);
    return name;
}

const char* const kEntityTypes[] = {"j0MaterialDetailMatrix",
                                    "osb:ctn",
                                    "osb:string",
                                    "j2pPrdSt",
                                    "I4sccol",
                                    "j0DspOrd",
                                    "I4secol",
                                    "j0CatLog",
                                    "j0DesIN",
                                    "j0Note",
                                    "j0DSFetr",
                                    "j0DZFetr",
                                    "Internal_entity_type_asmnode",
                                    "Internal_entity_type_asmlink"};

const char* const kFileTypes[] = {
    "j0CatPrd", "j0CatPrt", "j0CatDrw", "j0CatCgr", "j0CTMod",  "j0CTMd2D", "TIFF",     "j0CatTxt", "j0TBPar",
    "j0CatExc", "j0CatArc", "j0NXAsm",  "j0NXPrt",  "j0NXDrw",  "JT",       "j0JTAsm",  "j0NXDt",   "j0NXKin",
    "j0CdiAss", "j0Cdi3D",  "j0Cdi2D",  "j0IGES",   "j0STEP",   "j0VDA",    "j0Word",   "j0PPT",    "j0Projt",
    "j0Excel",  "j0Pdf",    "OsDepBin", "NoEdText", "File",     "j0WorTem", "EditText", "j0EdText", "HtmlFile",
    "j0PPTTem", "Report",   "IndepBin", "x0HPGL",   "j0ExcTem", "ExpFile",  "j0VisInt", "j0VisExt", "ZIP",
    "JT",       "j0V5CGR",  "j0BucGAI", "j0TBPar",  "TIFF"};

const char* const kRelationTypes[] = {"ItemRev",  "j2PProDc", "j2PbiDti", "j2Attach", "ItmToVis", "j2CCPLnk",
                                      "j2DPVRev", "j2DSFPrt", "j2DZFPrt", "j2CatItm", "j2DINPrt", "j2DINBmi"};

void DebugSwitch(const std::string& what, int on)
{
    OrvQuorel::DebugOutput("", std::string("[DBGWARNING] ") + (on != 0 ? "SET" : "UNSET") + " " + what);
}

} // namespace

void OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(int set)
{
    DebugSwitch("special AsmSerialize settings", set);
    SetRegistrationChecks(set == 0 ? 1 : 0);
    SetQlnification(set == 0 ? 1 : 0);
    OrvStringTools::SetUTF8Conversion(set == 0 ? 1 : 0);
}

void OrvQLNTypeUtils::SetRegistrationChecks(int on)
{
    DebugSwitch("registration checks", on);
    Tables().registrationChecks = on;
}

void OrvQLNTypeUtils::SetQlnification(int on)
{
    DebugSwitch("qlnification", on);
    Tables().qlnification = on;
}

int OrvQLNTypeUtils::GetRegistrationChecks()
{
    return Tables().registrationChecks;
}

void OrvQLNTypeUtils::RegisterAllTypes()
{
    OrvQuorel::Print("Start    registering all QLN type informations", "", ORV_OUT_INFO);
    IsRegisteredNodeType("dummy");
    IsRegisteredRelType("dummy");
    for (const char* type : kEntityTypes)
        RegisterEntityType(type);
    OrvQuorel::Print("Finished registering all QLN type informations", "", ORV_OUT_INFO);
}

void OrvQLNTypeUtils::RegisterMasterType(const std::string& masterType, const std::string& versionType)
{
    const std::string master = StripQuotes(masterType);
    Tables().masters[master] = StripQuotes(versionType);
    RegisterEntityType(master);
}

void OrvQLNTypeUtils::RegisterVersionType(const std::string& versionType, const std::string& masterType)
{
    const std::string version = StripQuotes(versionType);
    Tables().versions[version] = StripQuotes(masterType);
    RegisterEntityType(version);
}

void OrvQLNTypeUtils::RegisterFolderType(const std::string& type)
{
    Tables().folders.insert(StripQuotes(type));
    RegisterEntityType(StripQuotes(type));
}

void OrvQLNTypeUtils::RegisterFileType(const std::string& type)
{
    Tables().files.insert(StripQuotes(type));
    RegisterEntityType(StripQuotes(type));
}

void OrvQLNTypeUtils::RegisterRelType(const std::string& type)
{
    Tables().relations.insert(StripQuotes(type));
    RegisterEntityType(StripQuotes(type));
}

void OrvQLNTypeUtils::RegisterAssmStrcType(const std::string& key, const std::string& relType)
{
    Tables().assemblyStructures[StripQuotes(key)] = StripQuotes(relType);
}

void OrvQLNTypeUtils::RegisterEntityType(const std::string& type)
{
    Tables().entityTypes[Qlnify(type)] = type;
}

// The mapping configuration is not read by this build: the tables hold the
// built-in contents only.
int OrvQLNTypeUtils::IsRegisteredMasterType(const std::string& type)
{
    TypeTables& tables = Tables();
    if (tables.registrationChecks == 0)
        return 1;
    if (tables.masters.empty())
        RegisterMasterType("j0PrtMst", "j0PrtVer");
    return tables.masters.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredVersionType(const std::string& type)
{
    TypeTables& tables = Tables();
    if (tables.registrationChecks == 0)
        return 1;
    if (tables.versions.empty())
        RegisterVersionType("j0PrtVer", "j0PrtMst");
    return tables.versions.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredFolderType(const std::string& type)
{
    TypeTables& tables = Tables();
    if (tables.registrationChecks == 0)
        return 1;
    if (tables.folders.empty())
        RegisterFolderType("j0ProDoc");
    return tables.folders.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredFileType(const std::string& type)
{
    TypeTables& tables = Tables();
    if (tables.registrationChecks == 0)
        return 1;
    if (tables.files.empty())
    {
        for (const char* file : kFileTypes)
            RegisterFileType(file);
    }
    return tables.files.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredNodeType(const std::string& type)
{
    if (Tables().registrationChecks == 0)
        return 1;
    return IsRegisteredMasterType(type) != 0 || IsRegisteredVersionType(type) != 0 || IsRegisteredFileType(type) != 0 ||
                   IsRegisteredFolderType(type) != 0
               ? 1
               : 0;
}

int OrvQLNTypeUtils::IsRegisteredAssmStrcType(const std::string& type)
{
    TypeTables& tables = Tables();
    if (tables.registrationChecks == 0)
        return 1;
    if (tables.assemblyStructures.empty())
        RegisterAssmStrcType("j0PrtVer_j0PrtMst", "j2pPrdSt");
    for (const auto& [key, relation] : tables.assemblyStructures)
    {
        (void)key;
        if (relation == type)
            return 1;
    }
    return 0;
}

int OrvQLNTypeUtils::IsRegisteredRelType(const std::string& type)
{
    if (Tables().registrationChecks == 0)
        return 1;
    if (IsRegisteredAssmStrcType(type) != 0)
        return 1;
    for (const char* relation : kRelationTypes)
        RegisterRelType(relation);
    return Tables().relations.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredEntityType(const std::string& normalForm)
{
    if (Tables().registrationChecks == 0)
        return 1;
    return Tables().entityTypes.count(normalForm) != 0 ? 1 : 0;
}

std::string OrvQLNTypeUtils::Qlnify(const std::string& name)
{
    TypeTables& tables = Tables();
    if (tables.qlnification == 0)
        return name;
    auto cached = tables.normalForms.find(name);
    if (cached != tables.normalForms.end())
        return cached->second;
    std::string result = name;
    if (name == "x-id")
    {
        OrvQuorel::Output("Called Qlnify for " + name, "", ORV_OUT_WARNING);
    }
    else if (name.rfind("osb:", 0) != 0 && name != "CAD")
    {
        for (size_t i = 0; i < result.size(); ++i)
        {
            const char c = result[i];
            if (i == 0 && c >= 'a' && c <= 'z')
                result[i] = static_cast<char>(c - 'a' + 'A');
            if (i > 0 && c >= 'A' && c <= 'Z')
                result[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    tables.normalForms[name] = result;
    return result;
}

std::string OrvQLNTypeUtils::GetRegisteredTypeName(const std::string& normalForm)
{
    TypeTables& tables = Tables();
    if (tables.qlnification == 0)
        return normalForm;
    auto found = tables.entityTypes.find(normalForm);
    return found == tables.entityTypes.end() ? normalForm : found->second;
}

void OrvQLNTypeUtils::Reset()
{
    Tables() = TypeTables();
}
