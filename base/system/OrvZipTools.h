#pragma once

#include "base/system/OrvClassTrace.h"
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Zip archives through the external Info-ZIP style tools `zip` and `unzip`.
class OrvZipTools
{
public:
    OrvZipTools() = delete;

    using ContentsMap = std::map<std::string, std::string>;

    // Both forms put the archive in place the way a save puts a part: it is
    // packed whole beside its place and replaces an archive there only once
    // complete, so a failure leaves the old archive as it was.
    static int Zip(const std::string& archive, const std::string& sourceDir);
    static int Zip(const std::string& archive, const ContentsMap& files);
    // The directory form, without its warning on an archive that is there
    // (the caller says what it replaces): packs sourceDir, adds the entry of
    // its folder folderEntry (none when empty) and only then puts the archive
    // in place. A replaced archive keeps its
    // mode and group; a new one takes those of modeOf when that file exists.
    static int ZipInPlace(const std::string& archive, const std::string& sourceDir, const std::string& folderEntry,
                          const std::string& modeOf);
    // An archive packed whole, and put on disk, in a folder of its own beside
    // its place ("tmp_zip_<name>_XXXXXX"), waiting to go in with the files
    // of a placement: the folder goes with this object, and with the run
    // however it ends (the next run removes it after a kill).
    class PackedArchive
    {
    public:
        explicit PackedArchive(std::string folder, std::string file);
        ~PackedArchive();
        PackedArchive(const PackedArchive&) = delete;
        PackedArchive& operator=(const PackedArchive&) = delete;
        const std::string& Path() const { return mFile; }

    private:
        std::string mFolder;
        std::string mFile;
    };
    // Packs sourceDir for the archive's place as ZipInPlace does, without
    // putting it in; null when the run's abort returned.
    static std::unique_ptr<PackedArchive> Pack(const std::string& archive, const std::string& sourceDir,
                                               const std::string& folderEntry);
    // Adds the entry of the folder `folder` of `sourceDir` itself (not what it
    // holds) to an existing archive: the default packing options leave folder
    // entries out, and some readers look for an archive's folder by its entry.
    static int AddFolderEntry(const std::string& archive, const std::string& sourceDir, const std::string& folder);
    // Extracts with the tool QuorelUnzipTool names; with none set it extracts
    // nothing and answers 1.
    static int Unzip(const std::string& archive, const std::string& targetDir, const ContentsMap* entries);
    // Lists with QuorelUnzipTool, or /usr/bin/unzip when it is not set.
    static int Read(const std::string& archive, ContentsMap& contents);
    static int ParseZipContents(const std::string& listingFile, ContentsMap& contents);
    // The entries of an "unzip -l" listing text with their sizes; a first-level
    // directory entry is added for every file one level down.
    static int ParseZipListing(const std::string& listing, ContentsMap& contents);
    // The names of an archive's entries as stored, and whether any entry is a
    // symbolic link; 1 when the archive cannot be listed. Lists with the tool
    // Read lists with.
    static int ListEntries(const std::string& archive, std::vector<std::string>& names, bool& hasLinks);
    // Why an entry name may not be extracted below the folder `top`: empty when
    // it lies inside "top/" (or is that folder's own entry), else the reason.
    static std::string CheckEntryBelow(const std::string& entry, const std::string& top);

    // An entry name that would leave the target folder (absolute, or with "..").
    static bool IsUnsafeEntry(const std::string& entry);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        OrvClassTrace trace{"OrvZipTools"};
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
};
