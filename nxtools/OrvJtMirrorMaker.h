#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "nxwrapper/ORVNXTransform.h"
#include "nxtools/OrvJtTool.h"

class ORVNXPart;

enum ORV_JTMM_STATUS : int32_t
{
    ORV_JTMM_STATUS_SUCCESS = 0,
    ORV_JTMM_STATUS_FAILURE = 1
};

// Drives the external JT mirror program for one JT file: it writes a mirrored
// copy beside the file. Also owns the geometric attributes that a mirrored
// occurrence gets wrong, and overwrites them on a mirrored JT wrapper part.
class OrvJtMirrorMaker : public OrvJtTool
{
public:
    OrvJtMirrorMaker();

    void SetOutFile(const std::string& path);
    int Setup();
    int Run();
    int Finalize();
    void Dump(int) const {}
    ORV_JTMM_STATUS GetStatus() const { return mStatus; }

    void SetMirrorXY();
    void SetMirrorYZ();
    void SetMirrorZX();
    void SetDefaultMirror();
    std::string GetOutFile() const { return mOutFile; }

    // Mirrors the JT file into its own folder; returns the mirrored file's
    // path, or "" when the tool is switched off or failed.
    static std::string Process(const std::string& path);
    static std::string GetDefaultMirrorName(const std::string& path);
    static ORVNXTransform GetDefaultMirrorMatrix();
    static std::string GetDefaultMirrorMatrixAsStr();
    static std::map<std::string, string_match_type> GetGeoAttrs();
    static void EraseGeoAttrs(ORVNXPart* part, const std::map<std::string, string_match_type>& attributes);

private:
    std::string mOutFile;
    std::string mMirrorMatrix;
    ORV_JTMM_STATUS mStatus = ORV_JTMM_STATUS_SUCCESS;
};
