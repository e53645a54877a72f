/*
 * Produces a mirrored copy of a JT file with an external program and cleans geometric attributes
 * on mirrored parts. Process drives one run on a local object: options, program, input, output,
 * matrix, Run, Finalize. The options come first because a switched-off tool turns the later
 * setters into no-ops, and the matrix has to be set before Run, which refuses an empty one. Run
 * records the outcome in mStatus, and Finalize and Process read it from there. The name tag given
 * to the copy is also what EraseGeoAttrs looks for in a part name before it changes anything.
 */
#include "nxtools/OrvJtMirrorMaker.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtToolRunner.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{

// Used both to build the name of the copy and to recognise a mirrored part, so a change here
// affects the two sides together.
const char* const kMirroredTag = "_TZR_MIRRORED";
const char* const kUnknownValue = "[UNKNOWN - THIS IS A MIRRORED OCCURRENCE]";

} // namespace

OrvJtMirrorMaker::OrvJtMirrorMaker() : OrvJtTool("OrvJtMirrorMaker", "OmitTildificationForJtMirrorMaker") {}

// Expects a path whose folder exists; the file itself need not. Does nothing once the tool is
// switched off.
void OrvJtMirrorMaker::SetOutFile(const std::string& path)
{
    if (mActive == 0)
        return;
    const std::string directory = OrvJtToolRunner::FolderOf(path);
    const std::string name = OrvFileTools::GetFileName(path);
    if (OrvFileTools::FileExists(directory) == 0)
        OrvQuorel::Abort(Missing("SetOutFile", directory));
    // Only the folder goes through the mShortPath setting. The full path is then normalised with
    // 0, so the file name of the copy keeps its long form.
    mOutFile = OrvSystemTools::GetUniquePath(
        OrvJtToolRunner::Join(OrvSystemTools::GetUniquePath(directory, mShortPath), name), 0);
    // Run takes the presence of this file as proof of success, so a copy left by an earlier run
    // has to go first or it could pass for a fresh result.
    if (OrvFileTools::FileExists(mOutFile) != 0)
    {
        OrvQuorel::Print("OrvJtMirrorMaker::SetOutFile - >" + mOutFile + "< does exist, removing it...");
        OrvFileTools::RemoveFile(mOutFile);
    }
}

int OrvJtMirrorMaker::Setup()
{
    return 0;
}

// Returns 0 on success and also when the tool is off, 1 on failure. Needs the program, both paths
// and a matrix to be set before.
int OrvJtMirrorMaker::Run()
{
    if (mActive == 0)
        return 0;
    if (mMirrorMatrix.empty())
    {
        OrvQuorel::Abort(OrvStringTools::InternalError("OrvJtMirrorMaker::Run", __LINE__, __FILE__, "empty matrix"));
        return 1;
    }
    // The line in the log is the program's command line; the program itself
    // gets each path as one argument.
    const std::string command = mExecutable + " " + mOptions + " \"" + mMirrorMatrix + "\" " + mInFile + " " + mOutFile;
    std::vector<std::string> argv = {mExecutable};
    for (const std::string& word : OrvJtToolRunner::SplitOptions(mOptions))
        argv.push_back(word);
    // The matrix stays one argument although it holds sixteen numbers with blanks between them;
    // the quotes around it exist only in the logged command.
    argv.push_back(mMirrorMatrix);
    argv.push_back(OrvJtToolRunner::PathArgument(mInFile));
    argv.push_back(OrvJtToolRunner::PathArgument(mOutFile));
    if (!RunProgram(argv, command, OrvOptId::JtMirrorMakerTimeoutInSeconds, true))
    {
        mStatus = ORV_JTMM_STATUS_FAILURE;
        return 1;
    }
    // A zero exit code alone is not enough: the status goes back to failure when the program ended
    // well but left no output file.
    mStatus = ORV_JTMM_STATUS_SUCCESS;
    if (OrvFileTools::FileExists(mOutFile) == 0)
    {
        OrvQuorel::PrintSevereWarning(Missing("Run", mOutFile));
        mStatus = ORV_JTMM_STATUS_FAILURE;
        return 1;
    }
    return 0;
}

// Reports the result by mStatus, so it belongs after Run. The return value is 0 either way; a
// failed mirror shows only in the log and in GetStatus.
int OrvJtMirrorMaker::Finalize()
{
    if (mActive == 0)
        return 0;
    const std::string inName = OrvFileTools::GetFileName(mInFile);
    const std::string outName = OrvFileTools::GetFileName(mOutFile);
    if (mStatus == ORV_JTMM_STATUS_FAILURE)
    {
        OrvQuorel::PrintSevereWarning("Failed to mirror >" + inName + "<");
    }
    else
    {
        OrvQuorel::Print("File size of original " + OrvStringTools::FillUp(">" + inName + "<", 32, false, ' ') +
                             " changed from " + OrvFileTools::GetFileSizeStr(mInFile),
                         "to   size of mirrored " + OrvStringTools::FillUp(">" + outName + "<", 32, false, ' ') +
                             " of           " + OrvFileTools::GetFileSizeStr(mOutFile) + " (Bytes)");
    }
    // Checked after success and failure alike, because the external program was given the path of
    // the original and must not have removed it.
    if (OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::Abort("Severe error in OrvJtMirrorMaker::Finalize, >" + mInFile + "< has gone with the wind");
    return 0;
}

// Mirrors at the XY plane by negating z: the point (1, 2, 3) becomes (1, 2, -3).
void OrvJtMirrorMaker::SetMirrorXY()
{
    mMirrorMatrix = " 1.0 0.0 0.0 0.0  0.0  1.0 0.0 0.0  0.0 0.0 -1.0 0.0  0.0 0.0 0.0 1.0";
}

// Mirrors at the YZ plane by negating x: (1, 2, 3) becomes (-1, 2, 3).
void OrvJtMirrorMaker::SetMirrorYZ()
{
    mMirrorMatrix = "-1.0 0.0 0.0 0.0  0.0  1.0 0.0 0.0  0.0 0.0  1.0 0.0  0.0 0.0 0.0 1.0";
}

// Mirrors at the ZX plane by negating y: (1, 2, 3) becomes (1, -2, 3).
void OrvJtMirrorMaker::SetMirrorZX()
{
    mMirrorMatrix = " 1.0 0.0 0.0 0.0  0.0 -1.0 0.0 0.0  0.0 0.0  1.0 0.0  0.0 0.0 0.0 1.0";
}

void OrvJtMirrorMaker::SetDefaultMirror()
{
    mMirrorMatrix = GetDefaultMirrorMatrixAsStr();
}

std::string OrvJtMirrorMaker::Process(const std::string& path)
{
    OrvJtMirrorMaker maker;
    maker.SetOptions(OrvOpt::QuorelJtMirrorMakerOptions());
    // This has to come before SetExecutable: a tool that is off leaves no output path to return,
    // and its start line must not appear in the log.
    if (maker.IsActive() == 0)
        return "";
    const std::string name = OrvFileTools::GetFileName(path);
    const std::string message = "mirror the JT file >" + name + "<";
    OrvQuorel::Print("Start    to " + message);
    maker.SetExecutable(OrvJtToolRunner::ProgramRelativePath(OrvOpt::QuorelJtMirrorMakerRelPath()));
    maker.SetInFile(path);
    maker.SetOutFile(OrvJtToolRunner::SiblingPath(path, GetDefaultMirrorName(name)));
    maker.Setup();
    maker.SetDefaultMirror();
    maker.Run();
    maker.Finalize();
    OrvQuorel::Print("Finished to " + message);
    // A failed run may leave no file, or a partial one: callers take the
    // path as the mirrored copy.
    return maker.GetStatus() == ORV_JTMM_STATUS_FAILURE ? std::string() : maker.GetOutFile();
}

// For the base name "bolt" the result is "bolt_TZR_MIRRORED.jt". It is a bare name; Process puts
// it into the folder of the original.
std::string OrvJtMirrorMaker::GetDefaultMirrorName(const std::string& path)
{
    return OrvFileTools::GetBaseName(path) + kMirroredTag + ".jt";
}

ORVNXTransform OrvJtMirrorMaker::GetDefaultMirrorMatrix()
{
    // The mirror at the XY plane: z negated. It is its own inverse.
    ORVNXTransform mirror;
    mirror.Set(2, 2, -1.0);
    return mirror;
}

std::string OrvJtMirrorMaker::GetDefaultMirrorMatrixAsStr()
{
    char buffer[512] = "";
    GetDefaultMirrorMatrix().GetAsStringC(buffer, sizeof buffer);
    return buffer;
}

// Attributes whose values depend on the side of the geometry. A mirror at the XY plane negates the
// z of the centre of gravity and the products of inertia xz and yz, for example.
std::map<std::string, string_match_type> OrvJtMirrorMaker::GetGeoAttrs()
{
    return {
        {"center of gravity", PARTIAL_MATCH},
        {"moment of inertia", PARTIAL_MATCH},
        {"j0CentreOfGravity", PARTIAL_MATCH},
        {"j0Ixx", FULL_MATCH},
        {"j0Ixy", FULL_MATCH},
        {"j0Ixz", FULL_MATCH},
        {"j0Iyy", FULL_MATCH},
        {"j0Iyz", FULL_MATCH},
        {"j0Izz", FULL_MATCH},
    };
}

void OrvJtMirrorMaker::EraseGeoAttrs(ORVNXPart* part, const std::map<std::string, string_match_type>& attributes)
{
    if (part == nullptr)
        return;
    const std::string name = part->CharacteristicName();
    // Two conditions guard the attributes: the part must be a JT wrapper and its name must carry
    // the mirror tag. Other parts are left untouched.
    if (part->IsJTWrapper() == ORV_JT_WRAPPER_TYPE_NONE || !OrvStringTools::Contains(name, kMirroredTag))
        return;
    const std::string message = "to erase potentially wrong geometric meta datas from mirror part >" + name + "<";
    OrvQuorel::Print("Start    " + message);
    for (const auto& [attribute, type] : part->GetAttributeNames())
    {
        (void)type;
        if (OrvStringTools::ListContains(attributes, attribute) == 0)
            continue;
        OrvPropertyLockInfo lock;
        OrvNXPDMTools::GetAttrLockInfo(lock, attribute);
        // The attribute is unlocked just for the write and locked again after it, whether or not
        // the write succeeded.
        part->SetAttributeLock(attribute.c_str(), ORV_ATTR_LOCK_VAL_UNLOCKED);
        if (part->SetAttributeFromStringWCatC(attribute.c_str(), kUnknownValue, lock.category.c_str(), 0,
                                              ORV_ATTR_TYPE_STRING) != 0)
        {
            OrvQuorel::Output("Failed to set attribute >" + attribute + "< on >" + name + "<", "", ORV_OUT_WARNING);
        }
        part->SetAttributeLock(attribute.c_str(), ORV_ATTR_LOCK_VAL_LOCKED);
        OrvQuorel::Print("Unset >" + attribute + "<");
        if (OrvSystemTools::TestSwitchIsSetTo("OrvJtMirrorMaker::EraseGeoAttrs") != 0)
            part->DumpAttributes(0);
    }
    OrvQuorel::Print("Finished " + message);
}
