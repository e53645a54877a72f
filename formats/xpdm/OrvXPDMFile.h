#pragma once

#include <memory>
#include <string>

#include "formats/xpdm/OrvXPDMDocument.h"

// The XPDM input file of the run, read into the document of the elements
// the import reads. The document lives until the process ends.
class OrvXPDMFile
{
public:
    virtual ~OrvXPDMFile();
    OrvXPDMFile(const OrvXPDMFile&) = delete;
    OrvXPDMFile& operator=(const OrvXPDMFile&) = delete;

    static OrvXPDMFile* GetInstance();

    // Ends the run when the file does not exist; an empty copy name keeps
    // the one stored before.
    void Open(const std::string& fileName, const std::string& modifiedCopyName);
    // Parses the file whole, or ends the run: a document cut in the middle
    // would lose every element behind the cut.
    void Read();
    OrvXPDMDocument* GetRoot() const { return mDocument.get(); }
    int GetEncoding() const { return mEncoding; }
    int IsCopyRequested() const { return mCopyFlag; }
    const std::string& GetFileName() const { return mFileName; }
    const std::string& GetModifiedCopyName() const { return mModifiedCopyName; }

private:
    friend class OrvXPDMTestState;
    OrvXPDMFile() = default;
    // The process-wide file, made at the first GetInstance.
    static std::unique_ptr<OrvXPDMFile>& Holder();

    int mCopyFlag = 0;
    int mEncoding = 1;
    std::unique_ptr<OrvXPDMDocument> mDocument;
    std::string mFileName;
    std::string mModifiedCopyName;
};
