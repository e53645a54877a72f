#pragma once

#include <string>
#include <vector>

#include "formats/xml/OrvXMLReader.h"
#include "formats/xpdm/OrvXPDMDocument.h"

// Reads an XPDM file straight from the parser's events into an
// OrvXPDMDocument: only the elements the import reads are kept, each as a
// compact record, instead of a generic tree of the whole file.
class OrvXPDMReader : public OrvXMLReader
{
public:
    // The document to fill; it must outlive the parse.
    explicit OrvXPDMReader(OrvXPDMDocument& document) : mDocument(document) {}

    void InstallParseHandlers(XML_Parser parser) override;
    // The check pass accepts no file: XPDM files are told by their name.
    void InstallCheckHandlers(XML_Parser parser) override;

private:
    // Where an open element stands: which of its children are kept.
    enum Scope : int
    {
        kSkipped,   // not kept, nor anything inside it
        kRoot,      // the XPDMXML element
        kStructure, // a ProductStructure element
        kInside     // an element the import reads, or one inside it
    };
    struct Open
    {
        OrvXPDMDocument::Element element;
        Scope scope;
        // Its last child so far.
        OrvXPDMDocument::Element lastChild = OrvXPDMDocument::kNone;
    };

    static void XMLCALL StartElement(void* userData, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL EndElement(void* userData, const XML_Char* name);
    static void XMLCALL CharacterData(void* userData, const XML_Char* data, int length);
    static int XMLCALL DeclineEncoding(void* handlerData, const XML_Char* name, XML_Encoding* info);
    static void XMLCALL StopAtRoot(void* userData, const XML_Char* name, const XML_Char** attributes);

    void Start(const XML_Char* name, const XML_Char** attributes);
    void End();
    // The text in the document's encoding: the parser's text itself for a
    // UTF-8 document, else converted into scratch.
    std::string_view Converted(std::string_view text, std::string& scratch) const;

    OrvXPDMDocument& mDocument;
    XML_Parser mpParser = nullptr;
    std::vector<Open> mOpen;
    // The character data of each open element, by depth; the room is used
    // again by the next element of that depth.
    std::vector<std::string> mTexts;
    std::string mNameScratch;
    std::string mValueScratch;
};
