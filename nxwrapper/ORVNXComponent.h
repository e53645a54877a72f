#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPackedText.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXTransform.h"

class ORVNXComparator;
class ORVNXComponent;
class ORVNXComponentAssembly;

// The children of an occurrence: entry i of both arrays describes child i (its
// instance, null where NX gives none, and its occurrence). Made by
// ORVNXComponent::GetChildren, owned by the caller and freed with
// ORVNXComponent::TidyChildrenList; the components stay with the object manager.
// The main program reads the fields directly.
struct ORVNXComponentList
{
    ORVNXComponent** mInstances;
    ORVNXComponent** mOccurrences;
    std::int32_t mCount;
};

// The NX objects of an occurrence's direct children, in NX's order.
struct HNXCOMPONENTLIST
{
    void** mInstanceHandles;
    void** mOccurrenceHandles;
    std::int32_t mSize;
};

// Suppression of a component in NX combined with the checker's attribute "SuppressedByTZr".
enum ORV_NXCOMP_SUPPRESSION : int
{
    ORV_NXCOMP_NOT_SUPPRESSED = 0,
    ORV_NXCOMP_SUPPRESSED_IN_NX = 1,
    ORV_NXCOMP_SUPPRESSED_IN_NX_TZR = 2,
    ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR = 3
};

// The wrapper of one NX assembly component, seen as instance or as occurrence.
// Made and owned by the object manager. Most members cache an answer NX gave
// once: texts start as "<undefined string value>", pointers as not asked (all
// bits set, apart from null, which is NX's empty answer), ints as -1.
class ORVNXComponent final : public ORVNXObject
{
public:
    explicit ORVNXComponent(void* handle);
    ~ORVNXComponent() override;
    ORVNXComponent(const ORVNXComponent&) = delete;
    ORVNXComponent& operator=(const ORVNXComponent&) = delete;
    // Hundreds of thousands live until the end of a run: they come from a
    // pool of their own, without the heap's header and rounding.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // A component that NX removed leaves the registry but stays alive for the
    // callers that hold it; it is released with the object manager.
    void SetMarker(ORV_NXOBJECT_MARKER marker) override;

    // ---- kind
    int IsProduct();
    int IsPart();
    int IsDrawing();
    int IsOccurrence();
    int IsRootOccurrence();
    int IsDraftingComponent();

    // ---- prototype and broken links
    ORVNXPart* GetPrototype();
    // Why the prototype is missing (LOAD_OK when it is not). Decided once and kept
    // until ResetIsBroken; with checkSuppression a component suppressed in NX counts
    // as broken.
    ORV_NXPART_LOAD_FAILURE_CAUSE IsBroken(int checkSuppression);
    void ResetIsBroken();
    // The part file name (without directory) that the occurrence points to.
    std::string GetBrokenLinkFileName();
    void GetBrokenLinkFileNameC(char* buffer);
    ORVNXPart* ReloadPrototype();

    // ---- placement (translations in millimetres)
    ORVNXTransform GetTransform();
    // 1 moved to the target, 0 already there, -1 refused or failed.
    int SetTransform(ORVNXTransform& target);
    // 0 done, 1 failed.
    int SetReferenceSet(const std::string& name);
    void SetPreferredReferenceSet(const std::string& name);
    void GetPreferredReferenceSetC(char* buffer);

    // ---- children
    ORVNXComponentList* GetChildren(int allLevels, int countOnly, int& count);
    ORVNXComponentList* GetDirectChildren();
    ORVNXComponentList* GetAllChildren();
    // GetDirectChildren of a part's root component; the occurrences listed
    // are the local occurrences of their instances, which learn so here
    // instead of each walking its owner's children once asked.
    ORVNXComponentList* GetDirectChildrenOfRoot();
    static void TidyChildrenList(ORVNXComponentList*& list);
    // An index walk over the children (GetDirectChild) asks for a fresh list
    // at its next step: the kept one may name wrappers released since.
    void ForgetChildWalk() { DropWalkList(); }
    int GetNumChildren(ORV_NXOBJECT_CHILDTYPE childType, int allLevels);
    int GetNumAllChildren(ORV_NXOBJECT_CHILDTYPE childType);
    int GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType) override;
    ORVNXObject* GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType) override;
    static void DumpComponentList(ORVNXComponentList*& list);
    static std::string DumpComponentListOneLine(ORVNXComponentList*& list);

    // ---- dumps
    void ObjectManagerDump(int indent) override;
    void Dump(int indent);
    void DumpChildren(int indent, dump_type scope);

    // ---- names
    std::string Name() override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;
    std::string VeryShortCharacteristicName() override;
    std::string DisplayName();
    void DisplayNameC(char* buffer);
    void ResetShortCharacteristicName();
    std::string GetInstanceName();
    // The same, viewed where the wrapper keeps it: valid until the name is
    // set or read anew. For the many lookups that only compare it.
    std::string_view GetInstanceNameView();
    void GetInstanceNameC(char* buffer);
    std::string GetEffPartNum();
    void GetEffPartNumC(char* buffer);
    int SetStableId(const std::string& id);
    int SetStableIdC(const char* id);
    std::string GetStableId();

    // ---- owners and equivalents
    ORVNXPart* GetDirectOwnerPart();
    ORVNXPart* GetGlobalOwnerPart();
    std::string GetDirectOwnerPartName();
    void GetDirectOwnerPartNameC(char* buffer);
    std::string GetGlobalOwnerPartName();
    void GetGlobalOwnerPartNameC(char* buffer);
    std::string GetContext();
    void GetContextC(char* buffer);
    ORVNXComponent* GetOccurrenceAsInstance();
    ORVNXComponent* GetInstanceAsLocalOccurrence();
    ORVNXComponent* GetLocalEquivalent();
    int IsLocalEquivalent();
    ORVNXObjectList GetGlobalEquivalents();
    // The direct owner part's file name goes into the buffer (513 bytes).
    int GetTransience(char* buffer);

    // ---- JT and Teamcenter
    ORV_JT_WRAPPER_TYPE IsJTWrapper();
    int IsTCBased();

    // ---- suppression
    int IsNXSuppressed();
    ORV_NXCOMP_SUPPRESSION IsSuppressed();
    void ResetTzrSuppressionFlag();
    static std::string SuppressionAsString(ORV_NXCOMP_SUPPRESSION suppression);

    // ---- matching, adding, removing and replacing children
    // 1 when this component matches the comparator, else 0.
    int Matches(ORVNXComparator& comparator);
    // The first child occurrence (depth 0: direct children, else all levels) that matches, or null.
    ORVNXComponent* GetMatchingChildComponent(ORVNXComparator& comparator, int depth);
    // Forwarded to the direct owner assembly; a null name or stable id counts as empty.
    ORVNXComponent* AddComponent(const char* partFile, ORVNXTransform& transform, const char* name,
                                 const char* stableId);
    ORVNXComponent* AddComponent(ORVNXPart& part, ORVNXTransform& transform, const std::string& name,
                                 const std::string& stableId);
    // Removes every matching child that may go; 0 done, 1 error. removed counts only the
    // children that left NX (a tolerated refusal leaves the child suppressed and uncounted).
    int RemoveChildComponents(ORVNXComparator& comparator, int depth, int& removed);
    // Replaces the part an occurrence places, with NX's replace builder / by substitution.
    static ORVNXComponent* ReplaceComponentCPP(ORVNXComponent* occurrence, const char* path, int check);
    static ORVNXComponent* ReplaceComponent(ORVNXComponent* occurrence, const char* path);

    // ---- orphans, hiding and suppression changes
    // Flags this component's wrappers (instance, equivalents, children) removed; 0, or 1 after an NX error.
    int MarkOrphans();
    // The wrappers MarkOrphans flags, gathered while NX still has their objects.
    int CollectOrphans(std::vector<ORVNXComponent*>& orphans);
    int IsNXHidden();
    int SetNXHidden(int hide);
    // 0, or 1 when the component did not end in the target state.
    int SetSuppression(ORV_NXCOMP_SUPPRESSION target);
    void ShowExact();

    // Plugs component creation and the component queries into the object manager.
    static void InstallHooks();

protected:
    int IsPossibleCompMarker(ORV_NXOBJECT_MARKER marker);
    void SetImplicitMarker(ORV_NXOBJECT_MARKER marker) override;
    void ResetAttributeCaches(const std::string& name) override;
    virtual void ResetPointerCaches();

private:
    void* GetPrototypeHandle();
    ORVNXComponent* AddComponentInt(std::string& partFile, ORVNXTransform& transform, const std::string& name,
                                    const std::string& stableId);
    // Compares child index of the list; a right side that cannot be set up is no match.
    static bool ChildMatches(ORVNXComparator& comparator, ORVNXComponentList* list, int index);
    // The direct children of a root occurrence are the local occurrences of their
    // instances: telling the instances spares each a search through the whole list.
    static void KnowLocalOccurrences(ORVNXComponentList* directChildrenOfRoot);
    // The occurrences' wrappers, one per handle (null where the handle is), go to occurrences when given;
    // knownInstances, when given, receives per child the instance wrapper its occurrence knew already
    // (null where NX was asked).
    // The instance wrapper the registered wrapper of the occurrence handle found before and that is
    // still registered, else null; wrapper receives the registered occurrence wrapper when there is one.
    static ORVNXComponent* KnownInstanceOf(void* occurrence, ORVNXComponent*& wrapper);
    HNXCOMPONENTLIST GetDirectChildrenHandles(std::vector<ORVNXComponent*>* occurrences = nullptr,
                                              std::vector<ORVNXComponent*>* knownInstances = nullptr);
    ORVNXComponentAssembly* GetDirectOwnerAssembly();
    // Drops every kept answer of IsNXSuppressed (after NX was told to change one).
    static void NoteSuppressionChange();
    ORVNXComponent* GetInstanceAsOccurrence(ORVNXComponent& child);
    void SetIsJTWrapper();
    // The removal guard: true when the operation must stop (removed, no handle
    // or, with needsOccurrence, an instance); only with "CheckForRemovedObjects".
    bool RemovalGuardStops(const char* method, bool needsOccurrence);
    void DropWalkList();

    // Texts, tables and the list of an index walk that most components
    // never need (a scan wraps two components per occurrence, an update
    // three per placement): made on first use.
    struct Extra;
    Extra& Extras();
    // The extras when made, else null; they are held by a table of their
    // own, so that the many components without any spend no word on them.
    Extra* ExtraIfMade() const { return mHasExtra ? FindExtra() : nullptr; }
    Extra* FindExtra() const;
    void DropExtra();

    // An attribute value asked once and kept: not asked, not set, or the
    // text. One word in the wrapper: a text of up to seven bytes (most
    // effective part numbers) is held in the word itself, a longer one
    // (its length first) in a block of its own.
    class KeptValue
    {
    public:
        KeptValue() = default;
        KeptValue(const KeptValue&) = delete;
        KeptValue& operator=(const KeptValue&) = delete;
        ~KeptValue() { Forget(); }
        bool IsAsked() const { return m_word != kNotAsked; }
        bool IsSet() const { return m_word != kNotAsked && m_word != kUnset; }
        // The text; empty unless set.
        std::string Text() const;
        // The text where it is kept, valid until it is kept anew or forgotten.
        std::string_view View() const { return IsSet() ? ORVNXPackedText::Unpack(m_word) : std::string_view(); }
        void Keep(std::string_view text);
        void KeepUnset();
        void Forget();

    private:
        // A set value is a packed text's word; the two marks are words the
        // packing never makes.
        static constexpr std::uintptr_t kNotAsked = 0;
        static constexpr std::uintptr_t kUnset = 2;
        static_assert(kUnset < ORVNXPackedText::kMarks);
        std::uintptr_t m_word = kNotAsked;
    };

    // Whether GetDirectOwnerPart was answered, and from where: its answer is
    // the part of mDirectOwnerAssembly, which keeps a part once it found it.
    enum class OwnerPart : std::uint8_t
    {
        NotAsked,
        None,
        OfAssembly
    };

    // Three wrappers per placement (instance, local and global occurrence)
    // live until the end of the run: the flags below fill the last word of
    // the base class; the yes/no/not-asked ones (-1) take two bits each.
    std::int8_t mLoadFailureCause;
    std::int8_t mJTWrapperType;
    OwnerPart mDirectOwnerPart = OwnerPart::NotAsked;
    std::int8_t mIsLocalEquivalent : 2;
    std::int8_t mIsOccurrence : 2;
    std::int8_t mIsDraftingComponent : 2;
    // Whether ExtraIfMade finds extras in their table.
    std::uint8_t mHasExtra : 1 = 0;
    // IsNXSuppressed's answer (lowest bit) and, above it, the count of
    // suppression changes in the session when NX gave it, plus one; 0 when
    // no answer is kept. Any change made through a wrapper may concern this
    // component too (every occurrence of an instance shares its state).
    std::uint16_t mNXSuppressed = 0;
    ORVNXPart* mPrototype;
    ORVNXPart* mGlobalOwnerPart;
    ORVNXComponent* mLocalEquivalent;
    ORVNXComponent* mOccurrenceAsInstance;
    ORVNXComponent* mInstanceAsLocalOccurrence;
    ORVNXComponentAssembly* mDirectOwnerAssembly;
    // The transform last read (in a scan only instances are asked), with the
    // count of repositions when it was read; one word in the wrapper. Most
    // placements only translate: those keep three numbers, not sixteen.
    class KeptTransform
    {
    public:
        KeptTransform() = default;
        KeptTransform(const KeptTransform&) = delete;
        KeptTransform& operator=(const KeptTransform&) = delete;
        ~KeptTransform() { Release(); }
        bool IsKept() const { return m_block != nullptr; }
        bool IsCurrent(std::uint64_t generation) const;
        // Exactly the transform kept (identity when none is).
        ORVNXTransform Get() const;
        void Keep(const ORVNXTransform& transform, std::uint64_t generation);

    private:
        void Release();
        // Element 0 is the generation, its top bit set when the whole
        // matrix follows; the numbers follow as bit patterns.
        std::uint64_t* m_block = nullptr;
    };
    KeptTransform mTransform;
    // TZR_INSTANCENAME and EFFECTIVE_PART_NUMBER, asked of every instance.
    KeptValue mInstanceName;
    KeptValue mEffPartNum;
    // Reads the attribute once and keeps its text, or that it is not set.
    void KeepAttribute(KeptValue& kept, const std::string& title);
};

// Writes the old, target and new transform of a repositioning (as warnings when asWarning is set).
void DumpTrafos(const ORVNXTransform& oldTrafo, const ORVNXTransform& target, const ORVNXTransform& newTrafo,
                int asWarning);
