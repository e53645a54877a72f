/*
 * Keeps an element's name and attributes as length-prefixed records in one heap block, and links
 * elements into a tree through plain pointers. Splice edits the block in place for single changes,
 * while Build lays out a whole new one when several attributes arrive at once. Both keep the
 * records in byte order of their names, which lookups rely on to stop early. Deleting, dumping and
 * serializing share one traversal, Walk, and differ in the enter and leave callbacks they pass.
 * Line numbers come from a static counter common to all entities, so a numbering that starts
 * afresh needs ResetLineCount before Serialize.
 */
#include "formats/xml/OrvXMLEntity.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"

// Serialize continues from the current value, so consecutive trees are numbered as one text until
// the counter is reset.
int OrvXMLEntity::smLineCount = 0;

namespace
{
void InfoLine(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}

// The two leading spaces indent an attribute that has its own line and separate attributes that
// follow each other on one line. The value goes in as it is, so a quote inside it is not escaped.
std::string AttrLine(std::string_view name, std::string_view value)
{
    std::string line = "  ";
    line.append(name);
    line += "=\"";
    line.append(value);
    line += '"';
    return line;
}
} // namespace

OrvXMLEntity::OrvXMLEntity(const std::string& name)
{
    Init(name);
}

// A null part still gives a usable element, with the placeholder name and no attributes.
OrvXMLEntity::OrvXMLEntity(ORVNXPart* part)
{
    // The part's short characteristic name and all its attributes, as the
    // NX tools read them.
    Init(part != nullptr ? part->ShortCharacteristicName() : std::string("<unknown short object name>"));
    if (part == nullptr)
        return;
    for (const auto& entry : part->GetAttributeNames())
        SetAttr(entry.first, part->GetAttributeAsString(entry.first));
}

// The block comes from malloc or realloc, so it must go back through free. Whoever owns a tree
// calls DeleteChildren before deleting its root, or the descendants stay allocated.
OrvXMLEntity::~OrvXMLEntity()
{
    std::free(mpData);
}

// Leaves a block that holds the name record alone: "Part" takes 4 + 4 = 8 bytes. The child list is
// not touched.
void OrvXMLEntity::Init(const std::string& name)
{
    // Pointer and size are cleared before Splice because its realloc must see null, which makes it
    // allocate, and not the block just freed.
    std::free(mpData);
    mpData = nullptr;
    mSize = 0;
    Splice(0, 0, name, std::string_view(), false);
    mpFather = nullptr;
    mLineNumber = 0;
}

// ---------------------------------------------------------------- attributes

void OrvXMLEntity::Resize(uint32_t size)
{
    // Grown in place where the heap allows: a new element's block usually
    // lies last and takes its attributes without a copy.
    void* data = std::realloc(mpData, size);
    // When realloc fails the old block is still valid, so mpData is assigned only after this check
    // and the destructor can still free it. The size is never 0, since the name's length field
    // alone takes 4 bytes.
    if (data == nullptr)
        throw std::bad_alloc();
    mpData = static_cast<char*>(data);
    mSize = size;
}

// Needs at + removed <= mSize, and fields that do not view this entity's own block, because Resize
// may move it before they are copied. Replacing a="xy" (4+1+4+2 = 11 bytes) by a="wxyz" (13 bytes)
// shifts the records behind it up by 2.
void OrvXMLEntity::Splice(uint32_t at, uint32_t removed, std::string_view first, std::string_view second, bool two)
{
    const auto firstLength = static_cast<uint32_t>(first.size());
    const auto secondLength = static_cast<uint32_t>(second.size());
    const uint32_t inserted = static_cast<uint32_t>(sizeof firstLength) + firstLength +
                              (two ? static_cast<uint32_t>(sizeof secondLength) + secondLength : 0);
    const uint32_t tail = mSize - at - removed;
    const uint32_t size = mSize - removed + inserted;
    // The order differs on purpose: a growing block needs its room before the tail moves up, and a
    // shrinking one must pull the tail down before realloc cuts off the end. The ranges can
    // overlap, hence memmove.
    if (size > mSize)
    {
        Resize(size);
        std::memmove(mpData + at + inserted, mpData + at + removed, tail);
    }
    else
    {
        std::memmove(mpData + at + inserted, mpData + at + removed, tail);
        Resize(size);
    }
    // Taken only now, since Resize may have changed mpData. Lengths are copied with memcpy because
    // records start at arbitrary, possibly unaligned offsets.
    char* out = mpData + at;
    std::memcpy(out, &firstLength, sizeof firstLength);
    out += sizeof firstLength;
    std::memcpy(out, first.data(), firstLength);
    out += firstLength;
    if (two)
    {
        std::memcpy(out, &secondLength, sizeof secondLength);
        out += sizeof secondLength;
        std::memcpy(out, second.data(), secondLength);
    }
}

size_t OrvXMLEntity::FindAttr(std::string_view name) const
{
    std::string_view current;
    std::string_view value;
    // NextAttr moves at past the record it reads, so start trails behind to remember where that
    // record began.
    for (size_t at = AttrBegin(), start = at; NextAttr(at, current, value); start = at)
    {
        if (current == name)
            return start;
        // Names ascend, so a greater one proves the name is absent: looking for "b" among "a" and
        // "c" ends at "c".
        if (current > name)
            break;
    }
    return std::string::npos;
}

// No count is stored; each call walks all records.
int OrvXMLEntity::GetAttrCount() const
{
    int count = 0;
    ForEachAttr([&count](std::string_view, std::string_view) { ++count; });
    return count;
}

std::map<std::string, std::string> OrvXMLEntity::GetAttributes() const
{
    std::map<std::string, std::string> attributes;
    // Names arrive in ascending order, so the end is the right hint and each insertion takes
    // constant time.
    ForEachAttr([&attributes](std::string_view name, std::string_view value)
                { attributes.emplace_hint(attributes.end(), name, value); });
    return attributes;
}

// An absent attribute and an empty value both give the empty text; HasAttr tells them apart.
std::string OrvXMLEntity::GetAttrValIfPresent(const std::string& name) const
{
    const size_t found = FindAttr(name);
    if (found == std::string::npos)
        return std::string();
    auto at = static_cast<uint32_t>(found);
    // Steps over the name, so that the next read returns the value.
    ReadField(at);
    return std::string(ReadField(at));
}

// Without quiet, the text for a missing attribute is not empty, so a caller cannot detect absence
// by testing for an empty result.
std::string OrvXMLEntity::GetAttrVal(const std::string& name, int quiet) const
{
    const size_t found = FindAttr(name);
    if (found != std::string::npos)
    {
        auto at = static_cast<uint32_t>(found);
        ReadField(at);
        return std::string(ReadField(at));
    }
    if (quiet != 0)
        return std::string();
    OrvQuorel::DebugOutput("OrvXMLEntity::GetAttrVal", "[DBGWARNING] Try to access non-existing attribute >" + name +
                                                           "< within xml entity " + GetPrefixedId());
    return std::string("<") + OrvProcessorInfo::GetInstance()->GetProductName() + ": unknown attrval" + " for attr [" +
           name + "] within xml entity " + GetPrefixedId() + ">";
}

void OrvXMLEntity::SetAttr(const std::string& name, const std::string& value)
{
    // Records are kept in name order.
    size_t insertAt = mSize;
    // Stays npos unless the name already exists. If all names are smaller, insertAt keeps mSize
    // and the record is appended; adding "b" to "a" and "c" inserts at the offset of "c" with
    // nothing removed.
    size_t replaceEnd = std::string::npos;
    std::string_view current;
    std::string_view oldValue;
    for (size_t at = AttrBegin(), start = at; NextAttr(at, current, oldValue); start = at)
    {
        if (current < name)
            continue;
        insertAt = start;
        // At this point at already lies behind the matching record, which makes it the record's
        // end.
        if (current == name)
            replaceEnd = at;
        break;
    }
    if (replaceEnd != std::string::npos)
    {
        // Logged even when the new value equals the old one.
        OrvQuorel::Output("Resetting attribute >" + name + "< on xml entity >" + GetName() + "<", "", ORV_OUT_WARNING);
        Splice(static_cast<uint32_t>(insertAt), static_cast<uint32_t>(replaceEnd - insertAt), name, value, true);
        return;
    }
    Splice(static_cast<uint32_t>(insertAt), 0, name, value, true);
}

OrvXMLEntity::OrvXMLEntity(const std::string& name, std::vector<std::pair<std::string, std::string>>& pairs,
                           size_t count)
{
    Build(name, pairs, std::min(count, pairs.size()));
}

void OrvXMLEntity::SetAttrs(std::vector<std::pair<std::string, std::string>>& pairs, size_t count)
{
    count = std::min(count, pairs.size());
    // A block larger than its name record already has attributes. Build would drop them, so the
    // pairs are then merged one by one.
    if (mSize > AttrBegin() || count < 2)
    {
        for (size_t i = 0; i < count; ++i)
            SetAttr(pairs[i].first, pairs[i].second);
        return;
    }
    // The name passed here views the current block; Build copies it before freeing that block.
    Build(GetNameView(), pairs, count);
}

// Example: name "N" with b=1, a=2, b=3 is sorted to a=2, b=1, b=3; b=1 is reported and skipped,
// and the block takes 5 + 10 + 10 = 25 bytes.
void OrvXMLEntity::Build(std::string_view name, std::vector<std::pair<std::string, std::string>>& pairs, size_t count)
{
    // Sorted by name; an element has few attributes: inserted in place, equal
    // names keep their order and the last one stays.
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && pairs[j].first < pairs[j - 1].first; --j)
            std::swap(pairs[j], pairs[j - 1]);
    // True for all but the last of a run of equal names. Pairs from count on are not compared, as
    // they do not belong to this element.
    const auto replaced = [&pairs, count](size_t i) { return i + 1 < count && pairs[i].first == pairs[i + 1].first; };
    auto size = static_cast<uint32_t>(sizeof(uint32_t) + name.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (replaced(i))
        {
            OrvQuorel::Output("Resetting attribute >" + pairs[i].first + "< on xml entity >" + std::string(name) + "<",
                              "", ORV_OUT_WARNING);
            continue;
        }
        size += static_cast<uint32_t>(2 * sizeof(uint32_t) + pairs[i].first.size() + pairs[i].second.size());
    }
    // Allocated with malloc because a later Splice passes the block to realloc.
    char* data = static_cast<char*>(std::malloc(size));
    if (data == nullptr)
        throw std::bad_alloc();
    uint32_t at = 0;
    const auto put = [data, &at](std::string_view field)
    {
        const auto length = static_cast<uint32_t>(field.size());
        std::memcpy(data + at, &length, sizeof length);
        std::memcpy(data + at + sizeof length, field.data(), length);
        at += static_cast<uint32_t>(sizeof length) + length;
    };
    put(name);
    // Must skip exactly the pairs the size pass skipped, or the writes would no longer match the
    // allocated size.
    for (size_t i = 0; i < count; ++i)
    {
        if (replaced(i))
            continue;
        put(pairs[i].first);
        put(pairs[i].second);
    }
    // Freed last: name may view the old block, and a failed allocation above leaves the entity
    // unchanged.
    std::free(mpData);
    mpData = data;
    mSize = size;
}

void OrvXMLEntity::SetAttr(const std::string& name, int value)
{
    SetAttr(name, std::string(OrvSystemTools::Itoa(static_cast<uint64_t>(static_cast<int64_t>(value)))));
}

void OrvXMLEntity::SetAttr(const std::string& name, double value)
{
    SetAttr(name, std::string(OrvSystemTools::Ftoa(value)));
}

// ------------------------------------------------------- father and children

void OrvXMLEntity::SetFather(OrvXMLEntity* father)
{
    // Only the back pointer changes; the child lists of the old and new father have to be kept in
    // step by the caller.
    if (mpFather != nullptr)
        OrvQuorel::PrintSevereWarning("Resetting direct father of xml entity >" + GetName() + "< to >" +
                                      (father != nullptr ? father->GetName() : std::string()) + "<");
    mpFather = father;
}

// Calls enter before an entity's children and leave after them: A with children B and C gives
// enter A, enter B, leave B, enter C, leave C, leave A. With recursive 0 only this entity is
// visited.
template <typename Enter, typename Leave> void OrvXMLEntity::Walk(int recursive, Enter enter, Leave leave)
{
    struct Step
    {
        OrvXMLEntity* entity;
        size_t nextChild;
        int depth;
    };
    std::vector<Step> stack;
    enter(this, 0);
    stack.push_back({this, 0, 0});
    while (!stack.empty())
    {
        // This reference dies when push_back reallocates the stack, so the child index is advanced
        // before the push and top is not used after it.
        Step& top = stack.back();
        std::vector<OrvXMLEntity*>& children = top.entity->mChildren;
        if (recursive != 0 && top.nextChild < children.size())
        {
            OrvXMLEntity* child = children[top.nextChild++];
            // Slots emptied by DeleteChildren stay in the list as null.
            if (child == nullptr)
                continue;
            const int depth = top.depth + 1;
            enter(child, depth);
            stack.push_back({child, 0, depth});
            continue;
        }
        leave(top.entity, top.depth);
        stack.pop_back();
    }
}

// Each descendant must come from new and occur only once in the tree, or it would be deleted
// twice. They are collected first because Walk still reads an entity's child list after entering
// it.
void OrvXMLEntity::DeleteChildren()
{
    std::vector<OrvXMLEntity*> descendants;
    Walk(
        1,
        [&descendants, this](OrvXMLEntity* entity, int)
        {
            if (entity != this)
                descendants.push_back(entity);
        },
        [](OrvXMLEntity*, int) {});
    for (OrvXMLEntity* entity : descendants)
        delete entity;
    // The slots are kept, so the child count does not change and code that loops over GetChildren
    // has to expect null.
    for (OrvXMLEntity*& child : mChildren)
        child = nullptr;
}

OrvXMLEntity* OrvXMLEntity::GetUniqueChild(const std::string& name)
{
    OrvXMLEntity* found = nullptr;
    // By index, without a copy: readers ask for a child of every element.
    for (size_t i = 0; i < mChildren.size(); ++i)
    {
        OrvXMLEntity* child = mChildren[i];
        if (child == nullptr || child->GetNameView() != name)
            continue;
        if (found != nullptr)
        {
            OrvQuorel::Output("Found two child entities with name >" + name + "<", "", ORV_OUT_WARNING);
            Dump(0, 1);
        }
        // The scan goes on after a match, both to report duplicates and to let the last one win.
        found = child;
    }
    return found;
}

// The empty text can mean a missing child or a child without character data. Only the missing
// child is reported: as a debug line when optional, otherwise with a dump of this element and a
// severe warning.
std::string OrvXMLEntity::GetChildCData(const std::string& childName, int optional)
{
    OrvXMLEntity* child = GetUniqueChild(childName);
    if (child != nullptr)
        return child->GetAttrValIfPresent(kCDataAttr);
    const std::string text = std::string("<") + GetName() + "> has no <" + childName + "> child";
    if (optional != 0)
    {
        OrvQuorel::DebugOutput("OrvXMLEntity::GetChildCData", text);
    }
    else
    {
        Dump(0, 1);
        OrvQuorel::PrintSevereWarning(text);
    }
    return std::string();
}

std::string OrvXMLEntity::GetPathString() const
{
    std::string path;
    WritePathString(path);
    return path;
}

void OrvXMLEntity::WritePathString(std::string& path) const
{
    // Sized first and filled from the end: the names are met leaf first.
    std::size_t size = 0;
    // Follows the father pointers, so these must end in null. For /A/B the size is 4: B goes to
    // index 3, its slash to 2, A to 1 and the last slash to 0.
    for (const OrvXMLEntity* entity = this; entity != nullptr; entity = entity->mpFather)
        size += 1 + entity->GetNameView().size();
    path.resize(size);
    for (const OrvXMLEntity* entity = this; entity != nullptr; entity = entity->mpFather)
    {
        const std::string_view name = entity->GetNameView();
        size -= name.size();
        name.copy(path.data() + size, name.size());
        path[--size] = '/';
    }
}

// -------------------------------------------------------------------- output

void OrvXMLEntity::Dump(int indent, int recursive)
{
    Walk(
        recursive,
        [indent](OrvXMLEntity* entity, int depth)
        {
            // Four spaces per level: indent 2 at depth 3 gives 14. The closing tag uses the same
            // formula to line up with its opening tag.
            const std::string prefix(static_cast<size_t>(indent + 4 * depth), ' ');
            InfoLine(prefix + "<" + entity->GetName() + ">");
            entity->ForEachAttr([&prefix](std::string_view name, std::string_view value)
                                { InfoLine(prefix + AttrLine(name, value)); });
        },
        [indent](OrvXMLEntity* entity, int depth)
        { InfoLine(std::string(static_cast<size_t>(indent + 4 * depth), ' ') + "</" + entity->GetName() + ">"); });
}

// Counts one line per call, with or without a stream, which keeps smLineCount in step with the
// calls made.
void OrvXMLEntity::WriteLine(std::ostream* stream, const std::string& text)
{
    if (stream != nullptr)
        *stream << text << '\n';
    ++smLineCount;
}

void OrvXMLEntity::Serialize(std::ostream* stream, int indent, int oneLine)
{
    if (stream == nullptr)
    {
        // Only the line numbers: no text is built, so numbering stays cheap
        // however deep the tree.
        Walk(
            1,
            [oneLine](OrvXMLEntity* entity, int)
            {
                if (oneLine == 0)
                    ++smLineCount;
                entity->mLineNumber = smLineCount;
                // With oneLine 0 the opening tag was counted above, so only the attribute lines
                // are added; otherwise tag and attributes share a single line.
                smLineCount += oneLine == 0 ? entity->GetAttrCount() : 1;
            },
            [](OrvXMLEntity*, int) { ++smLineCount; });
        return;
    }
    Walk(
        1,
        [stream, indent, oneLine](OrvXMLEntity* entity, int depth)
        {
            const std::string prefix(static_cast<size_t>(indent + 4 * depth), ' ');
            if (oneLine == 0)
            {
                // The tag is closed before its attributes are listed, so an XML parser would take
                // them for character data; this form is for reading only.
                WriteLine(stream, prefix + "<" + entity->GetName() + ">");
                entity->mLineNumber = smLineCount;
                entity->ForEachAttr([stream, &prefix](std::string_view name, std::string_view value)
                                    { WriteLine(stream, prefix + AttrLine(name, value)); });
                return;
            }
            entity->mLineNumber = smLineCount;
            std::string line = prefix + "<" + entity->GetName();
            entity->ForEachAttr([&line](std::string_view name, std::string_view value)
                                { line += AttrLine(name, value); });
            WriteLine(stream, line + ">");
        },
        [stream, indent](OrvXMLEntity* entity, int depth) {
            // The closing tag has its own line in both modes, even for an element without
            // children.
            WriteLine(stream,
                      std::string(static_cast<size_t>(indent + 4 * depth), ' ') + "</" + entity->GetName() + ">");
        });
}
