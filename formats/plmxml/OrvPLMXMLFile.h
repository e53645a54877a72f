#pragma once

#include <string>

#include "formats/xml/OrvXMLFile.h"

class AsmLink;
class AsmNode;
class AsmStruct;

// Writes one PLMXML document from a structure that the exporter copied and
// numbered: the header, the product definition with its instance graph and
// root instances, a Part per node with its user data and representation, an
// Instance per link. The root element is closed by the destructor.
class OrvPLMXMLFile : public OrvXMLFile
{
public:
    explicit OrvPLMXMLFile(const std::string& fileName);
    ~OrvPLMXMLFile() override;

    void EmitXMLHeader();
    void StartAsmStruct(AsmStruct* structure);
    void WritePart(AsmNode* node);
    void WriteInstance(AsmLink* link);
    void EndAsmStruct();

    static std::string GetNodeId(AsmNode* node);
    static std::string GetInstanceId(AsmLink* link);
    static std::string GetTransformText(AsmLink* link, int asFloat);

    // The user data and representation of a part.
    void WriteUserData(const std::string& partId, AsmNode* node);
    void WriteUserValue(const std::string& title, const std::string& value, bool valueIsUTF8, const std::string& type,
                        const std::string& prefix, const std::string& suffix);
    void WriteNodeTypes(AsmNode* node);
    void WriteMetaAttributes(AsmNode* node);
    void WritePhysMetaAttributes(AsmNode* node);
    void WriteRepresentation(const std::string& partId, AsmNode* node);

    // A text as the document holds it: in its encoding (a character that
    // ISO-8859-1 cannot hold is replaced with a warning), with what XML
    // cannot hold replaced with a severe warning. InDocument also escapes it.
    std::string InEncoding(const std::string& text, bool isUTF8) const;
    std::string InDocument(const std::string& text, bool isUTF8) const;

private:
    std::string FileNameOf(AsmNode* node) const;

    int mTransformAsFloat = 0;
};
