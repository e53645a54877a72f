#include "formats/xml/OrvXMLFile.h"

#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"

namespace
{
const int kWriteErrorMessage = 51;
} // namespace

// A file that cannot be created is noticed at the first write.
OrvXMLFile::OrvXMLFile(const std::string& fileName)
    : OrvCaxFile(fileName), mFile(std::make_unique<OrvReplacingFile>(fileName)), mFileName(fileName)
{
}

OrvXMLFile::~OrvXMLFile()
{
    Close(true);
}

void OrvXMLFile::Close(bool)
{
    if (!mFile->IsOpen())
        return;
    if (!mFile->Commit())
        OrvMessageCatalogue::Report(kWriteErrorMessage,
                                    "OrvXMLFile: Cannot write >" + mFileName + "< (" + mFile->Reason() + ")");
    mInvalidHandleReported = false;
}

void OrvXMLFile::Flush()
{
    if (mFile->IsOpen())
        mFile->flush();
}

bool OrvXMLFile::CheckHandle()
{
    if (mFile->IsOpen())
        return true;
    ReportInvalidHandle();
    return false;
}

void OrvXMLFile::ReportInvalidHandle()
{
    if (mInvalidHandleReported)
        return;
    OrvMessageCatalogue::Report(kWriteErrorMessage, "OrvXMLFile: Invalid file handle.");
    mInvalidHandleReported = true;
}

std::string OrvXMLFile::Escape(const std::string& text, bool lineFeeds)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            // Every ampersand: a text that holds "&amp;" reads back as "&amp;".
            out += "&amp;";
            break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#x9;"; break;
        case '\r':
            // A parser turns a raw carriage return into a line feed or blank.
            out += "&#xD;";
            break;
        case '\n': out += lineFeeds ? "&#xA;" : "\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string OrvXMLFile::BuildAttributeText(const AttributePairs& attributes) const
{
    std::string text;
    for (const auto& [name, value] : attributes)
        text += name + "=" + Quote(Escape(value)) + " ";
    return text;
}

void OrvXMLFile::WriteStartTag(const std::string& name, const std::string& attributeText)
{
    if (!CheckHandle())
        return;
    if (attributeText.empty())
        WriteText(Indent() + "<" + name + ">\n");
    else
        WriteText(Indent() + "<" + name + " " + attributeText + ">\n");
}

void OrvXMLFile::WriteStartTag(const std::string& name, const AttributePairs& attributes)
{
    if (!CheckHandle())
        return;
    if (attributes.empty())
        WriteText(Indent() + "<" + name + ">\n");
    else
        WriteText(Indent() + "<" + name + " " + BuildAttributeText(attributes) + ">\n");
}

void OrvXMLFile::WriteEndTag(const std::string& name)
{
    if (CheckHandle())
        WriteText(Indent() + "</" + name + ">\n");
}

std::string OrvXMLFile::BuildElementLine(const std::string& name, const std::string& attributeText,
                                         const std::string& text) const
{
    const std::string start = attributeText.empty() ? "<" + name + ">" : "<" + name + " " + attributeText + ">";
    return start + Escape(text) + "</" + name + ">";
}

void OrvXMLFile::WriteElement(const std::string& name, const std::string& attributeText, const std::string& text,
                              bool multiLine)
{
    if (!multiLine)
    {
        if (CheckHandle())
            WriteText(Indent() + BuildElementLine(name, attributeText, text) + "\n");
        return;
    }
    WriteStartTag(name, attributeText);
    WriteRawLine(text);
    WriteEndTag(name);
}

void OrvXMLFile::WriteEmptyElement(const std::string& name, const AttributePairs& attributes, const std::string& text)
{
    if (!CheckHandle())
        return;
    if (attributes.empty())
    {
        WriteText(Indent() + "<" + name + ">" + Escape(text) + "</" + name + ">\n");
        return;
    }
    const std::string start = Indent() + "<" + name + " " + BuildAttributeText(attributes);
    // A text cannot stand inside an empty-element tag: it becomes the content.
    if (text.empty())
        WriteText(start + "/>\n");
    else
        WriteText(start + ">" + Escape(text) + "</" + name + ">\n");
}

void OrvXMLFile::WriteRawLine(const std::string& text)
{
    if (CheckHandle())
        WriteText(text + "\n");
}

void OrvXMLFile::WriteIndentedLine(const std::string& text)
{
    if (mFile->IsOpen())
        WriteText(Indent() + text + "\n");
}

void OrvXMLFile::WriteNewLine()
{
    if (mFile->IsOpen())
        WriteText("\n");
}

void OrvXMLFile::SetEncoding(int code)
{
    OrvQuorel::Output("Set encoding for XML file to >" + EncodingToString(code) + "<");
    mEncoding = code;
}

std::string OrvXMLFile::EncodingToString(int code)
{
    switch (code)
    {
    case 0: return "[UNDEF]";
    case 1: return "[ISO-8859-1]";
    case 2: return "[UTF-8]";
    default: return "undef encoding";
    }
}
