/*
 * Applies the driver's default, forced and locking rules to options looked up by id; an id that
 * Find does not know is passed over without a message.
 */
#include "main/OrvDriverOptions.h"

#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

void OrvDriverOptions::Default(OrvOptId id, const std::string& value)
{
    OrvOption* option = OrvOptionValue::Find(id);
    if (option != nullptr && !option->IsSet())
        option->SwitchValue(value);
}

void OrvDriverOptions::Force(OrvOptId id, const std::string& value)
{
    if (OrvOption* option = OrvOptionValue::Find(id))
        option->SwitchValue(value);
}

void OrvDriverOptions::Lock(OrvOptId id)
{
    if (OrvOption* option = OrvOptionValue::Find(id))
        option->Lock();
}
