#include "base/strings/OrvStringBuffer.h"

#include <cstring>
#include <cwchar>

OrvStringBuffer::OrvStringBuffer(std::string& target) : mTarget(&target), mLimit(0), mOpen(true) {}

OrvStringBuffer::OrvStringBuffer(std::string& target, size_t limit) : mTarget(&target), mLimit(limit), mOpen(true) {}

void OrvStringBuffer::Append(const char* text)
{
    if (text == nullptr)
        return;
    if (mLimit == 0)
    {
        mTarget->append(text);
        return;
    }
    if (!mOpen)
        return;
    if (mTarget->size() + std::strlen(text) > mLimit)
    {
        mTarget->append(" ...[more]\n");
        mOpen = false;
        return;
    }
    mTarget->append(text);
}

wchar_t* OrvNewWideString(const char* text)
{
    if (text == nullptr)
        text = "";
    size_t count = std::strlen(text) + 1;
    wchar_t* wide = new wchar_t[count];
    // Character by character, so that a byte the locale rejects is kept as its
    // own code (as the one-to-one "C" locale of other platforms does) instead of
    // leaving the rest of the array undefined.
    std::mbstate_t state{};
    size_t in = 0;
    size_t out = 0;
    while (in < count - 1)
    {
        wchar_t character = 0;
        size_t used = std::mbrtowc(&character, text + in, count - 1 - in, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0)
        {
            character = static_cast<wchar_t>(static_cast<unsigned char>(text[in]));
            used = 1;
            state = std::mbstate_t{};
        }
        wide[out++] = character;
        in += used;
    }
    wide[out] = L'\0';
    return wide;
}
