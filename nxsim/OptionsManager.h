/*
 * Splits option access between a manager that reads and change lists that write. The manager hands
 * out a list, values gather in it, and its Save makes them visible to the manager's getters.
 */
#pragma once
// Session options (name -> int, bool or text) changed through change lists.

#include <map>
#include <string>

#include "nxsim/NXString.h"

namespace NXOpen
{
class Session;
namespace Options
{

enum LevelType
{
    LevelTypeDefault = 0,
    LevelTypeUser = 1,
    LevelTypeGroup = 2,
    LevelTypeSite = 3,
    LevelTypeSession = 4
};
enum LevelLockedByDefault
{
    LevelLockedByDefaultFalse = 0,
    LevelLockedByDefaultTrue = 1
};

class ChangeList
{
public:
    ~ChangeList();
    void SetValue(const NXString& name, int value);
    void SetValue(const NXString& name, bool value);
    void Save();

private:
    friend class OptionsManager;
    ChangeList(LevelType level, LevelLockedByDefault locked);
    // Setting a name twice keeps the later value; destroying the list without Save drops them.
    std::map<std::string, int> m_pending;
};

class OptionsManager
{
public:
    // The caller owns the returned list.
    ChangeList* NewOptionsChangeList(LevelType level, LevelLockedByDefault locked);
    bool GetLogicalValue(const NXString& name) const;
    int GetIntValue(const NXString& name) const;

private:
    friend class NXOpen::Session;
    OptionsManager() = default;
};

} // namespace Options
} // namespace NXOpen
