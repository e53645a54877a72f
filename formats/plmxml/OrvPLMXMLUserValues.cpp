/*
 * Keeps one record's user values in a vector sorted by title, with no title twice. Lookup and
 * insertion share one binary search, so every insertion must keep that order.
 */
#include "formats/plmxml/OrvPLMXMLUserValues.h"

#include <algorithm>
#include <cstddef>

std::vector<OrvPLMXMLUserValues::Entry>::const_iterator OrvPLMXMLUserValues::LowerBound(std::string_view title) const
{
    return std::lower_bound(mEntries.begin(), mEntries.end(), title,
                            [](const Entry& entry, std::string_view key) { return entry.mTitle < key; });
}

const OrvPLMXMLUserValues::Entry* OrvPLMXMLUserValues::Find(std::string_view title) const
{
    const auto found = LowerBound(title);
    return found != mEntries.end() && found->mTitle == title ? &*found : nullptr;
}

// The reference points into an entry or at a shared empty text, so a later Set can invalidate it.
const std::string& OrvPLMXMLUserValues::Value(std::string_view title) const
{
    static const std::string kNone;
    const Entry* entry = Find(title);
    return entry == nullptr ? kNone : entry->mValue;
}

bool OrvPLMXMLUserValues::Set(std::string title, std::string value, int type, std::string category,
                              std::string* replaced)
{
    // Held as an index because the reserve below would invalidate an iterator. With titles A and
    // C, B gives 1 and goes in before C.
    const size_t at = static_cast<size_t>(LowerBound(title) - mEntries.begin());
    if (at < mEntries.size() && mEntries[at].mTitle == title)
    {
        Entry& entry = mEntries[at];
        // Compared before the moves below change the old value; a new type or category alone still
        // returns false.
        const bool other = entry.mValue != value;
        if (other && replaced != nullptr)
            *replaced = std::move(entry.mValue);
        entry.mValue = std::move(value);
        entry.mType = type;
        entry.mCategory = std::move(category);
        return other;
    }
    // Most records hold a few values: room for them at the first.
    if (mEntries.empty())
        mEntries.reserve(4);
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(at),
                    Entry{std::move(title), std::move(value), type, std::move(category)});
    return false;
}
