// The master-data property blocks of NX products and the single master-data
// attributes of NX parts: reading and writing with the up-to-date test, log
// lines and statistics.

#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
// Any other style, "NXFTREXT_STYLE_MASTERDATA" among them, is the master-data block.
const char kTbsvStyle[] = "NXFTREXT_STYLE_TBSVDATA";
const char kDsdzStyle[] = "NXFTREXT_STYLE_DSDZDATA";
const char kMasterAttr[] = "RUR_MasterData";
const char kTbsvAttr[] = "RUR_TableData";
const char kDsdzAttr[] = "RUR_FeatureData";
// Serves two purposes: the read and write methods set it themselves when the part or the hook is
// absent, and they compare a hook's own result with it, so a hook that returns this value ends in
// the same warning.
const int kFailed = -4711;

// Statistics values of changed attributes (QUOR_STATS_MD_ATTR_CHANGED,
// QUOR_STATS_DRW_ATTR_CHANGED, QUOR_STATS_DSDZ_ATTR_CHANGED), chosen by the
// attribute, not by the style: every name but the two blocks is master data.
int StatsValue(const std::string& name)
{
    if (name == kDsdzAttr)
        return 17;
    if (name == kTbsvAttr)
        return 13;
    return 12;
}

// The trailing blank belongs to the text, since callers append the padded tag directly.
std::string KindText(const std::string& name)
{
    if (name == kDsdzAttr)
        return "DSDZ attribute ";
    if (name == kTbsvAttr)
        return "TBSV attribute ";
    return "master data attribute ";
}

// Pads the bracketed name to 20 characters so that log lines align. The three block names need 15
// to 17 with their brackets, "RUR_MasterData" for instance 14 + 2 = 16.
std::string Tag(const std::string& name)
{
    return OrvStringTools::FillUp(">" + name + "<", 20, false, ' ');
}

// Accepts a null part because the failure messages are built on exactly that path. PathOf does the
// same for the full path.
std::string FileOf(ORVNXPart* part)
{
    return part != nullptr ? part->GetFileName() : std::string("<unknown file name>");
}

std::string PathOf(ORVNXPart* part)
{
    return part != nullptr ? part->GetFullPath() : std::string("<unknown full path>");
}

bool Switch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// One member of the block writers.
struct BlockWriter
{
    // The writers below fill this aggregate by position, so a field that is added or moved must be
    // matched in all three initialisers.
    const char* context;
    const char* calledName; // as the not-a-product warning names the writer
    const char* attribute;
    const char* testSwitch;
    const char* fullDumpSwitch; // null: the string is always shown whole
    // ErasePRTProductFtrExtData builds the same text from the style's label; the two must agree,
    // or writing and erasing one block would be switched by different settings.
    const char* processing;
    const char* label;
};

// Common path of the three block writers. Returns 1 for a part that is null or no product and for
// a failed write, 0 when processing is inactive or nothing was changed, and -1 when the block was
// really written.
int WriteBlock(const BlockWriter& writer, ORVNXPart* part, const std::string& text)
{
    const bool testSwitch = Switch(writer.testSwitch);
    // Tested before the processing switch, so a wrong part is reported and yields 1 even where
    // this kind of processing is turned off.
    if (part == nullptr || part->IsProduct() == 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + std::string(writer.calledName) +
                                      " for a non-ASM prt : " + PathOf(part));
        return 1;
    }
    if (OrvMDManager::IsMDProcessingActive(part, writer.processing) == 0)
        return 0;
    const std::string file = FileOf(part);
    if (writer.fullDumpSwitch == nullptr)
        OrvQuorel::DebugOutput(writer.context,
                               "Start    writing following master data string to >" + file + "< : \n" + text);
    else
    {
        // The shortening affects the log only; SetMDProperty below still receives the whole text.
        const std::string shown = Switch(writer.fullDumpSwitch) ? text : OrvStringTools::Abbreviate(text, 300, 140);
        OrvQuorel::Print("Start    writing following " + std::string(writer.label) + " data string to >" + file +
                         "< (it may be shortened in this dump): \n>" + shown + "<");
    }
    const int result = OrvMDManager::SetMDProperty(part, writer.attribute, text);
    if (OrvMDManager::TraceIsOn() || testSwitch)
        OrvQuorel::DebugOutput(writer.context, "finished for " + file);
    if (testSwitch)
        part->Dump(0, dump_only_prototype);
    return result;
}
} // namespace

// One set of hooks shared by reading, writing and erasing, created on the first call and handed
// out by reference so that it can be filled. An empty get or set hook counts as a failure, while
// an empty erase or addStats hook is passed over silently.
OrvMDManager::PropertyHooks& OrvMDManager::Properties()
{
    static PropertyHooks hooks;
    return hooks;
}

std::string OrvMDManager::GetFtrExtDataLabel(const std::string& style)
{
    if (style == kTbsvStyle)
        return "TBSV";
    if (style == kDsdzStyle)
        return "DSDZ";
    return "master";
}

// Pairs with GetFtrExtDataLabel: a new style needs a branch in both, otherwise it falls through to
// the master-data block.
std::string OrvMDManager::GetFtrExtPropertyName(const std::string& style)
{
    if (style == kTbsvStyle)
        return kTbsvAttr;
    if (style == kDsdzStyle)
        return kDsdzAttr;
    return kMasterAttr;
}

// Returns 1 only for a failure. An absent attribute is no error: it gives 0 with an empty value,
// so callers cannot tell it from a stored empty text by the result.
int OrvMDManager::GetMDProperty(ORVNXPart* part, const std::string& name, std::string& value)
{
    static const char* const context = "OrvMDManager::GetMDProperty";
    value.clear();
    const std::string kind = KindText(name);
    const PropertyHooks& hooks = Properties();
    // The hook fills a local string, and the caller's value takes it over only on result 1.
    // Whatever a hook leaves behind on another result never reaches the caller.
    std::string read;
    const int result = part != nullptr && hooks.get ? hooks.get(part, name, read) : kFailed;
    const std::string file = FileOf(part);
    if (result == kFailed)
    {
        OrvQuorel::Output("Something went wrong reading the " + kind + Tag(name) + " for >" + file + "<", "",
                          ORV_OUT_WARNING);
        return 1;
    }
    if (result == -1)
        OrvQuorel::DebugOutput(context, kind + Tag(name) + " is not present for >" + file + "<");
    else if (result == 1)
    {
        OrvQuorel::DebugOutput(context, "Successfully   read " + kind + Tag(name) + " for : " + file);
        value = read;
    }
    return 0;
}

// Returns -1 when the value was written, 0 when nothing was changed and 1 on failure. The set hook
// reports 1 for written and -2 for up to date; other results except the failure value pass as 0
// without a log line.
int OrvMDManager::SetMDProperty(ORVNXPart* part, const std::string& name, const std::string& value)
{
    static const char* const context = "OrvMDManager::SetMDProperty";
    // Comes before the check of the part, so a meta data name gives 0 even for a null part and
    // never reaches the hook.
    if (ORVNXPart::IsMetaDataAttribute(name.c_str()) != 0)
    {
        OrvQuorel::DebugOutput(context, "Master data attribute " + Tag(name) +
                                            " is a meta data attribute, do not set as master data");
        return 0;
    }
    // Only parts get a category; for everything else the hook receives an empty one.
    const std::string category = part != nullptr && part->IsPart() != 0 ? "VLM_MasterData" : "";
    const PropertyHooks& hooks = Properties();
    const int result = part != nullptr && hooks.set ? hooks.set(part, name, value, category) : kFailed;
    if (result == kFailed)
    {
        OrvQuorel::Output("Something went wrong writing the master data attribute " + Tag(name) + " for >" +
                              FileOf(part) + "<",
                          "", ORV_OUT_WARNING);
        return 1;
    }
    if (result == -2)
    {
        OrvQuorel::DebugOutput(context, "Master data attribute " + Tag(name) + " is up-to-date (" + value + ")");
        return 0;
    }
    if (result != 1)
        return 0;
    const std::string written = "Successfully   wrote master data attribute " + Tag(name) + " = >";
    // A text with line breaks goes out as a separate argument, with the closing bracket on a line
    // of its own.
    if (value.find('\n') != std::string::npos)
        OrvQuorel::DebugOutput(context, written, value + "\n<");
    else
        OrvQuorel::DebugOutput(context, written + value + "<");
    // Reached only after a real write, so up-to-date attributes do not count as changed in the
    // statistics.
    if (hooks.addStats)
        hooks.addStats(PathOf(part), StatsValue(name));
    return -1;
}

// A failed read and a missing block both come back as an empty string; the failure shows only in
// the warning that GetMDProperty logs.
std::string OrvMDManager::GetPRTProductFtrExtString(ORVNXPart* part, const std::string& style)
{
    OrvQuorel::Print("Start    reading " + OrvStringTools::FillUp(GetFtrExtDataLabel(style), 6, false, ' ') +
                     " data from >" + FileOf(part) + "<");
    std::string value;
    if (GetMDProperty(part, GetFtrExtPropertyName(style), value) != 0)
        value.clear();
    if (TraceIsOn())
        OrvQuorel::DebugOutput("OrvMDManager::GetPRTProductFtrExtString", "ret (final) : " + value);
    return value;
}

int OrvMDManager::SetPRTProductMDString(ORVNXPart* part, const std::string& text)
{
    static const BlockWriter writer{"OrvMDManager::SetPRTProductMDString",
                                    "SetPRTProductMDString",
                                    kMasterAttr,
                                    "SetPRTProductMDString",
                                    nullptr,
                                    "handle ASM prt master data",
                                    "master"};
    // Folds the -1 of a real write into 0, so callers learn only whether it failed. The TBSV and
    // DSDZ writers pass the -1 through.
    return WriteBlock(writer, part, text) == 1 ? 1 : 0;
}

int OrvMDManager::SetPRTProductDrwString(ORVNXPart* part, const std::string& text)
{
    static const BlockWriter writer{"OrvMDManager::SetPRTProductDrwString",
                                    "OrvMDManager::SetPRTProductDrwString",
                                    kTbsvAttr,
                                    "SetPRTProductDrwString",
                                    "DumpFullTBSVStrings",
                                    "handle ASM prt TBSV data",
                                    "TBSV"};
    // Hands on all three results, so a caller can recognise a changed block by -1.
    return WriteBlock(writer, part, text);
}

int OrvMDManager::SetPRTProductDSDZString(ORVNXPart* part, const std::string& text)
{
    static const BlockWriter writer{"OrvMDManager::SetPRTProductDSDZString",
                                    "OrvMDManager::SetPRTProductDSDZString",
                                    kDsdzAttr,
                                    "SetPRTProductdsdzString",
                                    "DumpFullDSDZStrings",
                                    "handle ASM prt DSDZ data",
                                    "DSDZ"};
    return WriteBlock(writer, part, text);
}

// Returns 0 in every case, also when nothing was erased; only an erase hook result of 1 is
// recorded. The statistics value is the one a write of the same block would use.
int OrvMDManager::ErasePRTProductFtrExtData(ORVNXPart* part, const std::string& style)
{
    if (IsMDProcessingActive(part, "handle ASM prt " + GetFtrExtDataLabel(style) + " data") == 0)
        return 0;
    const std::string name = GetFtrExtPropertyName(style);
    const PropertyHooks& hooks = Properties();
    // Recorded under the full path, as every write is: the report keys its
    // rows by path, so the erased block shows in the part's own row.
    if (part != nullptr && hooks.erase && hooks.erase(part, name) == 1 && hooks.addStats)
        hooks.addStats(PathOf(part), StatsValue(name));
    return 0;
}
