#pragma once

#include <string>

#include "asm/OrvSpecImport.h"

// The importer of PLMXML files: reads the document, builds the master
// structure from it and runs the post-processing every PLMXML import needs
// before the exporter sees the structure.
class OrvPLMXMLImport : public OrvSpecImport
{
public:
    OrvPLMXMLImport() = default;

    // Throws OrvError "PLMXML import failed!" when the document cannot be
    // read or has no root instance.
    void ReadFile(const std::string& fileName) override;
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_PLMXML; }

    static OrvSpecImport* Create();
    // True when the file's root element has a local name containing "PLMXML".
    static bool IsPLMXMLFile(const std::string& fileName);
};
