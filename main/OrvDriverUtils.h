#pragma once

// The driver utilities that need the whole program below them: the
// environment dump with its NX facts, the whole-structure metadata update
// and the JT wrapper creation for a directory.
class OrvDriverUtils
{
public:
    OrvDriverUtils() = delete;

    // The environment and run-time facts into the log; every environment
    // variable only when forced, by "QUOREL_DUMP_ENV" or by one of its test
    // switches. Secret-looking values are masked.
    static void DumpEnvironment(int skipRunTimeFacts, int withNX, int forceFull);
    // The whole work of a metadata-only run: loads the structure, writes
    // metadata onto every loaded part and saves them. The two flags have no
    // influence.
    static void UpdateAllMetaAndMasterData(int, int);
    // The whole work of a JT wrapper-only run: every JT file of the input's
    // directory becomes a JT wrapper part, assemblies with a direct JT child
    // are saved again, and the JT files go at the end of the run.
    static void WrapperizeAll();
};
