#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/OrvCaxFile.h"
#include "base/system/OrvReplacingFile.h"

// Writes XML text line by line: start and end tags, one-line elements with
// escaped text, raw lines. It knows no document type and checks no nesting.
// The text goes into a new file beside the target, which takes the target's
// place only when Close finds every write done: a full disk or a failed
// close leaves the old file and reports message 51, never a cut file.
class OrvXMLFile : public OrvCaxFile
{
public:
    using AttributePairs = std::vector<std::pair<std::string, std::string>>;

    explicit OrvXMLFile(const std::string& fileName);
    ~OrvXMLFile() override;
    OrvXMLFile(const OrvXMLFile&) = delete;
    OrvXMLFile& operator=(const OrvXMLFile&) = delete;

    void Close(bool flag) override;
    int IsOpen() override { return mFile->IsOpen() ? 1 : 0; }
    void Flush();

    // The attribute text is written as it is given (values quoted and
    // escaped by the caller).
    void WriteStartTag(const std::string& name, const std::string& attributeText);
    // Each value escaped and quoted; the text ends with a blank before ">".
    void WriteStartTag(const std::string& name, const AttributePairs& attributes);
    void WriteEndTag(const std::string& name);
    std::string BuildElementLine(const std::string& name, const std::string& attributeText,
                                 const std::string& text) const;
    void WriteElement(const std::string& name, const std::string& attributeText, const std::string& text,
                      bool multiLine = false);
    void WriteEmptyElement(const std::string& name, const AttributePairs& attributes, const std::string& text);
    void WriteRawLine(const std::string& text);
    void WriteIndentedLine(const std::string& text);
    void WriteNewLine();

    void SetEncoding(int code);
    int GetEncoding() const { return mEncoding; }
    std::string GetEncodingName() const { return EncodingToString(mEncoding); }
    static std::string EncodingToString(int code);
    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }
    // The text with every markup character as a reference; line feeds too
    // unless asked to keep them.
    static std::string Escape(const std::string& text, bool lineFeeds = true);
    // The text with every character that the document cannot hold replaced
    // by "?": control characters other than tab, line feed and carriage
    // return (not even as references), and in a document that is not
    // ISO-8859-1 bytes that are no UTF-8 and the non-characters U+FFFE and
    // U+FFFF. A severe warning names the text when something was replaced.
    std::string Writable(const std::string& text) const { return Writable(text, mEncoding != 1); }
    // The same for a text that is to be UTF-8 (utf8) or ISO-8859-1.
    std::string Writable(const std::string& text, bool utf8) const;

    void ReportInvalidHandle();

protected:
    // Raw text for a subclass (declaration, comments); nothing while the file
    // is not open, and no report.
    void WriteText(const std::string& text) { mFile->write(text.data(), static_cast<std::streamsize>(text.size())); }
    std::string Indent() const { return std::string(static_cast<size_t>(mIndent), ' '); }
    // False after reporting the invalid handle when the file is not open.
    bool CheckHandle();

private:
    std::string BuildAttributeText(const AttributePairs& attributes) const;

    bool mInvalidHandleReported = false;
    std::unique_ptr<OrvReplacingFile> mFile;
    std::string mFileName;
    int mIndent = 0;
    int mEncoding = 0;
};
