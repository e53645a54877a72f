#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The tables of the registry. Keys are exact text.
struct OrvQLNTypeTables
{
    std::map<std::string, std::string> masters;  // master type -> version type
    std::map<std::string, std::string> versions; // version type -> master type
    std::set<std::string> folders;
    std::set<std::string> files;
    std::set<std::string> relations;
    std::map<std::string, std::string> assemblyStructures; // version_master -> relation type
    std::map<std::string, std::string> entityTypes;        // normal form -> registered form
};

// Process-wide registry of the entity and relation types of QLN files, of
// their categories and of the normal form in which type and attribute names
// are compared. Tables hold names in their registered form; only the
// entity-type table is keyed by the normal form.
class OrvQLNTypeUtils
{
public:
    OrvQLNTypeUtils() = delete;

    // Switches: both on in ordinary runs, off while asm-serialized files are
    // written or read.
    static void SetSpecialAsmSerializeSettings(int set);
    static void SetRegistrationChecks(int on);
    static void SetQlnification(int on);
    static int GetQlnification();
    static int GetRegistrationChecks();

    // Registration.
    static void RegisterAllTypes();
    static void RegisterMasterType(const std::string& masterType, const std::string& versionType);
    static void RegisterVersionType(const std::string& versionType, const std::string& masterType);
    static void RegisterFolderType(const std::string& type);
    static void RegisterFileType(const std::string& type);
    static void RegisterRelType(const std::string& type);
    static void RegisterAssmStrcType(const std::string& key, const std::string& relType);
    static void RegisterEntityType(const std::string& type);

    // Tests that answer true for any name while the registration checks are off.
    static int IsRegisteredMasterType(const std::string& type);
    static int IsRegisteredVersionType(const std::string& type);
    static int IsRegisteredFolderType(const std::string& type);
    static int IsRegisteredFileType(const std::string& type);
    static int IsRegisteredNodeType(const std::string& type);
    static int IsRegisteredAssmStrcType(const std::string& type);
    static int IsRegisteredRelType(const std::string& type);
    static int IsRegisteredEntityType(const std::string& normalForm);
    static int IsItemRevRelType(const std::string& type);
    static int IsItmToVisRelType(const std::string& type);
    static int IsKEMRelType(const std::string& type);
    static int IsAssemblyRelType(const std::string& type);

    // Tests that do not depend on the registration checks.
    static int IsFolderRelType(const std::string& type);
    static int IsOldStyleClass(const std::string& className);
    static int Is121StyleClass(const std::string& className);
    static int GetFolderRelStyle(const std::string& relType);
    static int CPIsAllowed(const std::string& versionClass);

    // Conversions and lookups.
    // Normal form: first character upper case, the rest lower case; "x-id",
    // "osb:..." and "CAD" unchanged.
    static std::string Qlnify(const std::string& name);
    static std::string GetRegisteredTypeName(const std::string& normalForm);
    static std::string CheckNodeType(const std::string& name, int keepForm);
    static std::string CheckRelType(const std::string& name, int keepForm);
    static std::string GetVersionTypeForMaster(const std::string& masterType);
    static std::string MakeAssmStrcKey(const std::string& versionType, const std::string& masterType);
    static std::string GetAssmStrcFromVersionMaster(const std::string& versionType, const std::string& masterType);
    static std::string GetNodeTypeForExt(const std::string& extension, int nodeType);
    static std::string GetQlnNodeTypeForExt(const std::string& extension, int nodeType);
    static std::string GetCategoryName(int category);
    static std::string Get121StyleClass(const std::string& className);
    static std::string Get121StyleRelType(const std::string& relType);

    // Grows whenever a table or a switch changes, so that callers may keep
    // answers per type name until it moves on.
    static uint64_t GetGeneration();
    // Whether registrations are traced (each one writes a debug line).
    static bool IsTraced();

    // The tables as they are, for inspection.
    static const OrvQLNTypeTables& GetTables();

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int registrationChecks = 1;
        int qlnification = 1;
        int trace = -1;
        bool builtinRelationsRegistered = false;
        OrvQLNTypeTables tables;
        std::unordered_map<std::string, std::string> normalForms;
        std::map<std::string, std::string> classes121;
    };
    // What changed the tables since the state was saved, to be undone in reverse
    // order: a file registers a few types, and undoing them costs far less than
    // copying every table back. Without a valid journal (a reset since) the saved
    // state is copied whole.
    struct Journal
    {
        bool valid = false;
        std::vector<std::function<void(Statics&)>> undo;
    };

private:
    friend class OrvQLNTestState;
    static Statics& State();
    // The state kept to come back to, and what changed since.
    static Statics& Saved();
    static Journal& Undo();
    static uint64_t& Generation();
};
