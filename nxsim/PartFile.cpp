/*
 * Reads and writes the text form of a part, in which a line is a keyword followed by fields
 * separated by bars. ReadPartFile takes the whole file into memory and ParsePartText turns it into
 * a PartRecord; a save runs FormatPartText and hands the result to WritePartFileAtomic, which
 * replaces the old file in one step. Parser and writer must change together, as field order,
 * escaping and the rule that components precede their attributes are shared by both. Lines and
 * fields the parser does not know are carried along to the next save. The path helpers at the end
 * work on names and case.
 */
#include "nxsim/PartFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nxsim/Simulator.h"

namespace nxsim
{
namespace
{

const char* const kMagic = "NXSIM-PART";

// Splits at unescaped "|"; fields stay escaped.
std::vector<std::string> SplitFields(const std::string& text)
{
    // Starts with one field, so the result has one entry more than there are separators: a||b
    // gives three, and an empty text gives one empty field.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        // A backslash and the character after it are copied as a pair, so an escaped bar does not
        // split: a\|b|c gives a\|b and c. A backslash at the very end is an ordinary character.
        if (c == '\\' && i + 1 < text.size())
        {
            fields.back() += c;
            fields.back() += text[++i];
        }
        else if (c == '|')
        {
            fields.emplace_back();
        }
        else
        {
            fields.back() += c;
        }
    }
    return fields;
}

// SplitFields' fields as views into the text, into a list kept between lines.
void SplitFieldViews(std::string_view text, std::vector<std::string_view>& fields)
{
    // Clearing keeps the list's memory for the next line. The views point into the caller's text
    // and are void once that text changes.
    fields.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Steps over the character after a backslash, by the same rule as SplitFields, so that
        // both cut a line at the same places.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        else if (text[i] == '|')
        {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(text.substr(start));
}

bool ParseBool(const std::string& text)
{
    // Anything other than exactly 1 counts as false; a malformed flag is not reported as an error.
    return text == "1";
}

// "-" stands for an absent text.
std::string OptionalField(const std::string& field)
{
    // The test looks at the field before unescaping. A real text of one dash is written as \- and
    // therefore does not count as absent.
    return field == "-" ? "" : UnescapeField(field);
}
std::string FormatOptional(const std::string& text, bool present)
{
    // A text that is present but empty gives an empty field, not the dash, so the two cases can be
    // told apart when the file is read.
    return present ? EscapeField(text) : "-";
}
std::string FormatOptional(const std::string& text)
{
    // For fields without a flag of their own, empty and absent are the same.
    return FormatOptional(text, !text.empty());
}

bool ParseDouble(const std::string& text, double& value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The number must fill the whole text, so 1.5x is refused. The value may already have been
    // written when this returns false.
    return end != nullptr && *end == '\0';
}

bool ParseNumbers(const std::string& text, double* values, int count)
{
    std::istringstream in(text);
    std::string word;
    int i = 0;
    while (in >> word)
    {
        // The count is tested first, so a surplus number is refused before it could be written
        // behind the array.
        if (i >= count || !ParseDouble(word, values[i]))
        {
            return false;
        }
        ++i;
    }
    // Too few numbers fail as well; those read until then stay in the caller's array.
    return i == count;
}

int TypeCodeOfName(const std::string& name)
{
    // The position in the list is the type code: String is at 5. The list must stay the same as
    // the one in AppendTypeName.
    static const char* const names[] = {"", "Null", "Boolean", "Integer", "Real", "String", "Time", "Reference"};
    for (int i = 1; i <= 7; ++i)
    {
        if (name == names[i])
        {
            return i;
        }
    }
    char* end = nullptr;
    long code = std::strtol(name.c_str(), &end, 10);
    // A code without a name is written as digits and comes back here, so 9 stays 9. Any other text
    // gives -1, which ParseAttribute refuses.
    if (!name.empty() && end != nullptr && *end == '\0')
    {
        return static_cast<int>(code);
    }
    return -1;
}

// Written for every attribute of a saved part: the known names go in without a text of their own.
void AppendTypeName(std::string& out, int code)
{
    static const char* const names[] = {"", "Null", "Boolean", "Integer", "Real", "String", "Time", "Reference"};
    if (code >= 1 && code <= 7)
    {
        out += names[code];
        return;
    }
    out += std::to_string(code);
}

// The text of an escaped field; one without escapes is copied as it is.
std::string Unescaped(std::string_view field)
{
    return field.find('\\') == std::string_view::npos ? std::string(field) : UnescapeField(std::string(field));
}

// The five fields of an attr record.
bool ParseAttribute(const std::string_view* f, AttributeRecord& attribute)
{
    // Reads f[0] to f[4] without a check, so the caller must have counted the fields first.
    attribute.title = Unescaped(f[0]);
    attribute.type = TypeCodeOfName(Unescaped(f[1]));
    attribute.locked = f[2] == "1";
    // The dash is compared in its escaped form, since a category that really is a dash arrives as
    // \-.
    attribute.category = f[3] == "-" ? "" : Unescaped(f[3]);
    attribute.value = Unescaped(f[4]);
    // Type codes below 1 make the whole record bad, be they an unknown name or a written 0.
    return attribute.type > 0;
}

// The component of an instance id. Ids are unique within a part and the
// records of one component follow each other, in the order of the components:
// the search starts at the component found last.
ComponentRecord* FindComponent(PartRecord& record, std::string_view id, std::size_t& last)
{
    std::vector<ComponentRecord>& components = record.components;
    const std::size_t count = components.size();
    for (std::size_t step = 0; step < count; ++step)
    {
        // Wraps around the end: with four components and last at 2 the order is 2, 3, 0, 1.
        // Records in component order thus need one or two comparisons, and any other order still
        // finds its component. With no components the loop does not run, so there is no division
        // by zero.
        const std::size_t at = (last + step) % count;
        if (components[at].id == id)
        {
            // Only a hit moves the starting point. The returned pointer is valid until a component
            // is added to the list.
            last = at;
            return &components[at];
        }
    }
    return nullptr;
}

// EscapeField's text, appended: a save writes every field of every record.
void AppendEscaped(std::string& out, const std::string& text)
{
    // "-" alone stands for "none" in optional fields.
    if (text == "-")
    {
        // UnescapeField drops the backslash again, while the test for an absent field sees two
        // characters and does not match.
        out += "\\-";
        return;
    }
    // The cast matters where char is signed: bytes from 0x80 on, as in UTF-8 text, would otherwise
    // be negative and be taken for control characters.
    const auto plain = [](char c) { return c != '\\' && c != '|' && static_cast<unsigned char>(c) >= 0x20; };
    if (std::all_of(text.begin(), text.end(), plain))
    {
        out += text;
        return;
    }
    for (char c : text)
    {
        // Line breaks have to be escaped because a record ends with its line, and bars because
        // they separate fields.
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '|': out += "\\|"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The remaining control characters become \x and two hex digits, so byte 1 is written
            // as \x01. UnescapeField reads exactly two digits back.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                out += hex;
            }
            else
            {
                out += c;
            }
        }
    }
}

// The fields of an attr record, appended.
void AppendAttribute(std::string& out, const AttributeRecord& a)
{
    // Title, type, locked flag, category and value, in the order ParseAttribute expects. The
    // caller writes the keyword and, for a component, the id in front.
    AppendEscaped(out, a.title);
    out += '|';
    AppendTypeName(out, a.type);
    out += a.locked ? "|1|" : "|0|";
    if (a.category.empty())
        out += '-';
    else
        AppendEscaped(out, a.category);
    out += '|';
    AppendEscaped(out, a.value);
}

} // namespace

// The result holds no line break and no bare bar, so it can be put between separators as it is.
std::string EscapeField(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        // A backslash with nothing after it is kept as a character, which matches how the
        // splitting treats it.
        if (c != '\\' || i + 1 >= text.size())
        {
            out += c;
            continue;
        }
        char n = text[++i];
        switch (n)
        {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            // Here i is at the x, and two more characters must follow. If they do not, the
            // backslash and the x are dropped and the rest is read as plain text.
            if (i + 2 < text.size())
            {
                out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            break;
        // Any other escaped character stands for itself; this covers the backslash, the bar and
        // the dash.
        default: out += n; break;
        }
    }
    return out;
}

namespace
{
// FormatNumber's text, written into the buffer; returns its end.
char* WriteNumber(double value, char* buffer, std::size_t size)
{
    if (value == 0)
    {
        *buffer = '0'; // also for -0, so that saves are stable
        return buffer + 1;
    }
    // The shortest of 15 to 17 digits that reads back as the same number, in
    // printf's %g style; to_chars and from_chars give printf's and strtod's
    // results in the "C" locale without their cost on every saved placement.
    char* end = buffer;
    // Below 1e15 a whole number has at most 15 digits, fits a long long and is written without an
    // exponent. From 1e15 on %.15g would switch to exponent form, so such values take the general
    // way below.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
    {
        // Placements are mostly whole numbers, which %.15g writes as their digits.
        return std::to_chars(buffer, buffer + size, static_cast<long long>(value)).ptr;
    }
    // 0.1 reads back correctly with 15 digits and is written so; the sum of 0.1 and 0.2 needs 17
    // and becomes 0.30000000000000004. Seventeen digits are enough for any finite double.
    for (int precision = 15; precision <= 17; ++precision)
    {
        end = std::to_chars(buffer, buffer + size, value, std::chars_format::general, precision).ptr;
        double back = 0;
        std::from_chars(buffer, end, back);
        if (back == value)
        {
            break;
        }
    }
    return end;
}

// Numbers of a placement go straight into the text of a save.
void AppendNumber(std::string& out, double value)
{
    // Room to spare: 17 digits with sign, point and exponent take about 24 characters.
    char buffer[64];
    const char* end = WriteNumber(value, buffer, sizeof buffer);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}
} // namespace

std::string FormatNumber(double value)
{
    char buffer[64];
    return std::string(buffer, WriteNumber(value, buffer, sizeof buffer));
}

ReadResult ParsePartText(const std::string& text, PartRecord& record, std::string& error)
{
    // The record is emptied first, so nothing of an earlier part survives. After an error it may
    // hold the records read up to the bad line and should not be used as a part.
    record = PartRecord();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line))
    {
        error = "empty file";
        return ReadResult::Invalid;
    }
    if (!line.empty() && line.back() == '\r')
    {
        line.pop_back();
    }
    // The blank belongs to the comparison, so a longer word that merely begins like the magic is
    // refused.
    std::string magic = std::string(kMagic) + " ";
    if (line.compare(0, magic.size(), magic) != 0)
    {
        error = "not a part file (first line >" + line.substr(0, 40) + "<)";
        return ReadResult::Invalid;
    }
    char* end = nullptr;
    long version = std::strtol(line.c_str() + magic.size(), &end, 10);
    // The version must be the rest of the line and at least 1. A missing number is read as 0 and
    // fails here too.
    if (end == nullptr || *end != '\0' || version < 1)
    {
        error = "bad format version";
        return ReadResult::Invalid;
    }
    // Stored before the comparison, so a caller who gets Newer can still tell which version the
    // file has.
    record.version = static_cast<int>(version);
    if (version > kPartFormatVersion)
    {
        error = "format version " + std::to_string(version) + " is newer than " + std::to_string(kPartFormatVersion);
        return ReadResult::Newer;
    }
    // Counts from 1 for the header line, so the numbers in error messages are those of the file.
    int lineNumber = 1;
    // Shared by the attribute and blanking records of components: one search goes on where the
    // last one ended.
    std::size_t lastOwner = 0;
    std::vector<std::string_view> views;
    while (std::getline(in, line))
    {
        ++lineNumber;
        // Every trailing carriage return goes: fields kept as they came
        // (newer writers' fields) would otherwise carry one back out and
        // lose it on the next read. A record kept unread gets them back.
        std::size_t returns = 0;
        while (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
            ++returns;
        }
        // Blank lines and lines starting with # are not stored in the record, so a later save does
        // not write them back.
        if (line.empty() || line[0] == '#' || line == "Arrangements")
        {
            continue; // "Arrangements" is derived from the component records
        }
        // Without a blank this is npos, and the whole line is then the keyword with no fields.
        std::size_t blank = line.find(' ');
        // Attribute records, two for each component of a part that has been
        // saved once, are read from views of the line: no field is copied
        // before it is stored.
        const std::string_view head = std::string_view(line).substr(0, blank);
        if (head == "attr" || head == "cattr" || head == "oattr")
        {
            SplitFieldViews(blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank + 1),
                            views);
            AttributeRecord a;
            bool ok = false;
            if (head == "attr")
            {
                // The field count is checked before ParseAttribute touches the fields. The same
                // holds below, where one more field, the component id, comes first.
                ok = views.size() == 5 && ParseAttribute(views.data(), a);
                if (ok)
                    record.attributes.push_back(std::move(a));
            }
            else
            {
                // "<component id>|" followed by the fields of an attr record; the component comes first.
                ok = views.size() == 6 && ParseAttribute(views.data() + 1, a);
                ComponentRecord* owner = nullptr;
                // Ids are compared in unescaped form. Only an id with a backslash is converted,
                // which spares a copy for the usual one.
                if (ok)
                    owner = views[0].find('\\') == std::string_view::npos
                                ? FindComponent(record, views[0], lastOwner)
                                : FindComponent(record, UnescapeField(std::string(views[0])), lastOwner);
                // An id that no earlier comp record introduced makes the line bad, so a component
                // has to stand before its attributes.
                ok = owner != nullptr;
                if (ok)
                    (head == "cattr" ? owner->instanceAttributes : owner->occurrenceAttributes).push_back(std::move(a));
            }
            if (!ok)
            {
                error = "bad record in line " + std::to_string(lineNumber);
                return ReadResult::Invalid;
            }
            continue;
        }
        std::string keyword = line.substr(0, blank);
        // Records with a single text (refset, iref, cblank) use this rest as a whole; the split
        // fields serve the others.
        std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        std::vector<std::string> f = SplitFields(rest);
        bool ok = true;
        if (keyword == "part")
        {
            for (const std::string& field : f)
            {
                // Only the first equals sign separates, so a value may contain more of them. The
                // order of the fields does not matter, and a missing field leaves the record's
                // default.
                std::size_t eq = field.find('=');
                std::string key = field.substr(0, eq);
                std::string value = eq == std::string::npos ? "" : UnescapeField(field.substr(eq + 1));
                if (key == "uid")
                    record.uid = value;
                else if (key == "units")
                    record.units = value;
                else if (key == "piece")
                    record.piece = ParseBool(value);
                else if (key == "family")
                    record.family = ParseBool(value);
                else if (key == "jt_source")
                    record.jtSource = value == "-" ? "" : value;
                else if (key == "ood")
                    record.outOfDate = ParseBool(value);
                else if (!field.empty())
                    record.extraHeader.emplace_back(key, value);
            }
        }
        else if (keyword == "hist")
        {
            HistoryRecord h;
            // The field count is fixed, and a different one is an error. Version and time are read
            // leniently: text that is no number becomes 0.
            ok = f.size() == 5;
            if (ok)
            {
                h.program = UnescapeField(f[0]);
                h.user = UnescapeField(f[1]);
                h.machine = UnescapeField(f[2]);
                h.version = std::atoi(f[3].c_str());
                h.gmtime = std::atoll(f[4].c_str());
                record.history.push_back(h);
            }
        }
        else if (keyword == "cblank")
        {
            // "<component id>": the component is blanked; the component comes first.
            ComponentRecord* owner = FindComponent(record, UnescapeField(rest), lastOwner);
            ok = owner != nullptr;
            if (ok)
                owner->blanked = true;
        }
        else if (keyword == "refset")
        {
            record.referenceSets.push_back(UnescapeField(rest));
        }
        else if (keyword == "comp")
        {
            ComponentRecord c;
            // Seven fields are the minimum and more are allowed, because a newer writer may have
            // added some.
            ok = f.size() >= 7;
            if (ok)
            {
                c.id = UnescapeField(f[0]);
                c.name = UnescapeField(f[1]);
                c.file = UnescapeField(f[2]);
                c.referenceSet = UnescapeField(f[3]);
                c.suppressed = ParseBool(f[4]);
                // Needs exactly nine numbers of rotation, three of translation and a file name; a
                // component without a file could not be loaded.
                ok = ParseNumbers(f[5], c.rotation, 9) && ParseNumbers(f[6], c.translation, 3) && !c.file.empty();
                // Field 8 is the drafting flag when it is one; fields of a newer writer follow (or stand) after it.
                std::size_t extra = 7;
                // Fields 1 and x after the placement give the drafting flag and one extra field.
                // With x alone the flag stays off and x is the extra field.
                if (f.size() > 7 && (f[7] == "0" || f[7] == "1"))
                {
                    c.drafting = ParseBool(f[7]);
                    extra = 8;
                }
                // Extra fields are kept in their escaped form, and the writer puts them back
                // without escaping them again.
                if (f.size() > extra)
                    c.extraFields.assign(f.begin() + static_cast<std::ptrdiff_t>(extra), f.end());
                // The instance id names the component for its attribute records: it must be unique.
                for (const ComponentRecord& other : record.components)
                {
                    // A component already found bad skips this test and gets the general message;
                    // a duplicate returns at once with the id in its text.
                    if (ok && other.id == c.id)
                    {
                        error = "duplicate component instance id >" + c.id + "< in line " + std::to_string(lineNumber);
                        return ReadResult::Invalid;
                    }
                }
                if (ok)
                    record.components.push_back(c);
            }
        }
        else if (keyword == "expr")
        {
            // Value and comment may be absent and then stand as a dash. The formula has no such
            // form.
            ok = f.size() == 8;
            if (ok)
            {
                ExpressionRecord e;
                e.id = UnescapeField(f[0]);
                e.name = UnescapeField(f[1]);
                e.type = UnescapeField(f[2]);
                e.visible = ParseBool(f[3]);
                e.readable = ParseBool(f[4]);
                e.formula = UnescapeField(f[5]);
                e.value = OptionalField(f[6]);
                e.comment = OptionalField(f[7]);
                record.expressions.push_back(e);
            }
        }
        else if (keyword == "iref")
        {
            record.interpartReferences.push_back(UnescapeField(rest));
        }
        else if (keyword == "feat")
        {
            ok = f.size() == 9;
            if (ok)
            {
                FeatureRecord x;
                x.id = UnescapeField(f[0]);
                x.type = OptionalField(f[1]);
                // The flags are taken from the raw field, so a feature with an empty name stays
                // distinct from one without a name. Owning part and source parts work the same
                // way.
                x.hasName = f[2] != "-";
                x.name = OptionalField(f[2]);
                x.hasOwningPart = f[3] != "-";
                x.owningPart = OptionalField(f[3]);
                x.hasSourceParts = f[4] != "-";
                x.sourceParts = OptionalField(f[4]);
                x.broken = ParseBool(f[5]);
                x.brokenSource = OptionalField(f[6]);
                x.transform = UnescapeField(f[7]);
                x.outOfDate = ParseBool(f[8]);
                // Only these three words are accepted, which is why the writer can put the
                // transform out unescaped. PartContent creates a transform object for the last
                // two.
                ok = x.transform == "none" || x.transform == "pilo" || x.transform == "pd";
                if (ok)
                    record.features.push_back(x);
            }
        }
        else if (keyword == "drawing")
        {
            // The short form has id and name, the long one adds the out-of-date flag and the
            // number of section lines. The extended flag remembers which it was, so a save keeps
            // the form.
            ok = f.size() == 2 || f.size() == 4;
            if (ok)
            {
                DrawingRecord d{UnescapeField(f[0]), UnescapeField(f[1])};
                if (f.size() == 4)
                {
                    d.extended = true;
                    d.outOfDate = ParseBool(f[2]);
                    d.sectionLines = std::atoi(f[3].c_str());
                    // The number becomes a loop count when the sheets are built, so a negative one
                    // is refused.
                    ok = d.sectionLines >= 0;
                }
                record.drawings.push_back(d);
            }
        }
        else if (keyword == "view")
        {
            // The fifth field, the id of the sheet, may be missing; such a view belongs to no
            // sheet.
            ok = f.size() == 4 || f.size() == 5;
            if (ok)
                record.views.push_back({UnescapeField(f[0]), UnescapeField(f[1]), ParseBool(f[2]), ParseBool(f[3]),
                                        f.size() == 5 ? OptionalField(f[4]) : std::string()});
        }
        else if (keyword == "cst")
        {
            ok = f.size() == 5;
            if (ok)
            {
                record.constraints.push_back({UnescapeField(f[0]), UnescapeField(f[1]), UnescapeField(f[2]),
                                              ParseBool(f[3]), OptionalField(f[4])});
            }
        }
        else if (keyword == "pmi")
        {
            ok = f.size() == 2;
            if (ok)
                record.pmis.push_back({UnescapeField(f[0]), UnescapeField(f[1])});
        }
        else if (keyword == "msol")
        {
            ok = f.size() == 2;
            if (ok)
                record.motionSolutions.push_back({UnescapeField(f[0]), UnescapeField(f[1])});
        }
        else if (keyword == "mlink")
        {
            ok = f.size() == 3;
            if (ok)
                record.motionLinks.push_back({UnescapeField(f[0]), UnescapeField(f[1]), OptionalField(f[2])});
        }
        else
        {
            // Keeps the line unsplit and still escaped, so a record of an unknown kind survives a
            // save unchanged. It moves behind the known records, as the writer puts these lines
            // last.
            record.unknownLines.push_back(line + std::string(returns, '\r'));
        }
        // The common end of the branches: a record that failed its checks stops the reading, as
        // going on would drop it silently at the next save.
        if (!ok)
        {
            error = "bad record in line " + std::to_string(lineNumber);
            return ReadResult::Invalid;
        }
    }
    return ReadResult::Ok;
}

namespace
{

// The whole file, or an error: a read that fails half-way must not pass for a shorter file.
ReadResult ReadWholeFile(const std::string& path, std::string& content, std::string& error)
{
    Simulator& sim = Simulator::Get();
    int fd = sim.FileCallFails("open", path) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // Taken at once, because building the message may change errno.
        const int failure = errno;
        error = "cannot open " + path + ": " + std::strerror(failure);
        // A path that runs through something that is no folder counts as missing, like a name that
        // does not exist.
        if (failure == ENOENT || failure == ENOTDIR)
            return ReadResult::Missing;
        if (failure == EACCES || failure == EPERM)
            return ReadResult::NoAccess;
        return failure == EISDIR ? ReadResult::Folder : ReadResult::Invalid;
    }
    struct stat st = {};
    // A folder can be opened for reading, and only the read would fail, so it is recognised here
    // first.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        error = path + " is a directory";
        return ReadResult::Folder;
    }
    content.clear();
    char buffer[65536];
    for (;;)
    {
        // A read may deliver less than the buffer holds; only 0 means the end of the file.
        ssize_t n = sim.FileCallFails("read", path) ? -1 : ::read(fd, buffer, sizeof buffer);
        if (n == 0)
        {
            break;
        }
        if (n < 0)
        {
            // A signal arrived before any data was read; nothing is lost and the read is tried
            // again.
            if (errno == EINTR)
            {
                continue;
            }
            const int failure = errno;
            error = "cannot read " + path + ": " + std::strerror(failure);
            ::close(fd);
            return failure == EISDIR ? ReadResult::Folder : ReadResult::Invalid;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // An empty file has a result of its own, so callers can tell it from one with bad content.
    if (content.empty())
    {
        error = path + " is empty";
        return ReadResult::Empty;
    }
    return ReadResult::Ok;
}

} // namespace

ReadResult ReadPartFile(const std::string& path, PartRecord& record, std::string& error)
{
    std::string content;
    ReadResult result = ReadWholeFile(path, content, error);
    // The record is cleared only by the parser, so when the file cannot be read the caller's
    // record stays as it was.
    return result == ReadResult::Ok ? ParsePartText(content, record, error) : result;
}

ReadResult ReadJtFile(const std::string& path, PartRecord& record, std::string& error)
{
    std::string content;
    if (ReadResult result = ReadWholeFile(path, content, error); result != ReadResult::Ok)
    {
        return result;
    }
    const std::string magic = "NXSIM-JT 1";
    if (content.compare(0, magic.size(), magic) != 0)
    {
        error = "not a JT file";
        return ReadResult::Invalid;
    }
    // Swaps the JT header for a part header and leaves the remaining text as it is. No line is
    // added or removed, so line numbers in errors still fit the JT file.
    ReadResult result = ParsePartText("NXSIM-PART 1" + content.substr(magic.size()), record, error);
    record.unknownLines.clear(); // JT assembly records have no meaning in a part
    return result;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    // The length is tested first, as the subtraction would wrap around for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && LowerCase(text.substr(text.size() - suffix.size())) == LowerCase(suffix);
}

std::string FormatPartText(const PartRecord& r)
{
    return FormatPartText(r, PartTextOverlay());
}

std::string FormatPartText(const PartRecord& r, const PartTextOverlay& overlay)
{
    // Lists given by the overlay take the place of the record's own, so a save can write changed
    // history or attributes without copying or altering the record.
    const std::vector<HistoryRecord>& history = overlay.history != nullptr ? *overlay.history : r.history;
    const std::vector<AttributeRecord>& partAttributes =
        overlay.attributes != nullptr ? *overlay.attributes : r.attributes;
    // The header carries the current format version, also for a record that was read from an older
    // file.
    std::string out = std::string(kMagic) + " " + std::to_string(kPartFormatVersion) + "\n";
    // About a line of placement and two of attributes per component: grown once, not doubled along.
    out.reserve(256 + 160 * r.components.size() + 64 * partAttributes.size());
    out += "part uid=" + EscapeField(r.uid) + "|units=" + EscapeField(r.units) + "|piece=" + (r.piece ? "1" : "0") +
           "|family=" + (r.family ? "1" : "0") + "|jt_source=" + (r.jtSource.empty() ? "-" : EscapeField(r.jtSource)) +
           "|ood=" + (r.outOfDate ? "1" : "0");
    // Header fields the parser did not know go back behind the known ones.
    for (const auto& [key, value] : r.extraHeader)
    {
        out += "|" + key + "=" + EscapeField(value);
    }
    out += "\n";
    // Removed components stay in the list but are not saved. If no others are left, this line is
    // left out as well; the parser skips it in any case.
    if (std::any_of(r.components.begin(), r.components.end(), [](const ComponentRecord& c) { return !c.removed; }))
    {
        out += "Arrangements\n";
    }
    for (const HistoryRecord& h : history)
    {
        out += "hist " + EscapeField(h.program) + "|" + EscapeField(h.user) + "|" + EscapeField(h.machine) + "|" +
               std::to_string(h.version) + "|" + std::to_string(h.gmtime) + "\n";
    }
    for (const AttributeRecord& a : partAttributes)
    {
        out += "attr ";
        AppendAttribute(out, a);
        out += '\n';
    }
    for (const std::string& name : r.referenceSets)
    {
        out += "refset " + EscapeField(name) + "\n";
    }
    // The comp lines are written before any attribute of a component, since the parser accepts an
    // attribute only for a component it has already seen.
    for (const ComponentRecord& c : r.components)
    {
        if (c.removed)
            continue;
        out += "comp ";
        for (const std::string* field : {&c.id, &c.name, &c.file, &c.referenceSet})
        {
            AppendEscaped(out, *field);
            out += '|';
        }
        out += c.suppressed ? "1|" : "0|";
        for (int i = 0; i < 9; ++i)
        {
            if (i)
                out += ' ';
            AppendNumber(out, c.rotation[i]);
        }
        out += "|";
        for (int i = 0; i < 3; ++i)
        {
            if (i)
                out += ' ';
            AppendNumber(out, c.translation[i]);
        }
        // The drafting flag is written only when needed, so files without drawings keep their layout.
        bool ambiguous = !c.extraFields.empty() && (c.extraFields[0] == "0" || c.extraFields[0] == "1");
        // If the first extra field is itself 0 or 1, the flag must be written even when it is off.
        // Extra fields 1 and x then give |0|1|x; without the 0 the parser would take the 1 for the
        // flag.
        if (c.drafting || ambiguous)
        {
            out += c.drafting ? "|1" : "|0";
        }
        for (const std::string& extra : c.extraFields)
        {
            out += "|" + extra;
        }
        out += "\n";
    }
    // Runs by index because the overlay's list is parallel to the record's components, removed
    // ones included. Counting only the written ones would shift the attributes to the wrong
    // component.
    for (std::size_t index = 0; index < r.components.size(); ++index)
    {
        const ComponentRecord& c = r.components[index];
        if (c.removed)
            continue;
        // A list that is too short or a null entry means no replacement, and the component's own
        // attributes are written.
        const std::vector<AttributeRecord>* occurrenceAttributes =
            index < overlay.occurrenceAttributes.size() && overlay.occurrenceAttributes[index] != nullptr
                ? overlay.occurrenceAttributes[index]
                : &c.occurrenceAttributes;
        // Both kinds of one component stay together, in component order, which keeps
        // FindComponent's search short when the file is read.
        for (const auto& [keyword, attributes] :
             {std::pair{"cattr ", &c.instanceAttributes}, std::pair{"oattr ", occurrenceAttributes}})
        {
            for (const AttributeRecord& a : *attributes)
            {
                out += keyword;
                AppendEscaped(out, c.id);
                out += '|';
                AppendAttribute(out, a);
                out += '\n';
            }
        }
        if (c.blanked)
            out += "cblank " + EscapeField(c.id) + "\n";
    }
    for (const ExpressionRecord& e : r.expressions)
    {
        out += "expr " + EscapeField(e.id) + "|" + EscapeField(e.name) + "|" + EscapeField(e.type) + "|" +
               (e.visible ? "1" : "0") + "|" + (e.readable ? "1" : "0") + "|" + EscapeField(e.formula) + "|" +
               FormatOptional(e.value) + "|" + FormatOptional(e.comment) + "\n";
    }
    for (const std::string& reference : r.interpartReferences)
    {
        out += "iref " + EscapeField(reference) + "\n";
    }
    for (const FeatureRecord& x : r.features)
    {
        // Name, owning part and source parts pass their flags along, so present but empty is not
        // turned into absent. For the type and the broken source an empty text is written as a
        // dash.
        out += "feat " + EscapeField(x.id) + "|" + FormatOptional(x.type) + "|" + FormatOptional(x.name, x.hasName) +
               "|" + FormatOptional(x.owningPart, x.hasOwningPart) + "|" +
               FormatOptional(x.sourceParts, x.hasSourceParts) + "|" + (x.broken ? "1" : "0") + "|" +
               FormatOptional(x.brokenSource) + "|" + x.transform + "|" + (x.outOfDate ? "1" : "0") + "\n";
    }
    for (const DrawingRecord& d : r.drawings)
    {
        out += "drawing " + EscapeField(d.id) + "|" + EscapeField(d.name);
        if (d.extended)
            out += std::string("|") + (d.outOfDate ? "1" : "0") + "|" + std::to_string(d.sectionLines);
        out += "\n";
    }
    for (const ViewRecord& v : r.views)
    {
        // The sheet field is added only when the view has one, which gives the four- or five-field
        // form the parser accepts.
        out += "view " + EscapeField(v.id) + "|" + EscapeField(v.name) + "|" + (v.outOfDate ? "1" : "0") + "|" +
               (v.broken ? "1" : "0") + (v.sheet.empty() ? "" : "|" + EscapeField(v.sheet)) + "\n";
    }
    for (const ConstraintRecord& c : r.constraints)
    {
        // Like removed components, deleted constraints stay in the record but do not reach the
        // file.
        if (c.deleted)
            continue;
        out += "cst " + EscapeField(c.id) + "|" + EscapeField(c.type) + "|" + EscapeField(c.status) + "|" +
               (c.suppressed ? "1" : "0") + "|" + FormatOptional(c.components) + "\n";
    }
    for (const PmiRecord& p : r.pmis)
    {
        out += "pmi " + EscapeField(p.id) + "|" + EscapeField(p.type) + "\n";
    }
    for (const MotionSolutionRecord& m : r.motionSolutions)
    {
        out += "msol " + EscapeField(m.id) + "|" + EscapeField(m.name) + "\n";
    }
    for (const MotionLinkRecord& m : r.motionLinks)
    {
        out += "mlink " + EscapeField(m.id) + "|" + EscapeField(m.name) + "|" + FormatOptional(m.geometries) + "\n";
    }
    for (const std::string& line : r.unknownLines)
    {
        out += line + "\n";
    }
    return out;
}

bool FileIsReadOnly(const std::string& path)
{
    struct stat st;
    // A file that does not exist, or cannot be looked at, is not called read-only, so a new part
    // can be written.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The owner's write bit counts by itself: a file of mode 0444 is read-only even for a
    // superuser, whom the access check would let pass. That check uses the effective user and also
    // notices other obstacles, such as a file system mounted read-only.
    return (st.st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Writes the text to a new file in the same folder, gives it the old file's group and mode,
// flushes it to disk and renames it over the target. Until the rename the old part is untouched,
// and a step that fails before it removes the new file and returns false with the reason.
bool WritePartFileAtomic(const std::string& path, const std::string& text, std::string& error)
{
    // A part reached through a symbolic link is updated in its target, so the
    // link and every other name of the file keep seeing the part. Linked
    // folders on the way need nothing: the new file and the rename go through
    // them to the same folder.
    std::string target = path;
    struct stat st;
    // Looks at the link itself and not at what it points to; otherwise the link could not be
    // recognised.
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode))
    {
        if (char* real = ::realpath(path.c_str(), nullptr))
        {
            target = real;
            std::free(real);
        }
        // Fills st anew, because mode and group must come from the real file and not from the
        // link.
        exists = ::stat(target.c_str(), &st) == 0;
    }
    mode_t mode = 0666;
    // For fchown this value means that the group stays as it is; it remains so for a new file.
    gid_t group = static_cast<gid_t>(-1);
    if (exists)
    {
        // NX does not save over a file the user may not write, whatever the folder allows.
        if (FileIsReadOnly(target))
        {
            error = "the file " + path + " is read-only";
            return false;
        }
        // Takes the permission bits together with the set-id and sticky bits, but not the file
        // type.
        mode = st.st_mode & 07777;
        group = st.st_gid;
    }
    else
    {
        // The mask can only be read by setting it, so it is set to 0 and put back right away. With
        // a mask of 022 a new part gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // A new name nobody can have prepared: two sessions saving the same part
    // never write into each other's file, and a planted link is never followed.
    std::size_t slash = target.find_last_of('/');
    // A bare file name means the current folder, and a file directly under the root keeps the
    // slash. The new file must lie in the target's folder, as a rename does not work across file
    // systems.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + "/." + leaf + ".nxsim-XXXXXX";
    // The call that creates the file overwrites the six X in place, so it needs a writable buffer
    // that ends with a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    Simulator& sim = Simulator::Get();
    // A save that never ends, for a run ended by a signal while it saves.
    if (sim.Take("save-hangs", path) != nullptr)
        for (;;)
            ::pause();
    int fd = sim.FileCallFails("mkstemp", path) ? -1 : ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
    {
        error = "cannot create a new file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string tempPath(buffer.data());
    bool interrupted = sim.Take("save-interrupted", path) != nullptr;
    // The process ends half-way through the write, as a kill would end it.
    const bool killed = sim.Take("save-kills", path) != nullptr;
    // Both faults stop after half the text; one then reports an error, the other ends the process.
    std::size_t toWrite = interrupted || killed ? text.size() / 2 : text.size();
    const char* data = text.data();
    std::size_t written = 0;
    // One write may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated and any other failure ends the loop.
    while (written < toWrite)
    {
        ssize_t n = sim.FileCallFails("write", path) ? -1 : ::write(fd, data + written, toWrite - written);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // This signal cannot be caught, so no cleanup runs: the half-written new file stays in the
    // folder and the old part is unchanged.
    if (killed)
    {
        ::raise(SIGKILL);
    }
    bool ok = written == toWrite && !interrupted;
    // Saved here because the calls below may change errno.
    int failure = ok ? 0 : errno;
    // The old file's group where the user may set it (a member of that group);
    // before the mode, as a change of group may clear the set-id bits.
    if (ok && group != static_cast<gid_t>(-1))
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), group));
    // A part that loses its mode is a part readable by others, or no longer by its owner.
    if (ok && (sim.FileCallFails("fchmod", path) || ::fchmod(fd, mode) != 0))
    {
        ok = false;
        failure = errno;
    }
    // On disk before it replaces the old file, so a system crash cannot
    // leave an empty part where the rename already happened.
    if (ok && (sim.FileCallFails("fsync", path) || ::fsync(fd) != 0))
    {
        ok = false;
        failure = errno;
    }
    // The descriptor goes in any case; a failed close can mean the data never reached the disk.
    int closeFailure = sim.FileCallFails("close", path) ? errno : 0;
    // The real close runs even when a failure is simulated, and the simulated reason then takes
    // precedence.
    if (::close(fd) != 0 && closeFailure == 0)
    {
        closeFailure = errno;
    }
    // An earlier failure keeps its own reason; the close error counts only when everything before
    // it went well.
    if (closeFailure != 0 && ok)
    {
        ok = false;
        failure = closeFailure;
    }
    if (!ok)
    {
        ::unlink(tempPath.c_str());
        error = interrupted ? "write interrupted"
                            : "cannot write " + path + (failure != 0 ? ": " + std::string(std::strerror(failure)) : "");
        return false;
    }
    // The rename swaps the file in one step, so another reader finds either the old part or the
    // complete new one.
    if (sim.FileCallFails("rename", path) || std::rename(tempPath.c_str(), target.c_str()) != 0)
    {
        // The new file goes before anything else can fail.
        const int renameFailure = errno;
        ::unlink(tempPath.c_str());
        error = "cannot replace " + path + ": " + std::strerror(renameFailure);
        return false;
    }
    return true;
}

std::string LowerCase(const std::string& text)
{
    // Changes only A to Z and does not depend on the locale. Bytes of UTF-8 text stay as they are,
    // so accented letters that differ in case remain different.
    std::string out = text;
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Works on the text alone and does not look at the disk, so links are not followed and the path
// need not exist.
std::string NormalisePath(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    bool absolute = !p.empty() && p[0] == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The limit includes the size itself, so the part after the last slash is handled too; the
    // empty one behind a closing slash is dropped below.
    while (start <= p.size())
    {
        std::size_t slash = p.find('/', start);
        if (slash == std::string::npos)
        {
            slash = p.size();
        }
        std::string part = p.substr(start, slash - start);
        if (part == "..")
        {
            // A parent step removes the folder before it: /a/../b becomes /b. At the start of a
            // relative path it has to stay, as in ../a, while above the root it has no effect and
            // /../a becomes /a.
            if (!parts.empty() && parts.back() != "..")
            {
                parts.pop_back();
            }
            else if (!absolute)
            {
                parts.push_back(part);
            }
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        out += (i ? "/" : "") + parts[i];
    }
    // A path whose parts cancel out, such as a/.., is the current folder.
    return out.empty() ? "." : out;
}

std::string LeafOf(const std::string& path)
{
    // Accepts both kinds of slash, so a Windows path that was not normalised gives the right file
    // name too.
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
    {
        return ".";
    }
    // Cutting at position 0 would leave nothing, so a file directly under the root gets the root
    // itself.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolveCaseInsensitive(const std::string& path)
{
    struct stat st;
    // A regular file of exactly this name wins at once, even if others differ from it only in
    // case.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    {
        return path;
    }
    std::string directory = DirectoryOf(path);
    // Only the file name is compared without case; the folder must exist as it is written.
    std::string leaf = LowerCase(LeafOf(path));
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
    {
        return "";
    }
    std::vector<std::string> matches;
    while (dirent* entry = ::readdir(dir))
    {
        if (LowerCase(entry->d_name) == leaf)
        {
            matches.push_back(entry->d_name);
        }
    }
    ::closedir(dir);
    if (matches.empty())
    {
        return "";
    }
    // The folder lists its entries in no fixed order, so sorting makes the choice repeatable. A
    // request for a.PRT beside A.prt and a.prt gives A.prt, as capitals sort first.
    std::sort(matches.begin(), matches.end());
    // The root is left out of the joined text to avoid a double slash. A request without a folder
    // comes back with ./ in front when it was found this way.
    return (directory == "/" ? "" : directory) + "/" + matches.front();
}

} // namespace nxsim
