/*
 * Holds an attribute's value as text together with its type and encoding, and converts, checks and
 * prints it on request. The stored text is not changed after construction; decimal points and
 * encodings are adjusted in the returned copies. Static helpers translate type names in both
 * directions and build or take apart decorated names, which consist of a kind prefix, the plain
 * name and a category suffix. Type names that are not recognised fall back to string with a
 * warning, so callers get a usable type in any case.
 */
#include "asm/OrvMetaAttribute.h"

#include <locale>
#include <sstream>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"

OrvMetaAttribute::OrvMetaAttribute(const std::string& name, const std::string& stringValue, int stringEnc, int type,
                                   int metaType)
    : mName(name), mStringValue(stringValue), mType(type), mStringEnc(stringEnc), mMetaType(metaType)
{
    // The type has no setter, so this replacement means that a constructed attribute does not stay
    // UNDEFINED.
    if (mType == ORV_VALUE_TYPE_UNDEFINED)
    {
        OrvQuorel::Output("Attribute >" + name + "< = >" + stringValue +
                              "< has an undefined value type, assume 'string type'",
                          "", ORV_OUT_WARNING);
        mType = ORV_VALUE_TYPE_STRING;
    }
}

std::string OrvMetaAttribute::GetStringValue() const
{
    // Only real values are rewritten, since a comma in other text is content and not a decimal
    // sign. With the English export locale "12,5" is returned as "12.5"; with another locale the
    // stored text is returned.
    if (mType != ORV_VALUE_TYPE_REAL)
        return mStringValue;
    if (OrvOpt::QuorelExportLocale() != OrvOptEnum::QuorelExportLocale::English)
        return mStringValue;
    return OrvStringTools::ReplaceSubString(mStringValue, ",", ".");
}

std::string OrvMetaAttribute::GetStringValueAsUTF8() const
{
    // Encoding 1 is ISO 8859. Text already in UTF-8 (2) or with undefined encoding (0) passes
    // through unconverted. The conversion works on GetStringValue, so the decimal point adjustment
    // is included.
    return mStringEnc == 1 ? OrvStringTools::ConvertToUTF8(GetStringValue()) : GetStringValue();
}

std::string OrvMetaAttribute::GetStringValueAsISO8859() const
{
    return mStringEnc == 2 ? OrvStringTools::ConvertFromUTF8(GetStringValue()) : GetStringValue();
}

double OrvMetaAttribute::GetRealValue() const
{
    // The comma is replaced whatever the export locale, so "3,14" reads as 3.14. Text that does
    // not start with a number gives 0.0, which cannot be told from a real zero; Validate can tell
    // them apart beforehand.
    std::istringstream in(OrvStringTools::ReplaceSubString(mStringValue, ",", "."));
    // A new stream takes the global locale, which might expect another decimal sign or accept
    // grouping characters; the classic locale fixes "." as the decimal point.
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    return value;
}

void OrvMetaAttribute::SetAttrTypeForStringSpecial(const std::string& typeSpec)
{
    if (mType != ORV_VALUE_TYPE_STRING_SPECIAL)
    {
        OrvQuorel::Output("SetAttrTypeForStringSpecial - Setting valtype >" + typeSpec +
                              "< on OrvMetaAttribute with unexpected ORV_VALUE_TYPE:",
                          "", ORV_OUT_WARNING);
        Dump(2);
    }
    // Stored even after the warning, but GetPLMXMLSchemaType uses it only for STRING_SPECIAL.
    mTypeSpec = typeSpec;
}

// Removes the prefix first and the category second: "USERPROP::Mass::USERCATEGORY::General"
// becomes "Mass::USERCATEGORY::General" and then "Mass". A "PHYSPROP::" prefix is kept.
std::string OrvMetaAttribute::PlainName(const std::string& name)
{
    std::string plain = name;
    for (const char* prefix : {"USERPROP::", "USERPROP_DELETE::"})
        if (OrvStringTools::StartsWith(plain, prefix))
        {
            plain = plain.substr(std::string(prefix).size());
            // At most one prefix is removed, so a plain name that itself begins with such text
            // keeps it.
            break;
        }
    return StripCategoryFromName(plain);
}

bool OrvMetaAttribute::IsDeletionRequest(const std::string& name)
{
    const int mode = OrvHooks::GetCustMode();
    // PlainName drops the deletion prefix in every mode, so this question has to be asked with the
    // undecorated step still to come.
    return (mode == 6 || mode == 8) && OrvStringTools::StartsWith(name, "USERPROP_DELETE::");
}

int OrvMetaAttribute::AttrTypeNameAsType(const std::string& name)
{
    // These names differ from the PLMXML ones: "bool" and "double" here, "boolean" and "real"
    // there. There is no entry for a date, so "date" ends in the string fallback.
    static const std::pair<const char*, int> kTypes[] = {
        {"string", ORV_VALUE_TYPE_STRING}, {"int", ORV_VALUE_TYPE_INT},   {"bool", ORV_VALUE_TYPE_BOOLEAN},
        {"double", ORV_VALUE_TYPE_REAL},   {"time", ORV_VALUE_TYPE_TIME}, {"<unknown>", ORV_VALUE_TYPE_UNDEFINED}};
    for (const auto& [text, type] : kTypes)
        if (name == text)
            return type;
    OrvQuorel::Output("Unsupported attr type >" + name + "<", "", ORV_OUT_WARNING);
    return ORV_VALUE_TYPE_STRING;
}

std::string OrvMetaAttribute::GetPLMXMLSchemaType() const
{
    // A special string carries its own type name, which is empty until SetAttrTypeForStringSpecial
    // has been called; the other types have fixed names.
    return mType == ORV_VALUE_TYPE_STRING_SPECIAL ? mTypeSpec : TypeAsPLMXMLSchemaType(mType);
}

namespace
{
// Shared by the code that appends a category and the code that removes it, so both sides stay in
// step.
const char kCategoryMarker[] = "::USERCATEGORY::";

bool IsBooleanText(const std::string& value)
{
    // Upper case makes the comparison ignore case, so "yes" and "True" pass. Empty text or text
    // with surrounding blanks does not.
    const std::string upper = OrvStringTools::ToUpper(value);
    return upper == "YES" || upper == "TRUE" || upper == "1" || upper == "NO" || upper == "FALSE" || upper == "0";
}
} // namespace

int OrvMetaAttribute::Validate() const
{
    // Stays empty while the value is acceptable; the cases only fill in the message, and reporting
    // happens once after the switch.
    std::string problem;
    switch (mType)
    {
    case ORV_VALUE_TYPE_UNDEFINED:
        OrvQuorel::Output("Undefined type on meta attribute >" + mName + "<", "", ORV_OUT_WARNING);
        Dump(2);
        return 0;
    case ORV_VALUE_TYPE_STRING_SPECIAL:
    case ORV_VALUE_TYPE_STRING:
    case ORV_VALUE_TYPE_TIME:
        // Any text is a valid string or time; only a missing encoding is rejected, because the
        // conversions could not tell what they hold.
        if (mStringEnc == 0)
            problem = "Invalid encoding on string meta attribute >" + mName + "<";
        break;
    case ORV_VALUE_TYPE_INT:
        if (OrvSystemTools::IsInteger(mStringValue) == 0)
            problem = "Invalid integer string value >" + mStringValue + "< on meta attribute >" + mName +
                      "<, attribute will not by synched";
        break;
    case ORV_VALUE_TYPE_BOOLEAN:
        if (!IsBooleanText(mStringValue))
            problem = "Invalid boolean string value >" + mStringValue + "< on meta attribute >" + mName +
                      "<, attribute will not by synched";
        break;
    case ORV_VALUE_TYPE_REAL:
        if (OrvStringTools::IsNumber(mStringValue) == 0)
            problem = "Invalid double string value >" + mStringValue + "< on meta attribute >" + mName +
                      "<, attribute will not by synched";
        break;
    // DATE has no case of its own and ends here, so a date attribute is reported and yields 0.
    default: problem = "Validate is NYI on this type on meta attribute >" + mName + "<";
    }
    if (problem.empty())
        return 1;
    OrvQuorel::PrintSevereWarning(problem);
    Dump(2);
    return 0;
}

std::string OrvMetaAttribute::TypeAsPLMXMLSchemaType(int type)
{
    switch (type)
    {
    // The type number alone does not say which name a special string carries; GetPLMXMLSchemaType
    // answers that from the attribute, and this case only warns and returns a general name.
    case ORV_VALUE_TYPE_STRING_SPECIAL:
        OrvQuorel::Output("Should not be in TypeAsPLMXMLSchemaType for ORV_VALUE_TYPE_STRING_SPECIAL", "",
                          ORV_OUT_WARNING);
        return "string";
    case ORV_VALUE_TYPE_INT: return "int";
    case ORV_VALUE_TYPE_BOOLEAN: return "boolean";
    case ORV_VALUE_TYPE_REAL: return "real";
    case ORV_VALUE_TYPE_TIME: return "time";
    case ORV_VALUE_TYPE_DATE: return "date";
    default: return "string";
    }
}

int OrvMetaAttribute::PLMXMLSchemaTypeAsType(const std::string& name)
{
    // Reverses TypeAsPLMXMLSchemaType for these six names; a special string does not come back as
    // special, since its name is either "string" or free text.
    static const std::pair<const char*, int> kTypes[] = {
        {"string", ORV_VALUE_TYPE_STRING}, {"int", ORV_VALUE_TYPE_INT},   {"boolean", ORV_VALUE_TYPE_BOOLEAN},
        {"real", ORV_VALUE_TYPE_REAL},     {"date", ORV_VALUE_TYPE_DATE}, {"time", ORV_VALUE_TYPE_TIME}};
    for (const auto& [text, type] : kTypes)
        if (name == text)
            return type;
    OrvQuorel::PrintSevereWarning("Unsupported PLMXML type >" + name + "<");
    return ORV_VALUE_TYPE_STRING;
}

std::string OrvMetaAttribute::MetaTypeAsNamePrefix(int metaType)
{
    switch (metaType)
    {
    // Drawing parameters and user properties share a prefix, so the kind cannot be recovered from
    // the name alone.
    case ORV_META_TYPE_DRAWING_PARAMETER:
    case ORV_META_TYPE_PRODUCT_USER_PROPERTY: return "USERPROP::";
    case ORV_META_TYPE_PRODUCT_PHYS_PROPERTY: return "PHYSPROP::";
    default: return "";
    }
}

std::string OrvMetaAttribute::CategoryAsNameSuffix(const std::string& category)
{
    // "<No Category>" is the initial category of an attribute and counts as none, so it never
    // shows up in a name.
    if (category.empty() || category == "<No Category>")
        return "";
    return kCategoryMarker + category;
}

std::string OrvMetaAttribute::GetCategoryFromName(const std::string& name)
{
    if (name.find(kCategoryMarker) == std::string::npos)
        return "";
    // Takes the text after the last "::", which for "Mass::USERCATEGORY::General" is "General".
    // The marker test above keeps a name such as "USERPROP::Mass" from yielding "Mass" as a
    // category.
    return name.substr(name.rfind("::") + 2);
}

std::string OrvMetaAttribute::StripCategoryFromName(const std::string& name)
{
    if (name.find(kCategoryMarker) == std::string::npos)
        return name;
    // The sizeof includes the terminating zero, hence the minus 1: 16 characters of marker plus 7
    // for "General" make 23, and cutting 23 from the 27 of "Mass::USERCATEGORY::General" leaves
    // "Mass".
    const size_t cut = sizeof(kCategoryMarker) - 1 + GetCategoryFromName(name).size();
    // A name made up of only marker and category becomes empty; the comparison also keeps the
    // unsigned subtraction from wrapping.
    return cut >= name.size() ? std::string() : name.substr(0, name.size() - cut);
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
    // A negative indent counts as 0; cast to size_t directly it would ask for an enormous string.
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
    // Prints the value as GetStringValue returns it, with the decimal point adjusted, whereas Dump
    // prints the stored text.
    line += " " + OrvStringTools::FillUp(">" + GetStringValue() + "<", 50, false, ' ');
    line += " " + OrvStringTools::FillUp(">" + ValueTypeAsString(mType) + "<", 9, false, ' ');
    if (!mTypeSpec.empty())
        line += " " + OrvStringTools::FillUp(">" + mTypeSpec + "<", 15, false, ' ');
    if (mIsHidden != 0)
        line += " [HIDDEN]";
    // The encoding is shown only for the two string types.
    if (mType == ORV_VALUE_TYPE_STRING_SPECIAL || mType == ORV_VALUE_TYPE_STRING)
    {
        line += mStringEnc == 2 ? "[UTF-8]" : " [ISO-8859]";
    }
    *smpFileLog << line << std::endl;
}
