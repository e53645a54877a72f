#pragma once

#include <string>
#include <vector>

namespace nxsim
{

// Stand-in for the customer's methodology checker, which does not come with
// NX: the findings a check of the part reports. A part passes unless the
// fault script gives the file a "tzr-finding" (its text, one finding per call).
std::vector<std::string> MethodologyFindings(const std::string& fullPath);

} // namespace nxsim
