// Stand-in for the JT mirror program: writes a mirrored copy of one of the
// NX stand-in's ".jt" text files.
//
//   jtmirror [options] "<16 numbers>" <input.jt> <output.jt>
//
// The sixteen numbers are a 4x4 matrix, row by row. The copy keeps every
// record of the input and carries the mirrors applied so far, multiplied,
// in one "mirror" record (none when they cancel out), so that mirroring a
// mirrored copy gives back the original content.
//
// Options (for tests of the callers): -exit=<n> ends with code n and writes
// nothing; -nowrite ends with 0 and writes nothing; -sleep=<seconds> waits
// first. Exit codes: 0 done, 2 bad command line, 3 input missing or not a
// JT file, 4 output not written.
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Matrix = std::array<double, 16>;

const char* const kMagic = "NXSIM-JT 1";
const char* const kMirrorRecord = "mirror ";

bool ParseNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

bool ParseMatrix(const std::string& text, Matrix& matrix)
{
    std::istringstream in(text);
    std::string word;
    size_t count = 0;
    while (in >> word)
    {
        if (count == matrix.size() || !ParseNumber(word, matrix[count]))
            return false;
        ++count;
    }
    return count == matrix.size();
}

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[i * 5] = 1.0;
    return m;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                c[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return c;
}

bool IsIdentity(const Matrix& m)
{
    const Matrix one = Identity();
    for (size_t i = 0; i < m.size(); ++i)
        if (std::fabs(m[i] - one[i]) > 1e-9)
            return false;
    return true;
}

std::string FormatMatrix(const Matrix& m)
{
    std::string text;
    for (size_t i = 0; i < m.size(); ++i)
    {
        char number[64];
        std::snprintf(number, sizeof number, "%.7f", m[i] == 0.0 ? 0.0 : m[i]);
        text += (i == 0 ? "" : " ") + std::string(number);
    }
    return text;
}

int Fail(int code, const std::string& text)
{
    std::cerr << "jtmirror: " << text << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Fail(2, "usage: jtmirror [options] \"<16 numbers>\" <input.jt> <output.jt>");
    const std::string matrixText = argv[argc - 3];
    const std::string input = argv[argc - 2];
    const std::string output = argv[argc - 1];
    bool write = true;
    for (int i = 1; i < argc - 3; ++i)
    {
        const std::string option = argv[i];
        double number = 0;
        if (option.rfind("-exit=", 0) == 0 && ParseNumber(option.substr(6), number))
            return static_cast<int>(number);
        if (option == "-nowrite")
            write = false;
        else if (option.rfind("-sleep=", 0) == 0 && ParseNumber(option.substr(7), number) && number >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(number * 1000)));
        else
            return Fail(2, "unknown option >" + option + "<");
    }
    Matrix mirror{};
    if (!ParseMatrix(matrixText, mirror))
        return Fail(2, "the matrix needs sixteen numbers: >" + matrixText + "<");

    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(3, "cannot read >" + input + "<");
    std::string line;
    if (!std::getline(in, line) || line.substr(0, line.find_last_not_of('\r') + 1) != kMagic)
        return Fail(3, ">" + input + "< is not a JT file");
    std::vector<std::string> records;
    Matrix applied = mirror;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Matrix earlier{};
        if (line.rfind(kMirrorRecord, 0) == 0 && ParseMatrix(line.substr(7), earlier))
            applied = Multiply(earlier, mirror);
        else
            records.push_back(line);
    }
    if (!write)
        return 0;

    const std::string temporary = output + ".jtmirror-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kMagic << "\n";
        for (const std::string& record : records)
            out << record << "\n";
        if (!IsIdentity(applied))
            out << kMirrorRecord << FormatMatrix(applied) << "\n";
        if (!out.flush())
        {
            std::remove(temporary.c_str());
            return Fail(4, "cannot write >" + output + "<");
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Fail(4, "cannot write >" + output + "<");
    }
    return 0;
}
