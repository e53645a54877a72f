#pragma once

#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/system/OrvClassTrace.h"

class ORVNXPart;
class OrvXMLEntity;
class OrvXMLReaderGeneric;

// The WAVE link status of one part; larger is worse.
enum ORV_WAVE_LINK_STATUS : int
{
    ORV_WAVE_LINK_STATUS_UNDEFINED = -1,
    ORV_WAVE_LINK_STATUS_UP_TO_DATE = 0,
    ORV_WAVE_LINK_STATUS_OUT_OF_DATE = 1,
    ORV_WAVE_LINK_STATUS_BROKEN_UNKNOWN_SRC = 2,
    ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC = 3,
    ORV_WAVE_LINK_STATUS_BROKEN_EXISTING_SRC = 4
};

// Which files NX parts link to, and whether the WAVE links of a part are up
// to date, out of date or broken. The session's WAVE query XML is fetched and
// parsed once per reset and looked up through maps.
class OrvNXMMLTools
{
public:
    OrvNXMMLTools() = delete;

    // Appends one entry per link (the part's path, the file it depends on,
    // synch status 1) of the link types; the number of entries then, 0 when
    // the file does not exist, -1 when the part cannot be opened.
    static int GetLinkedDocuments(const std::string& path, int linkTypes, std::list<std::string>& fromFiles,
                                  std::list<std::string>& toFiles, std::list<int>& synchStates);
    // The same for an open part; -1 for none. Sources missing or outside the
    // part's folder are listed only in a sub-process's folder.
    static int GetLinkedDocuments(ORVNXPart* part, int linkTypes, std::list<std::string>& fromFiles,
                                  std::list<std::string>& toFiles, std::list<int>& synchStates);
    // The worst status of the part's WAVE links (of those whose icon the
    // filter names; "" for all), with the summary line; UP-TO-DATE also for a
    // part without such links. UNDEFINED, not up to date, when the query XML
    // cannot be used (said on every query until the next reset) or does not
    // hold the part.
    static ORV_WAVE_LINK_STATUS GetWaveLinkStatus(ORVNXPart* part, const std::string& iconFilter);
    // Records the status of a part that owns WAVE links under the check label
    // and reports what got better or worse since the last check.
    static void CheckWaveLinkStatus(ORVNXPart* part, const std::string& label);
    // The next query fetches the XML again.
    static void ResetWaveLinkStatus();
    // Works out the mirror source of every loaded part of type PART and
    // hands it on: as "<MIRRORMML INFO>" records into the info stream, or
    // without a stream directly onto the parts' nodes (set or cleared).
    static void AddMirrorLinkInfos(std::ostream* info);
    static std::string WaveLinkStatusToString(int status);
    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvNXMMLTools"};
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    static ORV_WAVE_LINK_STATUS EvaluateWaveLinks(ORVNXPart* part, const std::string& iconFilter, int& count);
    static bool FetchAndParse();
    static void DropParse();

    static std::string smWaveQueryXml;
    static std::unique_ptr<OrvXMLReaderGeneric> smpWaveQueryReader;
    // The text the reader parsed. A reset keeps the parse and its maps: a
    // query that answers the same text again is not parsed and mapped again.
    static std::string smParsedXml;
    static bool smMapsOfParse;
    static std::map<std::string, std::vector<OrvXMLEntity*>> smPartIdMap; // "ObjectId" elements by tag
    static std::map<std::string, std::vector<OrvXMLEntity*>> smGeometryLinkMap;
    static std::map<std::string, std::vector<OrvXMLEntity*>> smBrokenLinkMap;
    static std::map<std::string, std::vector<OrvXMLEntity*>> smRelationMap;
    static bool smMapped;
};
