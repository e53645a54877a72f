#pragma once

#include <map>
#include <string>

// What kind of file to create and what it holds.
struct ORV_FILE_CHARACTERISTICS
{
    int category = 0; // 2: a text file, the only kind there is
    int subcategory = 0;
    std::string description = "<no description>";
    std::string textContents;
    void* reference = nullptr; // carried along, not read

    void Dump(int indent) const;
};

// Creates the auxiliary files of a run, remembers them and packs them into one archive.
class OrvFileFactory
{
public:
    static OrvFileFactory* GetInstance();

    int CreateFile(const std::string& path, ORV_FILE_CHARACTERISTICS characteristics);
    void ZipCreatedFiles(ORV_FILE_CHARACTERISTICS* filter, const std::string& archiveName);
    void Dump(int indent) const;

    const std::map<std::string, ORV_FILE_CHARACTERISTICS>& GetRegistry() const { return mFiles; }

protected:
    static OrvFileFactory* m_pInstance;

private:
    friend class OrvSystemTestState;
    OrvFileFactory() = default;
    ~OrvFileFactory() = default;
    OrvFileFactory(const OrvFileFactory&) = delete;
    OrvFileFactory& operator=(const OrvFileFactory&) = delete;

    std::map<std::string, ORV_FILE_CHARACTERISTICS> mFiles;
};
