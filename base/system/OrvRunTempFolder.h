#pragma once

#include <string>

// The temporary folder of one run: made under the system's temporary folder
// with a name nobody can guess, used for every temporary file of the run and
// of what it starts (it becomes TMPDIR), and removed with its contents at the
// end. The clean-up of a run thereby deletes only inside its own folder,
// never what other runs keep in the shared one.
class OrvRunTempFolder
{
public:
    // Makes the folder (once) and points TMPDIR to it; false when it cannot be made.
    static bool Create();
    // The run's folder, empty before Create().
    static std::string Get();
    // The temporary folder shared with other processes that the run started with.
    static std::string SharedFolder();
    // Removes the folder with its contents and gives TMPDIR back its old value.
    static void Remove();
    // Until Remove(): a run ended by SIGTERM, SIGINT or SIGHUP removes the
    // folder and the files it made for itself (OrvRunMadeFiles) first and
    // then ends by that signal as before. A signal the run was started to
    // ignore stays ignored.
    static void RemoveOnSignals();
};
