#include "formats/xpdm/OrvXPDMFile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "formats/xpdm/OrvXPDMReader.h"

std::unique_ptr<OrvXPDMFile>& OrvXPDMFile::Holder()
{
    static std::unique_ptr<OrvXPDMFile> instance;
    return instance;
}

OrvXPDMFile::~OrvXPDMFile() = default;

OrvXPDMFile* OrvXPDMFile::GetInstance()
{
    std::unique_ptr<OrvXPDMFile>& instance = Holder();
    if (!instance)
        instance.reset(new OrvXPDMFile());
    return instance.get();
}

void OrvXPDMFile::Open(const std::string& fileName, const std::string& modifiedCopyName)
{
    if (OrvSystemTools::TestSwitchIsSetTo("OrvXPDMFile") != 0)
        mCopyFlag = 1;
    if (OrvFileTools::FileExists(fileName) == 0)
        OrvQuorel::Abort("OrvXPDMFile (ctor): File " + fileName + " does not exist", 1);
    // A folder, an empty file or one this user may not read is named for
    // what it is, not as an XML error of its first byte.
    if (const std::string why = OrvFilePort::WhyNoReadableFile(fileName); !why.empty())
        OrvQuorel::Abort("XPDM input file >" + fileName + "< cannot be read: " + why, 1);
    mFileName = fileName;
    if (!modifiedCopyName.empty())
        mModifiedCopyName = modifiedCopyName;
}

void OrvXPDMFile::Read()
{
    mDocument = std::make_unique<OrvXPDMDocument>();
    std::error_code sizeUnknown;
    const auto size = std::filesystem::file_size(mFileName, sizeUnknown);
    if (!sizeUnknown)
        mDocument->ReserveFor(static_cast<size_t>(size));
    OrvXPDMReader reader(*mDocument);
    const int failed = reader.ParseFile(mFileName);
    mEncoding = reader.GetEncoding() == 2 ? 2 : 1;
    mDocument->SetEncoding(mEncoding);
    // The XML layer has reported the parser's text, line and column.
    if (failed != 0)
        OrvQuorel::Abort("XPDM input file >" + mFileName + "< cannot be read whole, no part is changed", 1);
    if (mCopyFlag != 0 && !mModifiedCopyName.empty())
    {
        // The copy shows the whole file, also what the import does not read.
        OrvXMLReaderGeneric whole;
        whole.ParseFile(mFileName);
        whole.GetXMLFile()->WriteToFile(mModifiedCopyName, 0);
    }
}
