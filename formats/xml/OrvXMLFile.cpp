/*
 * Turns tags, attributes and texts into lines of XML and hands them to a replacing file, which
 * Close commits. Attribute pairs and one-line element texts pass through Writable, which replaces
 * what the encoding forbids, and then Escape, which turns markup into references; ready attribute
 * strings and raw lines go out as given. The encoding therefore has to be set before the first
 * text is written. The tag, element and raw-line writers ask CheckHandle first, so a file that did
 * not open gives one report instead of one per line.
 */
#include "formats/xml/OrvXMLFile.h"

#include <cstdio>

#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvUnicode.h"

namespace
{
const int kWriteErrorMessage = 51;
} // namespace

// A file that cannot be created is noticed at the first write.
OrvXMLFile::OrvXMLFile(const std::string& fileName)
    : OrvCaxFile(fileName), mFile(std::make_unique<OrvReplacingFile>(fileName)), mFileName(fileName)
{
}

// Commits the file if the caller did not close it. The call reaches this class's Close even for a
// subclass object, whose own part is already destroyed.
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
    // A write after this point is reported again, even if the handle was reported before.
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

// Works in a single pass, so the ampersands of its own references are not escaped again. Tab and
// line feed become references because a parser turns them into blanks when they stand raw in an
// attribute value; lineFeeds false therefore suits element content only.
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

namespace
{
bool IsXmlControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}
} // namespace

// In a UTF-8 document the bytes 41 01 42 come out as "A?B", and the warning names byte 01. For
// ISO-8859-1 the bytes from 0x80 up pass unchanged.
std::string OrvXMLFile::Writable(const std::string& text, bool utf8) const
{
    // Most texts hold nothing to replace: they are checked before anything is copied.
    const bool latin1 = !utf8;
    size_t at = 0;
    for (; at < text.size(); ++at)
    {
        const auto c = static_cast<unsigned char>(text[at]);
        if (IsXmlControl(c) || (c >= 0x80 && !latin1))
            break;
    }
    if (at == text.size())
        return text;
    std::string out = text.substr(0, at);
    std::string replaced;
    const auto note = [&replaced](const unsigned char* bytes, size_t count)
    {
        char hex[4];
        for (size_t i = 0; i < count; ++i)
        {
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            replaced += (replaced.empty() ? "" : " ") + std::string(hex);
        }
    };
    const auto* bytes = reinterpret_cast<const OrvUnicode::UTF8*>(text.data());
    const auto* end = bytes + text.size();
    for (const auto* c = bytes + at; c < end;)
    {
        if (IsXmlControl(*c))
        {
            note(c, 1);
            out += '?';
            ++c;
            continue;
        }
        if (*c < 0x80 || latin1)
        {
            out += static_cast<char>(*c++);
            continue;
        }
        // Only one byte is skipped, so reading resumes at the very next one: C3 28 gives '?'
        // followed by '('.
        if (!OrvUnicode::IsLegalUTF8Sequence(c, end))
        {
            note(c, 1);
            out += '?';
            ++c;
            continue;
        }
        // The lead byte is enough to tell the length because the sequence has just been found
        // legal: E2 82 AC starts with E2 and takes 3 bytes.
        const size_t length = *c >= 0xF0 ? 4 : *c >= 0xE0 ? 3 : 2;
        // U+FFFE and U+FFFF.
        if (length == 3 && c[0] == 0xEF && c[1] == 0xBF && c[2] >= 0xBE)
        {
            note(c, length);
            out += '?';
        }
        else
        {
            out.append(reinterpret_cast<const char*>(c), length);
        }
        c += length;
    }
    if (!replaced.empty())
        OrvQuorel::PrintSevereWarning("Characters an XML document cannot hold (bytes " + replaced +
                                      ") are written as '?' in >" + out + "<");
    return out;
}

// Every pair ends with a blank: id with the value a&b gives id="a&amp;b" and a blank. Writable
// runs before Escape, so its warning shows the text without references.
std::string OrvXMLFile::BuildAttributeText(const AttributePairs& attributes) const
{
    std::string text;
    for (const auto& [name, value] : attributes)
        text += name + "=" + Quote(Escape(Writable(value))) + " ";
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
    return start + Escape(Writable(text)) + "</" + name + ">";
}

void OrvXMLFile::WriteElement(const std::string& name, const std::string& attributeText, const std::string& text,
                              bool multiLine)
{
    if (!multiLine)
    {
        // The handle is checked before the line is built, so a file that is not open causes no
        // warnings about replaced characters.
        if (CheckHandle())
            WriteText(Indent() + BuildElementLine(name, attributeText, text) + "\n");
        return;
    }
    // The text goes out without indent, Writable or Escape, so it has to be ready XML.
    WriteStartTag(name, attributeText);
    WriteRawLine(text);
    WriteEndTag(name);
}

// Without attributes the element gets a start and an end tag even when the text is empty; the
// short form ending in "/>" needs at least one attribute and no text.
void OrvXMLFile::WriteEmptyElement(const std::string& name, const AttributePairs& attributes, const std::string& text)
{
    if (!CheckHandle())
        return;
    if (attributes.empty())
    {
        WriteText(Indent() + "<" + name + ">" + Escape(Writable(text)) + "</" + name + ">\n");
        return;
    }
    const std::string start = Indent() + "<" + name + " " + BuildAttributeText(attributes);
    // A text cannot stand inside an empty-element tag: it becomes the content.
    if (text.empty())
        WriteText(start + "/>\n");
    else
        WriteText(start + ">" + Escape(Writable(text)) + "</" + name + ">\n");
}

void OrvXMLFile::WriteRawLine(const std::string& text)
{
    if (CheckHandle())
        WriteText(text + "\n");
}

// Unlike WriteRawLine, this skips a file that is not open without reporting it.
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

// Converts no text: the code only decides what Writable lets through. Code 1 accepts bytes from
// 0x80 up as they are; any other code, the initial 0 included, demands legal UTF-8.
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
