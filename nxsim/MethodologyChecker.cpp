/*
 * Turns a scripted fault for the path into one finding, with a default text when the fault has no
 * arguments.
 */
#include "nxsim/MethodologyChecker.h"

#include "nxsim/Simulator.h"

namespace nxsim
{

std::vector<std::string> MethodologyFindings(const std::string& fullPath)
{
    const Fault* fault = Simulator::Get().Take("tzr-finding", fullPath);
    if (fault == nullptr)
        return {};
    return {fault->args.empty() ? std::string("The part does not pass the methodology check") : fault->args[0]};
}

} // namespace nxsim
