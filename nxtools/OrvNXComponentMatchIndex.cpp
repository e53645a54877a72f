#include "nxtools/OrvNXComponentMatchIndex.h"

#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
std::string Key(const std::string& fileName, const std::string& instanceName)
{
    // A file name holds no NUL, so the pair cannot be confused with another.
    return fileName + '\0' + instanceName;
}
} // namespace

std::string OrvNXComponentMatchIndex::FileKey(ORVNXComponent* component)
{
    ORVNXPart* prototype = component->GetPrototype();
    const std::string name = prototype != nullptr ? prototype->GetFullPath() : component->GetBrokenLinkFileName();
    return OrvFileTools::GetFileName(name);
}

OrvNXComponentMatchIndex::Children& OrvNXComponentMatchIndex::Of(ORVNXComponentAssembly& assembly)
{
    auto found = mAssemblies.find(&assembly);
    if (found != mAssemblies.end())
        return found->second;
    Children& children = mAssemblies[&assembly];
    ORVNXComponent* root = assembly.GetRootComponent();
    ORVNXComponentList* list = root != nullptr ? root->GetDirectChildrenOfRoot() : nullptr;
    for (std::int32_t i = 0; list != nullptr && i < list->mCount; ++i)
        if (list->mOccurrences[i] != nullptr)
            Enter(children, list->mOccurrences[i]);
    if (list != nullptr)
        ORVNXComponent::TidyChildrenList(list);
    return children;
}

void OrvNXComponentMatchIndex::Enter(Children& children, ORVNXComponent* component)
{
    const std::size_t position = children.all.size();
    children.all.push_back(component);
    std::string file = FileKey(component);
    children.byFileAndName[Key(file, component->GetInstanceName())].children.push_back(position);
    if (children.byFileBuilt)
        children.byFile[std::move(file)].children.push_back(position);
    else
        children.files.push_back(std::move(file));
}

OrvNXComponentMatchIndex::Table& OrvNXComponentMatchIndex::ByFile(Children& children)
{
    if (!children.byFileBuilt)
    {
        for (std::size_t position = 0; position < children.files.size(); ++position)
            children.byFile[std::move(children.files[position])].children.push_back(position);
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
    mExistingFiles.clear();
}

bool OrvNXComponentMatchIndex::FileExists(const std::string& path)
{
    if (mExistingFiles.count(path) != 0)
        return true;
    if (OrvFileTools::FileExists(path) == 0)
        return false;
    mExistingFiles.insert(path);
    return true;
}

ORVNXComponent* OrvNXComponentMatchIndex::FindFirst(ORVNXComponentAssembly& assembly, ORVNXComparator& comparator,
                                                    const std::string& fileName, const std::string* instanceName)
{
    Children& children = Of(assembly);
    auto& table = instanceName != nullptr ? children.byFileAndName : ByFile(children);
    auto found = table.find(instanceName != nullptr ? Key(fileName, *instanceName) : fileName);
    return found == table.end() ? nullptr : Scan(children, found->second, comparator);
}

ORVNXComponent* OrvNXComponentMatchIndex::Scan(Children& children, Candidates& candidates, ORVNXComparator& comparator)
{
    // A claimed component stays claimed for the rest of the placement, so
    // the leading claimed ones are passed once and never looked at again.
    while (candidates.firstFree < candidates.children.size() &&
           children.all[candidates.children[candidates.firstFree]]->IsMarked(
               HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
        ++candidates.firstFree;
    for (std::size_t i = candidates.firstFree; i < candidates.children.size(); ++i)
    {
        ORVNXComponent* component = children.all[candidates.children[i]];
        if (component->IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
            continue;
        if (component->Matches(comparator) != 0)
            return component;
    }
    return nullptr;
}
