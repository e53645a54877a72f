/*
 * Holds the run's master-data settings: it guards the QLN modes, decides whether a part's master
 * data may be processed, and tells which attributes are synchronised and with which digit. The
 * modes live in OrvQLNRunModes, while the tables, the option records and the trace decision share
 * one process-wide state. The mode has to be set before Initialize, which builds the tables for it
 * from the built-in lists and the options. Getters and lookups then just read that state, so until
 * Initialize has filled it they find empty tables.
 */
#include "masterdata/OrvMDManager.h"

#include <cstdlib>
#include <string>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDUtils.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
using Table = std::map<std::string, std::string>;

using Statics = OrvMDManager::Statics;

// The state is made on the first call and every later call gets the same object, so a reference
// taken from it stays valid while the program runs.
Statics& GetState()
{
    static Statics state;
    return state;
}

bool Trace()
{
    Statics& state = GetState();
    // The switches are asked once and the answer is kept, so setting a test switch after the first
    // traced call has no effect unless the state is replaced.
    if (!state.traceDecided)
    {
        state.trace = OrvSystemTools::TestSwitchIsSetTo("OrvMDManager") != 0 ||
                      OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG") != 0;
        state.traceDecided = true;
    }
    return state.trace;
}

// Callers have to pass the current value before they store the new one, or the trace would show
// the new value twice.
void TraceChange(const char* context, int current, int value)
{
    if (!Trace())
        return;
    OrvQuorel::DebugOutput(context, "old = " + std::to_string(current));
    OrvQuorel::DebugOutput(context, "new = " + std::to_string(value));
}

// ---- Built-in synchronisation lists --------------------------------------------

const char kPrefix[] = "NSA::";

// Each entry is "(name,digits)" with one digit for each of the run modes 1 to 4, in that order.
// "(PartNumber,2779)" thus gives 2 in EXPORT_REPAIR, 7 in IMPORT_CREATE and IMPORT_PATCH, and 9 in
// IMPORT_REPAIR. The literals are joined without anything between them, so the tab at the end of a
// line is what parts its last entry from the next.
const char kProductList[] =
    "(PartNumber,2779)\t(j0RevSeq,2779)\t"
    "(j0RespDomain,2009)\t(Nomenclature,2009)\t(j0ChangeLetter,2009)\t(j0ShrPartCLCorvid,2009)\t"
    "(j0Nomenclature_en_us,2229)\t(j0ZGSNumber,2229)\t(j0BasePartnumber,2229)\t(j0ChangeDescription,2229)\t"
    "(j0NominalSize,2229)\t(j0CPSupplier,2229)\t(j0HNumber,2229)\t(j0MasterDataMethod,2229)\t"
    "(j0CertRel,2229)\t(j0FdokRel,2229)\t(j0SecRel,2229)\t(j0CPNumFeatureDS,2229)\t(j0CPNumFeatureDZ,2229)\t"
    "(j0VPDIdentNum,2229)\t(j0BmiBOMNorm,2229)\t(j0CPZDate,2229)\t(j0CPColor,2229)\t(j0CPDecor,2229)\t"
    "(j0CPFunctInstr,2229)\t(j0CPGenTol,2229)\t(j0CPGenTol2,2229)\t(j0CPGenTol3,2229)\t(j0CPMatAl,2229)\t"
    "(j0CPMatWEZ,2229)\t(j0CPStatFtr,2229)\t(j0CPSurfProt,2229)\t(j0Tolerancing,2229)\t(j0TheftRel,2229)\t"
    "(j0ESDCode,2229)\t(j0EeSigMark,2229)\t(j0EeSwSec,2229)\t(j0WeightProg,2229)\t(j0WeightReal,2229)\t"
    "(j0CPAuthor,2229)\t(j0CPDepartment,2229)\t(j0PartNumberAlias,2229)\t(j0HeatTreatment,2229)\t"
    "(j0Material2,2229)\t(j0ShrPartNoCorvid,2229)\t(j0ShrPartNoZNQ,2229)\t(j0ShrPartNoQWY,2229)\t"
    "(j0ShrPartNoRavelle,2229)\t(j0ShrPartCLRavelle,2229)\t(j0BasePartnumber,2229)\t(j0BmiBOMBemerkung,2229)\t"
    "(j0Strength,2229)\t(j0HTB,2229)\t"
    "(Revision,0770)\t(Sequence,0770)\t"
    "(Weight,2000)\t(DSDZFeaturesAllowed,2000)\t(CAD,2000)\t(ChangeNumber,2000)\t"
    "(j0StandardsMatrix,0009)\t"
    "(j0CPRevText,0220)\t"
    "(x0SubAssInstNames,0004)\t(x0PartPartNumbers,0004)\t(x0ModelInstNames,0004)\t(x0ModelPartNumbers,0004)\t"
    "(x0OldModelObids,0004)\t(x0NewModelObids,0004)";

// One attribute of the built-in part list with its geometry-part attribute
// and default value; null where the mapping and default lists lack it.
struct PartEntry
{
    bool pseudo; // the name carries the pseudo-attribute prefix
    const char* name;
    // One digit per run mode as in the product list; "0440" is 4 in modes 2 and 3 and 0 in modes 1
    // and 4.
    const char* code;
    const char* mapped;
    // An empty text and null differ: the empty text puts an entry with an empty value into the
    // default list, null puts none there.
    const char* defaultValue;
};

// The rows without a mapped name and default are the ones with the code "0000", so no built-in
// digit synchronises an attribute that has no counterpart. A new row with another code needs a
// mapped name to keep this so.
const PartEntry kPartEntries[] = {
    {false, "PartNumber", "2000", "SNR", ""},
    {false, "Nomenclature", "2000", "Title", ""},
    {false, "Sequence", "4009", "Sequence", ""},
    {false, "j0RevSeq", "2009", "Version", ""},
    {false, "j0Nomenclature_en_us", "0000", nullptr, nullptr},
    {false, "j0ZGSNumber", "2009", "ZGS", ""},
    {false, "j0HNumber", "0009", "ShownOn", ""},
    {false, "j0MasterDataMethod", "0000", nullptr, nullptr},
    {false, "j0CertRel", "2009", "CertRel", "-"},
    {false, "j0FdokRel", "2009", "FDOKRel", "-"},
    {false, "j0SecRel", "2009", "SafeRel", "-"},
    {false, "j0CPNumFeatureDS", "2009", "SafeRelNum", "0"},
    {false, "j0CPNumFeatureDZ", "2009", "CertRelNum", "0"},
    {false, "j0VPDIdentNum", "2009", "VPDIdent", "0"},
    {false, "j0CPZDate", "2009", "ZDate", ""},
    {false, "j0CPColor", "2009", "Color", ""},
    {false, "j0CPDecor", "2009", "Decor", ""},
    {false, "j0CPFunctInstr", "2009", "FunctInstr", ""},
    {false, "j0CPGenTol", "2009", "GenTol", ""},
    {false, "j0CPGenTol2", "2009", "GenTol2", ""},
    {false, "j0CPGenTol3", "2009", "GenTol3", ""},
    {false, "j0CPStatFtr", "2009", "StatFtr", ""},
    {false, "j0CPSurfProt", "2009", "SurfProt", ""},
    {false, "j0Tolerancing", "2009", "Tolerancing", ""},
    {false, "j0TheftRel", "0000", nullptr, nullptr},
    {false, "j0ESDCode", "2009", "ESD", ""},
    {false, "j0EeSigMark", "0000", nullptr, nullptr},
    {false, "j0EeSwSec", "0000", nullptr, nullptr},
    {false, "j0WeightProg", "0000", nullptr, nullptr},
    {false, "j0WeightReal", "0000", nullptr, nullptr},
    {false, "j0StandardsMatrix", "2009", "StandardsMatrix", ""},
    {false, "j0CPAuthor", "2000", "Author", ""},
    {false, "j0CPDepartment", "2000", "Department", ""},
    {false, "Lifecyclestate", "2009", "SmStatus", ""},
    {false, "ChangeNumber", "2009", "KEM", ""},
    {true, "OldVersion", "0009", "OldVersion", ""},
    {true, "HasMasterData", "2009", "HasMasterData", "-"},
    {true, "ESDCode", "0009", "ESDCode", ""},
    {true, "Mirror", "0009", "Mirror", ""},
    {true, "SNRMirror", "0009", "SNRMirror", ""},
    {true, "ZGSMirror", "0009", "ZGSMirror", ""},
    {true, "TotalWeight", "0009", "TotalWeight", ""},
    {true, "MasterDataVersion", "0009", "MasterDataVersion", ""},
    {true, "EDCode", "2009", "EDCode", ""},
    {false, "j0CPModTyp", "0440", "ModTyp", ""},
    {false, "j0WeightCalc", "0440", "WeightCalc", "0"},
    {false, "j0Height", "0440", "Height", "0"},
    {false, "j0CPArea", "0440", "Area", "0"},
    {false, "j0CPMatAL", "0440", "MatAL", ""},
    {false, "j0CPMatWEZ", "0440", "MatWEZ", ""},
    {false, "j0Material2", "0440", "Material2", ""},
    {false, "j0CPRemark", "0440", "Remark", ""},
    {false, "j0CPRevText", "0440", "CurRevText", ""},
    {false, "j0CentreOfGravity_x", "0440", "CoG_X", "0"},
    {false, "j0CentreOfGravity_y", "0440", "CoG_Y", "0"},
    {false, "j0CentreOfGravity_z", "0440", "CoG_Z", "0"},
    {false, "j0Ixx", "0440", "Ixx", "0"},
    {false, "j0Ixy", "0440", "Ixy", "0"},
    {false, "j0Ixz", "0440", "Ixz", "0"},
    {false, "j0Iyy", "0440", "Iyy", "0"},
    {false, "j0Iyz", "0440", "Iyz", "0"},
    {false, "j0Izz", "0440", "Izz", "0"},
    {false, "j0CPManuProc", "0440", "ManuProc", ""},
    {false, "j0CPTrademark", "0440", "Trademark", ""},
    {false, "j0CPMatID", "0440", "MatID", "0"},
    {false, "j0MaterialDetailMatrix", "0440", "RemarkMat", ""},
    {false, "j0GeoVolume", "0440", "Volume", "0"},
    {false, "j0CPDocReq", "0440", "DocReq", ""},
    {false, "j0CPSupplier", "0440", "Supplier", ""},
    {false, "j0CPSuppRev", "0440", "SuppRev", ""},
};

// The part, mapping or default list: column 0 the codes, 1 the mapped
// names, 2 the default values.
std::string BuiltInPartList(int column)
{
    std::string list;
    for (const PartEntry& entry : kPartEntries)
    {
        const char* value = column == 0 ? entry.code : column == 1 ? entry.mapped : entry.defaultValue;
        if (value == nullptr)
            continue;
        // The row of j0ZGSNumber becomes "(j0ZGSNumber,2009)" for column 0, "(j0ZGSNumber,ZGS)"
        // for column 1 and "(j0ZGSNumber,)" for column 2. The closing tab also separates the list
        // from the option text Initialize appends.
        list += std::string("(") + (entry.pseudo ? kPrefix : "") + entry.name + "," + value + ")\t";
    }
    return list;
}

// The attribute is looked up exactly as given, so the caller has to pass the qlnified name; an
// unknown name gives 0, the same as a stored digit 0.
int Lookup(const Table& table, const char* context, const std::string& attribute)
{
    if (Trace())
        OrvQuorel::DebugOutput(context, "attrname = " + attribute);
    const auto found = table.find(attribute);
    if (found == table.end())
        return 0;
    // A digit that is no decimal number counts as not synchronised.
    char* end = nullptr;
    const long value = std::strtol(found->second.c_str(), &end, 10);
    // For an empty text strtol leaves end on the terminating null, which looks like a complete
    // number, hence the separate test for empty. "7" gives 7, while "7a" stops at the "a" and
    // gives 0.
    return end != nullptr && *end == '\0' && !found->second.empty() ? static_cast<int>(value) : 0;
}

// The names whose digit in the table the option's list gave, each with the
// option and its value as messages show them.
Table CodesOfOption(const Table& table, const char* option, const std::string& list, int mode)
{
    Table result;
    if (list.empty())
        return result;
    // The digit of mode 1 stands at place 0, that of mode 4 at place 3. The mode must not be 0
    // here, which Initialize ensures by returning early.
    const size_t pos = static_cast<size_t>(mode - 1);
    const std::string shown = std::string(option) + " = >" + list + "<";
    for (const auto& [name, code] : OrvMDUtils::GetAttrsFromOptStringInternal(list))
    {
        const std::string key = OrvQLNTypeUtils::Qlnify(name);
        const auto found = table.find(key);
        // A code too short for the mode is skipped, and so is an entry whose digit is not the one
        // the table ended up with. In mode 1 an option entry with the code "3000" is recorded when
        // the table holds "3" for its name. An entry that repeats the built-in digit is recorded
        // as well.
        if (found != table.end() && pos < code.size() && found->second == std::string(1, code[pos]))
            result[key] = shown;
    }
    return result;
}

// Master data written into NX parts are read from the entity a digit names,
// and only 1 to 5 and 7 name one. A digit an option gives that names none
// would end the run at the first part that reaches it, after others were
// changed: it is refused before anything is written.
void RefuseCodesWithoutEntity(const Statics& state, int mode)
{
    // The check applies to the two repair modes with submode 0 and the QLN export switched on; in
    // any other run the codes pass unchecked.
    if ((mode != ORV_QLN_MODE_EXPORT_REPAIR && mode != ORV_QLN_MODE_IMPORT_REPAIR) ||
        OrvMDManager::GetQlnSubMode() != 0 || !OrvOpt::QuorelQlnExport())
        return;
    using Processing = OrvOptEnum::QuorelMDProcessing;
    const Processing processing = OrvOpt::QuorelMDProcessing();
    // The rows refer to the tables of the state and copy nothing. Drawings have no row, as no
    // option record is kept for them.
    const struct
    {
        bool used;
        const Table& table;
        const Table& options;
    } tables[] = {
        {processing == Processing::All || processing == Processing::OnlyProduct, state.productSynch,
         state.productCodeOptions},
        {processing == Processing::All || processing == Processing::OnlyPart, state.partSynch, state.partCodeOptions}};
    for (const auto& entry : tables)
    {
        if (!entry.used)
            continue;
        // Walking the option records instead of the table leaves the built-in digits out of the
        // check, such as the 9 of PartNumber in mode 4 of the product list.
        for (const auto& [key, option] : entry.options)
        {
            // at() finds each key, because CodesOfOption records a name only when this same table
            // holds it.
            const std::string& digit = entry.table.at(key);
            // 0 is let through although it names no entity, since it means that the attribute is
            // not synchronised.
            if (digit != "6" && digit != "8" && digit != "9")
                continue;
            OrvQuorel::AbortWithCode(211,
                                     option + ": the synch code " + digit + " of >" + key + "< in QLN mode " +
                                         OrvMDManager::GetQlnModeAsString() +
                                         " names no entity the master data of NX parts can be read from "
                                         "(only 1 to 5 and 7 do)",
                                     1);
            // One refused code ends the check, so at most one is reported even when the option
            // holds several.
            return;
        }
    }
}

void DumpKeys(const Table& table, const std::string& header)
{
    OrvQuorel::DebugOutput("OrvMDManager::Initialize", header);
    OrvSTLTools::DumpMap(table, "", false);
}
} // namespace

// ---- Run modes -------------------------------------------------------------------

void OrvMDManager::SetQlnMode(int mode)
{
    const int current = GetQlnMode();
    TraceChange("OrvMDManager::SetQlnMode", current, mode);
    // 0 counts as not set, so the first call may choose any mode and a repeated call with the same
    // mode passes. Going from 1 to 4 is refused, and so is going from 1 back to 0.
    if (current != 0 && current != mode)
        OrvQuorel::Abort("Internal error in OrvMDManager::SetQlnMode, mode gets overwritten", 1);
    OrvQLNRunModes::SetQlnMode(mode);
}

// The value comes from OrvQLNRunModes on each call and is not kept here, so a mode set there
// directly is seen as well.
int OrvMDManager::GetQlnMode()
{
    return OrvQLNRunModes::GetQlnMode();
}

std::string OrvMDManager::GetQlnModeAsString()
{
    static const char* const kTexts[] = {"UNKNOWN",       "EXPORT_REPAIR",        "IMPORT_CREATE", "IMPORT_PATCH",
                                         "IMPORT_REPAIR", "IMPORT_CREATE_PLMXML", "MAXIMUM"};
    const int mode = GetQlnMode();
    // The bounds have to follow the text table: seven texts, indexes 0 to 6. A mode outside them
    // gives "<unknown>", while the unset mode 0 gives "UNKNOWN".
    return mode >= 0 && mode <= 6 ? kTexts[mode] : "<unknown>";
}

void OrvMDManager::SetQlnSubMode(int subMode)
{
    const int current = GetQlnSubMode();
    TraceChange("OrvMDManager::SetQlnSubMode", current, subMode);
    // 0 is both the ordinary submode and the unset one, so a run that set 0 can still move to 1 or
    // 2, but not from there to another value.
    if (current != 0 && current != subMode)
        OrvQuorel::Abort("Internal error in OrvMDManager::SetQlnSubMode, submode gets overwritten", 1);
    OrvQLNRunModes::SetQlnSubMode(subMode);
}

int OrvMDManager::GetQlnSubMode()
{
    return OrvQLNRunModes::GetQlnSubMode();
}

void OrvMDManager::SetQlnFolderReadMode(int mode)
{
    // Unlike mode and submode, the folder modes have no guard against a second value; the change
    // is only traced, before the new value replaces the old one.
    TraceChange("OrvMDManager::SetQlnFolderReadMode", GetQlnFolderReadMode(), mode);
    OrvQLNRunModes::SetQlnFolderReadMode(mode);
}

int OrvMDManager::GetQlnFolderReadMode()
{
    return OrvQLNRunModes::GetQlnFolderReadMode();
}

void OrvMDManager::SetQlnFolderWriteMode(int mode)
{
    // The old value is read while the arguments are built, so this call has to stay ahead of the
    // setter below.
    TraceChange("OrvMDManager::SetQlnFolderWriteMode", GetQlnFolderWriteMode(), mode);
    OrvQLNRunModes::SetQlnFolderWriteMode(mode);
}

int OrvMDManager::GetQlnFolderWriteMode()
{
    return OrvQLNRunModes::GetQlnFolderWriteMode();
}

int OrvMDManager::IsMDProcessingActive(ORVNXPart* part, const std::string& action)
{
    const char* const context = "OrvMDManager::IsMDProcessingActive";
    if (part == nullptr)
        return 0;
    using Processing = OrvOptEnum::QuorelMDProcessing;
    const Processing value = OrvOpt::QuorelMDProcessing();
    const std::string file = part->GetFileName();
    // JT wrappers are turned away before the option is applied, so not even "All" opens them, and
    // no message is written for them.
    if (part->IsJTWrapper() != 0)
        return 0;
    // This start value decides for a part that is neither drawing, part nor product: any setting
    // but None lets it through. For the others the first kind that matches replaces it, so under
    // OnlyPart a geometry part is active and a product is not.
    bool active = value != Processing::None;
    if (part->IsDrawing() != 0)
        active = value == Processing::All || value == Processing::OnlyDrawing;
    else if (part->IsPart() != 0)
        active = value == Processing::All || value == Processing::OnlyPart;
    else if (part->IsProduct() != 0)
        active = value == Processing::All || value == Processing::OnlyProduct;
    // A refusal is handed to the debug output whether or not the class trace is on, while a
    // permission is handed over only with the trace.
    if (!active)
        OrvQuorel::DebugOutput(context,
                               "QuorelMDProcessing is set to >" + OrvOpt::Text(OrvOptId::QuorelMDProcessing) + "<",
                               "Do not " + action + " for document " + file);
    else if (Trace())
        OrvQuorel::DebugOutput(context,
                               "QuorelMDProcessing is set to >" + OrvOpt::Text(OrvOptId::QuorelMDProcessing) + "<",
                               "Do " + action + " for document " + file);
    return active ? 1 : 0;
}

// ---- Synchronisation tables ------------------------------------------------------

void OrvMDManager::Initialize()
{
    const char* const context = "OrvMDManager::Initialize";
    const int mode = GetQlnMode();
    // Without a mode there is no digit to pick, so the tables stay as they were, which is empty on
    // a first call. A later call with the mode set fills them.
    if (mode == 0)
    {
        OrvQuorel::DebugOutput(context, "Initializing OrvMDManager with unknown QLN mode,",
                               "no initialization of internal master data attribute lists");
        return;
    }
    Statics& state = GetState();
    state.ftrExtMaster = OrvOpt::QuorelMetaDataMaster() == OrvOptEnum::QuorelMetaDataMaster::V5FtrExt;
    // The option text follows the built-in text, so an option entry of the
    // same name replaces the built-in one.
    state.productSynch = OrvMDUtils::GetAttrsFromOptString(kProductList + OrvOpt::QuorelMDSynchAttrsProduct(), mode);
    state.partSynch = OrvMDUtils::GetAttrsFromOptString(BuiltInPartList(0) + OrvOpt::QuorelMDSynchAttrsPart(), mode);
    // Drawings have no built-in list: with an empty option no drawing attribute is synchronised.
    state.drawingSynch = OrvMDUtils::GetAttrsFromOptString(OrvOpt::QuorelMDSynchAttrsDrawing(), mode);
    // The option records compare their digits with the finished tables, so they have to be built
    // after them.
    state.productCodeOptions =
        CodesOfOption(state.productSynch, "QuorelMDSynchAttrsProduct", OrvOpt::QuorelMDSynchAttrsProduct(), mode);
    state.partCodeOptions =
        CodesOfOption(state.partSynch, "QuorelMDSynchAttrsPart", OrvOpt::QuorelMDSynchAttrsPart(), mode);
    // Mapping and default values do not depend on the mode, which is why it is not passed here.
    state.partMapping =
        OrvMDUtils::GetAttrMapFromOptString(BuiltInPartList(1) + OrvOpt::QuorelMDSynchAttrsPartMapping());
    state.partDefaults =
        OrvMDUtils::GetAttrMapFromOptString(BuiltInPartList(2) + OrvOpt::QuorelMDSynchAttrsPartDefVals());
    // The check reads the tables and the option records, so it has to follow both; it also runs
    // without the trace, as the return for an untraced run comes after it.
    RefuseCodesWithoutEntity(state, mode);
    if (!Trace())
        return;
    OrvQuorel::DebugOutput(context, "internal maps:");
    DumpKeys(state.partMapping, "[CATPart    Map QLN AttrNames -> MDTool AttrNames]");
    DumpKeys(state.productSynch, "[CATProduct Map QLN AttrNames -> Synch Code]");
    DumpKeys(state.partSynch, "[CATPart    Map QLN AttrNames -> Synch Code]");
    DumpKeys(state.drawingSynch, "[CATDrawing Map QLN AttrNames -> Synch Code]");
    DumpKeys(state.partDefaults, "[CATPart    Map QLN AttrNames -> Default Value]");
}

// False until Initialize has read the option, which looks the same as another master being set.
bool OrvMDManager::IsFtrExtMaster()
{
    return GetState().ftrExtMaster;
}

// The caller gets a copy. Changing it does not touch the state, and iterators from two separate
// calls belong to different maps and must not be combined.
std::map<std::string, std::string> OrvMDManager::GetProductSynchTable()
{
    return GetState().productSynch;
}

std::map<std::string, std::string> OrvMDManager::GetPartSynchTable()
{
    return GetState().partSynch;
}

std::map<std::string, std::string> OrvMDManager::GetDrawingSynchTable()
{
    return GetState().drawingSynch;
}

std::map<std::string, std::string> OrvMDManager::GetPartAttrMapping()
{
    return GetState().partMapping;
}

// An attribute missing from this map has no default at all, while one with an empty text has the
// empty default; a find tells them apart, operator[] does not.
std::map<std::string, std::string> OrvMDManager::GetPartDefaultValues()
{
    return GetState().partDefaults;
}

// False selects the product records, so a drawing attribute must not be asked for here: it would
// be answered from the product option.
std::string OrvMDManager::GetSynchCodeOption(bool partTable, const std::string& attribute)
{
    const Table& options = partTable ? GetState().partCodeOptions : GetState().productCodeOptions;
    const auto found = options.find(attribute);
    return found != options.end() ? found->second : std::string();
}

int OrvMDManager::IsSynchAttrProd(const std::string& attribute)
{
    return Lookup(GetState().productSynch, "OrvMDManager::IsSynchAttrProd", attribute);
}

int OrvMDManager::IsSynchAttrPart(const std::string& attribute)
{
    return Lookup(GetState().partSynch, "OrvMDManager::IsSynchAttrPart", attribute);
}

// Only names from the drawing option can give a digit here; an attribute known for products or
// parts alone gives 0.
int OrvMDManager::IsSynchAttrDraw(const std::string& attribute)
{
    return Lookup(GetState().drawingSynch, "OrvMDManager::IsSynchAttrDraw", attribute);
}

bool OrvMDManager::TraceIsOn()
{
    return Trace();
}

// The reference gives the befriended OrvMasterDataTestState write access. Assigning a fresh
// Statics empties the tables and lets the trace switches be asked again, but the QLN modes are
// kept in OrvQLNRunModes and stay as they are.
OrvMDManager::Statics& OrvMDManager::State()
{
    return GetState();
}
