/*
 * Judges a candidate component by up to six criteria: transform, part, part name, instance name,
 * attributes and markers. Setting a left value switches its criterion on; SetupRight then fetches,
 * mostly through the object manager's hooks, the facts the active criteria need, and IsFullMatch
 * demands that each active one holds. The left side has to be complete before SetupRight runs,
 * since a criterion added afterwards would find no right value or an earlier candidate's. Left
 * values stay in place between candidates, so one comparator can judge many in turn.
 */
#include "nxwrapper/ORVNXComparator.h"

#include <algorithm>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXTransform.h"

namespace
{
// These texts stand for "no name given": a setter that receives its own one switches the
// comparison off, and Dump prints them for a right name not set yet.
const char* const kUnsetPartName = "ORV_UNSET_PARTNAME_MATCH";
const char* const kUnsetInstName = "ORV_UNSET_INSTNAME_MATCH";

const char* YesNo(bool yes)
{
    return yes ? "YES" : "NO";
}

// A negative count gives the empty text; converted to size_t unchecked, it would ask for an
// enormous string.
std::string Blanks(int count)
{
    return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}
} // namespace

// The test switch is read once, here, so a comparator keeps its trace setting for life.
ORVNXComparator::ORVNXComparator() : m_trace(ORVNXSysUtils_HasTestSwitch("ORVNXComparator") ? 1 : 0) {}

void ORVNXComparator::SetLeftPartName(const std::string& name)
{
    m_leftPartName = name;
    // The flag, not the text, tells whether part names are compared: an empty name is still a
    // wanted value and keeps the criterion on.
    m_leftPartNameSet = name != kUnsetPartName;
}

void ORVNXComparator::SetLeftInstName(std::string_view name)
{
    m_leftInstName = name;
    m_leftInstNameSet = name != kUnsetInstName;
}

// A candidate's names made for it are handed over, not copied.
void ORVNXComparator::SetRightPartName(std::string name)
{
    // The flag has to be worked out before the move, which leaves the name with unspecified
    // content.
    m_rightPartNameSet = name != kUnsetPartName;
    m_rightPartName.Hold(std::move(name));
}

void ORVNXComparator::SetRightInstName(std::string name)
{
    m_rightInstNameSet = name != kUnsetInstName;
    m_rightInstName.Hold(std::move(name));
}

// Keeps no copy, so the caller's text has to stay alive and unchanged until this candidate has
// been compared and, if wanted, dumped.
void ORVNXComparator::SetRightPartNameView(std::string_view name)
{
    m_rightPartNameSet = name != kUnsetPartName;
    m_rightPartName.View(name);
}

void ORVNXComparator::SetRightInstNameView(std::string_view name)
{
    m_rightInstNameSet = name != kUnsetInstName;
    m_rightInstName.View(name);
}

// Null turns into the empty name. That differs from the unset text, so the call still switches the
// part name comparison on.
void ORVNXComparator::SetLeftPartNameC(const char* name)
{
    SetLeftPartName(name ? name : "");
}

void ORVNXComparator::SetLeftInstNameC(const char* name)
{
    SetLeftInstName(name ? name : "");
}

// A null title drops the call, while a null value asks for an attribute whose text is empty.
// Setting a title again replaces its wanted value.
void ORVNXComparator::SetLeftAttributeC(const char* title, const char* value)
{
    if (title)
        SetLeftAttribute(title, value ? value : "");
}

// The span covers the used entries of whichever store is active. It goes stale when a marker is
// added or removed, so it is fetched anew for each operation and not kept.
std::span<ORVNXComparator::MarkerCondition> ORVNXComparator::LeftMarkers()
{
    if (m_markersOnHeap)
        return m_markersOnHeapList;
    return {m_markersInPlace, m_markersInPlaceCount};
}

// Keeps the entries sorted by marker, with one entry per marker. The binary search finds the first
// entry not below the new marker: an equal one just gets the new filtering, otherwise the new
// entry goes in at that place.
void ORVNXComparator::SetLeftMarker(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    const std::span<MarkerCondition> markers = LeftMarkers();
    auto at = std::lower_bound(markers.begin(), markers.end(), marker,
                               [](const auto& entry, ORV_NXOBJECT_MARKER wanted) { return entry.first < wanted; });
    if (at != markers.end() && at->first == marker)
    {
        at->second = filtering;
        return;
    }
    // Kept as an index, not an iterator, because it stays right when the entries move to the heap
    // list in the same order.
    const auto position = at - markers.begin();
    if (!m_markersOnHeap && m_markersInPlaceCount < kMarkersInPlace)
    {
        MarkerCondition* last = m_markersInPlace + m_markersInPlaceCount;
        // Shifts the tail up one slot, starting from its end because source and destination
        // overlap. With three entries and position 1, entries 1 and 2 move to slots 2 and 3, slot
        // 1 takes the new marker and the count becomes 4.
        std::move_backward(m_markersInPlace + position, last, last + 1);
        m_markersInPlace[position] = {marker, filtering};
        ++m_markersInPlaceCount;
        return;
    }
    // A fifth marker copies the four in-place entries over before it is inserted. From then on the
    // vector is the only store, even if removals bring it back below five.
    if (!m_markersOnHeap)
    {
        m_markersOnHeapList.assign(markers.begin(), markers.end());
        m_markersOnHeap = true;
    }
    m_markersOnHeapList.insert(m_markersOnHeapList.begin() + position, {marker, filtering});
}

void ORVNXComparator::UnSetLeftMarker(ORV_NXOBJECT_MARKER marker)
{
    const std::span<MarkerCondition> markers = LeftMarkers();
    // The remaining entries close up in their old order, so the list stays sorted for the binary
    // search. A marker that is not in the list changes nothing.
    const auto end =
        std::remove_if(markers.begin(), markers.end(), [marker](const auto& entry) { return entry.first == marker; });
    const auto kept = static_cast<std::size_t>(end - markers.begin());
    if (m_markersOnHeap)
        m_markersOnHeapList.resize(kept);
    else
        m_markersInPlaceCount = kept;
}

void ORVNXComparator::SetRightPartNameC(const char* name)
{
    SetRightPartName(name ? name : "");
}

void ORVNXComparator::SetRightInstNameC(const char* name)
{
    SetRightInstName(name ? name : "");
}

void ORVNXComparator::SetRightMarkersObject(ORVNXObject* object)
{
    m_rightMarkersObject = object;
    // An object without a local equivalent of its own (suppressed component,
    // no component at all) is judged itself, never by an earlier candidate's.
    m_rightLocalEquivalent = object;
    // Only the local-equivalent mode judges by the equivalent; matching a
    // link's component asks for every candidate and never needs it.
    if (!m_localEquivalentMode || !object || object->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        return;
    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    const bool suppressed = hooks.isNXSuppressed && hooks.isNXSuppressed(object);
    // A missing suppression hook counts as not suppressed. Without a lookup hook, or when it finds
    // nothing, the object set above stays the one judged.
    ORVNXObject* local = (!suppressed && hooks.getLocalEquivalent) ? hooks.getLocalEquivalent(object) : nullptr;
    if (local)
        m_rightLocalEquivalent = local;
}

// The mode has to be on before the first candidate arrives, because SetRightMarkersObject looks up
// the equivalent only while it runs. Calling this again once the mode is on does no harm.
void ORVNXComparator::ApplyRightAsLocalEquivalent()
{
    if (!m_localEquivalentMode && m_rightMarkersObject)
    {
        ORVNXSysUtils_Abort("Internal error, always call ApplyRightAsLocalEquivalent() before SetRightMarkersObject()",
                            210);
        // Should the abort call come back, the mode stays off and the object already set keeps
        // being judged itself.
        return;
    }
    m_localEquivalentMode = 1;
}

// A missing object goes to the abort call. Should that return, the result is null, which is why
// the callers here test it.
ORVNXObject* ORVNXComparator::GetRightAttributesObject()
{
    if (!m_rightAttributesObject)
        ORVNXSysUtils_Abort("Internal error in ORVNXComparator::GetRightAttributesObject", 210);
    return m_rightAttributesObject;
}

ORVNXObject* ORVNXComparator::GetRightMarkersObject()
{
    // Both pointers are set together by SetRightMarkersObject; the mode only picks which one is
    // judged.
    ORVNXObject* object = m_localEquivalentMode ? m_rightLocalEquivalent : m_rightMarkersObject;
    if (!object)
        ORVNXSysUtils_Abort("Internal error in ORVNXComparator::GetRightMarkersObject", 210);
    return object;
}

// Collects everything in locals and writes to the members only after the last check, so a return
// of 1 leaves the right side as it was before the call.
int ORVNXComparator::SetupRight(ORVNXObject* component, ORVNXTransform* transform)
{
    // Set up for every child compared: the name is made once, not per call.
    static const std::string context = "ORVNXComparator::SetupRight";
    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // The prototype's path is viewed where the part keeps it; only a broken
    // link's file name is made for the candidate.
    std::string_view partName;
    std::string brokenName;
    ORVNXObject* prototype = nullptr;
    // Both part criteria start from the prototype: the name is its full path, the part is the
    // prototype itself.
    if (ComparesPartNames() || ComparesParts())
    {
        if (!component)
        {
            ORVNXSysUtils_LogError("Internal error in " + context + ", NULL component");
            return 1;
        }
        prototype = hooks.getPrototype ? hooks.getPrototype(component) : nullptr;
        if (prototype)
        {
            partName = hooks.getFullPath ? hooks.getFullPath(prototype) : std::string_view();
        }
        else
        {
            ORVNXSysUtils_LogTrace(
                context, "Cannot get prototype from child occurrence >" + component->CharacteristicName() + "<", "");
            // A component may lack a prototype only when its link is broken; then the file name
            // from the link takes the place of the path. A missing isBroken hook counts as not
            // broken and ends in the error below.
            const int broken = hooks.isBroken ? hooks.isBroken(component, 1) : 0;
            if (!broken)
            {
                ORVNXSysUtils_LogError(context + " - Cannot get prototype from child occurrence >" +
                                       component->CharacteristicName() + "<, but IsBroken==FALSE");
                return 1;
            }
            brokenName = hooks.getBrokenLinkFileName ? hooks.getBrokenLinkFileName(component) : std::string();
        }
    }
    std::string_view instName;
    if (ComparesInstNames())
    {
        if (!component)
        {
            ORVNXSysUtils_LogError("Internal error II in " + context + ", NULL component");
            return 1;
        }
        instName = hooks.getInstanceName ? hooks.getInstanceName(component) : std::string_view();
    }
    if (ComparesTrafos() && !transform)
    {
        ORVNXSysUtils_LogError("Internal error III in " + context + ", NULL transform");
        return 1;
    }

    if (ComparesTrafos())
        m_rightTrafo = transform;
    if (ComparesPartNames())
    {
        // The prototype's path can be viewed, but brokenName is a local: a view of it would dangle
        // after the return, so its text is moved into the comparator.
        if (prototype)
            SetRightPartNameView(partName);
        else
            SetRightPartName(std::move(brokenName));
    }
    if (ComparesInstNames())
        SetRightInstNameView(instName);
    // For a broken link this stores null, which also clears the previous candidate's part;
    // IsPartMatch then answers no.
    if (ComparesParts())
        m_rightPart = prototype;
    if (ComparesAttributes())
        m_rightAttributesObject = component;
    if (ComparesMarkers())
        SetRightMarkersObject(component);
    return 0;
}

bool ORVNXComparator::ComparesTrafos() const
{
    return m_leftTrafo != nullptr;
}

bool ORVNXComparator::ComparesParts() const
{
    return m_leftPart != nullptr;
}

bool ORVNXComparator::ComparesPartNames() const
{
    return m_leftPartNameSet;
}

bool ORVNXComparator::ComparesInstNames() const
{
    return m_leftInstNameSet;
}

bool ORVNXComparator::ComparesAttributes() const
{
    return !m_leftAttributes.empty();
}

bool ORVNXComparator::ComparesMarkers() const
{
    // Only the active store counts, since the in-place count is not reset when the entries move to
    // the heap.
    return m_markersOnHeap ? !m_markersOnHeapList.empty() : m_markersInPlaceCount != 0;
}

// Stops at the first criterion that fails, so the later ones are neither evaluated nor traced. An
// inactive criterion answers yes, and a comparator without left values therefore matches every
// candidate.
bool ORVNXComparator::IsFullMatch()
{
    return IsPartMatch() && IsPartNameMatch() && IsInstNameMatch() && IsAttributesMatch() && IsTrafoMatch() &&
           IsMarkersMatch();
}

bool ORVNXComparator::IsTrafoMatch()
{
    if (!ComparesTrafos())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsTrafoMatch     = >YES< (No trafo comparison)", "");
        return true;
    }
    // An active criterion without a right value is an error in the calling order and counts as a
    // mismatch; the part and name checks below do the same.
    if (!m_rightTrafo)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXComparator::IsTrafoMatch()");
        return false;
    }
    // Compares the two transforms through their operator==, not the pointers, so separate objects
    // can match.
    const bool match = *m_leftTrafo == *m_rightTrafo;
    if (m_trace)
    {
        ORVNXSysUtils_LogInfoAlways(std::string("IsTrafoMatch  = >") + YesNo(match) + "<", "");
        if (!match)
        {
            m_leftTrafo->Dump(2, 0, 1);
            m_rightTrafo->Dump(2, 0, 1);
        }
    }
    return match;
}

bool ORVNXComparator::IsPartMatch()
{
    if (!ComparesParts())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsPartMatch      = >YES< (No part comparison)", "");
        return true;
    }
    if (!m_rightPart)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXComparator::IsPartMatch()");
        return false;
    }
    void* leftHandle = m_leftPart->GetHandle(0);
    // Parts are the same when their handles are, even if two different wrapper objects hold them.
    // Without the null test, two parts that both lack a handle would pass as equal.
    const bool match = leftHandle != nullptr && leftHandle == m_rightPart->GetHandle(0);
    if (m_trace)
        ORVNXSysUtils_LogInfoAlways(std::string("IsPartMatch  = >") + YesNo(match) + "<", "");
    return match;
}

bool ORVNXComparator::IsPartNameMatch()
{
    if (!ComparesPartNames())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsPartNameMatch  = >YES< (No partname comparison)", "");
        return true;
    }
    if (!m_rightPartNameSet)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXComparator::IsPartNameMatch()");
        return false;
    }
    // Any nonzero answer is a match. The partial flag, once set on the comparator, applies to
    // every later candidate.
    const bool match =
        ORVNXSysUtils_CompareFileNames(m_leftPartName, m_rightPartName.Get(), m_partialPartNameComparison) != 0;
    if (m_trace)
    {
        if (match)
            ORVNXSysUtils_LogInfoAlways("IsPartNameMatch  = >YES<", "");
        else
            ORVNXSysUtils_LogInfoAlways("IsPartNameMatch  = >NO<     partnames = >" + m_leftPartName + "|" +
                                            std::string(m_rightPartName.Get()) + "<" +
                                            (m_partialPartNameComparison ? "(partial comparison)" : ""),
                                        "");
    }
    return match;
}

bool ORVNXComparator::IsInstNameMatch()
{
    if (!ComparesInstNames())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsInstNameMatch  = >YES< (No instname comparison)", "");
        return true;
    }
    if (!m_rightInstNameSet)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXComparator::IsInstNameMatch()");
        return false;
    }
    // Instance names have to agree character for character, case included; the partial flag has no
    // effect here.
    const bool match = m_leftInstName == m_rightInstName.Get();
    if (m_trace)
    {
        if (match)
            ORVNXSysUtils_LogInfoAlways("IsInstNameMatch  = >YES<", "");
        else
            ORVNXSysUtils_LogInfoAlways("IsInstNameMatch  = >NO<     instnames = >" + m_leftInstName + "|" +
                                            std::string(m_rightInstName.Get()) + "<",
                                        "");
    }
    return match;
}

bool ORVNXComparator::IsAttributesMatch()
{
    if (!ComparesAttributes())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsAttributesMatch= >YES< (No attributes comparison)", "");
        return true;
    }
    ORVNXObject* object = GetRightAttributesObject();
    if (!object)
        return false;
    bool match = true;
    for (const auto& [title, wanted] : m_leftAttributes)
    {
        // Attributes are read as text and compared exactly, in title order; the first difference
        // settles the answer and the rest are not read.
        if (object->GetAttributeAsString(title) != wanted)
        {
            if (m_trace)
                ORVNXSysUtils_LogInfoAlways("Attribute mismatch for = >" + title + "|" + wanted + "<", "");
            match = false;
            break;
        }
    }
    if (m_trace)
        ORVNXSysUtils_LogInfoAlways(std::string("IsAttributesMatch= >") + YesNo(match) + "<", "");
    return match;
}

bool ORVNXComparator::IsMarkersMatch()
{
    if (!ComparesMarkers())
    {
        if (m_trace)
            ORVNXSysUtils_LogInfoAlways("IsMarkersMatch   = >YES< (No marker comparison)", "");
        return true;
    }
    ORVNXObject* object = GetRightMarkersObject();
    if (!object)
        return false;
    bool match = true;
    for (const auto& [marker, filtering] : LeftMarkers())
    {
        // Only an answer of exactly 1 fulfils the condition; any other value is a mismatch and
        // ends the loop.
        if (object->IsMarked(marker, filtering) != 1)
        {
            if (m_trace)
                ORVNXSysUtils_LogInfoAlways("Marker mismatch for = >" + ORVNXObject::GetMarkerAsString(marker) + "|" +
                                                ORVNXObject::GetMarkerFilteringAsString(filtering) + "<",
                                            "");
            match = false;
            break;
        }
    }
    if (m_trace)
        ORVNXSysUtils_LogInfoAlways(std::string("IsMarkerMatch    = >") + YesNo(match) + "<", "");
    return match;
}

// Prints the active criteria only. With withRight set, a missing transform or part is skipped, but
// attributes and markers go through the getters, where a missing object leads to the abort call.
// Set up the right side first when either is active.
void ORVNXComparator::Dump(int indent, int withRight)
{
    const std::string blanks = Blanks(indent);
    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    if (ComparesTrafos())
    {
        ORVNXSysUtils_LogInfo(blanks + "Matching Trafo:", "");
        m_leftTrafo->Dump(indent, 0, 0);
        if (withRight && m_rightTrafo)
        {
            ORVNXSysUtils_LogInfo(blanks + "Compared Trafo:", "");
            m_rightTrafo->Dump(indent, 0, 0);
        }
    }
    if (ComparesParts())
    {
        ORVNXSysUtils_LogInfo(blanks + "Matching Part:", "");
        // Parts are printed by a hook; without one only the heading appears.
        if (hooks.dumpPart)
            hooks.dumpPart(m_leftPart, indent, 2);
        if (withRight && m_rightPart)
        {
            ORVNXSysUtils_LogInfo(blanks + "Compared Part:", "");
            if (hooks.dumpPart)
                hooks.dumpPart(m_rightPart, indent, 2);
        }
    }
    if (ComparesPartNames())
    {
        ORVNXSysUtils_LogInfo(blanks + "Matching PartName: >" + m_leftPartName + "<", "");
        if (withRight)
            ORVNXSysUtils_LogInfo(
                blanks + "Compared PartName: >" +
                    std::string(m_rightPartNameSet ? m_rightPartName.Get() : std::string_view(kUnsetPartName)) + "<",
                "");
    }
    if (ComparesInstNames())
    {
        ORVNXSysUtils_LogInfo(blanks + "Matching InstName: >" + m_leftInstName + "<", "");
        if (withRight)
            ORVNXSysUtils_LogInfo(
                blanks + "Compared InstName: >" +
                    std::string(m_rightInstNameSet ? m_rightInstName.Get() : std::string_view(kUnsetInstName)) + "<",
                "");
    }
    if (ComparesAttributes())
    {
        for (const auto& [title, wanted] : m_leftAttributes)
            ORVNXSysUtils_LogInfo(blanks + "Matching attribute:>" + title + "< " + wanted, "");
        if (withRight)
        {
            ORVNXObject* object = GetRightAttributesObject();
            if (object)
            {
                ORVNXSysUtils_LogInfo(blanks + "Compared object : " + object->CharacteristicName(), "");
                object->DumpAttributes(indent);
            }
        }
    }
    if (ComparesMarkers())
    {
        for (const auto& [marker, filtering] : LeftMarkers())
            ORVNXSysUtils_LogInfo(blanks + "Matching marker  : >" + ORVNXObject::GetMarkerAsString(marker) + "< " +
                                      ORVNXObject::GetMarkerFilteringAsString(filtering),
                                  "");
        if (withRight)
        {
            // This is the object IsMarkersMatch judges, so in local-equivalent mode it may differ
            // from the component that was passed in.
            ORVNXObject* object = GetRightMarkersObject();
            if (object)
            {
                ORVNXSysUtils_LogInfo(blanks + "Compared object : " + object->CharacteristicName(), "");
                object->DumpMarkers(indent);
            }
        }
    }
}
