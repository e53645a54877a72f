/*
 * Turns NX parts and components into texts (file names, master attributes, types, paths), chooses
 * how NX loads them, decides which failed loads and saves are tolerated, and writes dumps and NX's
 * system log to the run's log. Master attributes pass from ReadMaster through MasterAttribute to
 * GetEmptyExitValue, which finds a substitute by option and may ask the referencing components.
 * The log name, part types and lock settings are kept in the one object of PDMToolsState.
 * InstallHooks puts the log, dump and sub-assembly functions into tables for other code to call.
 */
#include "nxtools/OrvNXPDMTools.h"
#include "run/OrvRunState.h"
#include "base/system/OrvFilePort.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/strings/OrvHooks.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpFile.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxtools/OrvNXTraverser.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXTransform.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "run/OrvSubAssManager.h"
#include "masterdata/OrvMDManager.h"
#include "run/OrvQuorelUtils.h"

namespace
{
const char* const kSysLogTag = "[NX SYSTEM LOGFILE]";
const char* const kExceptionMarker = "*** EXCEPTION: Error code";
const char* const kSysLogCopyName = "nxsys.log";
// Compared with the size in bytes of the masked copy: 999999 is still embedded, 1000000 is copied
// to a file unless the test switch forces embedding.
const uint64_t kEmbedLimit = 1000000;

// A function-local static is built on first use, so a call from another static initialiser still
// finds it constructed.
OrvNXPDMTools::Statics& PDMToolsState()
{
    static OrvNXPDMTools::Statics state;
    return state;
}

std::string& StoredSysLogName()
{
    // Handed out by reference because GetNXSysLogName fills it in place; an empty text means the
    // name is not known yet.
    return PDMToolsState().storedSysLogName;
}

void PDMInfo(const std::string& text)
{
    OrvQuorel::Print(text, "", ORV_OUT_INFO);
}

void PDMWarning(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

// "NAME=value" with a secret name keeps the name only.
std::string MaskSecret(const std::string& line)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return line;
    // The name is the last word before the first "=", so a prefix does not hide it: "set NAME=abc"
    // tests NAME and, if that is a secret name, gives "set NAME=***". Since the first "=" counts,
    // a value that itself contains "=" is replaced as a whole.
    const std::string before = OrvStringTools::Trim(line.substr(0, equals), " \t", 0);
    const size_t blank = before.find_last_of(" \t");
    const std::string name = blank == std::string::npos ? before : before.substr(blank + 1);
    return OrvSystemTools::IsSecretName(name) ? line.substr(0, equals + 1) + "***" : line;
}

void WriteMaskedCopy(const std::string& source, const std::string& target)
{
    std::ifstream in(source, std::ios::in | std::ios::binary);
    std::ofstream out;
    OrvFilePort::OpenNoFollow(out, target, std::ios::trunc);
    std::string line;
    while (std::getline(in, line))
    {
        // The carriage return is taken off before masking and put back after it, since the "***"
        // would otherwise replace it together with the value and change the line end.
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn)
            line.pop_back();
        // The size decides between embedding and copying: a last line
        // without a line end stays so.
        out << MaskSecret(line) << (carriageReturn ? "\r" : "") << (in.eof() ? "" : "\n");
    }
}

bool IsReadable(const std::string& path)
{
    // FileExists alone does not tell whether this process may open the file, so it is tried.
    std::ifstream in(path, std::ios::in | std::ios::binary);
    return in.is_open();
}

// The dumps below must not warn about wrappers of removed objects while they
// walk; the warnings come back on every way out.
struct RemovedObjectWarningsOff
{
    // The flag is a plain on/off setting, not a counter: the destructor sets 1 whatever was set
    // before. When a guarded function calls another one, the warnings are therefore on again after
    // the inner call, and the outer one has to switch them off once more.
    RemovedObjectWarningsOff() { ORVNXObject::SetWarnOnRemovedObject(0); }
    ~RemovedObjectWarningsOff() { ORVNXObject::SetWarnOnRemovedObject(1); }
    RemovedObjectWarningsOff(const RemovedObjectWarningsOff&) = delete;
    RemovedObjectWarningsOff& operator=(const RemovedObjectWarningsOff&) = delete;
};

const char* const kSaveToleration = OrvOptName(OrvOptId::QuorelSaveFailureToleration);
const char* const kLoadToleration = OrvOptName(OrvOptId::QuorelLoadFailureToleration);

// The tokens of a toleration option, split at "||": empty tokens stay (they
// match only an empty name), and an empty value has none.
std::map<std::string, std::string> Tokens(const std::string& value)
{
    if (value.empty())
        return {};
    // The keys of the map are unique and sorted, so a token written twice in the option is tried
    // and reported once.
    return OrvStringTools::TokenizeToSet(value, "||", 0);
}

std::vector<ORVNXPart*> PDMManagedParts()
{
    std::vector<ORVNXPart*> parts;
    ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                                                 ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    // The cast drops null entries and objects that are no parts, so callers can use the pointers
    // without a test.
    for (std::uint64_t i = 0; i < list.Size(); ++i)
        if (auto* part = dynamic_cast<ORVNXPart*>(list.Get(i)))
            parts.push_back(part);
    return parts;
}

// A marker text instead of an empty one stands for "not read yet": an empty option value is a
// proper answer and must not cause a new read on each call.
constexpr std::string_view kUndefinedCache = OrvNXPDMTools::Statics::kUndefinedCache;
// Enough for the fixed attributes of parts and components; the names of
// meta attributes vary and are searched for in the text.
constexpr std::size_t kLockNamesKept = 8;

std::map<std::string, ORV_NXPART_TYPE>& PartTypeCache()
{
    return PDMToolsState().partTypeCache;
}

bool PDMSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// An attribute value may fill kMaxAttrValueBuffer bytes. The scan reads
// several per occurrence: one buffer serves them all instead of a fresh
// zeroed one per read. A read that starts while another still holds it (a
// log hook reading attributes) gets a buffer of its own.
class ValueBuffer
{
public:
    ValueBuffer()
    {
        // Never released: a read during the end of the process still finds it.
        static char* const shared = new char[kSize];
        if (!InUse())
        {
            mData = shared;
            InUse() = true;
            mShared = true;
        }
        else
        {
            mOwn.reset(new char[kSize]);
            mData = mOwn.get();
        }
        // Only the two ends are set, the bytes between stay uninitialised. An untouched buffer
        // thus reads as an empty text, and a value that fills kMaxAttrValueBuffer bytes still ends
        // at the last byte.
        mData[0] = '\0';
        mData[kSize - 1] = '\0';
    }
    ~ValueBuffer()
    {
        // A nested reader with a buffer of its own must leave the flag alone: the outer reader
        // still holds the shared buffer, and clearing it here would hand the same memory to a
        // third one.
        if (mShared)
            InUse() = false;
    }
    // A copy would clear the flag a second time and point into a buffer it does not hold.
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;

    char* data() { return mData; }
    static constexpr std::size_t size() { return kSize; }

private:
    // One byte more than the longest value, for the closing zero.
    static constexpr std::size_t kSize = ORVNXObject::kMaxAttrValueBuffer + 1;
    static bool& InUse()
    {
        static bool inUse = false;
        return inUse;
    }
    std::unique_ptr<char[]> mOwn;
    char* mData = nullptr;
    bool mShared = false;
};

// The master attributes: 1 and the value when set, -1 and the wrapper's
// unset text when not.
int ReadMaster(ORVNXPart* part, const std::string& attribute, std::string& value)
{
    ValueBuffer buffer;
    int result = -1;
    // Names other than the first two end in the revision read; MasterAttribute is the one caller
    // and passes just PARTNUMBER, NOMENCLATURE or REVISION.
    if (attribute == "PARTNUMBER")
        result = part->GetPartNumberC(buffer.data());
    else if (attribute == "NOMENCLATURE")
        result = part->GetNomenclatureC(buffer.data());
    else
        result = part->GetRevisionC(buffer.data());
    // Copied into the caller's string before the buffer is released at the end of the function, as
    // the next reader writes over the shared memory.
    value = buffer.data();
    return result;
}

// Read for every component: a value that comes through the wrapper's buffer
// unchanged is taken as it is. A longer one (the wrapper reports it and
// hands back nothing) or one with a zero byte goes through the buffer.
bool FitsValueBuffer(std::string_view value)
{
    // A value of exactly kMaxAttrValueBuffer bytes already counts as too long. A zero byte would
    // end the text early in a C buffer, so taking such a string directly would give another answer
    // than the buffered read.
    return value.size() < static_cast<std::size_t>(ORVNXObject::kMaxAttrValueBuffer) &&
           value.find('\0') == std::string_view::npos;
}

// Instance name and effective part number belong to the instance.
ORVNXComponent* InstanceOf(ORVNXComponent* component)
{
    // The component must not be null. One that is no occurrence, or an occurrence without an
    // instance, is returned itself, so the result is not null either and callers use it untested.
    if (component->IsOccurrence() != 0)
        if (ORVNXComponent* instance = component->GetOccurrenceAsInstance())
            return instance;
    return component;
}

// Common path of GetPartNumber, GetNomenclature and GetRevision. A null part gives the placeholder
// and leaves the label as the caller passed it. Otherwise the value read is returned, or, when it
// is unset or empty and useAlternate is not 0, the substitute from GetEmptyExitValue, with an INFO
// line about it.
std::string MasterAttribute(ORVNXPart* part, const std::string& attribute, const std::string& placeholder,
                            const char* middle, int useAlternate, std::string* partNumberLabel)
{
    if (part == nullptr)
        return placeholder;
    std::string value;
    const int result = ReadMaster(part, attribute, value);
    // With useAlternate 0 the text is returned as read, even when the attribute is unset, and the
    // empty exit is not asked. With another value only a set, non-empty text passes; a result of 1
    // with an empty text still goes on to the substitute.
    if (useAlternate == 0 || (result == 1 && !value.empty()))
    {
        if (partNumberLabel != nullptr)
            *partNumberLabel = "Part Property <PARTNUMBER>";
        return value;
    }
    const std::string saveFileName = OrvNXPDMTools::GetSaveFileName(part);
    std::string label;
    const std::string alternate = OrvNXPDMTools::GetEmptyExitValue(part, attribute, label);
    // The three callers pass middle texts of equal length, padded with blanks inside, which helps
    // the substitutes to stand in one column of the log.
    std::string line = "Attribute " + OrvStringTools::FillUp(">" + attribute + "<", 15, false, ' ') +
                       " is not set for " + OrvStringTools::FillUp(">" + saveFileName + "<", 30, false, ' ') + middle +
                       OrvStringTools::FillUp(">" + alternate + "<", 26, false, ' ');
    if (partNumberLabel != nullptr)
    {
        *partNumberLabel = label;
        line += " (=" + label + ")";
    }
    PDMInfo(line);
    return alternate;
}

// Read as every attribute without a reader of its own is: also under its QLN
// spelling ("Nomenclature_en"), empty when it cannot be read.
std::string PlainProperty(ORVNXPart* part, const std::string& attribute, const std::string& placeholder)
{
    if (part == nullptr)
        return placeholder;
    std::string value;
    // GetProperty wants a place for lock information; it is not used here. The 0 in the call
    // switches off the retry in upper case, so only the qlnified spelling is tried as well.
    OrvPropertyLockInfo fresh;
    return OrvNXObjectUtils::GetProperty(part, attribute, value, 0, fresh) == 1 ? value : std::string();
}

// "NAME: choice; NAME: choice; " -> name -> choice. Blanks around names and
// choices are kept, so a last pair without ";" keeps its trailing blank.
// Reads the choices up to the first malformed piece; malformed tells whether there was one.
std::map<std::string, std::string> ReadChoices(const std::string& text, bool& malformed)
{
    std::map<std::string, std::string> choices;
    malformed = false;
    for (const std::string& piece : OrvStringTools::Tokenize(text, "; ", 1))
    {
        // In "PARTNUMBER: <basename>" the colon is at 10, so the name is the first 10 characters
        // and the choice starts at 12. A piece without ": ", or with a second one behind the
        // first, is malformed and ends the reading; the pairs before it stay in the map.
        const size_t colon = piece.find(": ");
        if (colon == std::string::npos || piece.find(": ", colon + 2) != std::string::npos)
        {
            malformed = true;
            break;
        }
        // When a name occurs twice, the later choice replaces the earlier one.
        choices[piece.substr(0, colon)] = piece.substr(colon + 2);
    }
    return choices;
}

// The -QuorelMetaDataEmptyExit choices, asked for every empty attribute of
// every part: read again only after an option changed. A malformed text is
// still reported on every call, as when it was read each time.
struct EmptyExitChoices
{
    // Kept beside the parsed map because the messages about a malformed option or an abort quote
    // the text as it was read.
    std::string text;
    std::map<std::string, std::string> choices;
    bool malformed = false;
};

const EmptyExitChoices& CurrentEmptyExitChoices()
{
    static unsigned generation = 0;
    static EmptyExitChoices current;
    // An unchanged generation number means that no option was changed since the last read, so the
    // parsed map is handed out again.
    if (generation != OrvOptionGeneration::Current())
    {
        // The added blank lets a text that ends in ";" end in the full separator "; ". A last pair
        // without ";" gets the blank into its choice instead: "REVISION: <empty>" gives "<empty>
        // ", which is then a constant text and not the keyword.
        current.text = OrvStringTools::Trim(OrvOpt::QuorelMetaDataEmptyExit(), " ", 2) + " ";
        current.choices = ReadChoices(current.text, current.malformed);
        generation = OrvOptionGeneration::Current();
    }
    if (current.malformed)
        OrvQuorel::PrintSevereWarning(
            "Internal error in OrvStringTools::DblTokenize. Cannot handle >" + current.text + "<", "");
    return current;
}

std::string OwnerSuffix(ORVNXComponent* component)
{
    // A component without an owner part adds nothing to the message, so callers append the result
    // untested.
    ORVNXPart* owner = component->GetGlobalOwnerPart();
    return owner != nullptr ? " (within " + owner->GetFileName() + ")" : std::string();
}
} // namespace

std::string OrvNXPDMTools::GetNXSysLogName()
{
    std::string& stored = StoredSysLogName();
    // Before UF is up NX cannot name its log, and asking would report a
    // wrapper error that marks the whole run as failed.
    if (stored.empty() && ORVNXSetup::IsUFInitialized() != 0)
    {
        // Filled with zeros, so that a call that writes nothing leaves an empty text. In that case
        // nothing is stored, and the next call asks NX again; a name once found is kept.
        std::vector<char> buffer(1024, '\0');
        ORVNXSession::GetSysLogName(buffer.data(), buffer.size());
        if (buffer[0] != '\0')
            stored = OrvSystemTools::GetUniquePath(buffer.data());
    }
    return stored;
}

void OrvNXPDMTools::HandleNXSysLog()
{
    const std::string path = GetNXSysLogName();
    if (path.empty() || OrvFileTools::FileExists(path) == 0 || !IsReadable(path))
    {
        PDMWarning("NX system logfile >" + path + "< does not exist or cannot be read");
        return;
    }
    // NX keeps writing its log: the decision and the embedding work on a
    // copy, so that both see the same content. NX lists the environment in
    // it, so secrets are masked before the text goes anywhere.
    OrvTmpFile copy("__syslogcopy__", 0);
    // The output stream is closed when WriteMaskedCopy returns, so the size asked for below covers
    // the whole text.
    WriteMaskedCopy(path, copy.GetPath());
    // Short logs away from home are embedded in the run's log; at home, or from kEmbedLimit on,
    // the masked copy goes into the working directory. The switch EmbedNXSysLog embeds whatever
    // the size and place.
    const bool embed = (!OrvQuorelUtils::IsAtHome() && OrvFileTools::GetFileSize(copy.GetPath()) < kEmbedLimit) ||
                       OrvHooks::TestSwitchIsSetTo("EmbedNXSysLog");
    if (embed)
    {
        PDMInfo("Contents of NX system logfile >" + path + "< : ");
        OrvFileTools::AppendFileToLog(copy.GetPath(), kSysLogTag, nullptr, "", 0, 0);
        return;
    }
    PDMInfo("NX system logfile >" + path + "< gets copied to " + kSysLogCopyName);
    const std::string target =
        OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + kSysLogCopyName);
    OrvFileTools::OrvCopyFile(copy.GetPath(), target, 0);
}

void OrvNXPDMTools::EchoNXSysLog()
{
    EchoNXSysLogFile(GetNXSysLogName());
}

void OrvNXPDMTools::EchoNXSysLogFile(const std::string& path)
{
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
    {
        PDMWarning("NX system logfile >" + path + "< does not exist");
        return;
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        PDMWarning("Input file " + path + " cannot be opened");
        return;
    }
    std::string pending;
    std::string line;
    // Long lines are read whole and the last exception is reported too: it
    // is often the cause of the abort.
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Masked before the line is searched or kept, so both the exception line and the line
        // after it reach the log without secret values.
        line = MaskSecret(line);
        // An exception is held back for one line, because it is reported together with the line
        // that follows it. If that line carries the marker too, it serves as the second line of
        // the first report and then becomes the next pending one, so two exceptions in a row give
        // two reports.
        if (!pending.empty())
        {
            OrvQuorel::PrintSevereWarning(pending, std::string(kSysLogTag) + " " + line);
            pending.clear();
        }
        if (line.find(kExceptionMarker) != std::string::npos)
            pending = std::string(kSysLogTag) + " " + line;
    }
    if (!pending.empty())
        OrvQuorel::PrintSevereWarning(pending, "");
}

// Prints one line for the part, then one for each direct child, and calls itself for each child
// whose prototype is loaded. The prefix holds the tree lines drawn so far. Header, size test, log
// level and closing frame belong to depth 0, so outside callers start with depth 0.
void OrvNXPDMTools::ProductDump(ORVNXPart* part, int depth, const std::string& prefix)
{
    const int logLevel = ORVNXSysUtils_GetLogLevel();
    const std::string frame = OrvStringTools::Repeat('=', 65);
    if (depth == 0)
    {
        const int wrappers = ORVNXObjectManager::GetInstance().GetNumberOfObjects(
            ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        const int64_t links = AsmStructUtils::GetLinkCount(&g_MasterAsmStruct);
        PDMInfo("Assembly has [" + std::to_string(wrappers) + "] asm/prt/jt nodes");
        PDMInfo("Assembly has [" + std::to_string(links) + "] occurrences (in root ctxt)");
        // Either number is enough: 201 parts or 751 occurrences count as big, 200 and 750 together
        // do not. The count is of the whole session and the master structure, not of the part
        // passed in.
        if (wrappers > 200 || links > 750)
        {
            PDMInfo(
                "This is fairly big, omit the structure dump unless TESTSWITCH -quts=EnforceNXStructureDump is set");
            // Leaves before Restore exists, which is right as neither the log level nor the
            // warnings have been touched yet.
            if (!PDMSwitch("EnforceNXStructureDump"))
                return;
        }
    }
    // Level and removed-object warnings come back on every way out.
    struct Restore
    {
        int depth;
        int level;
        ~Restore()
        {
            // Only the outermost call lowers the level, so only it puts the old one back. A nested
            // call that did so would end the lowered level in the middle of the walk.
            if (depth == 0)
                ORVNXSysUtils_SetLogLevel(level);
            ORVNXObject::SetWarnOnRemovedObject(1);
        }
    } restore{depth, logLevel};
    ORVNXObject::SetWarnOnRemovedObject(0);
    if (depth == 0)
    {
        PDMInfo(frame);
        PDMInfo(OrvProcessorInfo::GetInstance()->GetProductName(0) + " processed the following structure");
        PDMInfo("(instances marked with a trailing >*< bear a non-identity matrix)");
        PDMInfo(frame);
        PDMInfo("");
        ORVNXSysUtils_SetLogLevel("Warning");
    }
    // Tested with Restore already in place, so that a null part at depth 0 also gets the level and
    // the warnings back.
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("pNXFatherPart = NULL in OrvNXPDMTools::ProductDump");
        return;
    }
    std::string label;
    // The 0 asks for the values as they are. With substitutes, an attribute that is merely empty
    // could run into the "<abort>" choice and end the run from within a dump.
    PDMInfo(prefix + GetSaveFileName(part) + " | " + GetPartNumber(part, 0, label) + " | " + GetNomenclature(part, 0) +
            " [" + GetPartType(part) + "]");
    // A part without a root component has no children to list; its own line above is then all that
    // is printed.
    ORVNXComponent* root = part->GetRootComponent();
    ORVNXComponentList* children = root != nullptr ? root->GetDirectChildren() : nullptr;
    if (children == nullptr)
        return;
    for (int i = 0; i < children->mCount; ++i)
    {
        // The two arrays run in parallel under one count. Either may be missing or have a gap;
        // such a child is named in a DEBUG line and skipped, and the others are still shown.
        ORVNXComponent* instance = children->mInstances != nullptr ? children->mInstances[i] : nullptr;
        ORVNXComponent* occurrence = children->mOccurrences != nullptr ? children->mOccurrences[i] : nullptr;
        if (instance == nullptr || occurrence == nullptr)
        {
            OrvQuorel::DebugOutput("", "Cannot get child instance/occurrence >" + std::to_string(i) + "<");
            continue;
        }
        std::string line = prefix + "|--" + GetCompInstanceName(occurrence);
        ORVNXPart* prototype = occurrence->GetPrototype();
        if (prototype == nullptr)
        {
            if (occurrence->IsBroken(1) != LOAD_OK)
            {
                // A link is stored relative to the part that holds it.
                char name[513] = "";
                occurrence->GetBrokenLinkFileNameC(name);
                const std::string file =
                    OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(GetFullPath(part)) + name, 0);
                line += OrvFileTools::FileExists(file) != 0 ? " [UID/CORRUPT]" : " [BROKEN]";
            }
            else
                line += " [???]";
        }
        if (occurrence->GetTransform().IsIdentity() == 0)
            line += "*";
        PDMInfo(line);
        if (prototype != nullptr)
        {
            // Both additions are three characters wide, like the "|--" of a child line, so the
            // levels stay aligned. Below the last child the vertical line ends: with two children
            // under an empty prefix, the lines below the first begin with "|  " and those below
            // the second with three blanks.
            ProductDump(prototype, depth + 1, prefix + (i == children->mCount - 1 ? "   " : "|  "));
            // Restore in the nested call has just switched the warnings on; without this line the
            // remaining children would be walked with them on.
            ORVNXObject::SetWarnOnRemovedObject(0);
        }
        else
            PDMInfo(prefix);
    }
    // Comes after the last use of the list, as the loop reads its arrays and count up to the end.
    // The early return above has no list to tidy.
    ORVNXComponent::TidyChildrenList(children);
    if (depth == 0)
    {
        PDMInfo("");
        PDMInfo(frame);
    }
}

void OrvNXPDMTools::DumpTagInfo(ORVNXPart* part)
{
    if (part == nullptr)
        return;
    RemovedObjectWarningsOff warningsOff;
    const std::string title = "dumping tag info for >" + GetFileName(part) + "<";
    PDMInfo("Start    " + title);
    if (ORVNXComponent* root = part->GetRootComponent())
    {
        // Callback and child type have to be set before Traverse, which then has
        // PrintComponentTagLine write the lines, indented by level.
        OrvNXTraverser traverser(root);
        traverser.SetCallback(&OrvNXPDMTools::PrintComponentTagLine);
        traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
        traverser.Traverse();
    }
    else
        PDMInfo("This is not an assembly PRT");
    PDMInfo("Finished " + title);
    PDMInfo("--------");
}

void OrvNXPDMTools::DumpTagInfoAll()
{
    for (ORVNXPart* part : PDMManagedParts())
        DumpTagInfo(part);
}

void OrvNXPDMTools::DumpMagicInfo(ORVNXPart* part)
{
    RemovedObjectWarningsOff warningsOff;
    // A null part stands for the root part of the run, which is how the MAGICDUMP action calls
    // this. The title names only a part that was passed in.
    ORVNXPart* dumped = part != nullptr ? part : OrvRunState::GetRootPart();
    const std::string title =
        "dumping magic info for >" + (part != nullptr ? part->GetFileName() : std::string("<unknown file name>")) + "<";
    const std::string stars = OrvStringTools::Repeat('*', 70);
    PDMInfo("Start    " + title);
    PDMInfo(stars);
    PDMInfo(stars);
    ORVNXSession::Dump(1, 1, 0);
    PDMInfo(stars);
    ProductDump(dumped, 0, "");
    // ProductDump and each DumpTagInfo end by switching the warnings on, so they are switched off
    // again after both calls; the guard at the top only acts when this function is left.
    ORVNXObject::SetWarnOnRemovedObject(0);
    PDMInfo(stars);
    DumpTagInfoAll();
    ORVNXObject::SetWarnOnRemovedObject(0);
    PDMInfo(stars);
    PDMInfo(stars);
    PDMInfo("Finished " + title);
}

void OrvNXPDMTools::DumpMagicInfoAll()
{
    // Each call also dumps the tags of all managed parts, so the output grows with the square of
    // their number: 3 parts give 9 tag dumps.
    for (ORVNXPart* part : PDMManagedParts())
        DumpMagicInfo(part);
}

std::string OrvNXPDMTools::GetBestTypeAsString(ORVNXPart* part)
{
    return part != nullptr ? part->GetBestTypeAsString() : std::string("<PARTTYPE : NOT_RETRIEVABLE>");
}

void OrvNXPDMTools::SetSaveFailureTolerations()
{
    // Spares collecting and sorting the parts when nothing is to be tolerated.
    // SetSaveFailureToleration tests the option once more because it can be called on its own.
    if (OrvOpt::QuorelSaveFailureToleration().empty())
        return;
    ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID,
                                                                 ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    list.Sort();
    for (std::uint64_t i = 0; i < list.Size(); ++i)
        if (auto* part = dynamic_cast<ORVNXPart*>(list.Get(i)))
            SetSaveFailureToleration(part);
}

void OrvNXPDMTools::SetSaveFailureToleration(ORVNXPart* part)
{
    if (part == nullptr)
        return;
    const std::string value = OrvOpt::QuorelSaveFailureToleration();
    if (value.empty())
        return;
    const std::string typeName = GetBestTypeAsString(part);
    const std::string fileName = GetFileName(part);
    // Every matching token reports itself; marking twice does no harm.
    for (const auto& [token, unused] : Tokens(value))
    {
        // A token is compared with the type name for equality first and only then, as a pattern,
        // with the file name. One token therefore gives at most one message, while two different
        // tokens may each report the same part.
        if (token == typeName)
        {
            PDMWarning("SetSaveFailureToleration=TRUE on >" + fileName + "<, because it's type >" + typeName +
                       "< is contained in -" + kSaveToleration + "=" + value);
            part->SetSaveFailureToleration();
        }
        else if (OrvStringTools::IsLike(fileName, token))
        {
            PDMWarning("SetSaveFailureToleration=TRUE on >" + fileName + "<, because it's name is 'contained' in -" +
                       kSaveToleration + "=" + value);
            part->SetSaveFailureToleration();
        }
    }
}

int OrvNXPDMTools::CheckLoadFailureToleration(const std::string& path)
{
    const std::string fileName = OrvFileTools::GetFileName(path);
    const std::string value = OrvOpt::QuorelLoadFailureToleration();
    bool tolerated = false;
    for (const auto& [token, unused] : Tokens(value))
    {
        // Unlike the save toleration, which tries every token, the first match is enough here and
        // ends the loop. An empty option has no tokens, so the answer is then 0 and neither the
        // rename method nor the node is touched.
        if (!OrvStringTools::IsLike(fileName, token))
            continue;
        PDMWarning("CheckLoadFailureToleration=TRUE on >" + fileName + "<, because it's name is 'contained' in -" +
                   kLoadToleration + "=" + value);
        tolerated = true;
        break;
    }
    if (!tolerated)
        return 0;

    // The clone interface needs every part loaded; only the reference editor
    // copes with files that cannot be loaded.
    OrvOption* renameMethod = OrvOptionValue::Find(OrvOptId::QuorelRenameMethod);
    // The option is switched only when it has another value, so the warning does not come back for
    // the next tolerated file once NXEdit is in force.
    if (renameMethod != nullptr && OrvOpt::QuorelRenameMethod() != OrvOptEnum::QuorelRenameMethod::NXEdit)
    {
        PDMWarning("With unloadable file(s) being present, we need to rename via NXEdit rather than UF_Clone");
        renameMethod->SwitchValue("NXEdit");
    }

    // The marker tells later code that this node stays unloaded on purpose. A file without a node
    // in the master structure is still tolerated and gives 1; only the marker is missing then, and
    // a severe warning reports it.
    if (AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(fileName, 0, 0))
        node->SetMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED", "");
    else
        OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError("OrvNXPDMTools::CheckLoadFailureToleration",
                                                                    __LINE__, __FILE__, "NULL AsmNode"));
    return 1;
}

int OrvNXPDMTools::CheckLoadFailureToleration(ORVNXPart* part)
{
    return CheckLoadFailureToleration(GetFullPath(part));
}

bool OrvNXPDMTools::IsTracing()
{
    return PDMToolsState().trace.On();
}

OrvNXPDMTools::Statics& OrvNXPDMTools::State()
{
    // The same object that the caches here use. Putting kUndefinedCache into lockingCache or
    // categoryCache makes GetAttrLockInfo read that option again; the lock flags by name are
    // dropped together with lockingCache.
    return PDMToolsState();
}

void OrvNXPDMTools::InstallHooks()
{
    // The callers reach these functions through tables of function objects and need not know this
    // class. Until this has run, the entries set below are not filled from here, so it belongs
    // before the first use of the hooks.
    OrvHooks::Table& table = OrvHooks::Installed();
    table.nxSystemLog = [](bool echo)
    {
        HandleNXSysLog();
        if (echo)
            EchoNXSysLog();
    };
    // Null makes DumpMagicInfo take the root part that is current when the action runs, not the
    // one at installation.
    table.afterLineActions["MAGICDUMP"] = [] { DumpMagicInfo(nullptr); };
    OrvSubAssManager::GetHooks().createArtificialNXFather = &CreateArtificialNXFather;
    OrvSubAssManager::GetHooks().logInstancesOfPieces = &LogInstancesOfPieces;
}

// ---- load options and save file names

void OrvNXPDMTools::SetLoadOptions(int qlnMode, int qlnSubMode)
{
    // Works from the general to the particular: fixed settings first, then those of qlnMode, then
    // the test switches. Since a later call for the same aspect replaces the earlier one, moving a
    // block changes which setting wins.
    ORVNXLoadOptions::SetPartNameStyle(PART_NAME_FILENAME);
    if (OrvOpt::QuorelPrtUpdateLocking() == OrvOptEnum::QuorelPrtUpdateLocking::Always)
        ORVNXLoadOptions::SetUpdateLock(true);
    if (PDMSwitch("NeverLoadPMIOnJT"))
        ORVNXLoadOptions::SetLoadPMIOnJT(1);
    // The last switch set wins.
    if (PDMSwitch("JT_EXTRACT_TYPE_NONE"))
        ORVNXLoadOptions::SetJtExtract(JT_EXTRACT_TYPE_NONE);
    if (PDMSwitch("JT_EXTRACT_TYPE_ONLY_XTBREP"))
        ORVNXLoadOptions::SetJtExtract(JT_EXTRACT_TYPE_ONLY_XTBREP);
    if (PDMSwitch("JT_EXTRACT_TYPE_ALL"))
        ORVNXLoadOptions::SetJtExtract(JT_EXTRACT_TYPE_ALL);
    ORVNXLoadOptions::SetComponentLoad(PDMSwitch("COMPONENT_LOAD_NOT_LIGHTWEIGHT") ? COMPONENT_LOAD_NOT_LIGHTWEIGHT
                                                                                   : COMPONENT_LOAD_LIGHTWEIGHT);
    // Mode 1 loads components fully and mode 4 does so outside sub-process mode 6, both with a
    // repairing classification; modes 2, 3 and 5 load partially without wave data and only scan.
    // Other modes abort.
    switch (qlnMode)
    {
    case 1:
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY);
        ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE_REPAIR);
        break;
    case 2:
    case 3:
    case 5:
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NO_WAVE_DATA);
        ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE_SCAN);
        // Mode 3, or sub-mode 1 in modes 2 and 5, loads from the directory; the others collect the
        // search directories. The four switches after it are tried in turn, so with LOAD_FROM_DIR
        // and LOAD_FROM_AS_SAVED both set, LOAD_AS_SAVED remains.
        if (qlnSubMode == 1 || qlnMode == 3)
            ORVNXLoadOptions::SetLoadFrom(LOAD_FROM_DIRECTORY);
        else
            SetSearchDirs();
        if (PDMSwitch("LOAD_FROM_SUB_DIRS"))
            SetSearchDirs();
        if (PDMSwitch("LOAD_FROM_DIR"))
            ORVNXLoadOptions::SetLoadFrom(LOAD_FROM_DIRECTORY);
        if (PDMSwitch("LOAD_FROM_AS_SAVED"))
            ORVNXLoadOptions::SetLoadFrom(LOAD_AS_SAVED);
        if (PDMSwitch("LOAD_FROM_SEARCH_DIRS"))
            ORVNXLoadOptions::SetLoadFrom(LOAD_FROM_SEARCH_DIRS);
        break;
    case 4:
    {
        // In sub-process mode 6 the components are loaded as in the scanning modes, but the
        // classification below still repairs all.
        if (OrvSubAssManager::GetSubProcMode() == 6)
        {
            ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
            ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NO_WAVE_DATA);
        }
        else
            ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY);
        ORVNXPartClassificator::SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE_REPAIR_ALL);
        break;
    }
    // Returns after the abort call, so that the switches below are not applied on top of an
    // unknown mode.
    default: OrvQuorel::Abort("Internal error in OrvNXPDMTools::SetLoadOptions", 1); return;
    }
    // The later call for one aspect overrides the earlier.
    if (PDMSwitch("COMPONENT_LOAD_FULL"))
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY);
    // Full, partial and none are one aspect, tried in this order: with COMPONENT_LOAD_FULL and
    // COMPONENT_LOAD_NONE both set, none remains. The two wave data switches are another aspect
    // and leave this choice as it is.
    if (PDMSwitch("COMPONENT_LOAD_PARTIAL"))
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    if (PDMSwitch("COMPONENT_LOAD_NONE"))
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NONE);
    if (PDMSwitch("COMPONENT_LOAD_WAVE_DATA"))
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_WAVE_DATA);
    if (PDMSwitch("COMPONENT_LOAD_NO_WAVE_DATA"))
        ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NO_WAVE_DATA);
    // Set on every path that gets here, either way, so substitution does not depend on an earlier
    // call or on the mode.
    ORVNXLoadOptions::SetComponentLoad(PDMSwitch("COMPONENT_LOAD_DISALLOW_SUBSTITUTION")
                                           ? COMPONENT_LOAD_NO_SUBSTITUTION
                                           : COMPONENT_LOAD_SUBSTITUTION);
}

void OrvNXPDMTools::SetSearchDirs()
{
    // The makers' "*orig" filter applies only at home, which this build never is.
    const std::list<std::string> found = OrvFolderTools::GetSubdirectories(OrvRunInputs::InFile(), 1, 1, nullptr);
    // Copied from the list into a vector, which the check below takes and whose strings the
    // pointer array refers to.
    const std::vector<std::string> directories(found.begin(), found.end());
    CheckFilesInMultipleDirs(directories);
    // The array holds pointers into the strings of directories, which must stay unchanged until
    // SetLoadFromDirs has returned. It ends with a null pointer, hence the one extra place
    // reserved; without directories it holds just that null.
    std::vector<const char*> array;
    array.reserve(directories.size() + 1);
    for (const std::string& directory : directories)
        array.push_back(directory.c_str());
    array.push_back(nullptr);
    ORVNXLoadOptions::SetLoadFromDirs(array.data());
}

void OrvNXPDMTools::CheckFilesInMultipleDirs(const std::vector<std::string>& directories)
{
    // Maps a bare file name to the directories it was found in. NX looks for a component by name
    // in these directories, so the same name in two of them leaves open which file is taken.
    // Nothing is stopped here, the user is only warned.
    std::map<std::string, std::list<std::string>> places;
    for (const std::string& directory : directories)
    {
        const std::string unique = OrvSystemTools::GetUniquePath(directory, 0);
        // Parts and JT files are gathered in one list; splice moves the second result into the
        // first without copying the names.
        std::list<std::string> files = OrvFolderTools::ScanDir(directory, "prt$", 1, 0, nullptr);
        files.splice(files.end(), OrvFolderTools::ScanDir(directory, "jt$", 1, 0, nullptr));
        for (const std::string& file : files)
            places[OrvFileTools::GetFileName(file)].push_back(unique);
    }
    for (const auto& [name, where] : places)
    {
        // With bolt.prt in directories A and B, its list is A, B and the size 2, so a warning and
        // both places are printed. A name found once is passed over. The extension belongs to the
        // key: bolt.prt and bolt.jt do not clash.
        if (where.size() < 2)
            continue;
        PDMWarning("[" + name +
                   "] is detected in multiple directories, scan/repair results are potentially unpredictable");
        OrvSTLTools::SetDumpMessageType(ORV_OUT_WARNING);
        OrvSTLTools::DumpList(where, "[MULTIPLE DIRECTORIES]");
    }
}

std::string OrvNXPDMTools::GetSaveFileName(ORVNXPart* part)
{
    if (part == nullptr)
        return "<unknown save file name>";
    // An object of another class must not get as far as the read below. The placeholder after the
    // abort call keeps the function from going on in case that call returns.
    if (part->HasPartClass() == 0)
    {
        OrvQuorel::Abort(
            OrvStringTools::InternalError("OrvNXPDMTools::GetSaveFileName", __LINE__, __FILE__, "Not a part"), 1);
        return "<unknown save file name>";
    }
    // Starts as an empty text, so a call that writes nothing gives an empty name instead of random
    // bytes. The other getters with a fixed buffer do the same.
    char buffer[513] = "";
    part->GetSaveFileNameC(buffer);
    return buffer;
}

// ---- attribute getters

std::string OrvNXPDMTools::GetFullPath(ORVNXPart* part)
{
    return part != nullptr ? part->GetFullPath() : std::string("<unknown full path>");
}

std::string OrvNXPDMTools::GetFileName(ORVNXPart* part)
{
    return part != nullptr ? part->GetFileName() : std::string("<unknown file name>");
}

std::string OrvNXPDMTools::GetPartNumber(ORVNXPart* part, int useAlternate, std::string& label)
{
    return MasterAttribute(part, "PARTNUMBER", "<PART NUMBER : NOT_RETRIEVABLE>", ", alternate partnumber   is ",
                           useAlternate, &label);
}

std::string OrvNXPDMTools::GetNomenclature(ORVNXPart* part, int useAlternate)
{
    return MasterAttribute(part, "NOMENCLATURE", "<NOMENCLATURE : NOT_RETRIEVABLE>", ", alternate nomenclature is ",
                           useAlternate, nullptr);
}

std::string OrvNXPDMTools::GetRevision(ORVNXPart* part, int useAlternate)
{
    return MasterAttribute(part, "REVISION", "<REVISION : NOT_RETRIEVABLE>", ", alternate revision     is ",
                           useAlternate, nullptr);
}

std::string OrvNXPDMTools::GetNomenclatureEn(ORVNXPart* part)
{
    return PlainProperty(part, "NOMENCLATURE_EN", "<NOMENCLATURE_EN> : NOT_RETRIEVABLE>");
}

std::string OrvNXPDMTools::GetTorque(ORVNXPart* part)
{
    return PlainProperty(part, "TORQUE", "<TORQUE : NOT_RETRIEVABLE>");
}

std::string OrvNXPDMTools::GetMirrorSource(ORVNXPart* part)
{
    return PlainProperty(part, "NX Mirror Source", "<MirrorSrc : NOT_RETRIEVABLE>");
}

std::string OrvNXPDMTools::GetPartNumberISO8859(ORVNXPart* part, int useAlternate, std::string& label)
{
    // The ISO8859 getters convert what their UTF-8 counterparts return, substitutes and
    // placeholders included, so a change to a counterpart reaches both.
    return OrvStringTools::ConvertFromUTF8(GetPartNumber(part, useAlternate, label));
}

std::string OrvNXPDMTools::GetNomenclatureISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvStringTools::ConvertFromUTF8(GetNomenclature(part, useAlternate));
}

std::string OrvNXPDMTools::GetRevisionISO8859(ORVNXPart* part, int useAlternate)
{
    return OrvStringTools::ConvertFromUTF8(GetRevision(part, useAlternate));
}

std::string OrvNXPDMTools::GetNomenclatureEnISO8859(ORVNXPart* part)
{
    return OrvStringTools::ConvertFromUTF8(GetNomenclatureEn(part));
}

std::string OrvNXPDMTools::GetTorqueISO8859(ORVNXPart* part)
{
    return OrvStringTools::ConvertFromUTF8(GetTorque(part));
}

std::string OrvNXPDMTools::GetMirrorSourceISO8859(ORVNXPart* part)
{
    return OrvStringTools::ConvertFromUTF8(GetMirrorSource(part));
}

std::string OrvNXPDMTools::GetUID(ORVNXPart* part)
{
    if (part == nullptr)
        return "<UID : NOT_RETRIEVABLE>";
    char buffer[513] = "";
    part->GetUIDC(buffer);
    return buffer;
}

std::string OrvNXPDMTools::GetPartType(ORVNXPart* part)
{
    if (part == nullptr)
        return "<PARTTYPE : NOT_RETRIEVABLE>";
    char buffer[513] = "";
    part->GetBestTypeAsStringC(buffer);
    return buffer;
}

std::string OrvNXPDMTools::GetCompInstanceName(ORVNXComponent* component)
{
    if (component == nullptr)
        return "<INSTANCENAME : NOT_RETRIEVABLE>";
    ORVNXComponent* instance = InstanceOf(component);
    std::string name = instance->GetInstanceName();
    if (FitsValueBuffer(name))
        return name;
    // Taken only when the string read above does not fit. The answer is then what the C call
    // leaves in the buffer, and it is copied into the returned string before the buffer is
    // released.
    ValueBuffer buffer;
    instance->GetInstanceNameC(buffer.data());
    return buffer.data();
}

// Gives the same text as GetCompInstanceName but avoids the copy where it can. The view points
// either to the name held by the wrapper or into made, which is written only in the second case.
// The caller has to keep made alive and unchanged, and must not use the view after the name or the
// component has changed.
std::string_view OrvNXPDMTools::GetCompInstanceNameView(ORVNXComponent* component, std::string& made)
{
    if (component != nullptr)
    {
        const std::string_view name = InstanceOf(component)->GetInstanceNameView();
        if (FitsValueBuffer(name))
            return name;
    }
    made = GetCompInstanceName(component);
    return made;
}

std::string OrvNXPDMTools::GetCompInstanceNameISO8859(ORVNXComponent* component)
{
    return OrvStringTools::ConvertFromUTF8(GetCompInstanceName(component));
}

std::string OrvNXPDMTools::GetCompEffectivePartNumber(ORVNXComponent* component)
{
    if (component == nullptr)
        return "<EFF.PARTNUMBER : NOT_RETRIEVABLE>";
    ORVNXComponent* instance = InstanceOf(component);
    std::string number = instance->GetEffPartNum();
    if (FitsValueBuffer(number))
        return number;
    ValueBuffer buffer;
    instance->GetEffPartNumC(buffer.data());
    return buffer.data();
}

std::string OrvNXPDMTools::GetCompEffectivePartNumberISO8859(ORVNXComponent* component)
{
    return OrvStringTools::ConvertFromUTF8(GetCompEffectivePartNumber(component));
}

std::string OrvNXPDMTools::GetCompPartNumber(ORVNXComponent* component, int useAlternate)
{
    // The part number belongs to the part behind the component. A component whose part is not
    // loaded has no prototype and gets the same placeholder as a null one.
    ORVNXPart* prototype = component != nullptr ? component->GetPrototype() : nullptr;
    if (prototype == nullptr)
        return "<COMP PART NUMBER : NOT_RETRIEVABLE>";
    std::string label;
    return GetPartNumber(prototype, useAlternate, label);
}

std::string OrvNXPDMTools::GetBrokenLinkFileName(ORVNXComponent* component)
{
    if (component == nullptr)
        return "<BLFN : NOT_RETRIEVABLE>";
    char buffer[513] = "";
    component->GetBrokenLinkFileNameC(buffer);
    return buffer;
}

std::string OrvNXPDMTools::GetContext(ORVNXComponent* component)
{
    if (component == nullptr)
        return "<CTXT : NOT_RETRIEVABLE>";
    char buffer[513] = "";
    component->GetContextC(buffer);
    return buffer;
}

std::string OrvNXPDMTools::GetBestType(const std::string& path)
{
    // The node is looked up by the bare file name, so the directory of the path plays no part in
    // the answer.
    return GetBestType(path, g_MasterAsmStruct.FindNodeByExtName(OrvFileTools::GetFileName(path), 0, 0));
}

std::string OrvNXPDMTools::GetBestType(const std::string& path, AsmNode* node)
{
    const std::string fileName = OrvFileTools::GetFileName(path);
    // The order decides: this fixed name is a product even when a node says otherwise, a node is
    // asked before the extension, and "jt" counts only for files without a node. What is left gets
    // the placeholder and a DEBUG line.
    if (fileName == "ARR00000000.prt")
        return "PRODUCT";
    if (node != nullptr)
        return node->GetNXPartTypeAsString();
    if (OrvFileTools::GetExtension(path) == "jt")
        return "JT-PRT";
    OrvQuorel::DebugOutput("OrvNXPDMTools::GetBestType", "Cannot find node with name >" + fileName + "<");
    return "<PARTTYPE : NOT_RETRIEVABLE>";
}

orv_attr_type OrvNXPDMTools::GetNXAttrType(const ORV_VALUE_TYPE& type)
{
    // Time and date share one NX type. Value types without a case of their own are written as
    // strings, so a new one has to be added here if NX should keep it as something else.
    switch (type)
    {
    case ORV_VALUE_TYPE_INT: return ORV_ATTR_TYPE_INT;
    case ORV_VALUE_TYPE_BOOLEAN: return ORV_ATTR_TYPE_BOOL;
    case ORV_VALUE_TYPE_REAL: return ORV_ATTR_TYPE_DOUBLE;
    case ORV_VALUE_TYPE_TIME:
    case ORV_VALUE_TYPE_DATE: return ORV_ATTR_TYPE_TIME;
    default: return ORV_ATTR_TYPE_STRING;
    }
}

void OrvNXPDMTools::GetAttrLockInfo(OrvPropertyLockInfo& info, const std::string& name)
{
    // Asked for every attribute written: the state is looked up once, and
    // the texts are compared by length first.
    using namespace std::string_view_literals;
    OrvNXPDMTools::Statics& state = PDMToolsState();
    std::string& locking = state.lockingCache;
    // The stored flags were derived from the old option text, so they are dropped when the text is
    // read anew; otherwise names seen before would keep their old lock.
    if (locking == kUndefinedCache)
    {
        locking = OrvOpt::QuorelMetaDataLocking();
        state.lockByName.clear();
    }
    std::string& category = state.categoryCache;
    if (category == kUndefinedCache)
        category = OrvOpt::QuorelMetaDataCategory();
    const auto known = std::find_if(state.lockByName.begin(), state.lockByName.end(),
                                    [&name](const auto& entry) { return entry.first == name; });
    if (known != state.lockByName.end())
        info.lock = known->second;
    else
    {
        // A substring test on the whole text, as the option's users know it.
        info.lock = locking == "All"sv || locking.find(name) != std::string::npos ? 1 : 0;
        // The store only saves time: once it holds 8 names, further ones are searched for in the
        // text on each call, with the same result. As the search is for a substring, an option
        // text "PARTNUMBER;REVISION" also locks an attribute called "NUMBER", found at position 4.
        if (state.lockByName.size() < kLockNamesKept)
            state.lockByName.emplace_back(name, info.lock);
    }
    info.category = category;
    // These two belong to the component instance and not to the part; a non-zero flag makes
    // SetProperty write them there.
    info.isInherited = name == "TZR_INSTANCENAME"sv || name == "EFFECTIVE_PART_NUMBER"sv ? 1 : 0;
}

int OrvNXPDMTools::PrintComponentTagLine(ORVNXComponent* component, int level)
{
    if (component == nullptr)
        return 1;
    // Three blanks per level, so level 2 is indented by 6. A negative level counts as 0, because
    // converted to size_t it would ask for a huge string.
    std::string line = std::string(static_cast<size_t>(level > 0 ? level : 0) * 3, ' ') +
                       component->CharacteristicName() + "[PID:" + std::to_string(component->GetPersistentID()) + "]";
    if (component->WasRemoved() != 0)
        line += "     <WAS_REMOVED>";
    PDMInfo(line);
    return 1;
}

std::string OrvNXPDMTools::GetEmptyExitValue(ORVNXPart* part, const std::string& attribute, std::string& label)
{
    // Set first, so each way out leaves a defined label. It also stays for a missing choice and
    // for a constant text taken from the option; the branches with a known source replace it.
    label = "<unknown attribute choice>";
    if (part == nullptr)
        return std::string();
    const std::string saveFileName = GetSaveFileName(part);
    // Comes before the option: for a product, a non-empty part number in the master data is used
    // even if the option says "<abort>". When the master data give none, the product goes through
    // the choices like any other part.
    if (attribute == "PARTNUMBER" && part->IsProduct() != 0)
    {
        std::string masterData;
        if (OrvMDManager::GetPRTMDDataAttr(part, 1, attribute, masterData) == 1 && !masterData.empty())
        {
            PDMInfo("Using " + attribute + " from master data extension (RUR_MasterData), adjusted value = >" +
                    masterData + "<");
            label = "Part Property <RUR_MasterData::PartNumber>";
            return masterData;
        }
    }
    const EmptyExitChoices& current = CurrentEmptyExitChoices();
    const std::string& text = current.text;
    const std::map<std::string, std::string>& choices = current.choices;
    const auto it = choices.find(attribute);
    // An attribute the option does not name stays empty, without a message from here.
    if (it == choices.end())
        return std::string();
    const std::string& choice = it->second;
    // The choice is compared as a whole, blanks included. The text of the option goes into the
    // message, so that the user sees which setting ended the run; the return after it covers an
    // abort call that comes back.
    if (choice == "<abort>")
    {
        OrvQuorel::AbortWithCode(295, "Encountered an empty attribute (" + attribute + ") on >" + saveFileName +
                                          "<. This may be overcome by changing the value of -QuorelMetaDataEmptyExit"
                                          ", currently set to >" +
                                          text + "<");
        return std::string();
    }
    if (choice == "<empty>")
    {
        label = "(constant empty value)";
        return std::string();
    }
    if (choice == "<component>")
    {
        label = "Component Property <PARTNUMBER>";
        return GetComponentAttribute(part, attribute);
    }
    if (choice == "<basename>")
    {
        label = "Filename (without extension)";
        return OrvFileTools::GetBaseName(saveFileName);
    }
    // A choice that is no keyword is itself the value: "REVISION: -; " gives "-" for each part
    // without a revision.
    return choice;
}

std::string OrvNXPDMTools::GetComponentAttribute(ORVNXPart* part, const std::string& attribute)
{
    std::string value;
    if (part == nullptr)
        return value;
    // Goes through all referencing components even after a value was found, since a contradiction
    // can only be seen by comparing the later ones. With the values "", "A", "B", "A" the result
    // is "A", with one warning for the pickup and one severe warning for "B".
    ORVNXObjectList& components = part->GetReferencingComponents();
    for (std::uint64_t index = 0; index < components.Size(); ++index)
    {
        auto* component = dynamic_cast<ORVNXComponent*>(components.Get(index));
        if (component == nullptr)
            continue;
        const std::string found = OrvNXObjectUtils::GetPropertyValue(component, attribute);
        if (found.empty())
            continue;
        // The empty result doubles as the sign that nothing was picked up yet; this works because
        // empty findings were skipped just before.
        if (value.empty())
        {
            PDMWarning("Pickup >" + attribute + "< attribute value >" + found + "< for >" + GetFileName(part) +
                       "< from a referencing instance/component" + OwnerSuffix(component) +
                       ", NOT from the part itself");
            component->ObjectManagerDump(0);
            value = found;
        }
        else if (found != value)
        {
            OrvQuorel::PrintSevereWarning("When trying to pickup >" + attribute + "< attribute value for >" +
                                              GetFileName(part) + "< from referencing instances/components,",
                                          "contradicting values >" + value + "< and >" + found + "<" +
                                              OwnerSuffix(component) + " are encountered --- the first value >" +
                                              value + "< will prevail");
            component->ObjectManagerDump(0);
        }
    }
    return value;
}

// ---- openability and part type

int OrvNXPDMTools::CanBeOpened(const std::string& path, int checkExists)
{
    return AsmNode::CanBeOpened(path, checkExists);
}

std::string OrvNXPDMTools::WhyNotOpened(const std::string& path)
{
    // What the file system tells is told first: a load status says the
    // same of such a file in NX's words, or nothing when NX never read it.
    if (std::string why = OrvFilePort::WhyNoReadableFile(path); !why.empty())
        return why;
    std::string reason;
    // An unloadable part without a recorded reason does not end the search; the last NX error may
    // still tell more.
    if (ORVNXObjectManager::GetInstance().IsUnloadablePart(OrvFileTools::GetFileName(path), &reason) != 0 &&
        !reason.empty())
        return "NX reads no part from it (" + reason + ")";
    // The message of the failed load names the file it was about.
    const std::string message = ORVNXError::GetLastNXErrorMessage();
    const std::string named = " >" + path + "<";
    // The last error may concern another file, so it is used only if it names this path. For the
    // path /d/a.prt and the message "rc = >bad header >/d/a.prt<", from is 3 and at is 16, which
    // leaves the 10 characters from 6 on, "bad header". The last condition rules out an empty or
    // negative length.
    const size_t from = message.find("= >");
    const size_t at = message.rfind(named);
    if (from != std::string::npos && at != std::string::npos && at > from + 3)
        return "NX reads no part from it (" + message.substr(from + 3, at - from - 3) + ")";
    return std::string();
}

// The first answer and every later one come from the same rule, the best
// type of the file; the wrapper's own type test answers by another rule.
int OrvNXPDMTools::IsTypeOf(const std::string& path, ORV_NXPART_TYPE type)
{
    std::map<std::string, ORV_NXPART_TYPE>& cache = PartTypeCache();
    // The key is the path as the caller writes it, so two spellings of one file are opened and
    // stored separately. A stored type is not checked against the file again.
    const auto known = cache.find(path);
    if (known != cache.end())
        return known->second == type ? 1 : 0;
    // The answers 0 given here and after a failed open are not stored, so a file that appears or
    // becomes readable later is tested afresh.
    if (OrvFileTools::FileExists(path) == 0 || CanBeOpened(path, 0) == 0)
        return 0;
    ORVNXPart* part =
        ORVNXPart::Open(path.c_str(), nullptr, 0, 0, OrvNXSingleton::GetInstance()->GetClassificationAndValidation(),
                        nullptr, ORV_NXPART_TYPE_UNDEFINED);
    if (part == nullptr)
    {
        PDMWarning("Cannot open >" + path + "<");
        return 0;
    }
    // Held partially, an assembly shows no components and passes for a part.
    if (part->GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
        part->SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL);
    const ORV_NXPART_TYPE best = part->GetBestType();
    // The type found is stored, not the answer to this question: asking for one type first and for
    // the right one next gives 0 and then 1, the second without opening the file.
    cache[path] = best;
    return best == type ? 1 : 0;
}

void OrvNXPDMTools::PostProcessAsmStruct(AsmStruct* /*structure*/) {}
