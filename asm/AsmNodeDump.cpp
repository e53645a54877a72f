/*
 * Binds a node to its NX part and writes nodes and whole structures to the file log. A part is
 * looked up among the managed objects first, opened when that finds nothing, and then kept in the
 * node; the part types are derived from the node's kind or from the bound part. On the dump side
 * DumpTree walks the child links, calling DumpInfo for the node itself, and DumpInfo hands
 * sections such as entities, markers and attributes to smaller methods. They share one nesting
 * depth, which DumpTree raises and lowers and DumpIndent turns into leading blanks. Verbosity and
 * named switches decide which lines appear.
 */
#include "asm/AsmNode.h"

#include <set>
#include <string_view>

#include "asm/AsmLeafCGR.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmLink.h"
#include "asm/AsmMetaRouting.h"
#include "asm/AsmNodeDrawV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmNodeInternal.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "asm/OrvMetaAttribute.h"
#include "asm/OrvNXKinematics.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"

using namespace AsmNodeInternal;

namespace
{

// Nesting level of the running dump, shared by all nodes. DumpTree raises it once per level and
// lowers it by the same amount on the way out, so it is back at its old value when the outermost
// call ends.
int g_DumpDepth = 0;

} // namespace

// ---------------------------------------------------------------------------
// NX binding

int AsmNode::GetExpectedNXPartType()
{
    // The first match wins, so a node that passes several of these kind tests gets the result of
    // the earliest one. The order must stay in step with GetNXPartType, which repeats the same
    // mapping for nodes without a bound part.
    if (AsmStructUtils::NodeIsA(this, 21) != 0)
        return 2;
    if (AsmStructUtils::NodeIsA(this, 22) != 0)
        return 1;
    if (AsmStructUtils::NodeIsA(this, 23) != 0)
        return 4;
    if (AsmStructUtils::NodeIsA(this, 24) != 0 || AsmStructUtils::NodeIsA(this, 25) != 0)
        return 8;
    // 0 stands for no expectation and is handed on to ORVNXPart::Open by GetNXPart like any other
    // result.
    return 0;
}

namespace
{

ORVNXPart* FindManagedPart(const std::string& path)
{
    // The cast gives null both when the manager has nothing under this path and when the object
    // found is not an ORVNXPart, so callers have one case to handle.
    return dynamic_cast<ORVNXPart*>(ORVNXObjectManager::GetInstance().GetC(path.c_str(), ORV_NXOBJECT_CLASSID_NXPART));
}

} // namespace

// Decides by the file extension, and with checkExists also by the presence of the file. A missing
// file is logged and answered with 0 before the extension is looked at.
int AsmNode::CanBeOpened(const std::string& path, int checkExists)
{
    if (checkExists != 0)
    {
        std::string fullPath = path;
        // A bare name such as a.prt has no delimiter at all and is looked for in the working
        // directory. Both sub/a.prt and /a.prt contain one, the second at position 0, and are
        // tested as they stand.
        if (path.find_first_of("/\\", 1) == std::string::npos && path.find_first_of("/\\") != 0)
            fullPath = OrvSystemTools::GetUniquePath(OrvRunInputs::WorkingDir() + "/" + path, 0);
        if (OrvFileTools::FileExists(fullPath) == 0)
        {
            OrvQuorel::DebugOutput("OrvNXPDMTools::CanBeOpened", ">" + path + "< does not exist");
            return 0;
        }
    }
    // Asked for every link placed: the extension is looked at in place.
    const std::size_t dot = path.rfind('.');
    // A dot that lies before the last delimiter belongs to a folder. In dir.prt/file the dot is at
    // 3 and the delimiter at 7, so the file counts as having no extension and the answer is 0.
    const std::size_t delimiter = path.find_last_of("/\\");
    if (dot == std::string::npos || (delimiter != std::string::npos && dot < delimiter))
        return 0;
    // The view points into path and copies nothing. The comparison is exact, so a.prt passes while
    // a.PRT does not.
    const std::string_view extension = std::string_view(path).substr(dot + 1);
    return extension == "prt" || extension == "jt" || extension == "sim" ? 1 : 0;
}

// A failed lookup or open is not remembered: the next call tries again.
ORVNXPart* AsmNode::GetNXPart()
{
    // Once a part is bound it is returned without another look at the path. After a change of name
    // or path, RefreshNXPart or SetNXPart has to be called to get a different part.
    if (mpNXPart != nullptr)
        return mpNXPart;
    const std::string path = GetExternalFullPath();
    // The managed objects come first so that a part already registered under this path is reused
    // and not opened a second time.
    mpNXPart = FindManagedPart(path);
    if (mpNXPart == nullptr && CanBeOpened(path, 1) != 0)
    {
        // The type passed here comes from the node's kind alone. GetNXPartType would not serve, as
        // it prefers the bound part and warns about kinds it does not know.
        mpNXPart =
            ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                            static_cast<ORV_CLASSIFY_VALIDATE_MODE>(AsmStructServices::Get().getClassificationMode()),
                            nullptr, static_cast<ORV_NXPART_TYPE>(GetExpectedNXPartType()));
    }
    return mpNXPart;
}

// Rebinds the node to a part that is already managed and never opens one. When nothing is found
// the binding becomes null with a warning, and the next GetNXPart searches again, by the kept path
// even if the new path was asked for here.
void AsmNode::RefreshNXPart(int useNewPath)
{
    // Two calls, not one conditional: the kept path is looked up without a copy.
    if (useNewPath != 0)
        SetNXPart(FindManagedPart(GetExternalFullPathNew()));
    else
        SetNXPart(FindManagedPart(GetExternalFullPath()));
}

void AsmNode::SetNXPart(ORVNXPart* part)
{
    // Null is reported but still stored, which drops the earlier binding.
    if (part == nullptr)
        OrvQuorel::PrintSevereWarning("Setting NULL NX part on AsmNode >" + mExternalName + "<", "");
    mpNXPart = part;
}

int AsmNode::GetNXPartType()
{
    // A bound part knows its type better than the node's kind does, so it is asked first. Nothing
    // is opened for this question; an unbound node falls through to the kind tests below.
    if (mpNXPart != nullptr)
        return mpNXPart->GetBestType();
    if (AsmStructUtils::NodeIsA(this, 21) != 0)
        return 2;
    if (AsmStructUtils::NodeIsA(this, 22) != 0)
        return 1;
    if (AsmStructUtils::NodeIsA(this, 23) != 0)
        return 4;
    if (AsmStructUtils::NodeIsA(this, 24) != 0)
        return 8;
    if (AsmStructUtils::NodeIsA(this, 25) != 0)
        return 8;
    // This kind has no part type and gives 0 quietly. A kind that matches none of the tests gives
    // 0 as well, but with a warning.
    if (AsmStructUtils::NodeIsA(this, 29) != 0)
        return 0;
    OrvQuorel::PrintSevereWarning("Internal error in AsmNode::GetNXPartType() for node >" + mExternalName + "<", "");
    return 0;
}

std::string AsmNode::GetNXPartTypeAsString()
{
    // Zeroed so that the result is an empty string should nothing be written into the buffer.
    char buffer[256] = {};
    ORVNXPartClassificator::GetPartTypeAsStringC(static_cast<ORV_NXPART_TYPE>(GetNXPartType()), buffer);
    return buffer;
}

void AsmNode::SetKinematics(OrvNXKinematics* kinematics)
{
    // Two node kinds may carry kinematics. For them null is accepted too and clears the pointer;
    // for other kinds the pointer keeps its earlier value and a warning is written.
    if (AsmStructUtils::NodeIsA(this, 28) != 0 || AsmStructUtils::NodeIsA(this, 27) != 0)
    {
        mpKinematics = kinematics;
        return;
    }
    // The name is read only from a non-null object, so a refused null shows up as an empty name in
    // the warning.
    OrvQuorel::PrintSevereWarning("Cannot assign the kinematic >" +
                                      (kinematics == nullptr ? std::string() : kinematics->GetKinDirName()) +
                                      "< to the node >" + mExternalName + "<",
                                  "because this is NOT an allowed NX kinematics root node");
}

// ---------------------------------------------------------------------------
// Dumps (log file only)

namespace
{

// Dumps are written at the two verbosities Trace and Info, or at whatever verbosity when the
// EnforceDumpAsm switch is set. DumpInfo and DumpTree both ask, since either can be the entry
// point.
bool DumpGateOpen()
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    return verbosity == Verbosity::Trace || verbosity == Verbosity::Info || AsmNodeSwitch("EnforceDumpAsm");
}

// Lines of kind A-: written unless "A-" + key is set.
bool LineAMinus(const std::string& key)
{
    return !AsmNodeSwitch("A-" + key);
}
// Lines of kind A+: in a long dump, or with "A+" + key.
bool LineAPlus(const std::string& key, bool longDump)
{
    // For the key NId the line appears in a long dump, or in a short one when the switch A+NId is
    // set. A-NId has no effect on lines of this kind.
    return longDump || AsmNodeSwitch("A+" + key);
}
// Lines of kind long: only in a long dump, unless "A-" + key.
bool LineLong(const std::string& key, bool longDump)
{
    return longDump && !AsmNodeSwitch("A-" + key);
}

const char* const kDumpSeparator = "+--------------------------------+";

} // namespace

int AsmNode::GetDumpDepth()
{
    return g_DumpDepth;
}

void AsmNode::DumpIndent()
{
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways << " ";
    // The loop includes the current depth, so depth 0 already gets one step of four blanks. With
    // the single blank before it, depth 2 starts its text after 1 + 3 * 4 = 13 blanks.
    for (int level = 0; level <= g_DumpDepth; ++level)
        log << "    ";
}

void AsmNode::DumpInfo()
{
    // Asked before anything is written, so a closed gate leaves no trace of the node in the log.
    if (!DumpGateOpen())
        return;
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways;
    const bool longDump =
        AsmNodeSwitch("LongAsmDump") || AsmNodeSwitch("LongAsmNodeDump") || AsmNodeSwitch("ORVQLNDEBUG");
    // The column DumpIndent reaches at this depth, as a number for the callees that indent on
    // their own: at depth 2 it is 4 * 2 + 5 = 13. Both formulas have to change together.
    const int indentation = 4 * g_DumpDepth + 5;
    if (longDump)
    {
        log << " AsmNode::DumpInfo:   " << std::endl;
        log << OrvLogAlways << kDumpSeparator << std::endl;
    }
    // Captures the log but not the node, which works because DumpIndent is static. Text that needs
    // members is therefore put together outside and passed in.
    auto line = [&log](const std::string& text)
    {
        DumpIndent();
        log << text << std::endl;
    };
    if (LineLong("NClid", longDump))
    {
        line("AsmNode clsid= " + std::to_string(mClassId) + " [" + GetClassIdAsString(mClassId) + "]");
    }
    // AttrsOrEmpty can be read whether or not the node has attributes of its own, so the dump does
    // not create any just by looking.
    const std::string& nodeType = AttrsOrEmpty().mPLMXMLNodeType;
    if (!nodeType.empty() && LineAMinus("Ncxpn"))
    {
        line("ORV_NODETYPE = [" + nodeType + "] (as per master PLMXML) ");
    }
    if (LineAMinus("NFths"))
    {
        line("#fthr/#chld  = " + std::to_string(mFatherLinks.size()) + "/" + std::to_string(mChildLinks.size()));
    }
    if (LineAMinus("Nencd"))
    {
        line("mainmeta enc = " + GetMetaDataEncodingAsString());
        line("filename enc = " + GetFilenameEncodingAsString());
    }
    if (mIsOrigRoot != 0 && LineAMinus("Nmark"))
        line("Node is marked as an original product root node");
    if (LineAPlus("NFnam", longDump))
        line("filename     = " + mFilename);
    if (LineAPlus("NLnam", longDump))
        line("localname    = " + mLocalname);
    if (LineAPlus("NId", longDump))
        line("id           = " + mId);
    if (LineAMinus("NPrid"))
    {
        // The identifier the node started with is added in brackets only if it has changed since,
        // for example P2 [P1].
        std::string text = "prod ident   = " + mProductIdentifier;
        if (mInitialProductIdentifier != mProductIdentifier)
            text += " [" + mInitialProductIdentifier + "]";
        line(text);
    }
    // Seldom used values live in this separate block. Most lines taken from it are skipped when
    // the value is empty, and some also when it merely repeats a value printed elsewhere.
    const Rare& rare = RareOrEmpty();
    if (!rare.mProductIdentifierQuellin.empty() && rare.mProductIdentifierQuellin != mProductIdentifier &&
        LineAMinus("NPridS"))
    {
        line("prod identqln= " + rare.mProductIdentifierQuellin);
    }
    if (!rare.mOriginalSNR.empty() && rare.mOriginalSNR != mProductIdentifier && LineAMinus("NPridF"))
    {
        line("prod id old  = " + rare.mOriginalSNR);
    }
    if (LineAMinus("NPlbl"))
        line("prod lbl|rev = " + mProductLabel + "|" + mProductRevision);
    if (!rare.mProductDefinition.empty() && LineAMinus("NPdef"))
        line("prod def     = " + rare.mProductDefinition);
    if (!rare.mProductDescription.empty() && LineAMinus("NPdes"))
        line("prod desc    = " + rare.mProductDescription);
    if (!rare.mDocUUID.empty() && LineAMinus("NUuid"))
        line("doc UUID     = " + rare.mDocUUID);
    if (LineAPlus("NIKtv", longDump))
        line("is_ktv       = " + std::to_string(mIsKTV));
    // The value decides the kind of line: a set one is printed unless switched off, while zero
    // appears only in a long dump or on request.
    if (mLU != 0 ? LineAMinus("NIslu") : LineAPlus("NIslu", longDump))
        line("is_lu        = " + GetLUAsString());
    if (LineAPlus("NSupp", longDump))
        line("is_suppr     = " + std::to_string(mIsSuppressed));
    if (mIsComponent != 0 && LineAMinus("NComp"))
        line("is_comp      = " + std::to_string(mIsComponent));
    if (mIsNewFile != 0 && LineAMinus("NIsnew"))
        line("is_new_file  = " + std::to_string(mIsNewFile));
    if (LineAMinus("NExto"))
    {
        std::string text = "ext_name     = " + mExternalName;
        if (!rare.mPendingExtNamePostfix.empty())
            text += " [" + rare.mPendingExtNamePostfix + "]";
        line(text);
    }
    if (!rare.mExternalNameIt.empty() && LineAMinus("NExtoi"))
        line("ext_name_it  = " + rare.mExternalNameIt);
    if (!rare.mExternalNameRefd.empty() && rare.mExternalNameRefd != mExternalName && LineAMinus("NExnrfd"))
    {
        line("ext_name_refd= " + rare.mExternalNameRefd);
    }
    if (LineAPlus("NExpo", longDump))
        line("ext_path     = " + mExternalPath);
    const bool uniquePaths = AsmNodeSwitch("DumpUniquePaths");
    if (uniquePaths && LineAMinus("NExpou"))
        line("ext_path_u   =" + mUniqueExternalFullPath);
    // New names are of interest only where they differ from the current ones, so an unchanged node
    // stays short. The new path below is compared separately, as it can change while the name does
    // not.
    if (mExternalNameNew != mExternalName)
    {
        if (LineAMinus("NExtn"))
        {
            std::string text = "ext_name_new = " + mExternalNameNew;
            if (!rare.mPendingExtNameNewPostfix.empty())
                text += " [" + rare.mPendingExtNameNewPostfix + "]";
            line(text);
        }
        if (!rare.mExternalNameNewIt.empty() && LineAMinus("NExtni"))
            line("ext_name_newi= " + rare.mExternalNameNewIt);
    }
    if (mExternalPathNew != mExternalPath && LineAPlus("NExpn", longDump))
    {
        line("ext_path_new = " + mExternalPathNew);
    }
    if (uniquePaths && LineAMinus("NExpnu"))
        line("ext_path_new_u=" + mUniqueExternalFullPathNew);
    if (mpOrvKTVArchive != nullptr && LineAMinus("NKTV"))
    {
        DumpIndent();
        log << "mpOrvKTVArchive = " << static_cast<const void*>(mpOrvKTVArchive) << std::endl;
    }
    if (LineAPlus("NGena", longDump))
        DumpGenAttrs();
    // This section depends on the run mode as well: DumpQlnEntities writes nothing outside modes 1
    // to 5.
    if (LineAPlus("NQlne", longDump))
        DumpQlnEntities(indentation, longDump ? 1 : 0);
    if (LineAPlus("NDest", longDump))
        DumpDTDocs(0);
    if (LineAMinus("NNxSim"))
        DumpKinematics(indentation);
    if (LineAMinus("NMarkers"))
        DumpMarkers(indentation);
    if (LineAMinus("NMetaAttr"))
        DumpMetaAttributes(indentation);
    log << OrvLogAlways << kDumpSeparator << std::endl;
}

void AsmNode::DumpTree()
{
    // The set starts empty for each dump and is shared by the whole descent.
    std::set<const AsmNode*> path;
    DumpTree(path);
}

void AsmNode::DumpTree(std::set<const AsmNode*>& path)
{
    // Checked before the depth and the path set are touched, so this early return has nothing to
    // undo.
    if (!DumpGateOpen())
        return;
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways;
    const bool longLinks =
        AsmNodeSwitch("LongAsmDump") || AsmNodeSwitch("LongAsmLinkDump") || AsmNodeSwitch("ORVQLNDEBUG");
    log << kDumpSeparator << std::endl;
    DumpInfo();
    // Nodes on the current path: a cycle in the input stops the descent.
    path.insert(this);
    // Raised after DumpInfo, so the node's own lines stay at the outer level while its links and
    // children are written one level deeper. The column below is worked out from the raised depth.
    ++g_DumpDepth;
    const int indentation = 4 * g_DumpDepth + 5;
    for (AsmLink* link : mChildLinks)
    {
        if (link == nullptr)
            continue;
        const std::string mirror = link->IsMirror() != 0 ? " [MIRROR]" : "";
        // A persistent ID of -1 means that there is none, and the line is left out.
        if (link->GetInstPID() != -1 && LineAMinus("LPerID"))
        {
            DumpIndent();
            log << "persistent ID = " << link->GetInstPID() << std::endl;
        }
        if (LineAMinus("LInst"))
        {
            DumpIndent();
            log << "iname|relct  = " << link->GetInstanceName() << " | " << link->GetRelCount() << mirror << std::endl;
        }
        // The external instance name is worth a line only when it is present and differs from the
        // instance name printed above.
        if (!link->GetExtInstanceName().empty() && link->GetExtInstanceName() != link->GetInstanceName() &&
            LineAMinus("LEInst"))
        {
            DumpIndent();
            log << "ext_iname    = " << link->GetExtInstanceName() << std::endl;
        }
        if (longLinks && LineAMinus("LPdes"))
        {
            DumpIndent();
            log << "prod desc    = " << link->GetProductDescription() << std::endl;
        }
        double rotation[3][3];
        double translation[3];
        double scale = 1.0;
        link->GetTransformation(rotation, translation, scale);
        DumpIndent();
        log << "transpose trafo with scale = " << scale << std::endl;
        // Each row holds three rotation values followed by the translation of the same row, which
        // gives a table of three rows and four columns.
        for (int row = 0; row < 3; ++row)
        {
            DumpIndent();
            log.Fill(' ');
            for (int column = 0; column < 3; ++column)
            {
                log << OrvLogSetw(10) << OrvLogSetprecision(4) << rotation[row][column];
            }
            log << OrvLogSetw(10) << OrvLogSetprecision(4) << translation[row] << std::endl;
        }
        // Angle and axis are fetched only after this check, so links without an axis rotation
        // print neither of the two lines.
        if (link->HasAxisRotation() != 0)
        {
            double angle = 0.0;
            double axis[3];
            link->GetAxisRotation(angle, axis);
            DumpIndent();
            log << "AsmLink's rotation axis              = ";
            for (double component : axis)
                log << OrvLogSetw(10) << OrvLogSetprecision(4) << component;
            log << std::endl;
            DumpIndent();
            log << "AsmLink's rotation angle             = " << OrvLogSetw(10) << OrvLogSetprecision(4) << angle
                << std::endl;
        }
        if (LineAMinus("LSSim"))
            link->DumpMarkers(indentation);
        AsmNode* child = link->GetChild();
        // The link's own lines are already written here, so a link without a child still shows up
        // in the dump.
        if (child == nullptr)
            continue;
        // The set holds ancestors only, not all nodes seen. A node D below both B and C is
        // therefore dumped twice, whereas A below B below A gives a cycle line and no further
        // descent.
        if (path.count(child) != 0)
        {
            DumpIndent();
            log << "cycle: >" << child->GetExternalName() << "< is its own ancestor, not descending" << std::endl;
            continue;
        }
        child->DumpTree(path);
    }
    // Undoes the two changes made before the loop. Without the erase, a node reached again through
    // a sibling branch would be reported as a cycle.
    --g_DumpDepth;
    path.erase(this);
}

void AsmNode::DumpGenAttrs()
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    // Narrower than the gate of DumpInfo: a dump that is open only through EnforceDumpAsm does not
    // list these attributes.
    if (verbosity != Verbosity::Trace && verbosity != Verbosity::Info)
        return;
    OrvLog& log = *smpFileLog;
    for (const auto& [name, attribute] : AttrsOrEmpty().mGenAttributes)
    {
        DumpIndent();
        log << "GenAttr name = " << name << std::endl;
        DumpIndent();
        // An entry without an attribute object is still listed by name, with an empty value.
        log << "        val  = " << (attribute == nullptr ? std::string() : attribute->GetStringValue()) << std::endl;
    }
}

void AsmNode::DumpQlnEntities(int indentation, int longDump)
{
    const int mode = OrvQLNRunModes::GetQlnMode();
    // Outside this range of modes the entity sections are left out altogether.
    if (mode < 1 || mode > 5)
        return;
    // The order here is the order in the log. Empty slots are not skipped but printed as NULL by
    // DumpQlnEntity.
    const std::pair<asmnode_qln_slot, const char*> sections[] = {
        {ASMNODE_QLN_MASTER, "Master     entity"},      {ASMNODE_QLN_ITEMREV, "Itemrev    entity"},
        {ASMNODE_QLN_VERSION, "Version    entity"},     {ASMNODE_QLN_TO_PRIM_FOLDER, "PrimFldFthr entity"},
        {ASMNODE_QLN_PRIM_FOLDER, "PrimFolder entity"}, {ASMNODE_QLN_TO_SEC_FOLDER, "SecFldFthr entity"},
        {ASMNODE_QLN_SEC_FOLDER, "SecFolder  entity"},  {ASMNODE_QLN_FOLDER_TO_FILE, "FileFthr   entity"},
        {ASMNODE_QLN_FILE, "File       entity"},        {ASMNODE_QLN_V5_FILE, "V5 File    entity"}};
    for (const auto& [slot, label] : sections)
        DumpQlnEntity(indentation, longDump, mQlnEntities[slot], label);
}

void AsmNode::DumpQlnEntity(int indentation, int longDump, OrvQLNEntity* entity, const std::string& label)
{
    OrvLog& log = *smpFileLog;
    if (longDump != 0)
    {
        DumpIndent();
        log << "---------" << std::endl;
    }
    // Comes after the separator, so that in a long dump an empty slot is set off like the filled
    // ones.
    if (entity == nullptr)
    {
        DumpIndent();
        log << label << " = NULL" << std::endl;
        return;
    }
    if (longDump != 0)
    {
        DumpIndent();
        log << label << std::endl;
        // The address passed is that of the local copy, so a change made by the callee does not
        // reach the next section.
        entity->Dump(&indentation, "");
        return;
    }
    // The short form puts address, prefixed id and type on one line, with the id filled up to
    // eight characters.
    DumpIndent();
    log << label << " = " << entity->GetAddressAsStr() << "|"
        << OrvStringTools::FillUp(entity->GetPrefixedId(), 8, true, ' ') << "|" << entity->GetType() << std::endl;
}

void AsmNode::DumpDTDocs(int)
{
    // Leaves before the heading, so nodes without such documents add nothing to the log. The loop
    // further down uses mpRare directly and relies on this return.
    if (RareOrEmpty().mDTDocs.empty())
        return;
    OrvLog& log = *smpFileLog;
    DumpIndent();
    log << "---------" << std::endl;
    DumpIndent();
    // The heading sums up the list; in the lines below it a plus marks an active document and a
    // minus an inactive one.
    log << (HasActiveDTDoc() != 0 ? "At least one active DT" : "Only inactive DTs") << std::endl;
    for (const auto& [path, active] : mpRare->mDTDocs)
    {
        DumpIndent();
        log << (active != 0 ? "+" : "-") << " : " << path << std::endl;
    }
}

void AsmNode::DumpKinematics(int)
{
    // Nodes that were never given kinematics have nothing to list. The parameter is not used here,
    // as DumpIndent works from the shared depth.
    if (mpKinematics == nullptr)
        return;
    OrvLog& log = *smpFileLog;
    const int count = mpKinematics->GetNumSimFiles();
    for (int index = 0; index < count; ++index)
    {
        DumpIndent();
        log << "simdoc       = " << mpKinematics->GetRelSimFileName(index) << std::endl;
    }
}

void AsmNode::DumpMarkers(int)
{
    OrvLog& log = *smpFileLog;
    for (const auto& [name, value] : AttrsOrEmpty().mMarkers)
    {
        DumpIndent();
        log << "marker       = " << name;
        // A marker may consist of its name alone; the bar is written only when a value follows.
        if (!value.empty())
            log << " | " << value;
        log << std::endl;
    }
}

void AsmNode::DumpMetaAttributes(int indentation)
{
    // Ordinary attributes come first, physical ones second. The attributes write their own lines,
    // which is why they receive the column as a number instead of following a DumpIndent call.
    for (const auto& [name, attribute] : AttrsOrEmpty().mMetaAttributes)
    {
        (void)name;
        if (attribute != nullptr)
            attribute->DumpOneLine(indentation);
    }
    for (const auto& [name, attribute] : AttrsOrEmpty().mPhysicalMetaAttributes)
    {
        (void)name;
        if (attribute != nullptr)
            attribute->DumpOneLine(indentation);
    }
}
