/*
 * Saves the variable's value on construction and puts it back on destruction, so scopes nested on
 * one name must end in reverse order.
 */
#pragma once

#include <stdlib.h>

#include <string>

// Sets or removes an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, const char* value) : mName(std::move(name))
    {
        const char* old = getenv(mName.c_str());
        mHadOld = old != nullptr;
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (mHadOld)
            mOld = old;
        if (value != nullptr)
            setenv(mName.c_str(), value, 1);
        else
            unsetenv(mName.c_str());
    }
    ~ScopedEnv()
    {
        if (mHadOld)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::string mOld;
    bool mHadOld = false;
};
