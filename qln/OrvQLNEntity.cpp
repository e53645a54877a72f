#include "qln/OrvQLNEntity.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "base/log/OrvLog.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{

const char* const kPlaceholderId = "<unknown qln entity ID>";

struct EntityRegistry
{
    std::map<std::string, OrvQLNEntity*> byPrefixedId;
    // Keys each live entity was registered under, so that a deleted entity is
    // never handed out again.
    std::map<const OrvQLNEntity*, std::vector<std::string>> keysOf;
    // Gives each entity a number for its address text: artificial ids written
    // into files must not change from run to run.
    uint64_t nextSerial = 1;
    int attrAccessTrace = -1;
    int entityGrid = -1;
};

EntityRegistry& Registry()
{
    static EntityRegistry registry;
    return registry;
}

std::string Qlnify(const std::string& name)
{
    return OrvQLNTypeUtils::Qlnify(name);
}

bool IsMatrixAttrName(const std::string& normalized)
{
    return normalized == Qlnify("j0StandardsMatrix") || normalized == Qlnify("j0MaterialDetailMatrix");
}

bool TestSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

std::string SourceAsStr(OrvQLNEntitySource source)
{
    switch (source)
    {
    case ORV_QLN_SOURCE_UNDETERMINED: return "<unknown source>";
    case ORV_QLN_SOURCE_INFILE: return "<from infile>";
    case ORV_QLN_SOURCE_INTERNAL: return "<internal>";
    case ORV_QLN_SOURCE_SPECIAL: return "<special>";
    }
    return "<unknown source>";
}

} // namespace

OrvQLNEntity::OrvQLNEntity(const std::string& type, OrvQLNEntitySource source) : mSerial(Registry().nextSerial++)
{
    if (OrvQLNTypeUtils::IsRegisteredEntityType(type) == 0)
    {
        OrvQuorel::Abort("Bad type in ctor of OrvQLNEntity : " + type, 1);
    }
    if (TestSwitch("OrvQLNEntity") || TestSwitch("ORVQLNDEBUG"))
        mDebugLevel = 1;
    if (TestSwitch("OrvQLNEntity2") || TestSwitch("ORVQLNDEBUG2"))
        mDebugLevel = 2;
    mType = type;
    mSource = source;
    SetId(kPlaceholderId, 0);
    const std::string registered = OrvQLNTypeUtils::GetRegisteredTypeName(type);
    mIsMaster = OrvQLNTypeUtils::IsRegisteredMasterType(registered) != 0;
    mIsVersion = OrvQLNTypeUtils::IsRegisteredVersionType(registered) != 0;
    mIsFolder = OrvQLNTypeUtils::IsRegisteredFolderType(registered) != 0;
    mIsFile = OrvQLNTypeUtils::IsRegisteredFileType(registered) != 0;
    mIsNode = OrvQLNTypeUtils::IsRegisteredNodeType(registered) != 0;
    mIsRelation = OrvQLNTypeUtils::IsRegisteredRelType(registered) != 0;
    SetAttrValISO8859("Class", registered);
    EntityRegistry& registry = Registry();
    if (registry.attrAccessTrace == -1)
        registry.attrAccessTrace = TestSwitch("DumpEntityAttrAccess") ? 1 : 0;
    if (registry.entityGrid == -1)
    {
        registry.entityGrid =
            OrvMDManager::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH || TestSwitch("DontUseEntityGrid") ? 0 : 1;
    }
}

OrvQLNEntity::OrvQLNEntity(const OrvQLNEntity& other)
    : mDebugLevel(other.mDebugLevel), mType(other.mType), mClassCache(other.mClassCache), mSource(other.mSource),
      mIsMaster(other.mIsMaster), mIsVersion(other.mIsVersion), mIsFolder(other.mIsFolder), mIsFile(other.mIsFile),
      mIsNode(other.mIsNode), mIsRelation(other.mIsRelation), mValues(other.mValues), mPositions(other.mPositions),
      mNamesByPosition(other.mNamesByPosition), mActivations(other.mActivations), mValTypes(other.mValTypes),
      mEncodings(other.mEncodings), mOutputActivation(other.mOutputActivation), mSerial(Registry().nextSerial++)
{
    if (mDebugLevel == 2)
    {
        Trace("OrvQLNEntity::OrvQLNEntity", "Entering copy ctor, copying:");
        other.Dump(nullptr, "");
    }
    SetId(other.mId, 1);
    if (mDebugLevel == 2)
    {
        Trace("OrvQLNEntity::OrvQLNEntity", "Exiting copy ctor, source:");
        other.Dump(nullptr, "");
        Trace("OrvQLNEntity::OrvQLNEntity", "Exiting copy ctor, target:");
        Dump(nullptr, "");
    }
}

OrvQLNEntity::~OrvQLNEntity()
{
    delete mShadowCopy;
    EntityRegistry& registry = Registry();
    auto keys = registry.keysOf.find(this);
    if (keys != registry.keysOf.end())
    {
        for (const std::string& key : keys->second)
        {
            auto entry = registry.byPrefixedId.find(key);
            if (entry != registry.byPrefixedId.end() && entry->second == this)
            {
                registry.byPrefixedId.erase(entry);
            }
        }
        registry.keysOf.erase(keys);
    }
}

bool OrvQLNEntity::Equals(const OrvQLNEntity* other) const
{
    if (other == nullptr)
        return false;
    if (mValues.size() != other->mValues.size())
    {
        Trace("OrvQLNEntity::Equals", "map sizes differ (" + std::to_string(mValues.size()) + "/" +
                                          std::to_string(other->mValues.size()) + ")");
        return false;
    }
    for (const auto& [name, value] : mValues)
    {
        auto found = other->mValues.find(name);
        if (found == other->mValues.end())
        {
            Trace("OrvQLNEntity::Equals", "attribute [" + name + "] not found in second map");
            return false;
        }
        if (found->second != value)
        {
            Trace("OrvQLNEntity::Equals",
                  "attribute [" + name + "] differs in second map (" + value + "/" + found->second + ")");
            return false;
        }
        if (GetAttrEncoding(name) != other->GetAttrEncoding(name))
        {
            Trace("OrvQLNEntity::Equals", "attribute [" + name + "] encoding differs in second map");
            return false;
        }
    }
    return true;
}

void OrvQLNEntity::MakeShadowCopy()
{
    if (mShadowCopy != nullptr)
    {
        Trace("", "QLN entity >" + GetPrefixedId() + "< already has a shadow copy, do not recreate");
        return;
    }
    mShadowCopy = new OrvQLNEntity(*this);
}

void OrvQLNEntity::SetType(const std::string& type)
{
    mType = Qlnify(type);
    mClassCache.clear();
    SetAttrValISO8859("Class", OrvQLNTypeUtils::GetRegisteredTypeName(mType));
}

std::string OrvQLNEntity::GetClass()
{
    if (!mClassCache.empty())
        return mClassCache;
    if (HasAttr("Class"))
    {
        mClassCache = GetAttrVal("Class");
    }
    else
    {
        mClassCache = OrvQLNTypeUtils::GetRegisteredTypeName(mType);
        OrvQuorel::Output("Entity " + GetPrefixedId() + "does not have the attribute Class",
                          "Retrieved the value from the xml tag name : " + mClassCache, ORV_OUT_WARNING);
    }
    return mClassCache;
}

// Not built yet: the seven cached type-test answers arrive with the relation category tests.
void OrvQLNEntity::ResetTypeTestCaches() {}

int OrvQLNEntity::IsAsmNodeEntity() const
{
    return mType == "Internal_entity_type_asmnode" ? 1 : 0;
}

int OrvQLNEntity::IsAsmLinkEntity() const
{
    return mType == "Internal_entity_type_asmlink" ? 1 : 0;
}

int OrvQLNEntity::GetIdAsInt() const
{
    if (mId.empty() || mId.size() > 9)
        return -1;
    for (char c : mId)
    {
        if (c < '0' || c > '9')
            return -1;
    }
    return std::stoi(mId);
}

std::string OrvQLNEntity::GetOutputId() const
{
    std::string prefixed = GetPrefixedId();
    if (prefixed.find(kPlaceholderId) != std::string::npos)
        return "IDARTIFIC" + GetAddressAsStr();
    return prefixed;
}

// Unique per live entity and stable for its life, like an address, but the
// same from run to run (it ends up in artificial output ids).
std::string OrvQLNEntity::GetAddressAsStr() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, mSerial);
    return buffer;
}

void OrvQLNEntity::SetId(const std::string& id, int updateXId)
{
    if (mDebugLevel != 0)
        Trace("OrvQLNEntity::SetId", "(" + GetAddressAsStr() + ") := >" + id + "<");
    std::string prefixed;
    if (id.rfind("ID", 0) == 0)
    {
        prefixed = id;
        mId = id.substr(2);
    }
    else if (id.rfind("id", 0) == 0)
    {
        mId = id.substr(2);
        prefixed = "ID" + mId;
    }
    else
    {
        mId = id;
        prefixed = "ID" + id;
    }
    if (updateXId != 0)
        UpdateXIdAttr();
    RegisterByPrefixedId(prefixed, this);
}

void OrvQLNEntity::UpdateXIdAttr()
{
    if (HasAttr("x-id") && mId != kPlaceholderId)
        SetAttrValISO8859("x-id", mId);
}

std::string OrvQLNEntity::GetObid()
{
    return GetAttrVal("Obid");
}

void OrvQLNEntity::SetObid(const std::string& id)
{
    SetAttrValISO8859("Obid", "#" + id);
}

void OrvQLNEntity::RegisterByPrefixedId(const std::string& prefixedId, OrvQLNEntity* entity)
{
    EntityRegistry& registry = Registry();
    registry.byPrefixedId[prefixedId] = entity;
    if (entity != nullptr)
        registry.keysOf[entity].push_back(prefixedId);
}

OrvQLNEntity* OrvQLNEntity::GetEntityByPrefixedId(const std::string& prefixedId)
{
    EntityRegistry& registry = Registry();
    auto found = registry.byPrefixedId.find(prefixedId);
    return found == registry.byPrefixedId.end() ? nullptr : found->second;
}

void OrvQLNEntity::ResetRegistry()
{
    EntityRegistry& registry = Registry();
    registry.byPrefixedId.clear();
    registry.keysOf.clear();
    registry.attrAccessTrace = -1;
    registry.entityGrid = -1;
    registry.nextSerial = 1;
}

std::string OrvQLNEntity::NormalizeAttrName(const std::string& name)
{
    if (name == "x-id")
        return name;
    return Qlnify(name);
}

int OrvQLNEntity::HasAttr(const std::string& name) const
{
    return mPositions.count(NormalizeAttrName(name)) != 0 ? 1 : 0;
}

int OrvQLNEntity::IsAttrActive(const std::string& name) const
{
    auto found = mActivations.find(NormalizeAttrName(name));
    return found == mActivations.end() ? 0 : found->second;
}

int OrvQLNEntity::GetAttrPosition(const std::string& name)
{
    int position = -1;
    auto found = mPositions.find(NormalizeAttrName(name));
    if (found != mPositions.end())
        position = found->second;
    if (position >= 0 && position < GetAttrCount())
        return position;
    Warn("Invalid attribute position " + std::to_string(position) + " for qln attribute " + name + " within entity " +
         GetPrefixedId());
    Dump(nullptr, "");
    return position;
}

std::string OrvQLNEntity::GetAttrNameAtPosition(int position) const
{
    if (position >= 0 && position < GetAttrCount())
    {
        auto found = mNamesByPosition.find(position);
        return found == mNamesByPosition.end() ? std::string() : found->second;
    }
    Warn("Try to access non-existing attribute ## >" + std::to_string(position) + "< within qln entity " +
         GetPrefixedId());
    return "<unknown attrname for position " + std::to_string(position) + " within qln entity " + GetPrefixedId() + ">";
}

std::string OrvQLNEntity::GetAttrVal(const std::string& name) const
{
    if (Registry().attrAccessTrace > 0)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::GetAttrVal", "accessing attribute [" + mType + "][" + name + "]");
    }
    auto found = mValues.find(NormalizeAttrName(name));
    if (found != mValues.end())
        return found->second;
    Trace("OrvQLNEntity::GetAttrVal",
          "[DBGWARNING] Try to access non-existing attribute >" + name + "< within qln entity " + GetPrefixedId());
    return "<" + OrvProcessorInfo::GetInstance()->GetProductName(0) + ": unknown attrval for attr [" + name +
           "] within qln entity " + GetPrefixedId() + ">";
}

std::string OrvQLNEntity::GetOptAttrVal(const std::string& name) const
{
    auto found = mValues.find(NormalizeAttrName(name));
    return found == mValues.end() ? std::string() : found->second;
}

std::string OrvQLNEntity::GetAttrValISO8859(const std::string& name) const
{
    const std::string value = GetAttrVal(name);
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_UTF8 ? OrvStringTools::ConvertFromUTF8(value) : value;
}

std::string OrvQLNEntity::GetAttrValUTF8(const std::string& name) const
{
    const std::string value = GetAttrVal(name);
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_ISO8859 ? OrvStringTools::ConvertToUTF8(value) : value;
}

std::string OrvQLNEntity::GetOptAttrValISO8859(const std::string& name) const
{
    const std::string value = GetOptAttrVal(name);
    if (value.empty())
        return value;
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_UTF8 ? OrvStringTools::ConvertFromUTF8(value) : value;
}

std::string OrvQLNEntity::GetOptAttrValUTF8(const std::string& name) const
{
    const std::string value = GetOptAttrVal(name);
    if (value.empty())
        return value;
    return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_ISO8859 ? OrvStringTools::ConvertToUTF8(value) : value;
}

void OrvQLNEntity::SetAttrVal(const std::string& name, const std::string& value, OrvQLNAttrEncoding encoding)
{
    if (encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
    {
        Warn("Called OrvQLNEntity::SetAttrVal with undefined encoding, switching to default encoding");
        encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    }
    if (name == "x-id")
        SetId(value, 0);
    const std::string normalized = NormalizeAttrName(name);
    auto found = mValues.find(normalized);
    if (found == mValues.end())
    {
        const int position = static_cast<int>(mValues.size());
        mValues[normalized] = value;
        mPositions[normalized] = position;
        mNamesByPosition[position] = normalized;
        mActivations[normalized] = 1;
        mValTypes[normalized] = IsMatrixAttrName(normalized) ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
        mEncodings[normalized] = encoding;
    }
    else if (found->second != value)
    {
        found->second = value;
    }
}

void OrvQLNEntity::SetAttrValISO8859(const std::string& name, const std::string& value)
{
    SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void OrvQLNEntity::SetAttrValInt(const std::string& name, int value)
{
    SetAttrVal(name, std::to_string(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValReal(const std::string& name, double value)
{
    SetAttrVal(name, OrvSystemTools::Ftoa(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::ReplaceAttrVals(const std::string& oldValue, const std::string& newValue,
                                   const std::map<std::string, int>& excluded)
{
    const std::map<std::string, std::string> values = mValues;
    for (const auto& [name, value] : values)
    {
        if (name == "x-id" || name == "Obid" || name == "Class" || excluded.count(name) != 0)
            continue;
        if (value == oldValue)
            SetAttrVal(name, newValue, ORV_QLN_ATTR_ENCODING_UTF8);
    }
}

void OrvQLNEntity::ConcatAttrVal(const std::string& name, const std::string& text)
{
    SetAttrVal(name, GetOptAttrVal(name) + text, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::AppendAttrVal(const std::string& name, const std::string& value, int unique)
{
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = GetOptAttrVal(normalized);
    if (current.empty())
    {
        SetAttrVal(normalized, value, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    else
    {
        bool present = false;
        if (unique != 0)
        {
            size_t start = 0;
            while (!present)
            {
                size_t end = current.find("||", start);
                present = current.substr(start, end == std::string::npos ? std::string::npos : end - start) == value;
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
        }
        if (!present)
            SetAttrVal(normalized, current + "||" + value, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    mValTypes[normalized] = ORV_QLN_ATTR_VAL_LIST;
}

void OrvQLNEntity::SetActivationAttr(const std::string& name, int activation)
{
    auto found = mActivations.find(NormalizeAttrName(name));
    if (found == mActivations.end())
    {
        Warn("Trying to de/activate non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    found->second = activation;
}

OrvQLNAttrValType OrvQLNEntity::GetAttrValType(const std::string& name) const
{
    auto found = mValTypes.find(NormalizeAttrName(name));
    return found == mValTypes.end() ? ORV_QLN_ATTR_VAL_PLAIN : found->second;
}

void OrvQLNEntity::SetAttrValType(const std::string& name, OrvQLNAttrValType type)
{
    mValTypes[NormalizeAttrName(name)] = type;
}

OrvQLNAttrEncoding OrvQLNEntity::GetAttrEncoding(const std::string& name) const
{
    auto found = mEncodings.find(NormalizeAttrName(name));
    if (found != mEncodings.end())
        return found->second;
    Warn("Unknown attribute encoding for qln attribute " + name + " within entity " + GetPrefixedId());
    return ORV_QLN_ATTR_ENCODING_UNDEFINED;
}

void OrvQLNEntity::SetAttrEncoding(const std::string& name, OrvQLNAttrEncoding encoding)
{
    const std::string normalized = NormalizeAttrName(name);
    if (mValues.count(normalized) == 0)
    {
        Warn("Trying to SetAttrEncoding for non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    mEncodings[normalized] = encoding;
}

void OrvQLNEntity::MergeAttributes(const OrvQLNEntity* other)
{
    if (other == nullptr)
        return;
    for (const auto& [name, value] : other->mValues)
    {
        if (name == "Class" || name == "x-id")
            continue;
        Trace("OrvQLNEntity::MergeAttributes", "Merging attr(" + name + ") = >" + value + "<");
        CopyAttr(other, name);
    }
}

void OrvQLNEntity::CopyAttr(const OrvQLNEntity* other, const std::string& name)
{
    if (other == nullptr)
        return;
    SetAttrVal(name, other->GetAttrVal(name), ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, other->GetAttrEncoding(name));
    SetAttrValType(name, other->GetAttrValType(name));
}

void OrvQLNEntity::MoveAttrVal(const std::string& source, const std::string& target)
{
    if (source == target || !HasAttr(source))
        return;
    SetAttrVal(target, GetAttrVal(source), ORV_QLN_ATTR_ENCODING_UTF8);
    ActivateAttr(source, 0);
}

std::string OrvQLNEntity::GetLeftId() const
{
    if (mIsRelation)
        return GetAttrVal("Left-r");
    Warn("Accessing leftId for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

std::string OrvQLNEntity::GetRightId() const
{
    if (mIsRelation)
        return GetAttrVal("Right-r");
    Warn("Accessing rightId for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

std::string OrvQLNEntity::GetLeftClass() const
{
    if (mIsRelation)
        return GetAttrVal("Class1");
    Warn("Accessing leftClass for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

std::string OrvQLNEntity::GetRightClass() const
{
    if (mIsRelation)
        return GetAttrVal("Class2");
    Warn("Accessing rightClass for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

void OrvQLNEntity::SetLeftId(const std::string& id)
{
    if (mIsRelation)
        SetAttrValISO8859("Left-r", id);
    else
        Warn("Accessing leftId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightId(const std::string& id)
{
    if (mIsRelation)
        SetAttrValISO8859("Right-r", id);
    else
        Warn("Accessing rightId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetLeftClass(const std::string& className)
{
    if (mIsRelation)
        SetAttrValISO8859("Class1", OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing leftClass for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightClass(const std::string& className)
{
    if (mIsRelation)
        SetAttrValISO8859("Class2", OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing rightClass for a non relation type entity, id = " + GetPrefixedId());
}

std::string OrvQLNEntity::GetWorkFileName() const
{
    if (mIsFile)
        return GetAttrVal("Workingrelativepath");
    Warn("Called GetWorkFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity work file name>";
}

std::string OrvQLNEntity::GetOrigFileName() const
{
    if (mIsFile)
        return GetAttrVal("J0originalfilename");
    Warn("Called GetOrigFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity orig file name>";
}

void OrvQLNEntity::MakeAssmRelEntity()
{
    MakeShadowCopy();
}

// Not built yet: turning an assembly relation back into its type from the shadow copy.
void OrvQLNEntity::MakeGeoRelEntity() {}

int OrvQLNEntity::EffectivelySerialize() const
{
    // Outside sub-process runs every entity activated for any output is written.
    return mOutputActivation == ORV_QLN_OUTPUT_NEVER ? 0 : 1;
}

void OrvQLNEntity::Serialize(std::ostream& out) const
{
    if (mDebugLevel != 0)
    {
        Trace("OrvQLNEntity::Serialize", "Begin    serializing entity " + GetPrefixedId() + "|" + GetAddressAsStr());
        Dump(nullptr, "");
    }
    if (EffectivelySerialize() == 0)
    {
        Trace("OrvQLNEntity::Serialize", "Suppress serializing entity " + GetPrefixedId());
        return;
    }
    out << "<" << mType << " x-id=\"" << GetOutputId() << "\"\n";
    for (const auto& [position, name] : mNamesByPosition)
    {
        (void)position;
        if (IsAttrActive(name) == 0)
            continue;
        const OrvQLNAttrValType kind = GetAttrValType(name);
        if (kind != ORV_QLN_ATTR_VAL_PLAIN || name == "x-id")
            continue;
        out << "  " << name << "=\"" << OrvStringTools::ReplaceSpecialXMLChars(mValues.at(name), 1, 0) << "\"\n";
    }
    out << "/>\n";
    if (mDebugLevel != 0)
        Trace("OrvQLNEntity::Serialize", "Finished serializing entity " + GetPrefixedId());
}

std::string OrvQLNEntity::AttrLine(const std::string& name, bool indented) const
{
    std::string line = OrvStringTools::FillUp(name, 20, false, ' ') + " [#" +
                       OrvStringTools::FillUp(std::to_string(mPositions.at(name)), 3, true, '0') + "] = >" +
                       mValues.at(name) + "< ";
    switch (GetAttrValType(name))
    {
    case ORV_QLN_ATTR_VAL_PLAIN: break;
    case ORV_QLN_ATTR_VAL_LIST: line += "[LIST]"; break;
    case ORV_QLN_ATTR_VAL_MATRIX: line += "[MTRX]"; break;
    default: line += "[Unknown attrvaltype]"; break;
    }
    line += " ";
    line += IsAttrActive(name) != 0 ? "" : "[INACTIVE]";
    if (indented)
        line += " ";
    std::string tag;
    auto encoding = mEncodings.find(name);
    if (encoding != mEncodings.end())
    {
        if (encoding->second == ORV_QLN_ATTR_ENCODING_ISO8859)
            tag = "[ISO8859]";
        if (encoding->second == ORV_QLN_ATTR_ENCODING_UNDEFINED)
            tag = "[UNDEF Encoding]";
    }
    const int width = 80 - static_cast<int>(line.size());
    return line + OrvStringTools::FillUp(tag, width > 0 ? width : 0, true, ' ');
}

void OrvQLNEntity::Dump(const int* indentation, const std::string& attrPattern) const
{
    std::string category = "<unknown category>";
    std::string subcategory;
    if (mIsMaster || mIsVersion || mIsFolder || mIsFile)
    {
        category = "node";
        if (mIsMaster)
            subcategory += "master ";
        if (mIsVersion)
            subcategory += "version ";
        if (mIsFolder)
            subcategory += "folder ";
        if (mIsFile)
            subcategory += "file ";
    }
    else if (mIsRelation)
    {
        category = "relation";
    }
    std::vector<std::string> lines = {"Entity Type : " + mType, "Entity ID   : " + mId,
                                      "Entity Addr : " + GetAddressAsStr(), "Entity Src  : " + SourceAsStr(mSource)};
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_NEVER)
    {
        lines.push_back("Entity is NOT activated for any output");
    }
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_SUBPROCESS_ONLY)
    {
        lines.push_back("Entity is activated only for subproc output");
    }
    lines.push_back("Entity is a " + category + (subcategory.empty() ? std::string() : " (" + subcategory + ")"));
    for (const auto& [name, value] : mValues)
    {
        (void)value;
        if (!attrPattern.empty() && !OrvStringTools::IsLike(name, attrPattern))
            continue;
        lines.push_back(AttrLine(name, indentation != nullptr));
    }
    if (indentation != nullptr)
    {
        const std::string blanks(*indentation > 0 ? static_cast<size_t>(*indentation) : 0, ' ');
        for (const std::string& line : lines)
            *smpFileLog << OrvLogAlways << blanks << line << std::endl;
    }
    else
    {
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
        for (const std::string& line : lines)
            OrvQuorel::Output(line, "", ORV_OUT_INFO, 2);
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
    }
    if (mShadowCopy != nullptr)
    {
        OrvQuorel::Output("**** Shadow copy **** :", "", ORV_OUT_INFO, 2);
        mShadowCopy->Dump(indentation, "");
    }
}

void OrvQLNEntity::Trace(const char* context, const std::string& text) const
{
    OrvQuorel::DebugOutput(context, text);
}

void OrvQLNEntity::Warn(const std::string& text) const
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}
