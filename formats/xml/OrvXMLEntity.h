#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/xml/OrvComparable.h"

class OrvQLNEntity;

// The generic XML element: a name, attributes (unique names, iterated in byte
// order), a father and ordered children. Made from a QLN entity, it lets the
// comparators test QLN entities as well.
class OrvXMLEntity : public OrvComparable
{
public:
    explicit OrvXMLEntity(const std::string& name);
    // Named after the QLN entity's prefixed id, with a copy of its attributes.
    // Defined with the QLN model, which this layer does not know.
    explicit OrvXMLEntity(OrvQLNEntity* entity);
    OrvXMLEntity(const OrvXMLEntity&) = delete;
    OrvXMLEntity& operator=(const OrvXMLEntity&) = delete;
    // Owns its name and attributes only: neither children nor father are touched.
    ~OrvXMLEntity() override = default;

    void Dummy() override {}

    // An XML entity has no id of its own.
    std::string GetId() const { return "-1"; }
    std::string GetPrefixedId() const { return "ID-1"; }

    std::string GetName() const { return mName; }
    OrvXMLEntity* GetFather() const { return mpFather; }
    std::vector<OrvXMLEntity*>& GetChildren() { return mChildren; }
    std::string GetLineNumberText() const { return std::to_string(mLineNumber); }
    std::map<std::string, std::string> GetAttributes() const { return mAttributes; }
    const std::map<std::string, std::string>& GetAttributeMap() const { return mAttributes; }
    int GetAttrCount() const { return static_cast<int>(mAttributes.size()); }
    bool HasAttr(const std::string& name) const { return mAttributes.count(name) != 0; }
    std::string GetAttrValIfPresent(const std::string& name) const;

    // Replacing a value is allowed and logged as a WARNING.
    void SetAttr(const std::string& name, const std::string& value);

private:
    void Init(const std::string& name);

    std::string mName;
    std::map<std::string, std::string> mAttributes;
    OrvXMLEntity* mpFather = nullptr;
    std::vector<OrvXMLEntity*> mChildren;
    int mLineNumber = 0;
};
