// Stand-in for the QLN validator: checks a QLN file the way the program
// expects of the real validator and reports on standard output.
//
//   qlnvalidator [options ...] <file.qln> <file.stp> -
//
// It needs "mapping.cfg" in its current folder. Findings are lines that
// start with "Error(" or "Warning("; an unresolved reference says so in its
// line. Exit code 0 when the check ran to its end (with or without
// findings); a STEP file is written only for a file without errors.
// Exit code 1 for a wrong command line, 2 when the check could not run.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qln/OrvQLNTypeUtils.h"

namespace
{
// The text already carries its "Error(n): " or "Warning(n): " prefix, so main prints it as it
// stands; the flag only decides whether a STEP file is written.
struct Finding
{
    bool error;
    std::string text;
};

// Serves both as the element being parsed and as the stored record. An empty id means that no x-id
// was seen; line is the 1-based line of the opening tag.
struct Element
{
    std::string name;
    std::string id;
    int line = 0;
    std::vector<std::pair<std::string, std::string>> references; // attribute, referenced id
};

// Strips '\r' too, because main reads the file in binary mode and lines with CRLF endings keep it.
// A line of blanks alone gives "".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Name="value" pairs of an element's text; values may hold blanks.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> result;
    size_t at = 0;
    while ((at = text.find("=\"", at)) != std::string::npos)
    {
        // The name runs from the last blank before the '=' up to it. For ' b-r="i2"' the pair is
        // ("b-r", "i2").
        size_t nameStart = text.find_last_of(" \t", at);
        nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
        const size_t valueEnd = text.find('"', at + 2);
        // An unterminated value ends the scan; the pairs found so far are still returned.
        if (valueEnd == std::string::npos)
            break;
        result.emplace_back(text.substr(nameStart, at - nameStart), text.substr(at + 2, valueEnd - at - 2));
        // Resuming after the closing quote keeps a value that ends in '=' from being taken for the
        // start of another pair, as in a="b=".
        at = valueEnd + 1;
    }
    return result;
}

// The suffix alone marks an attribute whose value is the x-id of another element.
bool IsReferenceName(const std::string& name)
{
    return EndsWith(name, "-r") || EndsWith(name, "-R");
}

class Checker
{
public:
    // Meant for one call per Checker: ids, elements and findings add up in the members and are not
    // cleared here.
    void Check(const std::vector<std::string>& lines);
    const std::vector<Finding>& GetFindings() const { return mFindings; }
    bool HasErrors() const
    {
        for (const Finding& finding : mFindings)
            if (finding.error)
                return true;
        return false;
    }

private:
    void Error(int code, const std::string& text) { mFindings.push_back({true, Numbered("Error", code, text)}); }
    void Warning(int code, const std::string& text) { mFindings.push_back({false, Numbered("Warning", code, text)}); }
    static std::string Numbered(const char* kind, int code, const std::string& text)
    {
        return std::string(kind) + "(" + std::to_string(code) + "): " + text;
    }
    void AddElement(const Element& element);

    std::vector<Finding> mFindings;
    // Holds the line where an id was first seen; emplace leaves that entry alone when the id comes
    // again.
    std::map<std::string, int> mIds;
    std::vector<Element> mElements;
};

// The empty id is tested first, or two elements without an id would count as duplicates. The
// element is stored in all cases, so its references are still checked.
void Checker::AddElement(const Element& element)
{
    if (element.id.empty())
    {
        Warning(1, "entity " + element.name + " at line " + std::to_string(element.line) + " has no x-id");
    }
    else if (!mIds.emplace(element.id, element.line).second)
    {
        Error(3, "x-id " + element.id + " at line " + std::to_string(element.line) + " is given twice");
    }
    mElements.push_back(element);
}

void Checker::Check(const std::vector<std::string>& lines)
{
    // The frame: XML declaration, the ISO 10303-28 document, one data section.
    const std::vector<std::string> frameStart = {
        "<?xml", "<iso_10303_28 ", "<iso_10303_28_header>", "</iso_10303_28_header>", "<express_data", "<osb:uos"};
    // The markers must come in this order, but other lines may stand between them. The blank after
    // "<iso_10303_28" keeps the header tag from matching as the document tag.
    size_t n = 0;
    for (const std::string& expected : frameStart)
    {
        while (n < lines.size() && Trim(lines[n]).rfind(expected, 0) != 0)
            ++n;
        if (n == lines.size())
        {
            Error(1, "not a QLN file: " + expected + " is missing");
            return;
        }
    }
    // The opening tag of the data section may run over several lines; entities start after the
    // line that ends it. If no line ends it, n passes the end of the list and the length check
    // below reports that.
    while (n < lines.size() && !EndsWith(Trim(lines[n]), ">"))
        ++n;
    ++n;
    const std::vector<std::string> frameEnd = {"</osb:uos>", "</express_data>", "</iso_10303_28>"};
    size_t end = lines.size();
    while (end > 0 && Trim(lines[end - 1]).empty())
        --end;
    // Also guards the unsigned subtraction below. With n = 8 and three closing lines, end must be
    // at least 11.
    if (end < n + frameEnd.size())
    {
        Error(1, "not a QLN file: the end of the data section is missing");
        return;
    }
    for (size_t i = 0; i < frameEnd.size(); ++i)
    {
        // The closing tags must be the last three non-blank lines, each alone on its line: with
        // end = 11, indexes 8, 9 and 10.
        if (Trim(lines[end - frameEnd.size() + i]) != frameEnd[i])
        {
            Error(1, "not a QLN file: " + frameEnd[i] + " is missing at the end");
            return;
        }
    }
    end -= frameEnd.size();

    // The entities: "<Type x-id=... />" over one or more lines, and the list
    // blocks "<osb:ctn ...> <c>ID..</c> ... </osb:ctn>".
    Element open;
    // At most one of the two flags is set at a time: inElement while a tag is still being
    // gathered, inBlock between a list's opening tag and its "</osb:ctn>".
    bool inElement = false;
    bool inBlock = false;
    std::string text;
    for (; n < end; ++n)
    {
        const std::string line = Trim(lines[n]);
        const int lineNumber = static_cast<int>(n) + 1;
        if (line.empty() || line.rfind("<!--", 0) == 0)
            continue;
        if (inBlock)
        {
            if (line == "</osb:ctn>")
            {
                // A list is added only here, once its ids are gathered, so that the stored copy
                // holds them.
                inBlock = false;
                AddElement(open);
            }
            else if (line.rfind("<c>", 0) == 0 && EndsWith(line, "</c>"))
                open.references.emplace_back("c", line.substr(3, line.size() - 7));
            else
                Error(1, "unexpected line " + std::to_string(lineNumber) + " in a list block");
            continue;
        }
        if (!inElement)
        {
            if (line[0] != '<' || line.size() < 2 || line[1] == '/')
            {
                Error(1, "unexpected line " + std::to_string(lineNumber) + ": " + line);
                continue;
            }
            open = Element();
            open.line = lineNumber;
            // For '<Foo x-id="i1"/>' the first delimiter is at 4, so three characters, "Foo", are
            // taken. With no delimiter, the rest of the line is the name.
            open.name = line.substr(1, line.find_first_of(" \t/>") - 1);
            inElement = true;
            text.clear();
        }
        // The joining blank separates attributes on different lines, so Attributes finds where
        // each name starts.
        text += " " + line;
        const bool closed = EndsWith(line, "/>") || line == "</" + open.name + ">";
        // A list tag closed with "/>" has no block and is stored like other elements.
        const bool blockStart = open.name == "osb:ctn" && EndsWith(line, ">") && !closed;
        if (!closed && !blockStart)
            continue;
        inElement = false;
        for (const auto& [name, value] : Attributes(text))
        {
            if (name == "x-id")
                open.id = value;
            else if (IsReferenceName(name))
                open.references.emplace_back(name, value);
        }
        // Names with the "osb:" prefix skip the registry. The lookup relies on main having
        // registered the types before Check runs.
        if (open.name.rfind("osb:", 0) != 0 &&
            OrvQLNTypeUtils::IsRegisteredEntityType(OrvQLNTypeUtils::Qlnify(open.name)) == 0)
            Error(2, "unknown entity type " + open.name + " at line " + std::to_string(open.line));
        if (blockStart)
            inBlock = true;
        else
            AddElement(open);
    }
    // An element left open is never stored: its own references go unchecked, and references to its
    // id are reported as unresolved.
    if (inElement || inBlock)
        Error(1, "entity " + open.name + " at line " + std::to_string(open.line) + " is not closed");

    // Runs after all elements are read, since a reference may point to an element further down.
    for (const Element& element : mElements)
        for (const auto& [name, id] : element.references)
            if (mIds.count(id) == 0)
                Error(4, "unresolved reference " + id + " in " + name + " of " + element.name + " " + element.id);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3 || args.back() != "-")
    {
        std::cout << "Error(9): usage: qlnvalidator [options ...] <file.qln> <file.stp> -" << std::endl;
        return 1;
    }
    // Files are counted from the end, so the options before them are accepted without being looked
    // at.
    const std::string inFile = args[args.size() - 3];
    const std::string outFile = args[args.size() - 2];
    if (!std::ifstream("mapping.cfg").good())
    {
        std::cout << "Error(8): mapping.cfg not found in the validator's folder" << std::endl;
        return 2;
    }
    std::ifstream in(inFile, std::ios::binary);
    if (!in.is_open())
    {
        std::cout << "Error(7): cannot read " << inFile << std::endl;
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    // The type registry speaks through the program's log; here only findings count.
    {
        std::ostringstream quiet;
        std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
        std::streambuf* err = std::cerr.rdbuf(quiet.rdbuf());
        OrvQLNTypeUtils::RegisterAllTypes();
        // Both buffers must be put back before quiet is destroyed at the end of this block, and
        // before the findings are printed.
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    Checker checker;
    checker.Check(lines);
    for (const Finding& finding : checker.GetFindings())
        std::cout << finding.text << "\n";
    std::cout << "Checked " << inFile << ": " << checker.GetFindings().size() << " finding(s)" << std::endl;
    // Warnings do not hold back the STEP file, which has an empty data section. After an error,
    // outFile is not touched, so a file already there stays.
    if (!checker.HasErrors())
    {
        std::ofstream step(outFile, std::ios::binary | std::ios::trunc);
        step << "ISO-10303-21;\nHEADER;\nFILE_NAME('" << outFile << "');\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
    }
    return 0;
}
