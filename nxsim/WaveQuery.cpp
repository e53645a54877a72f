/*
 * Renders the parts in session and their linked features as one XML text. A single pass over the
 * part collection fills three strings, for parts, links and relations, which are joined at the
 * end. Generated ids tie them together: a link names its part by a P number and, unless it is
 * broken, its relation by an R number. Both counters start again in each call, so an id means
 * nothing outside the text it came from. Scripted faults can withhold the utilities or the query,
 * or make the query throw.
 */
#include "nxsim/WaveQuery.h"

#include <map>
#include <string>

#include "nxsim/BasePart.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartContent.h"
#include "nxsim/PartFile.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Assemblies
{
namespace
{

// Looks at each input character once, so the ampersand of an entity just written is not escaped
// again. Bytes outside the five special characters pass through unchanged.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Attribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + XmlText(value) + "\"";
}

// The name without folder and extension, as the query shows source parts.
std::string BaseNameOf(const std::string& path)
{
    // Only the last extension goes: "a.b.prt" gives "a.b". A dot in first place is kept, so ".prt"
    // does not become an empty name.
    std::string leaf = nxsim::LeafOf(path);
    std::size_t dot = leaf.rfind('.');
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

} // namespace

NXString WaveQuery::GetInSessionPartsXml(bool /*includeUnloaded*/) const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("wavequery-throws"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    std::string parts;
    std::string links;
    std::string relations;
    Session* session = Session::GetSession();
    PartCollection* collection = session != nullptr ? session->Parts() : nullptr;
    // Filled in a pass of its own, because a broken link may name a part that comes later in the
    // collection. Lower-case keys make the lookup ignore case.
    std::map<std::string, bool> loadedLeaves;
    if (collection != nullptr)
    {
        for (BasePart* part : *collection)
        {
            loadedLeaves[nxsim::LowerCase(part->Leaf().str())] = true;
        }
    }
    int partNumber = 0;
    int relationNumber = 0;
    if (collection != nullptr)
    {
        for (BasePart* part : *collection)
        {
            std::string id = "P" + std::to_string(++partNumber);
            // Taken once per part, before its features, so one answer covers all unbroken links of
            // that part.
            const bool outOfDate = nxsim::Simulator::Get().Take("wave-out-of-date", part->FullPath().str()) != nullptr;
            parts += "    <Parts" + Attribute("id", id) + Attribute("name", part->Leaf().str()) + ">\n      <ObjectId" +
                     Attribute("tag", std::to_string(part->Tag())) + "/>\n    </Parts>\n";
            for (const nxsim::FeatureRecord& feature : part->Record().features)
            {
                // A type shorter than the prefix simply compares unequal, so the substr(7) below
                // is reached only with at least seven characters.
                if (feature.type.compare(0, 7, "LINKED_") != 0)
                {
                    continue;
                }
                // The icon names the kind of link, e.g. "mirror_body" for LINKED_MIRROR_BODY.
                std::string icon = nxsim::LowerCase(feature.type.substr(7));
                if (feature.broken)
                {
                    std::string source = BaseNameOf(feature.brokenSource);
                    if (!source.empty() && loadedLeaves.count(nxsim::LowerCase(source)) == 0)
                    {
                        source += " (not loaded)";
                    }
                    // A broken link has no relation and uses up no R number. The source attribute
                    // is left out entirely when the record names no source.
                    links += "    <BrokenLinks" + Attribute("owningPart", id) + Attribute("name", feature.name) +
                             Attribute("icon", icon) + Attribute("statusReason", "source missing") +
                             (feature.brokenSource.empty() ? std::string() : Attribute("sourcePartName", source)) +
                             "/>\n";
                    continue;
                }
                // Numbers run on across parts: one good and one broken link in the first part and
                // one good link in the second give R1 and R2.
                std::string relation = "R" + std::to_string(++relationNumber);
                links += "    <GeometryLinks" + Attribute("owningPart", id) + Attribute("name", feature.name) +
                         Attribute("icon", icon) + Attribute("parentRelations", relation) + "/>\n";
                relations += "    <ObjectObjectRelations" + Attribute("id", relation) +
                             Attribute("isOutOfDate", feature.outOfDate || outOfDate ? "true" : "false") + "/>\n";
            }
        }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrowserModel>\n";
    xml += "  <DisplayedNodeCollection>\n" + parts + "  </DisplayedNodeCollection>\n";
    xml += "  <TerminusCollection>\n" + links + "  </TerminusCollection>\n";
    xml += "  <RelationsCollection>\n" + relations + "  </RelationsCollection>\n";
    xml += "</BrowserModel>\n";
    return NXString(xml);
}

// The new query replaces the one held before, so a pointer from an earlier call dangles after a
// successful call. Under the fault the earlier query stays alive.
WaveQuery* AssembliesUtils::NewWaveQuery()
{
    if (nxsim::Simulator::Get().Take("no-wavequery") != nullptr)
    {
        return nullptr;
    }
    m_query.reset(new WaveQuery());
    return m_query.get();
}

} // namespace Assemblies
} // namespace NXOpen

namespace nxsim
{

NXOpen::Assemblies::AssembliesUtils* SessionAssembliesUtils()
{
    // Lives until the program ends, and with it the last query it made; the fault below is asked
    // again on each call.
    static NXOpen::Assemblies::AssembliesUtils utilities; // holds no session state
    if (Simulator::Get().Take("no-assemblies-utils") != nullptr)
    {
        return nullptr;
    }
    return &utilities;
}

} // namespace nxsim
