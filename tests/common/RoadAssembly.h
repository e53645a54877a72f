#pragma once

// Writes a stand-in assembly and the forward QLN file that updates it, for
// the crash test and the road benchmark.
//
// Shape: a top assembly T places `subs` sub-assemblies S<i> once each; every
// sub-assembly places its own leaves L<i>_<j> round-robin, so that all parts
// are unique to one sub-assembly and the occurrences add up to `occurrences`.
// The QLN file "road.qln" moves every n-th placement below the
// sub-assemblies (n from `movedFraction`) by 5 in Z; "unchanged.qln" holds
// the structure as the part files have it.
//
// The part files hold only the placements and DB_PART_NO: the first forward
// run, even of "unchanged.qln", writes part number, nomenclature and
// revision into every part (and instance names into the components) and
// saves them all, each with a history line. Only after that run does a rerun
// of the same structure save nothing.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace road
{

struct Shape
{
    int parts = 200;        // sub-assemblies and leaves, without the top
    int occurrences = 2000; // component records of all parts
    int subs = 10;          // sub-assemblies below the top
    double movedFraction = 0.01;
};

struct Assembly
{
    std::string top;                    // full path of T.prt
    std::string qln;                    // full path of road.qln
    std::string unchangedQln;           // full path of unchanged.qln
    std::vector<std::string> partFiles; // every part file, top first
    std::vector<std::string> movedIn;   // file names of the parts a forward run changes
    int moved = 0;                      // placements moved
};

struct Placement
{
    std::string child;
    double x = 0, y = 0, z = 0;
};

inline std::string Number(double value)
{
    // Whole numbers as the stand-in writes them ("10", not "10.000000").
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    return std::to_string(value);
}

inline void WritePart(const std::string& path, const std::string& name, const std::vector<Placement>& placements)
{
    std::ofstream out(path, std::ios::binary);
    out << "NXSIM-PART 1\npart uid=" << name << "-1|units=MM|piece=0|family=0|jt_source=-|ood=0\n";
    if (!placements.empty())
        out << "Arrangements\n";
    out << "attr DB_PART_NO|String|0|-|" << name << "\n";
    int id = 1;
    for (const Placement& p : placements)
        out << "comp " << id++ << "|" << p.child << "|" << p.child << ".prt||0|1 0 0 0 1 0 0 0 1|" << Number(p.x) << " "
            << Number(p.y) << " " << Number(p.z) << "\n";
}

// QLN ids per part k: master 10k+1, version 10k+2, item revision 10k+3.
inline void WriteVersion(std::ostream& out, long long k, const std::string& name)
{
    const long long b = 10 * k;
    out << "<J0prtmst x-id=\"ID" << b + 1 << "\"\n  Class=\"j0PrtMst\"\n/>\n";
    out << "<J0prtver x-id=\"ID" << b + 2 << "\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"" << name
        << "\"\n  Nomenclature=\"Part " << name << "\"\n  Revision=\"1\"\n  Sequence=\"1\"\n/>\n";
    out << "<Itemrev x-id=\"ID" << b + 3 << "\"\n  Class=\"ItemRev\"\n  Left-r=\"ID" << b + 1 << "\"\n  Right-r=\"ID"
        << b + 2 << "\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n";
}

inline void WriteRelation(std::ostream& out, long long id, long long father, long long child, const Placement& p)
{
    out << "<J2pprdst x-id=\"ID" << id << "\"\n  Class=\"j2pPrdSt\"\n  Left-r=\"ID" << 10 * father + 2
        << "\"\n  Right-r=\"ID" << 10 * child + 1 << "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0PrtMst\"\n"
        << "  Tmatrix11=\"1.0\"\n  Tmatrix12=\"0.0\"\n  Tmatrix13=\"0.0\"\n"
        << "  Tmatrix21=\"0.0\"\n  Tmatrix22=\"1.0\"\n  Tmatrix23=\"0.0\"\n"
        << "  Tmatrix31=\"0.0\"\n  Tmatrix32=\"0.0\"\n  Tmatrix33=\"1.0\"\n"
        << "  Tmatrix41=\"" << Number(p.x) << "\"\n  Tmatrix42=\"" << Number(p.y) << "\"\n  Tmatrix43=\"" << Number(p.z)
        << "\"\n  Tmatrix44=\"1.0\"\n  J0relcount=\"1\"\n/>\n";
}

inline Assembly Write(const std::string& dir, const Shape& shape)
{
    Assembly result;
    const int subs = std::max(1, shape.subs);
    const int leavesPerSub = std::max(1, shape.parts / subs - 1);
    const int perSub = std::max(leavesPerSub, (shape.occurrences - subs) / subs);
    const int step =
        shape.movedFraction > 0 ? std::max(1, static_cast<int>(std::lround(1.0 / shape.movedFraction))) : 0;

    // Part numbers: 0 the top, then each sub-assembly followed by its leaves.
    std::vector<std::string> names{"T"};
    std::vector<Placement> top;
    std::vector<std::vector<Placement>> before(subs), after(subs);
    long long counter = 0;
    for (int s = 0; s < subs; ++s)
    {
        const std::string sub = "S" + std::to_string(s);
        names.push_back(sub);
        top.push_back({sub, 1000.0 * s, 0, 0});
        bool changed = false;
        for (int i = 0; i < perSub; ++i)
        {
            Placement p{"L" + std::to_string(s) + "_" + std::to_string(i % leavesPerSub), 10.0 * i, 0, 0};
            before[s].push_back(p);
            if (step > 0 && counter++ % step == 0)
            {
                p.z += 5;
                ++result.moved;
                changed = true;
            }
            after[s].push_back(p);
        }
        if (changed)
            result.movedIn.push_back(sub + ".prt");
        for (int j = 0; j < leavesPerSub; ++j)
            names.push_back("L" + std::to_string(s) + "_" + std::to_string(j));
    }

    result.top = dir + "/T.prt";
    WritePart(result.top, "T", top);
    result.partFiles.push_back(result.top);
    for (int s = 0; s < subs; ++s)
    {
        const std::string sub = "S" + std::to_string(s);
        result.partFiles.push_back(dir + "/" + sub + ".prt");
        WritePart(result.partFiles.back(), sub, before[s]);
        for (int j = 0; j < leavesPerSub; ++j)
        {
            const std::string leaf = "L" + std::to_string(s) + "_" + std::to_string(j);
            result.partFiles.push_back(dir + "/" + leaf + ".prt");
            WritePart(result.partFiles.back(), leaf, {});
        }
    }

    const auto writeQln = [&](const std::string& path, const std::vector<std::vector<Placement>>& placements)
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
               "<iso_10303_28_header>\n  <document_name>road.qln</document_name>\n"
               "  <time_stamp>2024-05-02T10:15:00</time_stamp>\n</iso_10303_28_header>\n"
               "<express_data id=\"DS1\">\n<osb:uos\n  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
               "  xmlns:osb=\"urn:iso10303-28:oseb\"\n  schema_name=\"Quellin_pdm_schema\"\n"
               "  schema_identifier=\"quellin_pdm_schema\"\n  c=\"\">\n";
        for (std::size_t k = 0; k < names.size(); ++k)
            WriteVersion(out, static_cast<long long>(k), names[k]);
        long long next = 10 * static_cast<long long>(names.size()) + 1;
        long long subIndex = 1;
        for (int s = 0; s < subs; ++s)
        {
            WriteRelation(out, next++, 0, subIndex, top[static_cast<std::size_t>(s)]);
            for (const Placement& p : placements[static_cast<std::size_t>(s)])
            {
                // Leaves of sub s follow it directly in the name list.
                const long long leaf = subIndex + 1 + std::stoll(p.child.substr(p.child.find('_') + 1));
                WriteRelation(out, next++, subIndex, leaf, p);
            }
            subIndex += 1 + leavesPerSub;
        }
        out << "</osb:uos>\n</express_data>\n</iso_10303_28>\n";
    };
    result.qln = dir + "/road.qln";
    writeQln(result.qln, after);
    result.unchangedQln = dir + "/unchanged.qln";
    writeQln(result.unchangedQln, before);
    return result;
}

} // namespace road
