/*
 * Keeps an XPDM file's elements as flat tables: a record for each element, one for each attribute,
 * and one text block that both point into by offset and length. The document is built in file
 * order, with AddAttr right after an element's Open and SetCData once its text is known. Lookups
 * follow the sibling links or scan the element's run of attributes, and mostly answer with views
 * into the text block, which hold only until text is added. Missing or surplus children are
 * reported with messages and dumps in the manner of the XML entity tree.
 */
#include "formats/xpdm/OrvXPDMDocument.h"

#include <algorithm>
#include <utility>

#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvMemoryPort.h"

namespace
{
// The name under which the XML layer holds character data as an attribute.
const std::string_view kCDataAttr = "OrvInternalValueCData";

void InfoLine(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}

// The names of the kinds, by kind.
constexpr std::string_view kKindNames[OrvXPDMDocument::kKindCount] = {"",
                                                                      "XPDMXML",
                                                                      "ProductStructure",
                                                                      "File",
                                                                      "Product",
                                                                      "ProductInst",
                                                                      "Rep3DAggr",
                                                                      "Rep3DInst",
                                                                      "Rep3D",
                                                                      "ID",
                                                                      "Owned",
                                                                      "Instancing",
                                                                      "FileRef",
                                                                      "Name",
                                                                      "Property",
                                                                      "Value",
                                                                      "RelativeTransformation3D",
                                                                      "Rotation3D",
                                                                      "Translation3D"};
} // namespace

// Returns kOther unless the whole text matches in exact letter case; the length and letter only
// choose which name to compare. "FileRef" has seven letters and starts with neither X nor P, so it
// is compared with kFileRef's name. A new kind needs its place in the enum, its name at the same
// place in kKindNames, and a branch under its length here.
OrvXPDMDocument::Kind OrvXPDMDocument::KindOf(std::string_view name)
{
    // Told apart by length and first letter before any text is compared.
    const auto is = [name](Kind kind) { return name == kKindNames[kind] ? kind : kOther; };
    switch (name.size())
    {
    case 2: return is(kID);
    case 4: return name[0] == 'F' ? is(kFile) : is(kName);
    case 5:
        if (name[0] == 'O')
            return is(kOwned);
        return name[0] == 'V' ? is(kValue) : is(kRep3D);
    case 7: return name[0] == 'X' ? is(kXPDMXML) : name[0] == 'P' ? is(kProduct) : is(kFileRef);
    case 8: return is(kProperty);
    // Both names begin with Rep3D, so the sixth letter has to tell them apart.
    case 9: return name[5] == 'A' ? is(kRep3DAggr) : is(kRep3DInst);
    case 10: return name[0] == 'I' ? is(kInstancing) : is(kRotation3D);
    case 11: return is(kProductInst);
    case 13: return is(kTranslation3D);
    case 16: return is(kProductStructure);
    case 24: return is(kRelativeTransformation3D);
    default: return kOther;
    }
}

std::string_view OrvXPDMDocument::KindName(Kind kind)
{
    return kKindNames[kind < kKindCount ? kind : kOther];
}

void OrvXPDMDocument::ReserveFor(size_t fileSize)
{
    // An element takes some 35 bytes of an indented file, fewer of a dense
    // one, its kept texts less than half of them. Growing the table near the
    // end would copy every record and touch twice the memory, while room
    // that is never used is never touched: the tables are sized for 20 bytes
    // an element. The room is bounded: a larger file grows the tables as it
    // is read.
    const size_t size = std::min(fileSize, size_t(1) << 28);
    // A file of 20,000,000 bytes gets room for 1,000,000 elements, 250,000 attributes and
    // 10,000,000 bytes of text.
    mElements.reserve(size / 20);
    mAttrs.reserve(size / 80);
    mText.reserve(size / 2);
    OrvMemoryPort::AdviseHugePages(mElements.data(), mElements.capacity() * sizeof(Record));
    OrvMemoryPort::AdviseHugePages(mAttrs.data(), mAttrs.capacity() * sizeof(Attr));
    OrvMemoryPort::AdviseHugePages(mText.data(), mText.capacity());
}

uint32_t OrvXPDMDocument::Store(std::string_view text)
{
    // An offset stays right when mText grows and moves, where a pointer would not. It fits 32 bits
    // as long as the reader stops once IsFull reports that 2^30 is reached.
    const auto at = static_cast<uint32_t>(mText.size());
    mText.append(text);
    return at;
}

OrvXPDMDocument::Element OrvXPDMDocument::Open(Element father, Element previous, std::string_view name, Kind kind,
                                               List list)
{
    // With a root 0, its child 1, a grandchild 2 and a second child 3, records 0 and 1 get
    // hasChild and record 1 gets nextSibling 3. The caller must pass the father's last child so
    // far as previous, or the chain loses siblings.
    const auto element = static_cast<Element>(mElements.size());
    Record& record = mElements.emplace_back();
    record.kind = kind;
    if (kind == kOther)
    {
        record.name = Store(name);
        record.nameLength = static_cast<uint32_t>(name.size());
    }
    // The element's attributes are the run that starts here. AddAttr appends to the end of mAttrs,
    // so all of them must be added before another element gets any; otherwise the run would take
    // in a neighbour's.
    record.firstAttr = static_cast<uint32_t>(mAttrs.size());
    // Everything between a father and its first child lies inside that
    // child: the first child is the element made right after its father.
    if (previous != kNone)
        mElements[previous].nextSibling = element;
    else if (father != kNone)
        mElements[father].hasChild = 1;
    if (list != kListCount)
        mLists[static_cast<size_t>(list)].push_back(element);
    return element;
}

void OrvXPDMDocument::AddAttr(Element element, std::string_view name, std::string_view value)
{
    const uint32_t nameAt = Store(name);
    const uint32_t valueAt = Store(value);
    mAttrs.push_back({nameAt, static_cast<uint32_t>(name.size()), valueAt, static_cast<uint32_t>(value.size())});
    Record& record = mElements[element];
    ++record.attrCount;
    // The size after the push is the index plus one, so the very first attribute gives 1 and 0 can
    // mean none. A repeated id keeps the first, as FindAttr does for other names.
    if (record.idAttr == 0 && name == "id")
        record.idAttr = static_cast<uint32_t>(mAttrs.size());
}

void OrvXPDMDocument::SetCData(Element element, std::string_view text)
{
    // Line feeds dropped, then blanks trimmed at both ends; tabs stay. (The
    // ends are found by a plain loop: the library's search for either of
    // two characters looks each one up anew.)
    const auto blank = [](char c) { return c == ' ' || c == '\n'; };
    // Trimming line feeds together with blanks gives the same text as dropping all line feeds
    // first. " \n A\nB " is narrowed to "A\nB", stored as "AB" with length 2, and kept as "A\nB"
    // in mCDataWithLineFeeds.
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    // Text of nothing but blanks and line feeds changes nothing: an earlier text of the element
    // stays.
    if (first == text.size())
        return;
    size_t last = text.size();
    while (blank(text[last - 1]))
        --last;
    text = text.substr(first, last - first);
    Record& record = mElements[element];
    // The attribute of that name stays in mAttrs; it is the accessors and Dump that prefer the
    // character data from here on.
    if (record.attrCount != 0 && FindAttr(element, kCDataAttr) != nullptr)
        WarnCDataReset(element);
    record.cdata = static_cast<uint32_t>(mText.size());
    if (text.find('\n') == std::string_view::npos)
    {
        mText.append(text);
        // An element given a second text must lose the first one's entry, or GetCDataWithLineFeeds
        // would answer with the old text.
        if (!mCDataWithLineFeeds.empty())
            mCDataWithLineFeeds.erase(element);
    }
    else
    {
        for (char c : text)
            if (c != '\n')
                mText += c;
        mCDataWithLineFeeds.insert_or_assign(element, std::string(text));
    }
    // Taken from the growth of mText, because dropped line feeds make the stored text shorter than
    // the given one.
    record.cdataLength = static_cast<uint32_t>(mText.size() - record.cdata);
}

void OrvXPDMDocument::WarnCDataReset(Element element) const
{
    OrvQuorel::Output("Resetting attribute >" + std::string(kCDataAttr) + "< on xml entity >" +
                          std::string(GetName(element)) + "<",
                      "", ORV_OUT_WARNING);
}

std::string_view OrvXPDMDocument::GetName(Element element) const
{
    const Record& record = mElements[element];
    // A known kind answers from the constant name table, any other from mText, so a view of the
    // latter may end when text is added.
    return record.kind != kOther ? kKindNames[record.kind] : Text(record.name, record.nameLength);
}

const OrvXPDMDocument::Attr* OrvXPDMDocument::FindAttr(Element element, std::string_view name) const
{
    const Record& record = mElements[element];
    if (name.size() == 2 && name[0] == 'i' && name[1] == 'd')
        return record.idAttr == 0 ? nullptr : &mAttrs[record.idAttr - 1];
    for (uint32_t i = record.firstAttr; i < record.firstAttr + record.attrCount; ++i)
        if (Text(mAttrs[i].name, mAttrs[i].nameLength) == name)
            return &mAttrs[i];
    return nullptr;
}

bool OrvXPDMDocument::HasAttr(Element element, std::string_view name) const
{
    // Character data passes for an attribute only when there is some; without it, a real attribute
    // of that name still counts.
    if (name == kCDataAttr && mElements[element].cdataLength != 0)
        return true;
    return FindAttr(element, name) != nullptr;
}

std::string_view OrvXPDMDocument::GetAttrIfPresent(Element element, std::string_view name) const
{
    if (name == kCDataAttr)
        return GetCData(element);
    // An empty value and a missing attribute look the same here, which is why GetAttrVal asks
    // HasAttr first.
    const Attr* attr = FindAttr(element, name);
    return attr == nullptr ? std::string_view() : Text(attr->value, attr->valueLength);
}

std::string OrvXPDMDocument::GetAttrVal(Element element, std::string_view name) const
{
    if (HasAttr(element, name))
        return std::string(GetAttrIfPresent(element, name));
    // The caller gets a readable text and not an empty one, so testing for empty does not find a
    // missing attribute. Asking for "name" gives "<" and the product name, followed by ": unknown
    // attrval for attr [name] within xml entity ID-1>".
    const std::string text = std::string(name);
    OrvQuorel::DebugOutput("OrvXMLEntity::GetAttrVal",
                           "[DBGWARNING] Try to access non-existing attribute >" + text + "< within xml entity ID-1");
    return std::string("<") + OrvProcessorInfo::GetInstance()->GetProductName() + ": unknown attrval" + " for attr [" +
           text + "] within xml entity ID-1>";
}

std::string_view OrvXPDMDocument::GetCData(Element element) const
{
    const Record& record = mElements[element];
    // A length of 0 is a sure sign of no text, since SetCData never stores an empty one.
    if (record.cdataLength != 0)
        return Text(record.cdata, record.cdataLength);
    const Attr* attr = FindAttr(element, kCDataAttr);
    return attr == nullptr ? std::string_view() : Text(attr->value, attr->valueLength);
}

OrvXPDMDocument::Element OrvXPDMDocument::GetUniqueChild(Element element, std::string_view name) const
{
    // A listed name is looked up by number, any other by its text among the kOther children. This
    // relies on Open having been given the kind that KindOf finds for the name; a listed name
    // opened as kOther would be missed.
    const Kind kind = KindOf(name);
    if (kind != kOther)
        return GetUniqueChild(element, kind);
    Element found = kNone;
    for (Element child = GetFirstChild(element); child != kNone; child = GetNextSibling(child))
    {
        if (!IsNamed(child, kOther, name))
            continue;
        // Three children of the name give two warnings and two dumps, and the last child is
        // returned.
        if (found != kNone)
        {
            OrvQuorel::Output("Found two child entities with name >" + std::string(name) + "<", "", ORV_OUT_WARNING);
            Dump(element, 0, 1);
        }
        found = child;
    }
    return found;
}

OrvXPDMDocument::Element OrvXPDMDocument::FindLastChild(Element element, Kind kind) const
{
    Element found = kNone;
    for (Element child = GetFirstChild(element); child != kNone; child = GetNextSibling(child))
        if (mElements[child].kind == kind)
            found = child;
    return found;
}

OrvXPDMDocument::Element OrvXPDMDocument::GetUniqueChild(Element element, Kind kind) const
{
    // The kind should not be kOther, which would match children of any unlisted name.
    Element found = kNone;
    for (Element child = GetFirstChild(element); child != kNone; child = GetNextSibling(child))
    {
        if (mElements[child].kind != kind)
            continue;
        if (found != kNone)
        {
            OrvQuorel::Output("Found two child entities with name >" + std::string(KindName(kind)) + "<", "",
                              ORV_OUT_WARNING);
            Dump(element, 0, 1);
        }
        found = child;
    }
    return found;
}

OrvXPDMDocument::ChildPair OrvXPDMDocument::GetUniqueChildren(Element element, std::string_view first,
                                                              std::string_view second) const
{
    const Kind firstKind = KindOf(first);
    const Kind secondKind = KindOf(second);
    ChildPair pair;
    for (Element child = GetFirstChild(element); child != kNone; child = GetNextSibling(child))
    {
        // The first name is tested first, so with two equal names the children count for the first
        // alone. Surplus children are only counted here; Warn makes the messages from the counts.
        const int which = IsNamed(child, firstKind, first) ? 0 : IsNamed(child, secondKind, second) ? 1 : -1;
        if (which < 0)
            continue;
        pair.last[which] = child;
        ++pair.count[which];
    }
    return pair;
}

OrvXPDMDocument::ChildPair OrvXPDMDocument::GetUniqueChildren(Element element, Kind first, Kind second) const
{
    ChildPair pair;
    for (Element child = GetFirstChild(element); child != kNone; child = GetNextSibling(child))
    {
        const Kind kind = mElements[child].kind;
        const int which = kind == first ? 0 : kind == second ? 1 : -1;
        if (which < 0)
            continue;
        pair.last[which] = child;
        ++pair.count[which];
    }
    return pair;
}

OrvXPDMDocument::Element OrvXPDMDocument::Warn(Element element, const ChildPair& pair, int which,
                                               std::string_view name) const
{
    // Starting at 1 gives one report fewer than there are children: none for a count of 0 or 1,
    // two for 3. The element is the father, and it is the father that gets dumped.
    for (uint32_t i = 1; i < pair.count[which]; ++i)
    {
        OrvQuorel::Output("Found two child entities with name >" + std::string(name) + "<", "", ORV_OUT_WARNING);
        Dump(element, 0, 1);
    }
    return pair.last[which];
}

std::string OrvXPDMDocument::GetChildCData(Element element, std::string_view childName, int optional) const
{
    return std::string(GetChildCDataView(element, childName, optional));
}

std::string_view OrvXPDMDocument::GetChildCDataView(Element element, std::string_view childName, int optional) const
{
    return GetChildCDataView(element, GetUniqueChild(element, childName), childName, optional);
}

std::string_view OrvXPDMDocument::GetChildCDataView(Element element, Kind child, int optional) const
{
    return GetChildCDataView(element, GetUniqueChild(element, child), KindName(child), optional);
}

std::string_view OrvXPDMDocument::GetChildCDataView(Element element, Element child, std::string_view childName,
                                                    int optional) const
{
    // A child without text gives the same empty view as a missing one, but no message.
    if (child != kNone)
        return GetCData(child);
    if (optional != 0 && !OrvQuorel::DebugLineIsWritten())
    {
        // The line still counts when it is not written.
        OrvQuorel::DebugOutput("OrvXMLEntity::GetChildCData", std::string());
        return std::string_view();
    }
    const std::string text = "<" + std::string(GetName(element)) + "> has no <" + std::string(childName) + "> child";
    if (optional != 0)
    {
        OrvQuorel::DebugOutput("OrvXMLEntity::GetChildCData", text);
    }
    else
    {
        Dump(element, 0, 1);
        OrvQuorel::PrintSevereWarning(text);
    }
    return std::string_view();
}

void OrvXPDMDocument::Dump(Element element, int indent, int recursive) const
{
    // Depth first with a stack of its own: elements may nest deeply.
    struct Step
    {
        Element element;
        Element next;
        int depth;
    };
    const auto enter = [this, indent](Element at, int depth)
    {
        const std::string prefix(static_cast<size_t>(indent + 4 * depth), ' ');
        InfoLine(prefix + "<" + std::string(GetName(at)) + ">");
        const Record& record = mElements[at];
        std::vector<std::pair<std::string_view, std::string_view>> attrs;
        for (uint32_t i = record.firstAttr; i < record.firstAttr + record.attrCount; ++i)
        {
            const std::string_view name = Text(mAttrs[i].name, mAttrs[i].nameLength);
            // An attribute that bears the text's own name is left out when there is character
            // data, so that the dump shows under that name the value GetCData gives.
            if (name != kCDataAttr || record.cdataLength == 0)
                attrs.emplace_back(name, Text(mAttrs[i].value, mAttrs[i].valueLength));
        }
        if (record.cdataLength != 0)
            attrs.emplace_back(kCDataAttr, Text(record.cdata, record.cdataLength));
        std::sort(attrs.begin(), attrs.end());
        for (const auto& [name, value] : attrs)
        {
            std::string line = prefix + "  ";
            line.append(name);
            line += "=\"";
            line.append(value);
            line += '"';
            InfoLine(line);
        }
    };
    const auto leave = [this, indent](Element at, int depth)
    { InfoLine(std::string(static_cast<size_t>(indent + 4 * depth), ' ') + "</" + std::string(GetName(at)) + ">"); };
    std::vector<Step> stack;
    enter(element, 0);
    stack.push_back({element, GetFirstChild(element), 0});
    while (!stack.empty())
    {
        Step& top = stack.back();
        if (recursive != 0 && top.next != kNone)
        {
            // The push below may move the stack's memory and leave top dangling, so the child and
            // the depth are copied out and top.next is advanced before it.
            const Element child = top.next;
            top.next = GetNextSibling(child);
            const int depth = top.depth + 1;
            enter(child, depth);
            stack.push_back({child, GetFirstChild(child), depth});
            continue;
        }
        // Reached when no child is left to enter, or at once when recursive is 0. After the pop
        // the father goes on from the next child it noted, so a father with children b and c
        // prints its start, b, c and its end.
        leave(top.element, top.depth);
        stack.pop_back();
    }
}
