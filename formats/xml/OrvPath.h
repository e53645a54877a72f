#pragma once

#include <string>
#include <vector>

// A path of names separated by "/" (an XML element path or a product path).
// The text is kept unchanged; empty pieces between slashes are not elements.
class OrvPath
{
public:
    explicit OrvPath(const std::string& path);
    OrvPath(const OrvPath& other) = default;
    OrvPath& operator=(const OrvPath& other) = default;
    ~OrvPath() = default;

    std::string ToString() const { return mPath; }
    bool operator==(const OrvPath& other) const { return mPath == other.mPath; }

    int GetDepth() const;
    // The element at index, from the first or with fromEnd from the last one;
    // "#NO_NAME#" with a severe warning when there is none.
    std::string GetElement(unsigned int index, bool fromEnd) const;
    std::string GetLastElement() const { return GetElement(0, true); }

    // Element-wise match: this path's elements are the texts, the other's the
    // patterns of OrvStringTools::Matches. lastIndex -1 means the last element.
    bool Matches(const OrvPath& other, int matchType, bool lastOnly, int firstIndex, int lastIndex) const;

private:
    std::vector<std::string> Elements() const;

    std::string mPath;
};
