#include "formats/xpdm/OrvXPDMFile.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xml/OrvXMLReaderGeneric.h"

namespace
{
std::unique_ptr<OrvXPDMFile>& Instance()
{
    static std::unique_ptr<OrvXPDMFile> instance;
    return instance;
}
} // namespace

OrvXPDMFile::~OrvXPDMFile() = default;

OrvXPDMFile* OrvXPDMFile::GetInstance()
{
    std::unique_ptr<OrvXPDMFile>& instance = Instance();
    if (!instance)
        instance.reset(new OrvXPDMFile());
    return instance.get();
}

void OrvXPDMFile::Reset()
{
    Instance().reset();
}

void OrvXPDMFile::Open(const std::string& fileName, const std::string& modifiedCopyName)
{
    if (OrvSystemTools::TestSwitchIsSetTo("OrvXPDMFile") != 0)
        mCopyFlag = 1;
    if (OrvFileTools::FileExists(fileName) == 0)
        OrvQuorel::Abort("OrvXPDMFile (ctor): File " + fileName + " does not exist", 1);
    mFileName = fileName;
    if (!modifiedCopyName.empty())
        mModifiedCopyName = modifiedCopyName;
}

void OrvXPDMFile::Read()
{
    mReader = std::make_unique<OrvXMLReaderGeneric>();
    const int failed = mReader->ParseFile(mFileName);
    mEncoding = mReader->GetEncoding() == 2 ? 2 : 1;
    mpTree = mReader->GetXMLFile();
    mpTree->SetEncoding(mEncoding);
    // The XML layer has reported the parser's text, line and column.
    if (failed != 0)
        OrvQuorel::Abort("XPDM input file >" + mFileName + "< cannot be read whole, no part is changed", 1);
    if (mCopyFlag != 0 && !mModifiedCopyName.empty())
        mpTree->WriteToFile(mModifiedCopyName, 0);
}
