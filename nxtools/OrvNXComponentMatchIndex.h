#pragma once

#include "base/system/OrvPathIndex.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ORVNXComparator;
class ORVNXComponent;
class ORVNXComponentAssembly;

// The direct children of the fathers' component assemblies, indexed by the
// file name of their part and by file name and instance name, so that the
// search for a link's component looks only at the children of the right
// part instead of walking all children of the father for every link. Each
// candidate list keeps NX's order, so the first full match is the one a walk
// would find.
class OrvNXComponentMatchIndex
{
public:
    // The first child of the assembly that fully matches the comparator among
    // the children of the file, with the instance name when it is not null.
    ORVNXComponent* FindFirst(ORVNXComponentAssembly& assembly, ORVNXComparator& comparator,
                              const std::string& fileName, const std::string_view* instanceName);
    // A component added to the assembly goes behind the children it had.
    void Add(ORVNXComponentAssembly& assembly, ORVNXComponent* component);
    // Components were removed or replaced: every assembly is read again on its next use.
    void Clear();
    // The assembly is read again should it be asked once more.
    void Forget(ORVNXComponentAssembly& assembly);
    // Whether the child's file exists. Every link of a child asks, and no
    // part file is removed while the structure is placed, so a file once
    // found is not looked up again (a missing one is, it may be created).
    bool FileExists(const std::string& path);

    // The key of a component as the comparator sees it: the file name of its
    // part, or of its broken link.
    static std::string FileKey(ORVNXComponent* component);

private:
    struct Candidates
    {
        // Most keys name one child: the first is kept in place.
        void Add(std::size_t position)
        {
            if (count++ == 0)
                first = position;
            else
                more.push_back(position);
        }
        std::size_t Size() const { return count; }
        std::size_t At(std::size_t i) const { return i == 0 ? first : more[i - 1]; }

        std::size_t first = 0;
        std::size_t count = 0;
        std::vector<std::size_t> more;
        // Children before this position are claimed by a link already.
        std::size_t firstFree = 0;
    };
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    // Keys and entries live in the arena of their children: an index holds
    // an entry per child and is dropped whole, so they are never freed one
    // by one. Looked up by views of the keys.
    using Table = std::pmr::unordered_map<std::pmr::string, Candidates, KeyHash, std::equal_to<>>;
    struct Children
    {
        Children() : byFile(&arena), byFileAndName(&arena) {}
        Children(const Children&) = delete;
        Children& operator=(const Children&) = delete;

        std::pmr::monotonic_buffer_resource arena;
        std::vector<ORVNXComponent*> all;
        // Most links find their component by file and instance name: the
        // lookup by file alone is built only when a link asks for it. Until
        // then the file of each child waits here, in the order of all.
        std::vector<std::string> files;
        bool byFileBuilt = false;
        Table byFile;
        Table byFileAndName;
    };

    const std::string& Key(std::string_view fileName, std::string_view instanceName);
    static Candidates& Entry(Table& table, std::string_view key);
    Children& Of(ORVNXComponentAssembly& assembly);
    static Table& ByFile(Children& children);
    void Enter(Children& children, ORVNXComponent* component);
    static ORVNXComponent* Scan(Children& children, Candidates& candidates, ORVNXComparator& comparator);

    std::map<ORVNXComponentAssembly*, Children> mAssemblies;
    OrvPathIndex mExistingFiles;
    std::string mKey;
};
