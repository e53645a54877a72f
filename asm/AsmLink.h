#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nxwrapper/ORVNXPackedText.h"

class AsmNode;
class OrvQLNEntity;
class ORVNXTransform;

// One instance of a child node inside a father node, with its placement
// (rotation R, translation t, scale s), names, colour and markers.
class AsmLink
{
public:
    AsmLink(AsmNode* father, AsmNode* child, const double rotation[3][3], const double translation[3], double scale,
            int attach);
    AsmLink(AsmNode* father, AsmNode* child, int attach);
    AsmLink(const AsmLink& other);
    AsmLink& operator=(const AsmLink&) = delete;
    ~AsmLink();
    // A run holds one link per placement until its end: links come from a
    // pool, without a heap header apiece.
    static void* operator new(std::size_t size);
    static void operator delete(void* link, std::size_t size);

    AsmNode* GetFather() const { return mFather; }
    AsmNode* GetChild() const { return mChild; }
    void SetFather(AsmNode* father);
    void SetChild(AsmNode* child);
    void RerouteToFather(AsmNode* newFather);
    void RerouteToChild(AsmNode* newChild);
    void Revert();

    // Placement.
    void GetTransformation(double rotation[3][3], double translation[3], double& scale) const;
    void SetTransformation(const double rotation[3][3], const double translation[3], double scale);
    ORVNXTransform GetAsTransform() const;
    void SetFromTransform(const ORVNXTransform& transform);
    int IsMirror() const;
    int Subtract(const ORVNXTransform& transform);
    AsmLink* Multiply(const AsmLink* right) const;
    static AsmLink* MultiplyChain(const std::vector<AsmLink*>& links);
    int IsIdentity() const;
    double GetDeterminant() const;
    int CheckTransformation() const;
    std::string GetTransformationAsString(const char* format) const;
    int Compare(const AsmLink& other, int transformOnly) const;

    // Names and instance data.
    std::string GetInstanceName() const { return mInstanceName.Str(); }
    void SetInstanceName(const std::string& name) { mInstanceName.Assign(name); }
    std::string GetExtInstanceName() const { return mRare == nullptr ? std::string() : mRare->extInstanceName; }
    void SetExtInstanceName(const std::string& name);
    // Kept by the link: the view stays valid until the name is assembled
    // again (force) or the link is gone.
    std::string_view GetAssembledInstanceName(int force, int variant);
    std::string GetProductDescription() const { return mRare == nullptr ? std::string() : mRare->description; }
    void SetProductDescription(const std::string& text);
    int GetRelCount() const { return mRelCount; }
    void SetRelCount(int count) { mRelCount = count; }
    std::string GetRelCountAsString() const;
    void SetRelCountFromString(const std::string& text);
    int64_t GetId() const { return mId; }
    void SetId(int64_t id) { mId = static_cast<uint32_t>(id); }
    std::string GetAddressText() const;
    int GetVisState() const { return mRare == nullptr ? 0 : mRare->visState; }
    void SetVisState(int state);
    int GetInstPID() const { return mInstPID; }
    void SetInstPID(int pid) { mInstPID = pid; }
    void GetColor(float& red, float& green, float& blue, float& alpha) const;
    void SetColor(float red, float green, float blue, float alpha);
    int HasAxisRotation() const { return mHasAxisRotation; }
    int HasReflection() const { return mHasReflection; }
    void SetAxisRotation(double angle, const double axis[3]);
    void GetAxisRotation(double& angle, double axis[3]) const;
    void SetReflection(const double first[3], const double second[3], const double third[3]);
    void GetReflection(double first[3], double second[3], double third[3]) const;

    // QLN relation entity (never owned).
    void SetQlnEntity(OrvQLNEntity* entity) { mQlnEntity = entity; }
    OrvQLNEntity* GetQlnEntity() const { return mQlnEntity; }
    std::string GetQlnEntityAttr(const std::string& name) const;
    void SetQlnEntityAttr(const std::string& name, const std::string& value);
    void SynchToQlnEntity();
    void MakeAssmRelEntity();
    void MakeGeoRelEntity();
    void CopyQlnEntity(const AsmLink& other);
    void DumpQlnEntity(int indentation) const;

    // NX component tags.
    int GetLocalOccComponentTag() const { return mLocalOccComponentTag; }
    void SetLocalOccComponentTag(int tag);
    int GetLocalInstComponentTag() const { return mLocalInstComponentTag; }
    void SetLocalInstComponentTag(int tag);

    // Markers.
    void SetMarker(const std::string& key, const std::string& value);
    int GetMarker(const std::string& key, std::string& value) const;
    int HasMarker(const std::string& key) const;
    void CopyMarkers(const AsmLink& other);
    std::map<std::string, std::string> GetMarkers() const
    {
        return mRare == nullptr ? std::map<std::string, std::string>() : mRare->markers;
    }
    void DumpMarkers(int indentation) const;

private:
    // Appends the link to both ends (attach 1) and gives it its serial number.
    void AttachAndNumber(int attach);
    void Init(AsmNode* father, AsmNode* child);

    // Assembled names of other variants (and of a usual one that differs
    // from the kept name), description, markers, a colour, an exchange
    // file's instance name, axis rotation, reflection and copied entities:
    // most links have none, so they live apart and cost a link a pointer
    // until one is set.
    struct Rare
    {
        Rare() = default;
        // A copy leaves the copied entities to their link.
        Rare(const Rare& other);
        Rare& operator=(const Rare&) = delete;
        ~Rare();
        std::map<int, std::string> otherAssembledNames;
        std::string description;
        std::map<std::string, std::string> markers;
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Only exchange files (PLMXML, XPDM) name their instances.
        std::string extInstanceName;
        double rotationAngle = 0.0;
        double rotationAxis[3] = {0.0, 0.0, 0.0};
        double reflection[3][3] = {};
        // Entities this link copied for itself (CopyQlnEntity); nobody else holds them.
        std::vector<std::unique_ptr<OrvQLNEntity>> ownedQlnEntities;
        // Nothing sets it before the serializer writes it: start visible-neutral at 0.
        int visState = 0;
    };
    Rare& EnsureRare();
    static const Rare& NoRare();

    // Most links place their child unturned and unscaled: rotation and scale
    // live apart only when they are not exactly the identity and 1 (bit for
    // bit, so that a -0 stays).
    struct Rotation
    {
        double cells[3][3];
        double scale;
    };
    static const Rotation& Identity();
    const double (&Turn() const)[3][3] { return (mRotation == nullptr ? Identity() : *mRotation).cells; }
    double Scale() const { return mRotation == nullptr ? 1.0 : mRotation->scale; }
    void StoreRotation(const double rotation[3][3], double scale);

    // The assembled names the NX export asks of every link it places, for
    // the three variants callers ask for (new, old and original name). The
    // three are nearly always the same name, so the link keeps one; a
    // variant whose name differs from it keeps its own among the rare data.
    static constexpr int kNameSlots = 3;
    void KeepAssembledName(int variant, std::string&& name);

    AsmNode* mFather = nullptr;
    AsmNode* mChild = nullptr;
    double mTranslation[3] = {0.0, 0.0, 0.0};
    std::unique_ptr<Rotation> mRotation;
    // Mostly a short number: held in place.
    ORVNXPackedText mInstanceName;
    ORVNXPackedText mAssembledName;
    std::unique_ptr<Rare> mRare;
    OrvQLNEntity* mQlnEntity = nullptr;
    // Serial numbers and exchange-file ids alike fit in 32 bits: with the
    // visibility among the rare data a link takes 104 bytes, not 112.
    uint32_t mId = 0;
    int mInstPID = -1;
    int mRelCount = -1;
    int mLocalOccComponentTag = -1;
    int mLocalInstComponentTag = -1;
    uint8_t mHasAxisRotation = 0;
    uint8_t mHasReflection = 0;
    uint8_t mNamesKnown = 0;  // a bit per variant asked for
    uint8_t mNamesShared = 0; // a bit per variant whose name is mAssembledName

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // Link ids start at 400000.
        int64_t nextLinkId = 400000;
    };

private:
    friend class OrvAsmTestState;
    static Statics& State();
};
