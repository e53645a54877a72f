/*
 * Creates and opens NX parts and keeps to one wrapper per NX part. Open first asks the object
 * manager for a wrapper under the given path and builds a new one when there is none. OpenInternal
 * then finds the part in the session or loads it, ReOpenInternal repeats a failed load under other
 * load options, and InitOpenPart classifies a part that was newly wrapped. If NX returns a part
 * that another wrapper already holds, that wrapper travels back to Open through m_pSameFileWrapper
 * and the new one is dropped.
 */
#include "nxwrapper/ORVNXPart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "nxsim/NXOpen.h"
#include "nxsim/Annotations.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXAnnotation.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXMotion.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPartHelpers.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

using namespace ORVNXPartHelpers;

// ============================================================ creating

void* ORVNXPart::CreateNew(const std::string& path)
{
    // Stays null when NX throws: the exception goes to HandleException, and OpenInternal reads
    // null as a failed creation.
    void* result = nullptr;
    const std::string name = ORVNXSysUtils_GetFileName(path);
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        ORVNXSysUtils_LogInfo("Start    to create >" + name + "<");
        // A missing part collection gives a null part as well, so both failures end in the same
        // abort below.
        NXOpen::Part* part = parts ? parts->NewDisplay(NXOpen::NXString(path, NXOpen::NXString::NXStringModeUTF8),
                                                       NXOpen::BasePart::UnitsMillimeters)
                                   : nullptr;
        if (!part)
        {
            ORVNXSysUtils_Abort("Failed to create new part >" + path + "<", 220);
            return nullptr;
        }
        ORVNXSysUtils_LogInfo("Finished to create >" + name + "<");
        result = part;
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    return result;
}

// Returns 0 for success and 1 for failure, the reverse of CreateNew, whose non-null result means
// success. The new part itself is not returned; OpenInternal attaches it afterwards by its path.
int ORVNXPart::CreateFromTemplate(const std::string& templateFile, const std::string& path)
{
    int result = 0;
    const std::string name = ORVNXSysUtils_GetFileName(path);
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        ORVNXSysUtils_LogInfo("Start    to create >" + name + "< from >" + templateFile + "<");
        NXOpen::FileNew* builder = parts ? parts->FileNew() : nullptr;
        if (!builder)
        {
            ORVNXSysUtils_Abort("Failed to create new part >" + path + "< from >" + templateFile + "<", 220);
            return 1;
        }
        // The builder just collects settings until Commit, which creates the part from them, so
        // the template and the new file name have to be set before it.
        builder->SetTemplateFileName(templateFile);
        builder->SetApplication(3);
        builder->SetUnits(1);
        builder->SetNewFileName(path);
        builder->SetMasterFileName("");
        builder->SetUseBlankTemplate(false);
        builder->Commit();
        ORVNXSysUtils_LogInfo("Finished to create >" + name + "< from >" + templateFile + "<");
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        result = 1;
    }
    return result;
}

// ============================================================ opening

ORVNXPart* ORVNXPart::Open(const char* path, const char* note, int create, int transient,
                           ORV_CLASSIFY_VALIDATE_MODE mode, const char* templateFile, ORV_NXPART_TYPE knownType)
{
    InstallHooks();
    // Every link placed opens its part again and finds it wrapped: the path
    // is copied only for the lines that name it.
    const char* const pathText = path ? path : "";
    // Asked once: every part of an assembly passes here again after the top's load.
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways(std::string("At start of ORVNXPart::Open(") + pathText + ")");
        ORVNXSession::DumpLoadedParts(0);
    }
    ORVNXPart* part = nullptr;
    // A hit here skips loading and InitOpenPart altogether: create, templateFile, knownType and
    // mode have no effect on a path that is already wrapped.
    ORVNXObject* managed = ORVNXObjectManager::GetInstance().GetC(pathText, ORV_NXOBJECT_CLASSID_NXPART);
    if (managed)
    {
        part = static_cast<ORVNXPart*>(managed);
    }
    else
    {
        // Owned here until NX gave it a part: an abort or a failed open must not lose it.
        std::unique_ptr<ORVNXPart> fresh(new ORVNXPart());
        // A null result of whatever cause leads to the retry, including a directory or a missing
        // file with create 0; ReOpenInternal then runs into the same checks again. Its return
        // value is not needed, because the state of the new wrapper is read next.
        if (!fresh->OpenInternal(path, note, create, transient, templateFile, knownType) && !fresh->m_pSameFileWrapper)
        {
            ORVNXSysUtils_LogError(ORVNXSysUtils_GetFileName(pathText) +
                                   " cannot be loaded, retry with 'UPDATE_ACCEPT_ALL' resp. 'update locking'");
            fresh->ReOpenInternal(path, note, create, transient, templateFile, knownType);
        }
        // Tested before the handle, because a wrapper that met an already wrapped part never got a
        // handle of its own. The new wrapper is destroyed at the end of this block and the
        // existing one is returned without a second InitOpenPart.
        if (fresh->m_pSameFileWrapper)
        {
            // Another spelling of a file that is already wrapped: one NX part, one wrapper.
            part = fresh->m_pSameFileWrapper;
        }
        else if (fresh->GetHandle(1))
        {
            // Registered now: the object manager owns it.
            part = fresh.release();
            // Reached once per wrapper, right after its part was attached. If neither branch
            // applies, part stays null and Open returns null.
            part->InitOpenPart(mode);
        }
    }
    // Done for managed wrappers too, so the factor is set again on each successful call.
    if (part)
        part->SetUnitsFactor();
    if (dumpLoaded)
    {
        ORVNXSysUtils_LogInfoAlways(std::string("At end of ORVNXPart::Open(") + pathText + ")");
        ORVNXSession::DumpLoadedParts(0);
    }
    if (part)
    {
        if (HasSwitch("DumpMotionData"))
            part->DumpMotionData(0);
        part->DumpVersionInfo(1, nullptr);
    }
    return part;
}

void* ORVNXPart::OpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                              ORV_NXPART_TYPE knownType)
{
    // Null C strings become empty ones here, since building a std::string from a null pointer is
    // undefined. The other overload therefore tests for empty text and not for null.
    return OpenInternal(std::string(path ? path : ""), std::string(note ? note : ""), create, transient,
                        std::string(templateFile ? templateFile : ""), knownType);
}

// Returns the NX part, or null on failure. Success has two forms: this wrapper receives the
// handle, or m_pSameFileWrapper is set and this wrapper stays without one. A caller has to look at
// m_pSameFileWrapper before it goes on using this object.
void* ORVNXPart::OpenInternal(const std::string& path, const std::string& note, int create, int transient,
                              const std::string& templateFile, ORV_NXPART_TYPE knownType)
{
    const char* const context = "ORVNXPart::OpenInternal";
    // The request for a transient part is just logged; opening goes on as for a normal part.
    if (transient)
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_DEBUG, "Cannot create/open transient parts", "");
    // Needed before the branches below, as both creating and loading go through the session's part
    // collection.
    if (!ORVNXObjectManager::GetInstance().GetSession())
    {
        ORVNXSysUtils_Abort("Cannot open part >" + path + "< without NXSession", 214);
        return nullptr;
    }
    if (ORVNXSysUtils_IsDirectory(path))
    {
        ORVNXSysUtils_LogError("Trying to open 'directory file' >" + path + "<");
        return nullptr;
    }
    // A simulation file of a kinematics is opened as what it is: its motion
    // data is read only from parts of that type.
    if (knownType == ORV_NXPART_TYPE_DRAWING || knownType == ORV_NXPART_TYPE_KIN)
        SetKnownType(knownType);
    if (!ORVNXSysUtils_FileExists(path))
    {
        // Set for a path with no file on disk, before it is known whether the part can be created,
        // so the mark also remains on a wrapper whose open fails.
        SetIsNewDoc();
        // The product type is taken from the caller just for a file that does not exist yet,
        // whereas drawing and kinematics types were taken above in either case.
        if (knownType == ORV_NXPART_TYPE_PRODUCT)
            SetKnownType(knownType);
        if (!create)
        {
            // Without create, a missing "bracket.prt" ends here with a warning and null, but a
            // missing "bracket_jt.prt" goes on: the wrapper part may exist in the session although
            // it was never saved, and the lookup below can still find it.
            if (ORVNXSysUtils_EndsWith(path, "_jt.prt"))
            {
                ORVNXSysUtils_WriteLogLine(ORVNX_LOG_DEBUG, "Trying to open non-existing wrapper file >" + path + "<",
                                           "");
            }
            else
            {
                ORVNXSysUtils_LogWarning("Trying to open non-existing file >" + path + "<");
                return nullptr;
            }
        }
        else if (templateFile.empty())
        {
            // The result is just tested for null. The part is attached further down by its path,
            // the same way as one that existed before.
            if (!CreateNew(path))
            {
                ORVNXSysUtils_LogError("Failed   to create new part");
                return nullptr;
            }
        }
        else if (CreateFromTemplate(templateFile, path) != 0)
        {
            ORVNXSysUtils_LogError("Failed   to create part from template file");
            return nullptr;
        }
    }
    // Set after the early exits, so a wrapper refused above does not take on the path.
    SetFullPath(path);
    const bool dumpLoaded = HasSwitch("DumpLoadedParts");
    NXOpen::BasePart* result = nullptr;
    try
    {
        NXOpen::PartCollection* parts = NXParts();
        if (dumpLoaded)
        {
            ORVNXSysUtils_LogInfoAlways("Loaded parts after getting NXOpen::PartCollection for >" + path + "<");
            ORVNXSession::DumpLoadedParts(0);
        }
        if (parts)
        {
            NXOpen::BasePart* loaded = nullptr;
            // FindObject reports an unknown name by throwing. That is the normal case for a part
            // not loaded yet, so it is caught here and kept from the outer handler, which would
            // treat it as an error and skip the load.
            try
            {
                loaded = parts->FindObject(path);
            }
            catch (const NXOpen::NXException&)
            {
                loaded = nullptr;
            }
            if (!loaded)
            {
                // The session's loaded-part lookup (other spellings, a wrapper part by its
                // ".jt" name) answered through the collection's index instead of a scan.
                const std::string unique = ORVNXSysUtils_GetUniquePath(path);
                // For "/data/a.jt" the second candidate is "/data/a_jt.prt". The unique path is
                // tried first, and the loop stops at the first name the session knows.
                const std::string asWrapper = ORVNXSysUtils_ReplaceSuffix(unique, ".jt", "_jt.prt");
                for (const std::string& candidate : {unique, asWrapper})
                {
                    try
                    {
                        loaded = parts->FindObject(candidate);
                    }
                    catch (const NXOpen::NXException&)
                    {
                        loaded = nullptr;
                    }
                    if (loaded)
                        break;
                }
            }
            if (loaded)
            {
                ORVNXSysUtils_LogInfoAlways("File is loaded : >" + ORVNXSysUtils_GetFileName(path) + "<");
                // Nothing is loaded on this route, so there is no load status to print or record.
                result = loaded;
            }
            else
            {
                std::string noteText = note.empty() ? "" : " " + note;
                // A file above 1,000,000 bytes gets its size as the note, replacing the caller's
                // text: 2500000 bytes are shown as "(filesize = [2.500.000] bytes)". Existence is
                // asked again because a missing "_jt.prt" can get this far.
                if (ORVNXSysUtils_FileExists(path) && ORVNXSysUtils_GetFileSize(path) > 1000000UL)
                    noteText = "  (filesize = [" +
                               ORVNXSysUtils_GroupDigits(std::to_string(ORVNXSysUtils_GetFileSize(path)), ".", 3) +
                               "] bytes)";
                ORVNXSysUtils_LogInfoAlways("Start    to load >" + ORVNXSysUtils_GetFileName(path) + "<" + noteText);
                NXOpen::PartLoadStatus* loadStatus = nullptr;
                result = parts->OpenBase(path, &loadStatus);
                // The status from OpenBase belongs to the caller and is freed at the end of this
                // block. The view below is declared later and so is destroyed earlier, which keeps
                // its pointer valid for its whole life.
                std::unique_ptr<NXOpen::PartLoadStatus> ownedStatus(loadStatus);
                ORVNXSysUtils_LogInfoAlways("Finished to load >" + ORVNXSysUtils_GetFileName(path) + "<");
                if (dumpLoaded)
                {
                    ORVNXSysUtils_LogInfoAlways("Loaded parts after pAllParts->OpenBase");
                    ORVNXSession::DumpLoadedParts(0);
                }
                // Constructing the view records the parts NX could not load, even if the requested
                // part itself opened; Print then logs them.
                ORVNXPartLoadStatus status(loadStatus);
                status.Print(0);
            }
            if (result)
            {
                ORVNXObject* known =
                    ORVNXObjectManager::GetInstance().Get(result->Tag(), ORV_NXOBJECT_CLASSID_NXPART, 0);
                // Finding a wrapper under the tag is not enough: it must be a different object and
                // still hold exactly this NX part. Otherwise this wrapper takes the handle itself.
                if (known && known != this && known->GetHandle(1) == result)
                {
                    ORVNXSysUtils_LogTrace(context,
                                           ">" + path + "< is the managed part >" + known->CharacteristicName() + "<");
                    m_pSameFileWrapper = static_cast<ORVNXPart*>(known);
                    // Leaves before SetHandle, so the same NX part is never attached to two
                    // wrappers on this route. The dumps at the end are skipped as well.
                    return result;
                }
                SetHandle(result);
            }
        }
    }
    catch (const NXOpen::NXException& e)
    {
        // Execution continues after the handler; whether a handle was stored decides the outcome
        // at the end.
        ORVNXException::HandleException(e, 0);
    }
    // These dumps read the opened part, so they need a handle and are skipped after a failed load.
    if (HasSwitch("ShowComponentsExact") && GetHandle(1))
    {
        if (ORVNXComponent* root = GetRootComponent())
            root->ShowExact();
    }
    if (HasSwitch("DumpReferenceSets") && GetHandle(1))
        DumpReferenceSets(0);
    if (dumpLoaded)
    {
        if (GetHandle(1))
        {
            ORVNXSysUtils_LogInfoAlways(std::string("Loaded parts when almost leaving ") + context);
            ORVNXSession::DumpLoadedParts(0);
        }
        ORVNXSysUtils_LogInfoAlways(std::string("Loaded parts when leaving ") + context);
        ORVNXSession::DumpLoadedParts(0);
    }
    // The stored handle decides, not result alone: if NX threw before SetHandle, the caller gets
    // null.
    return GetHandle(1) ? result : nullptr;
}

// Makes one more attempt with changed load options and puts them back before returning. Update
// locking and accept-all can apply separately or together. If neither applies, no second load
// takes place and the result is null.
void* ORVNXPart::ReOpenInternal(const char* path, const char* note, int create, int transient, const char* templateFile,
                                ORV_NXPART_TYPE knownType)
{
    // With the option at "Smart", a file known as a plain part is retried with locking, while a
    // drawing is retried with accept-all. DisableUpdateLocking overrules both reasons for locking
    // and so leads to accept-all.
    const bool locking =
        (ORVNXOptionManager::GetInstance().QuorelPrtUpdateLocking() == "Smart" && knownType == ORV_NXPART_TYPE_PART) ||
        HasSwitch("EnforceUpdateLocking");
    const bool lockingWanted = locking && !HasSwitch("DisableUpdateLocking");
    if (lockingWanted)
        ORVNXLoadOptions::SetUpdateLock(true);
    bool acceptAll = false;
    // Accept-all is the fallback when locking is not wanted, or is added to it by its switch. A
    // return of 0 means the option was not set; without locking, that leaves no retry at all.
    if (!lockingWanted || HasSwitch("EnforceUpdateFailOptionAcceptAll"))
        acceptAll = ORVNXLoadOptions::SetUpdateFailOptionAcceptAll() != 0;
    if (lockingWanted)
        ORVNXSysUtils_LogInfoAlways("Retry load with 'TEMPORARY UPDATE LOCKING'");
    if (acceptAll)
        ORVNXSysUtils_LogInfoAlways("Retry load with 'UPDATE_ACCEPT_ALL'");
    void* result = nullptr;
    if (lockingWanted || acceptAll)
        result = OpenInternal(path, note, create, transient, templateFile, knownType);
    else
        ORVNXSysUtils_LogWarning("No load retry due to option setting(s) !");
    // Both options are set through static calls and not on this part, so leaving them on would
    // carry them into later loads. The fail option is reset even if it was not changed above; the
    // lock is released just when it was set here.
    ORVNXLoadOptions::ResetUpdateFailOption();
    if (lockingWanted)
        ORVNXLoadOptions::SetUpdateLock(false);
    // The marker has to go on the wrapper that Open will return. If the retry met an already
    // wrapped part, this object is about to be discarded and a marker on it would be lost.
    ORVNXPart* marked = m_pSameFileWrapper ? m_pSameFileWrapper : this;
    if (result && lockingWanted)
        marked->SetMarker(PART_WAS_RELOADED_WITH_UPDATE_LOCKING);
    if (result && acceptAll)
        marked->SetMarker(PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL);
    return result;
}

void ORVNXPart::InitOpenPart(ORV_CLASSIFY_VALIDATE_MODE mode)
{
    // Classification comes first because later steps build on it: SetIsJTWrapper and the full-load
    // test both ask GetBestType, and the checks after SetIsJTWrapper need m_jtWrapperType to be
    // decided.
    ClassifyOrValidate(mode, static_cast<ORV_NXPART_INVDATA_REFRESH_MODE>(1));
    IsFamilyPart();
    IsExactMirrorPart();
    SetIsJTWrapper();
    if (m_jtWrapperType == ORV_JT_WRAPPER_TYPE_WRAPPER)
    {
        const std::string savePath = GetSaveFullPath();
        // A wrapper part stands in for a JT file, so a file already present at its save path is
        // accepted with a warning if the permission is given, and otherwise aborts.
        if (ORVNXSysUtils_FileExists(savePath))
        {
            const std::string name = ORVNXSysUtils_GetFileName(savePath);
            if (ORVNXObjectManager::GetInstance().IsPermitted(ORV_NX_PERMISSION_FOR_WRAPPERS))
                ORVNXSysUtils_LogWarning("Found an existing wrapper file >" + name + "<");
            else
                ORVNXSysUtils_Abort(
                    "Found an existing wrapper file >" + name + "<, this is disallowed and will not be handled", 271);
        }
    }
    const int transience = GetTransience();
    // Brings transience in line with the JT type. A part opened directly as JT with transience 0
    // is set to 1; a wrapper or an ordinary part with a value other than 0 is set to 0.
    // Combinations that already agree are left alone.
    if (transience == 0 && m_jtWrapperType == ORV_JT_WRAPPER_TYPE_JT)
        SetTargetTransience(1);
    else if (transience != 0 && m_jtWrapperType != ORV_JT_WRAPPER_TYPE_JT)
        SetTargetTransience(0);
    // Either reason is enough: the object manager's setting for this part type, or the switch for
    // parts of whatever type.
    if (ORVNXObjectManager::GetInstance().GetEnforceFullLoad(GetBestType()) || HasSwitch("EnforceFullLoad"))
        SetLoadStatus(ORV_NXPART_LOAD_STATUS_FULL);
}

void ORVNXPart::SetIsJTWrapper()
{
    // The value -1 stands for undecided. Once a type is stored, later calls return here, so a
    // change of the manager's JT mode does not affect this wrapper.
    if (m_jtWrapperType != -1)
        return;
    m_jtWrapperType = ORV_JT_WRAPPER_TYPE_NONE;
    const std::string path = GetTrueFullPath();
    if (ORVNXSysUtils_EndsWith(path, ".jt"))
    {
        // The ending ".jt" does not settle the type: "a.jt" becomes a wrapper or a direct JT part
        // depending on the mode set in the object manager, which therefore has to be set before
        // the first JT file is opened.
        const ORV_JT_WRAPPER_TYPE mode = ORVNXObjectManager::GetInstance().GetJtInstantiation();
        if (mode == ORV_JT_WRAPPER_TYPE_WRAPPER)
        {
            m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
            // The wrapper part is counted as a new document, although the ".jt" file it was opened
            // from may well exist.
            SetIsNewDoc();
        }
        else if (mode == ORV_JT_WRAPPER_TYPE_JT)
        {
            m_jtWrapperType = ORV_JT_WRAPPER_TYPE_JT;
        }
        else
        {
            ORVNXSysUtils_Abort(
                PartInternalError("ORVNXPart::SetIsJTWrapper", __LINE__, __FILE__, "SetJtInstantiation was not called"),
                210);
        }
    }
    // The endings tested here exclude ".jt", so they do not overturn the choice above. "a_jt.prt"
    // is a wrapper by name alone; another ".prt" file is one if its classified type is JTPRT.
    if (ORVNXSysUtils_EndsWith(path, "_jt.prt"))
        m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
    if (GetBestType() == ORV_NXPART_TYPE_JTPRT && ORVNXSysUtils_EndsWith(path, ".prt"))
        m_jtWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
}

void ORVNXPart::SetIsFamilyPart()
{
    m_isFamilyPart = 0;
    // Starts at 0 so that a UF call that fails without writing its output leaves the part as no
    // family member; the error is reported but does not stop the open.
    logical isFamily = 0;
    const int rc = UF_PART_is_family_instance(GetTag(), &isFamily);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_is_family_instance(GetTag(), &isFamily)", rc);
    if (isFamily)
    {
        ORVNXSysUtils_LogInfo(">" + ShortCharacteristicName() + "< is an 'NX family part'");
        m_isFamilyPart = 1;
        ORVNXSysUtils_ReportStats(GetFullPath(), 73);
    }
}

void ORVNXPart::SetIsExactMirrorPart()
{
    m_isExactMirrorPart = 0;
    // Asked of every part, nearly all without the attribute: no unset marker is made.
    std::string value;
    // The value must equal "ExactMirror" to the letter. A missing attribute or another value
    // leaves the field at 0.
    if (ReadAttribute("MirrorPartType", value) && value == "ExactMirror")
    {
        ORVNXSysUtils_LogInfo(">" + ShortCharacteristicName() +
                              "< is an 'exact mirror part' (Attribute MirrorPartType is set to >ExactMirror<");
        m_isExactMirrorPart = 1;
    }
}

int ORVNXPart::IsNewDoc()
{
    return m_isNewDoc;
}

void ORVNXPart::SetIsNewDoc()
{
    // Nothing in these methods sets the mark back, so a wrapper stays a new document even after
    // its file has been created on disk.
    m_isNewDoc = 1;
}
