/*
 * Wraps the NX session of the process: it obtains the session, finds loaded, display and work
 * parts, closes parts and writes dumps to the log. Most static methods reach NX through the
 * session object held by ORVNXObjectManager, so part lookups find nothing until Initialize has
 * succeeded on that object. GetSessionVar and EnableRedo ask NXOpen directly instead. Raw NX parts
 * are turned into wrappers by the manager, and CloseAll retires these wrappers after the NX call
 * that closes the parts.
 */
#include "nxwrapper/ORVNXSession.h"

#include <cstring>
#include <vector>

#include "nxsim/BasePart.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

ORVNXSession* LibrarySession()
{
    return ORVNXObjectManager::GetInstance().GetSession();
}

// The cast back from void* is valid because Initialize stores an NXOpen::Session* in the wrapper.
// A null wrapper gives null.
NXOpen::Session* NXSessionOf(ORVNXSession* session)
{
    return session != nullptr ? static_cast<NXOpen::Session*>(session->GetSession()) : nullptr;
}

// The path a loaded part is known by.
std::string TrueFullPath(NXOpen::BasePart* part)
{
    return part->FullPath().str();
}

// Copies at most bufferSize - 1 characters and then writes the closing zero. For example, a value
// of 10 characters and a buffer of 8 bytes give 11 > 8: the cut is logged, 7 characters are copied
// and the zero goes to index 7.
void CopyBounded(const std::string& value, char* buffer, std::size_t bufferSize, const char* context)
{
    if (buffer == nullptr || bufferSize == 0)
    {
        return;
    }
    std::size_t length = value.size();
    if (length + 1 > bufferSize)
    {
        ORVNXSysUtils_LogInternalError(context, __LINE__, __FILE__,
                                       "value of " + std::to_string(length) + " characters cut to the buffer of " +
                                           std::to_string(bufferSize) + " bytes");
        length = bufferSize - 1;
    }
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
}

// A missing wrapper, NX session or collection all end as null, so callers need to test only this
// one result.
NXOpen::PartCollection* PartsOf(ORVNXSession* session)
{
    NXOpen::Session* nx = NXSessionOf(session);
    return nx != nullptr ? nx->Parts() : nullptr;
}

// The wrapper belongs to the object manager, so callers must not delete what they get. The text in
// which only names the part in the log message.
ORVNXObject* PartWrapper(NXOpen::BasePart* part, const std::string& context, const std::string& which)
{
    ORVNXObject* wrapper =
        &ORVNXObjectManager::GetInstance().Get(static_cast<void*>(part), ORV_NXOBJECT_CLASSID_NXPART);
    if (wrapper == nullptr)
    {
        ORVNXSysUtils_LogInternalError(context, __LINE__, __FILE__, "Cannot get ORVNXPart from " + which + " part");
    }
    return wrapper;
}

} // namespace

// The map is created here and deleted in the destructor. The class cannot be copied, so the
// pointer has one owner.
ORVNXSession::ORVNXSession() : m_session(nullptr), m_toleratedMessages(new std::map<std::string, std::string>()) {}

ORVNXSession::~ORVNXSession()
{
    delete m_toleratedMessages;
}

// Returns 0 on success and 1 when NX gives no session or throws. m_session is assigned only after
// the null test, so a failed call does not change it.
int ORVNXSession::Initialize()
{
    ORVNXSysUtils_LogInfoAlways("Start    to create the NX batch session");
    try
    {
        NXOpen::Session* session = NXOpen::Session::GetSession();
        if (session == nullptr)
        {
            ORVNXSysUtils_LogError("Cannot create the NX session");
            return 1;
        }
        m_session = session;
        ORVNXSysUtils_LogInfoAlways("Finished to create the NX batch session");
        return 0;
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
        return 1;
    }
}

void* ORVNXSession::GetSession()
{
    return m_session;
}

void ORVNXSession::GetSessionVar(const char* name, char* buffer, std::size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
    {
        return;
    }
    // Emptied before anything can fail, so a missing session or a variable without text leaves an
    // empty string instead of the caller's old bytes.
    buffer[0] = '\0';
    // Asked from NXOpen and not through LibrarySession(), so this works without a session object
    // in the manager.
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError("Cannot call GetSessionVar(), missing NX session");
        return;
    }
    try
    {
        NXOpen::NXString value = session->GetEnvironmentVariableValue(name != nullptr ? name : "");
        if (value.GetText() != nullptr)
        {
            CopyBounded(value.GetText(), buffer, bufferSize, "ORVNXSession::GetSessionVar");
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
        // After an exception the caller sees the same empty string as for a variable without a
        // value.
        buffer[0] = '\0';
    }
}

// Holds values of up to 4095 characters plus the zero; a longer one is cut and the cut is logged
// by CopyBounded. A missing session cannot be told from an empty value in the result.
std::string ORVNXSession::GetSessionVar(const char* name)
{
    std::vector<char> buffer(4096, '\0');
    GetSessionVar(name, buffer.data(), buffer.size());
    return buffer.data();
}

void ORVNXSession::GetSysLogName(char* buffer, std::size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
    {
        return;
    }
    // The UF call below needs the UF interface to be up, and this flag becomes 1 only after
    // ORVNXSetup::UFInitialize has succeeded.
    if (ORVNXSetup::IsUFInitialized() == 0)
    {
        buffer[0] = '\0';
        ORVNXSysUtils_LogError("Cannot call UF_ask_syslog_filename, 'UF system' is not initialized");
        return;
    }
    // The placeholder stays in the buffer when the UF call reports an error or yields no name.
    CopyBounded("<unknown>", buffer, bufferSize, "ORVNXSession::GetSysLogName");
    char* name = nullptr;
    int rc = UF_ask_syslog_filename(&name);
    ORVNX_UF_REPORT("UF_ask_syslog_filename(&pLocName)", rc);
    if (rc == 0 && name != nullptr)
    {
        CopyBounded(name, buffer, bufferSize, "ORVNXSession::GetSysLogName");
    }
    // The name is memory allocated by NX, so it goes back through UF_free, and only after it has
    // been copied.
    UF_free(name);
}

ORVNXObject* ORVNXSession::GetDisplayPart()
{
    const std::string context = "ORVNXSession::GetDisplayPart";
    ORVNXSession* session = LibrarySession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError("Cannot get display part of missing NX session");
        return nullptr;
    }
    NXOpen::PartCollection* parts = PartsOf(session);
    NXOpen::BasePart* part = parts != nullptr ? parts->Display() : nullptr;
    if (part == nullptr)
    {
        ORVNXSysUtils_LogWarning("Cannot determine the session's display part");
        // The second argument must stay 0 here. With a nonzero value Dump would call
        // GetDisplayPart again, which would find no part again and call Dump without end.
        Dump(0, 0, 0);
        return nullptr;
    }
    return PartWrapper(part, context, "display");
}

// Takes the same path as GetDisplayPart, but a missing work part only gives a warning and no
// session dump.
ORVNXObject* ORVNXSession::GetWorkPart()
{
    const std::string context = "ORVNXSession::GetWorkPart";
    ORVNXSession* session = LibrarySession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError("Cannot get work part of missing NX session");
        return nullptr;
    }
    NXOpen::PartCollection* parts = PartsOf(session);
    NXOpen::BasePart* part = parts != nullptr ? parts->Work() : nullptr;
    if (part == nullptr)
    {
        ORVNXSysUtils_LogWarning("Cannot determine the session's work part");
        return nullptr;
    }
    return PartWrapper(part, context, "work");
}

// Returns -1 when the session, its part collection or the display part is missing. It logs nothing
// and asks for no wrapper, so dumps can call it freely; DumpLoadedParts relies on the -1 to print
// its "NO DISPLAY PART" line.
int ORVNXSession::GetDisplayPartTag()
{
    NXOpen::PartCollection* parts = PartsOf(LibrarySession());
    NXOpen::BasePart* part = parts != nullptr ? parts->Display() : nullptr;
    return part != nullptr ? part->Tag() : -1;
}

int ORVNXSession::GetWorkPartTag()
{
    NXOpen::PartCollection* parts = PartsOf(LibrarySession());
    NXOpen::BasePart* part = parts != nullptr ? parts->Work() : nullptr;
    return part != nullptr ? part->Tag() : -1;
}

ORVNXSession::Statics& ORVNXSession::State()
{
    static Statics state;
    return state;
}

// The first call stores 0 or 1 in State() and later calls return that, so a change of the variable
// afterwards goes unnoticed. GetSessionVar gives an empty text when there is no NX session, so the
// first call has to come after the session exists; otherwise 0 is what gets stored.
int ORVNXSession::MultiCADIsEnabled()
{
    int& answer = State().multiCADAnswer;
    if (answer == -1)
    {
        // Only emptiness counts, not the content: a variable set to "0" still gives the answer 1.
        answer = GetSessionVar("UGII_ENABLE_NATIVE_MULTICAD").empty() ? 0 : 1;
        // A missing template only causes a warning and leaves the answer at 1. The warning comes
        // once, because this block is skipped when the stored answer is no longer -1.
        if (answer == 1 && GetSessionVar("UGII_JT_TEMPLATE_FILE").empty())
        {
            ORVNXSysUtils_LogWarning("UGII_ENABLE_NATIVE_MULTICAD is set, but UGII_JT_TEMPLATE_FILE is not");
        }
    }
    return answer;
}

void ORVNXSession::EnableRedo(bool enable)
{
    const std::string context = "ORVNXSession::EnableRedo";
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError("Cannot call " + context + ", missing NX session");
        return;
    }
    ORVNXSysUtils_LogTrace("", std::string(enable ? "Enabling" : "Disabling") + " 'ReDo' in NX session");
    session->EnableRedo(enable);
}

void ORVNXSession::EnableDynamicUpdate(bool enable)
{
    ORVNXSysUtils_LogTrace("", std::string(enable ? "Enabling" : "Disabling") + " 'Dynamic Update' in NX session");
    if (enable)
    {
        ORVNX_UF_REPORT("UF_MODL_set_dynamic_update(UF_MODL_DYNAMIC_UPDATE_CONTINUOUS)",
                        UF_MODL_set_dynamic_update(UF_MODL_DYNAMIC_UPDATE_CONTINUOUS));
    }
    else
    {
        ORVNX_UF_REPORT("UF_MODL_set_dynamic_update(UF_MODL_NO_DYNAMIC_UPDATE)",
                        UF_MODL_set_dynamic_update(UF_MODL_NO_DYNAMIC_UPDATE));
    }
}

// A null path becomes an empty one, for which the string overload returns 0.
int ORVNXSession::IsLoadedPart(const char* path)
{
    return IsLoadedPart(std::string(path != nullptr ? path : ""));
}

// Matches the end of a loaded part's path, so a file name or a partial path is enough. With
// "/data/a.prt" loaded, "a.prt" and "data/a.prt" are found, while "ta/a.prt" is not, as the
// character in front of it is no separator. GetLoadedPart compares whole paths instead.
int ORVNXSession::IsLoadedPart(const std::string& path)
{
    NXOpen::PartCollection* parts = PartsOf(LibrarySession());
    // An empty path has to be turned away here: path.front() below is undefined for an empty
    // string.
    if (parts == nullptr || path.empty())
    {
        return 0;
    }
    try
    {
        for (NXOpen::BasePart* part : *parts)
        {
            // The order of the tests below matters. Equal lengths are accepted first, because the
            // last two tests read the character in front of the match, and with equal lengths
            // there is none.
            std::string full = TrueFullPath(part);
            // The given text must end the path at a separator: "a.prt" is not "xa.prt".
            if (ORVNXSysUtils_EndsWith(full, path) != 0 &&
                (full.size() == path.size() || path.front() == '/' || path.front() == '\\' ||
                 full[full.size() - path.size() - 1] == '/' || full[full.size() - path.size() - 1] == '\\'))
            {
                ORVNXSysUtils_LogInfo("[" + path + "] is a loaded part");
                return 1;
            }
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    return 0;
}

// Returns the raw NX part as void*, not a wrapper, or null when nothing matches. The loaded path
// is put through ORVNXSysUtils_GetUniquePath but the argument is not, so callers should pass a
// path already in that form. Letter case does not matter.
void* ORVNXSession::GetLoadedPart(const std::string& path)
{
    NXOpen::PartCollection* parts = PartsOf(LibrarySession());
    if (parts == nullptr)
    {
        return nullptr;
    }
    try
    {
        for (NXOpen::BasePart* part : *parts)
        {
            std::string unique = ORVNXSysUtils_GetUniquePath(part->FullPath().str());
            // Second spelling of the same part: one loaded as "gear_jt.prt" can also be asked for
            // as "gear.jt".
            std::string asJt = ORVNXSysUtils_ReplaceSuffix(unique, "_jt.prt", ".jt");
            if (ORVNXSysUtils_EqualsIgnoreCase(unique, path) != 0 || ORVNXSysUtils_EqualsIgnoreCase(asJt, path) != 0)
            {
                return part;
            }
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    return nullptr;
}

// Closes the parts in NX first and then clears up on the wrapper side. After this call, wrappers
// that callers still hold carry the WAS_CLOSED marker, and the NX parts behind them must not be
// used.
void ORVNXSession::CloseAll()
{
    ORVNXSession* session = LibrarySession();
    ORVNXSysUtils_LogInfoAlways(std::string("Start    ") + "closing all parts in the session" +
                                "; this is done with a single API call; for bigger assemblies, it may take a while");
    // This may run before the session test, since DumpLoadedParts itself returns when there is no
    // session.
    DumpLoadedParts(2);
    if (session == nullptr)
    {
        return;
    }
    try
    {
        NXOpen::PartCollection* parts = PartsOf(session);
        if (parts == nullptr)
        {
            ORVNXSysUtils_LogError("'PartCollection' to close is NULL");
        }
        else
        {
            // Modified parts are closed as well, so changes that were not saved before this call
            // are lost.
            parts->CloseAll(NXOpen::BasePart::CloseModifiedCloseModified, nullptr);
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    ORVNXSysUtils_LogInfoAlways(std::string("Finished ") + "closing all parts in the session");
    DumpLoadedParts(2);
    // A wrapper of a closed part holds a pointer NX no longer honours. It has to leave the
    // registry, or a later lookup could hand it out again.
    ORVNXObjectList wrappers =
        ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, static_cast<ORV_NXOBJECT_MARKER>(0),
                                              static_cast<ORV_NXOBJECT_MARKER_FILTERING>(0));
    for (std::uint64_t i = 0; i < wrappers.Size(); ++i)
    {
        // The marker takes the wrapper out of the registry, its only owner;
        // callers may still hold it, so the manager keeps it to the end.
        wrappers.Get(i)->SetMarker(WAS_CLOSED);
        ORVNXObjectManager::GetInstance().Retire(wrappers.Get(i));
    }
    // And so did every component and every other object of the parts.
    ORVNXObjectManager::GetInstance().ForgetObjectsNXLetGo();
}

// Looks for parts whose file name on disk differs from the loaded name in letter case only. With
// "Gear.prt" loaded and "gear.prt" on disk, the names are equal when case is ignored but not when
// compared exactly, so the conflict is logged. It changes no part, but LogError raises the flag
// that ORVNXSysUtils_ErrorOccurred returns.
void ORVNXSession::CheckLoadConflicts()
{
    if (ORVNXSysUtils_HasTestSwitch("OmitCheckLoadConflicts") != 0)
    {
        return;
    }
    ORVNXSession* session = LibrarySession();
    if (session == nullptr)
    {
        return;
    }
    ORVNXSysUtils_LogInfo("Start    to check for 'casing conflicts' of loaded parts");
    NXOpen::PartCollection* parts = PartsOf(session);
    if (parts == nullptr)
    {
        return;
    }
    std::vector<std::string> listing;
    std::string listedDirectory;
    try
    {
        for (NXOpen::BasePart* part : *parts)
        {
            std::string full = TrueFullPath(part);
            std::string directory = ORVNXSysUtils_GetDirectory(full);
            std::string fileName = ORVNXSysUtils_GetFileName(full);
            // The directory listing is kept while successive parts come from the same directory.
            // Parts from directories A, A, B, A cause three reads, not four, as only the last
            // listing is remembered.
            if (listing.empty() || directory != listedDirectory)
            {
                // Entries of the former directory must go, or a part could be compared with files
                // of another place.
                listing.clear();
                ORVNXSysUtils_GetDirectoryContents(ORVNXSysUtils_StripTrailingSeparators(directory), listing);
            }
            listedDirectory = directory;
            for (const std::string& entry : listing)
            {
                std::string entryName = ORVNXSysUtils_GetFileName(entry);
                if (ORVNXSysUtils_EqualsIgnoreCase(entryName, fileName) == 0)
                {
                    continue;
                }
                if (entryName != fileName)
                {
                    ORVNXSysUtils_LogError("Detected a part with 'casing conflict'; This may result in an abort during "
                                           "file rename('UFClone'), "
                                           "consider to set -RenameMethod=NXEdit");
                    ORVNXSysUtils_LogError("Part name on disk              = >" + entryName + "<");
                    ORVNXSysUtils_LogError("Part name as loaded in session = >" + fileName + "<");
                }
                break;
            }
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
}

void ORVNXSession::DumpLoadedParts(int indent)
{
    ORVNXSession* session = LibrarySession();
    // PartsOf accepts a null session, so both results can be tested together below.
    NXOpen::PartCollection* parts = PartsOf(session);
    if (session == nullptr || parts == nullptr)
    {
        return;
    }
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    try
    {
        // Both tags are fetched once, before the loop, and then compared with the tag of each
        // part.
        int workTag = GetWorkPartTag();
        int displayTag = GetDisplayPartTag();
        int count = static_cast<int>(parts->Count());
        // A session of 2500 parts is still listed in full; from 2501 on only the count is logged,
        // unless the switch is set.
        if (count > 2500 && ORVNXSysUtils_HasTestSwitch("EnforceDLP") == 0)
        {
            ORVNXSysUtils_LogInfoAlways(prefix + "Omit to dump all [" + std::to_string(count) +
                                        "] loaded parts, unless test switch EnforceDLP is set");
            return;
        }
        ORVNXSysUtils_LogInfoAlways(prefix + "Start    to dump all [" + std::to_string(count) + "] loaded parts");
        if (displayTag == -1)
            ORVNXSysUtils_LogInfoAlways(prefix + "NO DISPLAY PART");
        if (workTag == -1)
            ORVNXSysUtils_LogInfoAlways(prefix + "NO WORK    PART");
        int number = 0;
        for (NXOpen::BasePart* part : *parts)
        {
            ++number;
            std::string line = prefix + ORVNXSysUtils_GetCounterString(number, count) + " " +
                               ORVNXSysUtils_PadString("[" + ORVNXPart::GetTrueFullPath(part) + "] ", 70, 0, " ") +
                               (part->IsFullyLoaded() ? "(FullyLoaded)" : "(NotFullyLoaded)");
            // The two tests are independent, so a part that is both display and work part gets
            // both marks.
            if (part->Tag() == displayTag)
                line += " (DISPLAY PART)";
            if (part->Tag() == workTag)
                line += " (WORK PART)";
            ORVNXSysUtils_LogInfoAlways(line);
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
}

void ORVNXSession::DumpOODParts(int indent)
{
    // These start values cover a failing call: with -1 as count and null as array the loop below
    // does not run.
    int count = -1;
    tag_t* tags = nullptr;
    ORVNX_UF_REPORT("UF_WAVE_ask_out_of_date_parts(&nParts, &pOODParts)", UF_WAVE_ask_out_of_date_parts(&count, &tags));
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    for (int i = 0; i < count && tags != nullptr; ++i)
    {
        ORVNXSysUtils_LogInfo(prefix + "[" + std::to_string(i) + "] OOD Part   Tag = >" + std::to_string(tags[i]) +
                              "<");
        // The objects of a part are listed two blanks deeper than the part itself.
        DumpOODObjects(tags[i], indent + 2);
    }
    // NX allocates the tag array, so it is released with UF_free once the last tag has been used.
    UF_free(tags);
}

// Lists the out-of-date objects of one part, with the same start values and the same release of
// the array as DumpOODParts, which calls it for each part it lists.
void ORVNXSession::DumpOODObjects(int partTag, int indent)
{
    int count = -1;
    tag_t* tags = nullptr;
    ORVNX_UF_REPORT("UF_WAVE_ask_out_of_date_objects(parttag, &nObjects, &pOODObjects)",
                    UF_WAVE_ask_out_of_date_objects(partTag, &count, &tags));
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    for (int i = 0; i < count && tags != nullptr; ++i)
    {
        ORVNXSysUtils_LogInfo(prefix + "[" + std::to_string(i) + "] OOD Object Tag = >" + std::to_string(tags[i]) +
                              "<");
    }
    UF_free(tags);
}

void ORVNXSession::Dump(int /*unused*/, int withPartLines, int indent)
{
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    if (LibrarySession() == nullptr)
    {
        ORVNXSysUtils_LogError(prefix + "Cannot dump NULL NX session");
        return;
    }
    DumpLoadedParts(indent);
    // Fetching the wrappers has side effects: both getters log a warning when their part is
    // missing, and GetDisplayPart then calls Dump again. That inner call passes 0 for
    // withPartLines, so the nesting ends after one level.
    if (withPartLines != 0)
    {
        ORVNXObject* work = GetWorkPart();
        ORVNXSysUtils_LogInfo(prefix + "Current work    part = >" +
                              (work != nullptr ? work->ShortCharacteristicName() : "[NULL]") + "<");
        ORVNXObject* display = GetDisplayPart();
        ORVNXSysUtils_LogInfo(prefix + "Current display part = >" +
                              (display != nullptr ? display->ShortCharacteristicName() : "[NULL]") + "<");
    }
    if (ORVNXSysUtils_HasTestSwitch("DumpOODParts") != 0)
    {
        DumpOODParts(indent);
    }
    // The message is built before it is logged, so on the first query the warning about the
    // missing template appears above this line.
    ORVNXSysUtils_LogInfo(
        prefix + (MultiCADIsEnabled() != 0 ? "MultiCAD ('Option4') is enabled" : "MultiCAD ('Option4') is disabled"));
}

// Static front for the session's own map. Null texts become empty strings, because a std::string
// must not be built from a null pointer.
void ORVNXSession::AddToleratedErrorMessage(const char* message, const char* reason)
{
    ORVNXSession* session = LibrarySession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError(std::string("ORVNXSession::AddToleratedErrorMessage") + " - No NX session");
        return;
    }
    session->AddToleratedErrorMessageInt(message != nullptr ? message : "", reason != nullptr ? reason : "");
}

void ORVNXSession::RemoveToleratedErrorMessage(const char* message)
{
    ORVNXSession* session = LibrarySession();
    if (session == nullptr)
    {
        ORVNXSysUtils_LogError(std::string("ORVNXSession::RemoveToleratedErrorMessage") + " - No NX session");
        return;
    }
    session->RemoveToleratedErrorMessageInt(message != nullptr ? message : "");
}

// The whole message must match exactly, including letter case; there is no search for parts of it.
// The reason is cleared first, so a 0 never comes with the reason of an earlier call.
int ORVNXSession::IsToleratedErrorMessage(const std::string& message, std::string& reason)
{
    reason.clear();
    auto it = m_toleratedMessages->find(message);
    if (it == m_toleratedMessages->end())
    {
        return 0;
    }
    reason = it->second;
    return 1;
}

// Adding a message that is already in the map replaces its reason.
void ORVNXSession::AddToleratedErrorMessageInt(const std::string& message, const std::string& reason)
{
    ORVNXSysUtils_LogTrace("ORVNXSession::AddToleratedErrorMessageInt", "Adding >" + message + "<");
    (*m_toleratedMessages)[message] = reason;
}

void ORVNXSession::RemoveToleratedErrorMessageInt(const std::string& message)
{
    ORVNXSysUtils_LogTrace("ORVNXSession::RemoveToleratedErrorMessageInt", "Removing >" + message + "<");
    // Erasing a message that was never added does nothing.
    m_toleratedMessages->erase(message);
}
