#pragma once
// A loaded part. FullPath keeps the casing of the reference that loaded it,
// which may differ from the file on disk.

#include <memory>
#include <string>
#include <vector>

#include "nxsim/NXObject.h"
#include "nxsim/PartRecord.h"

namespace NXOpen
{

class PartLoadStatus;
class PartSaveStatus;
class PartCloseResponses;
class PartCollection;
class PropertiesManager;
class ExpressionCollection;
class DraftingViewCollection;
class DrawingSheetCollection;
namespace Assemblies
{
class ComponentAssembly;
class AssemblyManager;
} // namespace Assemblies
namespace Positioning
{
class DisplayedConstraintCollection;
}
namespace Annotations
{
class PmiManager;
}
namespace Motion
{
class MotionManager;
}

class BasePart : public NXObject
{
public:
    enum Units
    {
        UnitsInches = 0,
        UnitsMillimeters = 1
    };
    enum SaveComponents
    {
        SaveComponentsFalse = 0,
        SaveComponentsTrue = 1
    };
    enum CloseAfterSave
    {
        CloseAfterSaveFalse = 0,
        CloseAfterSaveTrue = 1
    };
    enum CloseWholeTree
    {
        CloseWholeTreeFalse = 0,
        CloseWholeTreeTrue = 1
    };
    enum CloseModified
    {
        CloseModifiedUseResponses = 0,
        CloseModifiedCloseModified = 1,
        CloseModifiedDontCloseModified = 2
    };

    ~BasePart() override;

    NXString FullPath() const;
    NXString Leaf() const;
    NXString UniqueIdentifier() const;
    // 0 inches, 1 millimetres, 2 anything else.
    int PartUnits() const;
    bool IsFullyLoaded() const;
    bool IsReadOnly() const;
    bool IsModified() const;
    // A JT file loaded as a part with Multi-CAD on: never written.
    bool IsJtPart() const;
    PartLoadStatus* LoadFully();
    PartLoadStatus* LoadThisPartFully();
    // Feature data is always at hand in the stand-in; the call only has to succeed.
    void LoadFeatureDataForSelection();
    // Writes this part to its file; the caller owns the status.
    PartSaveStatus* Save(SaveComponents saveComponents, CloseAfterSave closeAfterSave);
    PartSaveStatus* SaveAs(const NXString& newFileName);
    void Close(CloseWholeTree wholeTree, CloseModified closeModified, PartCloseResponses* responses);
    NXOpen::Assemblies::ComponentAssembly* ComponentAssembly();
    NXOpen::Assemblies::AssemblyManager* AssemblyManager();
    std::vector<NXString> GetAllReferenceSets() const;
    NXOpen::ExpressionCollection* Expressions();
    NXOpen::DraftingViewCollection* DraftingViews();
    // The part's "drawing" records as sheets (nxsim/PartContent.h).
    NXOpen::DrawingSheetCollection* DrawingSheets();
    // The assembly constraints shown in this part and its PMI (nxsim/Annotations.h).
    NXOpen::Positioning::DisplayedConstraintCollection* DisplayedConstraints();
    NXOpen::Annotations::PmiManager* PmiManager();
    // Null for a part without motion data.
    NXOpen::Motion::MotionManager* MotionManager();
    NXOpen::PropertiesManager* PropertiesManager();

    BasePart* OwningPart() override;

    // Stand-in internals.
    nxsim::PartRecord& Record();
    const nxsim::PartRecord& Record() const;
    // The record of the part as the session holds it now: what a save or a clone writes.
    nxsim::PartRecord SessionRecord();
    const std::string& DiskPath() const;
    void MarkModified();
    void SetFullyLoaded(bool fully);
    void SetFullPath(const std::string& fullPath);
    // Writes the part to path (new file, then rename over the old one).
    void WriteTo(const std::string& path);

protected:
    BasePart(std::string fullPath, std::string diskPath, nxsim::PartRecord record);

private:
    friend class PartCollection;
    std::string m_fullPath;
    std::string m_diskPath;
    nxsim::PartRecord m_record;
    bool m_fullyLoaded = true;
    bool m_modified = false;
    bool m_new = false;
    bool m_jtPart = false;
    std::unique_ptr<Assemblies::ComponentAssembly> m_assembly;
    std::unique_ptr<Assemblies::AssemblyManager> m_assemblyManager;
    PartCollection* m_collection = nullptr;
    std::unique_ptr<NXOpen::PropertiesManager> m_properties;
};

class Part : public BasePart
{
public:
    Part(std::string fullPath, std::string diskPath, nxsim::PartRecord record);
};

} // namespace NXOpen
