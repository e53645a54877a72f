#pragma once

#include <list>
#include <map>
#include <string>

// Zip archives through the external Info-ZIP style tools `zip` and `unzip`.
class OrvZipTools
{
public:
    OrvZipTools() = delete;

    using ContentsMap = std::map<std::string, std::string>;

    static int Zip(const std::string& archive, const std::string& sourceDir);
    static int Zip(const std::string& archive, const ContentsMap& files);
    static int Unzip(const std::string& archive, const std::string& targetDir, const ContentsMap* entries);
    static int Read(const std::string& archive, ContentsMap& contents);
    static int ParseZipContents(const std::string& listingFile, ContentsMap& contents);

    // An entry name that would leave the target folder (absolute, or with "..").
    static bool IsUnsafeEntry(const std::string& entry);

    static void ResetForTests();
};
