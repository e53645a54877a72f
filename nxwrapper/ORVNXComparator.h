#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXObject;
class ORVNXTransform;

// Decides whether a candidate component is the one a product-structure link
// asks for. The left side holds the wanted values (each criterion is active
// once set), the right side the candidate's facts; IsFullMatch compares them.
// Parts and components are passed as their ORVNXObject base; the comparator
// owns none of the objects it points to.
class ORVNXComparator
{
public:
    ORVNXComparator();
    ~ORVNXComparator() = default;

    // ---- left side (wanted values)
    void SetLeftTrafo(ORVNXTransform* transform) { m_leftTrafo = transform; }
    void SetLeftPart(ORVNXObject* part) { m_leftPart = part; }
    void SetLeftPartNameC(const char* name);
    void SetLeftInstNameC(const char* name);
    void SetLeftPartName(const std::string& name);
    void SetLeftInstName(std::string_view name);
    void SetPartialPartNameComparison() { m_partialPartNameComparison = 1; }
    void SetLeftAttributeC(const char* title, const char* value);
    void SetLeftMarker(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering);
    void UnSetLeftMarker(ORV_NXOBJECT_MARKER marker);

    // ---- right side (candidate)
    void SetRightTrafo(ORVNXTransform* transform) { m_rightTrafo = transform; }
    void SetRightPart(ORVNXObject* part) { m_rightPart = part; }
    void SetRightPartNameC(const char* name);
    void SetRightInstNameC(const char* name);
    void SetRightAttributesObject(ORVNXObject* object) { m_rightAttributesObject = object; }
    void SetRightMarkersObject(ORVNXObject* object);
    void ApplyRightAsLocalEquivalent();
    ORVNXObject* GetRightAttributesObject();
    ORVNXObject* GetRightMarkersObject();
    // 0 when the right side was filled from the component, 1 on an internal error.
    int SetupRight(ORVNXObject* component, ORVNXTransform* transform);

    // ---- queries
    bool ComparesTrafos() const;
    bool ComparesParts() const;
    bool ComparesPartNames() const;
    bool ComparesInstNames() const;
    bool ComparesAttributes() const;
    bool ComparesMarkers() const;
    bool IsFullMatch();
    void Dump(int indent, int withRight);

private:
    void SetLeftAttribute(const std::string& title, const std::string& value) { m_leftAttributes[title] = value; }
    void SetRightPartName(std::string name);
    void SetRightInstName(std::string name);
    void SetRightPartNameView(std::string_view name);
    void SetRightInstNameView(std::string_view name);

    bool IsTrafoMatch();
    bool IsPartMatch();
    bool IsPartNameMatch();
    bool IsInstNameMatch();
    bool IsAttributesMatch();
    bool IsMarkersMatch();

    ORVNXTransform* m_leftTrafo = nullptr;
    ORVNXTransform* m_rightTrafo = nullptr;
    ORVNXObject* m_leftPart = nullptr;
    ORVNXObject* m_rightPart = nullptr;
    // A name holding the unset marker text counts as not set. A comparator is
    // made for every link placed: the flags spare it the marker texts.
    std::string m_leftPartName;
    std::string m_leftInstName;
    // A name of the candidate: viewed where its part or component keeps it
    // (it does not change while the candidate is compared), or held here when
    // made for it. A copy views its own held text.
    class RightName
    {
    public:
        RightName() = default;
        RightName(const RightName& other) : m_text(other.m_text), m_held(other.m_held)
        {
            m_view = m_held ? std::string_view(m_text) : other.m_view;
        }
        RightName& operator=(const RightName& other)
        {
            if (this != &other)
            {
                m_text = other.m_text;
                m_held = other.m_held;
                m_view = m_held ? std::string_view(m_text) : other.m_view;
            }
            return *this;
        }
        void View(std::string_view name)
        {
            m_view = name;
            m_held = false;
        }
        void Hold(std::string name)
        {
            m_text = std::move(name);
            m_view = m_text;
            m_held = true;
        }
        std::string_view Get() const { return m_view; }

    private:
        std::string m_text;
        std::string_view m_view;
        bool m_held = false;
    };
    RightName m_rightPartName;
    RightName m_rightInstName;
    bool m_leftPartNameSet = false;
    bool m_rightPartNameSet = false;
    bool m_leftInstNameSet = false;
    bool m_rightInstNameSet = false;
    std::map<std::string, std::string> m_leftAttributes;
    ORVNXObject* m_rightAttributesObject = nullptr;
    // By marker, as they are compared and dumped. A comparator is made for
    // every link placed and holds two or three: the first few are kept in
    // place, all go to the heap only past them.
    using MarkerCondition = std::pair<ORV_NXOBJECT_MARKER, ORV_NXOBJECT_MARKER_FILTERING>;
    static constexpr std::size_t kMarkersInPlace = 4;
    std::span<MarkerCondition> LeftMarkers();
    MarkerCondition m_markersInPlace[kMarkersInPlace] = {};
    std::size_t m_markersInPlaceCount = 0;
    bool m_markersOnHeap = false;
    std::vector<MarkerCondition> m_markersOnHeapList;
    ORVNXObject* m_rightMarkersObject = nullptr;
    ORVNXObject* m_rightLocalEquivalent = nullptr;
    int m_localEquivalentMode = 0;
    int m_partialPartNameComparison = 0;
    int m_trace = 0;
};
