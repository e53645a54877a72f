/*
 * Turns a message number and its argument texts into a finished message and writes it to the file
 * log and the console log. A fixed table supplies severity, process status and format; the single
 * catalogue object copies it once into OrvError entries. A reported number is looked up there, its
 * format is filled in, and the verbosity setting then decides whether information and warnings are
 * printed. Errors bypass that filter, and they reach the hook and the process status before their
 * banner is written. An unknown number is dropped without output.
 */
#include "base/log/OrvMessageCatalogue.h"

#include <cctype>
#include <cstdlib>

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/strings/OrvHooks.h"
#include "base/log/OrvProcessStatus.h"

namespace
{
struct CatalogueSource
{
    int severity; // 0 information, 1 warning, 2 error
    int code;     // process status raised by an error message
    const char* name;
    const char* format;
};

// A row's position is its message number, so inserting or removing a row renumbers those behind
// it: 1 is the option error, 63 the PLMXML error. A surplus row does not compile, but a missing
// one does: it leaves a zero-filled row whose null name and format would go to OrvError.
const CatalogueSource kSource[OrvMessageCatalogue::Count] = {
    {0, 0, "dummy", "dummy"},
    {2, 10, "dummy", "Option error: %s"},
    {2, 10, "dummy", "SDAI error: %s"},
    {0, 0, "dummy", "STEP file '%s' read\n    Time: %s"},
    {2, 10, "dummy", "Unable to open output file '%s'"},
    {1, 0, "dummy", "Conversion not implemented for instance %s"},
    {1, 0, "dummy", "3D \"infinite\" vector in context of instance %s"},
    {1, 0, "dummy", "3D NULL vector in context of instance %s (%s)"},
    {1, 0, "dummy", "2D NULL vector in context of instance %s (%s)"},
    {1, 0, "dummy", "conical_surface %s has negative semi angle"},
    {1, 0, "dummy", "conical_surface %s has zero semi angle"},
    {1, 0, "dummy", "conical_surface %s's semi angle exceeds 90 degrees"},
    {1, 0, "dummy", "vector %s has magnitude of zero"},
    {1, 0, "dummy", "Degenerate line %s: NULL direction"},
    {1, 0, "dummy", "Invalid trim range for rectangular_trimmed_surface %s"},
    {1, 0, "dummy", "Expected '%s' in si_unit.name for %s"},
    {1, 0, "dummy", "context %s has multiple length units"},
    {1, 0, "dummy", "Context %s has multiple angular units"},
    {1, 0, "dummy", "spherical_surface %s has zero radius"},
    {1, 0, "dummy", "spherical_surface %s has negative radius"},
    {1, 0, "dummy", "vertex_loop %s is not on a pole"},
    {2, 10, "dummy", "%s"},
    {1, 0, "dummy", "Face %s might require splitting"},
    {1, 0, "dummy", "Styling problem in %s: %s"},
    {0, 0, "dummy", "No product data found, nothing done."},
    {1, 0, "dummy", "Degenerate curve %s ignored"},
    {0, 0, "dummy", "Splitting face %s"},
    {1, 0, "dummy", "No joined edge found in boundary for face %s"},
    {1, 0, "dummy", "conical surface %s degenerates to a plane"},
    {0, 0, "dummy", "VDAFS model '%s' created\n    Time: %s"},
    {0, 0, "dummy", "VDAFS file '%s' read\n    Time: %s"},
    {2, 10, "dummy", "Unable to open CATIA document '%s'"},
    {2, 10, "dummy", "'%s' output format not supported"},
    {2, 10, "dummy", "CATIA error: %s"},
    {0, 0, "dummy", "CATIA document '%s' closed"},
    {1, 0, "dummy", "Representation_context %s has illegal dimension %s, ignored"},
    {1, 0, "dummy", "Entity modification failed: %s "},
    {2, 10, "dummy", "VDAFS error %s "},
    {0, 0, "dummy", "Output file '%s' closed"},
    {1, 0, "dummy", "Skip element: %s"},
    {1, 0, "dummy", "BIF error: %s"},
    {1, 0, "dummy", "%s"},
    {2, 10, "dummy", "Unable to import file '%s' into CATIA product."},
    {0, 0, "dummy", "Sewing Faces: %s %s"},
    {2, 10, "dummy", "Tessellation failure: %s"},
    {0, 0, "dummy", "Face tessellation failure: %s"},
    {0, 0, "dummy", "Number of sewn edges in SET %s: %s"},
    {0, 0, "dummy", "Polygon reduction with %s failed."},
    {2, 10, "dummy", "Data optimisation process failed with return code %d"},
    {2, 10, "dummy", "Failed to write file: %s."},
    {1, 0, "dummy", "Option settings: %s"},
    {2, 10, "dummy", "%s"},
    {1, 0, "dummy", "%s"},
    {0, 0, "dummy", "%s"},
    {1, 0, "dummy", "%s -> %s feature name mapping is already present in FEATURE-VDA name table."},
    {2, 10, "dummy", "VRML error: %s"},
    {1, 0, "dummy", "VRML warning: %s"},
    {0, 0, "dummy", "VRML info: %s"},
    {2, 10, "dummy", "KBL error: %s"},
    {2, 6, "dummy", "PMI handling error: %s"},
    {2, 11, "dummy", "CATIA assembly handling error: %s"},
    {2, 10, "dummy", "Fasterner handling error: %s"},
    {2, 11, "dummy", "ORV assembly handling error: %s"},
    {2, 11, "dummy", "PLMXML error: %s"},
};

// Compares position by position, ignoring case, once the lengths agree. A blank or underscore on
// either side matches whatever stands opposite: "no_log" equals "No Log", and "err_r" equals
// "error".
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] == ' ' || a[i] == '_' || b[i] == ' ' || b[i] == '_')
            continue;
        // std::tolower accepts just unsigned char values and EOF, so the cast keeps a negative
        // char out of it.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A log that is not set up is skipped here, so callers can pass both logs unchecked and the other
// one still gets its banner. In a text with line breaks just the first line carries the "@@ "
// mark.
void WriteBanner(OrvLog* log, const std::string& text)
{
    if (log == nullptr)
        return;
    const std::string stars = "@@ " + std::string(62, '*');
    *log << OrvLogError << std::endl << stars << std::endl << "@@ " + text << std::endl << stars << std::endl;
}
} // namespace

OrvMessageCatalogue* OrvMessageCatalogue::GetInstance()
{
    static OrvMessageCatalogue instance;
    return &instance;
}

OrvMessageCatalogue::OrvMessageCatalogue()
{
    mCount = Count;
    mEntries = new OrvError*[Count];
    for (int i = 0; i < Count; ++i)
        mEntries[i] = new OrvError(kSource[i].severity, kSource[i].name, kSource[i].format, kSource[i].code);
}

OrvMessageCatalogue::~OrvMessageCatalogue()
{
    for (unsigned long long i = 0; i < mCount; ++i)
        delete mEntries[i];
    delete[] mEntries;
}

// The catalogue keeps ownership of the entry; the pointer is valid as long as the catalogue lives.
// Null stands for a number outside 0 to Count - 1.
const OrvError* OrvMessageCatalogue::GetEntry(int number) const
{
    if (number < 0 || static_cast<unsigned long long>(number) >= mCount)
        return nullptr;
    return mEntries[number];
}

// Works in a single pass and does not scan inserted texts again, so a percent sign inside an
// argument stays as it is. Example: "%s: %d%%" with "a" and "7x" gives "a: 7%", as atoi stops at
// the first non-digit.
std::string OrvMessageCatalogue::Format(const std::string& format, const std::vector<const char*>& arguments)
{
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        // A percent sign at the very end has no conversion letter behind it and is copied like any
        // other character.
        if (format[i] != '%' || i + 1 >= format.size())
        {
            result += format[i];
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%')
        {
            result += '%';
            ++i;
        }
        else if (conversion == 's' || conversion == 'd')
        {
            // A missing argument gives an empty text rather than reading
            // past the ones given.
            const char* text = next < arguments.size() ? arguments[next] : nullptr;
            ++next;
            // A missing text leaves nothing for "%s" but a 0 for "%d".
            if (conversion == 's')
                result += text != nullptr ? text : "";
            else
                result += std::to_string(text != nullptr ? std::atoi(text) : 0);
            // Steps over the conversion letter. An unknown conversion does without this step, so
            // "%x" comes through with both characters and uses up no argument.
            ++i;
        }
        else
            result += format[i];
    }
    return result;
}

void OrvMessageCatalogue::ReportTexts(int number, const std::vector<const char*>& arguments)
{
    const OrvError* entry = GetEntry(number);
    if (entry == nullptr)
        return;
    std::vector<const char*> collected;
    for (const char* argument : arguments)
    {
        // A null ends the list even if texts follow: "%s -> %s" with "a", null, "b" gives "a -> ".
        // The collected pointers are borrowed from the caller and used just during this call.
        if (argument == nullptr || collected.size() == 5)
            break;
        collected.push_back(argument);
    }
    // Formatted ahead of the severity switch because the error branch hands the finished text to
    // the hook.
    const std::string text = Format(entry->mDetail, collected);

    std::string label;
    const std::string verbosity = OrvBaseSettings::Current().verbosity;
    // Verbosity "warning" drops severity 0 and prints 1 and 2; "error" prints severity 2 alone.
    // Other settings filter nothing. A filtered message returns before the banner.
    switch (entry->mSeverity)
    {
    case 0:
        label = "Information ";
        if (EqualsNoCase(verbosity, "error") || EqualsNoCase(verbosity, "warning"))
            return;
        break;
    case 1:
        label = "Warning ";
        if (EqualsNoCase(verbosity, "error"))
            return;
        break;
    case 2:
        label = "Error ";
        // The hook runs first, so it gets the text before the process status is raised and even
        // when neither log exists.
        CallErrorHook(text);
        OrvProcessStatus::GetInstance()->Raise(entry->mCode);
        break;
    default: break;
    }
    label += " [" + std::to_string(number) + "]";
    PrintBanner(label, text);
}

// Goes straight to the banner: no catalogue number is involved, so verbosity, hook and process
// status play no part.
void OrvMessageCatalogue::InternalError(const std::string& text, const std::string& place)
{
    PrintBanner("Internal error at: " + place, text);
}

// The label is composed by the callers but not shown: the banner carries
// the message alone.
void OrvMessageCatalogue::PrintBanner(const std::string&, const std::string& text)
{
    WriteBanner(smpFileLog, text);
    WriteBanner(smpConsoleLog, text);
}

void OrvMessageCatalogue::CallErrorHook(const std::string& text)
{
    if (mErrorHook != nullptr)
        mErrorHook(0, text);
}
