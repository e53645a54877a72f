// nxsim-part: prints a stand-in part file, or creates one from arguments.
//
//   nxsim-part dump FILE
//   nxsim-part create FILE [--uid TEXT] [--units MM|INCH] [--category CAT]
//       [--attr TITLE[:TYPE]=VALUE] [--locked-attr TITLE[:TYPE]=VALUE]
//       [--refset NAME] [--comp FILE[=NAME][@X,Y,Z]] [--format-version N]
//
// Exit status: 0 done, 1 the file could not be read or written, 2 bad arguments.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "nxsim/PartFile.h"

namespace
{

// Returns the exit status for bad arguments, so callers can report and leave in one statement. The
// text goes to the error stream and stays out of a dump's output.
int Usage(const std::string& problem)
{
    std::cerr << "nxsim-part: " << problem << "\n"
              << "usage: nxsim-part dump FILE\n"
              << "       nxsim-part create FILE [--uid TEXT] [--units MM|INCH] [--category CAT]\n"
              << "           [--attr TITLE[:TYPE]=VALUE] [--locked-attr TITLE[:TYPE]=VALUE]\n"
              << "           [--refset NAME] [--comp FILE[=NAME][@X,Y,Z]] [--format-version N]\n";
    return 2;
}

// The type number is the index into the table, so 5 gives "String". The range check keeps numbers
// from a file from reading outside the table; slot 0 is only a filler.
const char* TypeName(int type)
{
    static const char* const names[] = {"?", "Null", "Boolean", "Integer", "Real", "String", "Time", "Reference"};
    return type >= 1 && type <= 7 ? names[type] : "?";
}

// The reverse of TypeName: exact, case-sensitive names give 1 to 7, anything else -1. The search
// starts at 1 so that an empty name, as in "TITLE:=x", does not match the filler in slot 0.
int TypeCode(const std::string& name)
{
    static const char* const names[] = {"", "Null", "Boolean", "Integer", "Real", "String", "Time", "Reference"};
    for (int i = 1; i <= 7; ++i)
    {
        if (name == names[i])
            return i;
    }
    return -1;
}

// Prints nothing to standard output unless the whole file was read, so a failed dump leaves only
// the error message and status 1.
int Dump(const std::string& path)
{
    nxsim::PartRecord record;
    std::string error;
    nxsim::ReadResult result = nxsim::ReadPartFile(path, record, error);
    if (result != nxsim::ReadResult::Ok)
    {
        std::cerr << "nxsim-part: " << path << ": " << error << "\n";
        return 1;
    }
    std::cout << "file:        " << path << "\n"
              << "version:     " << record.version << "\n"
              << "uid:         " << record.uid << "\n"
              << "units:       " << record.units << "\n"
              << "piece:       " << record.piece << "  family: " << record.family << "  ood: " << record.outOfDate
              << "  jt_source: " << (record.jtSource.empty() ? "-" : record.jtSource) << "\n";
    for (const auto& h : record.history)
    {
        std::cout << "history:     " << h.program << " " << h.user << "@" << h.machine << " v" << h.version
                  << " t=" << h.gmtime << "\n";
    }
    for (const auto& a : record.attributes)
    {
        // The value stands between marks so that blanks at its ends and an empty value can be
        // seen.
        std::cout << "attribute:   " << a.title << " (" << TypeName(a.type) << (a.locked ? ", locked" : "")
                  << (a.category.empty() ? "" : ", category " + a.category) << ") = >" << a.value << "<\n";
    }
    for (const auto& r : record.referenceSets)
    {
        std::cout << "refset:      " << r << "\n";
    }
    for (const auto& c : record.components)
    {
        std::cout << "component:   " << c.id << " " << c.name << " -> " << c.file << " [" << c.referenceSet << "]"
                  << (c.suppressed ? " suppressed" : "") << " at " << nxsim::FormatNumber(c.translation[0]) << ","
                  << nxsim::FormatNumber(c.translation[1]) << "," << nxsim::FormatNumber(c.translation[2]) << "\n";
    }
    for (const auto& line : record.unknownLines)
    {
        std::cout << "kept:        " << line << "\n";
    }
    return 0;
}

// Splits "TITLE[:TYPE]=VALUE" at the first equals sign, so the value may hold more of them.
// "A:B:Integer=5" gives title "A:B", type 3 and value "5". The value is not checked against the
// type. On false, out may be partly filled and must be dropped.
bool ParseAttribute(const std::string& text, bool locked, const std::string& category, nxsim::AttributeRecord& out)
{
    std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    std::string title = text.substr(0, eq);
    // String, as numbered in TypeName, applies when the title has no colon.
    out.type = 5;
    // The text after the last colon must be a type name, so a title that itself holds a colon
    // needs an explicit type: "A:B=1" is refused because "B" is no type.
    std::size_t colon = title.rfind(':');
    if (colon != std::string::npos)
    {
        out.type = TypeCode(title.substr(colon + 1));
        title = title.substr(0, colon);
        if (out.type < 0)
            return false;
    }
    out.title = title;
    out.value = text.substr(eq + 1);
    out.locked = locked;
    out.category = category;
    return true;
}

// Reads "FILE[=NAME][@X,Y,Z]" from the right: "sub/bolt.prt=B1@1,2.5,-3" gives file
// "sub/bolt.prt", name "B1" and translation 1, 2.5, -3. Without a name the file's leaf without
// extension serves, here "bolt". The index becomes the id.
bool ParseComponent(const std::string& text, int index, nxsim::ComponentRecord& out)
{
    std::string rest = text;
    // The last at sign starts the position, so a file name holding one must be followed by a
    // position.
    std::size_t at = rest.rfind('@');
    if (at != std::string::npos)
    {
        std::string position = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (std::sscanf(position.c_str(), "%lf,%lf,%lf", &out.translation[0], &out.translation[1],
                        &out.translation[2]) != 3)
        {
            return false;
        }
    }
    std::size_t eq = rest.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole rest. The same holds for
    // a leaf without a dot below.
    out.file = rest.substr(0, eq);
    std::string leaf = nxsim::LeafOf(out.file);
    std::size_t dot = leaf.rfind('.');
    out.name = eq != std::string::npos ? rest.substr(eq + 1) : leaf.substr(0, dot);
    out.id = std::to_string(index);
    out.referenceSet = "MODEL";
    return !out.file.empty();
}

// Takes the path in args[0], then pairs of option and value. All arguments are parsed before
// anything is written, so a bad one leaves no new file behind. The caller must pass at least the
// path.
int Create(const std::vector<std::string>& args)
{
    std::string path = args[0];
    nxsim::PartRecord record;
    int formatVersion = nxsim::kPartFormatVersion;
    std::string category;
    for (std::size_t i = 1; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        // Checked before the index moves on to the value, which would otherwise be read past the
        // end.
        if (i + 1 >= args.size())
            return Usage("option " + option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--uid")
        {
            record.uid = value;
        }
        else if (option == "--units")
        {
            record.units = value;
        }
        else if (option == "--category")
        {
            // Holds for the attributes that follow, until the next --category: in "--attr A=1
            // --category X --attr B=2" only B gets category X.
            category = value;
        }
        else if (option == "--attr" || option == "--locked-attr")
        {
            nxsim::AttributeRecord attribute;
            if (!ParseAttribute(value, option == "--locked-attr", category, attribute))
            {
                return Usage("bad attribute >" + value + "<");
            }
            record.attributes.push_back(attribute);
        }
        else if (option == "--refset")
        {
            record.referenceSets.push_back(value);
        }
        else if (option == "--comp")
        {
            nxsim::ComponentRecord component;
            // Ids count from 1 in the order of the arguments.
            if (!ParseComponent(value, static_cast<int>(record.components.size()) + 1, component))
            {
                return Usage("bad component >" + value + "<");
            }
            record.components.push_back(component);
        }
        else if (option == "--format-version")
        {
            // atoi gives 0 for text that does not start with a number, so such text is refused
            // together with zero and negative versions.
            formatVersion = std::atoi(value.c_str());
            if (formatVersion < 1)
                return Usage("bad format version >" + value + "<");
        }
        else
        {
            return Usage("unknown option " + option);
        }
    }
    std::string text = nxsim::FormatPartText(record);
    if (formatVersion != nxsim::kPartFormatVersion)
    {
        // Only the header line changes; everything from the first line break on stays in the
        // current format.
        text = "NXSIM-PART " + std::to_string(formatVersion) + text.substr(text.find('\n'));
    }
    std::string error;
    if (!nxsim::WritePartFileAtomic(path, text, error))
    {
        std::cerr << "nxsim-part: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "dump")
    {
        return Dump(args[1]);
    }
    if (args.size() >= 2 && args[0] == "create")
    {
        // Drops the word "create", so that the path comes first in Create's arguments.
        return Create(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    return Usage("expected 'dump FILE' or 'create FILE ...'");
}
