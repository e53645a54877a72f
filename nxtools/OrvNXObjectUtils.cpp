#include "nxtools/OrvNXObjectUtils.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "options/OrvOptionValue.h"

namespace
{
// NX tags are positive 32-bit numbers.
bool IsTag(const std::string& text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
} // namespace

void OrvNXObjectUtils::SetupObjectTracking()
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectTags"), ",", 1))
    {
        const std::string tag = OrvStringTools::Trim(item);
        if (tag.empty())
            continue;
        // Anything but a number would track tag 0, which means all.
        if (!IsTag(tag))
        {
            OrvQuorel::Output("Ignoring the NX object tag >" + tag + "<, it is no number", "", ORV_OUT_WARNING);
            continue;
        }
        manager.AddTrackedTag(std::stoi(tag));
    }
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectPtrs"), ",", 1))
    {
        const std::string address = OrvStringTools::Trim(item);
        if (!address.empty())
            manager.AddTrackedPtr(address.c_str());
    }
}
