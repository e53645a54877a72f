#pragma once

#include <set>
#include <string>

#include "asm/OrvSpecExport.h"
#include "nxwrapper/ORVNXObjectEnums.h"

// The exporter that writes the master structure into NX parts. The export
// registry creates it for the output format "NX"; after the converter's
// walk the driver has it save every part it touched.
class OrvNXExport : public OrvSpecExport
{
public:
    OrvNXExport() = default;

    OrvExportType GetType() override { return ORV_EXPORT_TYPE_NX; }
    // A new array of the name's length plus 10; the caller owns it.
    const char* CopyName(const char* name) override;
    // NX writes nothing per node: parts are saved by WriteAllFiles.
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override;
    // NX needs no set-up before the converter's walk.
    void Initialize() override {}
    int OutOpen(AsmNode* root, const std::string& fileName) override;
    void OutAddRefBegin(AsmLink* link) override;
    // A reference is placed whole by OutAddRefBegin; nothing is left to close.
    void OutAddRefEnd(AsmLink*) override {}

    // Saves every managed part of the type (ANY: all) that passes the marker
    // filter and is not named in the skip set.
    static void SaveAllParts(ORV_NXPART_TYPE type, std::set<std::string>& skip, ORV_NXOBJECT_MARKER marker,
                             ORV_NXOBJECT_MARKER_FILTERING filtering);
    // Drawing data of every managed drawing, under the test switch "DumpDrawingViews".
    static void DumpDrawingViews();

    // The class-wide trace is decided again on the next call (tests).
    static void ResetTrace();

private:
    static bool IsFullTrace();
    static bool IsTraced(const std::string& method);
};
