// What the master structure holds for one NX part: the master-data
// attributes to write into it and its TBSV and DSDZ strings.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNEntity.h"

namespace
{
// The master structure's non-component nodes by unique path and by external
// name, the first in node order winning, while a NodeIndexScope lives.
struct NodeIndex
{
    // Keyed by the text of GetUniqueExternalFullPath, so a search must first bring its path to the
    // same form with GetUniquePath.
    std::unordered_map<std::string, AsmNode*> byPath;
    // The folder plays no part here: two nodes with the same external name in different folders
    // share one entry, and the later node can be reached only through byPath.
    std::unordered_map<std::string, AsmNode*> byName;
};

// One static slot shared by the lookups below and by NodeIndexScope. A null pointer means that no
// scope lives, and the lookups then search the master structure directly.
std::unique_ptr<NodeIndex>& Index()
{
    static std::unique_ptr<NodeIndex> index;
    return index;
}

// With an index alive, a miss is final and g_MasterAsmStruct is not asked as well. A node added to
// the structure after the scope began is therefore not found until the scope ends.
AsmNode* FindByPath(const std::string& path)
{
    if (const auto& index = Index())
    {
        const auto found = index->byPath.find(OrvSystemTools::GetUniquePath(path, 0));
        return found != index->byPath.end() ? found->second : nullptr;
    }
    return g_MasterAsmStruct.FindPhysicalNodeByPath(path, 0);
}

AsmNode* FindByName(const std::string& name)
{
    if (const auto& index = Index())
    {
        const auto found = index->byName.find(name);
        return found != index->byName.end() ? found->second : nullptr;
    }
    return g_MasterAsmStruct.FindPhysicalNodeByExtName(name, 0);
}

void TraceLine(const char* context, const std::string& text)
{
    if (OrvMDManager::TraceIsOn())
        OrvQuorel::DebugOutput(context, text);
}

// The node of the part file, or null with the line that says so.
AsmNode* FindNode(const char* context, std::string path, std::string& file, const std::string& lostWhat)
{
    // Both path and file change here: path is a copy, so adding the root path does not reach the
    // caller, while file is a reference and hands the final name back for the caller's messages.
    file = OrvFileTools::ExtractFileName(path);
    if (file.empty())
    {
        path = AsmStructUtils::AddRootPath(path);
        file = OrvFileTools::ExtractFileName(path);
    }
    AsmNode* node = FindByPath(path);
    if (node != nullptr)
        return node;
    const std::string text = "Did not find a non-component node named >" + file + "< in the master structure";
    const bool blackBox = OrvStringTools::StartsWith(file, "BB_", true);
    // lostWhat is message text and switch in one. With exactly "master data" the black-box line is
    // written in every run, with any other text only when tracing is on, so rewording the argument
    // in a caller changes what is logged.
    if (blackBox && lostWhat == "master data")
        OrvQuorel::DebugOutput(context, text,
                               "Document appears to be a black-box, so this does not matter (no MD write)");
    else if (blackBox)
    {
        if (OrvMDManager::TraceIsOn())
            OrvQuorel::DebugOutput(context, text,
                                   "Document appears to be a black-box, so this does not matter (no MD write)");
    }
    else
        OrvQuorel::Print(text, "No " + lostWhat + " attributes will be written to >" + file + "<", ORV_OUT_INFO);
    return nullptr;
}

// Decides which branch GetMDAttrsFromAsm takes: types 22, 24 and 25 use the part table and need a
// father, and what remains must be type 21.
bool IsPartNode(AsmNode* node)
{
    return AsmStructUtils::NodeIsA(node, 22) != 0 || AsmStructUtils::NodeIsA(node, 24) != 0 ||
           AsmStructUtils::NodeIsA(node, 25) != 0;
}

// The father whose entities stand for the part's product: the first whose
// part number begins the file name, else the first one.
AsmNode* ChooseFather(AsmNode* node, const std::string& file, bool& none)
{
    // Example: for the file A123_x.prt with fathers B7 and A123, B7 is remembered as first, then
    // A123 begins the file name and is returned at once, without a warning. Had neither matched,
    // B7 would be returned.
    AsmNode* first = nullptr;
    bool ambiguous = false;
    for (uint64_t i = 0; i < node->GetNumFathers(); ++i)
    {
        AsmLink* link = node->GetFatherLink(i);
        AsmNode* father = link != nullptr ? link->GetFather() : nullptr;
        if (father == nullptr)
            continue;
        if (OrvStringTools::StartsWith(file, father->GetProductIdentifier(), true))
            return father;
        // Fathers count as different only when their full paths differ, so a part used several
        // times in the same father does not raise the warning.
        if (first == nullptr)
            first = father;
        else if (father->GetExternalFullPath() != first->GetExternalFullPath())
            ambiguous = true;
    }
    none = first == nullptr;
    // ambiguous is set only after first has been filled, so first can be dereferenced in the
    // message.
    if (ambiguous)
        OrvQuorel::Output("For " + file +
                              " multiple different fathers in the master structure were found, and no father "
                              "qualifies via SNR-match",
                          "(Arbitrarily) use the master data from SNR >" + first->GetProductIdentifier() +
                              "< for master data update",
                          ORV_OUT_WARNING);
    return first;
}

// A code text that is not a whole decimal number reads as 0.
int CodeOf(const std::string& text)
{
    // Nine digits at most keep std::stoi within int: 999999999 still fits, a tenth digit might
    // not, and stoi would throw. Signs, blanks and letters fail the digit test, so "-1" and "4a"
    // give 0 while "07" gives 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

std::string Padded(const std::string& attribute)
{
    return OrvStringTools::FillUp(">" + attribute + "<", 20, false, ' ');
}
} // namespace

// Builds the index in one pass, so that the lookups of a batch need no search of the structure
// each time. It holds plain node pointers and owns none of them, so the nodes must outlive the
// scope.
OrvMDManager::NodeIndexScope::NodeIndexScope()
{
    auto index = std::make_unique<NodeIndex>();
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr || node->IsComponent() != 0)
            continue;
        // emplace leaves an existing key alone, which is what makes the first node in order win.
        // Assigning with [] would let the last one win.
        index->byPath.emplace(node->GetUniqueExternalFullPath(), node);
        index->byName.emplace(node->GetExternalName(), node);
    }
    // Published only when complete. The slot holds a single index, not a stack: a second scope
    // replaces the first one's index.
    Index() = std::move(index);
}

OrvMDManager::NodeIndexScope::~NodeIndexScope()
{
    // Empties the slot whichever scope filled it. After an inner scope ends, lookups in the outer
    // one go back to searching the structure.
    Index().reset();
}

// Finds the node, picks the synchronisation table for part or product, and for each attribute asks
// GetSynchEntity which entity to read. A special value comes first, then the entity's own value,
// then for parts a default. An attribute missing from the returned map is one for which nothing is
// to be written, which differs from an entry with an empty value.
std::map<std::string, std::string> OrvMDManager::GetMDAttrsFromAsm(const std::string& path)
{
    static const char* const context = "OrvMDManager::GetMDAttrsFromAsm";
    std::map<std::string, std::string> result;
    std::string file = OrvFileTools::ExtractFileName(path);
    TraceLine(context, "Start to read master data from master structure for " + file);
    AsmNode* node = FindNode(context, path, file, "master data");
    // Shared exit for the paths that end normally. It captures by reference, so it sees the file
    // name as FindNode left it and the result as filled so far.
    const auto finish = [&]
    {
        TraceLine(context, "Finished reading MD data from master structure for " + file);
        if (TraceIsOn())
            OrvSTLTools::DumpMap(result, "[Result map]");
        return result;
    };
    if (node == nullptr)
        return finish();
    if (TraceIsOn())
    {
        OrvQuorel::DebugOutput(context, "AsmNode to synch from:");
        node->DumpInfo();
    }
    const bool partNode = IsPartNode(node);
    AsmNode* father = nullptr;
    if (partNode)
    {
        bool none = false;
        father = ChooseFather(node, file, none);
        // Without a father there is no product whose entities could be read, so the part gets an
        // empty map and a warning instead of defaults that would reset its attributes.
        if (none)
        {
            OrvQuorel::PrintSevereWarning("Internal error in OrvMDManager::GetMDAttrsFromAsm",
                                          "Master data of >" + file + "< will not be updated");
            return {};
        }
    }
    else if (AsmStructUtils::NodeIsA(node, 21) == 0)
    {
        OrvQuorel::Abort("Internal error in OrvMDManager::GetMDAttrsFromAsm");
        return {};
    }
    // The table maps an attribute name to a code text, and the code names the kind of entity that
    // holds the value. Parts and products have separate tables, so the same attribute may come
    // from different entities.
    const std::map<std::string, std::string> table = partNode ? GetPartSynchTable() : GetProductSynchTable();
    if (TraceIsOn())
        OrvSTLTools::DumpMap(table, "[Intermediate map]");
    for (const auto& [attribute, codeText] : table)
    {
        TraceLine(context, "Processing " + attribute + "/" + codeText);
        const int code = CodeOf(codeText);
        // Code 0, which CodeOf also gives for unreadable text, switches the attribute off: it gets
        // no entry.
        if (code <= 0)
            continue;
        // A digit no entity stands for ends the run; when an option gave it,
        // the message says which.
        const std::string option = GetSynchCodeOption(partNode, attribute);
        // Code 7 passes because GetSynchEntity reads it like 2. Code 6, 8 or 9 set by an option
        // drops the whole map, including attributes already collected. Without an option the same
        // codes go on to GetSynchEntity, which aborts with its own message.
        if ((code == 6 || code > 7) && !option.empty())
        {
            OrvQuorel::Abort("Internal error in GetSynchEntity, synchCode = " + codeText + " (given to >" + attribute +
                                 "< by " + option + ")",
                             1);
            return {};
        }
        OrvQLNEntity* entity = GetSynchEntity(code, node, father);
        // A missing entity costs only this attribute. It is skipped rather than set to a default,
        // for parts too.
        if (entity == nullptr)
        {
            OrvQuorel::Output("Could not get appropriate qln entity to read value for attribute >" + attribute + "<",
                              "This attribute will not be updated in >" + file + "<", ORV_OUT_WARNING);
            continue;
        }
        if (TraceIsOn())
        {
            OrvQuorel::DebugOutput(context, "Found entity:");
            entity->Dump(nullptr, "");
        }
        std::string special;
        std::string newName;
        // Asked before HasAttr, so a special value wins over the value stored in the entity. It
        // may come with another name, and the entry is then stored under newName, not under the
        // name in the table.
        if (OrvMDUtils::GetSpecialValue(attribute, GetQlnMode(), entity, partNode ? 1 : 0, special, newName) != 0)
        {
            result[newName] = special;
            TraceLine(context, "Appending retmap[" + newName + "] = >" + special + "< [special value]");
            if (newName != attribute)
                TraceLine(context, "Note that newattrname[" + newName + "] != attrname[" + attribute + "]");
            continue;
        }
        const std::string source = " [from qln entity " + entity->GetPrefixedId() + "]";
        if (entity->HasAttr(attribute) != 0)
        {
            // An omitted attribute gets no entry at all, not even the default that a part receives
            // when the entity lacks the attribute.
            if (OrvMDUtils::OmitSpecialAttr(attribute, entity) != 0)
            {
                OrvQuorel::DebugOutput(context, Padded(attribute) + source, "needs to be omitted");
                continue;
            }
            std::string value = entity->GetAttrVal(attribute);
            TraceLine(context, "Appending retmap[" + attribute + "] = >" + value + "< [exist value]");
            // Converted only when the entity marks this attribute as UTF-8. Converting other
            // values would treat text in another encoding as UTF-8. The trace line above still
            // shows the value before conversion.
            if (entity->GetAttrEncoding(attribute) == ORV_QLN_ATTR_ENCODING_UTF8)
            {
                const std::string converted = OrvStringTools::ConvertFromUTF8(value);
                if (converted != value)
                    OrvQuorel::DebugOutput(context, "FromUTF-8 Conversion : Attribute value for >" + attribute +
                                                        "< changed to >" + converted + "<");
                value = converted;
            }
            result[attribute] = value;
            continue;
        }
        // Products and parts differ here: a product gets no entry for an attribute the entity
        // lacks, while a part gets the default value, so that an old value does not stay behind in
        // it.
        if (!partNode)
        {
            if (TraceIsOn())
                OrvQuorel::DebugOutput(context, "[DBGWARNING] Could not read " + Padded(attribute) + source,
                                       "This attribute will not be updated in " + file);
            continue;
        }
        OrvQuorel::DebugOutput(context, "[DBGWARNING] Could not read " + Padded(attribute) + source,
                               "This attribute will be reset in " + file);
        const std::string value = OrvMDUtils::GetDefaultValueAsStr(attribute);
        result[attribute] = value;
        TraceLine(context, "Appending retmap[" + attribute + "] = >" + value + "< [non-exist default value]");
    }
    return finish();
}

// Returns the TBSV text of the drawing's node. An empty result can mean a missing node or an empty
// attribute, and nodeFound, which may be null, tells the two apart.
std::string OrvMDManager::GetDrwAttrFromAsm(const std::string& path, bool* nodeFound)
{
    static const char* const context = "OrvMDManager::GetDrwAttrFromAsm";
    std::string file = OrvFileTools::ExtractFileName(path);
    TraceLine(context, "Start to drw data from master structure for " + file);
    std::string result;
    AsmNode* node = FindNode(context, path, file, "drw TBSV");
    if (nodeFound != nullptr)
        *nodeFound = node != nullptr;
    if (node != nullptr)
    {
        if (TraceIsOn())
        {
            OrvQuorel::DebugOutput(context, "AsmNode to synch from:");
            node->DumpInfo();
        }
        result = node->GetGenAttr("AsmNodeGenAttr_PROD_TBSV");
    }
    TraceLine(context, "ret = >" + result + "<");
    return result;
}

// Searches by file name alone, unlike the two methods above, so the folder in path does not matter
// and the first node of that name answers. A missing node gives an empty string without any
// message.
std::string OrvMDManager::GetDSDZAttrFromAsm(const std::string& path)
{
    AsmNode* node = FindByName(OrvFileTools::GetFileName(path));
    return node != nullptr ? node->GetGenAttr("AsmNodeGenAttr_PROD_DSDZ") : std::string();
}
