#include "base/system/OrvFileFactory.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipFile.h"

namespace
{
const char kFile[] = "OrvFileFactory.cpp";

std::string Blanks(int indent)
{
    return OrvStringTools::FillUp("", indent, false, ' ');
}
} // namespace

OrvFileFactory* OrvFileFactory::m_pInstance = nullptr;

OrvFileFactory* OrvFileFactory::GetInstance()
{
    if (m_pInstance == nullptr)
        m_pInstance = new OrvFileFactory();
    return m_pInstance;
}

void OrvFileFactory::ResetForTests()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

void ORV_FILE_CHARACTERISTICS::Dump(int indent) const
{
    std::string pad = Blanks(indent);
    OrvQuorel::PrintInfoForced(pad + "File characteristics:");
    OrvQuorel::PrintInfoForced(pad + "Category       = >" + std::to_string(category) + "<");
    OrvQuorel::PrintInfoForced(pad + "Subcategory    = >" + std::to_string(subcategory) + "<");
    OrvQuorel::PrintInfoForced(pad + "Description    = >" + description + "<");
    OrvQuorel::PrintInfoForced(pad + "Text contents (shortened) \n>\n" +
                               OrvStringTools::Abbreviate(textContents, 60, 30) + "\n<");
}

int OrvFileFactory::CreateFile(const std::string& path, ORV_FILE_CHARACTERISTICS characteristics)
{
    static const char kName[] = "OrvFileFactory::CreateFile";
    std::string target = OrvSystemTools::GetUniquePath(path);
    if (OrvFileTools::FileExists(target))
    {
        OrvQuorel::PrintSevereWarning(std::string(kName) + " - file already exists: " + target);
        return 1;
    }
    if (characteristics.category != 2)
    {
        OrvQuorel::Abort(OrvFilePort::InternalError(kName, __LINE__, kFile, "This file category is NYI"));
        return 2;
    }
    std::string description = characteristics.description.empty() ? "" : "(" + characteristics.description + ")";
    OrvQuorel::DebugOutput(kName, "Creating text file >" + OrvFileTools::GetFileName(target) + "< " + description);
    OrvFileTools::OrvAppendLine(target, characteristics.textContents);
    if (!OrvFileTools::FileExists(target))
    {
        OrvQuorel::PrintSevereWarning(std::string(kName) + " - file could not be created: " + target);
        return 2;
    }
    if (mFiles.count(target) > 0)
        OrvQuorel::PrintSevereWarning(
            OrvFilePort::InternalError(kName, __LINE__, kFile, target + " is already part of the map"));
    mFiles[target] = characteristics;
    return 0;
}

void OrvFileFactory::ZipCreatedFiles(ORV_FILE_CHARACTERISTICS* filter, const std::string& archiveName)
{
    static const char kName[] = "OrvFileFactory::ZipCreatedFiles";
    if (OrvQuorel::GetCustMode() != 1 || OrvSystemTools::TestSwitchIsSetTo("OmitToZipTheCreatedFiles"))
        return;
    if (filter != nullptr)
    {
        OrvQuorel::Abort(OrvFilePort::InternalError(kName, __LINE__, kFile, "This is NYI"));
        return;
    }
    std::string archive = archiveName;
    if (OrvFileTools::GetDirectory(archiveName).empty())
        archive =
            OrvSystemTools::GetUniquePath(OrvQuorel::GetWorkingDir() + OrvSystemTools::PathDelimStr() + archiveName);
    std::string phrase = " to zip all (" + std::to_string(mFiles.size()) + ") newly created file(s) to >" +
                         OrvFileTools::GetFileName(archiveName) + "<";
    if (mFiles.empty())
    {
        OrvQuorel::Print("No need " + phrase);
        return;
    }
    OrvQuorel::Print("Start    " + phrase);
    Dump(2);
    if (OrvFileTools::FileExists(archive))
    {
        OrvQuorel::Output(OrvFileTools::GetFileName(archive) + " already exists, deleting", "", ORV_OUT_WARNING);
        OrvFileTools::RemoveFile(archive);
    }
    {
        OrvZipFile zip(archive);
        for (const auto& entry : mFiles)
        {
            OrvQuorel::DebugOutput(kName, "Adding to zip : " + entry.first);
            zip.AddFile(entry.first);
        }
        zip.Zip();
    }
    if (!OrvFileTools::FileExists(archive))
    {
        OrvQuorel::Abort(OrvFilePort::InternalError(kName, __LINE__, kFile, archive + " could not be created"));
        return;
    }
    OrvQuorel::Print("Finished " + phrase);
}

void OrvFileFactory::Dump(int indent) const
{
    int number = 0;
    for (const auto& entry : mFiles)
    {
        OrvQuorel::PrintInfoForced(Blanks(indent) + "File #" + std::to_string(++number) + " = >" + entry.first + "<");
        entry.second.Dump(indent);
    }
}
