#pragma once

#include <string>
#include <vector>

class OrvError;

// The numbered messages of the older reporting path: each has a severity,
// the process status it raises and a printf-style format.
class OrvMessageCatalogue
{
public:
    typedef void (*ErrorHook)(int, const std::string&);

    static OrvMessageCatalogue* GetInstance();
    ~OrvMessageCatalogue();

    // Report(n, a1, ..., a5): the arguments up to the first null, at most five.
    template <typename... Args> static void Report(int number, const Args&... args)
    {
        std::vector<const char*> texts;
        (texts.push_back(AsText(args)), ...);
        GetInstance()->ReportTexts(number, texts);
    }
    void ReportTexts(int number, const std::vector<const char*>& arguments);
    static void InternalError(const std::string& text, const std::string& place);
    static void PrintBanner(const std::string& label, const std::string& text);

    void SetErrorHook(ErrorHook hook) { mErrorHook = hook; }
    void CallErrorHook(const std::string& text);

    // Formats a catalogue entry's format with the texts: "%s" takes the next
    // text, "%d" its number, "%%" is a percent sign.
    static std::string Format(const std::string& format, const std::vector<const char*>& arguments);

    const OrvError* GetEntry(int number) const;
    static constexpr int Count = 64;

private:
    OrvMessageCatalogue();
    OrvMessageCatalogue(const OrvMessageCatalogue&) = delete;
    OrvMessageCatalogue& operator=(const OrvMessageCatalogue&) = delete;

    static const char* AsText(const char* text) { return text; }
    static const char* AsText(const std::string& text) { return text.c_str(); }
    static const char* AsText(std::nullptr_t) { return nullptr; }

    ErrorHook mErrorHook = nullptr;
    OrvError** mEntries = nullptr;
    unsigned long long mCount = 0;
};
