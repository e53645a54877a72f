#pragma once

#include <string>

// Process-wide registry of the entity and relation types of QLN files and of
// the normal form in which type and attribute names are compared.
class OrvQLNTypeUtils
{
public:
    OrvQLNTypeUtils() = delete;

    // Switches: both on in ordinary runs, off while asm-serialized files are
    // written or read.
    static void SetSpecialAsmSerializeSettings(int set);
    static void SetRegistrationChecks(int on);
    static void SetQlnification(int on);
    static int GetRegistrationChecks();

    static void RegisterAllTypes();
    static void RegisterMasterType(const std::string& masterType, const std::string& versionType);
    static void RegisterVersionType(const std::string& versionType, const std::string& masterType);
    static void RegisterFolderType(const std::string& type);
    static void RegisterFileType(const std::string& type);
    static void RegisterRelType(const std::string& type);
    static void RegisterAssmStrcType(const std::string& key, const std::string& relType);
    static void RegisterEntityType(const std::string& type);

    static int IsRegisteredMasterType(const std::string& type);
    static int IsRegisteredVersionType(const std::string& type);
    static int IsRegisteredFolderType(const std::string& type);
    static int IsRegisteredFileType(const std::string& type);
    static int IsRegisteredNodeType(const std::string& type);
    static int IsRegisteredAssmStrcType(const std::string& type);
    static int IsRegisteredRelType(const std::string& type);
    static int IsRegisteredEntityType(const std::string& normalForm);

    // Normal form: first character upper case, the rest lower case; "x-id",
    // "osb:..." and "CAD" unchanged.
    static std::string Qlnify(const std::string& name);
    static std::string GetRegisteredTypeName(const std::string& normalForm);

    // Tables and switches back to their start (tests).
    static void Reset();
};
