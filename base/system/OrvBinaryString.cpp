/*
 * Manages a heap copy of a byte block; the constructors and assignment go through Set, and Clear
 * releases the memory.
 */
#include "base/system/OrvBinaryString.h"

#include "base/strings/OrvHooks.h"

#include <cstring>
#include <new>
#include <string>

OrvBinaryString::OrvBinaryString() : mData(nullptr), mLength(0) {}

// The members must be null and 0 before Set runs, because Set first deletes whatever mData points
// to.
OrvBinaryString::OrvBinaryString(const OrvBinaryString& other) : mData(nullptr), mLength(0)
{
    Set(other.mData, other.mLength);
}

OrvBinaryString::OrvBinaryString(const char* bytes, uint32_t length) : mData(nullptr), mLength(0)
{
    Set(bytes, length);
}

OrvBinaryString& OrvBinaryString::operator=(const OrvBinaryString& other)
{
    // Without this test, self-assignment would free the bytes before copying them.
    if (this != &other)
    {
        Clear();
        Set(other.mData, other.mLength);
    }
    return *this;
}

OrvBinaryString::~OrvBinaryString()
{
    Clear();
}

void OrvBinaryString::Clear()
{
    delete[] mData;
    mData = nullptr;
    mLength = 0;
}

// The bytes must not lie in this object's own buffer, since that is released first. A null pointer
// or length 0 leaves the object empty.
void OrvBinaryString::Set(const char* bytes, uint32_t length)
{
    Clear();
    if (length == 0 || bytes == nullptr)
        return;
    mData = new (std::nothrow) char[length];
    if (mData == nullptr)
    {
        // No data, no length: nothing can read past what is there.
        OrvHooks::Output("OrvBinaryString: cannot alloc arry of size >" + std::to_string(length) + "<", "",
                         ORV_OUT_WARNING);
        return;
    }
    std::memcpy(mData, bytes, length);
    mLength = length;
}

bool OrvBinaryString::operator==(const OrvBinaryString& other) const
{
    if (mLength != other.mLength)
        return false;
    // Two empty objects are equal, and memcmp never sees their null pointers.
    return mLength == 0 || std::memcmp(mData, other.mData, mLength) == 0;
}
