#include "base/log/OrvProcessorInfo.h"

#include "base/log/OrvQuorel.h"

OrvProcessorInfo* OrvProcessorInfo::GetInstance()
{
    static OrvProcessorInfo* instance = new OrvProcessorInfo();
    return instance;
}

std::string OrvProcessorInfo::GetProductName(int fill) const
{
    std::string name = OrvHooks::GetCustMode() == 1 ? "Dravonel" : "HalvexNX";
    if (fill != 0 && name.size() < 8)
        name.append(8 - name.size(), ' ');
    return name;
}

// The program's version texts are fixed with each release.
std::string OrvProcessorInfo::GetVersion() const
{
    return "399.0-77";
}
std::string OrvProcessorInfo::GetPDMVersion() const
{
    return "18.1";
}
// __DATE__ already has the layout "Mmm dd yyyy" with a blank before a one-digit day.
std::string OrvProcessorInfo::GetDate() const
{
    return __DATE__;
}
std::string OrvProcessorInfo::GetYear() const
{
    return std::string(__DATE__).substr(7);
}
std::string OrvProcessorInfo::GetCADSystem() const
{
    return "NX";
}
std::string OrvProcessorInfo::GetBuildTime() const
{
    return __TIME__;
}
std::string OrvProcessorInfo::GetBuildDate() const
{
    return __DATE__;
}
