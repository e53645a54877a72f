#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "qln/OrvQLNAttrEncoding.h"

// One entity of a QLN file held in memory: an object or a relation, with its
// type (the element name), its id and its named attributes. The assembly model
// also uses it as the metadata container of its nodes and links.
class OrvQLNEntity
{
public:
    OrvQLNEntity(const std::string& type, OrvQLNEntitySource source);
    OrvQLNEntity(const OrvQLNEntity& other);
    OrvQLNEntity& operator=(const OrvQLNEntity&) = delete;
    virtual ~OrvQLNEntity();

    bool Equals(const OrvQLNEntity* other) const;
    void MakeShadowCopy();
    const OrvQLNEntity* GetShadowCopy() const { return mShadowCopy; }

    // Type and class.
    std::string GetType() const { return mType; }
    void SetType(const std::string& type);
    std::string GetClass();
    void ResetTypeTestCaches();
    int IsMaster() const { return mIsMaster ? 1 : 0; }
    int IsVersion() const { return mIsVersion ? 1 : 0; }
    int IsFolder() const { return mIsFolder ? 1 : 0; }
    int IsFile() const { return mIsFile ? 1 : 0; }
    int IsNode() const { return mIsNode ? 1 : 0; }
    int IsRelation() const { return mIsRelation ? 1 : 0; }
    int IsAsmNodeEntity() const;
    int IsAsmLinkEntity() const;

    OrvQLNEntitySource GetSource() const { return mSource; }
    void SetSource(OrvQLNEntitySource source) { mSource = source; }
    OrvQLNOutputActivation GetOutputActivation() const { return mOutputActivation; }
    void SetOutputActivation(OrvQLNOutputActivation activation) { mOutputActivation = activation; }

    // Identity.
    std::string GetId() const { return mId; }
    int GetIdAsInt() const;
    std::string GetPrefixedId() const { return "ID" + mId; }
    std::string GetLowerPrefixedId() const { return "id" + mId; }
    std::string GetOutputId() const;
    std::string GetAddressAsStr() const;
    void SetId(const std::string& id, int updateXId);
    void UpdateXIdAttr();
    std::string GetObid();
    void SetObid(const std::string& id);
    static void RegisterByPrefixedId(const std::string& prefixedId, OrvQLNEntity* entity);
    static OrvQLNEntity* GetEntityByPrefixedId(const std::string& prefixedId);
    // Empties the process-wide registry, the switches decided by the first entity
    // and the entity numbering (tests).
    static void ResetRegistry();
    static const char* GetPlaceholderId() { return "<unknown qln entity ID>"; }

    // Attribute store.
    static std::string NormalizeAttrName(const std::string& name);
    int HasAttr(const std::string& name) const;
    int IsAttrActive(const std::string& name) const;
    int GetAttrCount() const { return static_cast<int>(mValues.size()); }
    int GetAttrPosition(const std::string& name);
    std::string GetAttrNameAtPosition(int position) const;
    std::map<std::string, std::string> GetAttributes() const { return mValues; }
    std::map<std::string, int> GetAttrPositions() const { return mPositions; }
    std::map<int, std::string> GetAttrNamesByPosition() const { return mNamesByPosition; }
    std::map<std::string, int> GetAttrActivations() const { return mActivations; }
    std::map<std::string, OrvQLNAttrValType> GetAttrValTypes() const { return mValTypes; }
    std::map<std::string, OrvQLNAttrEncoding> GetAttrEncodings() const { return mEncodings; }

    // Attribute access.
    std::string GetAttrVal(const std::string& name) const;
    std::string GetOptAttrVal(const std::string& name) const;
    std::string GetAttrValISO8859(const std::string& name) const;
    std::string GetAttrValUTF8(const std::string& name) const;
    std::string GetOptAttrValISO8859(const std::string& name) const;
    std::string GetOptAttrValUTF8(const std::string& name) const;
    void SetAttrVal(const std::string& name, const std::string& value, OrvQLNAttrEncoding encoding);
    void SetAttrValISO8859(const std::string& name, const std::string& value);
    void SetAttrValInt(const std::string& name, int value);
    void SetAttrValReal(const std::string& name, double value);
    // Replaces every whole value equal to oldValue, except in "x-id", "Obid", "Class"
    // and the excluded names.
    void ReplaceAttrVals(const std::string& oldValue, const std::string& newValue,
                         const std::map<std::string, int>& excluded);
    void ConcatAttrVal(const std::string& name, const std::string& text);
    void AppendAttrVal(const std::string& name, const std::string& value, int unique);
    void SetActivationAttr(const std::string& name, int activation);
    void ActivateAttr(const std::string& name, int activation) { SetActivationAttr(name, activation); }
    OrvQLNAttrValType GetAttrValType(const std::string& name) const;
    void SetAttrValType(const std::string& name, OrvQLNAttrValType type);
    int IsListAttr(const std::string& name) const { return GetAttrValType(name) == ORV_QLN_ATTR_VAL_LIST; }
    int IsMatrixAttr(const std::string& name) const { return GetAttrValType(name) == ORV_QLN_ATTR_VAL_MATRIX; }
    OrvQLNAttrEncoding GetAttrEncoding(const std::string& name) const;
    void SetAttrEncoding(const std::string& name, OrvQLNAttrEncoding encoding);
    int IsISO8859Attr(const std::string& name) const { return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_ISO8859; }
    int IsUTF8Attr(const std::string& name) const { return GetAttrEncoding(name) == ORV_QLN_ATTR_ENCODING_UTF8; }
    void MergeAttributes(const OrvQLNEntity* other);
    void CopyAttr(const OrvQLNEntity* other, const std::string& name);
    void MoveAttrVal(const std::string& source, const std::string& target);

    // Relation ends and file names.
    std::string GetLeftId() const;
    std::string GetRightId() const;
    std::string GetLeftClass() const;
    std::string GetRightClass() const;
    void SetLeftId(const std::string& id);
    void SetRightId(const std::string& id);
    void SetLeftClass(const std::string& className);
    void SetRightClass(const std::string& className);
    std::string GetWorkFileName() const;
    std::string GetOrigFileName() const;

    // Turns a relation into an assembly relation (keeping a shadow copy) and back.
    void MakeAssmRelEntity();
    void MakeGeoRelEntity();

    // Writes the entity as one QLN element (plain attributes).
    void Serialize(std::ostream& out) const;
    int EffectivelySerialize() const;
    // Multi-line debug dump into the file log; a non-empty pattern limits the attributes.
    void Dump(const int* indentation, const std::string& attrPattern) const;

private:
    std::string AttrLine(const std::string& name, bool indented) const;
    void Trace(const char* context, const std::string& text) const;
    void Warn(const std::string& text) const;

    int mDebugLevel = 0;
    std::string mType;
    std::string mClassCache;
    OrvQLNEntitySource mSource = ORV_QLN_SOURCE_UNDETERMINED;
    bool mIsMaster = false;
    bool mIsVersion = false;
    bool mIsFolder = false;
    bool mIsFile = false;
    bool mIsNode = false;
    bool mIsRelation = false;
    std::string mId;
    std::map<std::string, std::string> mValues;
    std::map<std::string, int> mPositions;
    std::map<int, std::string> mNamesByPosition;
    std::map<std::string, int> mActivations;
    std::map<std::string, OrvQLNAttrValType> mValTypes;
    std::map<std::string, OrvQLNAttrEncoding> mEncodings;
    OrvQLNEntity* mShadowCopy = nullptr; // owned
    OrvQLNOutputActivation mOutputActivation = ORV_QLN_OUTPUT_EVERYWHERE;
    uint64_t mSerial = 0;
};
