#include "formats/xml/OrvComparator.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

// Only reachable through an explicit qualified call: the concrete
// comparators answer for themselves.
bool OrvComparator::IsFullMatch(OrvComparable* /*object*/)
{
    OrvQuorel::Abort(OrvStringTools::InternalError("OrvComparator::IsFullMatch", __LINE__, __FILE__, "I am abstract"));
    return false;
}

std::string OrvComparator::Dump(int /*indent*/, int /*compact*/)
{
    OrvQuorel::Abort(OrvStringTools::InternalError("OrvComparator::Dump", __LINE__, __FILE__, "I am abstract"));
    return std::string();
}

std::string OrvComparator::CompareTypeToString(int code)
{
    switch (code)
    {
    case ORV_COMPARE_UNDEFINED: return "<UNDEFINED>";
    case ORV_COMPARE_AND: return "<AND>";
    case ORV_COMPARE_OR: return "<OR>";
    default: return "<undefined>";
    }
}
