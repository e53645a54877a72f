/*
 * Gathers text and hands it to the stream in larger writes; the destructor flushes too, so the
 * stream must outlive the writer.
 */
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
    // With 4000 characters held, adding 200 first writes the 4000 and then holds 200. A single
    // longer text stays whole until the next flush.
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
    // Without a stream the text is dropped.
    if (mStream != nullptr)
    {
        mStream->write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
        mStream->flush();
    }
    mBuffer.clear();
}

void OrvBufferedStreamWriter::Clear()
{
    mBuffer.clear();
}
