#pragma once

#include <map>
#include <string>
#include <vector>

// Categories of influencing parameters.
enum ORV_INFLUPARAM_CATEGORY
{
    ORV_INFLUPARAM_FILESIZE = 1,  // total bytes of the item files, unit 100000000 bytes
    ORV_INFLUPARAM_FILECOUNT = 2, // number of items, unit 100 items
};

// How much work a measured task has in front of it, as the size or the
// number of a set of files, turned into seconds through a factor.
class OrvInfluencingParameter
{
public:
    OrvInfluencingParameter();
    OrvInfluencingParameter(const std::string& name, const std::string& description, int category, int onlyExisting);
    virtual ~OrvInfluencingParameter() = default;

    void Init();
    void AddItem(const std::string& path);
    void AddExistingItem(const std::string& path);
    void AddInfluencingDirItems(const std::string& input, const std::map<std::string, int>* extensions = nullptr);
    // Node types are asmnode_type values; null means every node.

    double NormalizedSize();
    int ComputeEstimateSecs();
    std::string GetEstimateString();
    void Dump(int indent);

    static std::string GetCategoryName(int category);
    const std::string& GetDescription() const { return mDescription; }
    const std::string& GetName() const { return mName; }
    void SetFactor(double factor) { mFactor = factor; }
    double GetFactor() const { return mFactor; }
    const std::vector<std::string>& GetItems() const { return mItems; }

private:
    void Trace(const std::string& text);

    int mDebug = 0;
    std::string mName;
    std::string mDescription;
    int mCategory = 0;
    std::vector<std::string> mItems;
    int mOnlyExisting = 1;
    double mFactor = 1.0;
};
