// The master-data attributes of NX geometry parts, one NX attribute each.

#include <map>
#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSTLTools.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
// Compared with the mapped NX name, not with the key of the caller's map, and also the name under
// which the time stamp is written.
const char kTimeStamp[] = "EDCode";

void PartAttrsTraceLine(const char* context, const std::string& text)
{
    if (OrvMDManager::TraceIsOn())
        OrvQuorel::DebugOutput(context, text);
}
} // namespace

// Mode 0 reads into value, 1 writes, and 2 writes only if the attribute already exists. A positive
// result is a failure. Otherwise the answer is that of GetMDProperty or SetMDProperty, or 0 when
// nothing was done, and XetPRTPartMDAttrs takes a negative result of a write as a change.
int OrvMDManager::XetPRTPartMDAttr(ORVNXPart* part, int mode, const std::string& name, std::string& value)
{
    static const char* const context = "OrvMDManager::XetPRTPartMDAttr";
    if (part == nullptr || part->IsPart() == 0)
    {
        OrvQuorel::PrintSevereWarning("Called OrvMDManager::XetPRTPartMDAttr for a non-part prt: " +
                                      (part != nullptr ? part->GetFullPath() : std::string("<unknown full path>")));
        return 1;
    }
    // With processing inactive the call ends with 0 and leaves value alone, so a reader cannot
    // tell this from a successful read by the result.
    if (IsMDProcessingActive(part, "handle PART prt master data") == 0)
        return 0;
    const std::string file = part->GetFileName();
    PartAttrsTraceLine(context, "starting for " + file);
    PartAttrsTraceLine(context, "setFlag    = >" + std::to_string(mode) + "<");
    PartAttrsTraceLine(context, "mdAttrName = >" + name + "<");
    PartAttrsTraceLine(context, "mdAttrVal  = >" + value + "<");
    int result = 0;
    if (mode == 0)
    {
        // Read into a local first, so that the caller's value survives a read that does not return
        // 0.
        std::string read;
        result = GetMDProperty(part, name, read);
        if (result == 0)
            value = read;
    }
    else if (mode == 1)
        result = SetMDProperty(part, name, value);
    else if (mode == 2 && part->HasAttribute(name.c_str()) != 0)
        result = SetMDProperty(part, name, value);
    PartAttrsTraceLine(context, "finished for " + file);
    return result;
}

// Erasing means overwriting with an empty text: the attribute itself stays in the part. Mode 2
// keeps the call from creating an attribute that was not there.
int OrvMDManager::ErasePRTPartMDAttr(ORVNXPart* part, const std::string& name)
{
    std::string empty;
    return XetPRTPartMDAttr(part, 2, name, empty);
}

// Runs one mode over a whole map. In mode 0 the values read replace those in map, while in the
// other modes map is only a source. A failing attribute does not stop the loop: the rest are still
// handled and the result is 1 at the end.
int OrvMDManager::XetPRTPartMDAttrs(ORVNXPart* part, int mode, std::map<std::string, std::string>& map, int useMapping)
{
    static const char* const context = "OrvMDManager::XetPRTPartMDAttrs";
    PartAttrsTraceLine(context, "starting");
    if (TraceIsOn())
        OrvSTLTools::DumpMap(map, "[Input map for OrvMDManager::XetPRTPartMDAttrs]");
    const std::map<std::string, std::string> mapping = GetPartAttrMapping();
    bool failed = false;
    bool changed = false;
    bool timeStampSeen = false;
    std::string timeStamp;
    for (auto& [key, value] : map)
    {
        const auto mapped = mapping.find(key);
        // With useMapping set, a key without a mapping is a failure and is skipped. Without it the
        // keys are taken as NX names already and need no mapping.
        if (useMapping != 0 && mapped == mapping.end())
        {
            OrvQuorel::Output("XetPRTPartMDAttrs - qln attribute >" + key +
                                  "< cannot be mapped to a ftrext attribute name",
                              "", ORV_OUT_WARNING);
            failed = true;
            continue;
        }
        const std::string nxName = useMapping != 0 ? OrvMDUtils::RevertAttrName(key) : key;
        const std::string mappedName = mapped != mapping.end() ? mapped->second : std::string();
        // Held back when writing, since whether the time stamp is due is known only after all
        // other attributes are done. In modes 0 and 2 it is handled like any other attribute.
        if (mappedName == kTimeStamp && mode == 1)
        {
            timeStamp = value;
            timeStampSeen = true;
            continue;
        }
        const std::string verb = mode == 0 ? "reading" : mode == 1 ? "writing" : "overwriting";
        OrvQuorel::Print("Start    " + verb + " MD attr " + OrvStringTools::FillUp(">" + nxName + "<", 25, false, ' ') +
                         (mode == 1 ? " := >" + value + "<" : std::string()));
        // Works on a copy, so map changes only after a read that returned 0. A negative read
        // result leaves the old value in place and does not count as a failure.
        std::string io = value;
        const int result = XetPRTPartMDAttr(part, mode, nxName, io);
        if (result >= 1)
            failed = true;
        else if (result == 0 && mode == 0)
            value = io;
        else if (result < 0 && mode != 0)
            changed = true;
    }
    // Example: if three attributes are written and each call returns 0, changed stays false and
    // the old time stamp remains. One negative result is enough to have the new one written. A
    // failure elsewhere does not hold it back.
    if (timeStampSeen && changed)
    {
        OrvQuorel::Print("Start    writing the time-stamp master data attribute >" + std::string(kTimeStamp) +
                         "< := >" + timeStamp + "<");
        if (XetPRTPartMDAttr(part, 1, kTimeStamp, timeStamp) > 0)
            failed = true;
    }
    PartAttrsTraceLine(context, "finished");
    // Write mode answers with the failure flag as the other modes do: a call
    // that wrote everything is no failure.
    return failed ? 1 : 0;
}

// Goes through the part synchronisation table rather than the attributes present in the part, and
// gives each either its special value or an empty text. Errors are collected, so one bad attribute
// does not keep the others from being handled.
int OrvMDManager::ErasePRTPartMDAttrs(ORVNXPart* part)
{
    static const char* const context = "OrvMDManager::ErasePRTPartMDAttrs";
    PartAttrsTraceLine(context, "starting");
    const std::map<std::string, std::string> mapping = GetPartAttrMapping();
    bool failed = false;
    for (const auto& [name, digit] : GetPartSynchTable())
    {
        // Expects code 9 for every attribute, a code for which GetSynchEntity has no entity. Any
        // other code means that the table still names a source, so the attribute is left as it is
        // and the result becomes 1.
        if (digit != "9")
        {
            OrvQuorel::Output("ErasePRTPartMDAttrs - Internal error for attribute " + name,
                              "Code = >" + digit + "< != >9<", ORV_OUT_WARNING);
            failed = true;
            continue;
        }
        const auto mapped = mapping.find(name);
        // The mapping serves as a check and for the message only; the name actually written comes
        // from RevertAttrName.
        if (mapped == mapping.end())
        {
            OrvQuorel::Output("EraseCATPartMDAttrs - qln attribute >" + name +
                                  "< cannot be mapped to a ftrext attribute name",
                              "", ORV_OUT_WARNING);
            failed = true;
            continue;
        }
        const std::string written = OrvMDUtils::RevertAttrName(name);
        std::string value;
        std::string newName;
        int result = 0;
        // No entity is passed, since nothing is read from the master structure here. newName is
        // not used afterwards: the value goes under the reverted name.
        if (OrvMDUtils::GetSpecialValue(name, GetQlnMode(), nullptr, 1, value, newName) != 0)
        {
            OrvQuorel::DebugOutput(context, "If present, now writing special value for master data attribute " + name +
                                                "/" + mapped->second + " := >" + value + "<");
            // Under the name that set and erase use, so the special value
            // replaces the attribute instead of standing beside it.
            result = XetPRTPartMDAttr(part, 1, written, value);
        }
        else
        {
            OrvQuorel::DebugOutput(context, "If present, erase the master data attribute " + written);
            result = ErasePRTPartMDAttr(part, written);
        }
        // Only positive results are failures. A negative one, which the map version counts as a
        // change, is fine here.
        if (result > 0)
            failed = true;
    }
    PartAttrsTraceLine(context, "finished");
    return failed ? 1 : 0;
}
