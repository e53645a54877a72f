#pragma once

#include <map>
#include <string>

// The library's copy of the program's options (name -> text), mirrored by the
// program so that library code can read an option without its option classes.
class ORVNXOptionManager
{
public:
    static ORVNXOptionManager& GetInstance();
    // Empties the store (tests only).
    static void Reset();

    ORVNXOptionManager(const ORVNXOptionManager&) = default;
    ORVNXOptionManager& operator=(const ORVNXOptionManager&) = default;
    virtual ~ORVNXOptionManager() = default;

    virtual void Dump(int unused);

    // "" when the name was never set (names match exactly, case included).
    std::string Get(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);
    void SetC(const char* name, const char* value);

protected:
    static ORVNXOptionManager* m_pInstance;

private:
    ORVNXOptionManager() = default;
    std::map<std::string, std::string> m_options;
};
