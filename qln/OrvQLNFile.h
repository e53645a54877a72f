#pragma once

#include <memory>
#include <vector>

class AsmNode;
class OrvQLNEntity;

// The QLN file to be written: besides the entities read from the input it
// carries additional entities made during the run (default entities of new
// nodes), which it owns.
class OrvQLNFile
{
public:
    static OrvQLNFile* GetInstance();
    // Deletes the instance and the entities it owns (tests). Nodes that still
    // point to them must be gone first.
    static void Reset();

    // Takes ownership of an entity made during the run; returns it.
    OrvQLNEntity* AdoptEntity(std::unique_ptr<OrvQLNEntity> entity);
    // The next free entity id: one above the highest id seen so far.
    int GetNextArtificialId();
    void NoteEntityId(int id);

    // Registers the node's QLN entities (master, item revision, version,
    // folders, file and their relations, those present) as additional
    // entities to be written; each entity once.
    void AddAddtlEntities(AsmNode* node);
    const std::vector<OrvQLNEntity*>& GetAddtlEntities() const { return mAddtlEntities; }

private:
    OrvQLNFile() = default;

    std::vector<std::unique_ptr<OrvQLNEntity>> mOwnedEntities;
    std::vector<OrvQLNEntity*> mAddtlEntities;
    int mHighestId = 0;
};
