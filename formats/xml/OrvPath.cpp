#include "formats/xml/OrvPath.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

OrvPath::OrvPath(const std::string& path) : mPath(path) {}

std::vector<std::string> OrvPath::Elements() const
{
    return OrvStringTools::TokenizeToVector(mPath, "/", 1);
}

int OrvPath::GetDepth() const
{
    return static_cast<int>(Elements().size());
}

std::string OrvPath::GetElement(unsigned int index, bool fromEnd) const
{
    const std::vector<std::string> elements = Elements();
    if (index >= elements.size())
    {
        OrvQuorel::PrintSevereWarning(
            "Found element in path >" + mPath + "< without name. Rename the element to #NO_NAME#", "", 0, 1, 0, 0, 0);
        return "#NO_NAME#";
    }
    return fromEnd ? elements[elements.size() - 1 - index] : elements[index];
}

bool OrvPath::Matches(const OrvPath& other, int matchType, bool lastOnly, int firstIndex, int lastIndex) const
{
    if (lastOnly)
        return OrvStringTools::Matches(GetLastElement(), other.GetLastElement(), matchType);
    const std::vector<std::string> mine = Elements();
    const std::vector<std::string> theirs = other.Elements();
    if (mine.size() != theirs.size())
        return false;
    const int top = static_cast<int>(mine.size()) - 1;
    if (lastIndex == -1)
        lastIndex = top;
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
