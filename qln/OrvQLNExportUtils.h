#pragma once

#include <ostream>
#include <string>
#include <unordered_map>

// What the QLN writers share: the fixed head and tail of a QLN file, the note
// that marks a file written from NX, the entity classes of nodes and links,
// the numbers of written objects and the revision/sequence split.
//
// The class choices of nodes and links: OrvQLNExportTypes (asm/).
class OrvQLNExportUtils
{
public:
    OrvQLNExportUtils() = delete;

    // The number of a key as decimal text: a new key gets the next number
    // after the QLN file's highest entity id (which it raises), a known key
    // its earlier number.
    static std::string GetIntQLNID(const std::string& key);

    // Revision and sequence of a text such as "1,2" or "12.5"; 0 when it
    // parses, 1 when not.
    static int SplitRevSeq(const std::string& text, std::string& revision, std::string& sequence, std::string& rest);
    static std::string GetRevFromRevSeq(const std::string& text);
    static std::string GetSeqFromRevSeq(const std::string& text);

    // The 18 lines of the head, the 3 of the tail, the note of a reverse run;
    // nothing for a null stream.
    static void WriteHeader(std::ostream* out, const std::string& documentName);
    static void WriteTrailer(std::ostream* out);
    static void WriteNoteEntity(std::ostream* out);
    static void WriteLine(std::ostream* out, const std::string& text);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        std::unordered_map<std::string, std::string> ids;
        // Decided at the first id asked for, kept until the ids are forgotten.
        int idDebug = -1;
    };

private:
    friend class OrvQLNTestState;
    static Statics& State();
};
