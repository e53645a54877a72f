#include "base/log/OrvLogContext.h"

#include <chrono>
#include <cstdlib>

#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionS.h"

namespace
{
struct ContextState
{
    std::map<std::string, std::string> options;
    std::function<int64_t()> clock;
};

ContextState& State()
{
    static ContextState state;
    return state;
}

// Defaults of the options that the reporting side reads, as the option
// table gives them.
const std::map<std::string, std::string>& Defaults()
{
    static const std::map<std::string, std::string> defaults = {
        {"QuorelVerbosity", "Warning"},
        {"QuorelVerbosityStrictness", "Standard"},
        {"QuorelConsoleLogPrefix", ""},
        {"QuorelFileLogPrefix", ""},
        {"QuorelConsoleLogDelta", "25"},
        {"QuorelErrorFile", "DravonelError.txt"},
        {"QuorelWriteErrorFile", "Yes"},
        {"QuorelQlnExport", "0"},
        {"LogFile", ""},
        {"LogFileCompressed", ""},
        {"InFile", "test.stp"},
        {"QuorelGenericTestSwitch", ">void<"},
        {"QuorelSubProcLevel", "0"},
        {"QuorelLogSubProcInfoFile", "<unknown>"},
        {"QuorelLoadFailureToleration", ""},
        {"QuorelProcessAfterLineDump", ""},
        {"QuorelSarnic", "No"},
        {"OrvMonitor", "No"},
        {"QuorelDoMeasureTasks", "0"},
        {"QuorelWriteTachometerFile", ""},
        {"QuorelTrackTachometerFile", ""},
        {"QuorelWriteTachometerDelta", "1"},
        {"QuorelTrackTachometerFilePeriod", "1"},
        {"QuorelSubProcMTRangeMin", "0"},
        {"QuorelSubProcMTRangeMax", "100"},
    };
    return defaults;
}

bool IsTrueText(const std::string& value)
{
    return value == "1" || value == "Yes" || value == "yes" || value == "YES" || value == "true" || value == "True" ||
           value == "On" || value == "on";
}
} // namespace

// The option of that name in the installed option list, or null.
static OrvOption* FindOption(const std::string& name)
{
    OrvOptionListItf* list = OrvOptionList::Peek();
    if (list == nullptr || !list->HasOption(name))
        return nullptr;
    return list->GetOption(name);
}

std::string OrvLogContext::GetOptionText(const std::string& name)
{
    auto& options = State().options;
    auto it = options.find(name);
    if (it != options.end())
        return it->second;
    if (OrvOption* option = FindOption(name))
    {
        if (auto* e = dynamic_cast<OrvOptionE*>(option))
            return e->GetEnumValue();
        if (auto* s = dynamic_cast<OrvOptionS*>(option))
            return s->GetStringValue();
        if (auto* i = dynamic_cast<OrvOptionI*>(option))
            return std::to_string(i->GetIntValue());
        if (auto* b = dynamic_cast<OrvOptionB*>(option))
            return b->GetBoolValue() ? "1" : "0";
        return option->GetValue();
    }
    auto def = Defaults().find(name);
    return def != Defaults().end() ? def->second : std::string();
}

int OrvLogContext::GetOptionInt(const std::string& name)
{
    const std::string text = GetOptionText(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0')
        return 0;
    return static_cast<int>(value);
}

bool OrvLogContext::GetOptionBool(const std::string& name)
{
    if (State().options.count(name) == 0)
        if (auto* b = dynamic_cast<OrvOptionB*>(FindOption(name)))
            return b->GetBoolValue();
    return IsTrueText(GetOptionText(name));
}

bool OrvLogContext::IsOptionSet(const std::string& name)
{
    if (State().options.count(name) != 0)
        return true;
    OrvOption* option = FindOption(name);
    return option != nullptr && option->IsSet();
}

bool OrvLogContext::TestSwitchIsSetTo(const std::string& word)
{
    auto& options = State().options;
    auto it = options.find("QuorelGenericTestSwitch");
    if (it == options.end())
        return OrvSystemTools::TestSwitchIsSetTo(word) != 0;
    return !word.empty() && it->second.find(word) != std::string::npos;
}

void OrvLogContext::SetOption(const std::string& name, const std::string& value)
{
    State().options[name] = value;
}

void OrvLogContext::ClearOptions()
{
    State().options.clear();
}

int OrvLogContext::GetLineCount()
{
    return ORVNXSysUtils_GetConsoleWarningCount();
}

void OrvLogContext::SetLineCount(int count)
{
    ORVNXSysUtils_SetConsoleWarningCount(count);
}

bool OrvLogContext::WrapperErrorOccurred()
{
    return ORVNXSysUtils_ErrorOccurred() != 0;
}

bool OrvLogContext::WrapperWarningOccurred()
{
    return ORVNXSysUtils_WarningOccurred() != 0;
}

int64_t OrvLogContext::Now()
{
    auto& clock = State().clock;
    if (clock)
        return clock() / 1000;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t OrvLogContext::Milliseconds()
{
    auto& clock = State().clock;
    if (clock)
        return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t OrvLogContext::TickMSecs()
{
    return static_cast<uint32_t>(Milliseconds());
}

void OrvLogContext::SetClock(std::function<int64_t()> milliseconds)
{
    State().clock = std::move(milliseconds);
}

void OrvLogContext::Reset()
{
    State() = ContextState();
    ORVNXSysUtils_SetConsoleWarningCount(0);
}
