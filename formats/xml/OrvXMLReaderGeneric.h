#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xml/OrvXMLReader.h"

class OrvXMLEntity;

// Reads any XML document into a tree of OrvXMLEntity objects: one entity per
// element, named by its local name, with its attributes and, when any is left
// after white space is cleaned up, its character data as the attribute
// OrvInternalValueCData. Attribute names and values are UTF-8 as the parser
// gives them; element names and character data are in the document's
// encoding (ISO 8859-1 unless the document is UTF-8), which the tree records.
// The tree lives as long as the reader.
class OrvXMLReaderGeneric : public OrvXMLReader
{
public:
    OrvXMLReaderGeneric() = default;
    ~OrvXMLReaderGeneric() override;

    void InstallParseHandlers(XML_Parser parser) override;
    void InstallCheckHandlers(XML_Parser parser) override;

    OrvXMLFileGeneric* GetXMLFile() { return &mXMLFile; }
    OrvXMLEntity* GetCurrentEntity() const { return mpCurrentEntity; }
    OrvXMLEntity* CreateEntity(const std::string& name);
    // Adds the entity to the tree below the current one (or as a root) and
    // makes it the current one.
    void LinkEntity(OrvXMLEntity* entity);
    // The current entity's father becomes the current one.
    void CloseEntity();
    void DumpTree(int indent) { mXMLFile.Dump(indent); }
    void DeleteEntities() { mXMLFile.DeleteAll(); }
    // Sets the name/value pairs of the parser's array on the entity.
    void PXG_AddAttrs(OrvXMLEntity* entity, const XML_Char** attributes);

    // The parser's handlers (user data: the reader, or in the check pass the
    // check context). The check never accepts a file.
    static void XMLCALL PXG_StartElementHandler(void* userData, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL PXG_EndElementHandler(void* userData, const XML_Char* name);
    static void XMLCALL PXG_CharacterDataHandler(void* userData, const XML_Char* data, int length);
    static void XMLCALL PXG_StartElementHandlerCheck(void* userData, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL PXG_EndElementHandlerCheck(void* userData, const XML_Char* name);
    // Declines every encoding that expat does not know itself.
    static int XMLCALL PXG_EncodingHandler(void* handlerData, const XML_Char* name, XML_Encoding* info);

private:
    // The converted pairs of the parser's array into mAttributePairs; their
    // number.
    size_t CollectAttrs(const XML_Char** attributes);
    static void PXG_TraceAttrs(const XML_Char** attributes);
    static void TraceLine(const std::string& text);
    static void IndentMore() { smState.traceIndent += 2; }
    static void IndentLess();

    OrvXMLFileGeneric mXMLFile;
    OrvXMLEntity* mpCurrentEntity = nullptr;
    std::vector<std::pair<std::string, std::string>> mAttributePairs;

    friend class OrvXMLTestState;
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int trace = 0;
        int traceIndent = 0;
    };
    static Statics smState;
};
