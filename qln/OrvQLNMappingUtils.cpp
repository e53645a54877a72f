/*
 * Reads the mapping configuration file into a process-wide map and answers lookups in it.
 * ScanMappingFile joins the lines of an entity, ScanEntityLine splits it into hash value, type and
 * item list, and ScanItems turns the list into items that may hold lists of their own. The getters
 * walk these lists by an access code of positions, such as 2p1p for the first item of the list at
 * position 2. A failed lookup yields a placeholder text and a warning, so the scan has to run
 * first.
 */
#include "qln/OrvQLNMappingUtils.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"

namespace
{

// Returned in the place of an item's text, so a caller can tell a missing position only by
// comparing with it.
const char* const kPositionNotPresent = "<position not present>";
// Levels of parentheses an entity's item list may have, its own included.
const int kMaxItemDepth = 16;
const char* const kListLength = "<returning the length of the list>";

using MappingState = OrvQLNMappingUtils::Statics;

MappingState& StateOf()
{
    static MappingState state;
    return state;
}

bool Switch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

bool ClassTrace()
{
    // -1 stands for not asked yet: the switch is read once and its answer kept, so turning it
    // later has no effect while this state lasts.
    MappingState& state = StateOf();
    if (state.classTrace == -1)
        state.classTrace = Switch("OrvQLNMappingUtils") ? 1 : 0;
    return state.classTrace == 1;
}

void Debug(const char* context, const std::string& text)
{
    OrvQuorel::DebugOutput(context, text);
}

void Warn(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
}

// The path of option QuorelMappingCfg; empty when the option was not given.
std::string ConfiguredPath()
{
    return OrvOpt::IsSet(OrvOptId::QuorelMappingCfg) ? OrvOpt::QuorelMappingCfg() : std::string();
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// A missing option or file is only a warning and leaves the map as it is; a file that exists but
// cannot be read aborts. The map is not emptied first, so entities of an earlier scan stay unless
// the same hash value comes again.
void OrvQLNMappingUtils::ScanMappingFile()
{
    const bool trace = ClassTrace() || Switch("ScanMappingFile");
    const char* context = "OrvQLNMappingUtils::ScanMappingFile";
    const std::string path = ConfiguredPath();
    if (path.empty())
    {
        Warn("Mapping file option -QuorelMappingCfg is not specified, do not use a mapping cfg file",
             "In case of qln patch, type info will be derived from the Itemrevs of the input qln file");
        return;
    }
    if (OrvFileTools::FileExists(path) == 0)
    {
        Warn("Mapping file " + path + " (see option QuorelMappingCfg) does not exist");
        return;
    }
    RetrieveMappingRevision();
    // Read whole and checked first: a folder opens as a stream that reads
    // nothing, and the run would go on without a word of the file.
    std::string text;
    std::string reason;
    if (!OrvFilePort::ReadRegularFile(path, text, reason))
    {
        OrvQuorel::Abort("Mapping file " + path + " cannot be opened: " + reason, 1);
        return;
    }
    OrvQuorel::Print("Start    scanning mapping configuration file " + path, "", ORV_OUT_INFO);
    const size_t entitiesBefore = GetMap().size();
    // Lines of any length are read whole: a long line must not end the reading
    // and lose every later entity without a word.
    std::istringstream in(text);
    std::string line;
    std::string entity;
    bool inEntity = false;
    while (std::getline(in, line))
    {
        if (trace)
            Debug(context, "currLine = " + line);
        // With Windows line ends the CR would stay at the end of the line and hide the closing );
        // from the test below.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
            if (trace)
                Debug(context, "currLine ends with ^M");
        }
        // A # in the first column starts an entity and drops an unfinished one before it. The
        // lines #4=PART_INFO('A', and $); are joined with nothing between them to
        // #4=PART_INFO('A',$); and scanned together. Lines outside an entity are skipped.
        if (!line.empty() && line.front() == '#')
        {
            entity = line;
            inEntity = true;
            if (trace)
                Debug(context, "entityLine 0 (start)  = >" + entity + "<");
        }
        else if (inEntity)
        {
            entity += line;
            if (trace)
                Debug(context, "entityLine 1 (middle) = >" + entity + "<");
        }
        else
        {
            continue;
        }
        // The end is told by the last two characters of the line alone, not by counting
        // parentheses. An entity still open at the end of the file is not scanned.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, ");") == 0)
        {
            if (trace)
                Debug(context, "entityLine 2 (end)    = >" + entity + "<");
            ScanEntityLine(entity);
            entity.clear();
            inEntity = false;
        }
    }
    if (trace)
    {
        Debug(context, "dumping the final map :");
        DumpItems();
        *smpFileLog << std::endl;
    }
    OrvQuorel::Print("Finished scanning mapping configuration file", "", ORV_OUT_INFO);
    // A file that maps nothing leaves the run as one without a mapping file.
    if (GetMap().size() == entitiesBefore)
    {
        // Picks the likely cause for the warning. ASCII text in UTF-16 has a zero byte in every
        // character, so the NUL test finds it even without a byte order mark.
        const std::string what =
            text.empty() ? std::string("is empty")
            : text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || text.find('\0') != std::string::npos
                ? std::string("is written in UTF-16 or holds NUL bytes, save it as UTF-8")
                : std::string("holds no entity of the kinds PART_INFO, FILE_INFO, FOLDER_INFO or ASSMSTRC_INFO");
        Warn("Mapping file " + path + " (see option QuorelMappingCfg) " + what + ", no mapping cfg file is used");
    }
}

void OrvQLNMappingUtils::RetrieveMappingRevision()
{
    if (ClassTrace())
        Debug("OrvQLNMappingUtils::RetrieveMappingRevision", "Entering");
    MappingState& state = StateOf();
    // Set to -1 first, so a missing file also clears the revision of an earlier call. The 99
    // depends only on the file being there; its contents are not read here.
    state.revision = -1;
    const std::string path = ConfiguredPath();
    if (!path.empty() && OrvFileTools::FileExists(path) != 0)
        state.revision = 99;
    else
        Warn("Mapping file " + path + " (see option QuorelMappingCfg) does not exist");
}

int OrvQLNMappingUtils::GetMappingRevision()
{
    return StateOf().revision;
}

// Takes #12=PART_INFO('A',$); apart into the hash value 12, the type PART_INFO and the item text
// ('A',$). Nothing is trimmed, so a blank beside the = becomes part of the hash value or of the
// type name, and such a type name is not recognized.
void OrvQLNMappingUtils::ScanEntityLine(const std::string& entityText)
{
    const bool trace = ClassTrace() || Switch("ScanEntityLine");
    const char* context = "OrvQLNMappingUtils::ScanEntityLine";
    if (entityText.empty())
        return;
    if (entityText.front() != '#')
    {
        OrvQuorel::Abort("Called ScanEntity with wrong input >" + entityText + "<", 1);
        return;
    }
    // Drops the closing semicolon without looking at it: ScanMappingFile passes only texts that
    // end in ); and ScanItems needs the parenthesis to be last.
    const std::string text = entityText.substr(0, entityText.size() - 1);
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
    {
        Warn("Line " + text + " does not contain a '=' ");
        return;
    }
    const std::string hashValue = text.substr(1, equals - 1);
    const std::string rest = text.substr(equals + 1);
    if (trace)
        Debug(context, "locLine = " + rest);
    const size_t paren = rest.find('(');
    if (paren == std::string::npos)
    {
        Warn("Line " + rest + " does not contain a '(' ");
        return;
    }
    const std::string typeName = rest.substr(0, paren);
    const std::string itemText = rest.substr(paren);
    if (trace)
    {
        Debug(context, "locLine      = " + itemText);
        Debug(context, "hashval      = " + hashValue);
        Debug(context, "entityType   = " + typeName);
    }
    if (!IsKnownEntityType(typeName))
    {
        Debug(context, "entityType   = " + typeName + " is not registered, ignore");
        return;
    }
    // The format nests a list or two; a deeper one is no mapping entry, and
    // reading it level by level would cost work and stack with every level.
    int depth = 0;
    // The list's own parenthesis counts as one, so ('A',(1,(2))) reaches 3. Quotes are followed as
    // in ScanItems: parentheses in a quoted text do not count, and a doubled quote inside one
    // switches twice and changes nothing.
    int deepest = 0;
    bool inQuote = false;
    for (char c : itemText)
    {
        if (c == '\'')
            inQuote = !inQuote;
        else if (!inQuote && c == '(')
            deepest = std::max(deepest, ++depth);
        else if (!inQuote && c == ')' && depth > 0)
            --depth;
    }
    if (deepest > kMaxItemDepth)
    {
        Warn("Entity #" + hashValue + " nests its items deeper than " + std::to_string(kMaxItemDepth) +
             " levels, it is skipped");
        return;
    }
    if (trace)
        Debug(context, "adding a new qln map entity");
    MappingState& state = StateOf();
    OrvQLNMapEntity& entity = state.map[hashValue];
    // A hash value seen again starts from an empty entity, so the later one wins; without the
    // reset ScanItems would append its items to the old ones.
    entity = OrvQLNMapEntity();
    entity.type = GetEntityType(typeName);
    // Lets a holder of values taken from the map notice that it has changed, even when its size
    // has not.
    ++state.generation;
    ScanItems(entity.items, itemText, 1);
}

// Items are the pieces between the commas at the list's own level, trimmed;
// commas and parentheses inside quoted texts and nested lists belong to their
// item. A blank before a comma or a one-character last item therefore neither
// adds nor loses an item.
void OrvQLNMappingUtils::ScanItems(OrvQLNMapItemList& items, const std::string& itemLine, int parenLevel)
{
    const bool trace = ClassTrace();
    const char* context = "OrvQLNMappingUtils::ScanItems";
    if (itemLine.size() < 2 || itemLine.front() != '(' || itemLine.back() != ')')
    {
        OrvQuorel::Abort("Called ScanItems with wrong input >" + itemLine + "<", 1);
        return;
    }
    if (trace)
        Debug(context, "parenLevel = " + std::to_string(parenLevel) + " , itemLine = " + itemLine);
    // Without the outer parentheses the list's own commas stand at depth 0. For ('a,b',(1,2), $)
    // the pieces are 'a,b' and (1,2) and $, at positions 1 to 3; the second then gets a list of
    // its own with the items 1 and 2.
    const std::string inner = itemLine.substr(1, itemLine.size() - 2);
    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    bool inQuote = false;
    for (char c : inner)
    {
        if (c == '\'')
            inQuote = !inQuote;
        else if (!inQuote && c == '(')
            ++depth;
        else if (!inQuote && c == ')' && depth > 0)
            --depth;
        else if (!inQuote && depth == 0 && c == ',')
        {
            pieces.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece has no comma after it. A list ending in a comma therefore has an empty last
    // item: (a,) holds two.
    pieces.push_back(Trim(current));
    // "()" and "( )" hold no item.
    if (pieces.size() == 1 && pieces.front().empty())
        return;
    for (const std::string& piece : pieces)
    {
        OrvQLNMapItem item;
        item.position = static_cast<int>(items.size()) + 1;
        item.level = parenLevel;
        const bool aggregate = piece.size() >= 2 && piece.front() == '(' && piece.back() == ')';
        if (aggregate)
        {
            item.text = "<aggregated item : " + piece + ">";
            // A list that is there marks the item as an aggregate, even when it stays empty;
            // GetQlnMapItem goes by this pointer, not by the text.
            item.nested = std::make_shared<OrvQLNMapItemList>();
        }
        else
        {
            item.text = piece;
        }
        if (trace)
        {
            const char* kind = aggregate                                 ? "an aggregated"
                               : !piece.empty() && piece.front() == '\'' ? "a '"
                               : !piece.empty() && piece.front() == '.'  ? "a ."
                               : piece == "$"                            ? "a $"
                                                                         : "a (lost)";
            Debug(context, std::string("found ") + kind + " item at level = " + std::to_string(parenLevel) +
                               " , position = " + std::to_string(item.position) + " , item = " + item.text);
        }
        items.push_back(item);
        if (aggregate)
            ScanItems(*items.back().nested, piece, parenLevel + 1);
    }
}

// Names are compared exactly, case included. A name added here needs its branch in GetEntityType
// as well, or its entities would be stored with the unknown type.
bool OrvQLNMappingUtils::IsKnownEntityType(const std::string& name)
{
    return name == "PART_INFO" || name == "FOLDER_INFO" || name == "FILE_INFO" || name == "ASSMSTRC_INFO";
}

OrvQLNMapEntityType OrvQLNMappingUtils::GetEntityType(const std::string& name)
{
    if (name == "PART_INFO")
        return ORV_QLN_MAP_PART_INFO;
    if (name == "FILE_INFO")
        return ORV_QLN_MAP_FILE_INFO;
    if (name == "FOLDER_INFO")
        return ORV_QLN_MAP_FOLDER_INFO;
    if (name == "ASSMSTRC_INFO")
        return ORV_QLN_MAP_ASSMSTRC_INFO;
    Warn("Unknown cfg map type " + name + " in OrvQLNMappingUtils::GetEntityType");
    return ORV_QLN_MAP_UNKNOWN;
}

std::string OrvQLNMappingUtils::GetEntityTypeName(int type)
{
    switch (type)
    {
    case ORV_QLN_MAP_PART_INFO: return "PART_INFO";
    case ORV_QLN_MAP_FILE_INFO: return "FILE_INFO";
    case ORV_QLN_MAP_FOLDER_INFO: return "FOLDER_INFO";
    case ORV_QLN_MAP_ASSMSTRC_INFO: return "ASSMSTRC_INFO";
    case ORV_QLN_MAP_LIFECYCLE_INFO: return "LIFECYCLE_INFO";
    default: break;
    }
    Debug("", "[DBGWARNING] Unknown cfg map type in OrvQLNMappingUtils::GetEntityType");
    return "<unknown entity type>";
}

std::string OrvQLNMappingUtils::StripQuotes(const std::string& text)
{
    // Takes off one pair only: '' becomes empty, while a lone quote, being first and last at once,
    // stays as it is.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return text.substr(1, text.size() - 2);
    return text;
}

const std::map<std::string, OrvQLNMapEntity>& OrvQLNMappingUtils::GetMap()
{
    return StateOf().map;
}

uint64_t OrvQLNMappingUtils::GetMapGeneration()
{
    return StateOf().generation;
}

std::string OrvQLNMappingUtils::GetQlnMapItem(const std::string& hashValue, const std::string& accessCode)
{
    int isAggregate = -1;
    return GetQlnMapItem(hashValue, accessCode, isAggregate);
}

std::string OrvQLNMappingUtils::GetQlnMapItem(const std::string& hashValue, const std::string& accessCode,
                                              int& isAggregate)
{
    // For an unknown hash value isAggregate is left as the caller set it, which is why the callers
    // in this class start with -1.
    const auto& map = StateOf().map;
    auto found = map.find(hashValue);
    if (found == map.end())
    {
        Warn("HashVal " + hashValue + " not found in internal cfg map");
        return "<unknown value>";
    }
    isAggregate = -1;
    return GetQlnMapItem(found->second.items, accessCode, isAggregate);
}

std::string OrvQLNMappingUtils::GetQlnMapItem(const OrvQLNMapItemList& items, const std::string& accessCode,
                                              int& isAggregate)
{
    const bool trace = Switch("GetQlnMapItem");
    const char* context = "OrvQLNMappingUtils::GetQlnMapItem";
    if (trace)
        Debug(context, "locCode 1 = " + accessCode);
    // The code ended on a list, so the list itself is meant: its length goes out through
    // isAggregate, and the returned text is only a marker. For ('A',(1,2)) the code 2p ends here
    // with a length of 2.
    if (accessCode.empty())
    {
        isAggregate = static_cast<int>(items.size());
        if (trace)
            Debug(context, std::string("locCode is empty returning ") + kListLength);
        return kListLength;
    }
    // A last step without its closing 'p' counts as if it had one.
    const size_t p = accessCode.find('p');
    const std::string number = accessCode.substr(0, p);
    const std::string rest = p == std::string::npos ? "" : accessCode.substr(p + 1);
    size_t digits = 0;
    while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9')
        ++digits;
    // Nine digits fit a 32-bit long, so std::stol cannot overflow, and it is not called without a
    // digit, where it would throw. Position 0 then fails the range test below.
    const long position = digits == 0 ? 0 : std::stol(number.substr(0, std::min<size_t>(digits, 9)));
    if (trace)
    {
        Debug(context, "locCode 2 = " + rest);
        Debug(context, "pos       = " + std::to_string(position));
    }
    if (position >= 1 && position <= static_cast<long>(items.size()))
    {
        const OrvQLNMapItem& item = items[static_cast<size_t>(position - 1)];
        if (item.nested != nullptr)
        {
            if (trace)
                Debug(context, "an aggregate : " + item.text);
            return GetQlnMapItem(*item.nested, rest, isAggregate);
        }
        if (trace)
        {
            Debug(context, "no aggregate : " + item.text);
            Debug(context, "ret       = " + item.text);
        }
        // Steps left after a plain item are ignored: 1p5p gives the same text as 1p.
        return item.text;
    }
    Warn("Position " + number + " not present in item list");
    return kPositionNotPresent;
}

std::vector<std::string> OrvQLNMappingUtils::GetQlnMapAggrItem(const std::string& hashValue,
                                                               const std::string& accessCode)
{
    const bool trace = Switch("GetQlnMapAggrItem");
    const char* context = "OrvQLNMappingUtils::GetQlnMapAggrItem";
    int isAggregate = -1;
    // Called only for the length; its text is not used. isAggregate stays -1 for an unknown hash
    // value, a missing position or a plain item, while an empty list gives 0 and so an empty
    // result without the warning.
    GetQlnMapItem(hashValue, accessCode, isAggregate);
    if (trace)
    {
        Debug(context, "hashval     = " + hashValue);
        Debug(context, "accessCode  = " + accessCode);
        Debug(context, "isAggregate = " + std::to_string(isAggregate));
    }
    std::vector<std::string> result;
    if (isAggregate < 0)
    {
        Warn("Called GetQlnMapAggrItem for a non-aggregate, hashval = " + hashValue + " ,accessCode = " + accessCode);
        return result;
    }
    for (int i = 1; i <= isAggregate; ++i)
    {
        // The code is extended, so it must be empty or end in p: 2p with length 2 gives 2p1p and
        // 2p2p, while a bare 2 would give 21p. An item that is a list itself comes back as the
        // length marker, not as its contents.
        const std::string code = accessCode + std::to_string(i) + "p";
        result.push_back(GetQlnMapItem(hashValue, code));
        if (trace)
        {
            Debug(context, "locCode     = " + code);
            Debug(context, "retSingle   = " + result.back());
        }
    }
    if (trace)
    {
        for (size_t i = 0; i < result.size(); ++i)
            Debug(context, "ret[" + std::to_string(i) + "] = " + result[i]);
    }
    return result;
}

void OrvQLNMappingUtils::DumpItems()
{
    // Goes in the order of the hash values as texts, so 10 comes before 9; the items themselves
    // are not shown.
    for (const auto& [hash, entity] : StateOf().map)
    {
        Debug("OrvQLNMappingUtils::DumpItems", "hash  = " + hash);
        Debug("OrvQLNMappingUtils::DumpItems", "type  = " + GetEntityTypeName(entity.type));
    }
}

OrvQLNMappingUtils::Statics& OrvQLNMappingUtils::State()
{
    // The same object the helpers above use, so a change made through it takes effect at once, the
    // kept trace answer included.
    return StateOf();
}
