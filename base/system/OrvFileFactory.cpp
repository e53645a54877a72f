#include "base/system/OrvFileFactory.h"

#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvZipFile.h"

using OrvFilePort::InternalError;

namespace
{
const char kFile[] = "OrvFileFactory.cpp";

std::string Blanks(int indent) { return OrvFilePort::FillUp("", indent, false); }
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
    OrvFilePort::InfoForced(pad + "File characteristics:");
    OrvFilePort::InfoForced(pad + "Category       = >" + std::to_string(category) + "<");
    OrvFilePort::InfoForced(pad + "Subcategory    = >" + std::to_string(subcategory) + "<");
    OrvFilePort::InfoForced(pad + "Description    = >" + description + "<");
    OrvFilePort::InfoForced(pad + "Text contents (shortened) \n>\n" + OrvFilePort::Abbreviate(textContents, 60, 30) +
                            "\n<");
}

int OrvFileFactory::CreateFile(const std::string& path, ORV_FILE_CHARACTERISTICS characteristics)
{
    static const char kName[] = "OrvFileFactory::CreateFile";
    std::string target = OrvFilePort::Unique(path);
    if (OrvFileTools::FileExists(target))
    {
        OrvFilePort::Severe(std::string(kName) + " - file already exists: " + target);
        return 1;
    }
    if (characteristics.category != 2)
    {
        OrvFilePort::Abort(InternalError(kName, __LINE__, kFile, "This file category is NYI"));
        return 2;
    }
    std::string description =
        characteristics.description.empty() ? "" : "(" + characteristics.description + ")";
    OrvFilePort::Debug(kName, "Creating text file >" + OrvFileTools::GetFileName(target) + "< " + description);
    OrvFileTools::OrvAppendLine(target, characteristics.textContents);
    if (!OrvFileTools::FileExists(target))
    {
        OrvFilePort::Severe(std::string(kName) + " - file could not be created: " + target);
        return 2;
    }
    if (mFiles.count(target) > 0)
        OrvFilePort::Severe(InternalError(kName, __LINE__, kFile, target + " is already part of the map"));
    mFiles[target] = characteristics;
    return 0;
}

void OrvFileFactory::ZipCreatedFiles(ORV_FILE_CHARACTERISTICS* filter, const std::string& archiveName)
{
    static const char kName[] = "OrvFileFactory::ZipCreatedFiles";
    if (OrvFilePort::CustMode() != 1 || OrvFilePort::TestSwitch("OmitToZipTheCreatedFiles"))
        return;
    if (filter != nullptr)
    {
        OrvFilePort::Abort(InternalError(kName, __LINE__, kFile, "This is NYI"));
        return;
    }
    std::string archive = archiveName;
    if (OrvFileTools::GetDirectory(archiveName).empty())
        archive = OrvFilePort::Unique(OrvFilePort::WorkingDir() + OrvFilePort::DelimStr() + archiveName);
    std::string phrase = " to zip all (" + std::to_string(mFiles.size()) + ") newly created file(s) to >" +
                         OrvFileTools::GetFileName(archiveName) + "<";
    if (mFiles.empty())
    {
        OrvFilePort::Info("No need " + phrase);
        return;
    }
    OrvFilePort::Info("Start    " + phrase);
    Dump(2);
    if (OrvFileTools::FileExists(archive))
    {
        OrvFilePort::Warn(OrvFileTools::GetFileName(archive) + " already exists, deleting");
        OrvFileTools::RemoveFile(archive);
    }
    {
        OrvZipFile zip(archive);
        for (const auto& entry : mFiles)
        {
            OrvFilePort::Debug(kName, "Adding to zip : " + entry.first);
            zip.AddFile(entry.first);
        }
        zip.Zip();
    }
    if (!OrvFileTools::FileExists(archive))
    {
        OrvFilePort::Abort(InternalError(kName, __LINE__, kFile, archive + " could not be created"));
        return;
    }
    OrvFilePort::Info("Finished " + phrase);
}

void OrvFileFactory::Dump(int indent) const
{
    int number = 0;
    for (const auto& entry : mFiles)
    {
        OrvFilePort::InfoForced(Blanks(indent) + "File #" + std::to_string(++number) + " = >" + entry.first + "<");
        entry.second.Dump(indent);
    }
}
