/*
 * Keeps the process-wide registry of QLN type names. Registrations write the tables through Put
 * and Insert, which also record an undo step, and Changed moves the generation on when a table
 * really changed. The IsRegistered tests fill their tables lazily: the first call loads built-in
 * names and those of the mapping entities. The mapping therefore has to be loaded before the first
 * test, since a table that holds entries is not filled again. Lookups by category use the
 * registered spelling as exact text, while Qlnify gives the normal form that keys the entity
 * types.
 */
#include "qln/OrvQLNTypeUtils.h"

#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNMappingUtils.h"

namespace
{

using RegistryState = OrvQLNTypeUtils::Statics;

// Outside the state: a reset must not bring it back to an earlier value.
uint64_t g_Generation = 0;

// A function-local static is built at its first use, so code that runs during the start-up of
// other files still finds a constructed registry. The reference stays valid for the whole run,
// which lets a test hold it while it fills the tables.
RegistryState& TypeStateOf()
{
    static RegistryState state;
    return state;
}

// Separate from the live state: nothing in the registration or lookup code reads it, it is only
// handed out through Saved().
RegistryState& SavedState()
{
    static RegistryState state;
    return state;
}

using Journal = OrvQLNTypeUtils::Journal;

Journal& UndoJournal()
{
    static Journal journal;
    return journal;
}

// Keeps a step that takes back one change. The step works on the state passed to it, not on
// TypeStateOf(). Only the tables and the cache of normal forms are recorded; the switches, the
// trace value, the built-in relations flag and the 12.1 class map are written without a step.
template <typename Undo> void Record(Undo undo)
{
    Journal& journal = UndoJournal();
    if (journal.valid)
        journal.undo.emplace_back(std::move(undo));
}

// Inserts into a set of the tables; true when the table changed.
bool Insert(std::set<std::string> OrvQLNTypeTables::*table, const std::string& name)
{
    const bool inserted = (TypeStateOf().tables.*table).insert(name).second;
    // A name that was already there gets no step; otherwise undoing would erase an entry that is
    // older than the journal.
    if (inserted)
        Record([table, name](RegistryState& state) { (state.tables.*table).erase(name); });
    return inserted;
}

// Entity types registered directly. The standards matrix is among them: its
// rows are written as entities of their own, like those of the material
// detail matrix.
const char* const kEntityTypes[] = {"j0MaterialDetailMatrix",
                                    "j0StandardsMatrix",
                                    "osb:ctn",
                                    "osb:string",
                                    "j2pPrdSt",
                                    "I4sccol",
                                    "j0DspOrd",
                                    "I4secol",
                                    "j0CatLog",
                                    "j0DesIN",
                                    "j0Note",
                                    "j0DSFetr",
                                    "j0DZFetr",
                                    "Internal_entity_type_asmnode",
                                    "Internal_entity_type_asmlink"};

// Loaded by IsRegisteredFileType when the file table is empty. The order has no effect, and names
// listed twice, such as JT and TIFF, are inserted once.
const char* const kFileTypes[] = {
    "j0CatPrd", "j0CatPrt", "j0CatDrw", "j0CatCgr", "j0CTMod",  "j0CTMd2D", "TIFF",     "j0CatTxt", "j0TBPar",
    "j0CatExc", "j0CatArc", "j0NXAsm",  "j0NXPrt",  "j0NXDrw",  "JT",       "j0JTAsm",  "j0NXDt",   "j0NXKin",
    "j0CdiAss", "j0Cdi3D",  "j0Cdi2D",  "j0IGES",   "j0STEP",   "j0VDA",    "j0Word",   "j0PPT",    "j0Projt",
    "j0Excel",  "j0Pdf",    "OsDepBin", "NoEdText", "File",     "j0WorTem", "EditText", "j0EdText", "HtmlFile",
    "j0PPTTem", "Report",   "IndepBin", "x0HPGL",   "j0ExcTem", "ExpFile",  "j0VisInt", "j0VisExt", "ZIP",
    "JT",       "j0V5CGR",  "j0BucGAI", "j0TBPar",  "TIFF"};

// Relation types known without any mapping. The assembly relation j2pPrdSt is not listed, because
// IsRegisteredRelType finds it through the assembly table.
const char* const kRelationTypes[] = {"ItemRev",  "j2PProDc", "j2PbiDti", "j2Attach", "ItmToVis", "j2CCPLnk",
                                      "j2DPVRev", "j2DSFPrt", "j2DZFPrt", "j2CatItm", "j2DINPrt", "j2DINBmi"};

// Relation types that never form the assembly structure, whatever the tables say.
const char* const kNoAssemblyRelTypes[] = {"ItemRev",  "ItmToVis", "j2DPVRev", "j2PProDc",
                                           "j2PbiDti", "j2DINPrt", "j2DINBmi", "j2Attach"};

// Each row pairs an old-style class with its 12.1 class. Several old classes share one target, for
// example j0CatPrt and j0NXPrt both give j0Cdi3D, so the table cannot be read backwards. The first
// column must stay unique, as the map built from it keeps the first row of a key.
const char* const kClasses121[][2] = {{"j0CatPrd", "j0CdiAss"}, {"j0CatPrt", "j0Cdi3D"}, {"j0CatCgr", "j0Cdi3D"},
                                      {"j0CatArc", "j0Cdi3D"},  {"j0CatDrw", "j0Cdi2D"}, {"j0CTMod", "j0Cdi3D"},
                                      {"j0CTMd2D", "j0Cdi2D"},  {"TIFF", "j0Cdi2D"},     {"j0NXAsm", "j0CdiAss"},
                                      {"j0JTAsm", "j0CdiAss"},  {"j0NXPrt", "j0Cdi3D"},  {"j0NXDrw", "j0Cdi2D"},
                                      {"JT", "j0Cdi3D"},        {"j0Ca2Xml", "j0Cdi3D"}};

// Indexed by the category number, so the order is fixed. Slot 13 is null to keep REL_OTHER at 14;
// GetCategoryName treats the gap as an unknown value.
const char* const kCategoryNames[] = {"UNDEF",
                                      "NODE_MASTER",
                                      "NODE_VERSION",
                                      "NODE_FOLDER",
                                      "NODE_FILE",
                                      "NODE_CATALOG",
                                      "NODE_OTHER",
                                      "REL_ASSY",
                                      "REL_MASTER_TO_VERSION",
                                      "REL_VERSION_TO_FILE",
                                      "REL_VERSION_TO_FOLDER",
                                      "REL_FOLDER_TO_FILE",
                                      "REL_FILE_TO_VISUFILE",
                                      nullptr,
                                      "REL_OTHER"};

// Pairs an extension, written without its dot, with the registered form of the file type.
struct ExtensionType
{
    const char* extension;
    const char* type;
};

// Extensions that decide the file type alone, in the order they are tried.
const ExtensionType kExtensionTypes[] = {
    {"CATProduct", "j0CatPrd"}, {"CATPart", "j0CatPrt"}, {"CATDrawing", "j0CatDrw"}, {"cgr", "j0CatCgr"},
    {"model", "j0CTMod"},       {"txt", "j0CatTxt"},     {"xml", "j0TBPar"}};

bool Trace()
{
    RegistryState& state = TypeStateOf();
    // -1 means not asked yet. The two test switches are read once and the answer is kept, so a
    // switch set later has no effect until the field is -1 again.
    if (state.trace == -1)
    {
        state.trace =
            OrvSystemTools::TestSwitchIsSetTo("OrvQLNTypeUtils") || OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG2")
                ? 1
                : 0;
    }
    return state.trace == 1;
}

// The text is built by the caller before the trace is tested here. Callers that run often
// therefore ask Trace() themselves first and save the string work.
void TypeDebug(const char* context, const std::string& text)
{
    if (Trace())
        OrvQuorel::DebugOutput(context, text);
}

// Sets a table entry; true when the table changed.
bool Put(std::map<std::string, std::string> OrvQLNTypeTables::*table, const std::string& key, const std::string& value)
{
    auto [entry, inserted] = (TypeStateOf().tables.*table).try_emplace(key, value);
    if (inserted)
    {
        // A new key is undone by erasing it, a replaced value by writing the old one back. Played
        // in reverse, a key added as A and then set to B returns to A and then disappears.
        Record([table, key](RegistryState& state) { (state.tables.*table).erase(key); });
        return true;
    }
    if (entry->second == value)
        return false;
    // The old value is copied into the step before the assignment below overwrites it; the other
    // way round, the step would restore the new value.
    Record([table, key, old = entry->second](RegistryState& state) { (state.tables.*table)[key] = old; });
    entry->second = value;
    return true;
}

// A scan registers the same types again for every relation: only a change
// moves the generation on.
void Changed(bool changed)
{
    if (changed)
        ++g_Generation;
}

void TypeWarn(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

// Written without asking Trace(), unlike the registration lines, so a switch change is reported in
// runs without a trace too.
void DebugSwitch(const std::string& what, int on)
{
    OrvQuorel::DebugOutput("", std::string("[DBGWARNING] ") + (on != 0 ? "SET" : "UNSET") + " " + what);
}

std::string Strip(const std::string& name)
{
    return OrvQLNMappingUtils::StripQuotes(name);
}

// The mapping entities of one kind, in the order of the map.
template <typename Visit> void ForEachMapEntity(OrvQLNMapEntityType type, Visit visit)
{
    for (const auto& [hash, entity] : OrvQLNMappingUtils::GetMap())
    {
        if (entity.type == type)
            visit(hash);
    }
}

// Exact, case-sensitive comparison. The arrays have no end marker, so the count must be the real
// array size.
bool Contains(const char* const* names, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (name == names[i])
            return true;
    }
    return false;
}

// Fills the pairs of version and master type that form an assembly, with their relation type.
// Without a mapping, one built-in pair is registered. Otherwise each assembly entity gives its
// relation type in item 1p and a list of pairs in item 2p; the built-in pair is then not added. If
// two entities name the same pair, the later one in map order wins.
void FillAssemblyStructures()
{
    const char* context = "OrvQLNTypeUtils::IsRegisteredAssmStrcType";
    if (OrvQLNMappingUtils::GetMap().empty())
    {
        OrvQLNTypeUtils::RegisterAssmStrcType("j0PrtVer_j0PrtMst", "j2pPrdSt");
        return;
    }
    ForEachMapEntity(ORV_QLN_MAP_ASSMSTRC_INFO,
                     [context](const std::string& hash)
                     {
                         const std::string relType = OrvQLNMappingUtils::GetQlnMapItem(hash, "1p");
                         OrvQLNTypeUtils::RegisterRelType(relType);
                         TypeDebug(context, "currType = " + relType);
                         // Starts below 1, so the loop is skipped unless the call reports at least
                         // one element.
                         int count = -1;
                         const std::string dummy = OrvQLNMappingUtils::GetQlnMapItem(hash, "2p", count);
                         TypeDebug(context, "dummy    = " + dummy + " / is Aggregate = " + std::to_string(count));
                         for (int i = 1; i <= count; ++i)
                         {
                             // Element codes count from 1: a list of two pairs is read with 2p1p
                             // and 2p2p.
                             const std::string code = "2p" + std::to_string(i) + "p";
                             TypeDebug(context, "accesscode= " + code);
                             const std::vector<std::string> pair = OrvQLNMappingUtils::GetQlnMapAggrItem(hash, code);
                             // Both elements are read below, so a list of another size must not
                             // get through. The continue matters if Abort returns: the bad element
                             // is skipped and the next ones are still read.
                             if (pair.size() != 2)
                             {
                                 OrvQuorel::Abort("Error reading ASSMSTRC_INFO, aggregate is not of size 2 ; " + code,
                                                  1);
                                 continue;
                             }
                             // The parts are stripped one by one before they are joined, because
                             // quotes in the middle of the joined key would otherwise remain.
                             OrvQLNTypeUtils::RegisterAssmStrcType(Strip(pair[0]) + "_" + Strip(pair[1]), relType);
                         }
                     });
}

} // namespace

// A non-zero value turns the checks, the normal form and the UTF-8 conversion off together; 0
// turns all three on. Earlier values are not remembered, so a switch that was off on its own
// before is on after a call with 0.
void OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(int set)
{
    DebugSwitch("special AsmSerialize settings", set);
    SetRegistrationChecks(set == 0 ? 1 : 0);
    SetQlnification(set == 0 ? 1 : 0);
    OrvStringTools::SetUTF8Conversion(set == 0 ? 1 : 0);
}

void OrvQLNTypeUtils::SetRegistrationChecks(int on)
{
    // Moves on even when the value stays the same. Answers kept by callers depend on this switch,
    // as nearly every test returns 1 while it is off.
    ++g_Generation;
    DebugSwitch("registration checks", on);
    TypeStateOf().registrationChecks = on;
}

void OrvQLNTypeUtils::SetQlnification(int on)
{
    ++g_Generation;
    DebugSwitch("qlnification", on);
    TypeStateOf().qlnification = on;
}

int OrvQLNTypeUtils::GetQlnification()
{
    return TypeStateOf().qlnification;
}

int OrvQLNTypeUtils::GetRegistrationChecks()
{
    return TypeStateOf().registrationChecks;
}

// Uses the tests for their side effect: asking for a name that no table holds makes the node test
// go through the master, version, file and folder tables, and each empty one is filled. The
// relation test does the same for assembly structures and relations. With the registration checks
// off both return at once, and only the direct entity types are registered.
void OrvQLNTypeUtils::RegisterAllTypes()
{
    OrvQuorel::Print("Start    registering all QLN type informations", "", ORV_OUT_INFO);
    IsRegisteredNodeType("dummy");
    IsRegisteredRelType("dummy");
    for (const char* type : kEntityTypes)
        RegisterEntityType(type);
    OrvQuorel::Print("Finished registering all QLN type informations", "", ORV_OUT_INFO);
}

// Registering a known master again with another version type replaces the entry. The master also
// becomes an entity type; the version type does not, that is left to RegisterVersionType.
void OrvQLNTypeUtils::RegisterMasterType(const std::string& masterType, const std::string& versionType)
{
    const std::string master = Strip(masterType);
    const std::string version = Strip(versionType);
    Changed(Put(&OrvQLNTypeTables::masters, master, version));
    RegisterEntityType(master);
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterMasterType", "Register(" + master + ") = " + version);
}

// The reverse direction of RegisterMasterType, kept in its own table. Neither call fills the
// other's table, so a new pair needs both.
void OrvQLNTypeUtils::RegisterVersionType(const std::string& versionType, const std::string& masterType)
{
    const std::string version = Strip(versionType);
    const std::string master = Strip(masterType);
    Changed(Put(&OrvQLNTypeTables::versions, version, master));
    RegisterEntityType(version);
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterVersionType", "Register(" + version + ") = " + master);
}

void OrvQLNTypeUtils::RegisterFolderType(const std::string& type)
{
    const std::string name = Strip(type);
    Changed(Insert(&OrvQLNTypeTables::folders, name));
    RegisterEntityType(name);
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterFolderType", "Register(" + name + ")");
}

void OrvQLNTypeUtils::RegisterFileType(const std::string& type)
{
    const std::string name = Strip(type);
    Changed(Insert(&OrvQLNTypeTables::files, name));
    RegisterEntityType(name);
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterFileType", "Register(" + name + ")");
}

void OrvQLNTypeUtils::RegisterRelType(const std::string& type)
{
    const std::string name = Strip(type);
    Changed(Insert(&OrvQLNTypeTables::relations, name));
    RegisterEntityType(name);
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterRelType", "Register(" + name + ")");
}

// Unlike the other registrations this adds no entity type and no entry in the relation table. The
// key is version type, underscore, master type, as MakeAssmStrcKey builds it.
void OrvQLNTypeUtils::RegisterAssmStrcType(const std::string& key, const std::string& relType)
{
    const std::string strippedKey = Strip(key);
    const std::string relation = Strip(relType);
    Changed(Put(&OrvQLNTypeTables::assemblyStructures, strippedKey, relation));
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterAssmStrcType", "Register(" + strippedKey + ") = " + relation);
}

// Keys the entry by the normal form and keeps the given spelling as value: j0PrtVer is stored
// under J0prtver. Of two spellings with the same normal form the last one wins. While qlnification
// is off, the key is the name itself.
void OrvQLNTypeUtils::RegisterEntityType(const std::string& type)
{
    const std::string normal = Qlnify(type);
    Changed(Put(&OrvQLNTypeTables::entityTypes, normal, type));
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::RegisterEntityType", "Register(" + normal + ") = " + type);
}

int OrvQLNTypeUtils::IsRegisteredMasterType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    // The built-in pair goes in first, so a mapping entity for the same master can replace its
    // version type. It also leaves the table filled when there is no mapping. An entry registered
    // before the first test has the same effect and keeps this fill from running.
    if (state.tables.masters.empty())
    {
        RegisterMasterType("j0PrtMst", "j0PrtVer");
        ForEachMapEntity(ORV_QLN_MAP_PART_INFO,
                         [](const std::string& hash) {
                             RegisterMasterType(OrvQLNMappingUtils::GetQlnMapItem(hash, "1p"),
                                                OrvQLNMappingUtils::GetQlnMapItem(hash, "2p"));
                         });
    }
    return state.tables.masters.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredVersionType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    if (state.tables.versions.empty())
    {
        RegisterVersionType("j0PrtVer", "j0PrtMst");
        // The same entities as for the masters, with the two items swapped: 1p is the master type,
        // 2p the version type.
        ForEachMapEntity(ORV_QLN_MAP_PART_INFO,
                         [](const std::string& hash) {
                             RegisterVersionType(OrvQLNMappingUtils::GetQlnMapItem(hash, "2p"),
                                                 OrvQLNMappingUtils::GetQlnMapItem(hash, "1p"));
                         });
    }
    return state.tables.versions.count(type) != 0 ? 1 : 0;
}

int OrvQLNTypeUtils::IsRegisteredFolderType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    if (state.tables.folders.empty())
        RegisterFolderType("j0ProDoc");
    return state.tables.folders.count(type) != 0 ? 1 : 0;
}

// The name is looked up as given, without stripping quotes, while the registered names were
// stripped.
int OrvQLNTypeUtils::IsRegisteredFileType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    if (state.tables.files.empty())
    {
        for (const char* file : kFileTypes)
            RegisterFileType(file);
        ForEachMapEntity(ORV_QLN_MAP_FILE_INFO, [](const std::string& hash)
                         { RegisterFileType(OrvQLNMappingUtils::GetQlnMapItem(hash, "1p")); });
    }
    return state.tables.files.count(type) != 0 ? 1 : 0;
}

// Stops at the first category that matches, so the tables of the later categories may still be
// empty after a call that answers 1.
int OrvQLNTypeUtils::IsRegisteredNodeType(const std::string& type)
{
    if (TypeStateOf().registrationChecks == 0)
        return 1;
    return IsRegisteredMasterType(type) != 0 || IsRegisteredVersionType(type) != 0 || IsRegisteredFileType(type) != 0 ||
                   IsRegisteredFolderType(type) != 0
               ? 1
               : 0;
}

int OrvQLNTypeUtils::IsRegisteredAssmStrcType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    // A configuration without a usable pair leaves the table empty; the fill
    // is then tried again at the next call.
    if (state.tables.assemblyStructures.empty())
        FillAssemblyStructures();
    // The table is keyed by the pair, but the question is about the relation type, so the values
    // are searched one by one.
    for (const auto& entry : state.tables.assemblyStructures)
    {
        if (entry.second == type)
            return 1;
    }
    return 0;
}

int OrvQLNTypeUtils::IsRegisteredRelType(const std::string& type)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    // Comes first because assembly relations need not be in the relation table. An assembly type
    // returns here, before the built-in relations are registered.
    if (IsRegisteredAssmStrcType(type) != 0)
        return 1;
    // Registered again at every call, which changes the tables only once:
    // a trace shows each registration.
    if (!state.builtinRelationsRegistered || Trace())
    {
        for (const char* relation : kRelationTypes)
            RegisterRelType(relation);
        state.builtinRelationsRegistered = true;
    }
    return state.tables.relations.count(type) != 0 ? 1 : 0;
}

// Expects the normal form, such as J0prtver, and fills nothing: it knows only what earlier
// registrations or tests have put into the table.
int OrvQLNTypeUtils::IsRegisteredEntityType(const std::string& normalForm)
{
    RegistryState& state = TypeStateOf();
    if (state.registrationChecks == 0)
        return 1;
    return state.tables.entityTypes.count(normalForm) != 0 ? 1 : 0;
}

// Compares normal forms, so the case of letters does not matter: ITEMREV and ItemRev both become
// Itemrev. The literals go through Qlnify as well, which keeps both sides alike when qlnification
// is off and the comparison is then exact.
int OrvQLNTypeUtils::IsItemRevRelType(const std::string& type)
{
    if (TypeStateOf().registrationChecks == 0)
        return 1;
    const std::string normal = Qlnify(type);
    return normal == Qlnify("ItemRev") || normal == Qlnify("j2DPVRev") ? 1 : 0;
}

int OrvQLNTypeUtils::IsItmToVisRelType(const std::string& type)
{
    if (TypeStateOf().registrationChecks == 0)
        return 1;
    return Qlnify(type) == Qlnify("ItmToVis") ? 1 : 0;
}

int OrvQLNTypeUtils::IsKEMRelType(const std::string& type)
{
    if (TypeStateOf().registrationChecks == 0)
        return 1;
    const std::string normal = Qlnify(type);
    return normal == Qlnify("j2DINBmi") || normal == Qlnify("j2DINPrt") ? 1 : 0;
}

// An unregistered type gives a warning and 0. With the registration checks off, the answer is 1
// except for the excluded names.
int OrvQLNTypeUtils::IsAssemblyRelType(const std::string& type)
{
    if (IsRegisteredRelType(type) == 0)
    {
        TypeWarn(type + " is not a registered qln rel type");
        return 0;
    }
    int answer = IsRegisteredAssmStrcType(type);
    // The exclusion comes after the table lookup so that it overrides it, even when a mapping
    // lists such a relation as an assembly structure.
    if (Contains(kNoAssemblyRelTypes, std::size(kNoAssemblyRelTypes), type))
        answer = 0;
    if (Trace())
        TypeDebug("OrvQLNTypeUtils::IsAssemblyRelType", type + (answer != 0 ? " is assyrel" : " is NO assyrel"));
    return answer;
}

int OrvQLNTypeUtils::IsFolderRelType(const std::string& type)
{
    return type == "j2PProDc" || type == "j2Attach" ? 1 : 0;
}

int OrvQLNTypeUtils::IsOldStyleClass(const std::string& className)
{
    for (const auto& row : kClasses121)
    {
        if (className == row[0])
            return 1;
    }
    return 0;
}

int OrvQLNTypeUtils::Is121StyleClass(const std::string& className)
{
    return className == "j0CdiAss" || className == "j0Cdi3D" || className == "j0Cdi2D" ? 1 : 0;
}

// Answers 0 for the two relations that IsFolderRelType accepts, 1 for j2PbiDti and 2 for any other
// name, including unknown ones.
int OrvQLNTypeUtils::GetFolderRelStyle(const std::string& relType)
{
    if (relType == "j2PProDc" || relType == "j2Attach")
        return 0;
    return relType == "j2PbiDti" ? 1 : 2;
}

int OrvQLNTypeUtils::CPIsAllowed(const std::string& versionClass)
{
    TypeDebug("OrvQLNTypeUtils::CPIsAllowed", "CPIsAllowed[" + versionClass + "] = TRUE");
    return 1;
}

// Each result is cached by the name as given, since the same few names are asked for again and
// again. Filling the cache leaves the generation alone, because no answer changes.
std::string OrvQLNTypeUtils::Qlnify(const std::string& name)
{
    RegistryState& state = TypeStateOf();
    // Tested before the cache is read or filled. The cache thus holds only real normal forms and
    // stays valid when the switch is turned off and on.
    if (state.qlnification == 0)
        return name;
    auto cached = state.normalForms.find(name);
    if (cached != state.normalForms.end())
        return cached->second;
    std::string result = name;
    // Kept as it is, with a warning. The result is cached too, so the warning appears once as long
    // as the cache entry exists.
    if (name == "x-id")
    {
        TypeWarn("Called Qlnify for " + name);
    }
    else if (name.rfind("osb:", 0) != 0 && name != "CAD")
    {
        // Changes only the letters A to Z, independent of the locale: j0PrtVer becomes J0prtver,
        // TIFF becomes Tiff. Digits, underscores and other bytes stay.
        for (size_t i = 0; i < result.size(); ++i)
        {
            const char c = result[i];
            if (i == 0 && c >= 'a' && c <= 'z')
                result[i] = static_cast<char>(c - 'a' + 'A');
            if (i > 0 && c >= 'A' && c <= 'Z')
                result[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    state.normalForms.emplace(name, result);
    Record([name](RegistryState& registry) { registry.normalForms.erase(name); });
    return result;
}

// The way back from Qlnify: J0prtver gives j0PrtVer once that type is registered. A form that is
// not registered comes back unchanged and without a warning.
std::string OrvQLNTypeUtils::GetRegisteredTypeName(const std::string& normalForm)
{
    RegistryState& state = TypeStateOf();
    if (state.qlnification == 0)
        return normalForm;
    auto found = state.tables.entityTypes.find(normalForm);
    return found == state.tables.entityTypes.end() ? normalForm : found->second;
}

// The name must be in its registered spelling, since the node test is exact. A non-zero keepForm
// returns it as given, 0 returns the normal form. A failed test returns a marker text, not an
// empty string.
std::string OrvQLNTypeUtils::CheckNodeType(const std::string& name, int keepForm)
{
    if (IsRegisteredNodeType(name) != 0)
        return keepForm != 0 ? name : Qlnify(name);
    TypeWarn(name + " is not a registered qln node type");
    return "<unknown node type>";
}

std::string OrvQLNTypeUtils::CheckRelType(const std::string& name, int keepForm)
{
    if (IsRegisteredRelType(name) != 0)
        return keepForm != 0 ? name : Qlnify(name);
    TypeWarn(name + " is not a registered qln relation type");
    return "<unknown relation type>";
}

std::string OrvQLNTypeUtils::GetVersionTypeForMaster(const std::string& masterType)
{
    RegistryState& state = TypeStateOf();
    if (IsRegisteredMasterType(masterType) != 0)
    {
        auto found = state.tables.masters.find(masterType);
        // The test above answers 1 for any name while the checks are off, so the entry may be
        // absent; the result is then an empty string.
        return found == state.tables.masters.end() ? std::string() : found->second;
    }
    TypeWarn(masterType + " is not a registered qln master type");
    return "<unknown master type>";
}

std::string OrvQLNTypeUtils::MakeAssmStrcKey(const std::string& versionType, const std::string& masterType)
{
    return versionType + "_" + masterType;
}

// Looks only at what is already in the table and does not trigger the fill;
// IsRegisteredAssmStrcType or a registration has to come first. With the built-in pair, j0PrtVer
// and j0PrtMst give j2pPrdSt. Both names must be free of quotes, as the stored keys are.
std::string OrvQLNTypeUtils::GetAssmStrcFromVersionMaster(const std::string& versionType, const std::string& masterType)
{
    const auto& table = TypeStateOf().tables.assemblyStructures;
    auto found = table.find(MakeAssmStrcKey(versionType, masterType));
    if (found != table.end())
    {
        TypeDebug("OrvQLNTypeUtils::GetAssmStrcFromVersionMaster",
                  "AssmStrcRelType(" + versionType + "/" + masterType + ") = " + found->second);
        return found->second;
    }
    OrvQuorel::Print("No AssmStrc rel type was found for (" + versionType + "/" + masterType + ")", "", ORV_OUT_INFO);
    return "<unknown assmstrc>";
}

// Returns the registered form of the file type. Extensions are compared with exact case, without a
// dot: CATPart gives j0CatPrt. An extension that cannot be resolved gives a warning and an empty
// string, which callers have to expect.
std::string OrvQLNTypeUtils::GetNodeTypeForExt(const std::string& extension, int nodeType)
{
    const char* function = "OrvQLNTypeUtils::GetNodeTypeForExt";
    // This node type decides alone, so it must come before any look at the extension.
    if (nodeType == 29)
        return "j0NXDt";
    for (const ExtensionType& entry : kExtensionTypes)
    {
        if (extension == entry.extension)
            return entry.type;
    }
    // The helper tests a file name, so the extension is attached to an invented one.
    if (OrvFileTools::IsXLSFile("dummy." + extension) != 0)
        return "j0NXDt";
    if (extension == "zip")
        return nodeType == 28 ? "j0NXKin" : "j0CatArc";
    if (extension == "tif")
        return "TIFF";
    // This extension alone does not tell the type, so the node type decides: 22 gives j0NXPrt, 24
    // gives JT. Any other node type ends in the severe warning.
    if (extension == "prt")
    {
        switch (nodeType)
        {
        case 21: return "j0NXAsm";
        case 22: return "j0NXPrt";
        case 23: return "j0NXDrw";
        case 24: return "JT";
        case 25: return "j0JTAsm";
        default: break;
        }
        OrvQuorel::PrintSevereWarning(
            OrvStringTools::InternalError(function, __LINE__, __FILE__, "Unsupported asmnodetype"));
        return "";
    }
    TypeWarn(std::string("Called ") + function + " for unknown extension " + extension);
    return "";
}

std::string OrvQLNTypeUtils::GetQlnNodeTypeForExt(const std::string& extension, int nodeType)
{
    return Qlnify(GetNodeTypeForExt(extension, nodeType));
}

std::string OrvQLNTypeUtils::GetCategoryName(int category)
{
    // The range is tested before the slot is read, and the null test keeps the gap at 13 from
    // being turned into a string. So 12 and 14 give names, while 13, 15 and -1 give the warning.
    if (category >= 0 && category < static_cast<int>(std::size(kCategoryNames)) && kCategoryNames[category] != nullptr)
    {
        return kCategoryNames[category];
    }
    TypeWarn("OrvQLNTypeUtils::GetCategoryName called with unknown value cat = " + std::to_string(category));
    return "<unknown qln entity category name>";
}

// Builds its map from the static rows at the first call. A class without a row, including one that
// already has the 12.1 style, is returned unchanged.
std::string OrvQLNTypeUtils::Get121StyleClass(const std::string& className)
{
    auto& table = TypeStateOf().classes121;
    if (table.empty())
    {
        for (const auto& row : kClasses121)
            table.emplace(row[0], row[1]);
    }
    auto found = table.find(className);
    return found == table.end() ? className : found->second;
}

std::string OrvQLNTypeUtils::Get121StyleRelType(const std::string& relType)
{
    return relType == "j2Attach" ? "j2PbiDti" : relType;
}

const OrvQLNTypeTables& OrvQLNTypeUtils::GetTables()
{
    return TypeStateOf().tables;
}

// Only a difference from a value kept earlier has a meaning, not the size of the step: a new
// folder type can move it by two, once for the folder table and once for the entity types.
uint64_t OrvQLNTypeUtils::GetGeneration()
{
    return g_Generation;
}

bool OrvQLNTypeUtils::IsTraced()
{
    return Trace();
}

OrvQLNTypeUtils::Statics& OrvQLNTypeUtils::State()
{
    return TypeStateOf();
}

OrvQLNTypeUtils::Statics& OrvQLNTypeUtils::Saved()
{
    return SavedState();
}

OrvQLNTypeUtils::Journal& OrvQLNTypeUtils::Undo()
{
    return UndoJournal();
}

// Returns the counter itself, so its user can also write it. Setting it back to an earlier value
// could make answers kept by callers look current again.
uint64_t& OrvQLNTypeUtils::Generation()
{
    return g_Generation;
}
