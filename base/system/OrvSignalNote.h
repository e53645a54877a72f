#pragma once

#include <string>

// What a run ended by a signal says before it goes: which signal, and the
// files its saves wrote that are still there (the list a failed run writes,
// by name, new or updated), or that it saved none; on the console and in the
// log file.
// Written from the signal handler, so only async-signal-safe calls and
// texts kept ready in fixed buffers.
class OrvSignalNote
{
public:
    OrvSignalNote() = delete;

    // The descriptor of the run's log file, -1 while it has none.
    static void SetLogFile(int fd);
    // The program's name as the run's lines give it ("HalvexNX", ...).
    static void SetProductName(const std::string& name);
    // What the run's console lines begin with (a piece's label), or empty;
    // the log file's lines have none.
    static void SetConsolePrefix(const std::string& prefix);
    // A piece that works on copies in a work folder its parent drops: none
    // of its saves is a file of the user's, so it names none.
    static void SetSavesAreCopies(bool copies);
    // Writes the note for the signal; called from the handler only.
    static void Write(int signalNumber);
};
