#include "formats/xml/OrvXMLReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "formats/xml/OrvXMLCheckContext.h"

namespace
{
const int kChunkSize = 1024;
const int kXmlErrorMessage = 63;

// The first line of the file; false when the file yields none. The encoding
// is declared at the start: a longer first line (a document written without
// line ends) is looked at in its first 64 KiB only.
bool ReadFirstLine(const std::string& fileName, std::string& line)
{
    const std::streamsize kLookedAt = 64 * 1024;
    if (OrvFileTools::IsDirectory(fileName) != 0)
        return false;
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    line.assign(static_cast<size_t>(kLookedAt), '\0');
    in.read(line.data(), kLookedAt);
    line.resize(static_cast<size_t>(in.gcount()));
    if (line.empty())
        return false;
    const size_t end = line.find('\n');
    if (end != std::string::npos)
        line.erase(end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Opens the file for the parser; a directory counts as a file that cannot
// be opened.
bool OpenInput(const std::string& fileName, std::ifstream& in)
{
    if (OrvFileTools::IsDirectory(fileName) != 0)
        return false;
    in.open(fileName, std::ios::in | std::ios::binary);
    return in.is_open();
}

// The parser of every pass: namespaces expanded with ">", the encoding taken
// from the document. Without an external-entity handler expat reads no
// external entity or DTD, and it refuses entity expansions that amplify the
// input beyond its limits.
XML_Parser CreateParser()
{
    return XML_ParserCreateNS(nullptr, '>');
}
} // namespace

OrvXMLReader::~OrvXMLReader()
{
    ClearElementStack();
    for (OrvXMLReaderElement* element : mFreeElements)
        delete element;
}

void OrvXMLReader::ClearElementStack()
{
    for (OrvXMLReaderElement* element : mElementStack)
        delete element;
    mElementStack.clear();
}

OrvXMLReaderElement* OrvXMLReader::PushElement(const XML_Char* name)
{
    OrvXMLReaderElement* element = nullptr;
    if (mFreeElements.empty())
    {
        element = new OrvXMLReaderElement;
    }
    else
    {
        element = mFreeElements.back();
        mFreeElements.pop_back();
        element->mCharData.clear();
        element->mAttributes.clear();
        element->mUserData.clear();
    }
    // Into the record's own room: no allocation per element once the stack is warm.
    element->mName.clear();
    if (name != nullptr)
        AppendISO8859(std::string_view(name), element->mName);
    mElementStack.push_back(element);
    return element;
}

void OrvXMLReader::PopElement()
{
    if (mElementStack.empty())
        return;
    OrvXMLReaderElement* element = mElementStack.back();
    mElementStack.pop_back();
    // A record that gathered a long text gives its room back.
    if (element->mCharData.capacity() > 4096)
        std::string().swap(element->mCharData);
    mFreeElements.push_back(element);
}

// ------------------------------------------------------------------ encoding

int OrvXMLReader::DetectEncoding(const std::string& fileName)
{
    if (!OrvStringTools::EndsWith(fileName, "xml", false) && !OrvStringTools::EndsWith(fileName, "xpdm", false))
        return ORV_XML_ENCODING_ISO8859;
    int result = ORV_XML_ENCODING_ISO8859;
    std::string line;
    if (ReadFirstLine(fileName, line))
    {
        if (line.find("8859") != std::string::npos)
        {
            OrvQuorel::DebugOutput("OrvXMLReader::DetectEncoding", "Input XML file appears to be ISO8859 encoded");
        }
        else if (OrvStringTools::Matches(line, "utf", PARTIAL_MATCH_NON_CASE_SENSITIVE))
        {
            result = ORV_XML_ENCODING_UTF8;
            OrvQuorel::DebugOutput("OrvXMLReader::DetectEncoding", "Input XML file appears to be UTF-8 encoded");
        }
        else
        {
            OrvQuorel::Output("Input XML file appears not to be ISO8859 / UTF-8 encoded, default to ISO8859", "",
                              ORV_OUT_WARNING);
        }
    }
    mEncoding = result;
    return result;
}

std::string OrvXMLReader::convertToISO8859(const char* text) const
{
    return text == nullptr ? std::string() : convertToISO8859(std::string_view(text));
}

std::string OrvXMLReader::convertToISO8859(std::string_view text) const
{
    std::string out;
    AppendISO8859(text, out);
    return out;
}

void OrvXMLReader::AppendISO8859(std::string_view text, std::string& out) const
{
    size_t i = 0;
    if (mEncoding != ORV_XML_ENCODING_UTF8)
    {
        // The ASCII start of the text eight bytes at a time: names, ids and
        // numbers are mostly nothing else.
        for (uint64_t word = 0; i + sizeof(word) <= text.size(); i += sizeof(word))
        {
            std::memcpy(&word, text.data() + i, sizeof(word));
            if ((word & 0x8080808080808080) != 0)
                break;
        }
        while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
    }
    out.append(text.substr(0, i == text.size() || mEncoding == ORV_XML_ENCODING_UTF8 ? text.size() : i));
    if (mEncoding == ORV_XML_ENCODING_UTF8)
        return;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (lead >= 0xC0 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF7)
            length = 4;
        if (lead < 0x80)
        {
            out += static_cast<char>(lead);
        }
        else if (length == 2 && i + 1 < text.size())
        {
            const unsigned codePoint = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            out += codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
        }
        else
        {
            // Beyond Latin-1, or bytes that are no UTF-8 (only a caller's own
            // text can hold them): one "?" each, never reading past the end.
            out += '?';
        }
        i += length;
    }
}

std::string OrvXMLReader::StripNamespace(const std::string& expandedName)
{
    const size_t at = expandedName.rfind('>');
    if (at == std::string::npos || at == 0)
        return expandedName;
    return expandedName.substr(at + 1);
}

void OrvXMLReader::GetAttributes(const XML_Char** attributes, std::map<std::string, std::string>& out) const
{
    if (attributes == nullptr)
        return;
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
    {
        std::string value = convertToISO8859(attributes[i + 1]);
        if (value.compare(0, 3, "#id") == 0)
            value.erase(0, 1);
        out[convertToISO8859(attributes[i])] = std::move(value);
    }
}

// ------------------------------------------------------------------- parsing

int OrvXMLReader::ParseStream(std::istream& file, XML_Parser parser)
{
    // The file is read in large blocks (few system calls) and handed to the
    // parser chunk by chunk.
    const std::streamsize kBlockSize = 64 * kChunkSize;
    std::vector<char> block(static_cast<size_t>(kBlockSize));
    while (true)
    {
        file.read(block.data(), kBlockSize);
        const std::streamsize count = file.gcount();
        const bool last = count < kBlockSize;
        std::streamsize at = 0;
        do
        {
            const auto chunk = static_cast<int>(std::min<std::streamsize>(kChunkSize, count - at));
            at += chunk;
            const bool final = last && at == count;
            if (XML_Parse(parser, block.data() + (at - chunk), chunk, final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR)
                return 1;
        } while (at < count);
        if (last)
            return 0;
    }
}

int OrvXMLReader::ParseBuffer(const std::string& text, XML_Parser parser)
{
    // One final chunk; a text beyond the parser's int length goes in pieces.
    const size_t piece = INT_MAX / 2;
    size_t at = 0;
    do
    {
        const size_t count = std::min(piece, text.size() - at);
        const bool final = at + count == text.size();
        if (XML_Parse(parser, text.data() + at, static_cast<int>(count), final ? XML_TRUE : XML_FALSE) ==
            XML_STATUS_ERROR)
            return 1;
        at += count;
    } while (at < text.size());
    return 0;
}

void OrvXMLReader::ReportParseError(XML_Parser parser) const
{
    const XML_LChar* error = XML_ErrorString(XML_GetErrorCode(parser));
    const std::string text = std::string("Failed to process XML document. Error Message from XML parser is: \n") +
                             (error != nullptr ? error : "") +
                             " (Line: " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                             " Column: " + std::to_string(XML_GetCurrentColumnNumber(parser)) + ")";
    OrvMessageCatalogue::Report(kXmlErrorMessage, text);
}

int OrvXMLReader::ReadPass(const std::function<int(XML_Parser)>& feed)
{
    // Records left by an earlier parse that ended early.
    ClearElementStack();
    XML_Parser parser = CreateParser();
    if (parser == nullptr)
    {
        OrvMessageCatalogue::Report(
            kXmlErrorMessage, std::string("Failed to process XML document. Error Message from XML parser is: \n") +
                                  XML_ErrorString(XML_ERROR_NO_MEMORY));
        return 1;
    }
    InstallParseHandlers(parser);
    XML_SetUserData(parser, this);
    int result = 0;
    if (feed(parser) != 0)
    {
        ReportParseError(parser);
        result = 1;
    }
    XML_ParserFree(parser);
    return result;
}

int OrvXMLReader::ParseFile(const std::string& fileName)
{
    DetectEncoding(fileName);
    std::ifstream in;
    if (!OpenInput(fileName, in))
    {
        OrvMessageCatalogue::Report(kXmlErrorMessage, "Failed to open XML document " + fileName);
        return 1;
    }
    return ReadPass([this, &in](XML_Parser parser) { return ParseStream(in, parser); });
}

int OrvXMLReader::ParseString(const std::string& xmlText)
{
    return ReadPass([this, &xmlText](XML_Parser parser) { return ParseBuffer(xmlText, parser); });
}

int OrvXMLReader::CheckFile(const std::string& fileName)
{
    DetectEncoding(fileName);
    std::ifstream in;
    if (!OpenInput(fileName, in))
    {
        if (OrvFileTools::IsDirectory(fileName) == 0)
            OrvQuorel::DebugOutput("OrvXMLReader::CheckFile", "Cannot open/read >" + fileName + "<");
        return 0;
    }
    ClearElementStack();
    XML_Parser parser = CreateParser();
    if (parser == nullptr)
        return 0;
    InstallCheckHandlers(parser);
    OrvXMLCheckContext context;
    context.mpReader = this;
    context.mpParser = parser;
    XML_SetUserData(parser, &context);
    // A parser stopped at the root element reports an error, a malformed
    // file simply leaves the verdict false.
    ParseStream(in, parser);
    XML_ParserFree(parser);
    return context.mIsExpectedFileType ? 1 : 0;
}
