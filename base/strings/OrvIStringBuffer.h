#pragma once

// A sink for C strings. The call-stack dump knows only this interface.
class OrvIStringBuffer
{
public:
    virtual ~OrvIStringBuffer() = default;
    virtual void Append(const char* text) = 0;
};
