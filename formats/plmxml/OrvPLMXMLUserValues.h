#pragma once

#include <string>
#include <string_view>
#include <vector>

// The user values of one PLMXML record by title: each value with its type
// and category, in the order of their titles. A record holds a handful, so
// they stand side by side in one block instead of a tree node each.
class OrvPLMXMLUserValues
{
public:
    struct Entry
    {
        std::string mTitle;
        std::string mValue;
        int mType = 0;
        std::string mCategory;
    };

    // The entry of the title, or null.
    const Entry* Find(std::string_view title) const;
    bool Has(std::string_view title) const { return Find(title) != nullptr; }
    // The value of the title; the empty text when there is none.
    const std::string& Value(std::string_view title) const;
    // Sets the title's value, type and category; a title given again keeps
    // its place and takes the new ones. A new entry takes the title's text.
    // True when the title held another value, which then goes to replaced
    // (when given).
    bool Set(std::string title, std::string value, int type, std::string category, std::string* replaced = nullptr);

    bool empty() const { return mEntries.empty(); }
    size_t size() const { return mEntries.size(); }
    std::vector<Entry>::const_iterator begin() const { return mEntries.begin(); }
    std::vector<Entry>::const_iterator end() const { return mEntries.end(); }

private:
    std::vector<Entry>::const_iterator LowerBound(std::string_view title) const;
    std::vector<Entry> mEntries;
};
