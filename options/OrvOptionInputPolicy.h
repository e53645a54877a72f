#pragma once

#include <string>

// Which options data from input files may set. Input files (a QLN file's
// j0Note entity, option hooks in product labels) are not trusted to choose
// programs, tool arguments, test switches or where the program writes.
class OrvOptionInputPolicy
{
public:
    enum Kind
    {
        FREE = 0,      // any value
        PROGRAM = 1,   // names a program, library or command to run
        TOOL_ARGS = 2, // command-line options of a tool
        TEST_SWITCH = 3,
        WRITTEN_PATH = 4,  // a file or folder the program writes or deletes
        DELETION_RULE = 5, // which files the run deletes
        RUN_SWITCH = 6     // what the run does at all: direction, input, output, where it stops
    };

    // The kind of an option; the name as in the table, without the "Quorel"
    // prefix, or in other case.
    static Kind GetKind(const std::string& name);

    // Whether input data may give the option this value: free options always;
    // written paths only inside the working directory, judged as they are
    // given and as a reader of an option word takes them (variables expanded,
    // quotes trimmed, again for each sub-process level); the others never.
    static bool Allows(const std::string& name, const std::string& value, const std::string& workingDir);

    // Allows() with the run's working directory; a refusal writes a severe
    // warning that names the option. Callers skip the setting when it returns false.
    static bool CheckFromInput(const std::string& name, const std::string& value, const std::string& source);
};
