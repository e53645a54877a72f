/*
 * Implements the edge between a father and a child node, with its placement, names, count,
 * markers, NX tags and QLN entity. Links are kept small: an identity rotation is stored as no
 * record at all, and seldom used data sits in a Rare record made on the first write that needs it,
 * so readers must allow for both being absent. The nodes list their links too, so an end is moved
 * with the Reroute methods; SetFather and SetChild change this side only. Changes of the ends
 * clear the name caches of AsmStructUtils.
 */
#include "asm/AsmLink.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "asm/AsmInstanceNames.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "nxwrapper/ORVNXBlockPool.h"
#include "nxwrapper/ORVNXTransform.h"
#include "qln/OrvQLNEntity.h"

namespace
{

// One absolute tolerance for matrix cells, lengths and scales alike; a difference of exactly this
// size still counts as equal.
constexpr double kTolerance = 1e-7;
AsmLink::Statics gAsmLinkStatics;

bool Differs(double a, double b)
{
    return std::fabs(a - b) > kTolerance;
}

std::string AsmLinkError(const std::string& function, int line, const std::string& reason)
{
    return OrvStringTools::InternalError(function, line, __FILE__, reason);
}

} // namespace

AsmLink::AsmLink(AsmNode* father, AsmNode* child, const double rotation[3][3], const double translation[3],
                 double scale, int attach)
{
    // Two null ends are equal as well, so this constructor does not accept them; a free link
    // without ends is made with the constructor that takes no placement.
    if (father == child)
    {
        if (father != nullptr)
            father->DumpInfo();
        OrvQuorel::Abort("Internal error in AsmLink ctor, father == child", 1);
    }
    mFather = father;
    mChild = child;
    SetTransformation(rotation, translation, scale);
    AttachAndNumber(attach);
}

AsmLink::AsmLink(AsmNode* father, AsmNode* child, int attach)
{
    // Two null ends are allowed here: Multiply and MultiplyChain create their results that way.
    if (father != nullptr && child != nullptr && father == child)
    {
        father->DumpInfo();
        OrvQuorel::Abort("Internal error in AsmLink ctor, father == child", 1);
    }
    mFather = father;
    mChild = child;
    AttachAndNumber(attach);
}

void AsmLink::AttachAndNumber(int attach)
{
    if (attach != 0)
    {
        if (mFather == nullptr || mChild == nullptr)
        {
            OrvQuorel::Abort("Internal error in AsmLink ctor, cannot attach without father and child", 1);
        }
        else
        {
            // Both nodes are told, so the link can be reached from either side, and cached answers
            // about children are dropped because the father has just gained one.
            mChild->AddFatherLink(this);
            mFather->AddChildLink(this);
            AsmStructUtils::ClearHasChildWithNameCaches();
        }
    }
    // Unattached links draw a number too, so ids follow the order of creation and not the order in
    // the structure.
    mId = static_cast<uint32_t>(gAsmLinkStatics.nextLinkId++);
}

// The copy gets its own id and its own rotation and Rare records, but points to the same nodes and
// the same QLN entity. It is not entered in the link lists of the nodes, and although the tag
// values are copied, the tag maps are not pointed at it.
AsmLink::AsmLink(const AsmLink& other)
    : mFather(other.mFather), mChild(other.mChild),
      mRotation(other.mRotation == nullptr ? nullptr : std::make_unique<Rotation>(*other.mRotation)),
      mInstanceName(other.mInstanceName), mAssembledName(other.mAssembledName),
      mRare(other.mRare == nullptr ? nullptr : std::make_unique<Rare>(*other.mRare)), mQlnEntity(other.mQlnEntity),
      mId(static_cast<uint32_t>(gAsmLinkStatics.nextLinkId++)), mInstPID(other.mInstPID), mRelCount(other.mRelCount),
      mLocalOccComponentTag(other.mLocalOccComponentTag), mLocalInstComponentTag(other.mLocalInstComponentTag),
      mHasAxisRotation(other.mHasAxisRotation), mHasReflection(other.mHasReflection), mNamesKnown(other.mNamesKnown),
      mNamesShared(other.mNamesShared)
{
    for (int i = 0; i < 3; ++i)
        mTranslation[i] = other.mTranslation[i];
    AsmStructUtils::ClearHasChildWithNameCaches();
}

// The owned QLN entities are the one thing left out: they are held by unique pointers and stay
// with the source link.
AsmLink::Rare::Rare(const Rare& other)
    : otherAssembledNames(other.otherAssembledNames), description(other.description), markers(other.markers),
      extInstanceName(other.extInstanceName), rotationAngle(other.rotationAngle), visState(other.visState)
{
    for (int i = 0; i < 4; ++i)
        color[i] = other.color[i];
    for (int i = 0; i < 3; ++i)
    {
        rotationAxis[i] = other.rotationAxis[i];
        for (int j = 0; j < 3; ++j)
            reflection[i][j] = other.reflection[i][j];
    }
}

AsmLink::Rare::~Rare() = default;

AsmLink::~AsmLink()
{
    // A deleted link must not be found again through the NX tag maps.
    if (mLocalOccComponentTag != -1 || mLocalInstComponentTag != -1)
    {
        AsmStructUtils::ForgetLink(this, mLocalOccComponentTag, mLocalInstComponentTag);
    }
    // Only the pointers of this link are cleared; the link lists of the two nodes are not touched
    // here.
    mFather = nullptr;
    mChild = nullptr;
}

namespace
{
ORVNXBlockPool& LinkPool()
{
    // Never destroyed: links deleted at exit still give their blocks back.
    static ORVNXBlockPool* pool = new ORVNXBlockPool(sizeof(AsmLink));
    return *pool;
}
} // namespace

// The pool hands out blocks of exactly one AsmLink, so a request of another size, as from a larger
// derived class, goes to the global heap. The delete below must decide by the same size test, or a
// block would return to the wrong place.
void* AsmLink::operator new(std::size_t size)
{
    return size == sizeof(AsmLink) ? LinkPool().Allocate() : ::operator new(size);
}

void AsmLink::operator delete(void* link, std::size_t size)
{
    if (size == sizeof(AsmLink))
        LinkPool().Free(link);
    else
        ::operator delete(link);
}

AsmLink::Statics& AsmLink::State()
{
    return gAsmLinkStatics;
}

// Changes this side only: neither the old nor the new father's list of links is adapted.
// RerouteToFather does the whole move.
void AsmLink::SetFather(AsmNode* father)
{
    AsmStructUtils::ClearHasChildWithNameCaches();
    mFather = father;
}

void AsmLink::SetChild(AsmNode* child)
{
    AsmStructUtils::ClearHasChildWithNameCaches();
    mChild = child;
}

void AsmLink::RerouteToFather(AsmNode* newFather)
{
    // The old father has to be remembered before SetFather overwrites it, since its list is
    // cleaned last.
    AsmNode* oldFather = mFather;
    SetFather(newFather);
    if (newFather != nullptr)
        newFather->AddChildLink(this);
    if (oldFather != nullptr)
        oldFather->RemoveChildLink(this, 1);
}

void AsmLink::RerouteToChild(AsmNode* newChild)
{
    AsmNode* oldChild = mChild;
    SetChild(newChild);
    if (newChild != nullptr)
        newChild->AddFatherLink(this);
    if (oldChild != nullptr)
        oldChild->RemoveFatherLink(this, 1);
}

void AsmLink::Revert()
{
    // Both ends are saved first, because RerouteToChild overwrites mChild before the second step
    // needs it. A link from A to B ends up from B to A; its placement is kept as it is and not
    // inverted.
    AsmNode* oldFather = mFather;
    AsmNode* oldChild = mChild;
    OrvQuorel::DebugOutput(
        "", "Reverting the link from father >" + (oldFather == nullptr ? std::string() : oldFather->GetExternalName()) +
                "< to child >" + (oldChild == nullptr ? std::string() : oldChild->GetExternalName()) + "<");
    RerouteToChild(oldFather);
    RerouteToFather(oldChild);
}

const AsmLink::Rotation& AsmLink::Identity()
{
    static constexpr Rotation identity = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, 1.0};
    return identity;
}

// The comparison is by bytes and not by tolerance, so a cell of -0.0 or 1.0000001 gets a record of
// its own and is read back exactly as it was written.
void AsmLink::StoreRotation(const double rotation[3][3], double scale)
{
    const Rotation& identity = Identity();
    if (std::memcmp(rotation, identity.cells, sizeof(identity.cells)) == 0 &&
        std::memcmp(&scale, &identity.scale, sizeof(scale)) == 0)
    {
        mRotation.reset();
        return;
    }
    if (mRotation == nullptr)
        mRotation = std::make_unique<Rotation>();
    // The size is taken from the identity's cells, because the rotation parameter is only a
    // pointer here and its sizeof would be that of a pointer.
    std::memcpy(mRotation->cells, rotation, sizeof(identity.cells));
    mRotation->scale = scale;
}

void AsmLink::GetTransformation(double rotation[3][3], double translation[3], double& scale) const
{
    const auto& turn = Turn();
    for (int i = 0; i < 3; ++i)
    {
        translation[i] = mTranslation[i];
        for (int j = 0; j < 3; ++j)
            rotation[i][j] = turn[i][j];
    }
    scale = Scale();
}

void AsmLink::SetTransformation(const double rotation[3][3], const double translation[3], double scale)
{
    for (int i = 0; i < 3; ++i)
        mTranslation[i] = translation[i];
    StoreRotation(rotation, scale);
}

ORVNXTransform AsmLink::GetAsTransform() const
{
    ORVNXTransform transform;
    transform.SetScale(Scale());
    transform.SetTransform(mTranslation);
    transform.SetRotation(Turn());
    return transform;
}

// Unlike SetTransformation, this also writes the new placement through to the attached QLN entity.
void AsmLink::SetFromTransform(const ORVNXTransform& transform)
{
    double rotation[3][3];
    double scale = 1.0;
    transform.GetScale(scale);
    transform.GetTransform(mTranslation);
    transform.GetRotation(rotation);
    StoreRotation(rotation, scale);
    SynchToQlnEntity();
}

int AsmLink::IsMirror() const
{
    return GetAsTransform().IsMirror();
}

// Works on a copy that is stored only on status 0, so a failed subtraction leaves both the link
// and its entity unchanged.
int AsmLink::Subtract(const ORVNXTransform& transform)
{
    ORVNXTransform placement = GetAsTransform();
    const int status = placement.Subtract(transform);
    if (status == 0)
        SetFromTransform(placement);
    return status;
}

// Returns a new link without father and child, which the caller has to delete. On a null right
// side or a scale other than 1 it warns and returns the link as freshly made, so the result is
// never null.
AsmLink* AsmLink::Multiply(const AsmLink* right) const
{
    auto* result = new AsmLink(nullptr, nullptr, 0);
    if (right == nullptr)
    {
        OrvQuorel::PrintSevereWarning(AsmLinkError("AsmLink::Multiply", __LINE__, "pRight == NULL"), "");
        return result;
    }
    // The formulas below leave the scale out and the result gets scale 1, so both factors must
    // have it.
    if (Differs(Scale(), 1.0) || Differs(right->Scale(), 1.0))
    {
        OrvQuorel::PrintSevereWarning(
            AsmLinkError("AsmLink::Multiply", __LINE__, "Encountered a matrix with scale != 1"), "");
        return result;
    }
    const auto& mine = Turn();
    const auto& theirs = right->Turn();
    double rotation[3][3];
    double translation[3];
    // Points are taken as columns, and the right link is applied first. If this link turns x into
    // y and shifts by (10, 0, 0), and the right one shifts by (1, 0, 0), that shift turns into (0,
    // 1, 0) and the result is (10, 1, 0).
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            rotation[i][j] = mine[i][0] * theirs[0][j] + mine[i][1] * theirs[1][j] + mine[i][2] * theirs[2][j];
        translation[i] = mine[i][0] * right->mTranslation[0] + mine[i][1] * right->mTranslation[1] +
                         mine[i][2] * right->mTranslation[2] + mTranslation[i];
    }
    result->SetTransformation(rotation, translation, 1.0);
    return result;
}

// Multiplies from left to right and returns a new link owned by the caller, even for an empty
// list. A null entry after the first makes Multiply warn and return a fresh link, and the chain
// goes on from that one.
AsmLink* AsmLink::MultiplyChain(const std::vector<AsmLink*>& links)
{
    if (links.empty())
    {
        OrvQuorel::PrintSevereWarning(AsmLinkError("AsmLink::MultiplyChain", __LINE__, "Cannot multiply 0 AsmLinks"),
                                      "");
        return new AsmLink(nullptr, nullptr, 0);
    }
    // Starts from a copy, because the loop deletes each intermediate product and must not delete a
    // link of the caller.
    AsmLink* product = links.front() == nullptr ? new AsmLink(nullptr, nullptr, 0) : new AsmLink(*links.front());
    for (size_t i = 1; i < links.size(); ++i)
    {
        AsmLink* next = product->Multiply(links[i]);
        delete product;
        product = next;
    }
    // With a single entry the product is still the plain copy and carries the ends of its source,
    // so they are cleared for every length.
    product->SetFather(nullptr);
    product->SetChild(nullptr);
    return product;
}

// Works with the tolerance, so a link that holds a rotation record may still count as identity.
int AsmLink::IsIdentity() const
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(mTranslation[i]) > kTolerance)
            return 0;
        for (int j = 0; j < 3; ++j)
        {
            if (Differs(Turn()[i][j], i == j ? 1.0 : 0.0))
                return 0;
        }
    }
    return Differs(Scale(), 1.0) ? 0 : 1;
}

// Sum of the three falling diagonals less the three rising ones. A pure rotation gives 1 and a
// mirroring one -1.
double AsmLink::GetDeterminant() const
{
    const auto& r = Turn();
    return r[0][0] * r[1][1] * r[2][2] + r[1][0] * r[2][1] * r[0][2] + r[2][0] * r[0][1] * r[1][2] -
           r[0][2] * r[1][1] * r[2][0] - r[1][2] * r[2][1] * r[0][0] - r[2][2] * r[0][1] * r[1][0];
}

// Only reports: the result is 1 whatever is found, and the findings go to the log as warnings,
// with a dump of the matrix attributes when an entity is attached.
int AsmLink::CheckTransformation() const
{
    // Every link is checked once on import and nearly all pass: the entity's
    // id is only spelt out for a warning.
    const auto context = [this]()
    { return mQlnEntity == nullptr ? std::string() : " on trafo entity >" + mQlnEntity->GetPrefixedId() + "<"; };
    if (Differs(Scale(), 1.0))
    {
        OrvQuorel::PrintSevereWarning(
            std::string("Bad trafo scale >") + OrvSystemTools::Ftoa(Scale()) + "<" + context(), "");
        if (mQlnEntity != nullptr)
            mQlnEntity->Dump(nullptr, "Tmatrix*");
    }
    const double determinant = GetDeterminant();
    // The absolute value lets mirrored placements with determinant -1 pass.
    if (Differs(std::fabs(determinant), 1.0))
    {
        OrvQuorel::PrintSevereWarning(
            std::string("Bad determinant >") + OrvSystemTools::Ftoa(determinant) + "<" + context(), "");
        if (mQlnEntity != nullptr)
            mQlnEntity->Dump(nullptr, "Tmatrix*");
    }
    return 1;
}

// Writes 16 numbers separated by blanks: three matrix rows, each filled up with a 0, then the
// translation and the scale. A plain shift by 5 along x has the values 1 0 0 0 0 1 0 0 0 0 1 0 5 0
// 0 1.
std::string AsmLink::GetTransformationAsString(const char* format) const
{
    std::string text;
    auto append = [&text, format](double value)
    {
        if (!text.empty())
            text += ' ';
        text += OrvSystemTools::Dtoa(value, format);
    };
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            append(Turn()[i][j]);
        append(0.0);
    }
    for (double value : mTranslation)
        append(value);
    append(Scale());
    return text;
}

// Returns the number of differing values, not an order: 0 means equal. The placement contributes
// up to 13 (three shifts, nine cells, one scale); without transformOnly the name, count, two flags
// and four colour parts raise this to at most 21.
int AsmLink::Compare(const AsmLink& other, int transformOnly) const
{
    const bool trace = OrvSystemTools::TestSwitchIsSetTo("AsmLinkCompare") != 0;
    OrvLog& log = *smpFileLog;
    int differences = 0;
    if (trace)
        log << "Compare with AsmLink " << other.GetAddressText() << std::endl;
    // The number in each trace line is the running total after that check, so the first line where
    // it rises shows the difference.
    auto framed = [&](const char* prefix, const char* label, const std::string& mine, const std::string& theirs)
    {
        if (trace)
            log << prefix << differences << label << mine << "</>" << theirs << "<" << std::endl;
    };
    if (transformOnly == 0)
    {
        if (mInstanceName.View() != other.mInstanceName.View())
            ++differences;
        // Tested here as well, so that the two names are turned into strings only when tracing.
        if (trace)
            framed("ret 1  ", "InstName >", mInstanceName.Str(), other.mInstanceName.Str());
        if (mRelCount != other.mRelCount)
            ++differences;
        framed("ret 2  ", "RelCt    >", std::to_string(mRelCount), std::to_string(other.mRelCount));
        if (mHasAxisRotation != other.mHasAxisRotation)
            ++differences;
        framed("ret 3  ", "Rot      >", std::to_string(mHasAxisRotation), std::to_string(other.mHasAxisRotation));
        if (mHasReflection != other.mHasReflection)
            ++differences;
        framed("ret 4  ", "Refl     >", std::to_string(mHasReflection), std::to_string(other.mHasReflection));
    }
    for (int i = 0; i < 3; ++i)
    {
        if (Differs(mTranslation[i], other.mTranslation[i]))
            ++differences;
        if (trace)
        {
            log << "ret 5  " << differences << " t1 = " << mTranslation[i] << " t2 = " << other.mTranslation[i]
                << std::endl;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (Differs(Turn()[i][j], other.Turn()[i][j]))
                ++differences;
            if (trace)
            {
                log << "ret 6  " << differences << " m1 = " << Turn()[i][j] << " m2 = " << other.Turn()[i][j]
                    << std::endl;
            }
        }
    }
    if (Differs(Scale(), other.Scale()))
        ++differences;
    if (trace)
        log << "ret 7  " << differences << " sc1 = " << Scale() << " sc2 = " << other.Scale() << std::endl;
    if (transformOnly == 0)
    {
        // Alpha first, then red, green, blue; compared exactly, so a NaN always differs.
        const int order[4] = {3, 0, 1, 2};
        const char* prefixes[4] = {"ret 8  ", "ret 9  ", "ret 10 ", "ret 11 "};
        const char* labels[4] = {"Col.a >", "Col.r >", "Col.g >", "Col.b >"};
        for (int k = 0; k < 4; ++k)
        {
            // A link without a record counts as white and opaque, in step with SetColor, which
            // makes no record for that colour.
            const float mine = mRare == nullptr ? 1.0f : mRare->color[order[k]];
            const float theirs = other.mRare == nullptr ? 1.0f : other.mRare->color[order[k]];
            if (!(mine == theirs))
                ++differences;
            if (trace)
                log << prefixes[k] << differences << labels[k] << mine << "</>" << theirs << "<" << std::endl;
        }
    }
    return differences;
}

// For writers only: a getter that called this would give each link it reads a record.
AsmLink::Rare& AsmLink::EnsureRare()
{
    if (mRare == nullptr)
        mRare = std::make_unique<Rare>();
    return *mRare;
}

// One shared record with the default values, so getters can read a link without a record in the
// same way as one that has it.
const AsmLink::Rare& AsmLink::NoRare()
{
    static const Rare none;
    return none;
}

void AsmLink::SetExtInstanceName(const std::string& name)
{
    // The shortcut holds only while there is no record. Once there is one, an empty name must be
    // written too, or the old name would remain.
    if (mRare == nullptr && name.empty())
        return;
    EnsureRare().extInstanceName = name;
}

void AsmLink::SetVisState(int state)
{
    if (mRare == nullptr && state == 0)
        return;
    EnsureRare().visState = state;
}

void AsmLink::SetProductDescription(const std::string& text)
{
    if (mRare == nullptr && text.empty())
        return;
    EnsureRare().description = text;
}

// Most of the saving comes from variants with equal names sharing one string. A bit in mNamesKnown
// says the variant has been assembled, a bit in mNamesShared that it reads mAssembledName;
// otherwise its name is in the map. If variants 0 and 2 both give "Bolt.1" and variant 1 gives
// "Nut.1", the shared bits are 101, the known bits 111, and only variant 1 takes a map entry.
void AsmLink::KeepAssembledName(int variant, std::string&& name)
{
    const auto bit = static_cast<uint8_t>(1u << variant);
    // An equal name stays where it lies: views taken of it stay good.
    const bool same = mAssembledName.View() == name;
    // The kept name may change only while no other variant reads it.
    if (same || (mNamesShared & ~bit) == 0)
    {
        if (!same)
            mAssembledName.Assign(name);
        mNamesShared |= bit;
        // An entry from an earlier round is out of date now that the variant reads the shared
        // string.
        if (mRare != nullptr)
            mRare->otherAssembledNames.erase(variant);
    }
    else
    {
        EnsureRare().otherAssembledNames[variant] = std::move(name);
        // Without clearing the bit the reader would still return the shared string, which belongs
        // to the other variants.
        mNamesShared &= static_cast<uint8_t>(~bit);
    }
    mNamesKnown |= bit;
}

// Returns a view into the link's own storage, so it must not be used after the link is gone or
// after the same variant has been assembled again with another result. A nonzero force assembles
// anew even when the name is known.
std::string_view AsmLink::GetAssembledInstanceName(int force, int variant)
{
    // Variants outside the slots have no bit and cannot be shifted into the masks; for them the
    // presence of a map entry says whether the name is known.
    const bool slotted = variant >= 0 && variant < kNameSlots;
    const auto bit = static_cast<uint8_t>(slotted ? 1u << variant : 0u);
    const bool known =
        slotted ? (mNamesKnown & bit) != 0 : mRare != nullptr && mRare->otherAssembledNames.count(variant) != 0;
    if (!known || force != 0)
    {
        const int isProduct =
            mChild != nullptr && (AsmStructUtils::NodeIsA(mChild, 21) != 0 || AsmStructUtils::NodeIsA(mChild, 7) != 0)
                ? 1
                : 0;
        // Assembling may set notes of this link, so the records are asked for only afterwards.
        std::string name = AsmInstanceNames::AssembleInstanceName(isProduct, mChild, this, "", variant);
        if (slotted)
            KeepAssembledName(variant, std::move(name));
        else
            EnsureRare().otherAssembledNames[variant] = std::move(name);
    }
    if (slotted && (mNamesShared & bit) != 0)
        return mAssembledName.View();
    // The record exists at this point: a known name outside the shared string lies in its map, and
    // a new one has just been put there.
    return mRare->otherAssembledNames[variant];
}

std::string AsmLink::GetRelCountAsString() const
{
    return mRelCount < 0 ? std::string() : std::to_string(mRelCount);
}

// A text that does not start with a number gives 0 and not "unset", so unset has to be passed as
// "-1". The empty text that GetRelCountAsString returns for a negative count therefore does not
// lead back to that count.
void AsmLink::SetRelCountFromString(const std::string& text)
{
    SetRelCount(std::atoi(text.c_str()));
}

std::string AsmLink::GetAddressText() const
{
    return OrvSystemTools::GetAddr(this);
}

void AsmLink::GetColor(float& red, float& green, float& blue, float& alpha) const
{
    const float* color = (mRare == nullptr ? NoRare() : *mRare).color;
    red = color[0];
    green = color[1];
    blue = color[2];
    alpha = color[3];
}

void AsmLink::SetColor(float red, float green, float blue, float alpha)
{
    // The usual white needs no record.
    if (mRare == nullptr && red == 1.0f && green == 1.0f && blue == 1.0f && alpha == 1.0f)
        return;
    float* color = EnsureRare().color;
    color[0] = red;
    color[1] = green;
    color[2] = blue;
    color[3] = alpha;
}

// Keeps the angle and axis beside the placement; the rotation matrix is not changed by it. The
// flag tells a set rotation from the defaults that GetAxisRotation returns without a record.
void AsmLink::SetAxisRotation(double angle, const double axis[3])
{
    Rare& rare = EnsureRare();
    rare.rotationAngle = angle;
    for (int i = 0; i < 3; ++i)
        rare.rotationAxis[i] = axis[i];
    mHasAxisRotation = 1;
}

void AsmLink::GetAxisRotation(double& angle, double axis[3]) const
{
    const Rare& extras = mRare == nullptr ? NoRare() : *mRare;
    angle = extras.rotationAngle;
    for (int i = 0; i < 3; ++i)
        axis[i] = extras.rotationAxis[i];
}

// The three vectors become the rows of the stored matrix, and GetReflection hands them back in the
// same order.
void AsmLink::SetReflection(const double first[3], const double second[3], const double third[3])
{
    Rare& rare = EnsureRare();
    for (int i = 0; i < 3; ++i)
    {
        rare.reflection[0][i] = first[i];
        rare.reflection[1][i] = second[i];
        rare.reflection[2][i] = third[i];
    }
    mHasReflection = 1;
}

void AsmLink::GetReflection(double first[3], double second[3], double third[3]) const
{
    const Rare& extras = mRare == nullptr ? NoRare() : *mRare;
    for (int i = 0; i < 3; ++i)
    {
        first[i] = extras.reflection[0][i];
        second[i] = extras.reflection[1][i];
        third[i] = extras.reflection[2][i];
    }
}

std::string AsmLink::GetQlnEntityAttr(const std::string& name) const
{
    if (mQlnEntity == nullptr)
    {
        OrvQuorel::Output("GetQlnEntityAttr: AsmLink " + GetAddressText() + " does not have a qln entity attached", "",
                          ORV_OUT_WARNING);
        return "";
    }
    return mQlnEntity->GetAttrVal(name);
}

void AsmLink::SetQlnEntityAttr(const std::string& name, const std::string& value)
{
    if (mQlnEntity == nullptr)
    {
        OrvQuorel::Output("SetQlnEntityAttr: AsmLink " + GetAddressText() + " does not have a qln entity attached", "",
                          ORV_OUT_WARNING);
        return;
    }
    mQlnEntity->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
}

// Writes all 16 cells as attributes Tmatrix11 to Tmatrix44. The early return also avoids one
// warning per cell for a link without entity.
void AsmLink::SynchToQlnEntity()
{
    if (mQlnEntity == nullptr)
        return;
    const ORVNXTransform transform = GetAsTransform();
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            // The indices are swapped on purpose of layout: the attribute's first digit is the
            // second index of the transform, so Tmatrix41 takes Get(0, 3).
            SetQlnEntityAttr("Tmatrix" + std::to_string(i + 1) + std::to_string(j + 1),
                             OrvSystemTools::Ftoa(transform.Get(j, i)));
        }
    }
}

void AsmLink::MakeAssmRelEntity()
{
    if (mQlnEntity != nullptr)
        mQlnEntity->MakeAssmRelEntity();
}

void AsmLink::MakeGeoRelEntity()
{
    if (mQlnEntity != nullptr)
        mQlnEntity->MakeGeoRelEntity();
}

// A copy made here has no other owner, so the link keeps it until it ends;
// entities attached with SetQlnEntity stay their owners'.
void AsmLink::CopyQlnEntity(const AsmLink& other)
{
    // Copying from a link without entity detaches the current one; copies made earlier remain
    // owned by this link.
    if (other.mQlnEntity == nullptr)
    {
        mQlnEntity = nullptr;
        return;
    }
    // Each copy is added and none replaced, so pointers to earlier copies stay good as long as the
    // link lives. Growth of the list moves only the owning pointers, not the entities.
    std::vector<std::unique_ptr<OrvQLNEntity>>& owned = EnsureRare().ownedQlnEntities;
    owned.push_back(std::make_unique<OrvQLNEntity>(*other.mQlnEntity));
    mQlnEntity = owned.back().get();
}

void AsmLink::DumpQlnEntity(int indentation) const
{
    const int mode = OrvQLNRunModes::GetQlnMode();
    // Outside QLN modes 1 to 5 nothing is logged, not even that the entity is missing.
    if (mode < 1 || mode > 5)
        return;
    OrvLog& log = *smpFileLog;
    const std::string blanks = OrvStringTools::FillUp("", indentation, false, ' ');
    if (mQlnEntity == nullptr)
    {
        log << OrvLogAlways << blanks << " QLN entity   = NULL" << std::endl;
        return;
    }
    log << OrvLogAlways << blanks << " QLN entity   :" << std::endl;
    const int inner = indentation + 1;
    mQlnEntity->Dump(&inner, "");
}

// A value of -1 stands for no tag. Going from 7 to 9 warns, removes the entry for 7 and enters 9;
// setting the same tag again just enters it once more without a warning.
void AsmLink::SetLocalOccComponentTag(int tag)
{
    if (mLocalOccComponentTag != -1 && mLocalOccComponentTag != tag)
    {
        OrvQuorel::PrintSevereWarning("Resetting mLocalOccComponentTag from >" + std::to_string(mLocalOccComponentTag) +
                                          "< to >" + std::to_string(tag) + "< on [" + mInstanceName.Str() + "]",
                                      "");
        // Must happen before the field is overwritten, as the old tag is needed to find the entry.
        // The -1 leaves the other kind of tag alone.
        AsmStructUtils::ForgetLink(this, mLocalOccComponentTag, -1);
    }
    mLocalOccComponentTag = tag;
    AsmStructUtils::SetLinkFromLocalOccComponent(tag, this);
}

void AsmLink::SetLocalInstComponentTag(int tag)
{
    if (mLocalInstComponentTag != -1 && mLocalInstComponentTag != tag)
    {
        OrvQuorel::PrintSevereWarning("Resetting mLocalInstComponentTag from >" +
                                          std::to_string(mLocalInstComponentTag) + "< to >" + std::to_string(tag) +
                                          "< on [" + mInstanceName.Str() + "]",
                                      "");
        // The same step for the instance tag, with the arguments the other way round.
        AsmStructUtils::ForgetLink(this, -1, mLocalInstComponentTag);
    }
    mLocalInstComponentTag = tag;
    AsmStructUtils::SetLinkFromLocalInstComponent(tag, this);
}

void AsmLink::SetMarker(const std::string& key, const std::string& value)
{
    std::map<std::string, std::string>& markers = EnsureRare().markers;
    auto found = markers.find(key);
    // Only a changed value is reported; setting the same value again is silent.
    if (found != markers.end() && found->second != value)
    {
        OrvQuorel::Output("Resetting marker on AsmLink from >" + found->second + "< to >" + value + "<", "",
                          ORV_OUT_WARNING);
    }
    markers[key] = value;
}

// The return value tells a missing marker from one with an empty value, since the text is empty in
// both cases.
int AsmLink::GetMarker(const std::string& key, std::string& value) const
{
    value.clear();
    if (mRare == nullptr)
        return 0;
    auto found = mRare->markers.find(key);
    if (found == mRare->markers.end())
        return 0;
    value = found->second;
    return 1;
}

int AsmLink::HasMarker(const std::string& key) const
{
    return mRare != nullptr && mRare->markers.count(key) != 0 ? 1 : 0;
}

void AsmLink::CopyMarkers(const AsmLink& other)
{
    if (&other == this || other.mRare == nullptr)
        return;
    // Markers of the other link win over those with the same key here, with the warning of
    // SetMarker; keys found only on this link stay.
    for (const auto& [key, value] : other.mRare->markers)
        SetMarker(key, value);
}

void AsmLink::DumpMarkers(int indentation) const
{
    OrvLog& log = *smpFileLog;
    const std::string blanks = OrvStringTools::FillUp("", indentation, false, ' ');
    if (mRare == nullptr)
        return;
    for (const auto& [key, value] : mRare->markers)
    {
        log << OrvLogAlways << blanks << "marker       = " << key;
        // A marker without a value is printed as its key alone, without the separator.
        if (!value.empty())
            log << " | " << value;
        log << std::endl;
    }
}
