#pragma once

#include <map>
#include <string>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"
#include "tests/common/BaseSettingsFromHooks.h"

// Option values for the tests of the layers below the option list: values
// set here come first, unless the installed option list has the option set;
// every other option reads as before (the installed option list, else the
// option table's default). The base settings follow every change, as the
// option layer makes them follow the option list. Restores the option
// entries of OrvHooks on destruction.
class HookOptions
{
public:
    HookOptions() : mSaved(OrvHooks::Installed())
    {
        OrvHooks::Table& table = OrvHooks::Installed();
        table.optionText = [this](const std::string& name)
        {
            // What a test set on the installed option list wins.
            if (mSaved.optionIsSet && mSaved.optionIsSet(name) && mSaved.optionText)
                return mSaved.optionText(name);
            const auto it = mValues.find(name);
            if (it != mValues.end())
                return it->second;
            return mSaved.optionText ? mSaved.optionText(name) : OrvHooks::DefaultOptionText(name);
        };
        table.optionIsSet = [this](const std::string& name)
        { return mValues.count(name) != 0 || (mSaved.optionIsSet && mSaved.optionIsSet(name)); };
        // Options held here change here, the others where they live.
        table.setOption = [this](const std::string& name, const std::string& value)
        {
            if (mValues.count(name) == 0 && mSaved.setOption)
            {
                const bool accepted = mSaved.setOption(name, value);
                Follow();
                return accepted;
            }
            Set(name, value);
            return true;
        };
        table.replaceOptionValues = [this](const std::string& text, const std::string& replacement)
        {
            if (mSaved.replaceOptionValues)
                mSaved.replaceOptionValues(text, replacement);
            if (text.empty())
                return;
            for (auto& [name, value] : mValues)
                for (size_t at = value.find(text); at != std::string::npos;
                     at = value.find(text, at + replacement.size()))
                    value.replace(at, text.size(), replacement);
            Follow();
        };
        Follow();
        OrvHooks::ResetTestSwitchCache();
    }
    ~HookOptions()
    {
        OrvHooks::Table& table = OrvHooks::Installed();
        table.optionText = mSaved.optionText;
        table.optionIsSet = mSaved.optionIsSet;
        table.setOption = mSaved.setOption;
        table.replaceOptionValues = mSaved.replaceOptionValues;
        Follow();
        OrvHooks::ResetTestSwitchCache();
    }
    HookOptions(const HookOptions&) = delete;
    HookOptions& operator=(const HookOptions&) = delete;

    void Set(const std::string& name, const std::string& value)
    {
        mValues[name] = value;
        Follow();
        OrvHooks::ResetTestSwitchCache();
    }
    // Sets the value but leaves the cached test switches alone, as setting
    // an option of the option list does.
    void SetKeepingSwitchCache(const std::string& name, const std::string& value)
    {
        mValues[name] = value;
        OrvOptionGeneration::Note();
        Follow();
    }
    void SetString(const std::string& name, const std::string& value) { Set(name, value); }
    void SetBool(const std::string& name, bool value) { Set(name, value ? "1" : "0"); }
    std::string Get(const std::string& name) const { return OrvHooks::OptionText(name); }
    void Clear()
    {
        mValues.clear();
        Follow();
        OrvHooks::ResetTestSwitchCache();
    }

private:
    static void Follow() { OrvBaseSettings::Set(BaseSettingsFromHooks()); }

    OrvHooks::Table mSaved;
    std::map<std::string, std::string> mValues;
};
