#pragma once
// An NX object with user attributes. Attributes keep their order; equal titles
// may occur (readers take the first). A locked attribute refuses writes and
// deletion until it is unlocked with UF_ATTR_set_locked.

#include <string>
#include <vector>

#include "nxsim/NXString.h"
#include "nxsim/PartRecord.h"
#include "nxsim/TaggedObject.h"
#include "nxsim/Update.h"

namespace NXOpen
{

class BasePart;

class NXObject : public TaggedObject
{
public:
    enum AttributeType
    {
        AttributeTypeInvalid = 0,
        AttributeTypeNull = 1,
        AttributeTypeBoolean = 2,
        AttributeTypeInteger = 3,
        AttributeTypeReal = 4,
        AttributeTypeString = 5,
        AttributeTypeTime = 6,
        AttributeTypeReference = 7,
        AttributeTypeAny = 100
    };
    enum DateAndTimeFormat
    {
        DateAndTimeFormatNumeric = 0,
        DateAndTimeFormatText = 1
    };

    struct AttributeInformation
    {
        NXString Title;
        AttributeType Type;
        bool Locked;
        NXString Category;
    };

    ~NXObject() override;

    NXString Name() const;
    void SetName(const NXString& name);

    // Every user attribute of the type (Any: all of them), in stored order.
    std::vector<AttributeInformation> GetAttributeTitlesByType(AttributeType type) const;
    // Whether a user attribute of the title and type (Any: of any type) is set.
    bool HasUserAttribute(const NXString& title, AttributeType type, int index) const;
    // The first user attribute of the title and type (Any: of any type), as
    // GetAttributeTitlesByType lists it; throws when there is none.
    AttributeInformation GetUserAttribute(const NXString& title, AttributeType type, int index) const;
    bool GetBooleanUserAttribute(const NXString& title, int index) const;
    int GetIntegerAttribute(const NXString& title) const;
    double GetRealAttribute(const NXString& title) const;
    NXString GetStringAttribute(const NXString& title) const;
    NXString GetTimeAttribute(DateAndTimeFormat format, const NXString& title) const;
    NXString GetReferenceAttribute(const NXString& title) const;

    void SetBooleanUserAttribute(const NXString& title, int index, bool value, Update::Option option);
    void SetAttribute(const NXString& title, const NXString& value, Update::Option option);
    void SetAttribute(const NXString& title, int value, Update::Option option);
    void SetAttribute(const NXString& title, double value, Update::Option option);
    void SetTimeAttribute(const NXString& title, const NXString& value, Update::Option option);
    void DeleteUserAttribute(AttributeType type, const NXString& title, bool deleteEntireArray, Update::Option option);

    // The part this object belongs to (itself for a part).
    virtual BasePart* OwningPart() = 0;

    // Stand-in internals: the stored attribute records (an instance component keeps
    // them in its part's component record) and those a reader sees behind them
    // (an occurrence shows its instance's attributes).
    virtual std::vector<nxsim::AttributeRecord>& AttributeRecords();
    const std::vector<nxsim::AttributeRecord>& AttributeRecords() const;
    virtual const std::vector<nxsim::AttributeRecord>* InheritedAttributeRecords() const;

protected:
    NXObject();
    // Sets the name without marking the part modified (objects made from a file).
    void InitName(const std::string& name);

private:
    const nxsim::AttributeRecord& Find(const NXString& title, int type) const;
    void Write(const NXString& title, int type, const std::string& value);

    std::string m_name;
    std::vector<nxsim::AttributeRecord> m_attributes;
};

} // namespace NXOpen
