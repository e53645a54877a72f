/*
 * Keeps the entities of one document in two lists, one for ownership and one for the roots, from
 * which dumping, numbering and writing start.
 */
#include "formats/xml/OrvXMLFileGeneric.h"

#include <sstream>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "formats/xml/OrvXMLEntity.h"

namespace
{
} // namespace

OrvXMLFileGeneric::~OrvXMLFileGeneric()
{
    DeleteAll();
}

// The entity is owned from here on. Adding it twice would make DeleteAll delete it twice.
void OrvXMLFileGeneric::AddEntity(OrvXMLEntity* entity, int isRoot)
{
    if (isRoot != 0 && entity->GetFather() != nullptr)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError("OrvXMLFileGeneric::AddEntity", __LINE__, __FILE__,
                                                       "Adding a 'root' entity with father"));
        return;
    }
    mAllEntities.push_back(entity);
    if (isRoot != 0)
        mRootEntities.push_back(entity);
}

// Roots are in both lists, so deleting goes through mAllEntities alone. Pointers handed out
// earlier dangle afterwards.
void OrvXMLFileGeneric::DeleteAll()
{
    for (OrvXMLEntity* entity : mAllEntities)
        delete entity;
    mAllEntities.clear();
    mRootEntities.clear();
}

void OrvXMLFileGeneric::Dump(int indent)
{
    for (OrvXMLEntity* root : mRootEntities)
        root->Dump(indent + 2, 1);
}

// Runs the multi-line serialization without a stream. The line count is shared by all documents,
// hence the reset before the first root.
void OrvXMLFileGeneric::AssignLineNumbers()
{
    OrvXMLEntity::ResetLineCount();
    for (OrvXMLEntity* root : mRootEntities)
        root->Serialize(nullptr, 0, 0);
}

void OrvXMLFileGeneric::WriteToFile(const std::string& fileName, int oneLine)
{
    OrvXMLEntity::ResetLineCount();
    std::ostringstream text;
    for (OrvXMLEntity* root : mRootEntities)
        root->Serialize(&text, 0, oneLine);
    std::string reason;
    if (!OrvFilePort::WriteFileReplacing(fileName, text.str(), reason))
        OrvQuorel::PrintSevereWarning("Cannot initialize outstream to >" + fileName + "<", reason);
}
