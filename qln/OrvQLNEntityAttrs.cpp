/*
 * Keeps an entity's attributes as a flat list of records in the order they were first set, each
 * carrying the number of its name in a name table shared by all entities. Reads turn a given name
 * into that number and scan the records for it; an AttrKey remembers the number between calls.
 * Writes by name end in StoreNumberedAttrVal, while the keyed SetAttrVal and StoreScannedAttrVal
 * are shorter routes that must keep the same effects. Facts few attributes need, such as unusual
 * activations or types of names without a record, sit in side tables made on first use. A changed
 * relation end moves a registry-wide generation counter on.
 */
#include "qln/OrvQLNEntity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvBufferedStreamWriter.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvNoCaseString.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "qln/OrvQLNArena.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNEntityTables.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNEntityTables;

// ---- Attribute store -------------------------------------------------------

std::string OrvQLNEntity::NormalizeAttrName(const std::string& name)
{
    // The id name is the one name that never passes through Qlnify, so it reads the same under
    // each qlnification.
    if (std::string_view(name) == "x-id")
        return name;
    return Qlnify(name);
}

int OrvQLNEntity::HasAttr(const std::string& name) const
{
    // Tells presence only: a deactivated attribute still has its record and counts as there.
    return FindRawAttr(name) != nullptr ? 1 : 0;
}

// Gives 0 both for a missing attribute and for a deactivated one; HasAttr tells the two apart.
int OrvQLNEntity::IsAttrActive(const std::string& name) const
{
    const Attribute* attribute = FindRawAttr(name);
    return attribute == nullptr ? 0 : ActivationOf(*attribute);
}

// The record itself has room only for 0 or 1. Another activation is kept in the rare table under
// the record's position, with otherActivation as the flag that it is there: after
// SetActivationAttr(name, 5), active is 1, otherActivation is 1 and the table gives 5. The
// argument must be an element of mAttributes, not a copy, because the position is worked out from
// its address.
int OrvQLNEntity::ActivationOf(const Attribute& attribute) const
{
    if (attribute.otherActivation == 0)
        return attribute.active;
    const Extras::Rare* rare = RareExtras();
    if (rare == nullptr)
        return attribute.active;
    const auto found = rare->otherActivations.find(static_cast<size_t>(&attribute - mAttributes.data()));
    return found != rare->otherActivations.end() ? found->second : attribute.active;
}

int OrvQLNEntity::GetAttrPosition(const std::string& name)
{
    // Stays -1 when the name has no record; the caller then gets -1 back after a warning and a
    // dump, so the result needs a check before it is used as an index.
    int position = -1;
    if (const Attribute* attribute = FindRawAttr(name))
        position = static_cast<int>(attribute - mAttributes.data());
    if (position >= 0 && position < GetAttrCount())
        return position;
    Warn("Invalid attribute position " + std::to_string(position) + " for qln attribute " + name + " within entity " +
         GetPrefixedId());
    Dump(nullptr, "");
    return position;
}

// A position out of range, negative ones included, gives a readable marker text and not an empty
// string, so emptiness is no test for failure.
std::string OrvQLNEntity::GetAttrNameAtPosition(int position) const
{
    if (position >= 0 && position < GetAttrCount())
    {
        return AttrName(mAttributes[static_cast<size_t>(position)]);
    }
    Warn("Try to access non-existing attribute ## >" + std::to_string(position) + "< within qln entity " +
         GetPrefixedId());
    return "<unknown attrname for position " + std::to_string(position) + " within qln entity " + GetPrefixedId() + ">";
}

const std::string& OrvQLNEntity::AttrName(const Attribute& attribute)
{
    return Names().names[attribute.name];
}

// The pointers lead into mAttributes and go stale as soon as a new attribute makes the vector
// grow.
std::vector<const OrvQLNEntity::Attribute*> OrvQLNEntity::AttrsByName() const
{
    std::vector<const Attribute*> result;
    result.reserve(mAttributes.size());
    for (const Attribute& attribute : mAttributes)
        result.push_back(&attribute);
    // Sorted by the text of the names, since the numbers say nothing about alphabetical order.
    std::sort(result.begin(), result.end(),
              [](const Attribute* left, const Attribute* right) { return AttrName(*left) < AttrName(*right); });
    return result;
}

// A plain scan comparing numbers, no strings. If two records ever carried the same number, the
// first would answer.
const OrvQLNEntity::Attribute* OrvQLNEntity::FindAttrById(uint32_t id) const
{
    for (const Attribute& attribute : mAttributes)
    {
        if (attribute.name == id)
            return &attribute;
    }
    return nullptr;
}

// Expects a name already in the form NormalizeAttrName gives; FindRawAttr is the one for names as
// callers write them. A name without a number is answered with nullptr and no scan.
const OrvQLNEntity::Attribute* OrvQLNEntity::FindAttr(const std::string& normalized) const
{
    uint32_t id = 0;
    return FindName(normalized, &id) ? FindAttrById(id) : nullptr;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindRawAttr(const std::string& name) const
{
    uint32_t id = 0;
    return FindGivenName(name, &id) ? FindAttrById(id) : nullptr;
}

// Looks the name up again in two cases: the qlnification has changed, so the same given name may
// stand for another number, or the name was not found and the name table has grown since. A key
// that missed with 120 names known is answered false at once while there are still 120, and is
// looked up again at 121.
bool OrvQLNEntity::RefreshKey(AttrKey& key, int qlnification, uint32_t namesKnown)
{
    // A number once found stands for good: names keep their numbers.
    if (key.mQlnification != qlnification || (!key.mFound && key.mNamesKnown != namesKnown))
    {
        key.mFound = FindGivenName(key.mName, &key.mNumber);
        key.mQlnification = qlnification;
        key.mNamesKnown = namesKnown;
        if (key.mFound)
        {
            // Both facts depend on the normalized name alone, so they are worked out together with
            // the number and hold as long as it does. They mean nothing while mFound is false.
            const std::string& normalized = Names().names[key.mNumber];
            key.mMatrix = IsMatrixAttrName(normalized);
            key.mRelationEnd = IsRelationEnd(normalized);
        }
    }
    return key.mFound;
}

const OrvQLNEntity::Attribute* OrvQLNEntity::FindKeyedAttr(AttrKey& key) const
{
    const bool named = RefreshKey(key, OrvQLNTypeUtils::GetQlnification(), static_cast<uint32_t>(Names().names.size()));
    return named ? FindAttrById(key.mNumber) : nullptr;
}

// Answers many keys in one pass over the records. False means that nothing was looked up and both
// output arrays are untouched: with access tracing on, the caller has to ask key by key through
// FindAttrVal, which writes the trace lines. True only says that the pass was made; found tells
// which keys have a value.
bool OrvQLNEntity::FindAttrVals(AttrKey* keys, size_t count, std::string_view* values, bool* found) const
{
    if (Registry().attrAccessTrace > 0)
        return false;
    // The keys' numbers lie close together (a file names its matrix cells
    // one after the other): a table over their span gives each record's key
    // in one step. Keys spread wider, or repeated, are matched one by one.
    constexpr uint32_t kSpan = 64;
    const int qlnification = OrvQLNTypeUtils::GetQlnification();
    const auto namesKnown = static_cast<uint32_t>(Names().names.size());
    // The bounds start crossed, and the first key with a number uncrosses them, since one number n
    // gives n to n. Bounds still crossed after the loop therefore mean that no key has a number
    // and there is nothing to scan for.
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        found[i] = false;
        values[i] = {};
        if (!RefreshKey(keys[i], qlnification, namesKnown))
            continue;
        lowest = std::min(lowest, keys[i].mNumber);
        highest = std::max(highest, keys[i].mNumber);
    }
    if (lowest > highest)
        return true;
    uint8_t slot[kSpan];
    // Numbers 200 to 263 differ by 63 and fit the 64 slots; 200 to 264 do not. The key count stays
    // below 255 because a slot holds a key's index in one byte and 255 marks an empty slot.
    bool table = highest - lowest < kSpan && count < UINT8_MAX;
    if (table)
    {
        std::fill(std::begin(slot), std::end(slot), UINT8_MAX);
        for (size_t i = 0; i < count && table; ++i)
        {
            if (!keys[i].mFound)
                continue;
            uint8_t& entry = slot[keys[i].mNumber - lowest];
            // A slot already taken means two keys share a number. One slot can name only one of
            // them, so the table is given up, the loop ends and the one-by-one match below serves
            // both.
            table = entry == UINT8_MAX;
            entry = static_cast<uint8_t>(i);
        }
    }
    for (const Attribute& attribute : mAttributes)
    {
        const uint32_t name = attribute.name;
        // Must come before the subtraction below: it keeps name - lowest from wrapping round and,
        // with the table in use, inside its 64 slots.
        if (name < lowest || name > highest)
            continue;
        if (table)
        {
            const uint8_t i = slot[name - lowest];
            // The first record of a name answers, as FindAttrVal's does.
            if (i != UINT8_MAX && !found[i])
            {
                found[i] = true;
                values[i] = attribute.View();
            }
            continue;
        }
        // No break after a hit, because repeated keys must all get their value from the same
        // record.
        for (size_t i = 0; i < count; ++i)
        {
            if (keys[i].mFound && !found[i] && keys[i].mNumber == name)
            {
                found[i] = true;
                values[i] = attribute.View();
            }
        }
    }
    return true;
}

OrvQLNEntity::Attribute* OrvQLNEntity::FindRawAttr(const std::string& name)
{
    // The search lives in the const overload alone; casting the result back is sound because this
    // entity is not const here.
    return const_cast<Attribute*>(static_cast<const OrvQLNEntity*>(this)->FindRawAttr(name));
}

OrvQLNEntity::Attribute* OrvQLNEntity::FindAttr(const std::string& normalized)
{
    return const_cast<Attribute*>(static_cast<const OrvQLNEntity*>(this)->FindAttr(normalized));
}

void OrvQLNEntity::ReserveAttrs(int count)
{
    // A negative count turned into size_t would be a huge number and make reserve throw, so zero
    // and negative counts are ignored.
    if (count > 0)
        mAttributes.reserve(static_cast<size_t>(count));
}

const OrvQLNEntity* OrvQLNEntity::GetShadowCopy() const
{
    const Extras::Rare* rare = RareExtras();
    return rare != nullptr ? rare->shadowCopy.get() : nullptr;
}

// For writers only: it creates the extras on first use. Readers test for null and fall back to a
// default, so that merely asking does not allocate for an entity without extras.
OrvQLNEntity::Extras& OrvQLNEntity::GetExtras()
{
    if (mExtras == nullptr)
        mExtras = std::make_unique<Extras>();
    return *mExtras;
}

OrvQLNEntity::Extras::Rare& OrvQLNEntity::GetRareExtras()
{
    Extras& extras = GetExtras();
    if (extras.rare == nullptr)
        extras.rare = std::make_unique<Extras::Rare>();
    return *extras.rare;
}

// The answers form a short list searched by the pair of lookup and category. nullptr means that
// none has been kept for the pair, so the caller has to work it out.
const OrvQLNEntity::Extras::RelationAnswer* OrvQLNEntity::FindRelationAnswer(RelationLookup lookup, int category) const
{
    if (mExtras == nullptr)
        return nullptr;
    for (const Extras::RelationAnswer& answer : mExtras->relationAnswers)
        if (answer.lookup == lookup && answer.category == category)
            return &answer;
    return nullptr;
}

// Keeps one answer for each pair of lookup and category: a second call for the same pair
// overwrites the first, so the list grows only with new pairs. The code is stored in one byte and
// must lie between 0 and 255; 256 would come back as 0.
void OrvQLNEntity::KeepRelationAnswer(RelationLookup lookup, int category, OrvQLNEntity* entity, OrvQLNEntity* relation,
                                      int code)
{
    std::vector<Extras::RelationAnswer>& answers = GetExtras().relationAnswers;
    for (Extras::RelationAnswer& answer : answers)
    {
        if (answer.lookup == lookup && answer.category == category)
        {
            answer.entity = entity;
            answer.relation = relation;
            answer.code = static_cast<uint8_t>(code);
            return;
        }
    }
    answers.push_back({entity, relation, category, lookup, static_cast<uint8_t>(code)});
}

void OrvQLNEntity::AddShadowSerializationMode(OrvQLNSerializationMode mode)
{
    GetRareExtras().shadowSerializationModes.insert(mode);
}

const std::set<OrvQLNSerializationMode>& OrvQLNEntity::GetShadowSerializationModes() const
{
    // One shared empty set, so that a reference can be returned for an entity without rare extras
    // and none have to be made for it.
    static const std::set<OrvQLNSerializationMode> none;
    const Extras::Rare* rare = RareExtras();
    return rare != nullptr ? rare->shadowSerializationModes : none;
}

// A copy sorted by name, independent of the records. ReplaceAttrVals and SetActivationAttrs walk
// over such a copy while they change the entity.
std::map<std::string, std::string> OrvQLNEntity::GetAttributes() const
{
    std::map<std::string, std::string> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), attribute.Str());
    return result;
}

std::map<std::string, int> OrvQLNEntity::GetAttrPositions() const
{
    std::map<std::string, int> result;
    for (size_t position = 0; position < mAttributes.size(); ++position)
        result.emplace(AttrName(mAttributes[position]), static_cast<int>(position));
    return result;
}

std::map<int, std::string> OrvQLNEntity::GetAttrNamesByPosition() const
{
    std::map<int, std::string> result;
    // Positions rise from 0, so each entry belongs at the end and the hint spares the search for
    // its place.
    for (size_t position = 0; position < mAttributes.size(); ++position)
        result.emplace_hint(result.end(), static_cast<int>(position), AttrName(mAttributes[position]));
    return result;
}

std::map<std::string, int> OrvQLNEntity::GetAttrActivations() const
{
    std::map<std::string, int> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), ActivationOf(attribute));
    return result;
}

std::map<std::string, OrvQLNAttrValType> OrvQLNEntity::GetAttrValTypes() const
{
    std::map<std::string, OrvQLNAttrValType> result;
    // Starts with the types set for names that have no record, then lets the records put in their
    // own. The result can therefore hold names that GetAttributes does not.
    if (const Extras::Rare* rare = RareExtras())
        result = rare->looseValTypes;
    for (const Attribute& attribute : mAttributes)
        result[AttrName(attribute)] = static_cast<OrvQLNAttrValType>(attribute.valType);
    return result;
}

std::map<std::string, OrvQLNAttrEncoding> OrvQLNEntity::GetAttrEncodings() const
{
    std::map<std::string, OrvQLNAttrEncoding> result;
    for (const Attribute& attribute : mAttributes)
        result.emplace(AttrName(attribute), static_cast<OrvQLNAttrEncoding>(attribute.encoding));
    return result;
}

// The first kind that fits wins, so an entity flagged both as relation and as file is reported as
// a relation. An empty result means no special kind; TraceAttrAccess then shows the type name
// instead.
std::string OrvQLNEntity::GetKindAsStr() const
{
    if (mIsRelation != 0)
        return "<relation>";
    if (mIsMaster != 0)
        return "<master>";
    if (mIsVersion != 0)
        return "<version>";
    if (mIsFolder != 0)
        return "<folder>";
    if (mIsFile != 0)
        return "<file>";
    const std::string type = TypeName();
    if (type == Qlnify("I4sccol") || type == Qlnify("j0DspOrd") || type == Qlnify("I4secol"))
        return "<export collection>";
    if (IsJ0Note() != 0)
        return "<j0Note>";
    return "";
}

// ---- Attribute access ------------------------------------------------------

void OrvQLNEntity::TraceAttrAccess(const char* context, const std::string& name) const
{
    // Tested first, so that an ordinary read does not pay for building the kind text below.
    if (Registry().attrAccessTrace <= 0)
        return;
    std::string kind = GetKindAsStr();
    if (kind.empty())
        kind = TypeName();
    else if (kind == "<file>")
        kind = "<file " + TypeName() + ">";
    OrvQuorel::DebugOutput(context, "accessing attribute [" + kind + "][" + name + "]");
}

// Hands out a view of the record's own text without a copy, so it should not be held across a
// change to this entity's attributes. On false, value is left as it was.
bool OrvQLNEntity::FindAttrVal(const std::string& name, std::string_view* value) const
{
    const Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
        return false;
    // Traced as the GetAttrVal it stands for, which only ran once the
    // attribute was known to be there.
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", name);
    *value = attribute->View();
    return true;
}

bool OrvQLNEntity::FindAttrVal(AttrKey& key, std::string_view* value) const
{
    const Attribute* attribute = FindKeyedAttr(key);
    if (attribute == nullptr)
        return false;
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", key.mName);
    *value = attribute->View();
    return true;
}

// A missing attribute and an empty one both give an empty view; FindAttrVal tells them apart. The
// access is traced before the lookup, so a missing attribute leaves a trace line here, which it
// does not in FindAttrVal.
std::string_view OrvQLNEntity::GetOptAttrView(AttrKey& key) const
{
    TraceAttrAccess("OrvQLNEntity::GetOptAttrVal", key.mName);
    const Attribute* attribute = FindKeyedAttr(key);
    return attribute == nullptr ? std::string_view() : attribute->View();
}

std::string OrvQLNEntity::GetAttrVal(AttrKey& key) const
{
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", key.Name());
    if (const Attribute* attribute = FindKeyedAttr(key))
        return attribute->Str();
    return MissingAttrVal(key.Name());
}

// A missing attribute gives the marker text of MissingAttrVal, not an empty string. Where the
// attribute may be absent, test HasAttr first or use GetOptAttrVal.
std::string OrvQLNEntity::GetAttrVal(const std::string& name) const
{
    TraceAttrAccess("OrvQLNEntity::GetAttrVal", name);
    if (const Attribute* attribute = FindRawAttr(name))
        return attribute->Str();
    return MissingAttrVal(name);
}

// The text returned looks like any other value to the code that receives it: passed on to
// SetAttrVal, it would be stored as real content. This is why the matrix methods and MoveAttrVal
// ask HasAttr before they read.
std::string OrvQLNEntity::MissingAttrVal(const std::string& name) const
{
    Trace("OrvQLNEntity::GetAttrVal",
          "[DBGWARNING] Try to access non-existing attribute >" + name + "< within qln entity " + GetPrefixedId());
    return "<" + OrvProcessorInfo::GetInstance()->GetProductName(0) + ": unknown attrval for attr [" + name +
           "] within qln entity " + GetPrefixedId() + ">";
}

std::string OrvQLNEntity::GetOptAttrVal(const std::string& name) const
{
    TraceAttrAccess("OrvQLNEntity::GetOptAttrVal", name);
    const Attribute* attribute = FindRawAttr(name);
    return attribute == nullptr ? std::string() : attribute->Str();
}

// Converts only text marked as UTF-8; text under any other mark comes back unchanged. For a
// missing attribute GetAttrEncoding gives the undefined mark, so the marker text passes through as
// it is.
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
    // Returning here also keeps an optional read quiet: GetAttrEncoding below would warn about an
    // attribute that does not exist.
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
    // Not borrowed, since the caller's string may be gone before the entity is.
    StoreAttrVal(name, value, encoding, false);
}

// With constant set, the record points at the caller's characters without copying them, so they
// must outlive the record. The short path below has to leave the entity in the same state as
// StoreNumberedAttrVal would; a change to one belongs in the other as well.
void OrvQLNEntity::SetAttrVal(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding, bool constant)
{
    // A name no attribute had yet is numbered on the way, as by name.
    const bool named = RefreshKey(key, OrvQLNTypeUtils::GetQlnification(), static_cast<uint32_t>(Names().names.size()));
    // These cases need the full path: a name without a number has to be given one, a debug level
    // asks for trace lines, the id also sets the entity's id text, and an undefined encoding is
    // warned about and replaced.
    if (!named || mDebugLevel != 0 || key.mIdName || encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
    {
        StoreNumberedAttrVal(named ? key.mNumber : kUnnumbered, key.mName, value, encoding, constant);
        return;
    }
    // StoreNumberedAttrVal with what the key knows of the name: the entities
    // the program makes set a few dozen names each this way.
    Attribute* found = nullptr;
    for (Attribute& attribute : mAttributes)
    {
        if (attribute.name == key.mNumber)
        {
            found = &attribute;
            break;
        }
    }
    if (found == nullptr)
    {
        // From here the kept copy stands in for the caller's text, so the record can point at it
        // as at a constant. A value longer than INT32_MAX characters is not kept this way and goes
        // to Assign.
        if (!constant && mTextsInFile != 0 && value.size() <= static_cast<size_t>(INT32_MAX))
        {
            value = KeptText(value);
            constant = true;
        }
        Attribute& attribute = mAttributes.emplace_back();
        if (constant)
            attribute.Borrow(value);
        else
            attribute.Assign(value);
        attribute.name = key.mNumber;
        attribute.valType = key.mMatrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
        attribute.encoding = encoding;
        // A type set earlier for the name alone is dropped, not taken over: the new record has its
        // type from the name. Code that wants another type, such as a list, has to set it after
        // the value.
        if (Extras::Rare* rare = RareExtras())
            rare->looseValTypes.erase(Names().names[key.mNumber]);
    }
    else if (found->View() != value)
    {
        // Only the text is replaced. The record keeps its type and its old encoding mark, and the
        // encoding passed in has no effect; SetAttrEncoding is what changes the mark.
        if (constant)
            found->Borrow(value);
        else
            found->Assign(value);
    }
    else
    {
        return;
    }
    // Reached only when a record was added or its text really changed; setting an end to the value
    // it already has returns above and leaves the counter alone.
    if (mIsRelation != 0 && key.mRelationEnd)
        ++Registry().generation;
}

void OrvQLNEntity::StoreAttrVal(std::string_view name, std::string_view value, OrvQLNAttrEncoding encoding, bool borrow)
{
    StoreNumberedAttrVal(kUnnumbered, name, value, encoding, borrow);
}

// Tries the name as given first and normalizes it only when it is new. Numbering a new name makes
// the name table grow, which is the sign for keys that missed before to look again.
uint32_t OrvQLNEntity::AttrNameNumber(std::string_view name)
{
    uint32_t number = 0;
    if (FindGivenName(name, &number))
        return number;
    return InternName(NormalizeAttrName(std::string(name)));
}

// The full path for one value, with tracing. nameId may be kUnnumbered, in which case the name is
// looked up or numbered here. With borrow set, the characters behind value must outlive the
// record.
void OrvQLNEntity::StoreNumberedAttrVal(uint32_t nameId, std::string_view name, std::string_view value,
                                        OrvQLNAttrEncoding encoding, bool borrow)
{
    const char* context = "OrvQLNEntity::SetAttrVal";
    if (mDebugLevel >= 1)
    {
        Trace(context, " (" +
                           OrvStringTools::FillUp(GetAddressAsStr() + ").[" + std::string(name) + "]", 30, false, ' ') +
                           " := >" + std::string(value) + "<");
    }
    if (encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
    {
        Warn("Called OrvQLNEntity::SetAttrVal with undefined encoding, switching to default encoding");
        encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    }
    // The name's number finds the record, or names the new one.
    if (nameId == kUnnumbered)
        nameId = AttrNameNumber(name);
    Attribute* found = nullptr;
    for (Attribute& attribute : mAttributes)
    {
        if (attribute.name == nameId)
        {
            found = &attribute;
            break;
        }
    }
    const bool id = name == "x-id";
    // A new record (or the id, which the record shares) keeps its value in
    // the file's blocks; a value set again takes a block of its own, so that
    // a value grown step by step leaves no trail of copies there.
    if (!borrow && mTextsInFile != 0 && (found == nullptr || id) && value.size() <= static_cast<size_t>(INT32_MAX))
    {
        value = KeptText(value);
        borrow = true;
    }
    // Keeps the entity's own id text in step with its x-id record. It comes after the step above,
    // so that both use the same kept text and the id is not stored twice.
    if (id)
        SetIdText(value, borrow, 0);
    const std::string& normalized = Names().names[nameId];
    if (mDebugLevel >= 2)
        Trace(context, "intAttrName = " + normalized);
    const char* action = "re-setting";
    bool changed = false;
    if (found == nullptr)
    {
        action = "setting new";
        const bool matrix = IsMatrixAttrName(normalized);
        if (matrix && mDebugLevel >= 2)
            Trace(context, "intAttrName = " + normalized + " is a matrix attr");
        // Made in place: no record is moved or released on the way.
        Attribute& attribute = mAttributes.emplace_back();
        if (borrow)
            attribute.Borrow(value);
        else
            attribute.Assign(value);
        attribute.name = nameId;
        attribute.valType = matrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
        attribute.encoding = encoding;
        // Lets the trace line below work out the position of a new record in the same way as that
        // of an old one.
        found = &attribute;
        if (Extras::Rare* rare = RareExtras())
            rare->looseValTypes.erase(normalized);
        changed = true;
    }
    else if (found->View() != value)
    {
        if (borrow)
            found->Borrow(value);
        else
            found->Assign(value);
        changed = true;
    }
    if (changed)
    {
        if (mIsRelation != 0 && IsRelationEnd(normalized))
            ++Registry().generation;
        if (mDebugLevel >= 2)
        {
            Trace(context, std::string("Effectively ") + action + " " + normalized + "[" + GetPrefixedId() + "] = >" +
                               std::string(value) + "< [position = " + std::to_string(found - mAttributes.data()) +
                               "]");
        }
    }
    if (mDebugLevel >= 2)
    {
        Trace(context, "Exiting for (" + GetAddressAsStr() + ").[" + std::string(name) + "]");
        Dump(nullptr, "");
    }
}

// Gathers what storing needs to know about a name, so that a name met again and again is examined
// once. Unlike an AttrKey, the result does not notice a change of qlnification and has to be
// fetched again after one.
OrvQLNEntity::ScannedName OrvQLNEntity::ScannedNameOf(std::string_view name)
{
    ScannedName facts;
    facts.number = AttrNameNumber(name);
    facts.id = name == "x-id";
    const std::string& normalized = Names().names[facts.number];
    facts.matrix = IsMatrixAttrName(normalized);
    facts.relationEnd = IsRelationEnd(normalized);
    return facts;
}

// The value is borrowed without a copy, so its characters must outlive the record. Pass fresh only
// when the entity surely lacks the name: the scan is then skipped, and a name already there would
// get a second record that lookups by name never reach.
void OrvQLNEntity::StoreScannedAttrVal(const ScannedName& facts, std::string_view name, std::string_view value,
                                       bool fresh)
{
    // Traced entities take the full path, which writes the trace lines.
    if (mDebugLevel != 0)
    {
        StoreNumberedAttrVal(facts.number, name, value, ORV_QLN_ATTR_ENCODING_UTF8, true);
        return;
    }
    if (facts.id)
        SetIdText(value, true, 0);
    if (!fresh)
    {
        for (Attribute& attribute : mAttributes)
        {
            if (attribute.name != facts.number)
                continue;
            // An equal value changes nothing: the record goes on pointing at its earlier text,
            // which must therefore stay alive too.
            if (attribute.View() != value)
            {
                attribute.Borrow(value);
                if (mIsRelation != 0 && facts.relationEnd)
                    ++Registry().generation;
            }
            // Leaves whether or not the text changed, since going on would add a second record for
            // the name.
            return;
        }
    }
    Attribute& attribute = mAttributes.emplace_back();
    attribute.Borrow(value);
    attribute.name = facts.number;
    attribute.valType = facts.matrix ? ORV_QLN_ATTR_VAL_MATRIX : ORV_QLN_ATTR_VAL_PLAIN;
    attribute.encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    if (Extras::Rare* rare = RareExtras())
        rare->looseValTypes.erase(Names().names[facts.number]);
    // An end set for the first time counts as a change, just as a new text for an old one does.
    if (mIsRelation != 0 && facts.relationEnd)
        ++Registry().generation;
}

void OrvQLNEntity::SetAttrValISO8859(const std::string& name, const std::string& value)
{
    SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
    // A separate step because SetAttrVal ignores the encoding when the attribute already exists.
    // The text is not converted: the caller hands over ISO 8859 characters, and this only marks
    // them as such.
    SetAttrEncoding(name, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void OrvQLNEntity::SetAttrValUTF8(const std::string& name, const std::string& value)
{
    SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
    // Needed although UTF-8 was passed above: an attribute last set by SetAttrValISO8859 would
    // otherwise keep its old mark on the new text.
    SetAttrEncoding(name, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValUTF8(AttrKey& key, std::string_view value)
{
    SetAttrValMarked(key, value, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValISO8859(AttrKey& key, std::string_view value)
{
    SetAttrValMarked(key, value, ORV_QLN_ATTR_ENCODING_ISO8859);
}

void OrvQLNEntity::SetAttrValMarked(AttrKey& key, std::string_view value, OrvQLNAttrEncoding encoding)
{
    SetAttrVal(key, value, ORV_QLN_ATTR_ENCODING_UTF8, false);
    // Looked up afresh after the store. A name that had no number before has been numbered by now,
    // and the grown name table makes the key search again and find it.
    const Attribute* attribute = FindKeyedAttr(key);
    if (attribute == nullptr)
    {
        Warn("Trying to SetAttrEncoding for non-existing attribute " + key.Name() + " from entity " + GetPrefixedId());
        return;
    }
    const_cast<Attribute*>(attribute)->encoding = encoding;
}

void OrvQLNEntity::SetAttrValInt(const std::string& name, int value)
{
    SetAttrVal(name, std::to_string(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValReal(const std::string& name, double value)
{
    SetAttrVal(name, OrvSystemTools::Ftoa(value), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetAttrValUnlessSpecial(const std::string& name, const std::string& value,
                                           OrvQLNAttrEncoding encoding)
{
    // A special attribute is left out without a warning, and a value it already has stays as it
    // is.
    if (OrvQLNRunModes::OmitSpecialAttr(name.c_str(), this) == 0)
        SetAttrVal(name, value, encoding);
}

// Replaces values that equal oldValue as a whole; a value that merely contains it is left alone.
void OrvQLNEntity::ReplaceAttrVals(const std::string& oldValue, const std::string& newValue,
                                   const std::map<std::string, int>& excluded)
{
    const std::map<std::string, std::string> values = GetAttributes();
    for (const auto& [name, value] : values)
    {
        // These three are never rewritten, even if their value equals oldValue and excluded does
        // not list them.
        if (name == "x-id" || name == "Obid" || name == "Class")
            continue;
        // An exact name in excluded is skipped whatever its match type. A PARTIAL_MATCH entry
        // works in both directions: "Name" skips an attribute "NickName", which contains it, and
        // also one called "Na", which it contains. An empty partial entry is contained in each
        // name and so skips them all.
        bool skip = excluded.count(name) != 0;
        for (auto entry = excluded.begin(); !skip && entry != excluded.end(); ++entry)
        {
            skip = entry->second == PARTIAL_MATCH &&
                   (name.find(entry->first) != std::string::npos || entry->first.find(name) != std::string::npos);
        }
        if (skip || value != oldValue)
            continue;
        if (mDebugLevel >= 1)
        {
            Trace("OrvQLNEntity::ReplaceAttrVals",
                  " (" + OrvStringTools::FillUp(GetAddressAsStr() + ").[" + oldValue + "] = >" + newValue + "<", 30,
                                                false, ' '));
        }
        SetAttrVal(name, newValue, ORV_QLN_ATTR_ENCODING_UTF8);
    }
}

void OrvQLNEntity::ConcatAttrVal(const std::string& name, const std::string& text)
{
    // A missing attribute counts as empty here, so the text alone becomes its first value.
    SetAttrVal(name, GetOptAttrVal(name) + text, ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::TraceAppendEntry(const char* context, const std::string& name, const std::string& value) const
{
    // Level 1 writes a line and level 2 also dumps the entity, here in its state before the
    // append.
    if (mDebugLevel >= 1)
    {
        Trace(context, " (" + OrvStringTools::FillUp(GetAddressAsStr() + ").[" + name + "]", 30, false, ' ') + " := >" +
                           value + "<");
    }
    if (mDebugLevel >= 2)
        Dump(nullptr, "");
}

void OrvQLNEntity::TraceAppendExit(const char* context, const std::string& name) const
{
    if (mDebugLevel >= 1)
        Trace(context, "Exiting for (" + GetAddressAsStr() + ").[" + name + "]");
    if (mDebugLevel >= 2)
        Dump(nullptr, "");
}

// Joins entries with "||": "a" followed by "b" gives "a||b". An empty current value is replaced
// and not extended, so an empty first entry is not kept; AppendListEntry does keep it.
void OrvQLNEntity::AppendAttrVal(const std::string& name, const std::string& value, int unique)
{
    const char* context = "OrvQLNEntity::AppendAttrVal";
    TraceAppendEntry(context, name, value);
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
            // Compares whole entries, so "a" is not taken as present in "ab||c". Looking there for
            // "c": the entry from 0 to 2 is "ab", the search goes on at 4, finds no further
            // separator and compares the rest, "c". After a trailing "||" the start equals the
            // length, which compare still accepts, and the last entry is empty.
            while (!present)
            {
                const size_t end = current.find("||", start);
                present =
                    current.compare(start, end == std::string::npos ? std::string::npos : end - start, value) == 0;
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
        }
        if (!present)
            SetAttrVal(normalized, current + "||" + value, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    // Has to follow the store, because a new record takes its type from its name and would drop a
    // list type set before.
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_LIST);
    TraceAppendExit(context, name);
}

// Tests for the attribute and not for its text, so empty entries count: "" followed by "x" gives
// "||x", where AppendAttrVal would give "x".
void OrvQLNEntity::AppendListEntry(const std::string& name, const std::string& value)
{
    const std::string normalized = NormalizeAttrName(name);
    // A list that exists holds at least one entry, empty or not.
    if (HasAttr(normalized) != 0)
        SetAttrVal(normalized, GetOptAttrVal(normalized) + "||" + value, ORV_QLN_ATTR_ENCODING_UTF8);
    else
        SetAttrVal(normalized, value, ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_LIST);
}

// A new matrix starts from an empty value, not from the missing-value marker.
void OrvQLNEntity::AppendMatrixAttrVal(const std::string& name, const std::string& cell)
{
    const char* context = "OrvQLNEntity::AppendMatrixAttrVal";
    TraceAppendEntry(context, name, cell);
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = HasAttr(normalized) != 0 ? GetAttrVal(normalized) : std::string();
    // Counts the cells since the last EndMatrixRow and decides whether a tab goes in front. Cells
    // a and b, a row end and cell c give "a", "a\tb", "a\tb\n" and "a\tb\nc". The counter belongs
    // to the registry and not to this matrix, so a row has to be ended before cells are added to
    // another one.
    int& counter = Registry().matrixCellCounter;
    SetAttrVal(normalized, counter != 0 ? current + "\t" + cell : current + cell, ORV_QLN_ATTR_ENCODING_UTF8);
    ++counter;
    SetAttrValType(normalized, ORV_QLN_ATTR_VAL_MATRIX);
    TraceAppendExit(context, name);
}

void OrvQLNEntity::EndMatrixRow(const std::string& name)
{
    const std::string normalized = NormalizeAttrName(name);
    const std::string current = HasAttr(normalized) != 0 ? GetAttrVal(normalized) : std::string();
    SetAttrVal(normalized, current + "\n", ORV_QLN_ATTR_ENCODING_UTF8);
    // Without this the next row would begin with a tab.
    Registry().matrixCellCounter = 0;
}

// Meant for after the last EndMatrixRow. The attribute must exist: for a missing one GetAttrVal
// gives its marker text, which would be stored as the value.
void OrvQLNEntity::FinishMatrixAttrVal(const std::string& name)
{
    SetAttrVal(name, OrvStringTools::Trim(GetAttrVal(name), "\n", 0), ORV_QLN_ATTR_ENCODING_UTF8);
}

void OrvQLNEntity::SetActivationAttr(const std::string& name, int activation)
{
    const char* context = "OrvQLNEntity::SetActivationAttr";
    if (mDebugLevel >= 1)
    {
        Trace(context, "enter with attrName = " + name);
        Dump(nullptr, "");
    }
    Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
    {
        Warn("Trying to de/activate non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    // Stored as given: only 0 keeps the attribute from being written.
    attribute->active = activation != 0 ? 1 : 0;
    // The rare table knows the record by its position alone, so code that removes or reorders
    // records would have to move these entries as well.
    const size_t position = static_cast<size_t>(attribute - mAttributes.data());
    if (activation == 0 || activation == 1)
    {
        // The flag says that the table has an entry and so exists already; without the test each
        // plain activation would create the rare extras just to erase nothing.
        if (attribute->otherActivation != 0)
            GetRareExtras().otherActivations.erase(position);
        attribute->otherActivation = 0;
    }
    else
    {
        attribute->otherActivation = 1;
        GetRareExtras().otherActivations[position] = activation;
    }
    if (mDebugLevel >= 1)
    {
        Trace(context, "exiting");
        Dump(nullptr, "");
    }
}

void OrvQLNEntity::SetActivationAttrs(const std::map<std::string, string_match_type>& names, int activation)
{
    // Only the names are used. Taking them from a copy keeps the loop independent of the records
    // that ActivateAttr works on.
    const std::map<std::string, std::string> values = GetAttributes();
    for (const auto& entry : values)
    {
        if (OrvStringTools::ListContains(names, entry.first) != 0)
            ActivateAttr(entry.first, activation);
    }
}

// The record's own type comes first; the loose types are asked only for a name without a record.
// An unknown name is plain, without the warning that GetAttrEncoding gives.
OrvQLNAttrValType OrvQLNEntity::GetAttrValType(const std::string& name) const
{
    if (const Attribute* attribute = FindRawAttr(name))
        return static_cast<OrvQLNAttrValType>(attribute->valType);
    const Extras::Rare* rare = RareExtras();
    if (rare == nullptr)
        return ORV_QLN_ATTR_VAL_PLAIN;
    const std::string normalized = NormalizeAttrName(name);
    auto loose = rare->looseValTypes.find(normalized);
    return loose == rare->looseValTypes.end() ? ORV_QLN_ATTR_VAL_PLAIN : loose->second;
}

// A name without a record gets its type noted on the side, but storing a value under that name
// later erases the note. To make a type last, set the value first.
void OrvQLNEntity::SetAttrValType(const std::string& name, OrvQLNAttrValType type)
{
    const std::string normalized = NormalizeAttrName(name);
    if (Attribute* attribute = FindAttr(normalized))
        attribute->valType = type;
    else
        GetRareExtras().looseValTypes[normalized] = type;
}

OrvQLNAttrEncoding OrvQLNEntity::GetAttrEncoding(const std::string& name) const
{
    if (const Attribute* attribute = FindRawAttr(name))
        return static_cast<OrvQLNAttrEncoding>(attribute->encoding);
    Warn("Unknown attribute encoding for qln attribute " + name + " within entity " + GetPrefixedId());
    return ORV_QLN_ATTR_ENCODING_UNDEFINED;
}

void OrvQLNEntity::SetAttrEncoding(const std::string& name, OrvQLNAttrEncoding encoding)
{
    Attribute* attribute = FindRawAttr(name);
    if (attribute == nullptr)
    {
        Warn("Trying to SetAttrEncoding for non-existing attribute " + name + " from entity " + GetPrefixedId());
        return;
    }
    // Changes the mark only; the stored text is not converted.
    attribute->encoding = encoding;
}

// Attributes of the other entity overwrite those of the same name here, while Class and x-id stay
// this entity's own. Going by name means that newly added records follow in alphabetical order,
// whatever their order in the other entity.
void OrvQLNEntity::MergeAttributes(const OrvQLNEntity* other)
{
    if (other == nullptr)
        return;
    for (const Attribute* attribute : other->AttrsByName())
    {
        const std::string& name = AttrName(*attribute);
        const std::string value = attribute->Str();
        if (name == "Class" || name == "x-id")
            continue;
        OrvQuorel::DebugOutput("OrvQLNEntity::MergeAttributes", "Merging attr(" + name + ") = >" + value + "<");
        CopyAttr(other, name);
    }
}

void OrvQLNEntity::CopyAttr(const OrvQLNEntity* other, const std::string& name)
{
    if (other == nullptr)
        return;
    // The value goes first: SetAttrEncoding needs the record to exist, and a type set before it
    // would be lost when the record is made. The encoding given here is provisional, as the next
    // line puts in the one of the source. The activation is not copied.
    SetAttrVal(name, other->GetAttrVal(name), ORV_QLN_ATTR_ENCODING_UTF8);
    SetAttrEncoding(name, other->GetAttrEncoding(name));
    SetAttrValType(name, other->GetAttrValType(name));
}

void OrvQLNEntity::MoveAttrVal(const std::string& source, const std::string& target)
{
    // Moving an attribute onto itself would end with its only record deactivated, and a missing
    // source would store the marker text in the target.
    if (source == target || HasAttr(source) == 0)
        return;
    SetAttrVal(target, GetAttrVal(source), ORV_QLN_ATTR_ENCODING_UTF8);
    // The source record is not removed, so the positions of the other attributes stay as they are.
    ActivateAttr(source, 0);
}
