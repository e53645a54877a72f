#pragma once

#include <functional>
#include <string>
#include <vector>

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
    // Until Remove(): a run ended by SIGTERM, SIGINT or SIGHUP ends the child
    // it waits for, removes its own folders (below), this folder and the
    // files it made for itself (OrvRunMadeFiles) first (unless keepFiles),
    // says so (OrvSignalNote), and then ends by that signal as before. A
    // signal the run was started to ignore stays ignored.
    static void RemoveOnSignals(bool keepFiles = false);

    // Folders the run makes for itself among the user's files (the work
    // folders of pieces, the folder their results are gathered in, the folder
    // of the children's files): registered while they exist, they go with the
    // run however it ends. Paths are taken as absolute.
    // With recorded, the folder is named in the run's record too
    // (OrvStagedPlacement::RecordOwn): the next run removes it after a kill.
    // Registered before it is made, it goes while it is this user's; with
    // identityOf, before that folder is renamed into path, while it is that
    // folder; otherwise while it is the folder that was there at the call.
    static void AddOwnFolder(const std::string& path, bool recorded = false,
                             const std::string& identityOf = std::string());
    // For a folder maker's call before it makes path: registered and named
    // in the record, so that whatever comes after the folder is made (a
    // signal, a kill), it goes.
    static void BeforeMaking(const std::string& path);
    // The folder is gone or kept on purpose: the run no longer removes it.
    static void ForgetOwnFolder(const std::string& path);
    // A file the run makes for itself (a temporary file of its working
    // folder), in the same slots: a signal that ends the run removes it.
    static void AddOwnFile(const std::string& path);
    static void ForgetOwnFile(const std::string& path);
    // Removes the registered folders that are still there, with their
    // contents (links are removed, never followed).
    static void RemoveOwnFolders();
    // Removes path with all it holds the same way; true when it is gone.
    static bool RemoveTree(const std::string& path);
    // Removes the folders of this user in folder whose names isWorkFolder
    // takes for work folders a run makes for itself: those a run that was
    // killed left behind, which the next run that holds the folder is the
    // first to know belong to nobody. Returns the names removed.
    static std::vector<std::string> RemoveEndedRunsFolders(const std::string& folder,
                                                           const std::function<bool(const std::string&)>& isWorkFolder);
    // The same for plain files of this user whose names isRunFile takes for
    // files a run makes for itself.
    static std::vector<std::string> RemoveEndedRunsFiles(const std::string& folder,
                                                         const std::function<bool(const std::string&)>& isRunFile);
    // The child the run waits for (0: none): a signal that ends the run ends
    // the child's process group first, so that nothing goes on writing into
    // the folders that are removed.
    static void SetWaitedChild(int pid);

private:
    friend class OrvSystemTestState;
    // No own folder, no waited child: the state at program start.
    static void ForgetAll();
};
