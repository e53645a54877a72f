/*
 * Decides whether an NX part counts as a piece part, an assembly ("product"), a drawing or a JT
 * part, and caches the answer in mBestType. The type tests go through GetBestType, which on a
 * cache miss runs GetMyOwnHeuristicType; that reads the type attribute first and otherwise judges
 * by root component, drawing objects and the enforced piece part flag. GetMyFinalDrawingType then
 * records the physical type and may turn a drawing into another type as the options demand.
 * Validation runs from DoClassifyAndValidate into CheckAssembly or CheckPart and hands back heap
 * records that the caller must delete. Trace flag, validation mode and marker text are shared by
 * all instances through State().
 */
#include "nxwrapper/ORVNXPartClassificator.h"

#include <cstring>
#include <set>
#include <string>

#include "nxsim/MethodologyChecker.h"
#include "nxsim/NXOpen.h"
#include "nxsim/uf_content.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

const char* const kTypeAttribute = "TZR_PARTTYPE";

// A negative indent counts as zero; without the test the cast to an unsigned size would ask for a
// huge string.
std::string ClassificatorIndent(int indent)
{
    return std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
}

// This is a plain substring search, so a word also matches when it is only part of a longer entry
// in the switch text.
bool ClassificatorSwitchContains(const char* word)
{
    return ORVNXSysUtils_GetGenericTestSwitch().find(word) != std::string::npos;
}

void CheckerWarning(const char* method)
{
    ORVNXSysUtils_LogWarning(std::string("[!ORV_USE_TZR_CHECKER] Cannot use ") + method);
}

} // namespace

// The part is only referenced, not owned, and nothing is asked of it here. UNDEFINED stands for
// "not classified yet", so the first type query does the work.
ORVNXPartClassificator::ORVNXPartClassificator(ORVNXPart* part)
    : mpPart(part), mBestType(ORV_NXPART_TYPE_UNDEFINED), mBestTypePhys(ORV_NXPART_TYPE_UNDEFINED)
{
}

ORVNXPartClassificator::~ORVNXPartClassificator() = default;

// The function-local static is built on first use, so it is ready even if another static
// initializer calls in early. Every instance reads and writes the same object.
ORVNXPartClassificator::Statics& ORVNXPartClassificator::State()
{
    static Statics state;
    return state;
}

bool ORVNXPartClassificator::IsTracing(const char* method)
{
    Statics& s = State();
    // A negative flag means the general switch has not been looked up yet. The result is kept for
    // the rest of the process, so changing that switch later has no effect here, while the
    // method's own name is searched again on calls where the general switch is off.
    if (s.traceFlag < 0)
    {
        s.traceFlag = ClassificatorSwitchContains("ORVNXWrapper") ? 1 : 0;
    }
    return s.traceFlag == 1 || ClassificatorSwitchContains(method);
}

// ---------------------------------------------------------------- type tests

int ORVNXPartClassificator::IsProduct()
{
    // A settled type is answered from the cache without touching the part. Only a volatile one
    // leads to GetBestType, which may log, query NX and store its result.
    if (!PartTypeIsVolatile(mBestType))
    {
        return mBestType == ORV_NXPART_TYPE_PRODUCT ? 1 : 0;
    }
    if (GetBestType() == ORV_NXPART_TYPE_PRODUCT)
    {
        mBestType = ORV_NXPART_TYPE_PRODUCT;
        return 1;
    }
    return 0;
}

int ORVNXPartClassificator::IsPart()
{
    if (!PartTypeIsVolatile(mBestType))
    {
        return mBestType == ORV_NXPART_TYPE_PART ? 1 : 0;
    }
    if (GetBestType() == ORV_NXPART_TYPE_PART)
    {
        mBestType = ORV_NXPART_TYPE_PART;
        return 1;
    }
    return 0;
}

int ORVNXPartClassificator::IsDrawing()
{
    if (!PartTypeIsVolatile(mBestType))
    {
        // The answer follows the configured drawing handling: a part the heuristic takes for a
        // drawing gives 0 here under AsGEO and 1 from IsPart, while GetBestTypePhys still reports
        // DRAWING.
        return mBestType == ORV_NXPART_TYPE_DRAWING ? 1 : 0;
    }
    if (GetBestType() == ORV_NXPART_TYPE_DRAWING)
    {
        mBestType = ORV_NXPART_TYPE_DRAWING;
        return 1;
    }
    return 0;
}

int ORVNXPartClassificator::IsTypeOf(ORV_NXPART_TYPE type)
{
    switch (type)
    {
    case ORV_NXPART_TYPE_ANY: return 1;
    case ORV_NXPART_TYPE_PRODUCT: return IsProduct();
    case ORV_NXPART_TYPE_PART: return IsPart();
    case ORV_NXPART_TYPE_DRAWING: return IsDrawing();
    // The remaining types are compared with the cache alone and start no classification. On an
    // unclassified part a query for JTPRT therefore gives 0, even if GetBestType would later find
    // that type.
    default: return mBestType == type ? 1 : 0;
    }
}

// Returns the cached type or computes and stores it. The heuristic it calls also sets
// mBestTypePhys and may set mGuessedWhilePartial, so the first call changes more than mBestType.
ORV_NXPART_TYPE ORVNXPartClassificator::GetBestType()
{
    if (!PartTypeIsVolatile(mBestType))
    {
        return mBestType;
    }
    // This result is deliberately not stored: mBestType stays volatile. A type settled before the
    // part was closed is still returned by the test above.
    if (mpPart == nullptr || mpPart->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        return ORV_NXPART_TYPE_UNDEFINED;
    }
    std::string name = mpPart->ShortCharacteristicName();
    int isDefinitive = 0;
    ORV_NXPART_TYPE heuristic = GetMyOwnHeuristicType(isDefinitive);
    ORV_NXPART_TYPE result = heuristic;
    if (heuristic == ORV_NXPART_TYPE_UNDEFINED)
    {
        // PART is the fallback when the heuristic gives nothing, for instance on an enforced piece
        // part that has a root component. Since it is cached below, later calls return PART
        // without repeating the error.
        result = ORV_NXPART_TYPE_PART;
        ORVNXSysUtils_LogError("Neither heuristic nor TZR type classification on >" + name + "<, assume a >" +
                               GetPartTypeAsTZRString(ORV_NXPART_TYPE_PART) + "<");
    }
    else
    {
        // Every part passes here: the line is made only where it is written.
        const std::string type = GetPartTypeAsTZRString(heuristic);
        if (ORVNXSysUtils_GetLogLevel() > 4)
            ORVNXSysUtils_LogTrace("ORVNXPartClassificator::GetBestType",
                                   "Consistent type classification >" + type + "< on >" + name + "<");
    }
    mBestType = result;
    return result;
}

std::string ORVNXPartClassificator::GetBestTypeAsString()
{
    return GetPartTypeAsString(GetBestType());
}
// The text is copied without a length check. The longest type name, "[UNDEFINED PARTTYPE]", has 20
// characters, so the buffer must hold at least 21 bytes.
void ORVNXPartClassificator::GetBestTypeAsStringC(char* buffer)
{
    GetPartTypeAsStringC(GetBestType(), buffer);
}
// Gives the type before the drawing option was applied. It does not start a classification, so it
// stays UNDEFINED until the heuristic has run or SetBestTypePhys was called.
ORV_NXPART_TYPE ORVNXPartClassificator::GetBestTypePhys()
{
    return mBestTypePhys;
}
void ORVNXPartClassificator::SetBestTypePhys(ORV_NXPART_TYPE type)
{
    mBestTypePhys = type;
}
std::string ORVNXPartClassificator::GetBestTypePhysAsString()
{
    return GetPartTypeAsString(mBestTypePhys);
}
void ORVNXPartClassificator::GetBestTypePhysAsStringC(char* buffer)
{
    GetPartTypeAsStringC(mBestTypePhys, buffer);
}

void ORVNXPartClassificator::SetKnownType(ORV_NXPART_TYPE type)
{
    // UNDEFINED is refused because it would silently put the object back into the unclassified
    // state; the stored type stays as it was.
    if (type == ORV_NXPART_TYPE_UNDEFINED)
    {
        ORVNXSysUtils_LogError("ORVNXPartClassificator::SetKnownType : cannot set part type to 'unknown'");
        return;
    }
    // Only a real change is reported. The first assignment and a repeat of the same type pass
    // without a warning.
    if (mBestType != ORV_NXPART_TYPE_UNDEFINED && mBestType != type)
    {
        ORVNXSysUtils_LogWarning("ORVNXPartClassificator::SetKnownType : reset part type from >" +
                                 GetPartTypeAsTZRString(mBestType) + "< to >" + GetPartTypeAsTZRString(type) + "<");
    }
    mBestType = type;
    // A type given from outside is no longer a guess, so a later ForgetPartialLoadGuess must leave
    // it alone.
    mGuessedWhilePartial = false;
}

// Drops a type that was guessed while the part was not fully loaded, so that the next query
// classifies again. Types with the flag cleared survive, which makes the call harmless for parts
// classified when fully loaded.
void ORVNXPartClassificator::ForgetPartialLoadGuess()
{
    if (!mGuessedWhilePartial)
        return;
    mGuessedWhilePartial = false;
    // Both types came from the same guess and must go together; otherwise the physical type would
    // still show the old result.
    mBestType = ORV_NXPART_TYPE_UNDEFINED;
    mBestTypePhys = ORV_NXPART_TYPE_UNDEFINED;
}

// Passes the type to the attribute or checker setter chosen by the switch, then stores it. Without
// a part handle neither happens and the cached type is kept.
void ORVNXPartClassificator::SetTZRType(ORV_NXPART_TYPE type)
{
    if (mpPart == nullptr || mpPart->GetHandle(0) == nullptr)
    {
        ORVNXSysUtils_LogError("ORVNXPartClassificator::SetTZRType : handle == NULL");
        return;
    }
    if (ClassificatorSwitchContains("SetAttributeTZRType"))
    {
        SetAttributeTZRType(type);
    }
    else
    {
        SetCheckerTZRType(type);
    }
    // Recording the guessed type keeps it a guess; any other type is a decision.
    if (type != mBestType)
        mGuessedWhilePartial = false;
    // The comparison above needs the old value, so the assignment comes last. Example: after a
    // partial-load guess of PART, setting PART leaves the guess flag on and the type can still be
    // forgotten, while setting PRODUCT clears the flag and the type stays.
    mBestType = type;
}

// ---------------------------------------------------------------- checker stand-ins

// The methodology checker's type attribute is neither read nor written on this platform.
ORV_NXPART_TYPE ORVNXPartClassificator::GetAttributeTZRType()
{
    return ORV_NXPART_TYPE_UNDEFINED;
}
void ORVNXPartClassificator::SetAttributeTZRType(ORV_NXPART_TYPE /*type*/) {}

ORV_NXPART_TYPE ORVNXPartClassificator::GetCheckerTZRType()
{
    if (mpPart == nullptr || mpPart->GetHandle(0) == nullptr)
    {
        ORVNXSysUtils_LogError("ORVNXPartClassificator::GetCheckerTZRType : handle == NULL");
        return ORV_NXPART_TYPE_UNDEFINED;
    }
    CheckerWarning("ORVNXPartClassificator::GetCheckerTZRType");
    return ORV_NXPART_TYPE_UNDEFINED;
}

void ORVNXPartClassificator::SetCheckerTZRType(ORV_NXPART_TYPE /*type*/)
{
    CheckerWarning("ORVNXPartClassificator::SetCheckerTZRType");
}

int ORVNXPartClassificator::CheckTZRType(char* /*data*/)
{
    CheckerWarning("ORVNXPartClassificator::CheckTZRType");
    return 0;
}

// ---------------------------------------------------------------- validation

std::vector<ORVNXInvalidationData*> ORVNXPartClassificator::DoClassifyAndValidate(int isAssembly)
{
    // placeholder
    const bool tracing = IsTracing("ORVNXPartClassificator::DoClassifyAndValidate");
    std::vector<ORVNXInvalidationData*> findings;
    ORVNXSysUtils_LogWarning("ORVNXPartClassificator::DoClassifyAndValidate is a no-op");
    if (mpPart == nullptr)
    {
        ORVNXSysUtils_Abort(ORVNXSysUtils_InternalErrorText("ORVNXPartClassificator::DoClassifyAndValidate", __LINE__,
                                                            __FILE__, "mpPart == NULL"),
                            210);
        return findings;
    }
    if (ClassificatorSwitchContains("DontClassifyAndValidatePrts"))
    {
        return findings;
    }
    // A closed part keeps its wrapper but has nothing left to check; the
    // unsupported single-part check would end the run.
    if (mpPart->IsMarked(WAS_CLOSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        return findings;
    }
    if (tracing)
    {
        // The dump calls GetBestType itself, so with tracing on the part is already classified
        // before the check starts.
        Dump(0);
    }
    // The part is made the display part before either check runs. The null and closed tests above
    // have to come first, since this call needs a usable part.
    mpPart->SetDisplay();
    if (isAssembly != 0)
    {
        if (tracing)
        {
            ORVNXSysUtils_LogInfo("Now calling CheckAssembly() for >" + mpPart->ShortCharacteristicName() + "<");
        }
        findings = CheckAssembly();
    }
    else
    {
        findings = CheckPart();
    }
    if (tracing)
    {
        Dump(0);
        for (ORVNXInvalidationData* finding : findings)
        {
            DumpInvalidationData(finding, 0);
        }
    }
    // Ownership of the records passes to the caller. An empty vector can mean no findings, but
    // also a closed part or validation turned off by the switch.
    return findings;
}

// For callers that need only the number of findings: the records are counted and then deleted
// here, so none leave this method.
int ORVNXPartClassificator::DoClassifyAndValidateSize(int isAssembly)
{
    std::vector<ORVNXInvalidationData*> findings = DoClassifyAndValidate(isAssembly);
    int size = static_cast<int>(findings.size());
    for (ORVNXInvalidationData* finding : findings)
    {
        delete finding;
    }
    return size;
}

namespace
{

// The findings of the stand-in checker on the part itself. Their texts live
// as long as the process: a record's message is never freed with it.
std::vector<ORVNXInvalidationData*> StandInFindings(ORVNXPart* part)
{
    // A set keeps its elements at fixed addresses while it grows, so the character pointers handed
    // out below stay valid. Equal texts are stored once and shared by all records that carry them.
    static std::set<std::string> texts;
    std::vector<ORVNXInvalidationData*> findings;
    for (const std::string& text : nxsim::MethodologyFindings(part->GetFullPath()))
    {
        auto* finding = new ORVNXInvalidationData();
        finding->cause = ORV_NXPART_INVALIDATION_CAUSE_FUNCTION;
        // For a text already present, insert returns the existing element, so the pointer is valid
        // either way. The cast only fits the field's type: writing through it would alter a set
        // key, so such a record must not be the receiver in CopyInvalidationData.
        finding->message = const_cast<char*>(texts.insert(text).first->c_str());
        finding->objectTag = part->GetTag();
        finding->faultyObject = part;
        findings.push_back(finding);
    }
    return findings;
}

} // namespace

// Needs a non-null part, which DoClassifyAndValidate has checked. The findings concern this part
// alone; its components are not visited.
std::vector<ORVNXInvalidationData*> ORVNXPartClassificator::CheckAssembly()
{
    const std::string text = "TZr-style classification/validation of >" + mpPart->GetFileName() + "<";
    ORVNXSysUtils_LogInfoAlways("Start    " + text);
    if (ClassificatorSwitchContains("DumpLoadedParts"))
    {
        ORVNXSession::DumpLoadedParts(0);
    }
    std::vector<ORVNXInvalidationData*> findings = StandInFindings(mpPart);
    ORVNXSysUtils_LogInfoAlways("Finished " + text);
    if (ClassificatorSwitchContains("DumpLoadedParts"))
    {
        ORVNXSession::DumpLoadedParts(0);
    }
    return findings;
}

std::vector<ORVNXInvalidationData*> ORVNXPartClassificator::CheckPart()
{
    ORVNXSysUtils_Abort("calling CheckPart() is not fully supported by TZR", 210);
    // The empty result only satisfies the signature in case the abort call returns.
    return {};
}

std::vector<ORVNXInvalidationData*> ORVNXPartClassificator::GetErrorsFromTZrCheckerInfo(TZrCheckerInfo* /*info*/)
{
    return {};
}

// Copies into a record whose message buffer the receiver has already supplied; nothing is
// allocated. The faulty object is shared by pointer, not duplicated.
void ORVNXPartClassificator::CopyInvalidationData(ORVNXInvalidationData* from, ORVNXInvalidationData* to)
{
    if (from == nullptr || to == nullptr)
    {
        return;
    }
    to->userData = from->userData;
    to->cause = from->cause;
    to->objectTag = from->objectTag;
    to->faultyObject = from->faultyObject;
    // The receiver's buffer holds kInvalidationMessageBuffer bytes; a longer text is not copied.
    if (from->message != nullptr && to->message != nullptr &&
        std::strlen(from->message) < kInvalidationMessageBuffer - 1)
    {
        std::strcpy(to->message, from->message);
    }
    to->info = from->info;
    to->suppressed = from->suppressed;
}

// Writes one record to the log and accepts null for the record, its message and its faulty object,
// using placeholder texts for the last two.
void ORVNXPartClassificator::DumpInvalidationData(ORVNXInvalidationData* record, int indent)
{
    if (record == nullptr)
    {
        return;
    }
    const std::string pad = ClassificatorIndent(indent);
    ORVNXSysUtils_LogWarning(pad + "Category      = >" + InvCauseAsString(record->cause) + "<");
    ORVNXSysUtils_LogTrace("ORVNXPartClassificator::DumpInvalidationData",
                           pad + "ObjectTag     = >" + std::to_string(record->objectTag) + "<");
    ORVNXSysUtils_LogWarning(
        pad + "Message       = >" +
        (record->message != nullptr ? std::string(record->message) : std::string("<Unknown invalidation cause>")) +
        "<");
    ORVNXSysUtils_LogWarning(pad + "Faulty object = >" +
                             (record->faultyObject != nullptr
                                  ? ORVNXObject::GetClassIdAsString(record->faultyObject->GetClassId()) + " : " +
                                        record->faultyObject->ShortCharacteristicName()
                                  : std::string("<Unknown object/objecttype>")) +
                             "<");
    ORVNXSysUtils_LogWarning(pad);
}

void ORVNXPartClassificator::Dump(int indent)
{
    const char* const self = "ORVNXPartClassificator::Dump";
    if (mpPart == nullptr)
    {
        ORVNXSysUtils_LogInfo(std::string(self) + "NULL part");
        return;
    }
    const std::string pad = ClassificatorIndent(indent);
    ORVNXSysUtils_LogInfo(pad + self + " starting for >" + mpPart->ShortCharacteristicName() + "<");
    int isDefinitive = 0;
    // The entries are evaluated in order and are not mere reads: the checker query logs a warning,
    // the heuristic rewrites the physical type and GetBestType fills the cache. The last line can
    // differ from the heuristic line, for example when SetKnownType has fixed the type.
    const std::pair<const char*, ORV_NXPART_TYPE> lines[] = {
        {"GetCheckerTZRType()", GetCheckerTZRType()},
        {"GetAttributeTZRType()", GetAttributeTZRType()},
        {"GetMyOwnHeuristicType()", GetMyOwnHeuristicType(isDefinitive)},
        {"GetBestType()", GetBestType()},
    };
    for (const auto& line : lines)
    {
        ORVNXSysUtils_LogInfo(pad + ORVNXSysUtils_PadString(line.first, 34, 0, " ") + " = >" +
                              GetPartTypeAsString(line.second) + "<");
    }
}

// ---------------------------------------------------------------- own heuristic

ORV_NXPART_TYPE ORVNXPartClassificator::GetMyOwnHeuristicType(int& isDefinitive)
{
    const char* const self = "ORVNXPartClassificator::GetMyOwnHeuristicType";
    const bool tracing = IsTracing(self);
    // Set before the first return, so the caller gets a defined value on failure too.
    isDefinitive = 0;
    if (mpPart == nullptr || mpPart->GetHandle(0) == nullptr)
    {
        ORVNXSysUtils_LogError(std::string(self) + " : handle == NULL");
        return ORV_NXPART_TYPE_UNDEFINED;
    }
    const std::string name = mpPart->ShortCharacteristicName();
    const int enforced = IsEnforcedPiecePart();
    const int drawingTag = HasDrawingTag();
    const int root = mpPart->GetRootComponentHandle() != nullptr ? 1 : 0;
    if (mpPart->IsJTWrapper() == ORV_JT_WRAPPER_TYPE_JT)
    {
        isDefinitive = 1;
    }
    // Asked of every part: the marker and the trace lines are made once, and
    // only when traces are written.
    static const std::string unset = ORVNXObject::GetUnsetMarker(kTypeAttribute);
    const bool traces = ORVNXSysUtils_GetLogLevel() > 4;
    const std::string value = mpPart->GetAttributeAsString(kTypeAttribute);
    // The attribute wins over all structural evidence. It also returns before the partial-load
    // test below, because a type stated on the part does not depend on whether its components are
    // visible.
    if (value != unset)
    {
        if (traces)
            ORVNXSysUtils_LogTrace(self, std::string(kTypeAttribute) + " is set to >" + value + "< on " + name);
        // An attribute text that is not recognised becomes UNDEFINED here, and GetBestType then
        // falls back to PART. The structural rules below are not tried in that case.
        return GetMyFinalDrawingType(GetPartTypeFromTZRString(value));
    }
    if (traces)
        ORVNXSysUtils_LogTrace(self, std::string(kTypeAttribute) + " is not set on " + name);
    // NX shows no components of a part it holds partially: such a part
    // looks like a geometry part until it is loaded fully.
    if (!root && mpPart->GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
        mGuessedWhilePartial = true;
    if (tracing)
    {
        ORVNXSysUtils_LogTrace(self, name + " is " + (enforced ? "" : "NOT ") + "an enforced piece part");
        ORVNXSysUtils_LogTrace(self, name + " does " + (drawingTag ? "" : "NOT ") + "contain drawing tag(s)");
        ORVNXSysUtils_LogTrace(self, name + " has " + (root ? "" : "NOT ") + "a root component");
    }
    // PART is the starting value and holds for every part without a root component. With a root,
    // an ordinary part becomes DRAWING if it has a drawing tag and PRODUCT if not. Example:
    // enforced 0, drawingTag 1, root 1 gives DRAWING; the same part with root 0 gives PART.
    ORV_NXPART_TYPE type = ORV_NXPART_TYPE_PART;
    if (!enforced)
    {
        if (drawingTag)
        {
            type = root ? ORV_NXPART_TYPE_DRAWING : ORV_NXPART_TYPE_PART;
            isDefinitive = root;
        }
        else
        {
            type = root ? ORV_NXPART_TYPE_PRODUCT : ORV_NXPART_TYPE_PART;
            isDefinitive = root;
        }
    }
    else if (root)
    {
        // An enforced piece part should have no components, so a root component contradicts the
        // flag and no type is chosen.
        type = ORV_NXPART_TYPE_UNDEFINED;
        isDefinitive = 1;
        ORVNXSysUtils_LogError("Unexpected classification for enforced piece part >" + name + "<");
    }
    else
    {
        isDefinitive = 1;
    }
    if (tracing)
    {
        if (type == ORV_NXPART_TYPE_UNDEFINED)
        {
            ORVNXSysUtils_LogTrace(self, "Heuristic typification for >" + name + "< does not give a result");
        }
        else
        {
            ORVNXSysUtils_LogTrace(self, "Heuristic typification for >" + name + "< = >" +
                                             GetPartTypeAsTZRString(type) +
                                             "< (isDefinitive = " + std::to_string(isDefinitive) + ")");
        }
    }
    // Applied after the trace above, which therefore shows the type before the drawing option
    // changes it.
    type = GetMyFinalDrawingType(type);
    // On this path the caller receives 0 in every case; the values set above serve the trace text.
    // Only the attribute path can return 1, for a JT wrapper.
    isDefinitive = 0;
    return type;
}

// Both paths of the heuristic end here. Example: DRAWING with option AsGEO stores DRAWING as the
// physical type and returns PART; with AsASM it returns PRODUCT.
ORV_NXPART_TYPE ORVNXPartClassificator::GetMyFinalDrawingType(ORV_NXPART_TYPE type)
{
    // Must run before the option is applied, or the physical type would lose the fact that the
    // part is a drawing.
    SetBestTypePhys(type);
    const std::string option = ORVNXOptionManager::GetInstance().QuorelDrawingClassification();
    if (type == ORV_NXPART_TYPE_DRAWING && option != "Standard")
    {
        if (option == "AsGEO")
        {
            ORVNXSysUtils_LogTrace("ORVNXPartClassificator::GetMyFinalDrawingType",
                                   "Drawing classification 'as part' as per DrawingClassification=AsGEO");
            return ORV_NXPART_TYPE_PART;
        }
        if (option == "AsASM")
        {
            ORVNXSysUtils_LogTrace("ORVNXPartClassificator::GetMyFinalDrawingType",
                                   "Drawing classification 'as asm' as per DrawingClassification=AsASM");
            return ORV_NXPART_TYPE_PRODUCT;
        }
    }
    // Types other than DRAWING pass unchanged, and so does a drawing when the option holds none of
    // the known words.
    return type;
}

// A part counts as having a drawing only if it holds a drawing object and at least one view. A
// drawing object with 0 views gives 0; 3 views without a drawing object also give 0, with a
// warning. The part must not be null, as it is dereferenced at once.
int ORVNXPartClassificator::HasDrawingTag()
{
    ORVNXDrawing drawing(*mpPart);
    const int views = drawing.GetNumberOfViews();
    // Starting the cycle with NULL_TAG asks NX for the first object of the type. One hit is
    // enough, so there is no loop, and the tag stays null if the part has none.
    tag_t oneDrawingTag = NULL_TAG;
    int rc = UF_OBJ_cycle_objs_in_part(mpPart->GetTag(), UF_drawing_type, &oneDrawingTag);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_OBJ_cycle_objs_in_part( mpPart->GetTag(), UF_drawing_type, &oneDrawingTag )", rc);
        // After a failed call the tag is reset, so the error counts as "no drawing object".
        oneDrawingTag = NULL_TAG;
    }
    if (oneDrawingTag == NULL_TAG && views > 0)
    {
        ORVNXSysUtils_LogWarning(mpPart->ShortCharacteristicName() + " would be NO drawing but it has " +
                                 std::to_string(views) + " views (#6314-2)");
    }
    return oneDrawingTag != NULL_TAG && views > 0 ? 1 : 0;
}

// Asks NX for the flag on a non-null part. A failed call is reported and treated as not enforced,
// so classification goes on with the ordinary rules.
int ORVNXPartClassificator::IsEnforcedPiecePart()
{
    logical isEnforcedPiecePart = 0;
    int rc = UF_PART_ask_enforce_piece_part(mpPart->GetTag(), &isEnforcedPiecePart);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_PART_ask_enforce_piece_part( mpPart->GetTag(), &isEnforcedPiecePart )", rc);
        return 0;
    }
    return isEnforcedPiecePart == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- names and modes

int ORVNXPartClassificator::PartTypeIsVolatile(ORV_NXPART_TYPE type)
{
    // ANY is a wildcard for queries and not a real classification, so a stored ANY is computed
    // anew just like UNDEFINED.
    return type == ORV_NXPART_TYPE_UNDEFINED || type == ORV_NXPART_TYPE_ANY ? 1 : 0;
}

namespace
{

// One row links a type to its general name and to the shorter text used for the checker and the
// type attribute.
struct TypeName
{
    ORV_NXPART_TYPE type;
    const char* name;
    const char* checkerName; // null: internal error
};

// The general names are unique, so they can be mapped back to a type. The checker names are not:
// PRODUCT and JTASM both use "ASM". A new type needs a row here, or the name functions log an
// internal error for it.
const TypeName kTypeNames[] = {
    {ORV_NXPART_TYPE_UNDEFINED, "[UNDEFINED PARTTYPE]", nullptr},
    {ORV_NXPART_TYPE_PART, "PART", "PRT"},
    {ORV_NXPART_TYPE_PRODUCT, "PRODUCT", "ASM"},
    {ORV_NXPART_TYPE_DRAWING, "DRAWING", "DWG"},
    {ORV_NXPART_TYPE_JTPRT, "JT-PRT", "JT"},
    {ORV_NXPART_TYPE_JTASM, "JT-ASM", "ASM"},
    {ORV_NXPART_TYPE_KIN, "KIN", "<unsupported KIN type>"},
    {ORV_NXPART_TYPE_FEM, "FEM", "<unsupported FEM type>"},
    {ORV_NXPART_TYPE_ANY, "ANY", nullptr},
};

// Returns a pointer into the static table, which callers must not free, or null for a type without
// a row.
const TypeName* FindType(ORV_NXPART_TYPE type)
{
    for (const TypeName& entry : kTypeNames)
    {
        if (entry.type == type)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Indexed directly by the mode's numeric value, so the order must follow the enum. Adding a mode
// also means raising the upper limit in GetClassifyValidateModeAsString.
const char* const kModeNames[] = {"<UNDEFINED>",
                                  "<NONE>",
                                  "<CLASSIFY ONLY>",
                                  "<VALIDATE ONLY>",
                                  "<CLASSIFY+VALIDATE>",
                                  "<CLASSIFY.ALL+VALIDATE.ROOT/DRW>",
                                  "<CLASSIFY.ALL+VALIDATE.ASM/DRW>"};

} // namespace

std::string ORVNXPartClassificator::GetPartTypeAsString(ORV_NXPART_TYPE type)
{
    const TypeName* entry = FindType(type);
    if (entry == nullptr)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXPartClassificator::GetPartTypeAsString");
        return "[UNDEFINED PARTTYPE]";
    }
    return entry->name;
}

void ORVNXPartClassificator::GetPartTypeAsStringC(ORV_NXPART_TYPE type, char* buffer)
{
    std::strcpy(buffer, GetPartTypeAsString(type).c_str());
}

std::string ORVNXPartClassificator::GetPartTypeAsTZRString(ORV_NXPART_TYPE type)
{
    const TypeName* entry = FindType(type);
    // UNDEFINED and ANY have rows but no checker name, so they take the error path together with
    // unlisted types.
    if (entry == nullptr || entry->checkerName == nullptr)
    {
        ORVNXSysUtils_LogError("Internal error in ORVNXPartClassificator::GetPartTypeAsTZRString");
        return "[UNDEFINED PARTTYPE]";
    }
    return entry->checkerName;
}

void ORVNXPartClassificator::GetPartTypeAsTZRStringC(ORV_NXPART_TYPE type, char* buffer)
{
    // The longest checker text has 22 characters, so the receiving buffer needs at least 23 bytes.
    std::strcpy(buffer, GetPartTypeAsTZRString(type).c_str());
}

// The comparison is exact and case-sensitive. Null matches no row and ends in the logged error
// with UNDEFINED, while the text "[UNDEFINED PARTTYPE]" is a regular match and logs nothing.
ORV_NXPART_TYPE ORVNXPartClassificator::GetPartTypeFromString(const char* text)
{
    for (const TypeName& entry : kTypeNames)
    {
        if (text != nullptr && std::strcmp(text, entry.name) == 0)
        {
            return entry.type;
        }
    }
    ORVNXSysUtils_LogError("Internal error in ORVNXPartClassificator::GetPartTypeFromString");
    return ORV_NXPART_TYPE_UNDEFINED;
}

// Not a full inverse of GetPartTypeAsTZRString: JTASM is written as "ASM" and comes back as
// PRODUCT. Unknown texts give UNDEFINED without an error, leaving the reaction to the caller.
ORV_NXPART_TYPE ORVNXPartClassificator::GetPartTypeFromTZRString(const std::string& text)
{
    if (text == "PRT")
        return ORV_NXPART_TYPE_PART;
    if (text == "ASM")
        return ORV_NXPART_TYPE_PRODUCT;
    if (text == "DWG")
        return ORV_NXPART_TYPE_DRAWING;
    if (text == "JT")
        return ORV_NXPART_TYPE_JTPRT;
    return ORV_NXPART_TYPE_UNDEFINED;
}

std::string ORVNXPartClassificator::InvCauseAsString(ORV_NXPART_INVALIDATION_CAUSE cause)
{
    switch (cause)
    {
    case ORV_NXPART_INVALIDATION_CAUSE_UNKNOWN: return "unknown failure";
    case ORV_NXPART_INVALIDATION_CAUSE_ARRANGEMENT: return "disallowed arrangement detected";
    case ORV_NXPART_INVALIDATION_CAUSE_CLASSIFICATION: return "classification failure";
    case ORV_NXPART_INVALIDATION_CAUSE_FUNCTION: return "disallowed function detected";
    default: return "<unknown invalidation category>";
    }
}

// Picks the marker text for all instances. Modes other than scan and the two repair modes leave
// the previous marker in place.
void ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE mode)
{
    if (mode == ORV_NXPART_INVALIDATION_MODE_SCAN)
    {
        State().invalidationMarker = "[SCAN::IGNORE]";
    }
    else if (mode == ORV_NXPART_INVALIDATION_MODE_REPAIR || mode == ORV_NXPART_INVALIDATION_MODE_REPAIR_ALL)
    {
        State().invalidationMarker = "[REPAIR::IGNORE]";
    }
}

std::string ORVNXPartClassificator::GetInvalidationMarkerText()
{
    return State().invalidationMarker;
}
void ORVNXPartClassificator::SetClassifyValidateMode(ORV_CLASSIFY_VALIDATE_MODE mode)
{
    State().mode = mode;
}
ORV_CLASSIFY_VALIDATE_MODE ORVNXPartClassificator::GetClassifyValidateMode()
{
    return State().mode;
}

std::string ORVNXPartClassificator::GetClassifyValidateModeAsString(ORV_CLASSIFY_VALIDATE_MODE mode)
{
    // The table has seven entries, 0 to 6, and the check keeps any other value from indexing
    // outside it.
    if (mode < 0 || mode > 6)
    {
        ORVNXSysUtils_Abort("Internal error in ORVNXPartClassificator::GetClassifyValidateModeAsString", 210);
        return "<UNDEFINED>";
    }
    return kModeNames[mode];
}

void ORVNXPartClassificator::GetClassifyValidateModeAsStringC(ORV_CLASSIFY_VALIDATE_MODE mode, char* buffer)
{
    // The longest mode text has 32 characters, so the buffer must hold at least 33 bytes.
    std::strcpy(buffer, GetClassifyValidateModeAsString(mode).c_str());
}
