#pragma once

#include <cstdint>
#include <map>
#include <string>

class OrvLog;
class OrvStyling;

// One unit of input with the styling records of its objects. No input
// format of this program registers models; the list stays empty in a run.
class OrvModel
{
public:
    OrvModel(int type, const std::string& key, bool isDefault);
    ~OrvModel();
    OrvModel(const OrvModel&) = delete;
    OrvModel& operator=(const OrvModel&) = delete;

    void SetName(const std::string& name) { mName = name; }
    std::string GetName() const { return mName; }
    std::string GetKey() const { return mKey; }
    int GetType() const { return mType; }
    std::string GetDescription() const { return mDescription; }
    int64_t GetId() const { return mId; }
    int NextNumber() { return ++mNumberCounter; }
    void SetDefault(bool isDefault) { mDefault = isDefault; }
    bool IsDefault() const { return mDefault; }

    // Stores a copy; a null record is ignored.
    void AddStyling(int id, const OrvStyling* styling);
    void ClearStylings();
    bool HasStylingFor(int id) const { return mStylings.count(id) != 0; }
    const OrvStyling* GetStyling(int id) const;
    void Dump(OrvLog* log) const;

private:
    std::map<int, OrvStyling*> mStylings;
    int mType;
    std::string mKey;
    std::string mName;
    std::string mDescription;
    int64_t mId;
    int mNumberCounter = 1000000;
    bool mDefault;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int64_t lastModelId = 0;
    };

private:
    friend class OrvAsmTestState;
    static Statics& State();
};
