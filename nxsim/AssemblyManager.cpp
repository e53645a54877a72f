/*
 * Points selected components of an assembly at another part. The builder collects occurrences and
 * options, then Commit opens the new part through the session and passes each target instance to
 * the ComponentAssembly of the part that stores its record. That class changes the record and
 * refreshes the occurrence trees. Options have to be set before Commit, and Destroy ends the
 * builder.
 */
#include "nxsim/AssemblyManager.h"

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/PartLoadStatus.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

bool SelectDisplayableObjectList::Add(NXObject* object)
{
    if (object == nullptr)
        return false;
    m_objects.push_back(object);
    return true;
}

Builder::~Builder() = default;

void Builder::Destroy()
{
    // Valid only for a builder made with new, as CreateReplaceComponentBuilder makes it.
    delete this;
}

namespace Assemblies
{

void ReplaceComponentBuilder::SetComponentReferenceSetType(ComponentReferenceSet /*option*/, const char* /*name*/) {}

PartLoadStatus* ReplaceComponentBuilder::RegisterReplacePartLoadStatus()
{
    // Made on the first call and reused after that; the builder owns it, so the pointer dies with
    // Destroy.
    if (!m_loadStatus)
        m_loadStatus = std::make_unique<PartLoadStatus>();
    return m_loadStatus.get();
}

NXObject* ReplaceComponentBuilder::Commit()
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("replace-throws", m_path))
        throw NXException(f->args.empty() ? "" : f->args[0]);
    PartLoadStatus* status = nullptr;
    BasePart* part = Session::GetSession()->Parts()->OpenBase(NXString(m_path), &status);
    delete status;
    Component* last = nullptr;
    for (NXObject* object : m_selection.Objects())
    {
        auto* component = dynamic_cast<Component*>(object);
        Component* instance = component != nullptr ? component->Instance() : nullptr;
        // The root occurrence has no instance and ends up here. Objects earlier in the selection
        // have already been replaced by then and stay so.
        if (instance == nullptr || instance->RecordOwner() == nullptr)
            throw NXException("Invalid component to replace", UF_err_bad_parameter);
        BasePart* owner = instance->RecordOwner();
        BasePart* old = instance->PlacedPart();
        std::vector<Component*> targets{instance};
        // An instance without a loaded part is replaced alone: a null old part would match all
        // other unloaded instances of the owner.
        if (m_all && old != nullptr)
        {
            targets.clear();
            for (const auto& other : owner->ComponentAssembly()->Instances())
            {
                if (other->PlacedPart() == old)
                    targets.push_back(other.get());
            }
        }
        for (Component* target : targets)
        {
            const std::string name = m_nameOption == ComponentNameOptionAsSpecified ? m_name : target->Record()->name;
            // NX keeps the reference as given for a file outside the owner's folder.
            const std::string file = nxsim::DirectoryOf(m_path) == nxsim::DirectoryOf(owner->FullPath().str())
                                         ? nxsim::LeafOf(m_path)
                                         : m_path;
            owner->ComponentAssembly()->ReplaceInstance(target, part, file, name);
        }
        last = component;
    }
    return last;
}

ReplaceComponentBuilder* AssemblyManager::CreateReplaceComponentBuilder()
{
    return new ReplaceComponentBuilder(m_owner);
}

} // namespace Assemblies
} // namespace NXOpen
