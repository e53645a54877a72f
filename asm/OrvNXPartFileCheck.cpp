/*
 * Judges a file by its suffix and, on request, its existence, without looking at its content here.
 */
#include "asm/OrvNXPartFileCheck.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"

int OrvNXPartFileCheck::CanBeOpened(const std::string& path, int mustExist)
{
    if (path.empty())
        return 0;
    std::string fullPath = path;
    // The two texts are joined as they are, so the input directory must come with its closing
    // separator.
    if (path.find('/') == std::string::npos)
        fullPath = OrvFolderTools::GetInFileDir() + path;
    if (mustExist != 0 && OrvFileTools::FileExists(fullPath) == 0)
    {
        OrvQuorel::Output(">" + path + "< does not exist");
        return 0;
    }
    const std::string suffix = OrvFileTools::GetExtension(path);
    return suffix == "prt" || suffix == "jt" || suffix == "sim" ? 1 : 0;
}
