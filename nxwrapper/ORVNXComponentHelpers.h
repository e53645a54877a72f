#pragma once
// Helpers shared by the source files of ORVNXComponent; not part of the
// library's interface (hidden from the library's exports).

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXPart.h"

#pragma GCC visibility push(hidden)
namespace ORVNXComponentHelpers
{

extern const char* const kComponentUndefined;
// Marks a cached name not asked for yet. It is short enough to need no heap
// block, and no name starts with its control character.
extern const char* const kComponentNotAsked;
// Buffers across the library boundary: the limit and the terminating zero.
const std::size_t kNameBufferSize = 512 + 1;

// The not-asked value of a pointer cache: all bits set, apart from null.
template <typename T> T* NotAsked()
{
    return reinterpret_cast<T*>(~std::uintptr_t(0));
}
template <typename T> bool Asked(T* pointer)
{
    return pointer != NotAsked<T>();
}

// Local occurrences of instances, by owner part, from the last walk of each
// owner's children; dropped as a whole when the structure generation moves.
struct LocalOccurrences
{
    std::uint64_t generation = 0;
    std::unordered_map<ORVNXPart*, std::unordered_map<ORVNXComponent*, ORVNXComponent*>> byOwner;
};
LocalOccurrences& LocalOccurrencesByOwner();

NXOpen::Assemblies::Component* AsComponent(void* handle);

// The object as the class, or null, as dynamic_cast answers. Nearly every
// object asked is of exactly that class: its type is compared first, and
// only another type searches the class tree (three per child of a walk).
template <typename Target, typename Source> Target* CastTo(Source* object)
{
    if (object && typeid(*object) == typeid(Target))
        return static_cast<Target*>(object);
    return dynamic_cast<Target*>(object);
}

// The NX component of a tag, or null.
NXOpen::Assemblies::Component* NXComponentOfTag(tag_t tag);
ORVNXComponent* WrapComponent(void* handle);
ORVNXPart* WrapPart(NXOpen::BasePart* part);
std::string TagText(int tag);
std::string ComponentInternalError(const std::string& method, int line, const char* file, const std::string& reason);
void ReleaseRetiredComponents();

} // namespace ORVNXComponentHelpers
#pragma GCC visibility pop

struct ORVNXComponent::Extra
{
    std::string nxName;
    bool nxNameKnown = false;
    std::string preferredReferenceSet;
    bool preferredReferenceSetKnown = false;
    std::string context = ORVNXComponentHelpers::kComponentNotAsked;
    std::string displayName = ORVNXComponentHelpers::kComponentNotAsked;
    // By the child instance's tag; a root component holds one per child.
    std::unordered_map<int, ORVNXComponent*> childOccurrences;
    // The direct children list of an index walk (GetDirectChild with 0, 1,
    // 2, ...), so that a walk builds the list once, not once per index. A
    // list made by GetNumDirectChildren (index -1) serves only the walk that
    // starts right after it: no other child query and no structure change
    // between. Null when no walk is under way.
    ORVNXComponentList* walkList = nullptr;
    int walkIndex = -1;
    std::uint64_t walkQuery = 0;
    std::uint64_t walkGeneration = 0;
};
