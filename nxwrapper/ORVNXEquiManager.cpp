/*
 * Remembers which global components belong to a local one, so that the mapping need not be worked
 * out for each question. Add fills a map of lists and a set of known pairs side by side, Get looks
 * a list up, and Clear empties both and withdraws the completeness mark. Wrappers are held as
 * plain pointers and must not be destroyed while the cache still refers to them.
 */
#include "nxwrapper/ORVNXEquiManager.h"

#include <string>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXSysUtils.h"

ORVNXEquiManager& ORVNXEquiManager::GetInstance()
{
    // Lives until the process ends; Clear empties it between uses.
    static ORVNXEquiManager* instance = new ORVNXEquiManager();
    return *instance;
}

ORVNXEquiManager::~ORVNXEquiManager()
{
    Clear();
}

void ORVNXEquiManager::Add(ORVNXObject* local, ORVNXObject* global)
{
    if (!local || !global)
        return;
    // The set decides on duplicates before the list is touched: adding (A, B) twice leaves one B
    // in the list of A.
    if (!m_pairs.insert({local, global}).second)
        return;
    ORVNXObjectList*& list = m_equivalents[local];
    if (!list)
        list = new ORVNXObjectList();
    list->Add(global);
}

ORVNXObjectList* ORVNXEquiManager::Get(ORVNXObject* local)
{
    if (!local)
        return nullptr;
    const auto found = m_equivalents.find(local);
    return found == m_equivalents.end() ? nullptr : found->second;
}

// Lists handed out by Get are deleted here, so no caller may keep one across this call.
void ORVNXEquiManager::Clear()
{
    ORVNXSysUtils_LogTrace("", "Cleaning the 'local=>global comp' cache", "");
    for (auto& entry : m_equivalents)
    {
        if (entry.second)
            entry.second->Clear();
        delete entry.second;
        entry.second = nullptr;
    }
    m_equivalents.clear();
    m_pairs.clear();
    m_complete = false;
}

void ORVNXEquiManager::CollectWrappers(std::unordered_set<const ORVNXObject*>& wrappers) const
{
    // m_pairs alone suffices, as Add records a pair there before it lists it.
    for (const auto& [local, global] : m_pairs)
    {
        wrappers.insert(local);
        wrappers.insert(global);
    }
}

void ORVNXEquiManager::Dump(int indent)
{
    const std::string blanks(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    ORVNXSysUtils_LogInfoAlways(blanks + "----- ORVNXEquiManager Start -----");
    int number = 0;
    for (const auto& [local, list] : m_equivalents)
    {
        std::string line = blanks + "#" + std::to_string(number++) + "   " + local->GetTagAsString() + " ==> [";
        for (std::uint64_t i = 0; list && i < list->Size(); ++i)
        {
            if (i > 0)
                line += " | ";
            line += list->Get(i)->GetTagAsString();
        }
        ORVNXSysUtils_LogInfoAlways(line + "]");
    }
    ORVNXSysUtils_LogInfoAlways(blanks + "----- ORVNXEquiManager End   -----");
}
