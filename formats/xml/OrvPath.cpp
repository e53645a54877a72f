/*
 * Splits, shortens and compares paths of names separated by slashes. Only the text is stored;
 * Elements cuts it up anew on each call, and depth, lookup and matching all work on that result,
 * so leading, trailing and doubled slashes make no difference to them. SplitFirst and Truncate
 * work on the raw text instead, where slashes do count.
 */
#include "formats/xml/OrvPath.h"

#include <algorithm>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

namespace
{
const char* const kNoName = "#NO_NAME#";
} // namespace

OrvPath::OrvPath(const std::string& path) : mPath(path) {}

std::vector<std::string> OrvPath::Elements() const
{
    // "/a//b/" gives "a" and "b": a piece is kept only if it has at least one character.
    std::vector<std::string> elements;
    size_t start = 0;
    while (start <= mPath.size())
    {
        size_t end = mPath.find('/', start);
        if (end == std::string::npos)
            end = mPath.size();
        if (end > start)
            elements.push_back(mPath.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

int OrvPath::Split(std::vector<std::string>& elements, bool reverse) const
{
    const std::vector<std::string> mine = Elements();
    elements.insert(elements.end(), mine.begin(), mine.end());
    if (reverse)
        std::reverse(elements.begin(), elements.end());
    // The return value looks at the text, not at the elements: "/" adds nothing and still gives 0.
    return mPath.empty() ? 1 : 0;
}

int OrvPath::GetDepth() const
{
    return static_cast<int>(Elements().size());
}

bool OrvPath::ContainsElement(const std::string& name) const
{
    const std::vector<std::string> elements = Elements();
    return std::find(elements.begin(), elements.end(), name) != elements.end();
}

bool OrvPath::EndsWithElement(const std::string& name) const
{
    const std::vector<std::string> elements = Elements();
    return !elements.empty() && elements.back() == name;
}

std::string OrvPath::GetElement(unsigned int index, bool fromEnd) const
{
    const std::vector<std::string> elements = Elements();
    // This check also keeps the subtraction below from wrapping. In "a/b/c" index 0 from the end
    // is "c", index 2 is "a", and index 3 ends here.
    if (index >= elements.size())
    {
        OrvQuorel::PrintSevereWarning("Found element in path >" + mPath + "< without name. Rename the element to " +
                                      kNoName);
        return kNoName;
    }
    return fromEnd ? elements[elements.size() - 1 - index] : elements[index];
}

void OrvPath::SplitFirst(std::string& first, std::string& rest) const
{
    first.clear();
    rest.clear();
    if (mPath.empty() || mPath[0] != '/')
    {
        OrvQuorel::PrintSevereWarning("Failure while processing product path: Path does not start with /.\nPath is: [" +
                                      mPath + "]");
        return;
    }
    // The search starts behind the leading slash. "/a" has no second one and gives "a" with an
    // empty rest; for "/a/b/c" it is found at 2, giving "a" and "/b/c".
    const size_t second = mPath.find('/', 1);
    if (second == std::string::npos)
    {
        first = mPath.substr(1);
        return;
    }
    first = mPath.substr(1, second - 1);
    rest = mPath.substr(second);
}

void OrvPath::Truncate()
{
    // A text of slashes alone has depth 0 too and stays as it is.
    if (GetDepth() == 0)
    {
        OrvQuorel::PrintSevereWarning("Truncating empty OrvPath!");
        return;
    }
    // "/a/b" becomes "/a"; "a" has no slash and becomes empty.
    const size_t last = mPath.rfind('/');
    mPath = last == std::string::npos ? std::string() : mPath.substr(0, last);
}

int OrvPath::GetRelativeDepth(const std::string& other) const
{
    const std::vector<std::string> mine = Elements();
    const std::vector<std::string> theirs = OrvPath(other).Elements();
    // Keeps mine[i] in range in the loop below, which is bounded by the other path's size.
    if (mine.size() < theirs.size())
        return -1;
    const int depth = static_cast<int>(mine.size());
    int n = depth;
    // "/a/b/c" against "/a/b" counts down from 3 to 1; against "/a/x" the loop stops after one
    // shared element and gives 2.
    for (size_t i = 0; i < theirs.size() && mine[i] == theirs[i]; ++i)
        --n;
    return n == depth ? -1 : n;
}

bool OrvPath::Matches(const OrvPath& other, int matchType, bool lastOnly, int firstIndex, int lastIndex) const
{
    // Element counts and indices play no part here, so paths of different depth can match.
    if (lastOnly)
        return OrvStringTools::Matches(GetLastElement(), other.GetLastElement(), matchType);
    const std::vector<std::string> mine = Elements();
    const std::vector<std::string> theirs = other.Elements();
    if (mine.size() != theirs.size())
        return false;
    const int top = static_cast<int>(mine.size()) - 1;
    if (lastIndex == -1)
        lastIndex = top;
    // Two paths without elements have top -1, which lies below a firstIndex of 0: they end here
    // with a warning and do not match.
    if (lastIndex < firstIndex || firstIndex < 0 || lastIndex > top)
    {
        OrvQuorel::Output("OrvPath::Matches - Bad indices [" + std::to_string(firstIndex) + "|" +
                              std::to_string(lastIndex) + "][" + std::to_string(top) + "]",
                          "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return false;
    }
    for (int i = firstIndex; i <= lastIndex; ++i)
        if (!OrvStringTools::Matches(mine[static_cast<size_t>(i)], theirs[static_cast<size_t>(i)], matchType))
            return false;
    return true;
}
