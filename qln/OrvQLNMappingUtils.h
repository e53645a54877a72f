#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Kind of an entity of the mapping configuration. LIFECYCLE_INFO is a name for
// printing only: no entity of a file is ever of that kind.
enum OrvQLNMapEntityType
{
    ORV_QLN_MAP_UNKNOWN = 0,
    ORV_QLN_MAP_PART_INFO = 1,
    ORV_QLN_MAP_FILE_INFO = 2,
    ORV_QLN_MAP_FOLDER_INFO = 3,
    ORV_QLN_MAP_ASSMSTRC_INFO = 4,
    ORV_QLN_MAP_LIFECYCLE_INFO = 5
};

struct OrvQLNMapItem;
using OrvQLNMapItemList = std::vector<OrvQLNMapItem>;

// One item of an item list: a quoted text, an enumeration, "$", a bare token or
// an aggregate, whose elements are a nested list one level deeper.
struct OrvQLNMapItem
{
    int position = 0;
    int level = 0;
    std::string text;
    // Shared, so that an item copied out of a list keeps seeing its elements.
    std::shared_ptr<OrvQLNMapItemList> nested;
};

struct OrvQLNMapEntity
{
    OrvQLNMapEntityType type = ORV_QLN_MAP_UNKNOWN;
    OrvQLNMapItemList items;
};

// The mapping configuration of the run: the installation's entity classes and
// part-number patterns, read once from the file named by option
// QuorelMappingCfg and kept keyed by the instance number as text.
class OrvQLNMappingUtils
{
public:
    OrvQLNMappingUtils() = delete;

    static void ScanMappingFile();
    static void RetrieveMappingRevision();
    static int GetMappingRevision();
    static void ScanEntityLine(const std::string& entityText);
    static void ScanItems(OrvQLNMapItemList& items, const std::string& itemLine, int parenLevel);

    static bool IsKnownEntityType(const std::string& name);
    static OrvQLNMapEntityType GetEntityType(const std::string& name);
    static std::string GetEntityTypeName(int type);
    static std::string StripQuotes(const std::string& text);

    // Ordered byte-wise by hash value: "10" before "9".
    static const std::map<std::string, OrvQLNMapEntity>& GetMap();
    // Grows with every change of the map, so that readers may cache what they
    // derive from it.
    static uint64_t GetMapGeneration();

    static std::string GetQlnMapItem(const std::string& hashValue, const std::string& accessCode);
    static std::string GetQlnMapItem(const std::string& hashValue, const std::string& accessCode, int& isAggregate);
    static std::string GetQlnMapItem(const OrvQLNMapItemList& items, const std::string& accessCode, int& isAggregate);
    static std::vector<std::string> GetQlnMapAggrItem(const std::string& hashValue, const std::string& accessCode);
    static void DumpItems();

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        std::map<std::string, OrvQLNMapEntity> map;
        uint64_t generation = 0;
        int revision = -1;
        int classTrace = -1;
    };

private:
    friend class OrvQLNTestState;
    static Statics& State();
};
