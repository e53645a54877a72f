#pragma once

#include <memory>
#include <string>

class OrvXMLFileGeneric;
class OrvXMLReaderGeneric;

// The XPDM input file of the run, parsed into a generic XML tree. The tree
// belongs to the reader, which lives until the process ends.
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
    OrvXMLFileGeneric* GetRoot() const { return mpTree; }
    int GetEncoding() const { return mEncoding; }
    int IsCopyRequested() const { return mCopyFlag; }
    const std::string& GetFileName() const { return mFileName; }
    const std::string& GetModifiedCopyName() const { return mModifiedCopyName; }

    // Back to a fresh singleton without tree (tests).
    static void Reset();

private:
    OrvXPDMFile() = default;

    int mCopyFlag = 0;
    int mEncoding = 1;
    OrvXMLFileGeneric* mpTree = nullptr;
    std::unique_ptr<OrvXMLReaderGeneric> mReader;
    std::string mFileName;
    std::string mModifiedCopyName;
};
