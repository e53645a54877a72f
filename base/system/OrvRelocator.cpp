#include "base/system/OrvRelocator.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvStatCache.h"

#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStrUtils.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"

#include <unistd.h>

#include <cstdio>
#include <list>

OrvRelocator::OrvRelocator(const Settings& settings)
    : mActive(0), mRewrite(settings.rewrite), mRunWritten(settings.runWritten)
{
    const std::string& mode = settings.mode;
    const std::string& parentOption = settings.parentDir;
    if (mode.empty() || OrvStrMatchNoCase(mode, "No"))
        return;
    std::string input = settings.inFile;
    if (!OrvFileTools::FileExists(input))
        return;
    if (!OrvFileTools::IsDirectory(input))
    {
        std::string dir = OrvFileTools::GetDirPath(input);
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
            dir.pop_back();
        input = dir;
    }
    else
    {
        while (input.size() > 1 && (input.back() == '/' || input.back() == '\\'))
            input.pop_back();
    }
    mInputDir = input;

    if (OrvFolderTools::IsLocalPath(mInputDir))
    {
        OrvHooks::Print("OrvRelocator: input directory >" + mInputDir +
                        "< appears to be 'local', no need for relocation");
        if (OrvStrMatchNoCase(mode, "Smart"))
            return;
    }

    std::string temp;
    OrvSystemTools::GetOSTempFolder(temp);
    std::string parent = temp;
    if (!parentOption.empty())
    {
        if (OrvFolderTools::IsDir(parentOption))
            parent = parentOption;
        else
            OrvHooks::PrintSevereWarning("Option WorkLocallyIn = >" + parentOption +
                                             "< does not point to a valid directory ",
                                         "Fall back to work in >" + temp + "<");
    }
    if (!OrvFolderTools::IsDir(parent))
    {
        OrvHooks::PrintSevereWarning("Cannot work locally in >" + parentOption + "<",
                                     "Consider to set the option 'WorkLocallyIn' to a valid directory");
        return;
    }
    auto workDir = std::make_unique<OrvTmpDir>("tmpWorkDir", parent, 1);
    // The local copy is the run's own, wherever it lies: named in the run's
    // record before it is made, so that the next run in the input directory
    // removes what a killed run left there, and removed by a signal that
    // ends the run. Made inside the run's temporary folder, that folder is
    // named too.
    const std::string runTemp = OrvRunTempFolder::Get();
    if (!runTemp.empty() && OrvFilePort::SameFile(parent, runTemp))
        OrvStagedPlacement::RecordOwn(runTemp);
    if (workDir->Create([](const std::string& path) { OrvStagedPlacement::RecordOwn(path); }) != 0)
    {
        OrvHooks::Output("Cannot create temporary working directory, proceed without relocation", workDir->GetPath(),
                         ORV_OUT_WARNING);
        return;
    }
    mWorkDir = std::move(workDir);
    const std::string work = mWorkDir->GetPath();
    OrvRunTempFolder::AddOwnFolder(work, true);
    if (mRewrite)
        mRewrite(mInputDir, work);
    OrvHooks::Print("Start    to copy all files from the original directory to the local working directory (NO "
                    "sub folders)");
    OrvHooks::Print("From : " + mInputDir);
    OrvHooks::Print("To   : " + work);
    OrvFolderTools::CopyDirRec(mInputDir, work, "", 0, "*", 0, 1);
    for (const std::string& log : OrvFolderTools::ScanDir(work, "*.log", 1, 0, nullptr))
        OrvFileTools::RemoveFile(log);
    for (const std::string& copy : OrvFolderTools::ScanDir(work, "*", 1, 1, nullptr))
    {
        mCopies[copy] = OrvPlacementRecord::IdOf(work + OrvSystemTools::PathDelimStr() + copy);
        mOriginals[copy] = OrvPlacementRecord::IdOf(mInputDir + OrvSystemTools::PathDelimStr() + copy);
    }
    mActive = 1;
}

std::string OrvRelocator::Deactivate()
{
    mActive = 0;
    const std::string work = mWorkDir->GetPath();
    if (mRewrite)
        mRewrite(work, mInputDir);
    return work;
}

void OrvRelocator::Finish()
{
    if (!mActive)
        return;
    const std::string work = Deactivate();
    OrvHooks::Print("Start    to copy all files from the local working directory to the original directory");
    OrvHooks::Print("From : " + work);
    OrvHooks::Print("To   : " + mInputDir);
    bool complete = false;
    try
    {
        // A copy the work did not touch is no result: the file it came from
        // may have changed since (a console file being written, say). A copy
        // the work deleted or renamed is a file the work deleted: it goes
        // from the input directory with the results coming in, as one
        // process would have deleted it, unless it changed meanwhile.
        const std::string delim = OrvSystemTools::PathDelimStr();
        std::vector<std::string> deleted;
        for (const auto& [name, id] : mCopies)
        {
            const OrvPlacementRecord::FileId now = OrvPlacementRecord::IdOf(work + delim + name);
            if (id == now)
                OrvSystemCall::Unlink((work + delim + name).c_str());
            else if (now == OrvPlacementRecord::FileId{})
            {
                const std::string original = mInputDir + delim + name;
                if (OrvPlacementRecord::IdOf(original) == mOriginals[name])
                    deleted.push_back(original);
                else if (OrvFileTools::FileExists(original) != 0)
                    OrvHooks::Output("Kept >" + original + "<, which the local work deleted: it changed meanwhile", "",
                                     ORV_OUT_WARNING);
            }
        }
        OrvStatCache::Forget();
        // Results in sub-folders come home too: the working directory is removed afterwards.
        OrvStagedPlacement placement(true);
        placement.AddTree(work, mInputDir, {}, {}, true);
        for (const std::string& original : deleted)
            placement.AddObsolete(original);
        placement.MarkRunWritten(mRunWritten);
        placement.Run("the results of the local work");
        complete = true;
    }
    catch (const OrvError&)
    {
        // Reported by the abort already; the working directory keeps what did not come back.
    }
    if (!complete && !OrvFolderTools::ScanDir(work, "*", 0, 0, nullptr).empty())
    {
        // What is still there may be the only copy of a result: it is moved
        // out of the way of the temporary directory's clean-up and kept.
        std::string kept = work + "_kept";
        if (OrvSystemCall::Rename(work.c_str(), kept.c_str()) != 0)
            kept = work;
        // The working directory's files moved: no kept answer may name them.
        OrvStatCache::Forget();
        OrvHooks::PrintSevereWarning("OrvRelocator - not every result came back to >" + mInputDir + "<",
                                     "The files stay in >" + kept + "<");
        OrvRunTempFolder::ForgetOwnFolder(work);
        if (kept == work)
        {
            OrvStagedPlacement::RecordKept(work);
            // The last resort: the handle is given up so that nothing removes the files.
            static_cast<void>(mWorkDir.release());
            return;
        }
    }
    OrvRunTempFolder::ForgetOwnFolder(work);
    mWorkDir.reset();
    OrvStatCache::Forget();
}

void OrvRelocator::Discard()
{
    if (!mActive)
        return;
    Deactivate();
    // The working directory's files go with it: no kept answer may name them.
    OrvRunTempFolder::ForgetOwnFolder(mWorkDir->GetPath());
    mWorkDir.reset();
    OrvStatCache::Forget();
}

OrvRelocator::~OrvRelocator()
{
    try
    {
        Finish();
    }
    catch (...)
    {
        // Nothing may leave a destructor; Finish reports its own failures.
    }
}

std::string OrvRelocator::GetDirectory() const
{
    return mWorkDir ? mWorkDir->GetPath() : "<UNSET WORK DIR>";
}
