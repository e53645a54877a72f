/*
 * Declares the single shared list through which models are created, looked up and selected.
 * Callers work with plain pointers that the list owns, so a pointer must not be used after its
 * model is removed or the list is cleared.
 */
#pragma once

#include <string>
#include <vector>

class OrvModel;

// The process-wide list of models (owned) and the current one.
class OrvModelList
{
public:
    static OrvModelList* GetInstance();

    ~OrvModelList();
    // A copy would hold the same pointers and delete the models a second time.
    OrvModelList(const OrvModelList&) = delete;
    OrvModelList& operator=(const OrvModelList&) = delete;

    OrvModel* AddModel(int type, const std::string& key);
    OrvModel* FindModel(const std::string& key) const;
    // "/NULL" falls back to the last default-flagged model.
    OrvModel* FindModelOrDefault(const std::string& key) const;
    OrvModel* GetDefaultModel() const;
    OrvModel* GetCurrentModel() const { return mCurrent; }
    long long GetCurrentModelId() const;
    bool SetCurrentModel(const std::string& key);
    // Takes the pointer as given, without checking that it is in the list; null means no current
    // model.
    void SetCurrentModel(OrvModel* model) { mCurrent = model; }
    void RemoveModel(const std::string& key);
    // The vector is a copy, but its pointers still refer to the list's own models.
    std::vector<OrvModel*> GetModels() const { return mModels; }
    void Clear();
    int GetNumModels() const { return static_cast<int>(mModels.size()); }

private:
    friend class OrvAsmTestState;
    OrvModelList() = default;

    std::vector<OrvModel*> mModels;
    OrvModel* mCurrent = nullptr;
    static OrvModelList* smpInstance;
};
