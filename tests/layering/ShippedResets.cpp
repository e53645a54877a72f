// A program holding resets under the names they had in the program, beside
// one the program still calls: the symbol check must name the first ones and
// leave the last alone.
struct OrvQuorel
{
    static void Reset();
    static void ResetOutputSettings();
};
struct OrvQLNFile
{
    static void Reset();
};
struct OrvXPDMImport
{
    static void ResetForTests();
};

void OrvQuorel::Reset() {}
void OrvQuorel::ResetOutputSettings() {}
void OrvQLNFile::Reset() {}
void OrvXPDMImport::ResetForTests() {}

int main()
{
    OrvQuorel::Reset();
    OrvQuorel::ResetOutputSettings();
    OrvQLNFile::Reset();
    OrvXPDMImport::ResetForTests();
    return 0;
}
