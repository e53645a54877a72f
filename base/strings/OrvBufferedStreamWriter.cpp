#include "base/strings/OrvBufferedStreamWriter.h"

OrvBufferedStreamWriter::OrvBufferedStreamWriter() : mStream(nullptr) {}

OrvBufferedStreamWriter::OrvBufferedStreamWriter(std::ostream* stream) : mStream(stream) {}

OrvBufferedStreamWriter::~OrvBufferedStreamWriter()
{
    Flush();
    Clear();
}

void OrvBufferedStreamWriter::Append(const std::string& text)
{
    if (mBuffer.size() + text.size() > FLUSH_THRESHOLD)
        Flush();
    mBuffer += text;
}

void OrvBufferedStreamWriter::AppendLine(const std::string& text)
{
    Append(text + "\n");
}

void OrvBufferedStreamWriter::Flush()
{
    // The stream keeps its own buffer; its owner flushes and checks it when
    // the file is complete, so a flush per entity would only add a write.
    if (mStream != nullptr)
        mStream->write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    mBuffer.clear();
}

void OrvBufferedStreamWriter::Clear()
{
    mBuffer.clear();
}
