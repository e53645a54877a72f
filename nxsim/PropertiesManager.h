#pragma once
// Attribute writes with a category through a builder, as NX's attribute
// properties dialog does them.

#include <string>
#include <vector>

#include "nxsim/NXString.h"

namespace NXOpen
{

class BasePart;
class NXObject;

class AttributePropertiesBaseBuilder
{
public:
    enum ObjectOptions
    {
        ObjectOptionsObject = 0,
        ObjectOptionsPart = 1,
        ObjectOptionsOccurrence = 2,
        ObjectOptionsComponentInstance = 3
    };
    enum DataTypeOptions
    {
        DataTypeOptionsBoolean = 0,
        DataTypeOptionsInteger = 1,
        DataTypeOptionsNumber = 2,
        DataTypeOptionsDate = 3,
        DataTypeOptionsString = 4
    };
    virtual ~AttributePropertiesBaseBuilder() = default;
};

class AttributePropertiesBuilder : public AttributePropertiesBaseBuilder
{
public:
    explicit AttributePropertiesBuilder(std::vector<NXObject*> objects);
    void SetObjectPicker(ObjectOptions picker);
    void SetTitle(const NXString& title);
    void SetStringValue(const NXString& value);
    void SetCategory(const NXString& category);
    void SetDataType(DataTypeOptions type);
    // Creates or replaces a String attribute with the category on every object; throws on a locked one.
    NXObject* Commit();
    // Frees the builder.
    void Destroy();

private:
    std::vector<NXObject*> m_objects;
    ObjectOptions m_picker = ObjectOptionsObject;
    std::string m_title;
    std::string m_value;
    std::string m_category;
};

class PropertiesManager
{
public:
    AttributePropertiesBuilder* CreateAttributePropertiesBuilder(BasePart* part, const std::vector<NXObject*>& objects);
};

} // namespace NXOpen
