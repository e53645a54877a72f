/*
 * Keeps the names and paths of a node consistent and derives further names from them. The setters
 * normalise a name, store it and then recompute the unique full path from folder and name, so that
 * reading needs no work. Current and new names run through parallel sets of methods, and a postfix
 * may wait in the rare data until the next name is stored. Further methods find the names of the
 * nearest father that is not a component, bring the file names in line with a changed product
 * identifier, and manage the characteristic names.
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

std::string AsmNodeError(const std::string& function, int line, const std::string& reason)
{
    // The file named in the message is this one, because __FILE__ is expanded here. The line has
    // to come from the caller's __LINE__ for the same reason.
    return OrvStringTools::InternalError(function, line, __FILE__, reason);
}

bool HasDelimiter(const std::string& name)
{
    // Both kinds of slash count, whatever the platform's own delimiter is.
    for (char c : name)
        if (c == '/' || c == '\\')
            return true;
    return false;
}

// The unique form of folder + delimiter + name. For a name of one plain
// component the unique form ends with the name as it stands and what comes
// before it depends on the folder alone, so that head is worked out once per
// folder (and again after an option change, which may switch the
// normalisation off) and every node of the folder only appends its name.
std::string UniqueJoin(std::string_view folder, const std::string& name)
{
    const std::string& delimiter = OrvSystemTools::PathDelimStr();
    // For these names the result does not simply end with the name: two dots, for instance, take
    // away a part of the folder. They go through the full normalisation and bypass the cache.
    if (name.empty() || name == "." || name == ".." || HasDelimiter(name))
    {
        std::string path;
        path.reserve(folder.size() + delimiter.size() + name.size());
        path.append(folder).append(delimiter).append(name);
        return OrvSystemTools::GetUniquePath(path, 0);
    }
    struct Head
    {
        bool known = false;
        unsigned generation = 0;
        std::string folder;
        std::string head;
    };
    // Two folders: a node is made in one and its new path is often set to
    // the same folder with a trailing delimiter. Never destroyed, as a node
    // may still be made while the process ends.
    static Head* const heads = new Head[2];
    static int older = 0;
    const unsigned generation = OrvOptionGeneration::Current();
    // A head is valid only for the option generation it was made in, so a changed option forces a
    // new one even for the same folder.
    auto fits = [&](const Head& head) { return head.known && head.generation == generation && head.folder == folder; };
    int at = fits(heads[0]) ? 0 : fits(heads[1]) ? 1 : -1;
    if (at < 0)
    {
        at = older;
        std::string probe;
        probe.reserve(folder.size() + delimiter.size() + 1);
        // The x stands in for a file name, so that the delimiter in front of it survives the
        // normalisation. If /a/b/x comes back unchanged, removing the x leaves the head /a/b/ and
        // the name c.prt gives /a/b/c.prt.
        probe.append(folder).append(delimiter).push_back('x');
        std::string head = OrvSystemTools::GetUniquePath(probe, 0);
        head.pop_back();
        heads[at].known = true;
        heads[at].generation = generation;
        heads[at].folder.assign(folder);
        heads[at].head = std::move(head);
    }
    // The entry not used just now is the next to be replaced. Two folders asked for in turn
    // therefore both stay cached, and a third one pushes out the one used less recently.
    older = 1 - at;
    const Head& cached = heads[at];
    std::string unique;
    unique.reserve(cached.head.size() + name.size());
    unique.append(cached.head).append(name);
    return unique;
}

// The unique form of a path without a folder: a name without a delimiter is
// its own unique form.
std::string UniqueOfName(const std::string& name)
{
    return HasDelimiter(name) ? OrvSystemTools::GetUniquePath(name, 0) : name;
}

} // namespace

// ---------------------------------------------------------------------------
// Names and paths

std::string AsmNode::GetExternalName(int) const
{
    return mExternalName;
}

std::string AsmNode::GetExternalNameNew(int) const
{
    return mExternalNameNew;
}

// Trailing delimiters of the folder are cut, so that exactly one delimiter
// joins it to the file name.
void AsmNode::RefreshExternalFullPath()
{
    if (mExternalPath.empty())
    {
        mExternalFullPath = mExternalName;
        return;
    }
    const char delimiter = OrvSystemTools::PathDelimChar();
    size_t end = mExternalPath.size();
    // With / as the delimiter, /a// is cut to /a. The folder / is cut to nothing and gets its
    // delimiter back from the separator, which gives /name.
    while (end > 0 && mExternalPath[end - 1] == delimiter)
        --end;
    const std::string& separator = OrvSystemTools::PathDelimStr();
    mExternalFullPath.clear();
    mExternalFullPath.reserve(end + separator.size() + mExternalName.size());
    mExternalFullPath.append(mExternalPath, 0, end).append(separator).append(mExternalName);
}

std::string AsmNode::GetExternalFullPathNew() const
{
    // Built anew on each call, and unlike the current path without cutting trailing delimiters. A
    // new path of /a/ with the name b.prt therefore gives /a//b.prt; the unique form is kept
    // separately.
    if (mExternalPathNew.empty())
        return mExternalNameNew;
    return mExternalPathNew + OrvSystemTools::PathDelimStr() + mExternalNameNew;
}

// Both are asked for every node made: the unique forms are joined from the
// parts without building the full path first.
void AsmNode::RefreshUniqueFullPath()
{
    // The plain full path is renewed here as well, so a setter needs this one call after changing
    // the name or the folder.
    RefreshExternalFullPath();
    if (mExternalPath.empty())
    {
        mUniqueExternalFullPath = UniqueOfName(mExternalName);
        return;
    }
    const char delimiter = OrvSystemTools::PathDelimChar();
    size_t end = mExternalPath.size();
    while (end > 0 && mExternalPath[end - 1] == delimiter)
        --end;
    // The view refers to mExternalPath itself, which stays unchanged during the call.
    mUniqueExternalFullPath = UniqueJoin(std::string_view(mExternalPath).substr(0, end), mExternalName);
}

void AsmNode::RefreshUniqueFullPathNew()
{
    if (mExternalPathNew.empty())
        mUniqueExternalFullPathNew = UniqueOfName(mExternalNameNew);
    else
        mUniqueExternalFullPathNew = UniqueJoin(mExternalPathNew, mExternalNameNew);
}

// The member pointer selects which waiting postfix applies, so current and new names share this
// code without mixing their postfixes.
std::string AsmNode::StoreExternalName(const std::string& name, std::string Rare::*pendingPostfix)
{
    // A missing name is stored as it is and does not use up the postfix, which goes on waiting for
    // a real name.
    if (IsNoFileName(name))
        return name;
    std::string stored = OrvSystemTools::GetUniquePath(name, 0);
    if (mpRare != nullptr && !(mpRare.get()->*pendingPostfix).empty())
    {
        // The postfix is cleared once applied, so that setting the name a second time does not add
        // it again.
        stored = OrvFileTools::AddPostfix(stored, mpRare.get()->*pendingPostfix);
        (mpRare.get()->*pendingPostfix).clear();
    }
    return stored;
}

void AsmNode::SetExternalName(const std::string& name, int subTree)
{
    const bool trace = AsmNodeSwitch("AsmNode::SetExternalName");
    // Copied before the member is overwritten, as the trace message at the end shows both names.
    const std::string oldName = mExternalName;
    TouchNames();
    mExternalName = StoreExternalName(name, &Rare::mPendingExtNamePostfix);
    // Changing a whole subtree through this method is no longer supported and aborts. The name
    // itself is already stored at this point, but the unique path is not yet renewed.
    if (subTree != 0)
    {
        OrvQuorel::Abort("Obsolete usage of AsmNode::SetExternalName", 1);
        return;
    }
    RefreshUniqueFullPath();
    if (trace)
    {
        OrvQuorel::DebugOutput("AsmNode::SetExternalName", "Changing extname[" + GetAddressText() + "] from >" +
                                                               oldName + "< to >" + mExternalName + "<");
    }
}

void AsmNode::SetExternalNameNew(const std::string& name, int subTree)
{
    // The warning does not stop the call: the empty name is stored and the new unique path is
    // worked out from it.
    if (name.empty())
        OrvQuorel::PrintSevereWarning("Setting empty new extname", "");
    TouchNames();
    mExternalNameNew = StoreExternalName(name, &Rare::mPendingExtNameNewPostfix);
    if (subTree != 0)
    {
        OrvQuorel::Abort("Obsolete usage of AsmNode::SetExternalName", 1);
        return;
    }
    RefreshUniqueFullPathNew();
}

void AsmNode::SetExternalPath(const std::string& path, int subTree)
{
    // Without the subtree flag this node alone is changed. Otherwise each node visited gets the
    // same folder and renews its own paths, as these also depend on its own name.
    if (subTree == 0)
    {
        mExternalPath = path;
        RefreshUniqueFullPath();
        return;
    }
    ForEachInSubTree(
        [&path](AsmNode* node)
        {
            node->mExternalPath = path;
            node->RefreshUniqueFullPath();
        });
}

void AsmNode::SetExternalPathNew(const std::string& path, int subTree)
{
    if (subTree == 0)
    {
        mExternalPathNew = path;
        RefreshUniqueFullPathNew();
        return;
    }
    // Same scheme as for the current path, applied to the new folder and the new unique path.
    ForEachInSubTree(
        [&path](AsmNode* node)
        {
            node->mExternalPathNew = path;
            node->RefreshUniqueFullPathNew();
        });
}

std::string AsmNode::GetExternalNameNoSuffix() const
{
    // Cut in place: the copy the tool returns is not needed.
    std::string name = mExternalName;
    // Works on the local copy, so the stored name keeps its extension.
    OrvFileTools::RemoveExtension(name);
    return name;
}

std::string AsmNode::GetExternalFullPathNoSuffix() const
{
    // This only warns. The path is still built and returned, even when there is no usable file
    // name.
    if (IsNoFileName(mExternalName))
    {
        OrvQuorel::PrintSevereWarning("Internal error in GetExternalFullPathNoSuffix", "");
    }
    std::string path = GetExternalFullPath();
    OrvFileTools::RemoveExtension(path);
    return path;
}

std::string AsmNode::GetExternalFullPathOrDefault() const
{
    if (IsNoFileName(mExternalName))
    {
        // Makes up a name for a node that has none yet: folder /a, identifier P1 and waiting
        // postfix _x give /a/P1_x.prt. The postfix is read but not used up, so it still applies
        // when a name is stored later.
        return mExternalPath + OrvSystemTools::PathDelimStr() + mProductIdentifier +
               RareOrEmpty().mPendingExtNamePostfix + ".prt";
    }
    return GetExternalFullPath();
}

std::string AsmNode::GetExternalFullPathOrInFileDir() const
{
    // No delimiter is put between the parts here, so the folder has to end with one: /a/ and b.prt
    // give /a/b.prt.
    if (mExternalPath.empty())
        return OrvRunInputs::InFileDir() + mExternalName;
    return mExternalPath + mExternalName;
}

void AsmNode::AddFilenamePostfix(int number)
{
    // The number is added after an underscore, so 3 gives the postfix _3.
    mFilename = OrvFileTools::AddPostfix(mFilename, std::string("_") + OrvSystemTools::Itoa(number));
    TouchNames();
}

void AsmNode::AddLocalnamePostfix(int number)
{
    mLocalname = OrvFileTools::AddPostfix(mLocalname, std::string("_") + OrvSystemTools::Itoa(number));
    TouchNames();
}

void AsmNode::AddIdPostfix(int number)
{
    SetId(mId + std::string("_") + OrvSystemTools::Itoa(number));
}

int AsmNode::GetMetaAttributeText(const std::string& name, std::string& text) const
{
    auto attribute = GetMetaAttribute(name);
    // A missing attribute leaves text as the caller set it, so the return value has to be checked
    // before text is used.
    if (attribute == nullptr)
        return 0;
    text = attribute->GetStringValue();
    return 1;
}

void AsmNode::GetPhysicalFatherNames(std::string& fileName, std::string& externalName, std::string& externalPath,
                                     std::string& externalNameNew, std::string& externalPathNew, int& depth)
{
    // Iterative along the first father links; a cycle of components ends at
    // a node met before.
    std::set<const AsmNode*> seen;
    AsmNode* node = this;
    while (true)
    {
        // Counted up from the value passed in and not reset, so the caller supplies the start.
        // From 0, a physical father directly above gives 1, and one component in between gives 2.
        ++depth;
        if (node->mFatherLinks.empty())
        {
            OrvQuorel::AbortWithCode(300, "Root node cannot be a component", 1);
            return;
        }
        // Fathers are compared by id and not by link, so several links to the same father are
        // fine. After either abort the name parameters are left untouched.
        const std::string firstId = node->mFatherLinks[0]->GetFather()->GetId();
        for (AsmLink* link : node->mFatherLinks)
        {
            if (link->GetFather()->GetId() != firstId)
            {
                OrvQuorel::AbortWithCode(
                    301,
                    "Cannot handle component nodes with different father nodes - this is also not supported by Catia",
                    1);
                return;
            }
        }
        AsmNode* father = node->mFatherLinks[0]->GetFather();
        // Components are climbed through until a physical father turns up. If a component is met
        // again the insert fails, and the names of that component are returned instead of looping
        // on.
        if (father->IsComponent() != 0 && seen.insert(father).second)
        {
            node = father;
            continue;
        }
        fileName = father->GetFilename();
        externalName = father->GetExternalName();
        externalPath = father->GetExternalPath();
        externalNameNew = father->GetExternalNameNew();
        externalPathNew = father->GetExternalPathNew();
        return;
    }
}

void AsmNode::CopyMetaAttributes(const AsmNode& other)
{
    // When neither node has attributes, no block is created. Otherwise the whole list is replaced,
    // so a source without attributes empties the list of this node.
    if (mpAttrs != nullptr || other.mpAttrs != nullptr)
        MakeAttrs().mMetaAttributes = other.AttrsOrEmpty().mMetaAttributes;
}

void AsmNode::AdjustFileNames(int stripExtension)
{
    // For an input file ending in qln the names are left alone, unless the switch asks for the
    // adjustment.
    if (!AsmNodeSwitch("AdjustFileNames") && OrvRunInputs::InFileEndsWith("qln"))
        return;
    if (!IsNoFileName(mExternalName))
    {
        // The folder is taken from the file name if it has one, then from the external path, and
        // last from the folder of the input file.
        std::string directory = OrvFileTools::GetDirPath(mFilename);
        if (directory.empty())
            directory = mExternalPath;
        if (directory.empty())
            directory = OrvRunInputs::InFileDir();
        std::string name = mExternalName;
        if (stripExtension != 0)
            OrvFileTools::RemoveExtension(name);
        mFilename = directory + name;
    }
    // Runs even when there is no external name, so the local name always follows the file name.
    mLocalname = OrvFileTools::ExtractFileName(mFilename);
}

void AsmNode::SynchExtNamesWProdId()
{
    if (!OrvOpt::QuorelQlnExport())
        return;
    const char* context = "AsmNode::SynchExtNamesWProdId";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering with");
        DumpInfo();
    }
    // A rename is due only if the node had an identifier before and it has changed since. The file
    // names are adjusted below in either case.
    if (!mInitialProductIdentifier.empty() && mInitialProductIdentifier != mProductIdentifier)
    {
        // The replacement gives both names the same value, so a new name that already differs
        // would be lost. That state is treated as an internal error.
        if (mExternalNameNew != mExternalName)
        {
            OrvQuorel::Abort(std::string("Internal error in ") + context, 1);
            return;
        }
        // Only a name derived from the old identifier is replaced. With P1 changed to P2, P1.prt
        // becomes P2.prt, while housing.prt stays.
        if (mExternalName == mInitialProductIdentifier + ".prt")
        {
            // A copy is needed, because SetExternalName overwrites the member and the entities
            // below still have to be searched for the old name.
            const std::string oldName = mExternalName;
            const std::string newName = mProductIdentifier + ".prt";
            OrvQuorel::DebugOutput(context, "Now replacing all extnames from >" + oldName + "< to >" + newName + "<");
            SetExternalName(newName, 0);
            SetExternalNameNew(newName, 0);
            const std::map<std::string, int> noExclusions;
            for (OrvQLNEntity* entity : {GetQlnVersionEntity(), GetQlnFileEntity()})
            {
                if (entity == nullptr)
                    continue;
                // Two passes per entity, first for the bare identifier and then for the file name
                // with its extension. Either entity may be missing.
                entity->ReplaceAttrVals(mInitialProductIdentifier, mProductIdentifier, noExclusions);
                entity->ReplaceAttrVals(oldName, newName, noExclusions);
            }
        }
    }
    AdjustFileNames(1);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting with");
        DumpInfo();
    }
}

// ---------------------------------------------------------------------------
// Characteristic names

std::string AsmNode::GetCharacteristicName()
{
    // As long as no file of this name exists in the working directory, the external name is the
    // characteristic one and replaces a value stored earlier.
    if (OrvFileTools::FileExistsInDir(OrvFileTools::GetFileName(mExternalName), OrvHooks::GetWorkingDir(0)) == 0)
    {
        SetRareText(&Rare::mCharacteristicName, mExternalName);
        return RareOrEmpty().mCharacteristicName;
    }
    const std::string& characteristicName = RareOrEmpty().mCharacteristicName;
    // For an existing file the stored value counts. If there is none, a warning is written and the
    // empty string is returned.
    if (characteristicName.empty())
    {
        OrvQuorel::Output("Try to access empty characteristic name for existing " + mExternalName, "", ORV_OUT_WARNING);
    }
    return characteristicName;
}

void AsmNode::SetCharacteristicName(const std::string& name)
{
    // Replacing an existing name by another one is allowed but logged. The first assignment and a
    // repeated equal one pass silently.
    const std::string& characteristicName = RareOrEmpty().mCharacteristicName;
    if (!characteristicName.empty() && characteristicName != name)
    {
        OrvQuorel::DebugOutput("", "Resetting characteristic name >" + characteristicName + "< => >" + name +
                                       "< for >" + mExternalName + "<");
    }
    SetRareText(&Rare::mCharacteristicName, name);
}

std::string AsmNode::GetShortCharacteristicName() const
{
    const std::string& shortName = RareOrEmpty().mShortCharacteristicName;
    // Stricter than GetCharacteristicName: an empty short name is an internal error here and
    // aborts instead of warning.
    if (shortName.empty())
    {
        OrvQuorel::Abort(AsmNodeError("AsmNode::GetShortCharacteristicName", __LINE__,
                                      "Try to access empty ShortCharacteristic name for node " + mExternalName),
                         1);
    }
    return shortName;
}

void AsmNode::SetShortCharacteristicName(const std::string& name)
{
    const std::string& shortName = RareOrEmpty().mShortCharacteristicName;
    // Logged before SetRareText runs, as the message still needs the old value that shortName
    // refers to.
    if (!shortName.empty() && shortName != name)
    {
        OrvQuorel::DebugOutput("", "Resetting short characteristic name >" + shortName + "< => >" + name + "< for >" +
                                       mExternalName + "<");
    }
    SetRareText(&Rare::mShortCharacteristicName, name);
}
