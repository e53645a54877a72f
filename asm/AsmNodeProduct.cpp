/*
 * Keeps the product data of an assembly node: identifier, label, revision, definition and
 * description, the encodings of its texts, its design-table documents and the steps that rewrite
 * the identifier. Most setters also raise a flag, so that a value set to empty differs from one
 * never set. Less common texts sit in a separate record that may be absent, and reads then go
 * through RareOrEmpty. The metadata encoding has to be known before a label is set, since both
 * label setters abort while it is 0. ExportifyProdId and PostFix change the identifier through
 * SetProductIdentifier, and a flag keeps PostFix from working twice.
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

// An unknown number gives a text instead of an error, so a trace can still show a node in an odd
// state.
std::string EncodingAsString(int encoding)
{
    switch (encoding)
    {
    case 0: return "[UNDEF]";
    case 1: return "[ISO-8859]";
    case 2: return "[UTF-8]";
    default: return "undef encoding";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Product data

void AsmNode::SetProductIdentifier(const std::string& id)
{
    TouchNames();
    mProductIdentifier = id;
    // The first non-empty identifier is kept as the initial one: setting "", "A1" and "B2" in turn
    // leaves "A1" here.
    if (mInitialProductIdentifier.empty())
        mInitialProductIdentifier = id;
    // Raised for an empty id too: the flag says that a value was set, not that there is text.
    mProductIdentifierSet = 1;
}

// An empty quellin identifier counts as missing, so the caller gets the plain one and cannot tell
// from the result which of the two it was.
std::string AsmNode::GetProductIdentifierQuellin() const
{
    const std::string& quellin = RareOrEmpty().mProductIdentifierQuellin;
    return quellin.empty() ? mProductIdentifier : quellin;
}

// Leaves the product identifier alone; a non-empty text here is what GetOriginalProductIdentifier
// returns from then on.
void AsmNode::SetOriginalSNR(const std::string& snr)
{
    OrvQuorel::DebugOutput("", "Setting original SNR >" + snr + "< on >" + mExternalName + "<");
    SetRareText(&Rare::mOriginalSNR, snr);
}

std::string AsmNode::GetOriginalProductIdentifier() const
{
    const std::string& original = RareOrEmpty().mOriginalSNR;
    return original.empty() ? mProductIdentifier : original;
}

void AsmNode::SetProductLabel(const std::string& label)
{
    // GetProductLabelInEncoding converts from the stored encoding, so a label without a known
    // encoding could not be converted correctly later.
    if (mMetaDataEncoding == 0)
    {
        std::string reason = "Internal error in AsmNode::SetProductLabel";
        if (!mProductIdentifier.empty())
            reason += ", productId = >" + mProductIdentifier + "<";
        OrvQuorel::Abort(reason, 1);
    }
    // Labels may carry option settings ("-Quorel<Name>=<value>"); the first word is the label.
    const std::string hooked = OrvOptionValue::SwitchFromLabel(label);
    // An empty result means that there is nothing to take over from the option parser, and the
    // label stays as given.
    mProductLabel = hooked.empty() ? label : hooked;
    mProductLabelSet = 1;
}

// A label set by hand wins even when it is empty, because the flag is tested and not the text.
// Without one the version entity supplies it, and without an entity the result is empty.
std::string AsmNode::GetProductLabelEn() const
{
    // The flag lives in the rare record, so a 1 goes with an mpRare that exists. This holds only
    // while the fallback behind RareOrEmpty keeps its flag at another value.
    if (RareOrEmpty().mProductLabelEnSet == 1)
        return mpRare->mProductLabelEn;
    if (GetQlnVersionEntity() != nullptr)
        return GetQlnVersionEntityAttr("J0nomenclature_en_us");
    return "";
}

// Unlike SetProductLabel this stores the text as it comes and looks for no option settings in it.
void AsmNode::SetProductLabelEn(const std::string& label)
{
    if (mMetaDataEncoding == 0)
    {
        std::string reason = "Internal error in AsmNode::SetProductLabelEn";
        if (!mProductIdentifier.empty())
            reason += ", productId = >" + mProductIdentifier + "<";
        OrvQuorel::Abort(reason, 1);
    }
    Rare& rare = MakeRare();
    rare.mProductLabelEn = label;
    rare.mProductLabelEnSet = 1;
}

// An empty revision is accepted and raises the flag as well; GetRevisionTag then yields no tag.
void AsmNode::SetProductRevision(const std::string& revision)
{
    mProductRevision = revision;
    mProductRevisionSet = 1;
}

// The text goes to the rare record but the flag to the node itself, so the flag can be read when
// there is no record.
void AsmNode::SetProductDefinition(const std::string& definition)
{
    SetRareText(&Rare::mProductDefinition, definition);
    mProductDefinitionSet = 1;
}

void AsmNode::SetProductDescription(const std::string& description)
{
    SetRareText(&Rare::mProductDescription, description);
    mProductDescriptionSet = 1;
}

namespace
{

// The wanted encoding alone picks the conversion once the two differ: wanted 2 and stored 1 goes
// through ConvertToUTF8, and so does stored 0. A wanted value other than 1 or 2 returns the text
// unchanged.
std::string InEncoding(const std::string& text, int wanted, int stored)
{
    if (wanted == stored)
        return text;
    if (wanted == 2)
        return OrvStringTools::ConvertToUTF8(text);
    if (wanted == 1)
        return OrvStringTools::ConvertFromUTF8(text);
    return text;
}

} // namespace

std::string AsmNode::GetProductLabelInEncoding(int encoding) const
{
    return InEncoding(mProductLabel, encoding, mMetaDataEncoding);
}

std::string AsmNode::GetProductIdentifierInEncoding(int encoding) const
{
    return InEncoding(mProductIdentifier, encoding, mMetaDataEncoding);
}

// The tag goes at most one step down (drawing to its model) and one step up
// (part to its father): a drawing's part whose first father is that drawing
// would otherwise bounce between the two for ever.
std::string AsmNode::GetRevisionTag() const
{
    // Asked for every part opened: a node of neither kind that follows a link
    // needs no record of the nodes visited.
    AsmNode* self = const_cast<AsmNode*>(this);
    // A node without a revision ends the matter, even if its model or father has one.
    if (mProductRevision.empty())
        return "";
    // These are the two kinds from which RevisionTag follows links, so the tests must stay in step
    // with it. For other kinds a revision "B" gives "[B]" at once.
    if (AsmStructUtils::NodeIsA(self, 23) == 0 && AsmStructUtils::NodeIsA(self, 26) == 0)
        return "[" + mProductRevision + "]";
    std::set<const AsmNode*> visited;
    return RevisionTag(visited);
}

// Puts the node's own tag first and appends those of the nodes it leads to. A drawing with
// revision "A" whose only child has "C" gives "[A][C]". If that child leads back to the drawing,
// the insert into visited fails and the second visit adds nothing.
std::string AsmNode::RevisionTag(std::set<const AsmNode*>& visited) const
{
    if (mProductRevision.empty() || !visited.insert(this).second)
        return "";
    std::string tag = "[" + mProductRevision + "]";
    AsmNode* self = const_cast<AsmNode*>(this);
    // Followed only for exactly one child link; with none or several the tag stays that of the
    // node itself.
    if (AsmStructUtils::NodeIsA(self, 23) != 0 && mChildLinks.size() == 1 && mChildLinks[0] != nullptr &&
        mChildLinks[0]->GetChild() != nullptr)
    {
        tag += mChildLinks[0]->GetChild()->RevisionTag(visited);
    }
    // The first father link alone decides. If it is null or has no father, later ones are not
    // tried.
    if (AsmStructUtils::NodeIsA(self, 26) != 0 && !mFatherLinks.empty() && mFatherLinks[0] != nullptr &&
        mFatherLinks[0]->GetFather() != nullptr)
    {
        tag += mFatherLinks[0]->GetFather()->RevisionTag(visited);
    }
    return tag;
}

// Joins the values whose keys occur in the option pattern, in the order of the keys. The pattern
// "#RE#-#PN#" with identifier "P1" and revision "B" gives "B_P1": other text in the pattern, here
// the dash, does not reach the result.
std::string AsmNode::GetLongProductIdentifier(const char* separator) const
{
    // Only the first character of the separator counts, and null stands for '_'.
    const char sep = separator == nullptr ? '_' : *separator;
    const std::string pattern = OrvOpt::CatiaNodeProductIdentifierLong();
    if (pattern.empty())
        return mProductIdentifier;
    const std::pair<const char*, const std::string*> placeholders[] = {{"#PN#", &mProductIdentifier},
                                                                       {"#RE#", &mProductRevision},
                                                                       {"#DF#", &RareOrEmpty().mProductDefinition},
                                                                       {"#NO#", &mProductLabel}};
    // The map sorts the values by their position in the pattern. As find reports the first
    // occurrence, a key repeated in the pattern is used once.
    std::map<size_t, const std::string*> byPosition;
    for (const auto& [key, value] : placeholders)
    {
        const size_t position = pattern.find(key);
        if (position != std::string::npos)
            byPosition[position] = value;
    }
    std::string result;
    for (const auto& [position, value] : byPosition)
    {
        (void)position;
        // An empty value brings no separator either, so a missing revision leaves no doubled '_'
        // behind.
        if (!value->empty())
            result += *value + sep;
    }
    // Each value added a separator after itself, so the last one is surplus.
    if (!result.empty())
        result.pop_back();
    // With no key in the pattern, or only empty values, the plain identifier is the answer.
    return result.empty() ? mProductIdentifier : result;
}

std::string AsmNode::GetTorque() const
{
    return GetQlnVersionEntityAttr("I4torque");
}

// The entity is tested first, so without one the attribute is not read. An entity with an empty
// torque counts as having none.
int AsmNode::HasTorque() const
{
    return GetQlnVersionEntity() != nullptr && !GetTorque().empty() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Encodings

void AsmNode::SetMetaDataEncoding(int encoding)
{
    // The encoding can leave 0 once and may then only be repeated: 1 after 1 passes, 2 after 1
    // aborts and keeps 1. A change would misread the texts already stored.
    if (mMetaDataEncoding != 0 && mMetaDataEncoding != encoding)
    {
        OrvQuorel::Abort("Internal error in AsmNode::SetMetaDataEncoding, resetting the value", 1);
        return;
    }
    mMetaDataEncoding = encoding;
}

// Goes through the setter, so a node that already holds the other encoding aborts here too.
void AsmNode::SetMetaDataEncodingPerOption()
{
    SetMetaDataEncoding(OrvOpt::QuorelEnableUTF8() ? 2 : 1);
}

std::string AsmNode::GetMetaDataEncodingAsString() const
{
    return EncodingAsString(mMetaDataEncoding);
}

void AsmNode::SetFilenameEncoding(int encoding)
{
    // The same rule as for the metadata encoding, but with a value of its own, so file names and
    // product texts may differ in encoding.
    if (mFilenameEncoding != 0 && mFilenameEncoding != encoding)
    {
        OrvQuorel::Abort("Internal error in AsmNode::SetFilenameEncoding, resetting the value", 1);
        return;
    }
    mFilenameEncoding = encoding;
}

void AsmNode::SetFilenameEncodingPerOption()
{
    SetFilenameEncoding(OrvOpt::QuorelEnableUTF8() ? 2 : 1);
}

std::string AsmNode::GetFilenameEncodingAsString() const
{
    return EncodingAsString(mFilenameEncoding);
}

// ---------------------------------------------------------------------------
// Design-table documents

void AsmNode::AddDTDoc(const std::string& path, int active)
{
    // The normalized path is the map key, so adding the same path again updates its flag and makes
    // no second entry.
    const std::string normalized = OrvSystemTools::GetUniquePath(path, 0);
    const std::string fileName = OrvFileTools::ExtractFileName(normalized);
    for (const auto& [key, flag] : RareOrEmpty().mDTDocs)
    {
        // With "/a/t.xls" stored as active, "/b/t.xls" is refused as active but accepted as
        // inactive, because the flags then differ. An equal key is let through so that its flag
        // can change.
        if (key != normalized && OrvFileTools::ExtractFileName(key) == fileName && flag == active)
        {
            OrvQuorel::Output(std::string(active != 0 ? "Active" : "Inactive") +
                                  " DT doc has already been added with another path, do not add it a 2nd time:",
                              "1st: >" + key + "< / 2nd: >" + path + "<", ORV_OUT_WARNING);
            return;
        }
    }
    MakeRare().mDTDocs[normalized] = active;
}

int AsmNode::HasActiveDTDoc() const
{
    for (const auto& [key, flag] : RareOrEmpty().mDTDocs)
    {
        (void)key;
        if (flag != 0)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Product identifier rules

std::string AsmNode::ExportifyProdId()
{
    const char* context = "AsmNode::ExportifyProdId";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for >" + GetAddressText() + "<");
        DumpInfo();
    }
    // The replacements run on a copy, so the node changes at most once, after the last character.
    std::string working = mProductIdentifier;
    const std::string invalid = OrvOpt::QuorelInvalidPNChars();
    // With "/ " as the invalid characters, "A/B C" becomes "A_B C" in the first round and "A_B_C"
    // in the second.
    for (char c : invalid)
    {
        const std::string character(1, c);
        if (trace)
        {
            OrvQuorel::DebugOutput(context, "Processing replchar >" + character + "<");
            OrvQuorel::DebugOutput(context, "prodid (before replacing >" + character + "<)  >" + working + "<");
        }
        working = OrvStringTools::ReplaceSubString(working, character, "_");
        if (trace)
            OrvQuorel::DebugOutput(context, "prodid (after  replacing >" + character + "<)  >" + working + "<");
    }
    // An identifier with none of these characters gives no warning and does not raise its set
    // flag.
    if (working != mProductIdentifier)
    {
        OrvQuorel::Output("Changing product identifier from >" + mProductIdentifier + "<",
                          "                              to >" + working + "<", ORV_OUT_WARNING);
        SetProductIdentifier(working);
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting  for >" + GetAddressText() + "<");
        DumpInfo();
    }
    return mProductIdentifier;
}

void AsmNode::PostFix()
{
    const char* context = "AsmNode::PostFix";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for >" + GetAddressText() + "<");
        DumpInfo();
    }
    if (mPostFixed != 0)
        return;
    // Raised before the options are looked at, so a call that returns early also uses up the
    // node's turn: a later call changes nothing, even if the options differ by then.
    mPostFixed = 1;
    if (!OrvOpt::QuorelQlnExport())
        return;
    if (OrvOpt::QuorelCPPostfixing() != OrvOptEnum::QuorelCPPostfixing::Yes)
        return;
    const std::string postfix = OrvOpt::QuorelCPPostfix();
    if (postfix.empty())
        return;

    // The new name would no longer lead to a file already written under the old one. Like the
    // checks below, this runs before any name is changed.
    if (mExternalName != kNullName && OrvFileTools::FileExists(GetExternalFullPath()) != 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + GetExternalFullPath() + "< exists", 1);
        return;
    }
    if (IsComponent() != 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + mExternalName + "|" + mProductIdentifier + "|" +
                             GetAddressText() + "< is a component node",
                         1);
        return;
    }
    // An NX product (P1.prt) is as much a product as a CATProduct file.
    if (!IsNoFileName(mExternalName) && AsmStructUtils::NodeIsA(this, "CATProduct", false) == 0 &&
        AsmStructUtils::NodeIsA(this, 21) == 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + mExternalName + "||" + GetAddressText() +
                             "< is a non-product node",
                         1);
        return;
    }
    const std::string oldId = mProductIdentifier;
    SetProductIdentifier(oldId + postfix);
    OrvQuorel::DebugOutput(context, "Changing product identifier from >" + oldId + "< to >" + mProductIdentifier + "<");
    // The initial identifier becomes the one right before the postfix, not the first ever set:
    // "P0", then "P1", with postfix "_X" ends as "P1_X" with "P1" as the initial one.
    mInitialProductIdentifier = oldId;
    // The names get their postfix right here, so none may stay pending. Without a rare record
    // there is nothing to clear.
    if (mpRare != nullptr)
    {
        mpRare->mPendingExtNamePostfix.clear();
        mpRare->mPendingExtNameNewPostfix.clear();
    }
    const std::string oldName = mExternalName;
    const std::string newName = OrvFileTools::AddPostfix(oldName, postfix);
    // A placeholder for a missing file name must not get a postfix, or it would pass for a real
    // name; such a node changes its identifier only.
    if (!IsNoFileName(oldName))
    {
        SetExternalName(newName, 0);
        // Takes the member and not newName, so the new name follows whatever SetExternalName has
        // stored.
        SetExternalNameNew(mExternalName, 0);
        OrvQuorel::DebugOutput(context,
                               "Changing product file name  from >" + oldName + "< to >" + newName + " (effectively)<");
    }
    else
    {
        OrvQuorel::DebugOutput(context, "NOT Changing product file name  from >" + oldName + "< to >" + newName + "<");
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting for >" + GetAddressText() + "<");
        DumpInfo();
    }
}
