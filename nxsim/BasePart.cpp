/*
 * Holds one loaded part, with its paths, its record and its component tree, and writes its state
 * back to a file. Attributes live outside the record while the part is loaded, so WriteTo and
 * SessionRecord bring the two together again. Save and SaveAs both write through WriteTo, which
 * clears the modified flag only after the file is in place. The load, save and close calls first
 * ask the simulator for a scripted fault under the part's full path and then behave as it says.
 */
#include "nxsim/BasePart.h"

#include "nxsim/AssemblyManager.h"

#include <utility>

#include "nxsim/Annotations.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/PartContent.h"
#include "nxsim/PartLoadStatus.h"
#include "nxsim/PartSaveStatus.h"
#include "nxsim/PropertiesManager.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace
{

const char* const kProgram = "NXSIM";

} // namespace

BasePart::BasePart(std::string fullPath, std::string diskPath, nxsim::PartRecord record)
    : m_fullPath(std::move(fullPath)), m_diskPath(std::move(diskPath)), m_record(std::move(record))
{
    // The record's own list is emptied after the copy, so that only one list is live and later
    // edits cannot disagree with a second one.
    AttributeRecords() = m_record.attributes;
    m_record.attributes.clear();
    if (m_record.uid.empty())
    {
        // Deterministic: the n-th part without an id in this session.
        char uid[32];
        // The counter is raised before it is printed, as at least eight hexadecimal digits: a
        // count of 10 gives NXSIM-0000000A. Even 16 digits fit the buffer.
        std::snprintf(uid, sizeof uid, "NXSIM-%08llX", ++nxsim::Simulator::Get().uidCounter);
        m_record.uid = uid;
    }
    m_assembly.reset(new Assemblies::ComponentAssembly(this));
}

BasePart::~BasePart() = default;

NXString BasePart::FullPath() const
{
    return NXString(m_fullPath);
}

NXString BasePart::Leaf() const
{
    std::string leaf = nxsim::LeafOf(m_fullPath);
    // The extension is cut in any casing, so "Bolt.PRT" gives "Bolt". A name that is just ".prt"
    // has no more than four characters and stays whole.
    if (leaf.size() > 4 && nxsim::LowerCase(leaf.substr(leaf.size() - 4)) == ".prt")
    {
        leaf.resize(leaf.size() - 4);
    }
    return NXString(leaf);
}

NXString BasePart::UniqueIdentifier() const
{
    return NXString(m_record.uid);
}

int BasePart::PartUnits() const
{
    // The comparison is exact, including case; a unit that matches neither word is reported as 2.
    if (m_record.units == "MM")
    {
        return UnitsMillimeters;
    }
    return m_record.units == "INCH" ? UnitsInches : 2;
}

bool BasePart::IsFullyLoaded() const
{
    return m_fullyLoaded;
}

bool BasePart::IsReadOnly() const
{
    // This fault is looked up by the leaf name, while the other faults in this class are matched
    // by the full path.
    if (nxsim::Simulator::Get().Has("read-only", nxsim::LeafOf(m_fullPath)))
    {
        return true;
    }
    // The disk path carries the file's real spelling and is preferred. It can be empty until the
    // first write, and then the full path is asked instead.
    return nxsim::FileIsReadOnly(m_diskPath.empty() ? m_fullPath : m_diskPath);
}

bool BasePart::IsModified() const
{
    return m_modified;
}
bool BasePart::IsJtPart() const
{
    return m_jtPart;
}

PartLoadStatus* BasePart::LoadFully()
{
    // Under the fault the flag keeps its former value, and the caller still gets an empty status,
    // so only IsFullyLoaded shows that the load stayed partial.
    if (nxsim::Simulator::Get().Take("partial-only", m_fullPath) == nullptr)
    {
        m_fullyLoaded = true;
    }
    return new PartLoadStatus();
}

PartLoadStatus* BasePart::LoadThisPartFully()
{
    return LoadFully();
}

// The stand-in keeps no feature data: a full load already holds all there is.
void BasePart::LoadFeatureDataForSelection() {}

ExpressionCollection* BasePart::Expressions()
{
    return nxsim::ContentOf(this).Expressions();
}

DraftingViewCollection* BasePart::DraftingViews()
{
    return nxsim::ContentOf(this).DraftingViews();
}
DrawingSheetCollection* BasePart::DrawingSheets()
{
    return nxsim::ContentOf(this).DrawingSheets();
}
Positioning::DisplayedConstraintCollection* BasePart::DisplayedConstraints()
{
    return nxsim::AnnotationsOf(this).DisplayedConstraints();
}
Annotations::PmiManager* BasePart::PmiManager()
{
    return nxsim::AnnotationsOf(this).PmiManager();
}
Motion::MotionManager* BasePart::MotionManager()
{
    return nxsim::AnnotationsOf(this).MotionManager();
}

PartSaveStatus* BasePart::Save(SaveComponents /*saveComponents*/, CloseAfterSave /*closeAfterSave*/)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    if (const nxsim::Fault* f = sim.Take("save-throws", m_fullPath))
    {
        throw NXException(f->args.empty() ? "" : f->args[0], UF_err_save_failed);
    }
    auto* status = new PartSaveStatus();
    // The scripted outcomes and the JT check come before any writing, so the file, the history and
    // the modified flag stay untouched when one of them applies. The fault's first argument, if
    // given, is the error code to report.
    if (const nxsim::Fault* f = sim.Take("save-status", m_fullPath))
    {
        status->Add(this, f->args.empty() ? UF_err_save_failed : std::atoi(f->args[0].c_str()));
        return status;
    }
    // Returns an empty status, which looks like success, although no file was written and the part
    // still counts as modified if it did before.
    if (sim.Take("save-no-file", m_fullPath) != nullptr)
    {
        return status;
    }
    if (m_jtPart)
    {
        status->Add(this, UF_err_save_failed);
        return status;
    }
    try
    {
        // A failed write reaches the caller as a status entry, not as an exception. The modified
        // flag survives, since WriteTo clears it only at its end.
        WriteTo(m_diskPath.empty() ? m_fullPath : m_diskPath);
    }
    catch (const NXException&)
    {
        status->Add(this, UF_err_save_failed);
    }
    return status;
}

PartSaveStatus* BasePart::SaveAs(const NXString& newFileName)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    if (const nxsim::Fault* f = sim.Take("save-throws", m_fullPath))
    {
        throw NXException(f->args.empty() ? "" : f->args[0], UF_err_save_failed);
    }
    std::string target = newFileName.str();
    // A name without any slash goes to the folder of the current part: "New.prt" for a part in /a
    // becomes "/a/New.prt".
    if (target.find_first_of("/\\") == std::string::npos)
    {
        target = nxsim::DirectoryOf(m_fullPath) + "/" + target;
    }
    auto* status = new PartSaveStatus();
    bool wasFamily = m_record.family;
    // Cleared before the write because WriteTo formats m_record directly. The old value is put
    // back on failure, so a failed SaveAs leaves the part as it was.
    m_record.family = false;
    try
    {
        WriteTo(target);
    }
    catch (const NXException&)
    {
        m_record.family = wasFamily;
        status->Add(this, UF_err_save_failed);
        return status;
    }
    // The part takes its new path only after the file exists. The disk path is set here as well,
    // because WriteTo fills it only when it is empty.
    SetFullPath(target);
    m_diskPath = target;
    return status;
}

void BasePart::Close(CloseWholeTree /*wholeTree*/, CloseModified /*closeModified*/, PartCloseResponses* /*responses*/)
{
    // Thrown before the part is removed, so after this fault it is still open and usable.
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("close-throws", m_fullPath))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    // Changes are discarded; the components stay loaded.
    if (m_collection != nullptr)
    {
        // Has to stay the last statement: no member may be touched once the collection has deleted
        // the object.
        m_collection->RemovePart(this); // deletes this part
    }
}

Assemblies::ComponentAssembly* BasePart::ComponentAssembly()
{
    return m_assembly.get();
}

Assemblies::AssemblyManager* BasePart::AssemblyManager()
{
    if (!m_assemblyManager)
        m_assemblyManager.reset(new Assemblies::AssemblyManager(this));
    return m_assemblyManager.get();
}

std::vector<NXString> BasePart::GetAllReferenceSets() const
{
    std::vector<NXString> names;
    for (const std::string& name : m_record.referenceSets)
    {
        names.emplace_back(name);
    }
    return names;
}

BasePart* BasePart::OwningPart()
{
    return this;
}

NXOpen::PropertiesManager* BasePart::PropertiesManager()
{
    if (!m_properties)
    {
        m_properties.reset(new NXOpen::PropertiesManager());
    }
    return m_properties.get();
}

nxsim::PartRecord& BasePart::Record()
{
    return m_record;
}
const nxsim::PartRecord& BasePart::Record() const
{
    return m_record;
}
const std::string& BasePart::DiskPath() const
{
    return m_diskPath;
}
void BasePart::MarkModified()
{
    m_modified = true;
}
void BasePart::SetFullyLoaded(bool fully)
{
    m_fullyLoaded = fully;
}

void BasePart::SetFullPath(const std::string& fullPath)
{
    if (m_collection != nullptr)
    {
        // The collection is told while FullPath still returns the old path. A part outside a
        // collection only changes its own string.
        m_collection->Rekey(this, fullPath);
    }
    m_fullPath = fullPath;
}

nxsim::PartRecord BasePart::SessionRecord()
{
    // Loading moves the attributes out of the record into the session's
    // objects: what the part holds now is there.
    nxsim::PartRecord record = m_record;
    record.attributes = AttributeRecords();
    if (Assemblies::Component* root = m_assembly->RootComponent())
    {
        // Records are picked by RecordIndex, not by the child's position, because removed
        // components leave gaps. With the first of three removed, the two remaining children have
        // indexes 1 and 2.
        for (Assemblies::Component* child : root->GetChildren())
        {
            record.components[static_cast<std::size_t>(child->RecordIndex())].occurrenceAttributes =
                child->AttributeRecords();
        }
    }
    return record;
}

void BasePart::WriteTo(const std::string& path)
{
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // What SessionRecord gives, read in place: a copy of the whole record costs
    // more than the writing for a large assembly.
    nxsim::PartTextOverlay overlay;
    // The overlay holds plain pointers into live objects, so nothing may change the attributes or
    // the tree until the text is formatted.
    overlay.attributes = &AttributeRecords();
    if (Assemblies::Component* root = m_assembly->RootComponent())
    {
        // One slot per record, null at first; a removed record has no child and its slot stays
        // null.
        overlay.occurrenceAttributes.assign(m_record.components.size(), nullptr);
        for (Assemblies::Component* child : root->GetChildren())
        {
            overlay.occurrenceAttributes[static_cast<std::size_t>(child->RecordIndex())] = &child->AttributeRecords();
        }
    }
    // The new entry goes into a copy, which replaces the record's history only after a successful
    // write. A failed save therefore adds no entry.
    std::vector<nxsim::HistoryRecord> history = m_record.history;
    nxsim::HistoryRecord entry{kProgram, "nxsim", "nxsim", nxsim::kPartFormatVersion, sim.Now()};
    // Re-saving replaces the stand-in's own newest entry, so that saving an
    // unchanged part twice gives the same file.
    if (!history.empty() && history.front().program == kProgram)
    {
        history.front() = entry;
    }
    else
    {
        history.insert(history.begin(), entry);
    }
    overlay.history = &history;
    std::string error;
    if (!nxsim::WritePartFileAtomic(path, nxsim::FormatPartText(m_record, overlay), error))
    {
        throw NXException("Cannot save >" + path + "<: " + error, UF_err_save_failed);
    }
    m_record.history = std::move(history);
    m_modified = false;
    m_new = false;
    // Only a part without a disk path adopts this one; writing elsewhere does not move the part,
    // which is why SaveAs sets the path itself.
    if (m_diskPath.empty())
    {
        m_diskPath = path;
    }
}

Part::Part(std::string fullPath, std::string diskPath, nxsim::PartRecord record)
    : BasePart(std::move(fullPath), std::move(diskPath), std::move(record))
{
}

} // namespace NXOpen
