/*
 * Writes one string attribute to a list of objects through a builder. The setters just store
 * title, value, category and target; Commit does the work, going through the objects in order,
 * consulting the fault script and then editing the attribute records in place. The manager hands
 * out the builder on the heap, and Destroy ends its life.
 */
#include "nxsim/PropertiesManager.h"

#include <algorithm>
#include <utility>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

AttributePropertiesBuilder::AttributePropertiesBuilder(std::vector<NXObject*> objects) : m_objects(std::move(objects))
{
}
void AttributePropertiesBuilder::SetObjectPicker(ObjectOptions picker)
{
    m_picker = picker;
}
void AttributePropertiesBuilder::SetTitle(const NXString& title)
{
    m_title = title.str();
}
void AttributePropertiesBuilder::SetStringValue(const NXString& value)
{
    m_value = value.str();
}
void AttributePropertiesBuilder::SetCategory(const NXString& category)
{
    m_category = category.str();
}
// The builder writes only string attributes, so the stored type is always that.
void AttributePropertiesBuilder::SetDataType(DataTypeOptions /*type*/) {}

// There is no rollback: when an object throws, those before it keep their new attribute and those
// after it stay untouched.
NXObject* AttributePropertiesBuilder::Commit()
{
    for (NXObject* object : m_objects)
    {
        if (object == nullptr)
            continue;
        // An object without an owning part asks under "*", which a fault written for a named file
        // such as "a.prt" does not match.
        std::string file = object->OwningPart() != nullptr ? object->OwningPart()->FullPath().str() : "*";
        if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("attr-set-throws", file))
        {
            throw NXException(f->args.empty() ? "" : f->args[0]);
        }
        if (nxsim::Simulator::Get().Take("attr-set-ignored", file) != nullptr)
        {
            continue;
        }
        // The same component has two record lists: the instance picker selects the one stored with
        // the instance, while other pickers, and objects that are no component, use the object's
        // own.
        auto* component = dynamic_cast<Assemblies::Component*>(object);
        std::vector<nxsim::AttributeRecord>& records =
            component != nullptr && m_picker == ObjectOptionsComponentInstance ? component->InstanceAttributeRecords()
                                                                               : object->AttributeRecords();
        // Titles alone decide identity, compared with case, so an attribute of another type under
        // this title is replaced by a string.
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const nxsim::AttributeRecord& a) { return a.title == m_title; });
        // Tested before anything is written, so a locked record stays as it was.
        if (it != records.end() && it->locked)
        {
            throw NXException("Attribute is locked", UF_err_attribute_locked);
        }
        nxsim::AttributeRecord record;
        record.title = m_title;
        record.type = 5;
        record.value = m_value;
        record.category = m_category;
        if (it == records.end())
        {
            records.push_back(record);
        }
        else
        {
            *it = record;
        }
        // An instance attribute changes the part that stores the instance.
        BasePart* changed =
            component != nullptr && m_picker == ObjectOptionsComponentInstance && component->RecordOwner() != nullptr
                ? component->RecordOwner()
                : object->OwningPart();
        if (changed != nullptr)
        {
            changed->MarkModified();
        }
    }
    // Returns the first entry as given, which may be null although later objects were written.
    return m_objects.empty() ? nullptr : m_objects.front();
}

void AttributePropertiesBuilder::Destroy()
{
    // Requires a builder made with new; no pointer to it may be used afterwards.
    delete this;
}

AttributePropertiesBuilder* PropertiesManager::CreateAttributePropertiesBuilder(BasePart* /*part*/,
                                                                                const std::vector<NXObject*>& objects)
{
    return new AttributePropertiesBuilder(objects);
}

} // namespace NXOpen
