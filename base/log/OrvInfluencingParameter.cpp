/*
 * Estimates the duration of a task from the files it has to handle. Paths are collected one by one
 * or from a directory, NormalizedSize turns the list into a number of units according to the
 * category, and ComputeEstimateSecs multiplies that by the factor. Nothing is cached: each
 * estimate goes through the items again, so items and factor must be set before it is requested.
 */
#include "base/log/OrvInfluencingParameter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>

#include "base/log/OrvLogContext.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"

namespace
{
namespace fs = std::filesystem;

// Gives the text after the last dot, so "b.tar.gz" yields "gz". Keys of an extension map must
// therefore be written without the dot, and their case counts.
std::string Extension(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The separator stays in the result: "a/b.prt" gives "a/". A bare file name gives "." so that the
// current directory is scanned.
std::string DirectoryOf(const std::string& path)
{
    const std::size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string(".") : path.substr(0, pos + 1);
}

std::string Internal(int line, const std::string& reason)
{
    return OrvStringTools::InternalError("OrvInfluencingParameter::NormalizedSize", line, __FILE__, reason);
}
} // namespace

// The category stays 0 here, a value that NormalizedSize rejects; only the other constructor sets
// one.
OrvInfluencingParameter::OrvInfluencingParameter()
{
    Init();
}

OrvInfluencingParameter::OrvInfluencingParameter(const std::string& name, const std::string& description, int category,
                                                 int onlyExisting)
{
    // Init must come first: it clears the name and sets mOnlyExisting to 1, which would undo the
    // assignments below.
    Init();
    mName = name;
    mDescription = description;
    mCategory = category;
    mOnlyExisting = onlyExisting;
}

// Description and category keep their values. The two test switches are read only here, so a later
// change of a switch has no effect on an object until Init runs again.
void OrvInfluencingParameter::Init()
{
    mName.clear();
    mDebug =
        (OrvHooks::TestSwitchIsSetTo("OrvInfluencingParameter") || OrvHooks::TestSwitchIsSetTo("ORVQLNDEBUG")) ? 1 : 0;
    mOnlyExisting = 1;
    mFactor = 1.0;
    mItems.clear();
}

void OrvInfluencingParameter::Trace(const std::string& text)
{
    OrvQuorel::Print("[MEASURED TASK PARAM] " + text, "", 3, 1, 0, 0, 0);
}

void OrvInfluencingParameter::AddItem(const std::string& path)
{
    mItems.push_back(path);
}

// With mOnlyExisting at 0 the path is taken unchecked; otherwise a missing file is dropped without
// a message.
void OrvInfluencingParameter::AddExistingItem(const std::string& path)
{
    if (mOnlyExisting == 0 || (OrvFileTools::FileExists(path) != 0))
        mItems.push_back(path);
}

// For a file as input its whole directory is scanned, so its siblings count too; subdirectories
// are not entered. A null map accepts every regular file found, and of a given map only the keys
// matter.
void OrvInfluencingParameter::AddInfluencingDirItems(const std::string& input,
                                                     const std::map<std::string, int>* extensions)
{
    if (!(OrvFileTools::FileExists(input) != 0))
    {
        OrvQuorel::Output("OrvInfluencingParameter::AddInfluencingDirItems - input >" + input + "< does not exist", "",
                          2, 1, 0, 0, 0);
        return;
    }
    const std::string folder = (OrvFileTools::IsDirectory(input) != 0) ? input : DirectoryOf(input);
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code forms keep file system failures from throwing; an error ends the scan, and
    // the files found up to then are still used.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path().string());
    }
    // The order of a directory scan is unspecified; sorting makes the item list repeatable.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files)
        if (extensions == nullptr || extensions->count(Extension(path)) != 0)
            mItems.push_back(path);
}

// With the file size category, 250000000 bytes give 2.5; with the file count category, 250 items
// give 2.5 as well. An empty list gives 0 in both.
double OrvInfluencingParameter::NormalizedSize()
{
    // Summed in 64 bits: a few large files pass 4 GB.
    uint64_t total = 0;
    int count = 0;
    for (const std::string& item : mItems)
    {
        if (mCategory == ORV_INFLUPARAM_FILESIZE)
            total += OrvFileTools::GetFileSize(item);
        else if (mCategory == ORV_INFLUPARAM_FILECOUNT)
            ++count;
        else
        {
            OrvQuorel::Abort(Internal(__LINE__, "Category is NYI (II)"), 1);
            return 0.0;
        }
    }
    if (mDebug != 0)
    {
        if (mCategory == ORV_INFLUPARAM_FILECOUNT)
            Trace("fileCount  = >" + std::to_string(count) + "<");
        else if (mCategory == ORV_INFLUPARAM_FILESIZE)
            Trace("fileSize   = >" + std::to_string(total) + "<");
    }
    double normalised = 0.0;
    if (mCategory == ORV_INFLUPARAM_FILESIZE)
        normalised = total / 100000000.0;
    else if (mCategory == ORV_INFLUPARAM_FILECOUNT)
        normalised = count / 100.0;
    else
    {
        // Reached only with an empty list, since with at least one item the loop has already met
        // the unknown category.
        OrvQuorel::Abort(Internal(__LINE__, "Category is NYI (III)"), 1);
        return 0.0;
    }
    if (mDebug != 0)
        Trace("NormalizedSize = >" + std::string(OrvSystemTools::Ftoa(normalised, "%.7f")) + "<");
    return normalised;
}

// The product is truncated, not rounded: factor 30 and size 0.25 give 7.5 and so 7 seconds, and a
// small task can come out as 0.
int OrvInfluencingParameter::ComputeEstimateSecs()
{
    const double normalised = NormalizedSize();
    const int result = static_cast<int>(mFactor * normalised);
    if (mDebug != 0)
        Trace("Estimate(secs) = >" + std::string(OrvSystemTools::Ftoa(result, "%.7f")) +
              "<   = " + std::string(OrvSystemTools::Ftoa(mFactor, "%.7f")) + "*" +
              std::string(OrvSystemTools::Ftoa(normalised, "%.7f")));
    return result;
}

std::string OrvInfluencingParameter::GetEstimateString()
{
    return "[" + GetCategoryName(mCategory) + " : " + std::to_string(ComputeEstimateSecs()) + " secs]";
}

// Items are numbered from 1, and a negative indent counts as 0.
void OrvInfluencingParameter::Dump(int indent)
{
    const std::string prefix =
        std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ') + "[MEASURED TASK PARAM] ";
    auto line = [&](const std::string& text) { OrvQuorel::Print(prefix + text, "", 3, 1, 0, 0, 0); };
    line("name    = >" + mName + "<");
    line("desc    = >" + mDescription + "<");
    line("cat     = >" + GetCategoryName(mCategory) + "<");
    line("factor  = >" + std::string(OrvSystemTools::Ftoa(mFactor, "%.7f")) + "<");
    for (std::size_t i = 0; i < mItems.size(); ++i)
        line("item#" + std::to_string(i + 1) + " = >" + mItems[i] + "<");
}

std::string OrvInfluencingParameter::GetCategoryName(int category)
{
    switch (category)
    {
    case ORV_INFLUPARAM_FILESIZE: return "FILESIZE";
    case ORV_INFLUPARAM_FILECOUNT: return "FILECOUNT";
    default: return "<UNKNOWN II>";
    }
}
