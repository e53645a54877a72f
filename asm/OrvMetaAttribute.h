#pragma once

#include <string>

// Value type of a meta attribute.
enum ORV_VALUE_TYPE
{
    ORV_VALUE_TYPE_UNDEFINED = 0,
    ORV_VALUE_TYPE_STRING_SPECIAL = 1,
    ORV_VALUE_TYPE_STRING = 2,
    ORV_VALUE_TYPE_INT = 3,
    ORV_VALUE_TYPE_BOOLEAN = 4,
    ORV_VALUE_TYPE_REAL = 5,
    ORV_VALUE_TYPE_TIME = 6,
    ORV_VALUE_TYPE_DATE = 7
};

// Kind of a meta attribute.
enum ORV_META_TYPE
{
    ORV_META_TYPE_UNDEFINED = 0,
    ORV_META_TYPE_DRAWING_PARAMETER = 1,
    ORV_META_TYPE_PRODUCT_USER_PROPERTY = 2,
    ORV_META_TYPE_PRODUCT_PHYS_PROPERTY = 3
};

// One typed attribute of a document, held as text.
class OrvMetaAttribute
{
public:
    OrvMetaAttribute(const std::string& name, const std::string& stringValue, int stringEnc, int type, int metaType);

    std::string GetName() const { return mName; }
    int GetValueType() const { return mType; }
    int GetEncoding() const { return mStringEnc; }
    std::string GetEncodingAsString() const { return EncodingAsString(mStringEnc); }
    int GetMetaType() const { return mMetaType; }
    int IsHidden() const { return mIsHidden; }
    std::string GetCategory() const { return mCategory; }
    void SetCategory(const std::string& category) { mCategory = category; }
    int GetOrigin() const { return mOrigin; }
    void SetOrigin(int origin) { mOrigin = origin; }
    // How the XPDM import obtained the value: 1 element text, 2 Property element.
    int GetPropertyOrigin() const { return mOrigin; }
    void SetPropertyOrigin(int origin) { mOrigin = origin; }
    std::string GetAttrTypeForStringSpecial() const { return mTypeSpec; }
    // Sets the PLMXML type of a STRING (SPECIAL) value; on another value type
    // after a warning and a dump.
    void SetAttrTypeForStringSpecial(const std::string& typeSpec);

    // The value; a real value in the English export locale reads with "." as decimal point.
    std::string GetStringValue() const;
    // The value in UTF-8 (converted only when it is held as ISO 8859).
    std::string GetStringValueAsUTF8() const;
    // The value in ISO 8859 (converted only when it is held as UTF-8).
    std::string GetStringValueAsISO8859() const;
    // The value read as a number ("," taken as decimal point), in the C locale.
    double GetRealValue() const;
    std::string GetPLMXMLSchemaType() const;
    // The kind prefix and the category suffix that a title of the attribute carries.
    std::string GetTitlePrefix() const { return MetaTypeAsNamePrefix(mMetaType); }
    std::string GetTitleSuffix() const { return CategoryAsNameSuffix(mCategory); }
    std::string GetNamePrefix() const { return MetaTypeAsNamePrefix(mMetaType); }
    std::string GetCategorySuffix() const { return CategoryAsNameSuffix(mCategory); }
    // The name without its "USERPROP::" or "USERPROP_DELETE::" prefix and
    // without its category suffix: the attribute's name in NX.
    std::string GetPlainName() const { return PlainName(mName); }
    // A "USERPROP_DELETE::" name asks to delete the attribute it names; only
    // the customer modes 6 and 8 honour it.
    bool IsDeletionRequest() const { return IsDeletionRequest(mName); }
    static std::string PlainName(const std::string& name);
    static bool IsDeletionRequest(const std::string& name);
    // 1 when the value text fits the value type, else 0 after a severe
    // warning and a dump.
    int Validate() const;

    static std::string ValueTypeAsString(int type);
    static std::string MetaTypeAsString(int metaType);
    static std::string EncodingAsString(int encoding);
    static std::string TypeAsPLMXMLSchemaType(int type);
    // A type name of PLMXML; an unknown one is STRING after a severe warning.
    static int PLMXMLSchemaTypeAsType(const std::string& name);
    // A type name of the NX wrapper ("string", "int", "bool", "double",
    // "time", "<unknown>" for UNDEFINED); any other is STRING after a warning.
    static int AttrTypeNameAsType(const std::string& name);
    static std::string MetaTypeAsNamePrefix(int metaType);
    // "::USERCATEGORY::" and the category; empty for no category.
    static std::string CategoryAsNameSuffix(const std::string& category);
    // The category that a name ends in, and the name without it.
    static std::string GetCategoryFromName(const std::string& name);
    static std::string StripCategoryFromName(const std::string& name);

    // Multi-line dump as forced INFO lines, indented by that many blanks.
    void Dump(int indent) const;
    // One line into the file log.
    void DumpOneLine(int indent) const;

private:
    std::string mName;
    std::string mStringValue;
    int mType = ORV_VALUE_TYPE_STRING;
    std::string mTypeSpec;
    int mStringEnc = 0;
    int mMetaType = ORV_META_TYPE_UNDEFINED;
    int mIsHidden = 0;
    std::string mCategory = "<No Category>";
    int mOrigin = 0;
};
