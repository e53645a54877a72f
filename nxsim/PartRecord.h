#pragma once
// The content of one part file as plain data (see nxsim/FORMAT.md).

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nxsim
{

// Current format version; files of a higher version load as "newer".
constexpr int kPartFormatVersion = 1;

struct AttributeRecord
{
    std::string title;
    int type = 5; // NX attribute type code: 2 Boolean, 3 Integer, 4 Real, 5 String, 6 Time, 7 Reference
    bool locked = false;
    std::string category; // empty: none
    std::string value;    // canonical text of the value
};

struct HistoryRecord
{
    std::string program;
    std::string user;
    std::string machine;
    int version = 0;
    long long gmtime = 0;
};

struct ComponentRecord
{
    std::string id;
    std::string name;
    std::string file; // referenced file as saved (relative or absolute)
    std::string referenceSet;
    bool suppressed = false;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double translation[3] = {0, 0, 0};
    bool drafting = false;                             // a drafting component of a drawing
    bool blanked = false;                              // hidden in NX ("cblank" record)
    bool removed = false;                              // deleted in session; never written
    std::vector<std::string> extraFields;              // fields of a newer format, kept on save
    std::vector<AttributeRecord> instanceAttributes;   // "cattr" records
    std::vector<AttributeRecord> occurrenceAttributes; // "oattr" records (occurrence in this part)
};

struct ExpressionRecord
{
    std::string id;
    std::string name;
    std::string type = "Number";
    bool visible = true;
    bool readable = true; // false: NX refuses to deliver the value
    std::string formula;
    std::string value;
    std::string comment;
};

// An object of the part as UF cycles it. A feature type beginning "LINKED_" is a
// WAVE link; absent texts are kept apart from empty ones, as NX passes null.
struct FeatureRecord
{
    std::string id;
    std::string type; // empty: an object that is no feature
    std::string name;
    bool hasName = true;
    std::string owningPart;
    bool hasOwningPart = true;
    std::string sourceParts; // one or more names separated by ", "
    bool hasSourceParts = true;
    bool broken = false;
    std::string brokenSource;       // source file NX recorded for a broken link; empty: none
    std::string transform = "none"; // none, pilo or pd
    bool outOfDate = false;
};

struct DrawingRecord
{
    std::string id;
    std::string name;
    bool outOfDate = false; // the sheet needs an update
    int sectionLines = 0;   // section lines on the sheet
    bool extended = false;  // written with the two fields above
};

struct ViewRecord
{
    std::string id;
    std::string name;
    bool outOfDate = false;
    bool broken = false;
    std::string sheet; // id of the drawing (sheet) that shows the view; empty: none
};

struct ConstraintRecord
{
    std::string id;
    std::string type;
    std::string status;
    bool suppressed = false;
    std::string components; // referenced instance ids, separated by ","
    bool deleted = false;   // removed in this session; not written on save
};

struct PmiRecord
{
    std::string id;
    std::string type;
};

struct MotionSolutionRecord
{
    std::string id;
    std::string name;
};

struct MotionLinkRecord
{
    std::string id;
    std::string name;
    std::string geometries; // object names separated by ",", each optionally "@<component instance id>"
};

class PartContent;
class AnnotationContent;

// The live objects of a loaded part. A copied record is plain data again: the
// objects stay with the part they were built for.
struct LiveContent
{
    std::shared_ptr<PartContent> objects;
    std::shared_ptr<AnnotationContent> annotations; // displayed constraints and PMI
    LiveContent() = default;
    LiveContent(const LiveContent&) {}
    LiveContent& operator=(const LiveContent&)
    {
        objects.reset();
        annotations.reset();
        return *this;
    }
    LiveContent(LiveContent&&) = default;
    LiveContent& operator=(LiveContent&&) = default;
};

struct PartRecord
{
    int version = kPartFormatVersion;
    std::string uid;
    std::string units = "MM";
    bool piece = false;
    bool family = false;
    std::string jtSource; // empty: not a JT wrapper
    bool outOfDate = false;
    std::vector<std::pair<std::string, std::string>> extraHeader; // unknown header fields, kept
    std::vector<HistoryRecord> history;                           // newest first
    std::vector<AttributeRecord> attributes;
    std::vector<std::string> referenceSets;
    std::vector<ComponentRecord> components;
    std::vector<ExpressionRecord> expressions;
    std::vector<std::string> interpartReferences;
    std::vector<FeatureRecord> features;
    std::vector<DrawingRecord> drawings;
    std::vector<ViewRecord> views;
    std::vector<ConstraintRecord> constraints;
    std::vector<PmiRecord> pmis;
    std::vector<MotionSolutionRecord> motionSolutions;
    std::vector<MotionLinkRecord> motionLinks;
    std::vector<std::string> unknownLines;
    // The live NX objects built from the content records at first use (nxsim/PartContent.h),
    // held here so that they live exactly as long as the loaded part.
    LiveContent live; // records this version does not know, kept verbatim
};

} // namespace nxsim
