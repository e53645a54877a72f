/*
 * Forwards messages, aborts and option lookups to the driver's output, the file log and the option
 * list. The option readers share one lookup that yields null for an unknown name, and each turns
 * that into a harmless default.
 */
#include "base/system/OrvSysGlue.h"

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionS.h"

namespace OrvSysGlue
{

// ConsoleOutput takes the detail before the type, unlike this function.
void Line(int type, const std::string& text, const std::string& detail, int target, int force)
{
    OrvQuorel::ConsoleOutput(text, detail, type, target, 0, force, 0);
}

void Debug(const std::string& context, const std::string& text)
{
    OrvQuorel::DebugOutput(context, text);
}

// The text is dropped while no file log exists; TraceLine does the same.
void LogFileLine(const std::string& text)
{
    if (smpFileLog)
        *smpFileLog << OrvLogAlways << text << "\n";
}

void TraceLine(const std::string& text)
{
    if (smpFileLog)
        *smpFileLog << OrvLogTrace << text << "\n";
}

void Abort(const std::string& text)
{
    OrvQuorel::Abort(text, 1);
}
void AbortWithCode(int code, const std::string& text)
{
    OrvQuorel::AbortWithCode(code, text, 1);
}

// Only builds the text and reports nothing itself. The file is cut after its last slash, so
// "src/base/a.cpp" gives "a.cpp"; a null file gives an empty name.
std::string InternalError(const char* function, int line, const char* file, const std::string& detail)
{
    std::string name = file ? file : "";
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return OrvStringTools::InternalError(function, line, name, detail);
}

namespace
{
// The option of that name, or null while no option list is installed (unit
// tests of other folders run without one).
OrvOption* Find(const std::string& name)
{
    OrvOptionListItf* list = OrvOptionList::Peek();
    if (!list || !list->HasOption(name))
        return nullptr;
    return list->GetOption(name);
}
} // namespace

bool OptionIsSet(const std::string& name)
{
    const OrvOption* option = Find(name);
    return option && option->IsSet();
}

// A string option gives its string value, an option of another type its general GetValue text, and
// a missing one an empty string.
std::string OptionString(const std::string& name)
{
    const OrvOption* option = Find(name);
    if (const auto* s = dynamic_cast<const OrvOptionS*>(option))
        return s->GetStringValue();
    return option ? option->GetValue() : std::string();
}

// The fallback covers a missing option and one that is not an integer option. An integer option
// that was never set still answers with its own GetIntValue.
int OptionInt(const std::string& name, int fallback)
{
    const auto* option = dynamic_cast<const OrvOptionI*>(Find(name));
    return option ? option->GetIntValue() : fallback;
}

bool OptionBool(const std::string& name)
{
    const auto* option = dynamic_cast<const OrvOptionB*>(Find(name));
    return option && option->GetBoolValue();
}

std::string WorkingDir()
{
    return OrvQuorel::GetWorkingDir(0);
}

} // namespace OrvSysGlue
