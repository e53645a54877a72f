/*
 * Finds the child component of an assembly that fits a comparator without walking all children for
 * every link. The first query reads an assembly's direct children once and gives each a position;
 * tables keyed by file name, or by file and instance name, hold those positions as candidates.
 * FindFirst picks table and key, and Scan tries the candidates in order. A component created after
 * that reading has to be announced through Add, while Forget and Clear drop what was read.
 */
#include "nxtools/OrvNXComponentMatchIndex.h"

#include <tuple>

#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXPart.h"

// The result refers to the shared buffer and holds only until the next call. Without the NUL, "ab"
// with "c" and "a" with "bc" would both give "abc".
const std::string& OrvNXComponentMatchIndex::Key(std::string_view fileName, std::string_view instanceName)
{
    // A file name holds no NUL, so the pair cannot be confused with another.
    // Built in one buffer: every link looks up a key and every child enters one.
    mKey.assign(fileName).push_back('\0');
    mKey.append(instanceName);
    return mKey;
}

// A component without a loaded part is filed under the name its broken link points to, so it can
// still be found.
std::string OrvNXComponentMatchIndex::FileKey(ORVNXComponent* component)
{
    // The part's path is read in place: the file name alone is kept.
    if (ORVNXPart* prototype = component->GetPrototype())
        return OrvFileTools::GetFileName(prototype->GetFullPath());
    return OrvFileTools::GetFileName(component->GetBrokenLinkFileName());
}

OrvNXComponentMatchIndex::Children& OrvNXComponentMatchIndex::Of(ORVNXComponentAssembly& assembly)
{
    auto found = mAssemblies.find(&assembly);
    if (found != mAssemblies.end())
        return found->second;
    // The entry is made before the root is looked at, so an assembly without root or children is
    // kept as empty and not read again.
    Children& children = mAssemblies[&assembly];
    ORVNXComponent* root = assembly.GetRootComponent();
    ORVNXComponentList* list = root != nullptr ? root->GetDirectChildrenOfRoot() : nullptr;
    if (list != nullptr && list->mCount > 0)
    {
        // Sized once: the arena keeps what a growing table lets go.
        const auto count = static_cast<std::size_t>(list->mCount);
        children.all.reserve(count);
        children.files.reserve(count);
        children.byFileAndName.reserve(count);
    }
    for (std::int32_t i = 0; list != nullptr && i < list->mCount; ++i)
        if (list->mOccurrences[i] != nullptr)
            Enter(children, list->mOccurrences[i]);
    if (list != nullptr)
        ORVNXComponent::TidyChildrenList(list);
    return children;
}

void OrvNXComponentMatchIndex::Enter(Children& children, ORVNXComponent* component)
{
    // Taken before the push, so it is the index the component is about to get.
    const std::size_t position = children.all.size();
    children.all.push_back(component);
    std::string file = FileKey(component);
    Entry(children.byFileAndName, Key(file, component->GetInstanceNameView())).Add(position);
    // Until the file table exists, names are parked in step with the positions: files[i] belongs
    // to all[i]. Afterwards new components go straight into the table.
    if (children.byFileBuilt)
        Entry(children.byFile, file).Add(position);
    else
        children.files.push_back(std::move(file));
}

OrvNXComponentMatchIndex::Candidates& OrvNXComponentMatchIndex::Entry(Table& table, std::string_view key)
{
    // Searching first means a key string is built only for a new entry.
    auto found = table.find(key);
    if (found != table.end())
        return found->second;
    return table.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()).first->second;
}

OrvNXComponentMatchIndex::Table& OrvNXComponentMatchIndex::ByFile(Children& children)
{
    // Built at the first search without an instance name, so assemblies never searched that way do
    // not pay for it.
    if (!children.byFileBuilt)
    {
        children.byFile.reserve(children.files.size());
        for (std::size_t position = 0; position < children.files.size(); ++position)
            Entry(children.byFile, children.files[position]).Add(position);
        // Assigning a fresh vector gives up the old storage, which clear() would keep.
        children.files = std::vector<std::string>();
        children.byFileBuilt = true;
    }
    return children.byFile;
}

void OrvNXComponentMatchIndex::Add(ORVNXComponentAssembly& assembly, ORVNXComponent* component)
{
    auto found = mAssemblies.find(&assembly);
    // An assembly not read yet will find the new component when it is.
    if (found != mAssemblies.end() && component != nullptr)
        Enter(found->second, component);
}

void OrvNXComponentMatchIndex::Forget(ORVNXComponentAssembly& assembly)
{
    mAssemblies.erase(&assembly);
}

void OrvNXComponentMatchIndex::Clear()
{
    mAssemblies.clear();
    mExistingFiles.Clear();
}

// Only hits are remembered. A missing file is looked up again each time, so one created later is
// noticed, while a file deleted after a hit counts as existing until Clear.
bool OrvNXComponentMatchIndex::FileExists(const std::string& path)
{
    if (mExistingFiles.Find(path) != OrvPathIndex::kNone)
        return true;
    if (OrvFileTools::FileExists(path) == 0)
        return false;
    mExistingFiles.Add(path);
    return true;
}

ORVNXComponent* OrvNXComponentMatchIndex::FindFirst(ORVNXComponentAssembly& assembly, ORVNXComparator& comparator,
                                                    const std::string& fileName, const std::string_view* instanceName)
{
    // Has to run before Key: reading an assembly enters its children and overwrites the shared key
    // buffer.
    Children& children = Of(assembly);
    auto& table = instanceName != nullptr ? children.byFileAndName : ByFile(children);
    const std::string_view key = instanceName != nullptr ? Key(fileName, *instanceName) : fileName;
    auto found = table.find(key);
    return found == table.end() ? nullptr : Scan(children, found->second, comparator);
}

// With candidates at positions 4, 7 and 9 and the first one claimed, firstFree becomes 1 and later
// scans start at 7. Returning a component does not claim it.
ORVNXComponent* OrvNXComponentMatchIndex::Scan(Children& children, Candidates& candidates, ORVNXComparator& comparator)
{
    // A claimed component stays claimed for the rest of the placement, so
    // the leading claimed ones are passed once and never looked at again.
    while (candidates.firstFree < candidates.Size() &&
           children.all[candidates.At(candidates.firstFree)]->IsMarked(HAS_MASTER_EQUIVALENCE,
                                                                       ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
        ++candidates.firstFree;
    for (std::size_t i = candidates.firstFree; i < candidates.Size(); ++i)
    {
        ORVNXComponent* component = children.all[candidates.At(i)];
        // Removed components are skipped here without moving firstFree, which advances over
        // claimed ones only.
        if (component->IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
            continue;
        if (component->Matches(comparator) != 0)
            return component;
    }
    return nullptr;
}
