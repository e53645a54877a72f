#include "main/OrvDriverOptions.h"

#include <cstdlib>

#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionS.h"

OrvOption* OrvDriverOptions::Find(const std::string& name)
{
    OrvOptionListItf* list = OrvOptionList::Peek();
    return list == nullptr ? nullptr : list->GetOption(name);
}

std::string OrvDriverOptions::Text(const std::string& name)
{
    OrvOption* option = Find(name);
    if (option == nullptr)
        return "";
    if (auto* e = dynamic_cast<OrvOptionE*>(option))
        return e->GetEnumValue();
    if (auto* s = dynamic_cast<OrvOptionS*>(option))
        return s->GetStringValue();
    if (auto* i = dynamic_cast<OrvOptionI*>(option))
        return std::to_string(i->GetIntValue());
    if (auto* b = dynamic_cast<OrvOptionB*>(option))
        return b->GetBoolValue() ? "Yes" : "No";
    return option->GetValue();
}

bool OrvDriverOptions::IsYes(const std::string& name)
{
    OrvOption* option = Find(name);
    if (auto* b = dynamic_cast<OrvOptionB*>(option))
        return b->GetBoolValue();
    return Text(name) == "Yes";
}

int OrvDriverOptions::Int(const std::string& name)
{
    if (auto* i = dynamic_cast<OrvOptionI*>(Find(name)))
        return i->GetIntValue();
    return std::atoi(Text(name).c_str());
}

bool OrvDriverOptions::IsSet(const std::string& name)
{
    OrvOption* option = Find(name);
    return option != nullptr && option->IsSet();
}

void OrvDriverOptions::Default(const std::string& name, const std::string& value)
{
    OrvOption* option = Find(name);
    if (option != nullptr && !option->IsSet())
        option->SwitchValue(value);
}

void OrvDriverOptions::Force(const std::string& name, const std::string& value)
{
    if (OrvOption* option = Find(name))
        option->SwitchValue(value);
}

void OrvDriverOptions::Lock(const std::string& name)
{
    if (OrvOption* option = Find(name))
        option->Lock();
}
