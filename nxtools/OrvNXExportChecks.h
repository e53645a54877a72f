#pragma once

#include <map>
#include <memory>
#include <string>

class ORVNXPart;
class OrvComparatorBag;
class OrvXMLReaderGeneric;

// Checks of NX parts during the NX export.
class OrvNXExportChecks
{
public:
    OrvNXExportChecks() = delete;

    // Constraint, WAVE link and drawing view status of every loaded part under
    // the label, with progress lines.
    static void CheckLinkStatus(const std::string& label);
    // The same for one part, in customer mode 1 or under "EnforceCheckForLinkStatus".
    static void CheckLinkStatusOfPart(ORVNXPart* part, const std::string& label);
    // Whether the part is an NX template that must not be exported; reports,
    // tolerates or registers it for deletion as the options say.
    static void CheckForDisallowedNXPrt(ORVNXPart* part);
    // The same for every loaded part, then ends the run with 231 when
    // templates were recorded.
    static void CheckForDisallowedNXPrts();
    // The rule-file test of one part: 1 template, 0 not. The rules are read
    // at the first call that finds the file and kept for the rest of the run.
    static int CheckForDisallowedNXTplNew(ORVNXPart* part, const std::string& file);
    static void AbortOnDisallowedParts();
    // Self-tests of the pattern matcher and the comparator classes, under
    // their test switches.
    static void TestCheckMultiPattern();
    static void TestComparatorBag();

    // The class's process-wide state: the rules of the rule file, read once
    // per run; the reader keeps the tree the rules were built from.
    struct Statics
    {
        Statics();
        ~Statics();
        Statics(const Statics&) = delete;
        Statics& operator=(const Statics&) = delete;
        void Clear();

        std::unique_ptr<OrvXMLReaderGeneric> reader;
        OrvComparatorBag* bag = nullptr;
        std::map<std::string, std::string> attributeNames;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
