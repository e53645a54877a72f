#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// One setting of the program: a named, typed value with a table default,
// a set flag, a lock, a format mask and a place in the option header.
// The option list owns every option; components read them through the
// typed getters of the derived classes.
class OrvOption
{
public:
    // Type codes returned by GetType.
    enum
    {
        TYPE_NONE = 0,
        TYPE_BOOL = 1,
        TYPE_ENUM = 2,
        TYPE_INT = 3,
        TYPE_MULTISTRING = 4,
        TYPE_REAL = 5,
        TYPE_STRING = 6,
        TYPE_COLOR = 7
    };

    OrvOption();
    OrvOption(std::string name, std::string shortName, std::string description, bool optional);
    OrvOption(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
              uint32_t mask, int32_t group, int32_t position);
    virtual ~OrvOption();

    OrvOption(const OrvOption&) = delete;
    OrvOption& operator=(const OrvOption&) = delete;

    // Debugging line; nothing in the program calls it.
    virtual std::ostream& Print(std::ostream& os) const;
    std::ostream& Print() const;

    virtual std::string GetName() const;
    virtual std::string GetShortName() const;
    virtual std::string GetDescription() const;
    virtual std::string GetValue() const;
    virtual std::string GetBaseValue() const;
    virtual std::string GetValidValuesText() const;
    virtual bool IsOptional() const;
    virtual bool IsQuiet() const;
    virtual bool IsSet() const;
    virtual int32_t GetState() const;
    virtual bool SetBaseValue(const std::string& value);
    virtual bool SetValue(const std::string& value);
    virtual bool SwitchValue(const std::string& value);
    // SwitchValue that tells whether the option took the text (a locked option counts as taking it).
    bool SwitchValueAccepted(const std::string& value);
    virtual OrvOption& SwitchBack();
    virtual uint32_t GetMask() const;
    virtual int32_t GetGroup() const;
    virtual int32_t GetPosition() const;
    virtual OrvOption& Lock();
    virtual OrvOption& Unlock();
    virtual bool IsLocked() const;

    int32_t GetType() const { return mType; }

protected:
    friend class OrvOptionsTestState;
    // True (after the debug line) when the option is locked and must refuse the offered text.
    bool RefuseLocked(const std::string& offered) const;
    // The same for the typed setters, whose line does not name the values.
    bool RefuseLockedTyped() const;
    // Marks the option as given a value and moves the state code along.
    void MarkSet();
    // Hands name and value text to the wrapper library's option store.
    void Mirror() const;

    std::string mName;
    std::string mShortName;
    std::string mDescription;
    bool mOptional = true;
    bool mQuiet = false;
    bool mIsSet = false;
    int32_t mState = 1;
    uint32_t mMask = 0xFFFFFFFFu;
    std::string mValue;
    std::string mBaseValue;
    int32_t mType = TYPE_NONE;
    int32_t mSwitched = 0;
    int32_t mLocked = 0;
    int32_t mGroup = 0;
    int32_t mPosition = 0;
};

// Writes the option's value text.
std::ostream& operator<<(std::ostream& os, const OrvOption& option);
