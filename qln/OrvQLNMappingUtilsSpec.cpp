/*
 * Finds the master class and secondary type of a part number by testing it against the patterns of
 * the PART_INFO entities. GetBestPartInfoMatch turns the configuration map into PartInfo records,
 * tests their patterns through CheckPartNumMatch and keeps the winner by priority, then by pattern
 * length. Records and answers live in one process-wide state and are rebuilt when the map's
 * generation or the choice of matcher changes. GetPartInfo and DumpAllPartInfo run the same
 * lookups over the loaded map for trace output.
 */
#include "qln/OrvQLNMappingUtilsSpec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNMappingUtils.h"
#include "qln/OrvQLNRunModes.h"

namespace
{

const char* const kDefaultMaster = "j0PrtMst";
const int kNoPriority = OrvQLNMappingUtilsSpec::kNoPriority;

using PartPattern = OrvQLNMappingUtilsSpec::PartPattern;

using PartInfo = OrvQLNMappingUtilsSpec::PartInfo;

using Match = OrvQLNMappingUtilsSpec::Match;

using SpecState = OrvQLNMappingUtilsSpec::Statics;

// A local static is built at the first call, so code that runs while other statics are initialised
// can use it too.
SpecState& SpecStateOf()
{
    static SpecState state;
    return state;
}

bool SpecSwitch(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// -1 means not asked yet. The answer is kept from the first call on, so switches set later do not
// change it, unlike the switches the methods ask for at each call.
bool SpecClassTrace()
{
    SpecState& state = SpecStateOf();
    if (state.classTrace == -1)
        state.classTrace = SpecSwitch("OrvQLNMappingUtilsSpec") || SpecSwitch("ORVQLNDEBUG2") ? 1 : 0;
    return state.classTrace == 1;
}

void SpecDebug(const char* context, const std::string& text)
{
    OrvQuorel::DebugOutput(context, text);
}

// Priority of item 5: empty means none; anything that is not a whole decimal
// number (such as "$" or "12abc") counts as 0.
int ParsePriority(const std::string& stored)
{
    const std::string text = OrvStringTools::Trim(stored);
    if (text.empty())
        return kNoPriority;
    const bool negative = text[0] == '-';
    size_t start = text[0] == '+' || negative ? 1 : 0;
    if (start == text.size())
        return 0;
    for (size_t i = start; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;
    }
    // A number beyond the 32-bit range counts as its nearest end: a huge
    // priority is the weakest, not the strongest.
    while (start + 1 < text.size() && text[start] == '0')
        ++start;
    // Leading zeros are gone by now, so the digit count tells the size: more than ten digits lie
    // beyond the 32-bit range, and ten or fewer fit a long long, so std::stoll cannot throw. "007"
    // gives 7, "99999999999" gives 2147483647.
    const std::string digits = text.substr(start);
    // INT_MIN is widened before it is negated, since 2147483648 does not fit an int.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    const long long magnitude = digits.size() > 10 ? limit : std::min(std::stoll(digits), limit);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// The result follows the byte-wise key order of the map, and this order settles ties: of two
// equally good patterns, the one of entity "10" is met before the one of entity "9" and stays.
std::vector<PartInfo> ReadPartInfos()
{
    std::vector<PartInfo> result;
    for (const auto& [hash, entity] : OrvQLNMappingUtils::GetMap())
    {
        if (entity.type != ORV_QLN_MAP_PART_INFO)
            continue;
        PartInfo info;
        info.hashValue = hash;
        info.masterClass = OrvQLNMappingUtils::StripQuotes(OrvQLNMappingUtils::GetQlnMapItem(hash, "1p"));
        info.secondaryType = OrvQLNMappingUtils::StripQuotes(OrvQLNMappingUtils::GetQlnMapItem(hash, "3p"));
        info.priority = ParsePriority(OrvQLNMappingUtils::GetQlnMapItem(hash, "5p"));
        for (const std::string& element : OrvQLNMappingUtils::GetQlnMapAggrItem(hash, "6p"))
        {
            PartPattern pattern;
            pattern.element = element;
            // Taken before the backslashes are made single, so a doubled backslash counts as two
            // characters when patterns compete by length.
            pattern.storedLength = static_cast<int>(element.size());
            pattern.pattern = OrvStringTools::ReplaceSubString(OrvQLNMappingUtils::StripQuotes(element), "\\\\", "\\");
            info.patterns.push_back(pattern);
        }
        result.push_back(info);
    }
    return result;
}

// In the old-style matcher a '#' stands for one digit.
bool OldStyleEquals(const std::string& pattern, const std::string& text)
{
    // Equal lengths let one index serve both strings. "AB##" equals "AB12", but neither "AB1" nor
    // "AB1X".
    if (pattern.size() != text.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '#' ? (text[i] < '0' || text[i] > '9') : pattern[i] != text[i])
            return false;
    }
    return true;
}

// Handles patterns without a star, with one star at an end, or with a star at both ends. An empty
// pattern matches every part number. The pattern is a copy because it may be rewritten below.
bool OldStyleMatch(const std::string& partNumber, std::string pattern, bool trace)
{
    const char* context = "OrvQLNMappingUtilsSpec::CheckPartNumMatch";
    if (pattern.empty())
        return true;
    if (pattern == "*\\@*")
        pattern = "*@*";
    if (trace)
        SpecDebug(context, "locpattern = " + pattern);
    const size_t first = pattern.find('*');
    const size_t last = pattern.rfind('*');
    // Either no star or exactly one. "ARR*" compares the first three characters, "*-1" the last
    // two, and a pattern without a star must match in full; '#' keeps its digit meaning in all of
    // these.
    if (first == std::string::npos || first == last)
    {
        if (pattern == "*")
            return true;
        if (first == 0)
        {
            const std::string tail = pattern.substr(1);
            // The size test has to come first: with a part number shorter than the tail the
            // subtraction would wrap round and substr would throw.
            return partNumber.size() >= tail.size() &&
                   OldStyleEquals(tail, partNumber.substr(partNumber.size() - tail.size()));
        }
        if (first == pattern.size() - 1)
        {
            const std::string head = pattern.substr(0, pattern.size() - 1);
            return partNumber.size() >= head.size() && OldStyleEquals(head, partNumber.substr(0, head.size()));
        }
        return OldStyleEquals(pattern, partNumber);
    }
    // From here on the pattern holds at least two stars. The plain text search at the end cannot
    // treat '#' as a digit, so such a pattern is reported and matches nothing.
    if (pattern.find('#') != std::string::npos)
    {
        OrvQuorel::Print("[INFOWARNING] Duplicate * match is NYI when hashes are present, locpattern = >" + pattern +
                         "<");
        return false;
    }
    if (pattern.front() != '*')
    {
        OrvQuorel::Print("[INFOWARNING] Duplicate * match is NYI when * is NOT leading, locpattern = >" + pattern +
                         "<");
        return false;
    }
    if (pattern.back() != '*')
    {
        OrvQuorel::Print("[INFOWARNING] Duplicate * match is NYI when * is NOT trailing, locpattern = >" + pattern +
                         "<");
        return false;
    }
    // The outer stars are cut off and the rest may stand anywhere: "*@*" looks for "@". "**"
    // leaves an empty text, which is found in every part number.
    return partNumber.find(pattern.substr(1, pattern.size() - 2)) != std::string::npos;
}

} // namespace

std::string OrvQLNMappingUtilsSpec::GetBestPartInfoMatch(const std::string& partNumber, std::string& secondaryType)
{
    const char* context = "OrvQLNMappingUtilsSpec::GetBestPartInfoMatch";
    // Cleared before the early returns, so that the default master never comes back with a
    // secondary type left from an earlier call.
    secondaryType.clear();
    std::string result = kDefaultMaster;
    if (OrvQLNRunModes::GetQlnSubMode() == 1)
        return result;
    const bool trace = SpecClassTrace() || SpecSwitch("OrvQLNMappingUtilsSpec::GetBestPartInfoMatch");
    if (trace)
        SpecDebug(context, "entering");
    SpecState& state = SpecStateOf();
    if (OrvQLNMappingUtils::GetMap().empty())
    {
        // The flag falls at the first call on an empty map, so the warning appears at most once
        // for the life of the state.
        if (state.warnEmptyMap)
        {
            state.warnEmptyMap = false;
            if (OrvHooks::IsReverseActive())
            {
                OrvQuorel::Output("Internal qln cfg map is empty, only deal with the internal defaults",
                                  "No smart partnum categorization (like ARR* -> j0ArgMst) will take place",
                                  ORV_OUT_WARNING);
            }
        }
        return result;
    }
    // Nodes and links ask for their part numbers again and again: the parsed
    // entities and every answer are kept until the map or the matcher changes.
    const bool oldStyle = SpecSwitch("UseOldStylePatternMatching");
    // A fresh state holds UINT64_MAX while the map's generation starts at 0, so the first lookup
    // on a filled map reads the entities. A change of matcher drops the answers too, as the same
    // pattern may then match differently.
    if (state.generation != OrvQLNMappingUtils::GetMapGeneration() || state.oldStyle != oldStyle)
    {
        state.partInfos = ReadPartInfos();
        state.answers.clear();
        state.generation = OrvQLNMappingUtils::GetMapGeneration();
        state.oldStyle = oldStyle;
    }
    // With trace on, a stored answer is passed over so that every comparison shows in the output;
    // the result is still stored at the end.
    if (!trace)
    {
        auto known = state.answers.find(partNumber);
        if (known != state.answers.end())
        {
            secondaryType = known->second.secondaryType;
            return known->second.masterClass;
        }
    }
    // An entity without a priority carries this same value, so it cannot win by priority. Its
    // first matching pattern wins by length instead, as any stored length above 0 is enough.
    int bestPriority = kNoPriority;
    int bestLength = 0;
    for (const PartInfo& info : state.partInfos)
    {
        if (trace)
            SpecDebug(context, "currType   : " + info.masterClass);
        for (const PartPattern& pattern : info.patterns)
        {
            if (!CheckPartNumMatch(partNumber, pattern.pattern))
            {
                if (trace)
                    SpecDebug(context, "partnum " + partNumber + " does NOT match pattern " + pattern.element);
                continue;
            }
            if (trace)
            {
                SpecDebug(context, "partnum " + partNumber + " matches pattern >" + pattern.element + "< , prio = >" +
                                       std::to_string(info.priority) + "<");
            }
            // The smaller number wins whatever the lengths: "A*" with priority 1 beats "ARR*" with
            // priority 2. At equal priority the longer stored pattern wins, and an exact tie
            // leaves the earlier match in place.
            bool wins = false;
            if (info.priority < bestPriority)
            {
                wins = true;
                if (trace)
                {
                    SpecDebug(context, "this is a prio-prevailing match (via map priority " +
                                           std::to_string(info.priority) + " < " + std::to_string(bestPriority) + ")");
                }
            }
            else if (info.priority == bestPriority && pattern.storedLength > bestLength)
            {
                wins = true;
                if (trace)
                {
                    SpecDebug(context,
                              "this is an prio-equal match (via map priority " + std::to_string(info.priority) + ")");
                    SpecDebug(context, "this is a length-prevailing match (via pattern length " +
                                           std::to_string(pattern.storedLength - 2) + ")");
                }
            }
            if (wins)
            {
                // Length moves along with priority even when it gets smaller, because later
                // patterns of equal priority must be measured against the current winner.
                bestPriority = info.priority;
                bestLength = pattern.storedLength;
                result = info.masterClass;
                secondaryType = info.secondaryType;
            }
        }
    }
    if (trace)
        SpecDebug(context, "Partnumber " + partNumber + " is categorized as " + result);
    // A part number that matched nothing is stored as well, with the default master and an empty
    // secondary type, so it is not tested against all patterns again.
    state.answers[partNumber] = Match{result, secondaryType};
    return result;
}

bool OrvQLNMappingUtilsSpec::CheckPartNumMatch(const std::string& partNumber, const std::string& pattern)
{
    const bool trace = SpecClassTrace() || SpecSwitch("GetBestPartInfoMatch");
    if (trace)
    {
        SpecDebug("OrvQLNMappingUtilsSpec::CheckPartNumMatch", "partnum = " + partNumber);
        SpecDebug("OrvQLNMappingUtilsSpec::CheckPartNumMatch", "pattern = " + pattern);
    }
    // GetBestPartInfoMatch asks for this same switch to decide whether its stored answers still
    // hold. Anything else that changes the outcome here must enter that check too, or old answers
    // would live on.
    if (SpecSwitch("UseOldStylePatternMatching"))
        return OldStyleMatch(partNumber, pattern, trace);
    return OrvStringTools::IsLike(partNumber, pattern);
}

void OrvQLNMappingUtilsSpec::GetPartInfo(const std::string& hashValue)
{
    const char* context = "OrvQLNMappingUtilsSpec::GetPartInfo";
    const auto& map = OrvQLNMappingUtils::GetMap();
    auto found = map.find(hashValue);
    // DumpAllPartInfo passes every key of the map, so entities of other kinds end here with a
    // warning and the walk goes on.
    if (found == map.end() || found->second.type != ORV_QLN_MAP_PART_INFO)
    {
        OrvQuorel::Output("Called GetPartInfo for an entity != PART_LIST, hashval = " + hashValue, "", ORV_OUT_WARNING);
        return;
    }
    const bool trace = SpecClassTrace();
    for (const char* code : {"1p", "2p", "3p", "3p2p", "4p", "5p", "6p"})
    {
        const std::string value = OrvQLNMappingUtils::GetQlnMapItem(hashValue, code);
        if (trace)
            SpecDebug(context, std::string(code) + " = " + value);
    }
    for (const char* code : {"3p", "5p"})
        OrvQLNMappingUtils::GetQlnMapAggrItem(hashValue, code);
    // These samples are matched against the whole map, not just the entity asked for, and their
    // answers land in the cache like those of other calls.
    for (const char* partNumber : {"ARR0001", "AB12", "A1", "X-1", "ZZ"})
    {
        std::string secondaryType;
        const std::string master = GetBestPartInfoMatch(partNumber, secondaryType);
        if (trace)
            SpecDebug(context, std::string(partNumber) + " -> " + master + " / " + secondaryType);
    }
}

void OrvQLNMappingUtilsSpec::DumpAllPartInfo()
{
    for (const auto& entry : OrvQLNMappingUtils::GetMap())
        GetPartInfo(entry.first);
}

// Gives the friend OrvQLNTestState the very object the functions above use. Assigning a fresh
// Statics empties the cache and allows the empty-map warning again.
OrvQLNMappingUtilsSpec::Statics& OrvQLNMappingUtilsSpec::State()
{
    return SpecStateOf();
}
