#pragma once

#include <map>
#include <string>

// The configuration variables: built-in names, the INI file named by
// ORV_CONFIG_FILE, and the environment, in rising precedence.
class OrvConfig
{
public:
    // The single instance, created and loaded on first use; throws OrvError
    // when the INI file cannot be read (the instance then keeps the built-in values).
    static OrvConfig& GetInstance();

    // The value of a variable, "" when it is not defined.
    std::string GetValue(const std::string& name);
    void Add(const std::string& name, const std::string& value);
    void Add(const char* name, const char* value);

    OrvConfig(const OrvConfig&) = default;
    OrvConfig(OrvConfig&&) = default;
    OrvConfig& operator=(const OrvConfig&) = default;
    OrvConfig& operator=(OrvConfig&&) = default;
    ~OrvConfig() = default;

protected:
    void Load();
    int ReadIniFile(const std::string& path);
    void ProcessLine(const char* line);

    static OrvConfig* m_pInstance;

private:
    friend class OrvSystemTestState;
    OrvConfig() = default;

    std::map<std::string, std::string> mVariables;
    // Where the last GetValue landed, kept as the name so that copies stay valid.
    std::string mLookupName;
    bool mUseAlternativeNames = true;
};
