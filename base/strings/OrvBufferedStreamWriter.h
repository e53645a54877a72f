#pragma once

#include <ostream>
#include <string>

// Collects text in memory and writes it to the stream whenever the next text
// would take the buffer past 4096 characters, and at the end.
class OrvBufferedStreamWriter
{
public:
    OrvBufferedStreamWriter();
    explicit OrvBufferedStreamWriter(std::ostream* stream);
    ~OrvBufferedStreamWriter();

    OrvBufferedStreamWriter(const OrvBufferedStreamWriter&) = delete;
    OrvBufferedStreamWriter& operator=(const OrvBufferedStreamWriter&) = delete;

    void Append(const std::string& text);
    void AppendLine(const std::string& text);
    void Flush();
    void Clear();

    static constexpr size_t FLUSH_THRESHOLD = 4096;

private:
    std::string mBuffer;
    std::ostream* mStream; // not owned; may be null
};
