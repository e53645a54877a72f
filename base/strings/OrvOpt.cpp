#include "base/strings/OrvOpt.h"

#include <array>
#include <cstdlib>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"

namespace
{
// Options are read for nearly every log line and element of a run, and
// change rarely: a read is kept until the option generation moves. It is
// kept only while the option entry of the hooks is a plain function (the
// program's reader) or empty (the table defaults); an entry filled with a
// closure, as tests do, is asked every time.
using TextReader = std::string (*)(const std::string&);

template <typename Value> struct KeptRead
{
    unsigned generation = 0; // 0: not read
    TextReader reader = nullptr;
    Value value{};
};

struct KeptReads
{
    std::array<KeptRead<std::string>, kOrvOptCount> texts;
    std::array<KeptRead<bool>, kOrvOptCount> bools;
    std::array<KeptRead<uint8_t>, kOrvOptCount> enums;
};

KeptReads& Kept()
{
    static KeptReads kept;
    return kept;
}

// Whether reads may be kept, and by which reader they are made.
bool KeepableReader(TextReader& reader)
{
    const auto& entry = OrvHooks::Installed().optionText;
    if (!entry)
    {
        reader = nullptr;
        return true;
    }
    const TextReader* plain = entry.target<TextReader>();
    if (plain == nullptr)
        return false;
    reader = *plain;
    return true;
}

// The option's value, read again only when the kept one is stale. The
// generation is taken before the read: a read that moves it is repeated.
template <typename Value, typename Read> const Value& KeptOr(KeptRead<Value>& kept, TextReader reader, Read read)
{
    const unsigned generation = OrvOptionGeneration::Current();
    if (kept.generation != generation || kept.reader != reader)
    {
        kept.value = read();
        kept.generation = generation;
        kept.reader = reader;
    }
    return kept.value;
}
} // namespace

std::string OrvOpt::Text(OrvOptId id)
{
    TextReader reader = nullptr;
    if (!KeepableReader(reader))
        return OrvHooks::OptionText(Name(id));
    return KeptOr(Kept().texts[static_cast<size_t>(id)], reader, [id] { return OrvHooks::OptionText(Name(id)); });
}

bool OrvOpt::Bool(OrvOptId id)
{
    TextReader reader = nullptr;
    if (!KeepableReader(reader))
        return OrvHooks::OptionBool(Name(id));
    return KeptOr(Kept().bools[static_cast<size_t>(id)], reader, [id] { return OrvHooks::OptionBool(Name(id)); });
}

uint8_t OrvOpt::EnumIndex(OrvOptId id)
{
    const auto indexOf = [id]
    {
        const OrvOptEnumValues& values = kOrvOptEnumValues[static_cast<size_t>(id)];
        const std::string text = OrvHooks::OptionText(Name(id));
        size_t index = 0;
        while (index < values.count && text != values.texts[index])
            ++index;
        return static_cast<uint8_t>(index);
    };
    TextReader reader = nullptr;
    if (!KeepableReader(reader))
        return indexOf();
    return KeptOr(Kept().enums[static_cast<size_t>(id)], reader, indexOf);
}

int OrvOpt::Int(OrvOptId id, int fallback)
{
    return OrvHooks::OptionInt(Name(id), fallback);
}

double OrvOpt::Real(OrvOptId id)
{
    // A decimal comma counts as a point, as on the command line.
    std::string text = Text(id);
    for (char& c : text)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : value;
}

bool OrvOpt::IsSet(OrvOptId id)
{
    return OrvHooks::OptionIsSet(Name(id));
}

bool OrvOpt::Set(OrvOptId id, const std::string& value)
{
    return OrvHooks::SetOption(Name(id), value);
}

std::string OrvOpt::DefaultText(OrvOptId id)
{
    return OrvHooks::DefaultOptionText(Name(id));
}
