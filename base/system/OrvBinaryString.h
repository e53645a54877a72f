#pragma once

#include <cstdint>

// An owned array of arbitrary bytes with its length (at most 4 GiB minus one).
class OrvBinaryString
{
public:
    OrvBinaryString();
    OrvBinaryString(const OrvBinaryString& other);
    OrvBinaryString(const char* bytes, uint32_t length);
    OrvBinaryString& operator=(const OrvBinaryString& other);
    ~OrvBinaryString();

    // Whether a buffer can hold that many bytes: the length counts in 32 bits.
    static constexpr bool Holds(uint64_t length) { return length <= UINT32_MAX; }

    // Fills an empty buffer with a copy of the bytes.
    void Set(const char* bytes, uint32_t length);
    bool operator==(const OrvBinaryString& other) const;

    const char* GetData() const { return mData; }
    uint32_t GetLength() const { return mLength; }

private:
    void Clear();

    char* mData;
    uint32_t mLength;
};
