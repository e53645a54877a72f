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

    // Forgets the start (tests only).
    static void ResetForTests();
};
