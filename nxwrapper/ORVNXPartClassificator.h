#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXObject;
class ORVNXPart;

// What is done to a part after it is opened.
enum ORV_CLASSIFY_VALIDATE_MODE : std::int32_t
{
    ORV_CLASSIFY_VALIDATE_MODE_UNDEFINED = 0,
    ORV_CLASSIFY_VALIDATE_MODE_NONE = 1,
    ORV_CLASSIFY_VALIDATE_MODE_ONLY_C = 2,
    ORV_CLASSIFY_VALIDATE_MODE_ONLY_V = 3,
    ORV_CLASSIFY_VALIDATE_MODE_C_AND_V = 4,
    ORV_CLASSIFY_VALIDATE_MODE_CALL_VROOTDRW = 5,
    ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW = 6
};

// Whether a validation reuses the findings of an earlier one.
enum ORV_NXPART_INVDATA_REFRESH_MODE : std::int32_t
{
    ORV_NXPART_INVDATA_REFRESH_MODE_ALWAYS = 1,
    ORV_NXPART_INVDATA_REFRESH_MODE_NODRW = 2,
    ORV_NXPART_INVDATA_REFRESH_MODE_OMIT = 3
};

enum ORV_NXPART_INVALIDATION_MODE : std::int32_t
{
    ORV_NXPART_INVALIDATION_MODE_UNDEFINED = 0,
    ORV_NXPART_INVALIDATION_MODE_NONE = 1,
    ORV_NXPART_INVALIDATION_MODE_SCAN = 2,
    ORV_NXPART_INVALIDATION_MODE_REPAIR = 3,
    ORV_NXPART_INVALIDATION_MODE_REPAIR_ALL = 4
};

enum ORV_NXPART_INVALIDATION_CAUSE : std::int32_t
{
    ORV_NXPART_INVALIDATION_CAUSE_UNKNOWN = 1,
    ORV_NXPART_INVALIDATION_CAUSE_ARRANGEMENT = 2,
    ORV_NXPART_INVALIDATION_CAUSE_CLASSIFICATION = 3,
    ORV_NXPART_INVALIDATION_CAUSE_FUNCTION = 4
};

// One finding of a validation. The main program allocates these records and
// the library fills them, so the field order and widths are fixed.
struct ORVNXInvalidationData
{
    void* userData;
    ORV_NXPART_INVALIDATION_CAUSE cause;
    char* message; // caller-owned buffer of kInvalidationMessageBuffer bytes; null: none
    std::int32_t objectTag;
    ORVNXObject* faultyObject;
    std::int32_t info;
    std::int32_t suppressed;
};

// The methodology checker's result record; the checker is not part of this library.
class TZrCheckerInfo;

// Determines and caches the part type of one part: from its attribute
// TZR_PARTTYPE, else from its content (own heuristic).
class ORVNXPartClassificator
{
    friend class ORVNXPart;

public:
    static const std::size_t kInvalidationMessageBuffer = 0x20000;

    explicit ORVNXPartClassificator(ORVNXPart* part);
    ~ORVNXPartClassificator();
    ORVNXPartClassificator(const ORVNXPartClassificator&) = delete;
    ORVNXPartClassificator& operator=(const ORVNXPartClassificator&) = delete;

    int IsProduct();
    int IsPart();
    int IsDrawing();
    int IsTypeOf(ORV_NXPART_TYPE type);
    ORV_NXPART_TYPE GetBestType();
    std::string GetBestTypeAsString();
    // The buffer takes at least 33 bytes.
    void GetBestTypeAsStringC(char* buffer);
    ORV_NXPART_TYPE GetBestTypePhys();
    void SetBestTypePhys(ORV_NXPART_TYPE type);
    std::string GetBestTypePhysAsString();
    void GetBestTypePhysAsStringC(char* buffer);
    void SetKnownType(ORV_NXPART_TYPE type);
    void SetTZRType(ORV_NXPART_TYPE type);
    // Called once NX holds the part fully: a type guessed while its
    // components were out of sight is found anew.
    void ForgetPartialLoadGuess();
    // The caller takes over the records.
    std::vector<ORVNXInvalidationData*> DoClassifyAndValidate(int isAssembly);
    int DoClassifyAndValidateSize(int isAssembly);
    static void CopyInvalidationData(ORVNXInvalidationData* from, ORVNXInvalidationData* to);
    void Dump(int indent);

    static int PartTypeIsVolatile(ORV_NXPART_TYPE type);
    static std::string GetPartTypeAsString(ORV_NXPART_TYPE type);
    static void GetPartTypeAsStringC(ORV_NXPART_TYPE type, char* buffer);
    static ORV_NXPART_TYPE GetPartTypeFromString(const char* text);
    static void GetPartTypeAsTZRStringC(ORV_NXPART_TYPE type, char* buffer);
    static std::string InvCauseAsString(ORV_NXPART_INVALIDATION_CAUSE cause);
    static void DumpInvalidationData(ORVNXInvalidationData* record, int indent);
    static void SetInvalidationMode(ORV_NXPART_INVALIDATION_MODE mode);
    static std::string GetInvalidationMarkerText();
    static void SetClassifyValidateMode(ORV_CLASSIFY_VALIDATE_MODE mode);
    static ORV_CLASSIFY_VALIDATE_MODE GetClassifyValidateMode();
    static std::string GetClassifyValidateModeAsString(ORV_CLASSIFY_VALIDATE_MODE mode);
    static void GetClassifyValidateModeAsStringC(ORV_CLASSIFY_VALIDATE_MODE mode, char* buffer);

private:
    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        ORV_CLASSIFY_VALIDATE_MODE mode = ORV_CLASSIFY_VALIDATE_MODE_NONE;
        std::string invalidationMarker;
        int traceFlag = -1; // -1: not yet read from the test switch
    };
    static Statics& State();
    static std::string GetPartTypeAsTZRString(ORV_NXPART_TYPE type);
    ORV_NXPART_TYPE GetMyOwnHeuristicType(int& isDefinitive);
    ORV_NXPART_TYPE GetMyFinalDrawingType(ORV_NXPART_TYPE type);
    int HasDrawingTag();
    int IsEnforcedPiecePart();
    static ORV_NXPART_TYPE GetPartTypeFromTZRString(const std::string& text);
    std::vector<ORVNXInvalidationData*> CheckAssembly();
    std::vector<ORVNXInvalidationData*> CheckPart();
    std::vector<ORVNXInvalidationData*> GetErrorsFromTZrCheckerInfo(TZrCheckerInfo* info);
    ORV_NXPART_TYPE GetAttributeTZRType();
    void SetAttributeTZRType(ORV_NXPART_TYPE type);
    ORV_NXPART_TYPE GetCheckerTZRType();
    void SetCheckerTZRType(ORV_NXPART_TYPE type);
    int CheckTZRType(char* data);
    static bool IsTracing(const char* method);

    ORVNXPart* mpPart;
    ORV_NXPART_TYPE mBestType;
    ORV_NXPART_TYPE mBestTypePhys;
    bool mGuessedWhilePartial = false;
};
