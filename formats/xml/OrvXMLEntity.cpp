#include "formats/xml/OrvXMLEntity.h"

#include <utility>

#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"

int OrvXMLEntity::smLineCount = 0;

namespace
{
void InfoLine(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}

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

void OrvXMLEntity::Init(const std::string& name)
{
    mName = name;
    mpFather = nullptr;
    mAttrs.clear();
    mAttrCount = 0;
    mLineNumber = 0;
}

// ---------------------------------------------------------------- attributes

void OrvXMLEntity::AppendField(std::string& out, std::string_view field)
{
    const auto length = static_cast<uint32_t>(field.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(field.data(), length);
}

size_t OrvXMLEntity::FindAttr(std::string_view name) const
{
    std::string_view current;
    std::string_view value;
    for (size_t at = 0, start = 0; NextAttr(at, current, value); start = at)
    {
        if (current == name)
            return start;
        if (current > name)
            break;
    }
    return std::string::npos;
}

std::map<std::string, std::string> OrvXMLEntity::GetAttributes() const
{
    std::map<std::string, std::string> attributes;
    ForEachAttr([&attributes](std::string_view name, std::string_view value)
                { attributes.emplace_hint(attributes.end(), name, value); });
    return attributes;
}

std::string OrvXMLEntity::GetAttrValIfPresent(const std::string& name) const
{
    size_t at = FindAttr(name);
    if (at == std::string::npos)
        return std::string();
    ReadField(at);
    return std::string(ReadField(at));
}

std::string OrvXMLEntity::GetAttrVal(const std::string& name, int quiet) const
{
    size_t at = FindAttr(name);
    if (at != std::string::npos)
    {
        ReadField(at);
        return std::string(ReadField(at));
    }
    if (quiet != 0)
        return std::string();
    OrvQuorel::DebugOutput("OrvXMLEntity::GetAttrVal", "[DBGWARNING] Try to access non-existing attribute >" + name +
                                                           "< within xml entity " + GetPrefixedId());
    return "<" + OrvProcessorInfo::GetInstance()->GetProductName() + ": unknown attrval" + " for attr [" + name +
           "] within xml entity " + GetPrefixedId() + ">";
}

void OrvXMLEntity::SetAttr(const std::string& name, const std::string& value)
{
    // Records are kept in name order.
    size_t insertAt = mAttrs.size();
    size_t replaceEnd = std::string::npos;
    std::string_view current;
    std::string_view oldValue;
    for (size_t at = 0, start = 0; NextAttr(at, current, oldValue); start = at)
    {
        if (current < name)
            continue;
        insertAt = start;
        if (current == name)
            replaceEnd = at;
        break;
    }
    std::string record;
    AppendField(record, name);
    AppendField(record, value);
    if (replaceEnd != std::string::npos)
    {
        OrvQuorel::Output("Resetting attribute >" + name + "< on xml entity >" + mName + "<", "", ORV_OUT_WARNING);
        mAttrs.replace(insertAt, replaceEnd - insertAt, record);
        return;
    }
    mAttrs.insert(insertAt, record);
    ++mAttrCount;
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
    if (mpFather != nullptr)
        OrvQuorel::PrintSevereWarning("Resetting direct father of xml entity >" + mName + "< to >" +
                                      (father != nullptr ? father->GetName() : std::string()) + "<");
    mpFather = father;
}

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
        Step& top = stack.back();
        std::vector<OrvXMLEntity*>& children = top.entity->mChildren;
        if (recursive != 0 && top.nextChild < children.size())
        {
            OrvXMLEntity* child = children[top.nextChild++];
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
    for (OrvXMLEntity*& child : mChildren)
        child = nullptr;
}

OrvXMLEntity* OrvXMLEntity::GetUniqueChild(const std::string& name)
{
    OrvXMLEntity* found = nullptr;
    const std::vector<OrvXMLEntity*> children = mChildren;
    for (OrvXMLEntity* child : children)
    {
        if (child == nullptr || child->GetName() != name)
            continue;
        if (found != nullptr)
        {
            OrvQuorel::Output("Found two child entities with name >" + name + "<", "", ORV_OUT_WARNING);
            Dump(0, 1);
        }
        found = child;
    }
    return found;
}

std::string OrvXMLEntity::GetChildCData(const std::string& childName, int optional)
{
    OrvXMLEntity* child = GetUniqueChild(childName);
    if (child != nullptr)
        return child->GetAttrValIfPresent(kCDataAttr);
    const std::string text = "<" + mName + "> has no <" + childName + "> child";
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
    std::vector<const OrvXMLEntity*> line;
    for (const OrvXMLEntity* entity = this; entity != nullptr; entity = entity->mpFather)
        line.push_back(entity);
    std::string path;
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        path += "/" + (*it)->mName;
    return path;
}

// -------------------------------------------------------------------- output

void OrvXMLEntity::Dump(int indent, int recursive)
{
    Walk(
        recursive,
        [indent](OrvXMLEntity* entity, int depth)
        {
            const std::string prefix(static_cast<size_t>(indent + 4 * depth), ' ');
            InfoLine(prefix + "<" + entity->mName + ">");
            entity->ForEachAttr([&prefix](std::string_view name, std::string_view value)
                                { InfoLine(prefix + AttrLine(name, value)); });
        },
        [indent](OrvXMLEntity* entity, int depth)
        { InfoLine(std::string(static_cast<size_t>(indent + 4 * depth), ' ') + "</" + entity->mName + ">"); });
}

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
                smLineCount += oneLine == 0 ? entity->mAttrCount : 1;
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
                WriteLine(stream, prefix + "<" + entity->mName + ">");
                entity->mLineNumber = smLineCount;
                entity->ForEachAttr([stream, &prefix](std::string_view name, std::string_view value)
                                    { WriteLine(stream, prefix + AttrLine(name, value)); });
                return;
            }
            entity->mLineNumber = smLineCount;
            std::string line = prefix + "<" + entity->mName;
            entity->ForEachAttr([&line](std::string_view name, std::string_view value)
                                { line += AttrLine(name, value); });
            WriteLine(stream, line + ">");
        },
        [stream, indent](OrvXMLEntity* entity, int depth)
        { WriteLine(stream, std::string(static_cast<size_t>(indent + 4 * depth), ' ') + "</" + entity->mName + ">"); });
}
