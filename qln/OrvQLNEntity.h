#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/strings/OrvStringTools.h"
#include "qln/OrvQLNAttrEncoding.h"

class OrvComparator;
class OrvQLNArena;
class OrvQLNEntity;
struct OrvQLNEntityRegistry;
struct OrvQLNEntityTypeNames;
class OrvXMLEntity;

// A sequence of entities owned by the caller, normally every entity of a QLN
// file in reading order.
using OrvQLNEntityList = std::vector<OrvQLNEntity*>;

// One entity of a QLN file held in memory: an object or a relation, with its
// type (the element name), its id and its named attributes. The assembly model
// also uses it as the metadata container of its nodes and links.
class OrvQLNEntity
{
public:
    // The files of an archive, one quoted name a line, in the attribute "Containedfiles"
    // (written anew; an existing attribute is a severe warning).
    void AddContainedFiles(const std::list<std::string>& names);
    // Copies the attributes into an XML entity (named after GetPrefixedId()),
    // so that XML comparators can judge this entity.
    void CopyAttributesTo(OrvXMLEntity& xml) const;

    OrvQLNEntity(const std::string& type, OrvQLNEntitySource source);
    // The same with room for this many attributes, its class included: an
    // entity the program fills itself is made at its size, not grown to it.
    OrvQLNEntity(const std::string& type, OrvQLNEntitySource source, int attrCount);
    // The copy takes over the entity's registration under its id.
    OrvQLNEntity(const OrvQLNEntity& other);
    OrvQLNEntity& operator=(const OrvQLNEntity&) = delete;
    ~OrvQLNEntity();

    // A copy to work on (to write it in another style, for example) that never
    // takes the entity's place in the lookups by id.
    std::unique_ptr<OrvQLNEntity> MakeWorkingCopy() const;

    bool Equals(const OrvQLNEntity* other) const;
    void MakeShadowCopy();
    const OrvQLNEntity* GetShadowCopy() const;
    void AddShadowSerializationMode(OrvQLNSerializationMode mode);
    const std::set<OrvQLNSerializationMode>& GetShadowSerializationModes() const;

    // Type and class.
    std::string GetType() const { return TypeName(); }
    void SetType(const std::string& type);
    std::string GetClass();
    void ResetTypeTestCaches();
    int IsMaster() const { return mIsMaster; }
    int IsVersion() const { return mIsVersion; }
    int IsFolder() const { return mIsFolder; }
    int IsFile() const { return mIsFile; }
    int IsNode() const { return mIsNode; }
    int IsRelation() const { return mIsRelation; }

    // Categories and class tests.
    int HasNodeCategory(int category) const;
    int HasRelCategory(int category, const OrvQLNEntityList& list);
    int IsMasterToVersionRelEntity(const OrvQLNEntityList& list);
    int IsVersionToFolderRelEntity(const OrvQLNEntityList& list);
    int IsVersionToFileRel();
    int IsFolderToFileRel();
    int IsFileToVisuFileRel();
    int IsKEMRel();
    int IsAssyRel();
    int IsExportCollection();
    int IsAsmNodeEntity() const;
    int IsAsmLinkEntity() const;
    int IsJ0Note() const;
    int IsAssemblyFile();
    int IsPartFile();
    int IsDrawingFile();
    int IsFolderStyleEntity();
    OrvQLNEntitySource GetSource() const { return static_cast<OrvQLNEntitySource>(mSource); }
    void SetSource(OrvQLNEntitySource source) { mSource = static_cast<uint32_t>(source); }
    std::string GetSourceAsStr() const;

    // Identity.
    std::string GetId() const { return mId.Str(); }
    int GetIdAsInt() const;
    std::string GetPrefixedId() const { return "ID" + mId.Str(); }
    std::string GetLowerPrefixedId() const { return "id" + mId.Str(); }
    std::string GetOutputId() const;
    std::string GetAddressAsStr() const;
    void SetId(const std::string& id, int updateXId);
    void SetArtificialIDs();
    void UpdateXIdAttr();
    std::string GetObid();
    void SetObid(const std::string& id);
    // The entity registry: prefixed id to entity, ids compared in one case. The
    // latest registration answers; when its entity is deleted, the one
    // registered before it answers again.
    static void RegisterByPrefixedId(const std::string& prefixedId, OrvQLNEntity* entity);
    // The registry's answer alone (null when it has none).
    static OrvQLNEntity* GetEntityByPrefixedId(const std::string& prefixedId);
    // The registry, then the entity grid, then the list.
    static OrvQLNEntity* GetEntityByPrefixedId(const OrvQLNEntityList& list, const std::string& prefixedId);
    // Room in the registry for about this many ids (a large file to come).
    static void ReserveRegistry(size_t count);
    static const char* GetPlaceholderId() { return "<unknown qln entity ID>"; }
    // Whether a value is the text GetAttrVal gives for a missing attribute:
    // the writers leave such a value out.
    static bool IsMissingValueText(std::string_view value);
    static int UsesEntityGrid();

    // Attribute store.
    static std::string NormalizeAttrName(const std::string& name);
    int HasAttr(const std::string& name) const;
    int IsAttrActive(const std::string& name) const;
    int GetAttrCount() const { return static_cast<int>(mAttributes.size()); }
    // Room for this many attributes in all, so that a scanned entity takes no
    // more memory than its attributes need.
    void ReserveAttrs(int count);
    int GetAttrPosition(const std::string& name);
    std::string GetAttrNameAtPosition(int position) const;
    std::map<std::string, std::string> GetAttributes() const;
    std::map<std::string, int> GetAttrPositions() const;
    std::map<int, std::string> GetAttrNamesByPosition() const;
    std::map<std::string, int> GetAttrActivations() const;
    std::map<std::string, OrvQLNAttrValType> GetAttrValTypes() const;
    std::map<std::string, OrvQLNAttrEncoding> GetAttrEncodings() const;

    // Attribute access.
    std::string GetAttrVal(const std::string& name) const;
    std::string GetOptAttrVal(const std::string& name) const;
    // The value of an attribute the entity has, read as GetAttrVal reads it,
    // in one search where HasAttr and GetAttrVal take two; false when it
    // lacks the attribute. The view lives as long as the value is unchanged.
    bool FindAttrVal(const std::string& name, std::string_view* value) const;
    // A name a caller reads on many entities: its number in the name table
    // is looked up once, again only when the way names are normalized
    // changes or, for a name no attribute had, when names were added.
    class AttrKey
    {
    public:
        // Compares the name as given: g++ 12 wrongly finds the copy's short-string buffer unset.
        explicit AttrKey(std::string_view name) : mName(name), mIdName(name == "x-id") {}
        const std::string& Name() const { return mName; }

    private:
        friend class OrvQLNEntity;
        std::string mName;
        uint32_t mNumber = 0;
        uint32_t mNamesKnown = 0;
        int mQlnification = -1;
        bool mFound = false;
        // What a new record of the name needs, learnt with its number.
        bool mMatrix = false;
        bool mRelationEnd = false;
        bool mIdName = false;
    };
    // FindAttrVal by a key.
    bool FindAttrVal(AttrKey& key, std::string_view* value) const;
    // GetOptAttrVal by a key, without a copy: a loop over every entity of a
    // file asks for the name's number once.
    std::string_view GetOptAttrView(AttrKey& key) const;
    // FindAttrVal for several keys in one walk over the records (a relation
    // reads its whole matrix): found[i] tells whether keys[i] was there and
    // values[i] holds its value. False when attribute reads are traced: the
    // caller then asks FindAttrVal key by key, so that each read is traced.
    bool FindAttrVals(AttrKey* keys, size_t count, std::string_view* values, bool* found) const;
    std::string GetAttrValISO8859(const std::string& name) const;
    std::string GetAttrValUTF8(const std::string& name) const;
    std::string GetOptAttrValISO8859(const std::string& name) const;
    std::string GetOptAttrValUTF8(const std::string& name) const;
    void SetAttrVal(const std::string& name, const std::string& value, OrvQLNAttrEncoding encoding);
    // SetAttrVal by a key, for a caller that sets the same names on many
    // entities. A constant value outlives every entity (a literal, or a text
    // made once for the process) and is kept as a view instead of a copy.
    void SetAttrVal(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding, bool constant);
    void SetAttrValISO8859(const std::string& name, const std::string& value);
    // Stored and marked UTF-8, also over an attribute marked otherwise before.
    void SetAttrValUTF8(const std::string& name, const std::string& value);
    // The same by a key, for names set on every new entity.
    void SetAttrValUTF8(AttrKey& key, std::string_view value);
    // SetAttrValISO8859 by a key.
    void SetAttrValISO8859(AttrKey& key, std::string_view value);
    // Whether the attribute is the data of a note of feature data, whose
    // reading adds a line feed after every ">".
    bool IsFeatureDataNote(const std::string& name) const;
    void SetAttrValInt(const std::string& name, int value);
    void SetAttrValReal(const std::string& name, double value);
    void SetAttrValUnlessSpecial(const std::string& name, const std::string& value, OrvQLNAttrEncoding encoding);
    // Replaces every whole value equal to oldValue, except in "x-id", "Obid", "Class"
    // and the excluded names (an entry of PARTIAL_MATCH also excludes the names
    // it contains or that contain it).
    void ReplaceAttrVals(const std::string& oldValue, const std::string& newValue,
                         const std::map<std::string, int>& excluded);
    void ConcatAttrVal(const std::string& name, const std::string& text);
    void AppendAttrVal(const std::string& name, const std::string& value, int unique);
    // Appends one entry to a list whose positions pair with those of other
    // lists: an empty entry stays an entry. AppendAttrVal lets the next value
    // take the place of an empty one, which would shift every later entry.
    void AppendListEntry(const std::string& name, const std::string& value);
    void AppendMatrixAttrVal(const std::string& name, const std::string& cell);
    void EndMatrixRow(const std::string& name);
    void FinishMatrixAttrVal(const std::string& name);
    void SetActivationAttr(const std::string& name, int activation);
    void ActivateAttr(const std::string& name, int activation) { SetActivationAttr(name, activation); }
    void SetActivationAttrs(const std::map<std::string, string_match_type>& names, int activation);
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
    std::string GetKindAsStr() const;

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

    // Relation navigation. The unique searches take the first fitting relation
    // in file order; an INFO line names a second one that fits as well.
    int GetUniqueChildEntity(const OrvQLNEntityList& list, int category, const std::string& childClass,
                             OrvQLNEntity** relation, OrvQLNEntity** child);
    int GetUniqueFatherEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** father);
    int GetUniqueFatherRelEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** relation);
    OrvQLNEntity* GetRelChildEntity(const OrvQLNEntityList& list);
    OrvQLNEntity* GetRelFatherEntity(const OrvQLNEntityList& list);
    OrvQLNEntityList GetAllFatherOrChildRelEntities(const OrvQLNEntityList& list, int direction,
                                                    const std::string& relType);
    OrvQLNEntityList GetAllFatherOrChildEntities(const OrvQLNEntityList& list, int direction,
                                                 const std::string& relType);
    // The entity of the category (0: any) and type ("": any) that the comparator
    // matches; when several match, each further one is reported and the last wins.
    static OrvQLNEntity* GetEntityByAttrComparator(const OrvQLNEntityList& list, OrvComparator& comparator,
                                                   int category, const std::string& type);

    // Turns a relation into an assembly relation (keeping a shadow copy) and back.
    void MakeAssmRelEntity();
    void MakeGeoRelEntity();

    // Output switches.
    OrvQLNOutputActivation GetOutputActivation() const
    {
        return static_cast<OrvQLNOutputActivation>(mOutputActivation);
    }
    void SetOutputActivation(OrvQLNOutputActivation activation)
    {
        mOutputActivation = static_cast<uint32_t>(activation);
    }
    static void SetSerializationMode(int mode);
    static int GetSerializationMode();
    static std::string SerializationModeAsStr(int mode);

    // Inflation class and the 12.1 style.
    static void SetInflationClassAttrUsage(int usage);
    static int UsesInflationSourceClassAttr();
    static std::string GetInflationClassAttrName();
    void SetInflationClass(const std::string& className);
    std::string GetInflationClass();
    int Has121StyleClass();
    int HasOldStyleClass();
    int HasNoPre121RelClass();
    void MapTo121Style();
    void MapFrom121Style(const OrvQLNEntityList& list);

    // Writes the entity as one QLN element, followed by the blocks of its
    // matrix and list attributes; nothing when it is not written in the
    // current serialization mode. The entity itself is not changed.
    void Serialize(std::ostream& out) const;
    // The type and attribute names of records written by WriteRecord. The
    // names' normal form is looked up at the first record and again only when
    // the way names are normalized changes.
    class RecordLayout
    {
    public:
        RecordLayout(std::string type, std::vector<std::string> names);
        size_t Size() const { return mNames.size(); }

    private:
        friend class OrvQLNEntity;
        std::string mType;
        std::vector<std::string> mNames;
        int mQlnification = -1;
        // False when an entity would hold or treat one of the names otherwise.
        bool mPlain = false;
        // Names a relation entity treats otherwise.
        bool mNamesRelationEnds = false;
        std::vector<uint32_t> mIds;
        // "  Name=\"" per name, as the entity would write it.
        std::vector<std::string> mLeads;
    };
    // Writes the record that Serialize would write for a new entity of the
    // layout's type named by its own serial (as node and link records are)
    // holding the layout's names with these UTF-8 values (one per name, set
    // in that order), without making the entity; the serials it would take
    // are used up all the same. False, writing nothing, where that entity
    // would be written another way: traced entities, class checks, matrix,
    // id or repeated names.
    static bool WriteRecord(std::ostream& out, RecordLayout& layout, const std::string_view* values);
    int EffectivelySerialize() const;
    // 1 when no entity is registered under the id (with or without "ID").
    static int EffectivelySerializeById(const std::string& id);
    // Attribute values as they stand between the double quotes of a QLN file
    // and back: every "&" is escaped, newlines and tabs as character
    // references, so that what is read equals what was written.
    static std::string EscapeAttrValue(const std::string& value);
    static std::string UnescapeAttrValue(const std::string& text);
    // Block numbers of list and matrix blocks; the same key gives the same
    // number for the whole run.
    std::string GetListId(const std::string& name) const;
    std::string GetListItemId(const std::string& name, int item) const;
    std::string GetMatrixId() const;
    static std::string GetMatrixRowId(const std::string& matrixId, int row);

    // Debug view. Dump writes into the file log with an indentation, as INFO
    // lines into the log file without one; a non-empty pattern limits the
    // attributes.
    void Dump(const int* indentation, const std::string& attrPattern) const;
    static void DumpEntityList(const std::string& prefix, OrvQLNEntityList list);
    int Validate() const;

private:
    // A relation's end or class attribute; a warning naming what was asked
    // for on any other entity. Keyed: every relation is asked for its ends.
    std::string GetRelationAttr(AttrKey& attribute, const char* what) const;
    // GetAttrVal by a key.
    std::string GetAttrVal(AttrKey& key) const;
    // A value stored as UTF-8 and then marked with the encoding, also over
    // an attribute marked otherwise before.
    void SetAttrValMarked(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding);
    // GetAttrVal's answer and trace for an attribute the entity lacks.
    std::string MissingAttrVal(const std::string& name) const;
    // The entity at one end of a relation ("Right-r" or "Left-r"), with the
    // callers' abort and warning texts.
    OrvQLNEntity* GetRelEndEntity(const OrvQLNEntityList& list, const char* caller, AttrKey& attribute,
                                  const char* side);
    struct WorkingCopy
    {
    };
    OrvQLNEntity(const OrvQLNEntity& other, WorkingCopy);
    void CopyFrom(const OrvQLNEntity& other);
    void Unregister();
    // The id as given, with or without "ID"; a view (borrow) must outlive the entity.
    void SetIdText(std::string_view id, bool borrow, int updateXId);

    std::string AttrLine(const std::string& name, bool indented) const;
    void SerializeWorkingCopy(std::ostream& out, uint64_t serial);
    // Whether the entity is written as it stands, with no working copy.
    bool WritesUnchanged() const;
    // The entity's lines; serial names an entity without an id.
    void WriteEntity(std::ostream& out, uint64_t serial) const;
    // The class GetClass gives, without caching it or reporting a missing one.
    std::string ClassAsIs() const;
    static bool WriteInflationClassActive();
    void SerializeMatrix(std::ostream& out, const std::string& matrixId, const std::string& matrixName,
                         const std::string& matrixVal) const;
    void SerializeList(std::ostream& out, const std::string& name) const;
    void SerializeLists(std::ostream& out) const;
    void SetWriteInflationClass();
    void CheckClassForWriting() const;
    std::string CategoryLine() const;
    void Trace(const char* context, const std::string& text) const;
    void Warn(const std::string& text) const;
    bool ComputeAssyRel();
    bool ComputeFolderToFileRel();
    bool ComputeFileToVisuFileRel();
    bool ComputeKEMRel();
    bool ComputeExportCollection();
    // The relations a search walks, in order: the grid's or the list's.
    OrvQLNEntityList RelationScanList(const OrvQLNEntityList& list, bool children) const;
    // passOn: the list in which the relation's ends are looked up. The first
    // fitting relation in scan order is the answer; a second one is named.
    OrvQLNEntity* FindUniqueRelation(const OrvQLNEntityList& scanList, const OrvQLNEntityList& passOn, int category,
                                     const std::string& childClass, bool children);
    // The trace lines around an appended list element or matrix cell.
    void TraceAppendEntry(const char* context, const std::string& name, const std::string& value) const;
    void TraceAppendExit(const char* context, const std::string& name) const;
    void ReportAmbiguity(const char* what, int category, const OrvQLNEntity* first, const OrvQLNEntity* second) const;

    // A text held as a view or in a block of its own. A view points into
    // the text of the scanned file or the file's blocks, which the file keeps
    // while it owns the entity, or to a constant; a copy always owns its
    // text, so that it may outlive the file.
    class Text
    {
    public:
        Text() = default;
        Text(const Text& other) { Assign(other.View()); }
        Text(Text&& other) noexcept;
        Text& operator=(const Text& other);
        Text& operator=(Text&& other) noexcept;
        ~Text() { Release(); }
        void Assign(std::string_view text);
        // The text must outlive the value. Inline: the scanner borrows
        // nearly every value it reads.
        void Borrow(std::string_view text)
        {
            if (text.size() > static_cast<size_t>(INT32_MAX))
            {
                Assign(text);
                return;
            }
            Release();
            mData = text.empty() ? nullptr : text.data();
            mSize = static_cast<uint32_t>(text.size());
            mOwned = 0;
        }
        std::string_view View() const { return std::string_view(mData, mSize); }
        std::string Str() const { return std::string(mData, mSize); }

    private:
        void Release()
        {
            if (mOwned != 0)
                delete[] mData;
            mData = nullptr;
            mSize = 0;
            mOwned = 0;
        }
        const char* mData = nullptr;
        // Twelve bytes in all: a record adds its fields in the rest of the word.
        uint32_t mSize : 31 = 0;
        uint32_t mOwned : 1 = 0;
    };
    // One record per attribute in the order they came (the position): its
    // value and, in the room the text leaves, the normalized name as a
    // number of a process-wide name table and its switches. Sixteen bytes,
    // so that the records of a scanned entity take little more than a line.
    struct Attribute : Text
    {
        uint32_t name : 24 = 0;
        uint32_t valType : 2 = ORV_QLN_ATTR_VAL_PLAIN;
        uint32_t encoding : 2 = ORV_QLN_ATTR_ENCODING_UTF8;
        uint32_t active : 1 = 1;
        // The activation is neither 0 nor 1: its value is kept in the rare
        // extras, "active" says only whether the attribute is written.
        uint32_t otherActivation : 1 = 0;
    };
    // The records of one entity: one block, which a scanned entity takes
    // from its file's arena and leaves for the heap only when it grows.
    class AttrList
    {
    public:
        AttrList() = default;
        AttrList(const AttrList&) = delete;
        // A copy owns its block and its texts.
        AttrList& operator=(const AttrList& other);
        ~AttrList();
        size_t size() const { return mSize; }
        Attribute* data() { return mData; }
        const Attribute* data() const { return mData; }
        Attribute* begin() { return mData; }
        Attribute* end() { return mData + mSize; }
        const Attribute* begin() const { return mData; }
        const Attribute* end() const { return mData + mSize; }
        Attribute& operator[](size_t index) { return mData[index]; }
        const Attribute& operator[](size_t index) const { return mData[index]; }
        Attribute& back() { return mData[mSize - 1]; }
        // Room for this many records, from the arena when one is given.
        void reserve(size_t count, OrvQLNArena* arena = nullptr);
        void push_back(Attribute&& attribute);
        // A new empty record at the end. Inline: a scan makes millions.
        Attribute& emplace_back()
        {
            if (mSize == mCapacity)
                Grow();
            Attribute* made = new (mData + mSize) Attribute();
            ++mSize;
            return *made;
        }

    private:
        void Clear();
        // A full block of the arena moves to the heap, doubling as a vector does.
        void Grow();
        Attribute* mData = nullptr;
        uint32_t mSize = 0;
        uint32_t mCapacity : 31 = 0;
        uint32_t mInArena : 1 = 0;
    };

    // An entity scanned into its file's arena, its records there too.
    OrvQLNEntity(const std::string& type, OrvQLNEntitySource source, int attrCount, OrvQLNArena* arena);

    // Type and class names are few: each entity holds the number of the one
    // copy of its name in a process-wide table.
    static constexpr uint32_t kNoTypeName = UINT32_MAX;
    uint32_t mType = kNoTypeName;
    uint32_t mClassCache = kNoTypeName;
    const std::string& TypeName() const;
    // GetClass without a copy: the one copy of the name in the table.
    const std::string& ClassName();
    [[no_unique_address]] Text mId;
    // The entity's place in the entity grid (kNoGridSlot: none), held in the
    // room the id's text leaves.
    static constexpr uint32_t kNoGridSlot = UINT32_MAX;
    uint32_t mGridSlot = kNoGridSlot;
    AttrList mAttributes;
    static const std::string& AttrName(const Attribute& attribute);
    // The activation as it was set: 0, 1 or another value.
    int ActivationOf(const Attribute& attribute) const;
    // The records ordered by name, for walks whose order shows.
    std::vector<const Attribute*> AttrsByName() const;
    const Attribute* FindAttrById(uint32_t id) const;
    const Attribute* FindAttr(const std::string& normalized) const;
    Attribute* FindAttr(const std::string& normalized);
    // The same by a name as callers give it, normalized only at its first use.
    const Attribute* FindRawAttr(const std::string& name) const;
    const Attribute* FindKeyedAttr(AttrKey& key) const;
    // Brings the key's name number up to date; false for a name no attribute had.
    static bool RefreshKey(AttrKey& key, int qlnification, uint32_t namesKnown);
    // The debug line of an attribute read, when reads are traced.
    void TraceAttrAccess(const char* context, const std::string& name) const;
    Attribute* FindRawAttr(const std::string& name);
    // What few entities need, made on first use.
    struct Extras
    {
        // The answers of the unique child, father and father-relation
        // lookups by category: an entity is asked for a category or two, so
        // a short list serves where a map per lookup cost a node each.
        struct RelationAnswer
        {
            OrvQLNEntity* entity = nullptr;
            OrvQLNEntity* relation = nullptr;
            int category = 0;
            uint8_t lookup = 0;
            uint8_t code = 0;
        };
        std::vector<RelationAnswer> relationAnswers;
        // Registrations past the first (see mRegKey).
        std::vector<uint32_t> moreRegistrations;
        // What fewer still need: the relation lookups give extras to tens
        // of thousands of entities, so these cost them only a pointer.
        struct Rare
        {
            // Value types set for names that are no attribute (yet).
            std::map<std::string, OrvQLNAttrValType> looseValTypes;
            // Activations other than 0 and 1, by attribute position.
            std::map<size_t, int> otherActivations;
            std::set<OrvQLNSerializationMode> shadowSerializationModes;
            std::unique_ptr<OrvQLNEntity> shadowCopy;
        };
        std::unique_ptr<Rare> rare;
    };
    std::unique_ptr<Extras> mExtras;
    Extras& GetExtras();
    Extras::Rare& GetRareExtras();
    // Null when none were made.
    const Extras::Rare* RareExtras() const { return mExtras != nullptr ? mExtras->rare.get() : nullptr; }
    Extras::Rare* RareExtras() { return mExtras != nullptr ? mExtras->rare.get() : nullptr; }
    enum RelationLookup : uint8_t
    {
        kUniqueChild,
        kUniqueFather,
        kUniqueFatherRel
    };
    // The answer kept for the lookup and category, or null; asking makes no extras.
    const Extras::RelationAnswer* FindRelationAnswer(RelationLookup lookup, int category) const;
    void KeepRelationAnswer(RelationLookup lookup, int category, OrvQLNEntity* entity, OrvQLNEntity* relation,
                            int code);
    // Registry keys this entity holds, so that a deleted entity is never
    // handed out: the first here (an entity seldom has more), the others in
    // the extras.
    uint32_t mRegKey = UINT32_MAX;
    // The id's number in the id table, taken when the id is set or first asked for.
    uint32_t mIdNumber = UINT32_MAX;
    uint32_t GetIdNumber();
    static void Register(uint32_t key, OrvQLNEntity* entity);
    void ClearRegistrations();
    // The process-wide records (qln/OrvQLNEntityRegistry.h) and the number of
    // entities alive.
    friend class OrvQLNTestState;
    static OrvQLNEntityRegistry& RegistryOf();
    static OrvQLNEntityTypeNames& TypeNamesOf();
    static size_t LiveEntities();
    // Numbers the entity for its address text.
    uint32_t mSerial = 0;
    // Small members in one word at the end, so that an entity carries no
    // padding; the caches of the relation tests hold -1 until first asked.
    uint32_t mDebugLevel : 2 = 0;
    uint32_t mSource : 4 = ORV_QLN_SOURCE_UNDETERMINED;
    uint32_t mOutputActivation : 4 = ORV_QLN_OUTPUT_EVERYWHERE;
    uint32_t mIsMaster : 1 = 0;
    uint32_t mIsVersion : 1 = 0;
    uint32_t mIsFolder : 1 = 0;
    uint32_t mIsFile : 1 = 0;
    uint32_t mIsNode : 1 = 0;
    uint32_t mIsRelation : 1 = 0;
    int32_t mAssyRelCache : 2 = -1;
    int32_t mMasterToVersionCache : 2 = -1;
    int32_t mVersionToFolderCache : 2 = -1;
    int32_t mFolderToFileCache : 2 = -1;
    int32_t mFileToVisuFileCache : 2 = -1;
    int32_t mKEMRelCache : 2 = -1;
    int32_t mExportCollectionCache : 2 = -1;
    // Owned by the run's QLN file, whose blocks outlive it: a new value is
    // copied there instead of into a block of its own (see KeptText).
    uint32_t mTextsInFile : 1 = 0;

    // A relation's end ("Left-r", "Right-r", its classes) without a copy,
    // by the name's number the caller took once from GivenAttrNameNumber
    // (false there: no attribute ever had the name): false when the entity is
    // no relation, lacks it, or attribute reads are traced, and the caller
    // takes the accessor's answer instead.
    bool RelationEndView(bool named, uint32_t number, std::string_view* value) const;
    static bool GivenAttrNameNumber(std::string_view name, uint32_t* number);

    // Whether traces, attribute-access dumps or validation may show every
    // attribute of the entity (the scanner then stores each of them).
    bool ShowsAllAttributes() const;

    // A value set, or with borrow a value of a scanned entity taken as a view
    // of the file's text: the scanner alone, for the entities its file owns.
    void StoreAttrVal(std::string_view name, std::string_view value, OrvQLNAttrEncoding encoding, bool borrow);
    // The number of an attribute name as a caller gives it (made for a name
    // no attribute had yet), and StoreAttrVal with that number known: the
    // scanner meets the same few names again and again.
    static uint32_t AttrNameNumber(std::string_view name);
    static constexpr uint32_t kUnnumbered = UINT32_MAX;
    void StoreNumberedAttrVal(uint32_t number, std::string_view name, std::string_view value,
                              OrvQLNAttrEncoding encoding, bool borrow);
    // What a new record of an attribute name needs, learnt once by the
    // scanner for each name it meets and kept while names are normalized the
    // same way.
    struct ScannedName
    {
        uint32_t number = 0;
        // Written "x-id": the value is the entity's id as well.
        bool id = false;
        bool matrix = false;
        bool relationEnd = false;
    };
    static ScannedName ScannedNameOf(std::string_view name);
    // A copy of a value in the blocks of the file that owns the entity
    // (mTextsInFile): tens of thousands of entities the run adds each set
    // a few dozen short values, which took a heap block apiece.
    static std::string_view KeptText(std::string_view value);
    // StoreNumberedAttrVal for a UTF-8 value of the file's text kept as a
    // view: the scanner stores every attribute of every entity this way.
    // fresh: the scanner knows that no record has the name yet, so none is
    // looked for (a relation's twenty names cost twenty walks otherwise).
    void StoreScannedAttrVal(const ScannedName& facts, std::string_view name, std::string_view value, bool fresh);

    friend class OrvQLNEntityGrid;
    friend class OrvQLNFile;
};
