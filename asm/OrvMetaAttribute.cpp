#include "asm/OrvMetaAttribute.h"

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvOptionValue.h"

OrvMetaAttribute::OrvMetaAttribute(const std::string& name, const std::string& stringValue, int stringEnc, int type,
                                   int metaType)
    : mName(name), mStringValue(stringValue), mType(type), mStringEnc(stringEnc), mMetaType(metaType)
{
    if (mType == ORV_VALUE_TYPE_UNDEFINED)
    {
        OrvQuorel::Output("Undefined type on meta attribute >" + name + "<, using STRING", "", ORV_OUT_WARNING);
        mType = ORV_VALUE_TYPE_STRING;
    }
}

std::string OrvMetaAttribute::GetStringValue() const
{
    if (mType != ORV_VALUE_TYPE_REAL)
        return mStringValue;
    if (OrvOptionValue::Text("QuorelExportLocale") != "English")
        return mStringValue;
    return OrvStringTools::ReplaceSubString(mStringValue, ",", ".");
}

std::string OrvMetaAttribute::ValueTypeAsString(int type)
{
    switch (type)
    {
    case 0: return "UNDEFINED";
    case 1: return "STRING (SPECIAL)";
    case 2: return "STRING";
    case 3: return "INT";
    case 4: return "BOOLEAN";
    case 5: return "REAL";
    case 6: return "TIME";
    case 7: return "DATE";
    default: return "<unknown>";
    }
}

std::string OrvMetaAttribute::MetaTypeAsString(int metaType)
{
    switch (metaType)
    {
    case 0: return "UNDEFINED";
    case 1: return "DRAWING_PARAMETER";
    case 2: return "PRODUCT_USER_PROPERTY";
    case 3: return "PRODUCT_PHYS_PROPERTY";
    default: return "<unknown>";
    }
}

std::string OrvMetaAttribute::EncodingAsString(int encoding)
{
    switch (encoding)
    {
    case 0: return "[UNDEFINED]";
    case 1: return "[ISO8859]";
    case 2: return "[UTF-8]";
    default: return "unknown";
    }
}

void OrvMetaAttribute::Dump(int indent) const
{
    const std::string prefix(indent > 0 ? static_cast<size_t>(indent) : 0, ' ');
    OrvQuorel::PrintInfoForced(prefix + "Name        = >" + mName + "<", "");
    OrvQuorel::PrintInfoForced(prefix + "StringValue = >" + mStringValue + "<", "");
    OrvQuorel::PrintInfoForced(prefix + "StringEnc   = >" + EncodingAsString(mStringEnc) + "<", "");
    OrvQuorel::PrintInfoForced(prefix + "Type        = >" + ValueTypeAsString(mType) + "<", "");
    OrvQuorel::PrintInfoForced(prefix + "Type (spec) = >" + mTypeSpec + "<", "");
    OrvQuorel::PrintInfoForced(prefix + "MetaType    = >" + MetaTypeAsString(mMetaType) + "<", "");
    if (mIsHidden != 0)
        OrvQuorel::PrintInfoForced(prefix + "IsHidden !", "");
}

void OrvMetaAttribute::DumpOneLine(int indent) const
{
    std::string line(indent > 0 ? static_cast<size_t>(indent) : 0, ' ');
    line += OrvStringTools::FillUp(">" + mName + "<", 30, false, ' ');
    line += " " + OrvStringTools::FillUp(">" + GetStringValue() + "<", 50, false, ' ');
    line += " " + OrvStringTools::FillUp(">" + ValueTypeAsString(mType) + "<", 9, false, ' ');
    if (!mTypeSpec.empty())
        line += " " + OrvStringTools::FillUp(">" + mTypeSpec + "<", 15, false, ' ');
    if (mIsHidden != 0)
        line += " [HIDDEN]";
    if (mType == ORV_VALUE_TYPE_STRING_SPECIAL || mType == ORV_VALUE_TYPE_STRING)
    {
        line += mStringEnc == 2 ? "[UTF-8]" : " [ISO-8859]";
    }
    *smpFileLog << line << std::endl;
}
