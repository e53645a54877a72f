#pragma once

#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <expat.h>

#include "formats/xml/OrvXMLReaderElement.h"

// Encoding codes of the XML layer.
enum ORV_XML_ENCODING : int
{
    ORV_XML_ENCODING_UNSET = 0,
    ORV_XML_ENCODING_ISO8859 = 1,
    ORV_XML_ENCODING_UTF8 = 2
};

// The base of every reader that turns an XML file into the program's data:
// it finds the file's encoding, runs expat with namespace processing (names
// in a namespace arrive as the namespace, ">" and the local name), feeds the
// file in chunks, reports failures as message 63 with line and column, and
// keeps the stack of open elements. Subclasses install the handlers and
// interpret the elements. External entities are never fetched.
class OrvXMLReader
{
public:
    OrvXMLReader() = default;
    virtual ~OrvXMLReader();
    OrvXMLReader(const OrvXMLReader&) = delete;
    OrvXMLReader& operator=(const OrvXMLReader&) = delete;

    // Element handlers, character data and the unknown-encoding handler of
    // the read pass; the user data is the reader.
    virtual void InstallParseHandlers(XML_Parser parser) = 0;
    // Element handlers of the check pass; the user data is an
    // OrvXMLCheckContext.
    virtual void InstallCheckHandlers(XML_Parser parser) = 0;

    // 0 on success, 1 when the file cannot be opened or parsed (message 63).
    int ParseFile(const std::string& fileName);
    // The same for a text in memory; the encoding is left as it is.
    int ParseString(const std::string& xmlText);
    // 1 when the check handlers accept the root element, else 0. Only the
    // start of the file up to the root element is read.
    int CheckFile(const std::string& fileName);

    // From the first line of a file named *xml or *xpdm (any case): 1 for
    // ISO 8859-1, 2 for UTF-8; other names give 1 and leave the encoding.
    int DetectEncoding(const std::string& fileName);
    int GetEncoding() const { return mEncoding; }
    void SetEncoding(int code) { mEncoding = code; }

    // The parser's UTF-8 as ISO 8859-1 unless the document is UTF-8; a
    // character beyond Latin-1 becomes one "?".
    std::string convertToISO8859(const char* text) const;
    std::string convertToISO8859(std::string_view text) const;
    // The same, appended to out.
    void AppendISO8859(std::string_view text, std::string& out) const;
    // The local part of an expanded name (after the last ">").
    static std::string StripNamespace(const std::string& expandedName);
    // The parser's name/value array as a map, both converted; a value
    // starting with "#id" loses its "#".
    void GetAttributes(const XML_Char** attributes, std::map<std::string, std::string>& out) const;

    // The feeding loops: a stream in chunks of 1024 bytes, a text in one
    // final chunk; 1 as soon as the parser reports an error.
    int ParseStream(std::istream& file, XML_Parser parser);
    int ParseBuffer(const std::string& text, XML_Parser parser);

    // Open elements, the innermost last; the reader owns the records.
    std::deque<OrvXMLReaderElement*>& GetElementStack() { return mElementStack; }
    // A new record named convertToISO8859(name) on top of the stack.
    OrvXMLReaderElement* PushElement(const XML_Char* name);
    // Ends the innermost record, if any.
    void PopElement();

protected:
    std::deque<OrvXMLReaderElement*> mElementStack;
    int mEncoding = ORV_XML_ENCODING_UNSET;

private:
    // The read pass: a fresh parser with the subclass's handlers, fed by
    // feed; a failure is reported as message 63.
    int ReadPass(const std::function<int(XML_Parser)>& feed);
    void ClearElementStack();

    // Records of ended elements, used again for the next ones: a large file
    // opens and closes an element for every few dozen bytes.
    std::vector<OrvXMLReaderElement*> mFreeElements;
    void ReportParseError(XML_Parser parser) const;
};
