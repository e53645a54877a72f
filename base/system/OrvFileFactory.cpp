/*
 * Writes text files on request, records each under its path, and later packs the recorded files
 * into one zip archive. CreateFile makes its map entry after the file is found on disk, and
 * ZipCreatedFiles and Dump walk that map. Zipping does not empty the map, so a second call packs
 * the same files again together with newer ones.
 */
#include "base/system/OrvFileFactory.h"

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipFile.h"

namespace
{

std::string Blanks(int indent)
{
    return OrvStringTools::FillUp("", indent, false, ' ');
}
} // namespace

OrvFileFactory* OrvFileFactory::m_pInstance = nullptr;

OrvFileFactory* OrvFileFactory::GetInstance()
{
    // Created on first use; nothing here deletes it, so the registry lasts as long as the process.
    if (m_pInstance == nullptr)
        m_pInstance = new OrvFileFactory();
    return m_pInstance;
}

void ORV_FILE_CHARACTERISTICS::Dump(int indent) const
{
    std::string pad = Blanks(indent);
    OrvHooks::PrintInfoForced(pad + "File characteristics:");
    OrvHooks::PrintInfoForced(pad + "Category       = >" + std::to_string(category) + "<");
    OrvHooks::PrintInfoForced(pad + "Subcategory    = >" + std::to_string(subcategory) + "<");
    OrvHooks::PrintInfoForced(pad + "Description    = >" + description + "<");
    OrvHooks::PrintInfoForced(pad + "Text contents (shortened) \n>\n" +
                              OrvStringTools::Abbreviate(textContents, 60, 30) + "\n<");
}

// Returns 0 when the file was created and recorded, 1 when the path is already taken, and 2 when
// the category is not supported or the file is missing after the write.
int OrvFileFactory::CreateFile(const std::string& path, ORV_FILE_CHARACTERISTICS characteristics)
{
    static const char kName[] = "OrvFileFactory::CreateFile";
    // The same resolved path serves the existence check, the write and the map key, so they all
    // mean one file.
    std::string target = OrvSystemTools::GetUniquePath(path);
    if (OrvFileTools::FileExists(target))
    {
        OrvHooks::PrintSevereWarning(std::string(kName) + " - file already exists: " + target);
        return 1;
    }
    if (characteristics.category != 2)
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "This file category is NYI"));
        return 2;
    }
    std::string description = characteristics.description.empty() ? "" : "(" + characteristics.description + ")";
    OrvHooks::DebugOutput(kName, "Creating text file >" + OrvFileTools::GetFileName(target) + "< " + description);
    // This call appends, but the check above has found no file there, so the text becomes the
    // start of a new one.
    OrvFileTools::OrvAppendLine(target, characteristics.textContents);
    if (!OrvFileTools::FileExists(target))
    {
        OrvHooks::PrintSevereWarning(std::string(kName) + " - file could not be created: " + target);
        return 2;
    }
    // An entry can outlast its file: if the file was deleted and is created again, the old entry
    // is still here. That is reported, and the new characteristics then replace the old ones.
    if (mFiles.count(target) > 0)
        OrvHooks::PrintSevereWarning(
            OrvStringTools::InternalError(kName, __LINE__, __FILE__, target + " is already part of the map"));
    mFiles[target] = characteristics;
    return 0;
}

void OrvFileFactory::ZipCreatedFiles(ORV_FILE_CHARACTERISTICS* filter, const std::string& archiveName)
{
    static const char kName[] = "OrvFileFactory::ZipCreatedFiles";
    // Zipping needs customer mode 1 and can be switched off by the test switch; otherwise the call
    // does nothing and says nothing.
    if (OrvHooks::GetCustMode() != 1 || OrvSystemTools::TestSwitchIsSetTo("OmitToZipTheCreatedFiles"))
        return;
    // Filtering is not supported: a caller must pass null, which packs all recorded files.
    if (filter != nullptr)
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "This is NYI"));
        return;
    }
    std::string archive = archiveName;
    // A bare file name goes into the working directory, while a name with a directory is used as
    // given. For example, out.zip is placed below GetWorkingDir, but logs/out.zip is not moved
    // there.
    if (OrvFileTools::GetDirectory(archiveName).empty())
        archive =
            OrvSystemTools::GetUniquePath(OrvHooks::GetWorkingDir() + OrvSystemTools::PathDelimStr() + archiveName);
    std::string phrase = " to zip all (" + std::to_string(mFiles.size()) + ") newly created file(s) to >" +
                         OrvFileTools::GetFileName(archiveName) + "<";
    // With nothing recorded no archive is written, and one that already exists stays untouched.
    if (mFiles.empty())
    {
        OrvHooks::Print("No need " + phrase);
        return;
    }
    OrvHooks::Print("Start    " + phrase);
    Dump(2);
    // The archive there stays until the new one is complete and takes its place.
    if (OrvFileTools::FileExists(archive))
        OrvHooks::Output(OrvFileTools::GetFileName(archive) + " already exists, replacing", "", ORV_OUT_WARNING);
    {
        // The inner block ends the life of the zip object before the check below looks for the
        // archive.
        OrvZipFile zip(archive, true);
        for (const auto& entry : mFiles)
        {
            OrvHooks::DebugOutput(kName, "Adding to zip : " + entry.first);
            zip.AddFile(entry.first);
        }
        zip.Zip();
    }
    if (!OrvFileTools::FileExists(archive))
    {
        OrvHooks::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, archive + " could not be created"));
        return;
    }
    OrvHooks::Print("Finished " + phrase);
}

void OrvFileFactory::Dump(int indent) const
{
    // Numbers start at 1 and follow the map's order, which is sorted by path and not by time of
    // creation.
    int number = 0;
    for (const auto& entry : mFiles)
    {
        OrvHooks::PrintInfoForced(Blanks(indent) + "File #" + std::to_string(++number) + " = >" + entry.first + "<");
        entry.second.Dump(indent);
    }
}
