#pragma once

#include <string>
#include <vector>

// A path of names separated by "/" (an XML element path or a product path).
// The text is kept unchanged; empty pieces between slashes are not elements.
class OrvPath
{
public:
    // Checks the string tools' replace and match and the path match, printing each case.
    static void SelfTest();

    explicit OrvPath(const std::string& path);
    OrvPath(const OrvPath& other) = default;
    OrvPath& operator=(const OrvPath& other) = default;
    ~OrvPath() = default;

    std::string ToString() const { return mPath; }
    // The texts as they are: /a/b and /a/b/ differ.
    bool operator==(const OrvPath& other) const { return mPath == other.mPath; }

    // Appends the elements (reversing the whole vector afterwards with
    // reverse); 1 for an empty text, else 0.
    int Split(std::vector<std::string>& elements, bool reverse) const;
    int GetDepth() const;
    bool ContainsElement(const std::string& name) const;
    bool EndsWithElement(const std::string& name) const;
    // The element at index, from the first or with fromEnd from the last one;
    // "#NO_NAME#" with a severe warning when there is none.
    std::string GetElement(unsigned int index, bool fromEnd) const;
    std::string GetFirstElement() const { return GetElement(0, false); }
    std::string GetLastElement() const { return GetElement(0, true); }

    // "/a/b/c" gives "a" and "/b/c"; a text not starting with "/" gives two
    // empty texts and a severe warning.
    void SplitFirst(std::string& first, std::string& rest) const;
    // Cuts the text before its last "/"; an empty path only warns.
    void Truncate();
    // How many of this path's elements follow the beginning it shares with
    // other; -1 when other is longer or nothing leading is shared.
    int GetRelativeDepth(const std::string& other) const;

    // Element-wise match: this path's elements are the texts, the other's the
    // patterns of OrvStringTools::Matches. lastIndex -1 means the last element.
    bool Matches(const OrvPath& other, int matchType, bool lastOnly, int firstIndex, int lastIndex) const;

private:
    std::vector<std::string> Elements() const;

    std::string mPath;
};
