#include "formats/xml/OrvXMLEntity.h"

#include "base/log/OrvQuorel.h"

OrvXMLEntity::OrvXMLEntity(const std::string& name)
{
    Init(name);
}

void OrvXMLEntity::Init(const std::string& name)
{
    mName = name;
    mpFather = nullptr;
    mAttributes.clear();
    mLineNumber = 0;
}

std::string OrvXMLEntity::GetAttrValIfPresent(const std::string& name) const
{
    auto found = mAttributes.find(name);
    return found != mAttributes.end() ? found->second : std::string();
}

void OrvXMLEntity::SetAttr(const std::string& name, const std::string& value)
{
    auto found = mAttributes.find(name);
    if (found != mAttributes.end())
    {
        OrvQuorel::Output("Resetting attribute >" + name + "< on xml entity >" + mName + "<", "", ORV_OUT_WARNING);
        found->second = value;
        return;
    }
    mAttributes.emplace(name, value);
}
