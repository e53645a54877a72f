#pragma once

#include <string>

class AsmLink;
class AsmNode;

// The QLN entity classes the export gives assembly nodes and links, and the
// artificial root of a multi-root structure in the written QLN file.
class OrvQLNExportTypes
{
public:
    OrvQLNExportTypes() = delete;

    // Entity classes of a node and of a link. The read-from flags name a mode
    // that does not exist; a true flag ends the run.
    static std::string GetQlnMasterType(AsmNode* node, int readFromNode, std::string& partInfo);
    static std::string GetQlnVersionType(AsmNode* node, int readFromNode);
    static std::string GetNodeFileType(AsmNode* node, int readFromNode);
    static std::string GetJ0dataitemproctype(AsmNode* node, int readFromNode);
    static std::string GetQlnRelType(AsmLink* link, int readFromLink);
    static void GetQlnRelEndTypes(AsmLink* link, std::string& left, std::string& right, int readFromLink);
    static std::string CheckNodeFileType(AsmNode* node, int raw, int readFromNode);
    static std::string CheckQlnRelType(AsmLink* link, int raw, int readFromLink);

    // Whether the artificial root of a multi-root structure goes into the
    // written QLN file (the master data adds it there).
    static bool IsArtRootInQln();
};
