/*
 * Reads text attributes of an NX part and, on request, fills an empty one from the option
 * QuorelMetaDataEmptyExit. The getters of the three master attributes go through
 * GetMasterAttribute, which turns to GetEmptyExitValue when the part itself gave an empty text.
 * That method parses the option into one choice per attribute name and follows it to a constant,
 * the file name, the referencing components or an abort. The ISO 8859 getters convert the finished
 * result of their UTF-8 counterparts. Nothing is kept between calls, so the option is parsed again
 * for each empty attribute.
 */
#include "asm/OrvNXPartAttributes.h"

#include <map>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"

namespace
{
const char* const kUnknownChoice = "<unknown attribute choice>";

// A null object, a missing attribute and an attribute with an empty text all give the same empty
// string, so callers cannot tell these cases apart.
std::string ReadAttribute(ORVNXObject* object, const std::string& name)
{
    if (object == nullptr || object->HasAttribute(name.c_str()) == 0)
        return std::string();
    return object->GetAttributeAsString(name);
}

std::string EmptyExitOption()
{
    return OrvOptionValue::Text("QuorelMetaDataEmptyExit");
}

// "NAME: choice; NAME: choice; " -> name -> choice. Blanks around names and
// choices are kept, so a last pair without ";" keeps its trailing blank.
std::map<std::string, std::string> ReadChoices(const std::string& text)
{
    std::map<std::string, std::string> choices;
    for (const std::string& piece : OrvStringTools::Tokenize(text, "; ", 1))
    {
        // In "PARTNUMBER: <basename>" the separator is found at 10, so the name is the first 10
        // characters and the choice starts at 12.
        const size_t colon = piece.find(": ");
        // A piece must hold exactly one ": ". "REVISION: A: B" is refused because the split would
        // be ambiguous.
        if (colon == std::string::npos || piece.find(": ", colon + 2) != std::string::npos)
        {
            OrvQuorel::PrintSevereWarning("Internal error in OrvStringTools::DblTokenize. Cannot handle >" + text + "<",
                                          "");
            // Pairs read before the bad piece stay in force; those after it are lost, and their
            // attributes count as having no choice.
            break;
        }
        // A name given twice keeps its last choice.
        choices[piece.substr(0, colon)] = piece.substr(colon + 2);
    }
    return choices;
}
} // namespace

// label is written only when the alternate is asked for, so a caller can preset it with the text
// for the part's own value. The alternate may itself be empty.
std::string OrvNXPartAttributes::GetMasterAttribute(ORVNXPart* part, const std::string& attribute, int useAlternate,
                                                    std::string& label)
{
    if (part == nullptr)
        return std::string();
    std::string value = ReadAttribute(part, attribute);
    if (value.empty() && useAlternate != 0)
        value = GetEmptyExitValue(part, attribute, label);
    return value;
}

std::string OrvNXPartAttributes::GetPartNumber(ORVNXPart* part, int useAlternate, std::string& choice)
{
    // This preset survives when the part has the attribute, when useAlternate is 0 and when part
    // is null.
    std::string label = "Part Property <PARTNUMBER>";
    const std::string value = GetMasterAttribute(part, "PARTNUMBER", useAlternate, label);
    choice = label;
    return value;
}

std::string OrvNXPartAttributes::GetNomenclature(ORVNXPart* part, int useAlternate)
{
    std::string label;
    return GetMasterAttribute(part, "NOMENCLATURE", useAlternate, label);
}

std::string OrvNXPartAttributes::GetRevision(ORVNXPart* part, int useAlternate)
{
    std::string label;
    return GetMasterAttribute(part, "REVISION", useAlternate, label);
}

// This attribute has no alternate: an empty text stays empty.
std::string OrvNXPartAttributes::GetNomenclatureEn(ORVNXPart* part)
{
    return ReadAttribute(part, "NOMENCLATURE_EN");
}

std::string OrvNXPartAttributes::GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& choice)
{
    // The conversion comes after the choice of the alternate, so alternate values are converted
    // too; the text in choice is not.
    return OrvStringTools::ConvertFromUTF8(GetPartNumber(part, useAlternate, choice));
}

std::string OrvNXPartAttributes::GetNomenclatureISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvStringTools::ConvertFromUTF8(GetNomenclature(part, useAlternate));
}

std::string OrvNXPartAttributes::GetRevisionISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvStringTools::ConvertFromUTF8(GetRevision(part, useAlternate));
}

std::string OrvNXPartAttributes::GetNomenclatureEnISO8859(ORVNXPart* part)
{
    return OrvStringTools::ConvertFromUTF8(GetNomenclatureEn(part));
}

std::string OrvNXPartAttributes::GetEmptyExitValue(ORVNXPart* part, const std::string& attribute, std::string& label)
{
    // Set first, so that the returns below without a label of their own report this one: a null
    // part, an attribute without a choice, and a literal choice.
    label = kUnknownChoice;
    if (part == nullptr)
        return std::string();
    const std::string saveFileName = part->OrvGetSaveFileName();
    std::string text = EmptyExitOption();
    // The added blank completes a closing ";" to the separator "; ", so "REVISION: A;" is split
    // like "REVISION: A; ".
    text = OrvStringTools::Trim(text, " ", 2) + " ";
    const std::map<std::string, std::string> choices = ReadChoices(text);
    const auto it = choices.find(attribute);
    if (it == choices.end())
        return std::string();
    const std::string& choice = it->second;
    if (choice == "<abort>")
    {
        OrvQuorel::AbortWithCode(295, "Encountered an empty attribute (" + attribute + ") on >" + saveFileName +
                                          "<. This may be overcome by changing the value of -QuorelMetaDataEmptyExit"
                                          ", currently set to >" +
                                          text + "<");
        return std::string();
    }
    if (choice == "<empty>")
    {
        label = "(constant empty value)";
        return std::string();
    }
    if (choice == "<component>")
    {
        label = "Component Property <PARTNUMBER>";
        return GetComponentAttribute(part, attribute);
    }
    if (choice == "<basename>")
    {
        label = "Filename (without extension)";
        return OrvFileTools::GetBaseName(saveFileName);
    }
    // Text that is none of the keywords above is itself the value: "REVISION: A; " gives "A" for
    // an empty REVISION.
    return choice;
}

// The loop goes on after the first hit only to report contradictions. Components with "", "A", "A"
// and "B" give "A", with one pickup message and one severe warning for "B".
std::string OrvNXPartAttributes::GetComponentAttribute(ORVNXPart* part, const std::string& attribute)
{
    std::string value;
    if (part == nullptr)
        return value;
    ORVNXObjectList& components = part->GetReferencingComponents();
    for (std::uint64_t index = 0; index < components.Size(); ++index)
    {
        ORVNXObject* component = components.Get(index);
        const std::string found = ReadAttribute(component, attribute);
        if (found.empty())
            continue;
        // An empty value means that nothing was found yet; this holds because empty finds are
        // skipped above.
        if (value.empty())
        {
            OrvQuorel::Output("Pickup >" + attribute + "< attribute value >" + found + "< for >" + part->GetFileName() +
                                  "< from a referencing instance/component, NOT from the part itself",
                              "", ORV_OUT_WARNING);
            value = found;
        }
        else if (found != value)
        {
            OrvQuorel::PrintSevereWarning("When trying to pickup >" + attribute + "< attribute value for >" +
                                              part->GetFileName() + "< from referencing instances/components,",
                                          "contradicting values >" + value + "< and >" + found +
                                              "< are encountered --- the first value >" + value + "< will prevail");
        }
    }
    return value;
}
