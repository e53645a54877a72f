#pragma once

#include <string>

// Keyword comparison: letters without regard to case, and a blank or an
// underscore on either side stands for any one character, so STEP_AP214,
// step ap214 and STEP-AP214 name the same keyword. Texts of different length
// never match. Returns 1 or 0.
int OrvStrMatchNoCase(const char* text, const char* keyword);
int OrvStrMatchNoCase(const std::string& text, const char* keyword);
int OrvStrMatchNoCase(const std::string& text, const std::string& keyword);

// Cuts the trailing blanks (' ' only) of a C string in place.
char* OrvStrTrimRight(char* text);

// Called at the program's error points, a place for a debugger break.
void OrvDebugStop();
