/*
 * Reads and sets the two ends of relation entities and finds, from an entity, its father and child
 * relations and the entities behind them. A search takes its candidates from RelationScanList,
 * which asks the entity grid or, with the grid off, an index of the caller's list.
 * FindUniqueRelation or GetAllFatherOrChildRelEntities then filters them, and the id at the other
 * end is resolved to an entity. The category tests used as filters keep their answers in the
 * entity and, where the type alone decides, per type as well. A relation whose type changes must
 * therefore drop its kept answers, as the last two methods do.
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

namespace
{

bool InList(const char* const* names, size_t count, const std::string& name)
{
    // The comparison is exact, case included, so a class name in another spelling is in no list.
    for (size_t i = 0; i < count; ++i)
    {
        if (name == names[i])
            return true;
    }
    return false;
}

// The three class lists share no name, so a file passes at most one of IsAssemblyFile, IsPartFile
// and IsDrawingFile. A class entered in a second list would make both tests answer 1.
const char* const kAssemblyFileClasses[] = {"j0NXAsm", "j0CdiAss", "j0CatPrd", "j0JTAsm"};
// The CATIA part class in fourth place: a CATIA part is a part file, and the
// product class already counts as an assembly.
const char* const kPartFileClasses[] = {"j0NXPrt", "JT", "j0Cdi3D", "j0CatPrt"};
const char* const kDrawingFileClasses[] = {"j0NXDrw", "j0Cdi2D", "j0CatDrw", "TIFF"};

// For trace lines on answers taken from the cache, where the relation or the entity may be null
// and GetPrefixedId cannot be called on it.
std::string IdOrNone(const OrvQLNEntity* entity)
{
    return entity != nullptr ? entity->GetPrefixedId() : "<none>";
}

// A relation or collection test of the type, computed once while the type
// tables stay as they are. An answer whose finding wrote a line (a warning,
// a trace) or changed the tables is not kept: asked again, it does so again.
template <typename Compute> bool TypeTestAnswer(uint32_t type, OrvQLNEntityTypeTests::Test test, Compute compute)
{
    // UINT32_MAX stands for a type without a number. It must not reach the vector: as an index it
    // would ask for a table of over four thousand million entries, so the answer is computed each
    // time instead.
    if (type == UINT32_MAX)
        return compute();
    std::vector<OrvQLNEntityTypeTests>& tests = GetTypeNames().typeTests;
    if (type >= tests.size())
        tests.resize(static_cast<size_t>(type) + 1);
    const uint64_t generation = OrvQLNTypeUtils::GetGeneration();
    OrvQLNEntityTypeTests& entry = tests[type];
    // A new entry starts with all answers at 0, which would read as a kept "no". Its generation
    // starts at UINT64_MAX, though, which differs from the tables' count, so the first question
    // passes through here and sets the answers to -1 before any is read. Later, a table change
    // empties all answers of the type at once.
    if (entry.generation != generation)
    {
        entry.generation = generation;
        entry.answers.fill(-1);
    }
    if (entry.answers[test] >= 0)
        return entry.answers[test] != 0;
    // Taken before compute runs, so that a line logged by the test shows as a difference
    // afterwards.
    const int lines = OrvLogContext::GetLineCount();
    const bool answer = compute();
    // The entry is looked up again by its number instead of through the reference from above: if
    // compute led to a resize of the vector, that reference would dangle. The generation is
    // compared with the one from before the test, so an answer found while the tables were
    // changing is returned but not stored.
    if (OrvQLNTypeUtils::GetGeneration() == generation && OrvLogContext::GetLineCount() == lines)
        GetTypeNames().typeTests[type].answers[test] = answer ? 1 : 0;
    return answer;
}

} // namespace

// ---- Relation ends and file names ------------------------------------------

namespace
{

// The names of a relation's ends and their classes, looked up once for all relations.
OrvQLNEntity::AttrKey& LeftIdKey()
{
    // Made at the first call and not at program start, so it does not depend on the order in which
    // the source files' static objects are set up. The same holds for the three keys below.
    static OrvQLNEntity::AttrKey key("Left-r");
    return key;
}

OrvQLNEntity::AttrKey& RightIdKey()
{
    static OrvQLNEntity::AttrKey key("Right-r");
    return key;
}

OrvQLNEntity::AttrKey& LeftClassKey()
{
    static OrvQLNEntity::AttrKey key("Class1");
    return key;
}

OrvQLNEntity::AttrKey& RightClassKey()
{
    static OrvQLNEntity::AttrKey key("Class2");
    return key;
}

// Whether a relation end names the entity of the given key (its id in upper
// case). Asked of every relation in a walk: compared in place, with no upper
// case copy made of each end.
bool EndIsKey(std::string_view end, const std::string& key)
{
    // The sizes are compared first because compare reads key.size() characters from both sides: a
    // shorter end would be read past its last character, and a longer one would match on its
    // beginning alone. With the key "AB12", the end "ab12" fits, while "ab1" and "ab123" are
    // turned down by their length.
    return end.size() == key.size() && OrvNoCaseTraits::compare(end.data(), key.data(), key.size()) == 0;
}

} // namespace

// What the four getters of ends and classes share. For an entity that is no relation the result is
// an empty text and a warning in which the word in what names the value asked for; nothing is
// thrown or aborted.
std::string OrvQLNEntity::GetRelationAttr(AttrKey& attribute, const char* what) const
{
    if (mIsRelation != 0)
        return GetAttrVal(attribute);
    Warn(std::string("Accessing ") + what + " for a non relation type entity, id = " + GetPrefixedId());
    return "";
}

// Reads an end by the number of its attribute name, without copying the text. On false, *value is
// left as it was, so the caller must not read it. The view owns no text and must not be kept
// beyond a change of the attribute.
bool OrvQLNEntity::RelationEndView(bool named, uint32_t number, std::string_view* value) const
{
    // With attrAccessTrace above 0 even a present end is refused, so a caller needs a second way
    // to read it and cannot take false to mean that the end is missing.
    if (mIsRelation == 0 || Registry().attrAccessTrace > 0)
        return false;
    const Attribute* attribute = named ? FindAttrById(number) : nullptr;
    if (attribute == nullptr)
        return false;
    *value = attribute->View();
    return true;
}

// Gives the pair that RelationEndView takes as named and number. The number counts only when the
// result is true, which is why RelationEndView checks named before it searches by number.
bool OrvQLNEntity::GivenAttrNameNumber(std::string_view name, uint32_t* number)
{
    return FindGivenName(name, number);
}

std::string OrvQLNEntity::GetLeftId() const
{
    return GetRelationAttr(LeftIdKey(), "leftId");
}

std::string OrvQLNEntity::GetRightId() const
{
    return GetRelationAttr(RightIdKey(), "rightId");
}

std::string OrvQLNEntity::GetLeftClass() const
{
    return GetRelationAttr(LeftClassKey(), "leftClass");
}

std::string OrvQLNEntity::GetRightClass() const
{
    return GetRelationAttr(RightClassKey(), "rightClass");
}

// Only a relation takes the value; on another entity the call warns and changes nothing. The other
// three setters of ends and classes keep to the same rule.
void OrvQLNEntity::SetLeftId(const std::string& id)
{
    if (mIsRelation != 0)
        SetAttrValUTF8("Left-r", id);
    else
        Warn("Accessing leftId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightId(const std::string& id)
{
    if (mIsRelation != 0)
        SetAttrValUTF8("Right-r", id);
    else
        Warn("Accessing rightId for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetLeftClass(const std::string& className)
{
    // Stored under the name that GetRegisteredTypeName gives for the class, so GetLeftClass can
    // return another spelling than the one passed in. The ids, in contrast, are handed on as they
    // come.
    if (mIsRelation != 0)
        SetAttrValUTF8(LeftClassKey(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing leftClass for a non relation type entity, id = " + GetPrefixedId());
}

void OrvQLNEntity::SetRightClass(const std::string& className)
{
    if (mIsRelation != 0)
        SetAttrValUTF8(RightClassKey(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
    else
        Warn("Accessing rightClass for a non relation type entity, id = " + GetPrefixedId());
}

// For an entity that is no file the result is a placeholder text, not an empty one, so a caller
// cannot detect the misuse by testing for empty. GetOrigFileName behaves the same way with its own
// placeholder.
std::string OrvQLNEntity::GetWorkFileName() const
{
    if (mIsFile != 0)
        return GetAttrVal("Workingrelativepath");
    Warn("Called GetWorkFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity work file name>";
}

std::string OrvQLNEntity::GetOrigFileName() const
{
    if (mIsFile != 0)
        return GetAttrVal("J0originalfilename");
    Warn("Called GetOrigFileName() for the non-filetype entity " + GetPrefixedId());
    return "<unknown entity orig file name>";
}

// ---- Categories and class tests --------------------------------------------

int OrvQLNEntity::HasNodeCategory(int category) const
{
    // ORV_QLN_CAT_UNDEF fits every entity, which lets searches pass it to mean any category.
    // ORV_QLN_CAT_NODE_OTHER asks IsNode alone and does not first rule out the more special kinds
    // above it. After each Abort a 0 is returned, so that an entity does not fit should the call
    // come back.
    switch (category)
    {
    case ORV_QLN_CAT_UNDEF: return 1;
    case ORV_QLN_CAT_NODE_MASTER: return IsMaster();
    case ORV_QLN_CAT_NODE_VERSION: return IsVersion();
    case ORV_QLN_CAT_NODE_FOLDER: return IsFolder();
    case ORV_QLN_CAT_NODE_FILE: return IsFile();
    case ORV_QLN_CAT_NODE_CATALOG:
        OrvQuorel::Abort("OrvQLNEntity::HasNodeCategory is NYI for cat = " + OrvQLNTypeUtils::GetCategoryName(category),
                         1);
        return 0;
    case ORV_QLN_CAT_NODE_OTHER: return IsNode();
    default: break;
    }
    OrvQuorel::Abort("OrvQLNEntity::HasNodeCategory - called with unknown value cat = " + std::to_string(category) +
                         "/" + OrvQLNTypeUtils::GetCategoryName(category),
                     1);
    return 0;
}

// Only the master to version and version to folder categories use the list, because they depend on
// what kind of entity stands at an end. The other relation categories are told from the relation
// itself, by its type, its class or its relation flag.
int OrvQLNEntity::HasRelCategory(int category, const OrvQLNEntityList& list)
{
    switch (category)
    {
    case ORV_QLN_CAT_UNDEF: return 1;
    case ORV_QLN_CAT_REL_ASSY: return IsAssyRel();
    case ORV_QLN_CAT_REL_MASTER_TO_VERSION: return IsMasterToVersionRelEntity(list);
    case ORV_QLN_CAT_REL_VERSION_TO_FILE: return IsVersionToFileRel();
    case ORV_QLN_CAT_REL_VERSION_TO_FOLDER: return IsVersionToFolderRelEntity(list);
    case ORV_QLN_CAT_REL_FOLDER_TO_FILE: return IsFolderToFileRel();
    case ORV_QLN_CAT_REL_FILE_TO_VISUFILE: return IsFileToVisuFileRel();
    case ORV_QLN_CAT_REL_KEM: return IsKEMRel();
    case ORV_QLN_CAT_REL_OTHER: return IsRelation();
    default: break;
    }
    OrvQuorel::Abort("OrvQLNEntity::HasRelCategory - called with unknown value cat = " + std::to_string(category) +
                         "/" + OrvQLNTypeUtils::GetCategoryName(category),
                     1);
    return 0;
}

// Only the left end decides: the relation counts as master to version when the entity there is a
// master, and the right end is not looked at. Once found, the answer is kept in the entity and
// returned whatever list a later call passes.
int OrvQLNEntity::IsMasterToVersionRelEntity(const OrvQLNEntityList& list)
{
    if (mMasterToVersionCache != -1)
        return mMasterToVersionCache;
    OrvQLNEntity* left = GetEntityByPrefixedId(list, GetLeftId());
    if (left == nullptr)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::IsMasterToVersionRelEntity",
                               "[DBGWARNING] Cannot get left entity for relation entity " + GetPrefixedId() +
                                   " , return FALSE");
        // The cache stays at -1 here, so a left entity that is missing now can still be found by a
        // later call. Storing 0 would make the miss permanent.
        return 0;
    }
    mMasterToVersionCache = left->IsMaster();
    return mMasterToVersionCache;
}

// The counterpart that looks at the right end: the relation fits when the entity there is a
// folder, whatever stands on the left. As above, a missing end gives 0 for this call only.
int OrvQLNEntity::IsVersionToFolderRelEntity(const OrvQLNEntityList& list)
{
    if (mVersionToFolderCache != -1)
        return mVersionToFolderCache;
    OrvQLNEntity* right = GetEntityByPrefixedId(list, GetRightId());
    if (right == nullptr)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::IsVersionToFolderRelEntity",
                               "[DBGWARNING] Cannot get right entity for relation entity " + GetPrefixedId() +
                                   " , return FALSE");
        return 0;
    }
    mVersionToFolderCache = right->IsFolder();
    return mVersionToFolderCache;
}

bool OrvQLNEntity::ComputeAssyRel()
{
    // The type is first turned into its registered name, a step that the other type tests here do
    // without.
    return OrvQLNTypeUtils::IsAssemblyRelType(OrvQLNTypeUtils::GetRegisteredTypeName(TypeName())) != 0;
}

bool OrvQLNEntity::ComputeFolderToFileRel()
{
    return TypeName() == Qlnify("j2Attach");
}

bool OrvQLNEntity::ComputeFileToVisuFileRel()
{
    return OrvQLNTypeUtils::IsItmToVisRelType(TypeName()) != 0;
}

bool OrvQLNEntity::ComputeKEMRel()
{
    return OrvQLNTypeUtils::IsKEMRelType(TypeName()) != 0;
}

bool OrvQLNEntity::ComputeExportCollection()
{
    return TypeName() == Qlnify("I4sccol") || TypeName() == Qlnify("j0DspOrd") || TypeName() == Qlnify("I4secol");
}

int OrvQLNEntity::IsVersionToFileRel()
{
    // Decided by the class name and not by the type. The per-type answers of TypeTestAnswer would
    // not fit here, since entities of one type may differ in class.
    return ClassName() == "j2PbiDti" ? 1 : 0;
}

int OrvQLNEntity::IsFolderToFileRel()
{
    // Two stages of keeping: the entity's own field answers first, and only at -1 is the shared
    // answer of the type asked for. An entity thus goes through TypeTestAnswer once, until its
    // field is set back to -1. The field is filled even when TypeTestAnswer chose not to keep the
    // answer for the type. The four tests below work alike.
    if (mFolderToFileCache == -1)
        mFolderToFileCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kFolderToFileRel, [this] { return ComputeFolderToFileRel(); })
                ? 1
                : 0;
    return mFolderToFileCache;
}

int OrvQLNEntity::IsFileToVisuFileRel()
{
    if (mFileToVisuFileCache == -1)
        mFileToVisuFileCache = TypeTestAnswer(mType, OrvQLNEntityTypeTests::kFileToVisuFileRel,
                                              [this] { return ComputeFileToVisuFileRel(); })
                                   ? 1
                                   : 0;
    return mFileToVisuFileCache;
}

int OrvQLNEntity::IsKEMRel()
{
    if (mKEMRelCache == -1)
        mKEMRelCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kKEMRel, [this] { return ComputeKEMRel(); }) ? 1 : 0;
    return mKEMRelCache;
}

int OrvQLNEntity::IsAssyRel()
{
    if (mAssyRelCache == -1)
        mAssyRelCache =
            TypeTestAnswer(mType, OrvQLNEntityTypeTests::kAssyRel, [this] { return ComputeAssyRel(); }) ? 1 : 0;
    return mAssyRelCache;
}

int OrvQLNEntity::IsExportCollection()
{
    if (mExportCollectionCache == -1)
        mExportCollectionCache = TypeTestAnswer(mType, OrvQLNEntityTypeTests::kExportCollection,
                                                [this] { return ComputeExportCollection(); })
                                     ? 1
                                     : 0;
    return mExportCollectionCache;
}

int OrvQLNEntity::IsAsmNodeEntity() const
{
    // The name is compared as it stands, without Qlnify, unlike the type names in the Compute
    // methods above. The next two tests do the same.
    return std::string_view(TypeName()) == "Internal_entity_type_asmnode" ? 1 : 0;
}

int OrvQLNEntity::IsAsmLinkEntity() const
{
    return std::string_view(TypeName()) == "Internal_entity_type_asmlink" ? 1 : 0;
}

int OrvQLNEntity::IsJ0Note() const
{
    return std::string_view(TypeName()) == "J0note" ? 1 : 0;
}

int OrvQLNEntity::IsAssemblyFile()
{
    return InList(kAssemblyFileClasses, std::size(kAssemblyFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsPartFile()
{
    return InList(kPartFileClasses, std::size(kPartFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsDrawingFile()
{
    return InList(kDrawingFileClasses, std::size(kDrawingFileClasses), GetClass()) ? 1 : 0;
}

int OrvQLNEntity::IsFolderStyleEntity()
{
    // A relation is judged by its class first; one that fails this test still falls through to the
    // folder flag below.
    if (mIsRelation != 0 && OrvQLNTypeUtils::IsFolderRelType(GetClass()) != 0)
        return 1;
    return mIsFolder != 0 ? 1 : 0;
}

std::string OrvQLNEntity::GetSourceAsStr() const
{
    switch (mSource)
    {
    case ORV_QLN_SOURCE_UNDETERMINED: return "<unknown source>";
    case ORV_QLN_SOURCE_INFILE: return "<from infile>";
    case ORV_QLN_SOURCE_INTERNAL: return "<internal>";
    case ORV_QLN_SOURCE_SPECIAL: return "<special>";
    }
    // Reached when mSource holds none of the four values above, which is why this text differs
    // from the one for an undetermined source.
    return "<unset source>";
}

// ---- Relation navigation ---------------------------------------------------

OrvQLNEntityList OrvQLNEntity::RelationScanList(const OrvQLNEntityList& list, bool children) const
{
    // With the grid on, the list is not looked at: the result covers the relations known to the
    // grid, even if the caller passed a shorter list.
    if (UsesEntityGrid() != 0)
    {
        OrvQLNEntityGrid* grid = OrvQLNEntityGrid::GetInstance();
        return children ? grid->GetChildRelations(this) : grid->GetFatherRelations(this);
    }
    // The relations of the list whose end names this entity, in list order:
    // the same ones a walk of the whole list would stop at.
    const ListIndex& index = IndexOf(list);
    const auto& byEnd = children ? index.childRelations : index.fatherRelations;
    OrvQLNEntityList result;
    auto found = byEnd.find(Key(GetPrefixedId()));
    if (found != byEnd.end())
    {
        // The index holds positions and not pointers, so they are right only for the very list it
        // was made from. IndexOf must therefore be asked with the same list that is read here.
        for (size_t position : found->second)
            result.push_back(list[position]);
    }
    return result;
}

// Returns the first relation in scanList that names this entity at the near end and fits the
// category, or null. passOn is the list handed to the tests that must look up an entity at an end;
// it may differ from scanList. childClass narrows the search only for children, and "<undef>"
// there means any class.
OrvQLNEntity* OrvQLNEntity::FindUniqueRelation(const OrvQLNEntityList& scanList, const OrvQLNEntityList& passOn,
                                               int category, const std::string& childClass, bool children)
{
    const char* context = children ? "OrvQLNEntity::GetUniqueChildEntity" : "OrvQLNEntity::GetUniqueFatherEntity";
    const std::string own = Key(GetPrefixedId());
    OrvQLNEntity* first = nullptr;
    for (OrvQLNEntity* element : scanList)
    {
        if (element == nullptr || element->IsRelation() == 0)
            continue;
        // This cheap comparison comes before the category test, which may look up entities and
        // write log lines for relations that do not belong to this entity at all.
        if (!EndIsKey(element->GetOptAttrView(children ? LeftIdKey() : RightIdKey()), own))
            continue;
        bool fits = element->HasRelCategory(category, passOn) != 0;
        if (fits && children && childClass != "<undef>")
        {
            OrvQLNEntity* child = element->GetRelChildEntity(passOn);
            // A relation whose child cannot be found does not fit once a class is asked for, as
            // there is nothing to compare the class with.
            fits = child != nullptr && child->GetClass() == childClass;
        }
        if (!fits)
        {
            if (mDebugLevel != 0)
            {
                Trace(context,
                      std::string(children ? "Found a matching child rel >" : "Found a matching father rel >") +
                          element->GetPrefixedId() + "< for >" + GetPrefixedId() + "<, but the type >" +
                          element->GetType() + "< does not match the input category >" +
                          OrvQLNTypeUtils::GetCategoryName(category) + "<");
            }
            continue;
        }
        if (first == nullptr)
        {
            first = element;
            continue;
        }
        // A second fitting relation: the first in file order stays the
        // answer; the log names the other.
        ReportAmbiguity(children ? "child" : "father", category, first, element);
        // One report is enough, so the walk ends at the second fit. With fitting relations R1, R2
        // and R3, R1 is returned, the log names R1 and R2, and R3 is not tested.
        break;
    }
    return first;
}

void OrvQLNEntity::ReportAmbiguity(const char* what, int category, const OrvQLNEntity* first,
                                   const OrvQLNEntity* second) const
{
    OrvQuorel::Print(std::string("Found more than one (") + OrvQLNTypeUtils::GetCategoryName(category) + ") " + what +
                         " relation for entity " + GetPrefixedId() + " (" + first->GetPrefixedId() + ", " +
                         second->GetPrefixedId() + "), taking the first",
                     "", ORV_OUT_INFO);
}

int OrvQLNEntity::GetUniqueChildEntity(const OrvQLNEntityList& list, int category, const std::string& childClass,
                                       OrvQLNEntity** relation, OrvQLNEntity** child)
{
    const char* context = "OrvQLNEntity::GetUniqueChildEntity";
    *relation = nullptr;
    *child = nullptr;
    if (mDebugLevel != 0)
        Trace(context, "Entering for >" + GetPrefixedId() + "< >" + GetAddressAsStr() + "<");
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueChild, category))
    {
        *child = cached->entity;
        *relation = cached->relation;
        if (mDebugLevel != 0)
        {
            Trace(context, "Exiting for >" + GetPrefixedId() + "<, results = >" + IdOrNone(*relation) + "< >" +
                               IdOrNone(*child) + "< (found in cache)");
        }
        return 0;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, true);
    // With the grid on, the short scan list takes the place of the caller's list. It holds this
    // entity's relations and not, as a rule, the entities at their far ends, so resolving an end
    // relies on GetEntityByPrefixedId reaching beyond the list it is given. With the grid off, the
    // caller's full list is needed for that.
    const OrvQLNEntityList& passOn = UsesEntityGrid() != 0 ? scanList : list;
    OrvQLNEntity* found = FindUniqueRelation(scanList, passOn, category, childClass, true);
    if (found != nullptr)
    {
        if (mDebugLevel != 0)
            Trace(context, "Found first child >" + found->GetOptAttrVal("Right-r") + "< for >" + GetPrefixedId() + "<");
        *relation = found;
        *child = GetEntityByPrefixedId(passOn, found->GetAttrVal("Right-r"));
        KeepRelationAnswer(kUniqueChild, category, *child, *relation, 0);
    }
    // The two can differ: a relation may be found while the id at its right end leads to no
    // entity. Then *relation is set, *child is null and this call gives 1.
    if (*relation == nullptr || *child == nullptr)
    {
        OrvQuorel::DebugOutput(context, "Did not find a (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                            ") child for entity " + GetPrefixedId());
        return 1;
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Exiting for >" + GetPrefixedId() + "<, results = >" + (*relation)->GetPrefixedId() + "< >" +
                           (*child)->GetPrefixedId() + "< ret = 0");
    }
    return 0;
}

int OrvQLNEntity::GetUniqueFatherEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** father)
{
    const char* context = "OrvQLNEntity::GetUniqueFatherEntity";
    *father = nullptr;
    if (mDebugLevel != 0)
    {
        Trace(context, "Entering for this = >" + GetPrefixedId() + "< and relcat = >" +
                           OrvQLNTypeUtils::GetCategoryName(category) + "<");
    }
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueFather, category))
    {
        *father = cached->entity;
        if (mDebugLevel != 0)
            Trace(context, "Found father entity >" + IdOrNone(*father) + "< in the cache ");
        return 0;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, false);
    const OrvQLNEntityList& passOn = UsesEntityGrid() != 0 ? scanList : list;
    OrvQLNEntity* found = FindUniqueRelation(scanList, passOn, category, "<undef>", false);
    if (found != nullptr)
    {
        *father = GetEntityByPrefixedId(passOn, found->GetAttrVal("Left-r"));
        KeepRelationAnswer(kUniqueFather, category, *father, nullptr, 0);
    }
    if (*father == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Did not find a unique (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                      ") father for entity " + GetPrefixedId());
    }
    else if (mDebugLevel != 0)
    {
        Trace(context, "Found father entity >" + (*father)->GetPrefixedId() + "<");
    }
    // Also reached when no father was found. Every path of this method returns 0, so a caller must
    // test *father and not the return value. A miss is logged as a severe warning here, whereas
    // GetUniqueChildEntity writes only debug output.
    return 0;
}

int OrvQLNEntity::GetUniqueFatherRelEntity(const OrvQLNEntityList& list, int category, OrvQLNEntity** relation)
{
    const char* context = "OrvQLNEntity::GetUniqueFatherRelEntity";
    *relation = nullptr;
    if (mDebugLevel != 0)
    {
        Trace(context, "Entering for this = >" + GetPrefixedId() + "< and relcat = >" +
                           OrvQLNTypeUtils::GetCategoryName(category) + "<");
    }
    if (const Extras::RelationAnswer* cached = FindRelationAnswer(kUniqueFatherRel, category))
    {
        *relation = cached->relation;
        return 0;
    }
    const OrvQLNEntityList scanList = RelationScanList(list, false);
    *relation = FindUniqueRelation(scanList, UsesEntityGrid() != 0 ? scanList : list, category, "<undef>", false);
    // Called with a null relation too, while the two methods above hand over an answer only after
    // finding a relation. When a null relation comes back from the cache, the call ends early with
    // 0 and without a further warning. As above, callers must test *relation.
    KeepRelationAnswer(kUniqueFatherRel, category, nullptr, *relation, 0);
    if (*relation == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Did not find a unique (" + OrvQLNTypeUtils::GetCategoryName(category) +
                                      ") father relation for entity " + GetPrefixedId());
    }
    else if (mDebugLevel != 0)
    {
        Trace(context, "Found father rel >" + (*relation)->GetPrefixedId() + "<");
    }
    return 0;
}

OrvQLNEntity* OrvQLNEntity::GetRelChildEntity(const OrvQLNEntityList& list)
{
    // A relation runs from its left end to its right one. With A as "Left-r" and B as "Right-r",
    // this gives B and GetRelFatherEntity gives A.
    return GetRelEndEntity(list, "GetRelChildEntity", RightIdKey(), "right");
}

OrvQLNEntity* OrvQLNEntity::GetRelFatherEntity(const OrvQLNEntityList& list)
{
    return GetRelEndEntity(list, "GetRelFatherEntity", LeftIdKey(), "left");
}

// May return null in two cases: the entity is no relation, which aborts, or the id at the end
// leads to no entity, which only warns. The callers decide what a null means: FindUniqueRelation
// passes such a relation over, while GetAllFatherOrChildEntities treats it as an internal error.
OrvQLNEntity* OrvQLNEntity::GetRelEndEntity(const OrvQLNEntityList& list, const char* caller, AttrKey& attribute,
                                            const char* side)
{
    if (mIsRelation == 0)
    {
        OrvQuorel::Abort(std::string("Called ") + caller + " for non-relation entity " + GetPrefixedId(), 1);
        return nullptr;
    }
    const std::string end = GetAttrVal(attribute);
    OrvQLNEntity* entity = GetEntityByPrefixedId(list, end);
    if (entity == nullptr)
    {
        Warn("Relation >" + GetPrefixedId() + "< : Cannot get registered '" + side + "' entity with ID >" + end +
             "< , maybe this has an obsolete Quellin type");
    }
    return entity;
}

// Direction 0 asks for child relations, any other value for father relations. An empty relType
// lets every type pass; otherwise the name goes through Qlnify once, before the loop, and must
// then equal the relation's type exactly. The result keeps the order of the scanned list.
OrvQLNEntityList OrvQLNEntity::GetAllFatherOrChildRelEntities(const OrvQLNEntityList& list, int direction,
                                                              const std::string& relType)
{
    const char* context = "OrvQLNEntity::GetAllFatherOrChildRelEntities";
    OrvQLNEntityList result;
    const std::string type = relType.empty() ? std::string() : Qlnify(relType);
    if (mDebugLevel != 0)
        Trace(context, "Start    for  entity " + GetPrefixedId());
    const bool children = direction == 0;
    OrvQLNEntityList scanList;
    // The index returns only relations that name this entity, so a null in the list would go
    // unnoticed if the scan list came from there. This check is made only with the grid off, where
    // the caller's list is what is searched.
    if (UsesEntityGrid() == 0 && IndexOf(list).hasNull)
    {
        scanList = list; // walked as a whole, so that the gap is reported
    }
    else
    {
        scanList = RelationScanList(list, children);
        // Nearly all of the entity's own relations pass: room for them at once.
        result.reserve(scanList.size());
    }
    const std::string own = Key(GetPrefixedId());
    for (OrvQLNEntity* element : scanList)
    {
        if (element == nullptr)
        {
            OrvQuorel::AbortWithCode(299, "Internal error in OrvQLNEntity::GetFatherRelEntities", 1);
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity " + element->GetPrefixedId());
        if (element->IsRelation() == 0 || (!type.empty() && element->GetType() != type))
            continue;
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity matching the type >" + type + "<");
        // Needed when the whole list is walked, because it then also holds relations of other
        // entities. Candidates from RelationScanList were already chosen by this end.
        if (!EndIsKey(element->GetOptAttrView(children ? LeftIdKey() : RightIdKey()), own))
            continue;
        if (mDebugLevel != 0)
            Trace(context, "Add      rel  entity " + element->GetPrefixedId());
        result.push_back(element);
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished for  entity " + GetPrefixedId());
        DumpEntityList("[RET(GetAllFatherOrChildRelEntities)]", result);
    }
    return result;
}

// Returns the entities at the far ends, each id once, in the order in which the relations first
// reach them. Relations leading to B, C and B again give B, C. An end that cannot be found aborts
// with code 299 and, should that come back, is left out of the result.
OrvQLNEntityList OrvQLNEntity::GetAllFatherOrChildEntities(const OrvQLNEntityList& list, int direction,
                                                           const std::string& relType)
{
    const char* context = "OrvQLNEntity::GetAllFatherOrChildEntities";
    const char* what = direction == 0 ? "child" : "father";
    OrvQLNEntityList result;
    if (mDebugLevel != 0)
        Trace(context, "Start    for  entity " + GetPrefixedId());
    const OrvQLNEntityList relations = GetAllFatherOrChildRelEntities(list, direction, relType);
    // An end is told by its id; views of the ids stay valid, as no id changes
    // on the way. Most lists reach a few ends, through many relations: those
    // are kept in a sorted list, and only more of them in a hash set.
    constexpr size_t kFewEnds = 64;
    std::vector<std::string_view> sortedIds;
    std::unordered_set<std::string_view> hashedIds;
    const auto isNew = [&](std::string_view id)
    {
        // Once the hash set holds anything, it alone decides and the sorted list is no longer read
        // or extended.
        if (!hashedIds.empty())
            return hashedIds.insert(id).second;
        const auto at = std::lower_bound(sortedIds.begin(), sortedIds.end(), id);
        if (at != sortedIds.end() && *at == id)
            return false;
        if (sortedIds.size() < kFewEnds)
        {
            // Inserting at the place found by lower_bound keeps the list sorted, which the next
            // binary search depends on.
            sortedIds.insert(at, id);
            return true;
        }
        // Reached with the 65th different id. The 64 ids kept so far must move over together with
        // the new one, or they would count as new when they turn up again.
        hashedIds.insert(sortedIds.begin(), sortedIds.end());
        hashedIds.insert(id);
        return true;
    };
    for (OrvQLNEntity* relation : relations)
    {
        if (mDebugLevel != 0)
            Trace(context, "Found    rel  entity " + relation->GetPrefixedId());
        OrvQLNEntity* end = direction == 0 ? relation->GetRelChildEntity(list) : relation->GetRelFatherEntity(list);
        if (end == nullptr)
        {
            OrvQuorel::AbortWithCode(
                299, std::string("Cannot find ") + what + " entity for relation " + relation->GetPrefixedId(), 1);
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, std::string("Found    + ") + what + " node entity " + end->GetPrefixedId());
        // Ends are told apart by the text of their ids and not by address, so of two entities with
        // the same id only the first is added.
        if (!isNew(end->mId.View()))
        {
            if (mDebugLevel != 0)
                Trace(context, "Node entity " + end->GetPrefixedId() + " is already found");
            continue;
        }
        if (mDebugLevel != 0)
            Trace(context, "Add      node entity " + end->GetPrefixedId());
        result.push_back(end);
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished for entity " + GetPrefixedId());
        DumpEntityList("[RET(GetAllFatherOrChildEntities)]", result);
    }
    return result;
}

OrvQLNEntity* OrvQLNEntity::GetEntityByAttrComparator(const OrvQLNEntityList& list, OrvComparator& comparator,
                                                      int category, const std::string& type)
{
    // The whole list is walked so that every further match is reported; the
    // last match answers.
    OrvQLNEntity* result = nullptr;
    for (OrvQLNEntity* entity : list)
    {
        // The lists hold no none entries; one that slipped in is passed over.
        if (entity == nullptr)
            continue;
        // An empty type lets every type pass. Both tests run before the attributes are copied, so
        // that the copy is made only for entities that can still match.
        if (entity->HasNodeCategory(category) == 0 || (!type.empty() && entity->GetType() != type))
            continue;
        // The comparator works on an OrvXMLEntity, so each candidate is copied into a temporary
        // one that lives for this pass of the loop only.
        OrvXMLEntity candidate(entity->GetPrefixedId());
        entity->CopyAttributesTo(candidate);
        if (!comparator.IsFullMatch(&candidate))
            continue;
        if (result != nullptr)
        {
            OrvQuorel::Output("Found two qln entities [" + entity->GetPrefixedId() + "|" + result->GetPrefixedId() +
                                  "] matching the following attribute comparator",
                              "", ORV_OUT_WARNING);
            comparator.Dump(2, 0);
        }
        // Each further match replaces the one before. With matches A, B and C, the log names B
        // with A, then C with B, and C is returned. FindUniqueRelation does the opposite and stays
        // with its first match.
        result = entity;
    }
    return result;
}

// Turns a relation of another type into an assembly relation and keeps a copy of its former state
// for MakeGeoRelEntity. An entity that is no relation, or is an assembly relation already, is
// dumped with a severe warning and left unchanged.
void OrvQLNEntity::MakeAssmRelEntity()
{
    const std::string function = "OrvQLNEntity::MakeAssmRelEntity";
    if (mIsRelation == 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for non-rel entity:");
        Dump(nullptr, "");
        return;
    }
    if (IsAssyRel() != 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for assmrel entity:");
        Dump(nullptr, "");
        return;
    }
    // The copy must be taken before SetType, since it is the only record here of the former type.
    // The refusal of assembly relations above also protects it: a second call in a row does not
    // replace the copy with one that already has the new type.
    GetRareExtras().shadowCopy = MakeWorkingCopy();
    // The IsAssyRel call above has just stored a "no" for the old type. If that answer stayed,
    // MakeGeoRelEntity would refuse this relation later on.
    ResetTypeTestCaches();
    SetType("j2pPrdSt");
}

void OrvQLNEntity::MakeGeoRelEntity()
{
    const std::string function = "OrvQLNEntity::MakeGeoRelEntity";
    if (mIsRelation == 0 || IsAssyRel() == 0)
    {
        OrvQuorel::PrintSevereWarning("Called " + function + " for non assmrel entity:");
        Dump(nullptr, "");
        return;
    }
    // An assembly relation that did not get its type through MakeAssmRelEntity may have no copy.
    // There is then no former type to return to, so it is left as it is.
    if (GetShadowCopy() == nullptr)
    {
        OrvQuorel::PrintSevereWarning(
            "Called " + function + " for non entity without shadow copy (MakeAssmRelEntity was not called before!):");
        Dump(nullptr, "");
        return;
    }
    ResetTypeTestCaches();
    // Only the type is taken back from the copy; other changes made to the relation in the
    // meantime stay. A relation of type T thus goes from T to "j2pPrdSt" and back to T.
    SetType(GetShadowCopy()->GetType());
}
