/*
 * Converts master data between attribute maps and the text form kept in one string, and works out
 * values that need special treatment. Option lists are parsed into maps keyed by the Qlnify form
 * of each name; AssembleMDString turns such a map into lines of name, separator and value, and
 * DeAssembleMDString reads them back. Both directions depend on the same separator option. One
 * shared state object holds the trace decision, the separator, the default values and the way back
 * from Qlnify names to the option's spelling. GetAttrsFromOptString fills that last table, so it
 * has to run before AssembleMDString for the original names to be written. Matrix values are text
 * too, with tabs between cells and line feeds between rows.
 */
#include "masterdata/OrvMDUtils.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
using Statics = OrvMDUtils::Statics;

// The state is built on the first call, so it does not depend on the order in which static objects
// of the program are set up. OrvMDUtils::State() hands out this same object.
Statics& MDUtilsState()
{
    static Statics state;
    return state;
}

// The switches are asked once and the answer is kept, because this test runs for single characters
// and attributes. A switch changed later has no effect until traceDecided is reset in the state.
bool MDUtilsTracing()
{
    Statics& state = MDUtilsState();
    if (!state.traceDecided)
    {
        state.trace = OrvSystemTools::TestSwitchIsSetTo("OrvMDUtils") != 0 ||
                      OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG2") != 0;
        state.traceDecided = true;
    }
    return state.trace;
}

void MDUtilsTraceLine(const char* context, const std::string& text)
{
    if (MDUtilsTracing())
        OrvQuorel::DebugOutput(context, text);
}

void Warn(const std::string& text, const std::string& detail = "")
{
    OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
}

void InternalWarning(const std::string& tail)
{
    Warn("Internal error in OrvMDUtils::GetSpecialValue" + tail);
}

// The option is read again on every call, so a changed separator takes effect at once. The
// reference points into the shared state and its text changes with the next call; code that needs
// a fixed separator over a longer stretch takes a copy, as AssembleMDString does.
const std::string& Separator()
{
    Statics& state = MDUtilsState();
    state.separator = OrvOpt::QuorelMDStringSep();
    return state.separator;
}

std::string Qlnify(const std::string& name)
{
    return OrvQLNTypeUtils::Qlnify(name);
}

// The pseudo attributes of NX parts carry this prefix; it holds the
// separator's usual character, so the name is looked for behind it.
const char kPseudoPrefix[] = "NSA::";

size_t PseudoPrefixLength(const std::string& line)
{
    // The size of the array counts the closing null character, hence the minus one, which gives 5.
    const size_t length = sizeof(kPseudoPrefix) - 1;
    if (line.size() <= length)
        return 0;
    // Upper and lower case are treated alike, so "Nsa::Weight" gives 5 as well. A line must be
    // longer than the prefix: "NSA::" alone gives 0.
    return OrvStringTools::ToUpper(line.substr(0, length)) == kPseudoPrefix ? length : 0;
}

// A nomenclature "first / second" in its two parts; only the first slash
// with one blank on each side splits it.
void SplitNomenclature(const std::string& value, std::string& first, std::string& second)
{
    const size_t p = value.find('/');
    const size_t length = value.size();
    // For "A / B" the slash is at 2, so first becomes the one character before the blank, "A", and
    // second starts at 4 with "B". "A/B / C" is not split, because its first slash has no blanks
    // around it, and goes to first as a whole.
    if (p != std::string::npos && p > 0 && p + 1 < length && value[p - 1] == ' ' && value[p + 1] == ' ')
    {
        first = value.substr(0, p - 1);
        second = p + 2 < length ? value.substr(p + 2) : std::string();
        return;
    }
    first = value;
    second.clear();
}

// Appends lines derived from a nomenclature to the text. With withThird set, the two halves become
// Nomenclature_1 and Nomenclature_3; otherwise the first half becomes Nomenclature_2 and the
// second half appears in the trace only. An empty half still gets its line.
std::string AddNomenclature(const char* context, const std::string& text, const std::string& value, bool withThird)
{
    std::string first;
    std::string second;
    SplitNomenclature(value, first, second);
    MDUtilsTraceLine(context, "nomenval = >" + value + "<");
    MDUtilsTraceLine(context, std::string(withThird ? "n1val    = >" : "n2val    = >") + first + "<");
    MDUtilsTraceLine(context, "n3val    = >" + second + "<");
    const std::string& separator = Separator();
    std::string result = text;
    if (withThird)
    {
        result += "\nNomenclature_1" + separator + OrvMDUtils::EscapeMDValue(first);
        result += "\nNomenclature_3" + separator + OrvMDUtils::EscapeMDValue(second);
    }
    else
        result += "\nNomenclature_2" + separator + OrvMDUtils::EscapeMDValue(first);
    if (MDUtilsTracing())
        OrvQuorel::DebugOutput(context, "ret = " + result);
    return result;
}

std::string YesNo(bool value)
{
    return value ? "YES" : "NO";
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string PadLeft(const std::string& text, size_t width)
{
    // Longer text comes back uncut, and the test also keeps the unsigned subtraction from wrapping
    // around. "7" at width 4 becomes "0007".
    return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

// "24-05-31" and "2024-05-31" as "31.05.2024"; false for any other form.
bool ConvertDate(const std::string& date, std::string& result)
{
    // The form is recognised by the length and the places of the two dashes; the other characters
    // are taken over unchecked. A year of two digits is put into the 2000s. If neither form fits,
    // result is left untouched.
    if (date.size() == 8 && date[2] == '-' && date[5] == '-')
    {
        result = date.substr(6, 2) + "." + date.substr(3, 2) + ".20" + date.substr(0, 2);
        return true;
    }
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
    {
        result = date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
        return true;
    }
    return false;
}

OrvQLNEntity* FindEntity(const std::string& prefixedId)
{
    return OrvQLNEntity::GetEntityByPrefixedId(OrvQLNFile::GetInstance()->GetEntities(), prefixedId);
}

// Builds the matrix text from linked entities. The attribute name plus "-r" holds the ID of a list
// entity, whose attributes "1", "2" and so on hold the IDs of the rows, and each row supplies four
// columns. It returns 1 with the text in value, or 0 with value unchanged as soon as a link or a
// column is missing.
int StandardsMatrix(const std::string& name, OrvQLNEntity* entity, std::string& value)
{
    const char* const context = "OrvMDUtils::GetSpecialValue";
    if (entity == nullptr)
    {
        InternalWarning(", cannot handle " + name);
        return 0;
    }
    const std::string reference = name + "-r";
    if (entity->HasAttr(reference) == 0)
    {
        MDUtilsTraceLine(context, "no value for " + reference + " , do not handle " + name);
        return 0;
    }
    const std::string listId = entity->GetOptAttrVal(reference);
    // The IDs are looked up among the entities of the QLN file, so the lookup makes sense only
    // after the file has been read.
    if (OrvQLNFile::GetInstance()->HasBeenRead() == 0)
    {
        InternalWarning(", qln file has not been read");
        return 0;
    }
    OrvQLNEntity* list = FindEntity(listId);
    if (list == nullptr)
    {
        Warn("OrvMDUtils::GetSpecialValue - cannot get input entity with ID " + listId,
             "This is a known (yet accepted) open issue for osb entities in subprocs");
        return 0;
    }
    static const char* const kColumns[] = {"j0CSStdNumber", "j0CSStdTitle", "j0StdSuffix", "j0CSStdItemNum"};
    std::string matrix;
    // The numbering starts at 1 and must have no gaps: with "1", "2" and "4" present, two rows are
    // read. A list without "1" gives an empty matrix, which still counts as a result.
    for (int n = 1; list->HasAttr(std::to_string(n)) != 0; ++n)
    {
        const std::string rowId = list->GetOptAttrVal(std::to_string(n));
        OrvQLNEntity* row = FindEntity(rowId);
        if (row == nullptr)
        {
            InternalWarning(", cannot get input entity with ID " + rowId);
            return 0;
        }
        for (size_t c = 0; c < 4; ++c)
        {
            const std::string column = kColumns[c];
            if (row->HasAttr(column) == 0)
            {
                InternalWarning(", cannot get attribute " + column + " from entity with ID " + rowId);
                return 0;
            }
            std::string cell = row->GetOptAttrVal(column);
            // Cells marked as UTF-8 are converted and the others are taken as they are, since all
            // of them end up in one string that can carry only one encoding.
            if (row->GetAttrEncoding(column) == ORV_QLN_ATTR_ENCODING_UTF8)
            {
                const std::string converted = OrvStringTools::ConvertFromUTF8(cell);
                if (converted != cell)
                    MDUtilsTraceLine(context, "FromUTF-8 Conversion : Attribute value for >" + column +
                                                  "< changed to >" + converted + "<");
                cell = converted;
            }
            matrix += cell;
            // The first three cells of a row are followed by a tab and the fourth by a line feed,
            // which is the layout that the matrix methods below read.
            matrix += c < 3 ? '\t' : '\n';
        }
    }
    // Takes off the line feed after the last row, which would otherwise count as one more row. A
    // single row has at least four characters, three tabs and a line feed, so the test fails only
    // for an empty matrix, where pop_back is not allowed.
    if (matrix.size() > 2)
        matrix.pop_back();
    value = matrix;
    return 1;
}
} // namespace

// ---- Option lists ------------------------------------------------------------

std::map<std::string, std::string> OrvMDUtils::GetAttrsFromOptStringInternal(const std::string& list)
{
    // Reads entries of the form "(name,code)". For "(Weight,10200)" the comma moves "Weight" into
    // name and the closing bracket stores "10200" under it. Text between the entries is not
    // collected, and of two entries with the same name the later one wins. Each entry needs its
    // comma, because name keeps its content from the entry before.
    const char* const context = "OrvMDUtils::GetAttrsFromOptStringInternal";
    std::map<std::string, std::string> result;
    if (list.empty())
        return result;
    MDUtilsTraceLine(context, "input = " + list);
    std::string current;
    std::string name;
    bool inside = false;
    for (char c : list)
    {
        if (c == '\0')
            break;
        if (c == '(')
        {
            current.clear();
            inside = true;
        }
        else if (c == ',')
        {
            name = current;
            current.clear();
        }
        else if (c == ')')
        {
            result[name] = current;
            MDUtilsTraceLine(context, "prodattr code " + current + " for: " + name);
            current.clear();
            inside = false;
        }
        else if (inside)
            current += c;
    }
    return result;
}

std::map<std::string, std::string> OrvMDUtils::GetAttrsFromOptString(const std::string& list, int mode)
{
    const char* const context = "OrvMDUtils::GetAttrsFromOptString";
    std::map<std::string, std::string> result;
    // The mode selects one digit of each code, so a mode outside 1 to 5 gives an empty map. It is
    // reported only if the customer mode is 1.
    if (mode < 1 || mode > 5)
    {
        if (OrvHooks::GetCustMode() == 1)
            OrvQuorel::DebugOutput(context, "[DBGWARNING] Unknown mode, no attributes will be synched");
        return result;
    }
    const std::map<std::string, std::string> entries = GetAttrsFromOptStringInternal(list);
    const size_t pos = static_cast<size_t>(mode - 1);
    MDUtilsTraceLine(context, "OrvMDUtils::GetAttrsFromOptString() : codepos = " + std::to_string(pos));
    for (const auto& [name, code] : entries)
    {
        const std::string key = Qlnify(name);
        // The original spelling is noted before the digit is tested, so RevertAttrName also knows
        // the attributes that are switched off for this mode.
        MDUtilsState().reverseNames[key] = name;
        // With the code "10200", mode 3 reads position 2 and gets '2', while mode 2 gets '0' and
        // the attribute is left out. A code too short for the mode counts as '0'.
        const char digit = pos < code.size() ? code[pos] : '0';
        MDUtilsTraceLine(context, key + "/" + code + "/" + digit);
        if (digit == '0')
            continue;
        MDUtilsTraceLine(context, key + " gets appended");
        result[key] = std::string(1, digit);
    }
    if (MDUtilsTracing())
        for (const auto& [key, value] : result)
            OrvQuorel::DebugOutput(context, "attr[" + key + "] = " + value);
    return result;
}

std::map<std::string, std::string> OrvMDUtils::GetAttrMapFromOptString(const std::string& list)
{
    // Keeps the whole text behind the comma instead of one digit, and adds nothing to the table
    // used by RevertAttrName.
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : GetAttrsFromOptStringInternal(list))
        result[Qlnify(name)] = value;
    if (MDUtilsTracing())
        for (const auto& [key, value] : result)
            OrvQuorel::DebugOutput("OrvMDUtils::GetAttrMapFromOptString", "map[" + key + "] = " + value);
    return result;
}

// ---- The master-data string ----------------------------------------------------

std::string OrvMDUtils::EscapeMDValue(const std::string& value)
{
    // A separator is put behind each line feed, so every further line of a value begins with it.
    // DeAssembleMDString tells by this that the line continues a value: with ":" as separator,
    // "a", line feed, "b" is written as "a", line feed, ":b".
    const std::string& separator = Separator();
    std::string result;
    result.reserve(value.size());
    for (char c : value)
    {
        result += c;
        if (c == '\n')
            result += separator;
    }
    return result;
}

std::string OrvMDUtils::AddNomenclature13(const std::string& text, const std::string& value)
{
    return AddNomenclature("OrvMDUtils::AddNomenclature13", text, value, true);
}

std::string OrvMDUtils::AddNomenclature2(const std::string& text, const std::string& value)
{
    return AddNomenclature("OrvMDUtils::AddNomenclature2", text, value, false);
}

// Gives back the spelling that the option list used for a name. An unknown name is returned
// unchanged with a warning, so the attribute is still written, though under its Qlnify form.
std::string OrvMDUtils::RevertAttrName(const std::string& name)
{
    const std::map<std::string, std::string>& names = MDUtilsState().reverseNames;
    const auto found = names.find(name);
    if (found != names.end())
        return found->second;
    Warn("Cannot revert attr name >" + name + "<");
    return name;
}

// Writes the attributes in the order of the map, one line each plus continuation lines for values
// with line feeds. There is no line feed after the last one.
std::string OrvMDUtils::AssembleMDString(const std::map<std::string, std::string>& map)
{
    const char* const context = "OrvMDUtils::AssembleMDString";
    const std::string separator = Separator();
    std::string result;
    for (const auto& [name, value] : map)
    {
        if (!result.empty())
            result += '\n';
        const std::string written = RevertAttrName(name);
        // Only the pseudo prefix may hold the separator: anywhere else the
        // name would not read back.
        if (!separator.empty() &&
            written.find(separator[0], PseudoPrefixLength(written + separator)) != std::string::npos)
            Warn("Master data attribute name >" + written + "< holds the separator >" + separator + "<",
                 "The attribute will be read back under a shorter name");
        result += written + separator + EscapeMDValue(value);
        // The derived lines stand directly behind the nomenclature they come from. They have the
        // form of ordinary attributes, so DeAssembleMDString returns them as entries of their own.
        if (name == "Nomenclature")
            result = AddNomenclature13(result, value);
        if (name == "J0nomenclature_en_us")
            result = AddNomenclature2(result, value);
        if (MDUtilsTracing())
            OrvQuorel::DebugOutput(context, "ret : " + result);
    }
    MDUtilsTraceLine(context, "ret (final) : " + result);
    return result;
}

// Reads the text line by line. A line with a name in front of the separator starts an attribute,
// and a line beginning with the separator continues the value before it. Lines without a separator
// are reported and skipped; if the separator option is empty, this applies to all lines.
std::map<std::string, std::string> OrvMDUtils::DeAssembleMDString(const std::string& text)
{
    const char* const context = "OrvMDUtils::DeAssembleMDString";
    MDUtilsTraceLine(context, "mdstring : " + text);
    const std::string separator = Separator();
    const size_t length = separator.size();
    std::map<std::string, std::string> result;
    std::string currentName;
    // The value being continued, in the map itself: a long value grows in place.
    std::string* currentValue = nullptr;
    const bool trace = MDUtilsTracing();
    const auto completeLine = [&](const std::string& line)
    {
        // The search is for the first character of the separator, while its full length is skipped
        // afterwards. It starts behind the pseudo prefix: with ":" as separator, "NSA::Weight:5"
        // is cut at position 11 into "NSA::Weight" and "5", not at the colons of the prefix.
        const size_t q = separator.empty() ? std::string::npos : line.find(separator[0], PseudoPrefixLength(line));
        if (q == std::string::npos)
        {
            Warn("A line within the master data attribute does not contaion the delimiter " + separator);
            return;
        }
        const std::string rest = line.size() > q + length ? line.substr(q + length) : std::string();
        if (q > 0)
        {
            currentName = Qlnify(line.substr(0, q));
            // The pointer stays valid while further names are added, because a std::map does not
            // move its elements. If a name occurs twice, the later line replaces the value,
            // including its continuation lines.
            currentValue = &result[currentName];
            *currentValue = rest;
            if (trace)
            {
                OrvQuorel::DebugOutput(context, "new attrname = " + currentName);
                OrvQuorel::DebugOutput(context, "    attrval  = " + *currentValue);
            }
            return;
        }
        // A continuation line ahead of the first named line has no value to extend, so it is
        // reported and dropped.
        if (currentValue == nullptr)
        {
            Warn("Internal error: changing the value of an empty attrname");
            return;
        }
        *currentValue += '\n';
        // The line feed taken away by the splitting has been put back above, and the separator
        // added by EscapeMDValue is skipped here. A line that holds just the separator therefore
        // adds an empty line to the value.
        if (line.size() > length)
            currentValue->append(line, length, std::string::npos);
        if (trace)
        {
            OrvQuorel::DebugOutput(context, "ex. attrname = " + currentName);
            OrvQuorel::DebugOutput(context, "    attrval  = " + *currentValue);
        }
    };
    std::string line;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\n')
        {
            completeLine(line);
            line.clear();
            continue;
        }
        line += c;
        if (trace)
            OrvQuorel::DebugOutput(context, "line = " + line);
        // The last line usually has no line feed to complete it, so the end of the text does. If
        // the text ends with a line feed, that line is already complete and no empty one follows.
        if (i + 1 == text.size())
        {
            completeLine(line);
            line.clear();
        }
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "ret (final)");
        for (const auto& [name, value] : result)
        {
            const std::string pad(name.size() < 30 ? 30 - name.size() : 0, ' ');
            OrvQuorel::DebugOutput(context, "ret[" + name + "] " + pad + "= " + value);
            if (IsMatrixVal(value) != 0)
                DumpMatrixVal(value);
        }
    }
    return result;
}

// ---- Matrix values ---------------------------------------------------------------

int OrvMDUtils::GetMatrixRowCount(const std::string& value)
{
    // Counts the line feeds between rows and adds one, so an empty value has one row and a line
    // feed at the very end adds an empty row.
    return static_cast<int>(std::count(value.begin(), value.end(), '\n')) + 1;
}

namespace
{
// The cells of the first row, and whether every other row fits them: a row
// ended by a line feed has as many, the last row (no line feed) at most as
// many; its missing cells read as empty.
int FirstRowCells(const std::string& value, bool& even)
{
    int first = -1;
    int cells = 1;
    even = true;
    // The loop runs one step past the last character so that the end of the text closes the last
    // row like a line feed would. At least one row is closed this way, and the result is 1 or more
    // even for empty text.
    for (size_t i = 0; i <= value.size(); ++i)
    {
        if (i < value.size() && value[i] == '\t')
            ++cells;
        else if (i == value.size() || value[i] == '\n')
        {
            if (first < 0)
                first = cells;
            else if (i == value.size() ? cells > first : cells != first)
                even = false;
            cells = 1;
        }
    }
    return first;
}
} // namespace

int OrvMDUtils::GetMatrixColumnCount(const std::string& value)
{
    bool even = true;
    const int columns = FirstRowCells(value, even);
    // A longer last row is refused too: the writer would drop its surplus
    // cells without a word.
    if (!even)
        OrvQuorel::Abort("Inconsistent number of columns in matrix value " + value, 1);
    return columns;
}

// Looks for uneven matrices ahead of their use. The column count is computed for the sake of the
// abort within GetMatrixColumnCount, and the number itself is dropped.
void OrvMDUtils::CheckMatrixValues(const std::vector<OrvQLNEntity*>& entities)
{
    // Only the two matrix attributes hold matrix values.
    OrvQLNEntity::AttrKey keys[] = {OrvQLNEntity::AttrKey(Qlnify("j0StandardsMatrix")),
                                    OrvQLNEntity::AttrKey(Qlnify("j0MaterialDetailMatrix"))};
    for (const OrvQLNEntity* entity : entities)
    {
        if (entity == nullptr)
            continue;
        for (OrvQLNEntity::AttrKey& key : keys)
        {
            std::string_view value;
            // An attribute that is absent, empty or not marked as a matrix attribute is passed
            // over, so ordinary text that happens to contain tabs cannot end the run here.
            if (entity->FindAttrVal(key, &value) && !value.empty() && entity->IsMatrixAttr(key.Name()) != 0)
                GetMatrixColumnCount(std::string(value));
        }
    }
}

int OrvMDUtils::IsMatrixVal(const std::string& value)
{
    // The tab decides, so a value with a single column is not taken for a matrix, however many
    // lines it has.
    return value.find('\t') != std::string::npos ? 1 : 0;
}

// Column and row count from 0, and the column comes first. A position outside the matrix gives an
// empty string, the same as an empty cell. In "a", tab, "b", line feed, "c", tab, "d", the cell at
// column 1 and row 1 is found by moving start to 4 behind the line feed and then to 6 behind the
// tab, which gives "d".
std::string OrvMDUtils::GetMatrixCell(const std::string& value, int column, int row)
{
    if (column < 0 || row < 0)
        return "";
    size_t start = 0;
    for (int r = 0; r < row; ++r)
    {
        start = value.find('\n', start);
        if (start == std::string::npos)
            return "";
        ++start;
    }
    size_t end = value.find('\n', start);
    if (end == std::string::npos)
        end = value.size();
    for (int k = 0; k < column; ++k)
    {
        start = value.find('\t', start);
        // The search for a tab does not stop at the row's end by itself. Without the comparison
        // with end, a column missing from this row would be read from the next one.
        if (start == std::string::npos || start >= end)
            return "";
        ++start;
    }
    // end is still the end of the row here; the next tab moves it forward to the end of the cell
    // unless the cell is the last of its row.
    const size_t tab = value.find('\t', start);
    if (tab != std::string::npos && tab < end)
        end = tab;
    return value.substr(start, end - start);
}

std::string OrvMDUtils::GetMatrixColName(const std::string& value, int column)
{
    return GetMatrixCell(value, column, 0);
}

void OrvMDUtils::DumpMatrixVal(const std::string& value)
{
    const char* const context = "OrvMDUtils::DumpMatrixVal";
    // A trace only shows the value: an uneven one ends the run where it is
    // used, not because the trace is on.
    bool even = true;
    const int columns = FirstRowCells(value, even);
    const int rows = GetMatrixRowCount(value);
    OrvQuorel::DebugOutput(context, "DumpMatrixVal : " + value);
    OrvQuorel::DebugOutput(context, "IsMatrixVal   : " + std::to_string(IsMatrixVal(value)));
    OrvQuorel::DebugOutput(context, "GetMatrixCols : " + std::to_string(columns));
    OrvQuorel::DebugOutput(context, "GetMatrixRows : " + std::to_string(rows));
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k)
        {
            const std::string at = "[" + std::to_string(r) + "," + std::to_string(k) + "] : ";
            if (r == 0)
                OrvQuorel::DebugOutput(context, "GetMatrixColName" + at + GetMatrixColName(value, k));
            else
                OrvQuorel::DebugOutput(context, "GetMatrixRows   " + at + GetMatrixCell(value, k, r));
        }
}

// ---- Special, default and generic values ----------------------------------------

std::string OrvMDUtils::GetGenericAttrName(const std::string& name)
{
    const char* const context = "OrvMDUtils::GetGenericAttrName";
    std::string generic = Qlnify(name);
    MDUtilsTraceLine(context, "locattrname 1 = [" + generic + "]");
    // The prefix is looked for in the spelling "Nsa::", so the name passes through Qlnify first.
    // What remains is converted once more, so that names with and without the prefix can be looked
    // up under one key.
    generic = Qlnify(OrvStringTools::ReplaceSubString(generic, "Nsa::", ""));
    MDUtilsTraceLine(context, "locattrname 2 = [" + generic + "]");
    return generic;
}

std::string OrvMDUtils::GetDefaultValueAsStr(const std::string& name)
{
    MDUtilsTraceLine("OrvMDUtils::GetDefaultValueAsStr", "Entering for [" + name + "]");
    std::map<std::string, std::string>& defaults = MDUtilsState().defaults;
    // The defaults are fetched on first use and kept under their generic names. Later changes to
    // the part defaults are not noticed, but an empty table is fetched again on the next call.
    if (defaults.empty())
        for (const auto& [attribute, value] : OrvMDManager::GetPartDefaultValues())
            defaults[GetGenericAttrName(attribute)] = value;
    const std::string generic = GetGenericAttrName(name);
    const auto found = defaults.find(generic);
    if (found != defaults.end())
        return found->second;
    // The caller gets an empty string both for a missing default and for one that is empty; only
    // the warning tells them apart.
    Warn("Cannot find default value for MD attribute >" + generic + "< (" + name + ")");
    return "";
}

// Supplies values that cannot simply be copied from an attribute. A return of 1 means that value
// is to be used, even if it is empty; 0 means that the attribute has no special value. Most cases
// depend on the run mode, but Partnumber and j0ZGSNumber are handled in all modes. newName always
// comes back equal to name.
int OrvMDUtils::GetSpecialValue(const std::string& name, const int& mode, OrvQLNEntity* entity, int isPart,
                                std::string& value, std::string& newName)
{
    const char* const context = "OrvMDUtils::GetSpecialValue";
    const bool exportRepair = mode == ORV_QLN_MODE_EXPORT_REPAIR;
    const bool importRepair = mode == ORV_QLN_MODE_IMPORT_REPAIR;
    MDUtilsTraceLine(context, "Entering for [" + name + "]");
    MDUtilsTraceLine(context, "export mode ? " + YesNo(exportRepair));
    MDUtilsTraceLine(context, "import mode ? " + YesNo(importRepair));
    value.clear();
    newName = name;
    const std::string g = GetGenericAttrName(name);
    // Both sides go through Qlnify, and the prefix has been removed from g, so a prefixed name
    // reaches the same case as the plain one.
    const auto is = [&g](const char* special) { return g == Qlnify(special); };
    int result = 0;
    if (is("j0StandardsMatrix") && exportRepair)
        result = StandardsMatrix(name, entity, value);
    else if (is("Weight") && exportRepair)
    {
        if (entity == nullptr)
        {
            InternalWarning(", cannot handle " + name);
            return 0;
        }
        if (entity->HasAttr("j0WeightReal") == 0)
        {
            MDUtilsTraceLine(context, "no value for j0WeightReal , do not handle " + name);
            return 0;
        }
        const std::string weight = entity->GetOptAttrVal("j0WeightReal");
        // A weight of zero in one of these exact spellings counts as not given. The comparison is
        // by text, so "0.00" would be passed on as a weight.
        if (weight.empty() || weight == "0" || weight == "0.0" || weight == "0,0")
            return 0;
        value = weight;
        return 1;
    }
    else if (is("j0CPZDate") && exportRepair)
    {
        if (isPart == 0)
        {
            MDUtilsTraceLine(context, "not a CATPart, do not handle " + name);
            return 0;
        }
        if (entity == nullptr)
        {
            InternalWarning(", cannot handle " + name);
            return 0;
        }
        if (entity->HasAttr("j0CPZDate") == 0)
        {
            MDUtilsTraceLine(context, "no value for j0CPZDate , do not handle " + name);
            return 0;
        }
        const std::string date = entity->GetOptAttrVal("j0CPZDate");
        // A date in neither known form gives an empty special value with the result 1, not 0. The
        // warning is left out if the date was empty from the start.
        if (!ConvertDate(date, value))
        {
            value.clear();
            if (!date.empty())
                Warn(std::string(context) + " : unexpected value : j0CPZDate = >" + date + "<",
                     "Returning empty string as special value for MD attribute " + name);
            return 1;
        }
        result = 1;
    }
    else if (is("j0RevSeq") && exportRepair)
    {
        if (entity == nullptr)
        {
            InternalWarning(", cannot handle " + name);
            return 0;
        }
        if (entity->HasAttr("j0RevSeq") != 0)
            value = entity->GetOptAttrVal("j0RevSeq");
        else
        {
            const std::string id = entity->GetPrefixedId();
            MDUtilsTraceLine(context,
                             "no value for >j0RevSeq< in entity >" + id + "< , setup the value via Revision/Sequence ");
            // Revision "3" and Sequence "12" give "0003.012". If either attribute is missing, the
            // fixed value "0001.001" is used instead, so this case delivers a result for any
            // entity.
            if (entity->HasAttr("Revision") != 0 && entity->HasAttr("Sequence") != 0)
                value =
                    PadLeft(entity->GetOptAttrVal("Revision"), 4) + "." + PadLeft(entity->GetOptAttrVal("Sequence"), 3);
            else
            {
                Warn("Cannot inquire Revision/Sequence string from qln entity " + id, "Assume revseq := 0001.001");
                value = "0001.001";
            }
        }
        result = 1;
    }
    else if (is("EDCode") && exportRepair)
    {
        char date[16] = {};
        char time[16] = {};
        OrvSystemTools::Datim(date, time, 1);
        value = std::string(date) + " " + time;
        result = 1;
    }
    else if (is("j0ESDCode") && exportRepair)
    {
        if (entity == nullptr)
        {
            InternalWarning(", cannot handle " + name);
            return 0;
        }
        if (isPart == 0)
            return 0;
        // "+" and "1" become "J". An absent attribute, an empty one, "-" and "0" give an empty
        // value with the result 1. Any other code counts as unknown and gives no special value.
        const std::string code = entity->HasAttr("j0ESDCode") != 0 ? entity->GetOptAttrVal("j0ESDCode") : "";
        if (code == "+" || code == "1")
            value = "J";
        else if (!(code.empty() || code == "-" || code == "0"))
            return 0;
        result = 1;
    }
    else if (is("Lifecyclestate") && importRepair)
    {
        value = "Modified";
        result = 1;
    }
    else if (is("CAD") && exportRepair)
    {
        value = "G";
        result = 1;
    }
    else if (is("HasMasterData") && exportRepair)
    {
        value = "+";
        result = 1;
    }
    else if (is("Partnumber"))
    {
        // A missing part number gives no special value: the entity's
        // placeholder text must never reach a part.
        if (entity == nullptr || entity->HasAttr(g) == 0)
            return 0;
        value = GetBlankedPartNum(entity->GetOptAttrVal(g));
        result = 1;
    }
    else if (is("j0ZGSNumber"))
    {
        if (entity == nullptr)
            return 0;
        const std::string zgs = entity->GetOptAttrVal(g);
        // Four characters with a leading zero are cut to the last three, so "0012" becomes "012".
        // Any other form, including one that already has three characters, gives no special value.
        if (zgs.size() != 4 || zgs[0] != '0')
            return 0;
        value = zgs.substr(1);
        result = 1;
    }
    if (result == 1)
        MDUtilsTraceLine(context, "setting special attrval [" + name + "] = >" + value + "< ? ret = YES");
    return result;
}

// Returns 1 if the attribute must not be written to an entity of this class. This concerns only
// the attributes named in the groups below; all others give 0, as do a null entity and a set
// DontOmitSpecialAttrs switch.
int OrvMDUtils::OmitSpecialAttr(const std::string& name, const OrvQLNEntity* entity)
{
    const char* const context = "OrvMDUtils::OmitSpecialAttr";
    MDUtilsTraceLine(context, "Entering for [" + name + "]");
    if (entity == nullptr)
        return 0;
    if (OrvSystemTools::TestSwitchIsSetTo("DontOmitSpecialAttrs") != 0)
        return 0;
    const std::string cls = const_cast<OrvQLNEntity*>(entity)->GetClass();
    MDUtilsTraceLine(context, "Entering for [" + name + "] and entity [" + entity->GetPrefixedId() + "|" + cls + "]");
    struct Group
    {
        std::vector<const char*> attributes;
        std::vector<const char*> classes;
    };
    // Each group pairs attributes with the classes that may keep them. For the class j0Trami,
    // j0Strength is kept through the second group, while j0NominalSize is omitted because the
    // first group does not list that class.
    static const Group kGroups[] = {
        {{"j0PartNumberAlias", "j0CPSupplier", "j0NominalSize"}, {"j0PrdFac", "j0RawPrt"}},
        {{"j0Strength", "j0HeatTreatment"}, {"j0PrdFac", "j0RawPrt", "j0Trami"}},
        {{"j0RespDomain", "j0ShrPartNoQWY"},
         {"j0CarCmp", "j0PrtVer", "j0StdPrt", "j0BrePrt", "j0CCmMst", "j0PrtMst", "j0StdMst", "j0BreMMst"}},
    };
    int result = 0;
    for (const Group& group : kGroups)
    {
        // The name is compared as it was passed in, without removing a prefix, so it must already
        // have the form that Qlnify produces.
        const bool named = std::any_of(group.attributes.begin(), group.attributes.end(),
                                       [&name](const char* attribute) { return name == Qlnify(attribute); });
        if (!named)
            continue;
        const bool kept = std::any_of(group.classes.begin(), group.classes.end(),
                                      [&cls](const char* keptClass) { return cls == keptClass; });
        result = kept ? 0 : 1;
        break;
    }
    MDUtilsTraceLine(context, "Exiting  for [" + name + "], ret = " + std::to_string(result));
    return result;
}

// Puts blanks between the groups of a part number. The layout follows from the length and from
// whether the first digit behind the leading character stands at index 1 or 2; a number that fits
// none of the layouts keeps its text.
std::string OrvMDUtils::GetBlankedPartNum(const std::string& partNumber)
{
    const char* const context = "OrvMDUtils::GetBlankedPartNum";
    MDUtilsTraceLine(context, "Entering with [" + partNumber + "]");
    if (partNumber.empty())
        return "";
    const bool d1 = partNumber.size() > 1 && IsDigit(partNumber[1]);
    const bool d2 = !d1 && partNumber.size() > 2 && IsDigit(partNumber[2]);
    std::vector<size_t> groups;
    // The group sizes add up to the length tested beside them: 11, 13 and 13. "A1234567890"
    // becomes "A 123 456 78 90", "AB12345678901" becomes "AB 123 456 78 901", and "ABC1234567890"
    // becomes "ABC 123 456 78 90".
    if (d1 && partNumber.size() == 11)
        groups = {1, 3, 3, 2, 2};
    else if (d2 && partNumber.size() == 13)
        groups = {2, 3, 3, 2, 3};
    else if (!d1 && !d2 && partNumber.size() == 13)
        groups = {3, 3, 3, 2, 2};
    std::string result;
    if (groups.empty())
        result = partNumber;
    else
    {
        size_t at = 0;
        for (size_t group : groups)
        {
            if (at > 0)
                result += ' ';
            result += partNumber.substr(at, group);
            at += group;
        }
    }
    // Trailing blanks go away in numbers that were not split as well, and text made of blanks
    // alone becomes empty. They are still there when the length is tested above, so they count
    // towards the choice of layout.
    const size_t last = result.find_last_not_of(' ');
    result.erase(last == std::string::npos ? 0 : last + 1);
    MDUtilsTraceLine(context, "Returning with [" + result + "]");
    return result;
}

std::string OrvMDUtils::GetFolderDescription(int secondary, const std::string& partNumber,
                                             const std::string& nomenclature)
{
    // The placeholder text for broken instances says nothing about the folder, so it is treated
    // like an empty nomenclature and replaced by a description built from the part number.
    if (nomenclature.empty() || OrvStringTools::Contains(nomenclature, "unknown nomenclature for broken instance"))
        return std::string(secondary != 0 ? "Secondary" : "Primary") + " Quellin Folder for " + partNumber;
    return nomenclature;
}

// Gives access to the state used by all functions here. Clearing traceDecided or defaults makes
// the next use work them out again.
OrvMDUtils::Statics& OrvMDUtils::State()
{
    return MDUtilsState();
}
