#include "base/strings/OrvOpt.h"

#include <cstdlib>

#include "base/strings/OrvHooks.h"

std::string OrvOpt::Text(OrvOptId id)
{
    return OrvHooks::OptionText(Name(id));
}

bool OrvOpt::Bool(OrvOptId id)
{
    return OrvHooks::OptionBool(Name(id));
}

int OrvOpt::Int(OrvOptId id, int fallback)
{
    return OrvHooks::OptionInt(Name(id), fallback);
}

double OrvOpt::Real(OrvOptId id)
{
    // A decimal comma counts as a point, as on the command line.
    std::string text = Text(id);
    for (char& c : text)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : value;
}

bool OrvOpt::IsSet(OrvOptId id)
{
    return OrvHooks::OptionIsSet(Name(id));
}

bool OrvOpt::Set(OrvOptId id, const std::string& value)
{
    return OrvHooks::SetOption(Name(id), value);
}

std::string OrvOpt::DefaultText(OrvOptId id)
{
    return OrvHooks::DefaultOptionText(Name(id));
}
