#pragma once
// The NX session of the batch process: session variables, system log, display
// and work part, Multi-CAD, loaded-part lookups, closing all parts, the
// session dumps and the NX error messages that are tolerated.

#include <cstddef>
#include <map>
#include <string>

class ORVNXObject;

class ORVNXSession
{
public:
    ORVNXSession();
    ~ORVNXSession();
    ORVNXSession(const ORVNXSession&) = delete;
    ORVNXSession& operator=(const ORVNXSession&) = delete;

    int Initialize();
    void* GetSession();

    // Copies the session variable's value, cut to fit bufferSize bytes with its zero.
    static void GetSessionVar(const char* name, char* buffer, std::size_t bufferSize);
    static void GetSysLogName(char* buffer, std::size_t bufferSize);
    static ORVNXObject* GetDisplayPart();
    static ORVNXObject* GetWorkPart();
    static int GetDisplayPartTag();
    static int GetWorkPartTag();
    static int MultiCADIsEnabled();
    static void EnableRedo(bool enable);
    static void EnableDynamicUpdate(bool enable);
    static int IsLoadedPart(const char* path);
    static int IsLoadedPart(const std::string& path);
    static void* GetLoadedPart(const std::string& path);
    static void CloseAll();

    static void CheckLoadConflicts();
    static void DumpLoadedParts(int indent);
    static void DumpOODParts(int indent);
    static void DumpOODObjects(int partTag, int indent);
    static void Dump(int unused, int withPartLines, int indent);
    static void AddToleratedErrorMessage(const char* message, const char* reason);
    static void RemoveToleratedErrorMessage(const char* message);
    int IsToleratedErrorMessage(const std::string& message, std::string& reason);

private:
    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        // The Multi-CAD answer, asked once: -1 not asked yet.
        int multiCADAnswer = -1;
    };
    static Statics& State();
    static std::string GetSessionVar(const char* name);
    void AddToleratedErrorMessageInt(const std::string& message, const std::string& reason);
    void RemoveToleratedErrorMessageInt(const std::string& message);

    void* m_session;
    std::map<std::string, std::string>* m_toleratedMessages;
};
