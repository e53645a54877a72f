/*
 * Implements the name and the user attributes of NX objects on top of record lists that subclasses
 * may supply by overriding the record accessors. Reads look at the object's own records first and
 * then at the inherited ones, while writes and deletions touch own records only. The typed getters
 * go through Find and the typed setters through Write, with each value held as text. A completed
 * change marks the owning part as modified, if there is one.
 */
#include "nxsim/NXObject.h"

#include <algorithm>
#include <cstdlib>

#include "nxsim/BasePart.h"
#include "nxsim/NXException.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace
{

// Gives the path that scripted faults are matched against; an object without an owning part uses
// "*".
std::string OwnerFile(NXObject* object)
{
    BasePart* part = object->OwningPart();
    return part != nullptr ? part->FullPath().str() : "*";
}

} // namespace

NXObject::NXObject() = default;
NXObject::~NXObject() = default;

NXString NXObject::Name() const
{
    return NXString(m_name);
}
void NXObject::SetName(const NXString& name)
{
    m_name = name.str();
    if (OwningPart() != nullptr)
    {
        OwningPart()->MarkModified();
    }
}

std::vector<NXObject::AttributeInformation> NXObject::GetAttributeTitlesByType(AttributeType type) const
{
    std::vector<AttributeInformation> result;
    const std::vector<nxsim::AttributeRecord>& own = AttributeRecords();
    auto add = [&](const nxsim::AttributeRecord& a)
    {
        if (type == AttributeTypeAny || a.type == type)
        {
            result.push_back({NXString(a.title), static_cast<AttributeType>(a.type), a.locked, NXString(a.category)});
        }
    };
    for (const nxsim::AttributeRecord& a : own)
    {
        add(a);
    }
    if (const std::vector<nxsim::AttributeRecord>* inherited = InheritedAttributeRecords())
    {
        for (const nxsim::AttributeRecord& a : *inherited)
        {
            // Shadowing goes by title alone, whatever the type: an own integer "A" hides an
            // inherited string "A", so a request for strings lists neither.
            bool shadowed = std::any_of(own.begin(), own.end(),
                                        [&](const nxsim::AttributeRecord& o) { return o.title == a.title; });
            if (!shadowed)
            {
                add(a);
            }
        }
    }
    return result;
}

namespace
{
// Own records first, then inherited ones: the order GetAttributeTitlesByType lists them in.
const nxsim::AttributeRecord* FirstRecord(const std::vector<nxsim::AttributeRecord>& own,
                                          const std::vector<nxsim::AttributeRecord>* inherited, const std::string& name,
                                          int type)
{
    for (const std::vector<nxsim::AttributeRecord>* records : {&own, inherited})
    {
        // The inherited list is null for objects that inherit nothing.
        if (records == nullptr)
        {
            continue;
        }
        for (const nxsim::AttributeRecord& a : *records)
        {
            // A record with the right title but another type is passed over and the search goes
            // on, whereas Find stops at it and throws.
            if (a.title == name && (type == NXObject::AttributeTypeAny || a.type == type))
            {
                return &a;
            }
        }
    }
    return nullptr;
}
} // namespace

bool NXObject::HasUserAttribute(const NXString& title, AttributeType type, int /*index*/) const
{
    return FirstRecord(AttributeRecords(), InheritedAttributeRecords(), title.str(), type) != nullptr;
}

NXObject::AttributeInformation NXObject::GetUserAttribute(const NXString& title, AttributeType type,
                                                          int /*index*/) const
{
    const nxsim::AttributeRecord* a = FirstRecord(AttributeRecords(), InheritedAttributeRecords(), title.str(), type);
    if (a == nullptr)
    {
        throw NXException("Attribute not found", UF_err_attribute_not_found);
    }
    return {NXString(a->title), static_cast<AttributeType>(a->type), a->locked, NXString(a->category)};
}

// The first record with the title decides, own before inherited, and a different type there is an
// error even if a later record would fit. The result refers into the record list, so it must not
// be used after that list changes.
const nxsim::AttributeRecord& NXObject::Find(const NXString& title, int type) const
{
    const std::vector<nxsim::AttributeRecord>* inherited = InheritedAttributeRecords();
    for (const std::vector<nxsim::AttributeRecord>* records : {&AttributeRecords(), inherited})
    {
        if (records == nullptr)
        {
            continue;
        }
        for (const nxsim::AttributeRecord& a : *records)
        {
            if (a.title == title.str())
            {
                if (a.type != type)
                {
                    throw NXException("Attribute type mismatch for >" + title.str() + "<", UF_err_bad_parameter);
                }
                return a;
            }
        }
    }
    throw NXException("Attribute not found", UF_err_attribute_not_found);
}

bool NXObject::GetBooleanUserAttribute(const NXString& title, int /*index*/) const
{
    // Write stores "1" or "0" for booleans; any other text reads as false.
    return Find(title, AttributeTypeBoolean).value == "1";
}

int NXObject::GetIntegerAttribute(const NXString& title) const
{
    // Text that does not start with a number gives 0 rather than an error.
    return std::atoi(Find(title, AttributeTypeInteger).value.c_str());
}

double NXObject::GetRealAttribute(const NXString& title) const
{
    return std::strtod(Find(title, AttributeTypeReal).value.c_str(), nullptr);
}

NXString NXObject::GetStringAttribute(const NXString& title) const
{
    return NXString(Find(title, AttributeTypeString).value);
}

NXString NXObject::GetTimeAttribute(DateAndTimeFormat /*format*/, const NXString& title) const
{
    // The format is ignored: the text comes back just as SetTimeAttribute stored it.
    return NXString(Find(title, AttributeTypeTime).value);
}

NXString NXObject::GetReferenceAttribute(const NXString& title) const
{
    return NXString(Find(title, AttributeTypeReference).value);
}

void NXObject::Write(const NXString& title, int type, const std::string& value)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("attr-set-throws", OwnerFile(this)))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    // The call looks successful to the caller, but no record changes and the part is not marked
    // modified.
    if (nxsim::Simulator::Get().Take("attr-set-ignored", OwnerFile(this)) != nullptr)
    {
        return;
    }
    // Only own records are searched. Writing a title that is merely inherited therefore adds an
    // own record, which hides the inherited one from then on.
    std::vector<nxsim::AttributeRecord>& records = AttributeRecords();
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const nxsim::AttributeRecord& a) { return a.title == title.str(); });
    if (it == records.end())
    {
        nxsim::AttributeRecord a;
        a.title = title.str();
        a.type = type;
        a.value = value;
        records.push_back(a);
    }
    else
    {
        // The lock is tested before the type, so a locked attribute written with the wrong type
        // reports the lock. Both tests come before the assignment, which leaves the old value in
        // place on failure.
        if (it->locked)
        {
            throw NXException("Attribute is locked", UF_err_attribute_locked);
        }
        if (it->type != type)
        {
            throw NXException("Attribute type mismatch for >" + title.str() + "<", UF_err_bad_parameter);
        }
        it->value = value;
    }
    // Reached for a new record and for an overwritten one, even if the value is the same as
    // before.
    if (OwningPart() != nullptr)
    {
        OwningPart()->MarkModified();
    }
}

void NXObject::SetBooleanUserAttribute(const NXString& title, int /*index*/, bool value, Update::Option /*option*/)
{
    Write(title, AttributeTypeBoolean, value ? "1" : "0");
}

void NXObject::SetAttribute(const NXString& title, const NXString& value, Update::Option /*option*/)
{
    Write(title, AttributeTypeString, value.str());
}

void NXObject::SetAttribute(const NXString& title, int value, Update::Option /*option*/)
{
    Write(title, AttributeTypeInteger, std::to_string(value));
}

void NXObject::SetAttribute(const NXString& title, double value, Update::Option /*option*/)
{
    // Kept as text, which GetRealAttribute parses back with strtod.
    Write(title, AttributeTypeReal, nxsim::FormatNumber(value));
}

void NXObject::SetTimeAttribute(const NXString& title, const NXString& value, Update::Option /*option*/)
{
    Write(title, AttributeTypeTime, value.str());
}

void NXObject::DeleteUserAttribute(AttributeType type, const NXString& title, bool deleteEntireArray,
                                   Update::Option /*option*/)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("attr-delete-fails", OwnerFile(this)))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    bool removed = false;
    // Inherited records are out of reach here; one that was hidden by a deleted own record becomes
    // visible again.
    std::vector<nxsim::AttributeRecord>& records = AttributeRecords();
    // The loop head has no increment because erase already returns the next record; advancing as
    // well would skip one.
    for (auto it = records.begin(); it != records.end();)
    {
        if (it->title == title.str() && (type == AttributeTypeAny || it->type == type))
        {
            if (it->locked)
            {
                throw NXException("Attribute is locked", UF_err_attribute_locked);
            }
            it = records.erase(it);
            removed = true;
            // Without deleteEntireArray only the first match goes: of two records titled "A", the
            // second stays.
            if (!deleteEntireArray)
            {
                break;
            }
        }
        else
        {
            ++it;
        }
    }
    // A title that matches nothing is no error and leaves the part unmarked.
    if (removed && OwningPart() != nullptr)
    {
        OwningPart()->MarkModified();
    }
}

std::vector<nxsim::AttributeRecord>& NXObject::AttributeRecords()
{
    return m_attributes;
}
const std::vector<nxsim::AttributeRecord>& NXObject::AttributeRecords() const
{
    // Forwards to the virtual non-const accessor, so a subclass that overrides that one serves
    // reads too. The cast only selects the overload, and callers still get a const reference.
    return const_cast<NXObject*>(this)->AttributeRecords();
}
const std::vector<nxsim::AttributeRecord>* NXObject::InheritedAttributeRecords() const
{
    // By default nothing is inherited; a subclass overrides this to supply a second list.
    return nullptr;
}
void NXObject::InitName(const std::string& name)
{
    // Unlike SetName, this does not mark the owning part as modified.
    m_name = name;
}

} // namespace NXOpen
