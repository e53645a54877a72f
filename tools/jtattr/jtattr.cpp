// Stand-in for the JT attribute program: removes named attributes from one
// of the NX stand-in's ".jt" text files, in place.
//
//   jtattribute -r <name> [-r <name> ...] <file.jt>
//
// An attribute is an "attr" record whose title (the first field, with "\\"
// and "\|" escaped as in the stand-in's part files) equals a name exactly.
// The file is rewritten beside itself and renamed over the original, so a
// failure leaves the original as it was. Exit codes: 0 done, 2 bad command
// line, 3 file missing or not a JT file, 4 file not written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace
{

const char* const kMagic = "NXSIM-JT 1";
const char* const kAttrRecord = "attr ";

// The title of an attribute record: the text up to the first unescaped '|'.
std::string Title(const std::string& fields)
{
    std::string title;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const char c = fields[i];
        if (c == '|')
            break;
        if (c == '\\' && i + 1 < fields.size())
        {
            title += fields[++i];
            continue;
        }
        title += c;
    }
    return title;
}

int Fail(int code, const std::string& text)
{
    std::cerr << "jtattribute: " << text << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    std::set<std::string> names;
    std::string file;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "-r" && i + 1 < argc)
            names.insert(argv[++i]);
        else if (i == argc - 1 && !word.empty() && word[0] != '-')
            file = word;
        else
            return Fail(2, "unexpected argument >" + word + "<");
    }
    if (file.empty())
        return Fail(2, "usage: jtattribute -r <name> [-r <name> ...] <file.jt>");

    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(3, "cannot read >" + file + "<");
    std::string line;
    if (!std::getline(in, line) || line.substr(0, line.find_last_not_of('\r') + 1) != kMagic)
        return Fail(3, ">" + file + "< is not a JT file");
    std::vector<std::string> kept;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(kAttrRecord, 0) == 0 && names.count(Title(line.substr(5))) != 0)
            continue;
        kept.push_back(line);
    }
    in.close();

    const std::string temporary = file + ".jtattribute-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kMagic << "\n";
        for (const std::string& record : kept)
            out << record << "\n";
        if (!out.flush())
        {
            std::remove(temporary.c_str());
            return Fail(4, "cannot write >" + file + "<");
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Fail(4, "cannot write >" + file + "<");
    }
    return 0;
}
