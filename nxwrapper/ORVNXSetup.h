#pragma once
// Start of NX's UF interface for the whole process.

class ORVNXSetup
{
public:
    ORVNXSetup();
    ~ORVNXSetup();
    ORVNXSetup& operator=(const ORVNXSetup& other);

    static int UFInitialize(int argc, char** argv);
    static int IsUFInitialized();
    static int TZrInitialize(int loadMode);
    static void GetTZrVersion(char*& version, char*& release);

private:
    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        int ufInitialized = 0;
    };
    static Statics& State();
};
