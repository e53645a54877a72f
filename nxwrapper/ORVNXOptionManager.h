#pragma once

#include <map>
#include <string>

// The library's copy of the program's options (name -> text), mirrored by the
// program so that library code can read an option without its option classes.
class ORVNXOptionManager
{
public:
    static ORVNXOptionManager& GetInstance();

    ORVNXOptionManager(const ORVNXOptionManager&) = default;
    ORVNXOptionManager& operator=(const ORVNXOptionManager&) = default;
    virtual ~ORVNXOptionManager() = default;

    virtual void Dump(int unused);

    // "" when the name was never set (names match exactly, case included).
    std::string Get(const std::string& name) const;

    // The options the library reads, each by its own accessor with the type
    // and default of the program's option table (the default while the
    // program has not mirrored the option).
    std::string QuorelCaseSensitivityToleration() const; // "Warning" or "Abort"
    std::string QuorelPrtUpdateLocking() const;          // "Never", "Smart" or "Always"
    std::string QuorelDrawingClassification() const;     // "Standard", "AsASM" or "AsGEO"
    void Set(const std::string& name, const std::string& value);
    void SetC(const char* name, const char* value);

protected:
    static ORVNXOptionManager* m_pInstance;

private:
    friend class ORVNXTestState;
    ORVNXOptionManager() = default;
    std::string Text(const char* name, const char* byDefault) const;
    std::map<std::string, std::string> m_options;
};
