// The fixed texts of the statistics values: codes, labels, list titles,
// warnings, detail headings, sublist types and classification texts.
#include <string>

#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvProcessorInfo.h"
#include "options/OrvOpt.h"
#include "run/OrvQuorelStats.h"

namespace
{
// The texts of one value. A null text means the value has none; sublistType
// -1 means it has no sublist type.
struct ValueTexts
{
    // Key of the row, which FindTexts compares with the enum value converted to int. The compiler
    // does not tie this number to the enum, so a row whose number differs from its constant would
    // serve another value's texts or none. The numbers have gaps: 51, for example, has no row.
    int value;
    // Set in every row, even in 70 and 80 to 83, whose other texts are null. GetValueName returns
    // it without a null test, so a new row needs a name too.
    const char* name;
    // Returned by GetValueText for form 2. It is no unique key: C43 stands in rows 12, 13 and 17,
    // and C23 in rows 71 and 75, so a value cannot be found again from its code.
    const char* code;
    // Returned by GetValueText for form 1. Labels repeat too: rows 36 and 37 share one although
    // their codes differ.
    const char* label;
    // Stands for code and label as well: GetValueText tests only this pointer before it returns
    // one of the three. A row must therefore set all three or leave all three null.
    const char* longText;
    // Runs from 0 to 6 in the rows that have a type. 0 is a real type, used by rows 0 and 1, so
    // the mark for none has to be negative.
    int sublistType;
    // Title used by GetListHeader. A null here gives an error text in the output but raises no
    // message.
    const char* listHeader;
    // Title line that DumpWarning prints above the file names, fetched through GetWarningText. Row
    // 50 may leave it null because that value is answered before the table is searched.
    const char* warningText;
    // Empty and null differ here: rows 0 and 1 hold an empty text, which GetSublistHeader returns
    // as it stands, while null makes it report a missing description.
    const char* sublistHeader;
};

// The long texts are exact, trailing blanks included: the reports print them
// as they stand.
const ValueTexts kTexts[] = {
    {0, "QUOR_STATS_FILEEXISTS", "I01", "Existing", "(I01) List of existing files", 0, "List of existing files",
     "Found existing files:", ""},
    {1, "QUOR_STATS_FILEEXISTS_NOT", "I02", "Non-Existing", "(I02) List of non-existing files", 0,
     "List of non-existing files", "Found non-existing files:", ""},
    {10, "QUOR_STATS_ATTR_CHANGED", "C41", "Meta Data", "(C41) File needs meta data update ", 1,
     "List of files which need meta-data update(s)",
     "Found files which need meta-data update(s):", "List of changed attributes:"},
    {11, "QUOR_STATS_ATTRINST_CHANGED", "C46", "InstName", "(C46) File needs inst name update ", 1,
     "List of files which need instance name update(s)",
     "Found files which need instance name update(s):", "List of changed instance names:"},
    {12, "QUOR_STATS_MD_ATTR_CHANGED", "C43", "Master Data", "(C43) File needs master data update ", 1,
     "List of files which need master data update(s)",
     "Found files which need master data update(s):", "List of master data ftrext modifications:"},
    {13, "QUOR_STATS_DRW_ATTR_CHANGED", "C43", "Draw Data", "(C43) File needs draw data update ", 1,
     "List of files which need draw data update(s)",
     "Found files which need draw data update(s):", "List of draw data ftrext modifications:"},
    {14, "QUOR_STATS_RF_ATTR_CHANGED", "C44", "RootFtr Data", "(C44) File needs root feature data update ", 1,
     "List of files which need root ftr data update(s)",
     "Found files which need root ftr data update(s):", "List of root ftr attr modifications:"},
    {15, "QUOR_STATS_ASSOC_CHANGED", "C45", "Assoc", "(C45) File needs associativity update ", 4,
     "List of files which need associativity update(s)",
     "Found files which need associativity update(s):", "List of affected associations:"},
    {16, "QUOR_STATS_TZR_INVALID", "C47", "Invalid", "(C47) File shows TZR invalidities ", 4,
     "List of files which show invalidities",
     "Found files which show methodological invalidities:", "List of invalidations:"},
    {17, "QUOR_STATS_DSDZ_ATTR_CHANGED", "C43", "DSDZ Data", "(C43) File needs DSDZ data update ", 1,
     "List of files which need DSDZ data update(s)",
     "Found files which need DSDZ data update(s):", "List of DSDZ data ftrext modifications:"},
    {20, "QUOR_STATS_C_STRUCT_HAS_COMP", "I11", "Has eCP", "(I11) prt has embedded prt(s)  ", 2,
     "List of files which have embedded prt(s)",
     "Found files which have embedded prt(s):", "Following Part Numbers are contained as embedded child instances:"},
    {21, "QUOR_STATS_C_STRUCT_HAS_BROKEN", "---", "Broken Links", "(---) prt has broken instance link(s)  ", 3,
     "List of files which have broken links",
     "Found files which have broken instance links:", "V5 Links with following instance names are contained:"},
    {22, "QUOR_STATS_C_STRUCT_HAS_BROKEN_MISS", "C21", "Broken/Missing",
     "(C21) prt has broken instance link(s) to missing/unknown file(s)  ", 3,
     "List of files which have broken links to missing files",
     "Found files which have broken links to missing files:", "V5 Links with following instance names are contained:"},
    {23, "QUOR_STATS_C_STRUCT_HAS_BROKEN_UUID", "C22", "Broken/UUID",
     "(C22) prt has broken instance link(s) to existing file(s) with a bad UUID ", 3,
     "List of files which have broken links to files with bad UUID",
     "Found files which have broken links to files with bad UUID:",
     "V5 Links with following instance names are contained:"},
    {24, "QUOR_STATS_C_STRUCT_HAS_ASYNCH", "C51", "Asynch Inst",
     "(C51) prt potentially has asynchronous instance link(s)  ", 3, "List of files which have asynch instances",
     "Found files which have asynch instance links:",
     "List of suspicious child instances (SYN_1) or references (HIE_3):"},
    {30, "QUOR_STATS_C_STRUCT_CHANGED_ADD", "C01", "Added ZB/ET", "(C01) ZB/ET was added in Quellin ", 3,
     "List of files which will have added child(ren)",
     "Found files which will have added child(ren):", "Following child instances have to be added:"},
    {31, "QUOR_STATS_C_STRUCT_CHANGED_ADD_COMP", "C11", "Added eCP-ZB",
     "(C11) ZB (allowing only embedded prt) was added in Quellin ", 2,
     "List of files which will have added component child(ren)",
     "Found files which will have added component child(ren):",
     "Following Part Numbers have to be added as embedded child instances:"},
    {32, "QUOR_STATS_C_STRUCT_CHANGED_REM", "C02", "Removed ZB/ET", "(C02) ZB/ET was removed in Quellin ", 3,
     "List of files which will have removed child(ren)",
     "Found files which will have removed child(ren):", "Following child instances have to be removed:"},
    {33, "QUOR_STATS_C_STRUCT_CHANGED_REM_COMP", "C12", "Removed eCP-ZB",
     "(C12) ZB (allowing only embedded prt) was removed in Quellin ", 3,
     "List of files which will have removed component child(ren)",
     "Found files which will have removed component child(ren):", "V5 Links with following names have to be removed:"},
    {34, "QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN", "---", "Broken Links",
     "(---) prt has broken instance links subject to removal ", 3,
     "List of files which will have removed broken child(ren)",
     "Found files which will have removed broken child(ren):", "V5 Links with following names have to be removed:"},
    {35, "QUOR_STATS_C_STRUCT_CHANGED_REPL", "---", "Replaced ZB/ET", "(---) ZB/ET was replaced in Quellin ", 4,
     "List of files which will have replaced child(ren)",
     "Found files which will have replaced child(ren):", "Following file(s) have to be replaced as child instances:"},
    {36, "QUOR_STATS_C_STRUCT_CHANGED_REPL_COMP_BY_FILE", "C13", "eCP Status",
     "(C13) Potential ZB status change in Quellin, embedded CP has become a physical CP", 4,
     "List of files which will have replaced child(ren) (embedded->physical)",
     "Found files which will have replaced child(ren) (embedded->physical):",
     "Following file(s) have to be added as physical child CP in place of an embedded CP:"},
    {37, "QUOR_STATS_C_STRUCT_USE_COMP_FOR_FILE", "C14", "eCP Status",
     "(C14) Potential ZB status change in Quellin, embedded CP will be used instead of an allowed physical CP", 2,
     "List of files which use embedded child(ren), while physical would be allowed",
     "Found files which use embedded child(ren), while physical would be allowed:",
     "Uses embedded CP(s), even though the master structure indicates that physical CP(s) should be used for:"},
    {40, "QUOR_STATS_C_TRAFO_CHANGED", "C42", "Transformation",
     "(C42) File needs child instance transformation update(s)", 3,
     "List of files which need child instance transformation update(s)",
     "Found files which need child instance transformation update(s):",
     "List of instance names with changed transformations:"},
    // The warning text of 50 carries the CAD-system word: built in GetWarningText.
    {50, "QUOR_STATS_C_STRUCT_HAS_TEMPLATE", "C64", "Template", "(C64) List of files that are CATIA templates", 4,
     "List of files which are CATIA templates", nullptr, "List of file names of CATIA templates"},
    {52, "QUOR_STATS_C_STRUCT_HAS_REPERR", "C66", "Reprtn",
     "(C66) List of files with erroneous 'list of representations'", 4,
     "List of files which have an erroneous 'list of representations'",
     "Found CATIA files with bad representation(s):", "List of files with erroneous 'list of representations'"},
    {53, "QUOR_STATS_C_STRUCT_HAS_FLEXIBLE", "C62", "Flexible", "(C62) List of products with flexible sub-products", 4,
     "List of products with flexible sub-products",
     "Found flexible sub-assembly within:", "List of instance names for flexible sub-assemblies:"},
    {54, "QUOR_STATS_C_STRUCT_HAS_INACTIVE", "C61", "Inactive", "(C61) prt has inactive child(ren)", 4,
     "List of products with inactive sub-products",
     "Found inactive instances within:", "List of instance names for inactive instances:"},
    {55, "QUOR_STATS_C_STRUCT_HAS_RELCFL", "C63", "BadRel", "(C63) prt has conflicting 'last-save-version'", 1,
     "List of files with conflicting 'last-save-version'",
     "Found files with conflicting 'last-save-version':", "File was formerly saved with:"},
    {60, "QUOR_STATS_IDENT_FILES", "C31", "Different Versions",
     "(C31) Different file versions within master structure ", 5, "List of files which appear in different versions",
     "Found files which appear in different versions:", "is referenced in the following different revisions:"},
    {70, "QUOR_STATS_HAS_CHILD_FILE", nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr},
    {71, "QUOR_STATS_HAS_INVALID_CST", "C23", "Broken CST", "(C23) prt has broken/invalid assembly constraint(s) ", 4,
     "List of files which have broken/invalid assembly constraint(s)",
     "Found files which have invalid/broken assembly constraint(s):", "Following assembly constraints are invalid:"},
    {72, "QUOR_STATS_HAS_BROKEN_DT", "C24", "Broken DT", "(C24) File has broken design table assocs ", 4,
     "List of files which have broken design table assocs",
     "Found files which have broken design table assocs:", "Following design table links are broken:"},
    {73, "QUOR_STATS_IS_FAMILY_PART", "C25", "Family prt", "(C25) File is an NX family part ", 4,
     "List of files which are NX family parts", "Found NX family parts:", "(is family part)"},
    {74, "QUOR_STATS_NONASSOC_DRAW", "---", "Non-assoc",
     "(---) File cannot be assigned unambiguously to the master structure", 6,
     "List of drawing files that cannot be assigned unambiguously to the master structure",
     "Found drawing .prt files that cannot be assigned unambiguously to the master structure:",
     "No valid master structure associativity because of:"},
    {75, "QUOR_STATS_HAS_SUPP_CST", "C23", "Broken CST", "(C23.1) prt has suppressed assembly constraint(s) ", 4,
     "List of files which have suppressed assembly constraint(s)",
     "Found files which have suppressed assembly constraint(s):", "Following assembly constraints were suppressed:"},
    {76, "QUOR_STATS_WAS_TRANSIENTIFIED", "C26", "Transfd.", "(C26) File was transientified", 4,
     "List of files which are subject to transientification",
     "Found NX files subject to transientification:", "was transientified"},
    {77, "QUOR_STATS_WAS_PERSISTIFIED", "C27", "Persfd.", "(C26) File was persistified", 4,
     "List of files which are subject to persistification",
     "Found NX files subject to persistification:", "was persistified"},
    {80, "QUOR_STATS_OPEN", nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr},
    {81, "QUOR_STATS_CLOSE", nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr},
    {82, "QUOR_STATS_LOCK", nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr},
    {83, "QUOR_STATS_UNLOCK", nullptr, nullptr, nullptr, -1, nullptr, nullptr, nullptr},
    // C28 is the next free number of the file-handling checks (C25 to C27).
    {84, "QUOR_STATS_WAS_EXTRACTED", "C28", "Extracted", "(C28) File was extracted", 6,
     "List of files that were extracted", "Found files which were extracted:", "Part was extracted:"},
};

// Searches from the top, so of two rows with the same value only the first would be found. The
// pointer leads into the constant table: it stays valid for the whole run and is not to be freed.
// Callers must test it for null, and then the field they want, since a row can exist without that
// text.
const ValueTexts* FindTexts(int value)
{
    for (const ValueTexts& texts : kTexts)
        if (texts.value == value)
            return &texts;
    return nullptr;
}

// Message 51 raises the run's process status along with the error line.
void ReportMissing(const char* text)
{
    // The text names the lookup that failed: (1) comes from GetValueText, (2) from
    // GetSublistHeader. The lookups still return a fallback afterwards.
    OrvMessageCatalogue::Report(51, text);
}

std::string CADSystem()
{
    // Asked for at each call, since the table holds only fixed literals and cannot carry a word
    // known at run time.
    return OrvProcessorInfo::GetInstance()->GetCADSystem();
}

bool QlnExportIsOn()
{
    // Read at each use and not kept here; it decides the wording in GetClassificationHeader.
    return OrvOpt::QuorelQlnExport();
}

} // namespace

// ---------------------------------------------------------------------------
// Texts of the values

std::string OrvQuorelStats::GetValueName(QUOR_STATS_TYPE value)
{
    const ValueTexts* texts = FindTexts(value);
    // A value without a row is not reported as missing here; its number goes into the text
    // instead, so 51 gives "Unknown statval 51".
    if (texts == nullptr)
        return "Unknown statval " + std::to_string(static_cast<int>(value));
    return texts->name;
}

std::string OrvQuorelStats::GetValueText(QUOR_STATS_TYPE value, int form)
{
    const ValueTexts* texts = FindTexts(value);
    // The order of the two tests matters, as texts may be read only once it is known not to be
    // null. The second test catches rows such as 70, which have a name and nothing else; building
    // a std::string from their null pointers would be undefined behaviour.
    if (texts == nullptr || texts->longText == nullptr)
    {
        // Raises the process status through message 51, so asking for the text of a value like
        // QUOR_STATS_OPEN is not a harmless query.
        ReportMissing("Stats value without description (1)!");
        return "(C0)  <error: missing description>";
    }
    // Form 1 gives the label, form 2 the code, and any other number the long text. For value 40
    // these are "Transformation", "C42" and the text that begins with "(C42)".
    if (form == 1)
        return texts->label;
    if (form == 2)
        return texts->code;
    // Callers that line up or join this text must allow for the trailing blanks some rows carry;
    // they are not trimmed here.
    return texts->longText;
}

int OrvQuorelStats::GetSublistType(QUOR_STATS_TYPE value)
{
    const ValueTexts* texts = FindTexts(value);
    // Rows marked -1 are treated like values without a row.
    if (texts == nullptr || texts->sublistType < 0)
    {
        ReportMissing("Stats value without sublist type!");
        // The fallback equals the real type of values 0 and 1, so the caller cannot tell the two
        // cases apart from the result; only the message shows the difference.
        return 0;
    }
    return texts->sublistType;
}

std::string OrvQuorelStats::GetSublistHeader(QUOR_STATS_TYPE value)
{
    const ValueTexts* texts = FindTexts(value);
    // Only null counts as missing. An empty heading, as for value 0, passes this test and comes
    // back empty without a message.
    if (texts == nullptr || texts->sublistHeader == nullptr)
    {
        ReportMissing("Stats value without description (2)!");
        return "<error: missing description>";
    }
    return texts->sublistHeader;
}

std::string OrvQuorelStats::GetListHeader(QUOR_STATS_TYPE value)
{
    const ValueTexts* texts = FindTexts(value);
    // Unlike GetSublistHeader, this lookup raises no message, so a missing title leaves the
    // process status alone and is seen only in the output.
    if (texts == nullptr || texts->listHeader == nullptr)
        return "<Error: undefined description>";
    return texts->listHeader;
}

std::string OrvQuorelStats::GetWarningText(QUOR_STATS_TYPE value)
{
    // Must come before the table lookup: row 50 has a null warning text, so the value would
    // otherwise end in the error text below. The system name is put in at run time, while the
    // other texts of that row are fixed.
    if (value == QUOR_STATS_C_STRUCT_HAS_TEMPLATE)
        return "Found " + CADSystem() + " template files:";
    const ValueTexts* texts = FindTexts(value);
    // Covers both a value without a row and a row without a warning text. As in GetListHeader, no
    // message is raised.
    if (texts == nullptr || texts->warningText == nullptr)
        return "<Error: undefined warning description>";
    return texts->warningText;
}

std::string OrvQuorelStats::GetClassificationText(QUOR_STATS_TYPE value)
{
    // These bracketed texts are separate from the table, so a row in kTexts does not give a value
    // a classification text. A further value needs a case here and one in GetClassificationHeader.
    switch (value)
    {
    case QUOR_STATS_C_STRUCT_HAS_TEMPLATE: return "[" + CADSystem() + " template file]";
    case QUOR_STATS_C_STRUCT_HAS_REPERR: return "[erroneous representation(s)]";
    case QUOR_STATS_IDENT_FILES: return "[file occurs with multiple revisions]";
    // The fallback is ordinary output and sets no status.
    default: return "[Internal Error: undefined classification]";
    }
}

std::string OrvQuorelStats::GetClassificationHeader(QUOR_STATS_TYPE value)
{
    // GetClassificationWarning puts this header above the lines of the value, so the cases carry
    // no line breaks of their own.
    switch (value)
    {
    // Both values share one header, as the consequence for the files is the same; their bracketed
    // texts tell them apart.
    case QUOR_STATS_C_STRUCT_HAS_TEMPLATE:
    case QUOR_STATS_C_STRUCT_HAS_REPERR:
    {
        // The prefix alone is enough for both languages: "ex" yields "exported" and "exportiert",
        // "im" yields "imported" and "importiert". Rewording either sentence must keep that split.
        const std::string word = QlnExportIsOn() ? "ex" : "im";
        return "Following files must not be " + word + "ported / Folgende Dateien duerfen nicht " + word +
               "portiert werden";
    }
    // This header does not depend on the export option, since it states a conflict in the data and
    // not a ban on a transfer.
    case QUOR_STATS_IDENT_FILES:
        return "Following files show critical (meta-) data conflicts / Folgende Dateien weisen kritische "
               "(Meta)Daten-Konflikte auf";
    // A value that has lines but no case here would still get its block, with this error text as
    // the header.
    default: return "[Internal Error: undefined header]";
    }
}
