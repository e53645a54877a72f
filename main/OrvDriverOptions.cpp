#include "main/OrvDriverOptions.h"

#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

void OrvDriverOptions::Default(const std::string& name, const std::string& value)
{
    OrvOption* option = OrvOptionValue::Find(name);
    if (option != nullptr && !option->IsSet())
        option->SwitchValue(value);
}

void OrvDriverOptions::Force(const std::string& name, const std::string& value)
{
    if (OrvOption* option = OrvOptionValue::Find(name))
        option->SwitchValue(value);
}

void OrvDriverOptions::Lock(const std::string& name)
{
    if (OrvOption* option = OrvOptionValue::Find(name))
        option->Lock();
}
