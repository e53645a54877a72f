/*
 * Turns the static option tables into option objects and puts them into the list given to the
 * constructor. LoadAll runs one loader per table; each loader leaves out a table without options,
 * builds one object per record and passes it to Insert, which hands it over to the list.
 * OrvOptionListImpl runs this from its own constructor, so the options exist before any word or
 * variable is read.
 */
#include "options/OrvOptionListData.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <string>

#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionMS.h"
#include "options/OrvOptionR.h"
#include "options/OrvOptionS.h"
#include "base/system/OrvSystemTools.h"

namespace
{
// The system's temporary folder (TMPDIR, else /tmp) without a trailing delimiter.
std::string SystemTempDir()
{
    std::string dir = OrvSystemTools::GetEnvVar("TMPDIR");
    if (dir.empty())
        dir = "/tmp";
    // The size test keeps the root: "/" stays, while "/var/tmp//" becomes "/var/tmp".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Looks at the first record only; a record named "None" further down would be loaded as an option.
bool IsEmptyTable(const OrvOptionRecordHead& first)
{
    return std::strcmp(first.name, "None") == 0;
}

// Defaults that name a file in the temp folder follow the system temp folder.
std::string LocalDefault(const char* value)
{
    std::string text = value;
    static const std::string tmp = "/tmp/";
    // With TMPDIR=/scratch/, the default "/tmp/a.log" becomes "/scratch/a.log". The prefix
    // includes its slash, so "/tmp" alone and "/tmpdata/a.log" stay as they are, and so does an
    // empty default.
    if (text.compare(0, tmp.size(), tmp) == 0)
        return SystemTempDir() + "/" + text.substr(tmp.size());
    return text;
}

template <typename Option> void Insert(OrvOptionListItf* list, std::unique_ptr<Option> option)
{
    // The name is copied first because release() empties the pointer. From InsertOption on the
    // list owns the object; OrvOptionListImpl deletes it in its destructor. That list keeps one
    // pointer per name, so a name must be unique across all the tables.
    std::string name = option->GetName();
    list->InsertOption(name, option.release());
}

} // namespace

// The list is borrowed, not owned, and must outlive this object.
OrvOptionListData::OrvOptionListData(OrvOptionListItf* optionList) : mpOptionList(optionList)
{
    assert(mpOptionList != nullptr && "pOptList != NULL");
}

void OrvOptionListData::LoadAll()
{
    LoadS(OrvOptionTable::S, OrvOptionTable::SCount);
    LoadI(OrvOptionTable::I, OrvOptionTable::ICount);
    LoadR(OrvOptionTable::R, OrvOptionTable::RCount);
    LoadE(OrvOptionTable::E, OrvOptionTable::ECount);
    LoadB(OrvOptionTable::B, OrvOptionTable::BCount);
    LoadMS(OrvOptionTable::MS, OrvOptionTable::MSCount);
}

void OrvOptionListData::LoadS(const OrvOptionRecordS* records, size_t count)
{
    // The count is tested first, since a table without records has no records[0] to look at.
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordS& r = records[i];
        // The default goes through LocalDefault here, so the option starts with the folder that
        // TMPDIR names at load time; a later change of the variable does not reach it.
        Insert(mpOptionList, std::make_unique<OrvOptionS>(r.head.name, r.head.shortName, r.head.description,
                                                          r.head.optional, r.head.quiet, r.head.mask,
                                                          LocalDefault(r.defaultValue), r.group, r.position));
    }
}

void OrvOptionListData::LoadI(const OrvOptionRecordI* records, size_t count)
{
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordI& r = records[i];
        Insert(mpOptionList,
               std::make_unique<OrvOptionI>(r.head.name, r.head.shortName, r.head.description, r.head.optional,
                                            r.head.quiet, r.head.mask, r.defaultValue, r.group, r.position));
    }
}

void OrvOptionListData::LoadR(const OrvOptionRecordR* records, size_t count)
{
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordR& r = records[i];
        Insert(mpOptionList,
               std::make_unique<OrvOptionR>(r.head.name, r.head.shortName, r.head.description, r.head.optional,
                                            r.head.quiet, r.head.mask, r.defaultValue, r.group, r.position));
    }
}

void OrvOptionListData::LoadE(const OrvOptionRecordE* records, size_t count)
{
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordE& r = records[i];
        auto option = std::make_unique<OrvOptionE>(r.head.name, r.head.shortName, r.head.description, r.head.optional,
                                                   r.head.quiet, r.head.mask, r.defaultValue, r.group, r.position);
        for (const auto& value : r.validValues)
        {
            // An empty text ends the words of a record that fills only some of its slots. A record
            // that fills them all needs no end mark, as the loop then stops by itself.
            if (value[0] == '\0')
                break;
            option->AddValidValue(value);
        }
        // Handed over last: the option is complete with its valid words when the list gets it, and
        // the local pointer is null afterwards.
        Insert(mpOptionList, std::move(option));
    }
}

void OrvOptionListData::LoadB(const OrvOptionRecordB* records, size_t count)
{
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordB& r = records[i];
        // The texts for true and false come from the record, so two bool options can use different
        // words.
        Insert(mpOptionList, std::make_unique<OrvOptionB>(r.head.name, r.head.shortName, r.head.description,
                                                          r.head.optional, r.head.quiet, r.head.mask, r.defaultValue,
                                                          r.trueText, r.falseText, r.group, r.position));
    }
}

// Shares the record type of the string table but builds OrvOptionMS objects. The default is passed
// on unchanged: one that begins with "/tmp/" is not moved to the system's temp folder, unlike in
// LoadS.
void OrvOptionListData::LoadMS(const OrvOptionRecordS* records, size_t count)
{
    if (count == 0 || IsEmptyTable(records[0].head))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const OrvOptionRecordS& r = records[i];
        Insert(mpOptionList,
               std::make_unique<OrvOptionMS>(r.head.name, r.head.shortName, r.head.description, r.head.optional,
                                             r.head.quiet, r.head.mask, r.defaultValue, r.group, r.position));
    }
}
