#pragma once

#include <string>
#include <vector>

class OrvXMLEntity;

// One read XML document: its root entities and every entity in the order
// added (start tags). It owns the entities.
class OrvXMLFileGeneric
{
public:
    OrvXMLFileGeneric() = default;
    ~OrvXMLFileGeneric();
    OrvXMLFileGeneric(const OrvXMLFileGeneric&) = delete;
    OrvXMLFileGeneric& operator=(const OrvXMLFileGeneric&) = delete;

    // An entity is added once; a root must have no father (else the run ends).
    void AddEntity(OrvXMLEntity* entity, int isRoot);
    std::vector<OrvXMLEntity*>& GetRootEntities() { return mRootEntities; }
    std::vector<OrvXMLEntity*>& GetAllEntities() { return mAllEntities; }
    // The encoding of the element names and character data: 1 ISO 8859-1,
    // 2 UTF-8 (a read tree's attributes are UTF-8).
    void SetEncoding(int code) { mEncoding = code; }
    int GetEncoding() const { return mEncoding; }
    void DeleteAll();

    void Dump(int indent);
    // Numbers every entity with the line it would have in the multi-line
    // output, writing nothing.
    void AssignLineNumbers();
    // A readable copy for inspection; an existing file is replaced only by a
    // complete new one.
    void WriteToFile(const std::string& fileName, int oneLine);

private:
    std::vector<OrvXMLEntity*> mRootEntities;
    std::vector<OrvXMLEntity*> mAllEntities;
    int mEncoding = 1;
};
