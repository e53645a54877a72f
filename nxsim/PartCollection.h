#pragma once
// The parts of the session in load order, with opening, creating, display and
// work part, saving and closing.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nxsim/BasePart.h"
#include "nxsim/NXString.h"

namespace NXOpen
{

class LoadOptions;
class PartLoadStatus;
class PartSaveStatus;
class PartCloseResponses;
class FileNew;
class Part;
namespace Assemblies
{
class Component;
}

class PartCollection
{
public:
    enum SdpsStatus
    {
        SdpsStatusSuccess = 0,
        SdpsStatusNotLoaded = 1,
        SdpsStatusNotFullyLoaded = 2,
        SdpsStatusReadOnly = 3,
        SdpsStatusNotInSession = 4,
        SdpsStatusFailure = 5
    };
    typedef std::vector<BasePart*>::const_iterator iterator;

    ~PartCollection();

    iterator begin() const;
    iterator end() const;

    // The loaded part registered under this path (see FindLoaded); throws when there is none.
    BasePart* FindObject(const NXString& name) const;
    // Loads the part (or binds the loaded one); loadStatus lists the parts that could not be loaded.
    BasePart* OpenBase(const NXString& path, PartLoadStatus** loadStatus);
    // A new millimetre or inch part, in session only until it is saved; becomes display and work part.
    Part* NewDisplay(const NXString& path, BasePart::Units units);
    NXOpen::FileNew* FileNew();
    SdpsStatus SetDisplay(BasePart* part, bool makeWork, bool showWork, PartLoadStatus** loadStatus);
    void SetWorkComponent(Assemblies::Component* component, PartLoadStatus** loadStatus);
    BasePart* Display() const;
    BasePart* Work() const;
    void SaveAll(bool* anyPartsModified, PartSaveStatus** saveStatus);
    void CloseAll(BasePart::CloseModified closeModified, PartCloseResponses* responses);
    NXOpen::LoadOptions* LoadOptions();

    // Stand-in internals.
    std::size_t Count() const;
    Part* AddPart(std::unique_ptr<Part> part);
    void RemovePart(BasePart* part);
    // The loaded part of this path: the one registered under exactly this path,
    // else the one loaded from the file the path resolves to, case ignored as NX
    // on Windows does. A file of exactly this name is never taken for its case twin.
    BasePart* FindLoaded(const std::string& path) const;
    void Rekey(BasePart* part, const std::string& newPath);

private:
    friend class Session;
    PartCollection();

    BasePart* LoadPart(const std::string& requestedPath, const std::string& diskPath, bool fully,
                       PartLoadStatus& status);
    void LoadComponents(BasePart* part, PartLoadStatus& status);
    // Components that found no loaded part place the parts loaded from index first on.
    void PlaceNewlyLoaded(std::size_t first);
    // Components loaded without their part (an upper bound: 0 spares the search).
    std::size_t m_unplaced = 0;
    // Loads a ".jt" reference (or a missing "_jt.prt" beside a ".jt" with Multi-CAD on); null when
    // the request is no JT request. Throws like a part load when the JT file is bad.
    BasePart* LoadJt(const std::string& requested, bool fully);

    std::vector<BasePart*> m_order;
    std::vector<std::unique_ptr<Part>> m_owned;
    std::unordered_map<std::string, BasePart*> m_byPath; // key: normalised
    // The parts by their normalised, lower-case path, in load order.
    std::unordered_map<std::string, std::vector<BasePart*>> m_byFoldedPath;
    void Register(BasePart* part, const std::string& path);
    void Unregister(BasePart* part, const std::string& path);
    BasePart* m_display = nullptr;
    BasePart* m_work = nullptr;
    std::unique_ptr<NXOpen::LoadOptions> m_loadOptions;
    std::unique_ptr<NXOpen::FileNew> m_fileNew;
};

// NX's close responses; the stand-in never asks.
class PartCloseResponses
{
};

} // namespace NXOpen
