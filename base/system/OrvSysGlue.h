#pragma once

#include <string>

// The one road from the system services to the driver's typed output and to the
// option list, so that the classes of this folder share one set of call conventions.
namespace OrvSysGlue
{

enum Type
{
    SEVERE = 1,
    WARNING = 2,
    INFO = 3,
    DEBUG = 4,
    MINOR = 21
};

void Line(int type, const std::string& text, const std::string& detail = "", int target = 1, int force = 0);
void Debug(const std::string& context, const std::string& text);
void LogFileLine(const std::string& text);
void TraceLine(const std::string& text);
// Both return only when a continue switch lets the run go on.
void Abort(const std::string& text);
void AbortWithCode(int code, const std::string& text);
std::string InternalError(const char* function, int line, const char* file, const std::string& detail);

// Options, read by name from the global option list.
bool OptionIsSet(const std::string& name);
std::string OptionString(const std::string& name);
int OptionInt(const std::string& name, int fallback);
bool OptionBool(const std::string& name);

// The driver's working directory without a trailing delimiter; empty while unset.
std::string WorkingDir();

} // namespace OrvSysGlue
