/*
 * Turns a numbered assembly structure into PLMXML text. The calls must come in document order:
 * EmitXMLHeader opens the root element, StartAsmStruct opens the product definition and instance
 * graph, WritePart and WriteInstance fill the graph, and EndAsmStruct closes it; the destructor
 * then ends the root. Elements find each other by id only: a Part lists its instances in
 * instanceRefs and an Instance names its Part in partRef, so nodes and links need their final ids
 * beforehand. Names and values pass through InEncoding or InDocument, which bring them into the
 * encoding that the header declares.
 */
#include "formats/plmxml/OrvPLMXMLFile.h"

#include <cstdio>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStrUtils.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
// WritePart leaves links to children with this marker out of the parent's instanceRefs. The marker
// is tested on the child node, not on the link.
const char kFileSkippedMarker[] = "ASM-NODE-IS-SUPP-IN-PLMXML";
const char kNamespace[] = "http://www.plmxml.org/Schemas/PLMXMLSchema";
const char kSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";

bool FileTestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

bool EnglishLocale()
{
    return OrvOpt::QuorelExportLocale() == OrvOptEnum::QuorelExportLocale::English;
}

// The text after "id" of a part id: "ud" and "rep" ids share the number.
std::string PartNumberOf(const std::string& partId)
{
    // The size test comes first because substr(2) throws on a text shorter than two characters.
    // "id17" gives "17", which becomes "ud17" and "rep17"; a bare "id" gives an empty text.
    return partId.size() > 2 ? partId.substr(2) : std::string();
}

// Every byte as the letter it is in Latin-1, also where the bytes would read
// as UTF-8 too ("\xC3\xA4" is two letters).
std::string Latin1ToUTF8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text)
    {
        // Where char is signed, a letter above 0x7F is negative and would pass the ASCII test
        // below, so the comparison needs the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            out += c;
            continue;
        }
        // The top two bits go into the lead byte and the low six into the second byte: 0xE4 gives
        // 0xC0 | 0x03 = 0xC3 and 0x80 | 0x24 = 0xA4.
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return out;
}

// A node's texts are Latin-1 only where its importer said so; without an
// encoding they are the program's own UTF-8.
bool HoldsUTF8(const AsmNode* node)
{
    return node->GetMetaDataEncoding() != 1;
}

// 0.04 becomes "0.0400000000", or "0.0400000" in the float form. snprintf uses the decimal sign of
// the current locale, so a comma can appear here; GetTransformText deals with it.
std::string FormatNumber(double value, int asFloat)
{
    char text[64];
    std::snprintf(text, sizeof text, asFloat != 0 ? "%0.7f" : "%12.10f", value);
    return OrvSystemTools::MinusCorrection(text);
}
} // namespace

// The test switch is read once per file, so all transforms that WriteInstance puts into one
// document have the same number of decimals.
OrvPLMXMLFile::OrvPLMXMLFile(const std::string& fileName)
    : OrvXMLFile(fileName), mTransformAsFloat(FileTestSwitch("PLMXMLTrafoAsFloat") ? 1 : 0)
{
}

OrvPLMXMLFile::~OrvPLMXMLFile()
{
    // This ends the element that EmitXMLHeader opened as plain text. It has to be written before
    // Close, while the file still takes text.
    WriteEndTag("PLMXML");
    Close(true);
}

// ------------------------------------------------------------------ header

void OrvPLMXMLFile::EmitXMLHeader()
{
    if (IsOpen() == 0)
        return;
    const int encoding = GetEncoding();
    // Encoding 1 is declared as ISO-8859-1 and 2 as UTF-8, the same two values InEncoding converts
    // for. With any other value the declaration could not match the bytes, so nothing is written,
    // even if Abort returns.
    if (encoding != 1 && encoding != 2)
    {
        OrvQuorel::Abort(OrvHooks::InternalError("OrvPLMXMLFile::EmitXMLHeader", __LINE__, __FILE__,
                                                 "Undefined encoding for PLMXML result file"),
                         1);
        return;
    }
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    const std::string product = info->GetProductName(0);
    char date[16];
    char time[16];
    OrvSystemTools::Datim(date, time, 1);
    const std::string indent(8, ' ');
    const std::string schemaLocation = FileTestSwitch("Pre1942") ? kSchemaInstance : kNamespace;
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + (encoding == 1 ? "ISO-8859-1" : "UTF-8") +
                       "\" standalone=\"no\"?>\n";
    text += std::string("<PLMXML xmlns=\"") + kNamespace + "\"\n";
    text += indent + "xmlns:xsi=\"" + kSchemaInstance + "\"\n";
    text += indent + "xsi:schemaLocation=\"" + schemaLocation + "\tPLMXMLPDMSchema.xsd\"\n";
    text += indent + "xmlns:vis=\"PLMXML-VisExtensions\"\n";
    text += indent + "schemaVersion=\"1.0\"    \n";
    text += indent + "author=\"" + product + " Conversion to PLMXML\"\n";
    text += indent + "time=\"" + time + "\"" + indent + "\n";
    text += indent + "date=\"" + date + "\">     \n";
    text += "\n";
    text +=
        "<!-- created by " + product + " Version " + info->GetVersion() + ", " + OrvSystemTools::TimeStamp() + " -->\n";
    const std::string buildDate = info->GetDate();
    // The year is the last four characters of the build date; a shorter date is used whole.
    const std::string year = buildDate.size() >= 4 ? buildDate.substr(buildDate.size() - 4) : buildDate;
    text += "<!-- Copyright (c) " + year + " by the makers of " + product + ". All rights reserved. -->\n";
    text += "\n";
    WriteText(text);
}

// Leaves ProductDef and InstanceGraph open for the parts and instances that follow; EndAsmStruct
// must close them. A null structure and one without nodes are both treated as an internal error.
void OrvPLMXMLFile::StartAsmStruct(AsmStruct* structure)
{
    if (structure == nullptr || structure->GetNumNodes() == 0)
    {
        OrvQuorel::Abort(
            OrvHooks::InternalError("OrvPLMXMLFile::StartAsmStruct", __LINE__, __FILE__, "Empty assembly structure"),
            1);
        return;
    }
    OrvQuorel::Print("Asm in beginning of OrvPLMXMLFile::StartAsmStruct");
    structure->Dump(1);
    std::vector<AsmNode*> roots;
    structure->GetRootNodesWithMarker(roots, "");
    std::vector<std::string> rootIds;
    std::string rootRefs;
    // The graph's start tag lists all root instances, so their ids are collected here before a
    // second loop writes the elements themselves.
    for (size_t k = 0; k < roots.size(); ++k)
    {
        // Instance ids normally come from links, but a root instance is written from its node
        // alone, so its id is counted down from a high number: three roots get id99999999,
        // id99999998 and id99999997.
        rootIds.push_back("id" + std::to_string(99999999 - static_cast<long long>(k)));
        rootRefs += (k == 0 ? "" : " ") + rootIds.back();
    }
    WriteStartTag("ProductDef", "id=" + Quote("pd1") + " name=" + Quote("Dummy Product Definition"));
    WriteStartTag("InstanceGraph", "id=" + Quote("ig1") + " rootInstanceRef=" + Quote(rootRefs));
    WriteElement("Description", "", "Assembly structure");
    WriteNewLine();
    for (size_t k = 0; k < roots.size(); ++k)
    {
        const std::string number = rootIds[k].substr(2);
        WriteStartTag("Instance", "id=" + Quote(rootIds[k]) + " partRef=" + Quote(GetNodeId(roots[k])));
        WriteElement("Description", "", InEncoding(roots[k]->GetProductIdentifier(), HoldsUTF8(roots[k])));
        // The identity matrix: a root is placed at the origin, unrotated and unscaled. Its id
        // reuses the instance's number, so id99999999 goes with tr99999999.
        WriteElement("Transform", "id=" + Quote("tr" + number), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
        WriteEndTag("Instance");
        WriteNewLine();
    }
    WriteNewLine();
}

void OrvPLMXMLFile::EndAsmStruct()
{
    // The inner element is closed first. The PLMXML root stays open until the destructor runs.
    WriteEndTag("InstanceGraph");
    WriteEndTag("ProductDef");
}

// --------------------------------------------------------- parts and links

std::string OrvPLMXMLFile::GetNodeId(AsmNode* node)
{
    // The id is the node's new external name, which must have been assigned before writing starts.
    // Without one, neither the Part nor a partRef to it can be written, so the export stops with
    // an exception.
    const std::string id = node->GetExternalNameNew();
    if (id.empty())
    {
        OrvDebugStop();
        throw OrvError("Found node without ID, cannot create PLMXML file");
    }
    return id;
}

std::string OrvPLMXMLFile::GetInstanceId(AsmLink* link)
{
    // The two-letter prefix matters: WriteInstance cuts it off to name the transform, so link 17
    // gives "id17" and "tr17".
    return "id" + std::to_string(static_cast<uint64_t>(link->GetId()));
}

void OrvPLMXMLFile::WritePart(AsmNode* node)
{
    // Several links can lead to the same node, but its id may stand on only one Part in the
    // document. A repeated call therefore warns and writes nothing.
    if (node->IsEmitted() != 0)
    {
        OrvQuorel::PrintSevereWarning("Node >" + node->GetExternalName() + "< was already emitted");
        return;
    }
    // A product without children is still an assembly if its file name ends in CATProduct;
    // otherwise it would be written as a leaf part.
    const bool assembly = node->GetNumChildren() > 0 || OrvStringTools::EndsWith(node->GetExternalName(), "CATProduct");
    const std::string id = GetNodeId(node);
    std::string refs;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmLink* link = node->GetChildLink(i);
        if (link->GetChild()->HasMarker(kFileSkippedMarker) != 0)
            continue;
        refs += (refs.empty() ? "" : " ") + GetInstanceId(link);
    }
    std::string attributes =
        "id=" + Quote(id) + " name=" + Quote(InDocument(node->GetProductIdentifier(), HoldsUTF8(node)));
    // Only assemblies get a type. OrvPLMXMLReader takes a Part without one as "part" when it
    // recognises the file as this program's own.
    if (assembly)
        attributes += " type=" + Quote("assembly");
    // The attribute is left out when there are no children or all of them carry the skip marker.
    if (!refs.empty())
        attributes += " instanceRefs=" + Quote(refs);
    WriteStartTag("Part", attributes);
    WriteUserData(id, node);
    // A leaf always gets a representation. An assembly gets one only if the option asks for it and
    // the node is not a component.
    if (!assembly || (OrvOpt::QuorelPLMXMLRepsForProds() && node->IsComponent() == 0))
        WriteRepresentation(id, node);
    WriteEndTag("Part");
    node->SetEmitted(1);
    WriteNewLine();
}

void OrvPLMXMLFile::WriteInstance(AsmLink* link)
{
    const std::string id = GetInstanceId(link);
    std::string attributes = "id=" + Quote(id) + " partRef=" + Quote(GetNodeId(link->GetChild()));
    // Mode 1 writes no Description; the name attribute keeps the instance name readable.
    const bool description = OrvRunState::GetCustMode() != 1;
    // Instance names are held as UTF-8.
    if (!description && !link->GetInstanceName().empty())
        attributes += " name=" + Quote(InDocument(link->GetInstanceName(), true));
    WriteStartTag("Instance", attributes);
    if (description)
        WriteElement("Description", "", InEncoding(link->GetInstanceName(), true));
    // -1 means that the link has no persistent id, so no element is written.
    if (link->GetInstPID() != -1)
        WriteElement("PersistentID", "", std::to_string(link->GetInstPID()));
    WriteElement("Transform", "id=" + Quote("tr" + id.substr(2)), GetTransformText(link, mTransformAsFloat));
    WriteEndTag("Instance");
    WriteNewLine();
}

// Builds the 16 numbers of a 4x4 matrix: three rotation rows, each followed by 0, then the
// translation and the reciprocal of the scale. An unrotated link moved by (1000, 0, 250) at scale
// 1 gives 1 0 0 0, 0 1 0 0, 0 0 1 0, 1 0 0.25 1, apart from the decimals. OrvPLMXMLReader accepts
// exactly 16 numbers and picks them by these positions.
std::string OrvPLMXMLFile::GetTransformText(AsmLink* link, int asFloat)
{
    double rotation[3][3];
    double translation[3];
    double scale = 1;
    link->GetTransformation(rotation, translation, scale);
    const bool transpose = FileTestSwitch("TransposePLMXMLRotationOutput");
    std::vector<double> numbers;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            numbers.push_back(transpose ? rotation[j][i] : rotation[i][j]);
        numbers.push_back(0);
    }
    for (double t : translation)
        numbers.push_back(t / 1000.0);
    // Scale 2 is written as 0.5.
    numbers.push_back(1.0 / scale);
    std::string text;
    for (double number : numbers)
        text += (text.empty() ? "" : " ") + FormatNumber(number, asFloat);
    // The numbers are separated by blanks and %f writes no digit grouping, so any comma here is a
    // decimal sign and can be replaced throughout the text.
    if (EnglishLocale())
        text = OrvStringTools::ReplaceSubString(text, ",", ".");
    return text;
}

// --------------------------------------------------------------- user data

std::string OrvPLMXMLFile::FileNameOf(AsmNode* node) const
{
    // The option applies only where the node has such a name; otherwise the external name is used,
    // so the two kinds can be mixed in one document.
    if (OrvOpt::QuorelPLMXMLWriteFileNamesAsRefd() && !node->GetExternalNameRefd().empty())
        return node->GetExternalNameRefd();
    return node->GetExternalName();
}

void OrvPLMXMLFile::WriteUserData(const std::string& partId, AsmNode* node)
{
    // This flag describes the node's own texts. File names are passed as UTF-8 whatever the node's
    // encoding is.
    const bool utf8 = HoldsUTF8(node);
    WriteStartTag("UserData", "id=" + Quote("ud" + PartNumberOf(partId)));
    WriteUserValue("Product Identifier", node->GetProductIdentifier(), utf8, "", "", "");
    WriteUserValue("Product File Name", FileNameOf(node), true, "", "", "");
    if (FileTestSwitch("AddNewProductFileName"))
        WriteUserValue("Product File Name New", "NEW___" + node->GetExternalName(), true, "", "", "");
    if (node->IsComponent() != 0)
        WriteUserValue("Product Is Component", "TRUE", utf8, "", "", "");
    if (node->IsRoot() != 0)
    {
        OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
        WriteUserValue("Creation label", info->GetProductName(0) + " Version " + info->GetVersion(), utf8, "", "", "");
    }
    // These values are written only when they are not empty, whereas the product identifier and
    // file name above are written in any case.
    const std::pair<const char*, std::string> optional[] = {
        {"Product Revision", node->GetProductRevision()},
        {"Product Label", node->GetProductLabel()},
        {"Product Definition", node->GetProductDefinition()},
        {"Product Description", node->GetProductDescription()},
        {"Last Save Version", node->GetGenAttr("LastSaveVersion")},
        {"CATIA Document UUID", node->GetDocUUID()},
    };
    for (const auto& [title, value] : optional)
        if (!value.empty())
            WriteUserValue(title, value, utf8, "", "", "");
    WriteNodeTypes(node);
    WriteMetaAttributes(node);
    WritePhysMetaAttributes(node);
    WriteEndTag("UserData");
}

void OrvPLMXMLFile::WriteUserValue(const std::string& title, const std::string& value, bool valueIsUTF8,
                                   const std::string& type, const std::string& prefix, const std::string& suffix)
{
    // Modes 6 and 8 write titles without the closing "::". The two switches override the mode, and
    // the disabling one is tested last, so it wins if both are set.
    bool colons = OrvRunState::GetCustMode() != 6 && OrvRunState::GetCustMode() != 8;
    if (FileTestSwitch("EnforceUserValueColons"))
        colons = true;
    if (FileTestSwitch("DisableUserValueColons"))
        colons = false;
    // The category in the suffix is escaped too: it may hold any character.
    const std::string titleText = InDocument(prefix + title + suffix + (colons ? "::" : ""), valueIsUTF8);
    const std::string valueText = InDocument(value, valueIsUTF8);
    std::string attributes = "title=" + Quote(titleText) + " value=" + Quote(valueText);
    // The type "string" is left out because OrvPLMXMLReader assumes it when the attribute is
    // absent.
    if (!type.empty() && type != "string")
        attributes += " type=" + Quote(type);
    WriteElement("UserValue", attributes, "");
}

void OrvPLMXMLFile::WriteNodeTypes(AsmNode* node)
{
    // The switch suppresses both values, the node type and the physical type.
    if (FileTestSwitch("OmitNodeTypeInPLMXML"))
        return;
    const std::string typeText = node->GetNodeTypeText();
    if (typeText != "<undefined>")
        WriteUserValue("ORV_NODETYPE", typeText, false, "string", "", "");
    // A node without an NX part has no physical type to report.
    if (ORVNXPart* part = node->GetNXPart())
        WriteUserValue("ORV_PHYSTYPE", part->GetBestTypePhysAsString(), false, "string", "", "");
}

namespace
{
template <typename Write> void ForEachAttribute(const OrvMetaAttributeMap& attributes, Write write)
{
    // A map entry may hold a null attribute; it is skipped, so the callback can rely on a valid
    // reference.
    for (const auto& [name, attribute] : attributes)
        if (attribute)
            write(*attribute);
}
} // namespace

void OrvPLMXMLFile::WriteMetaAttributes(AsmNode* node)
{
    ForEachAttribute(node->GetMetaAttributes(),
                     [this](const OrvMetaAttribute& a)
                     {
                         // The value is fetched as UTF-8, so the flag is true here even for a node
                         // whose own texts are Latin-1.
                         WriteUserValue(a.GetName(), a.GetStringValueAsUTF8(), true, a.GetPLMXMLSchemaType(),
                                        a.GetTitlePrefix(), a.GetTitleSuffix());
                     });
}

void OrvPLMXMLFile::WritePhysMetaAttributes(AsmNode* node)
{
    // The physical attributes take the same path as the meta attributes; only the prefix and
    // suffix each attribute supplies can mark its kind in the title.
    ForEachAttribute(node->GetPhysMetaAttributes(),
                     [this](const OrvMetaAttribute& a)
                     {
                         WriteUserValue(a.GetName(), a.GetStringValueAsUTF8(), true, a.GetPLMXMLSchemaType(),
                                        a.GetTitlePrefix(), a.GetTitleSuffix());
                     });
}

void OrvPLMXMLFile::WriteRepresentation(const std::string& partId, AsmNode* node)
{
    const std::string option = OrvOpt::QuorelPLMXMLRepresentation();
    // Without the option, the format is the file's extension and the location is the plain file
    // name. With the option "JT", "wheel.prt" keeps its own extension and gets a second one: the
    // location is "wheel.prt.jt".
    std::string format = option.empty() ? OrvFileTools::GetExtension(node->GetExternalName()) : option;
    if (format == "jt")
        format = "JT";
    std::string location = FileNameOf(node);
    if (!option.empty())
        location += "." + OrvStringTools::ToLower(option);
    // File names are held as UTF-8.
    WriteStartTag("Representation", "id=" + Quote("rep" + PartNumberOf(partId)) +
                                        " format=" + Quote(InDocument(format, true)) +
                                        " location=" + Quote(InDocument(location, true)));
    WriteEndTag("Representation");
}

// Text already in the document's encoding is not converted. UTF-8 text is narrowed for an
// ISO-8859-1 document, and Latin-1 text is widened for a UTF-8 document unless UTF-8 conversion is
// turned off. Each result passes through Writable at the end.
std::string OrvPLMXMLFile::InEncoding(const std::string& text, bool isUTF8) const
{
    std::string converted = text;
    // A byte that is no UTF-8 is replaced before the conversion would take
    // it for a Latin-1 letter.
    if (isUTF8 && GetEncoding() == 1)
        converted = OrvStringTools::ConvertFromUTF8(Writable(text, true));
    else if (!isUTF8 && GetEncoding() == 2 && OrvStringTools::GetUTF8Conversion() != 0)
        converted = Latin1ToUTF8(text);
    return Writable(converted);
}

std::string OrvPLMXMLFile::InDocument(const std::string& text, bool isUTF8) const
{
    // Escaping follows the conversion, so it works on the characters that really go into the
    // document. Attribute values use this form; Description contents are handed over from
    // InEncoding without it.
    return Escape(InEncoding(text, isUTF8));
}
