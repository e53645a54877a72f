#pragma once

#include <cstdint>
#include <string>

#include "base/strings/OrvOptIds.h"

// The program's options by id, each read with its type: OrvOpt::InFile()
// is a text, OrvOpt::StopAt() a number, OrvOpt::AllowDuplLinks() a switch,
// OrvOpt::QuorelJTInstantiation() an enum of OrvOptEnum.
// Every read goes through the option entries of OrvHooks, so an option is
// the installed list's value, and an option nobody set (or a run without
// option list, as in the tests of a layer) has its option-table default;
// that is decided in one place, OrvHooks::OptionText.
class OrvOpt
{
public:
    static const char* Name(OrvOptId id) { return OrvOptName(id); }
    static OrvOptKind Kind(OrvOptId id) { return OrvOptKindOf(id); }

    // The value as text: the chosen value of an enumeration, "1" or "0" for
    // a switch, the number of a whole-number option, else the text.
    static std::string Text(OrvOptId id);
    // The index of an enumeration option's value in its enum: the value its
    // text spells exactly, else the enum's Unlisted. The option list holds
    // an enumeration option in the spelling of its row whatever case it was
    // given in, so only a text from elsewhere (a test's option entry) can be
    // unlisted; like a comparison of texts, it then equals no value.
    static uint8_t EnumIndex(OrvOptId id);
    // A switch's state; any other option is true for "1", "Yes", "true", "On".
    static bool Bool(OrvOptId id);
    // A whole-number option's value; the fallback for a text that is no number.
    static int Int(OrvOptId id, int fallback = 0);
    // A real option's value; 0 for a text that is no number.
    static double Real(OrvOptId id);
    static bool IsSet(OrvOptId id);
    // False when there is no option list or it refuses the value.
    static bool Set(OrvOptId id, const std::string& value);
    // The option-table default in the spelling of Text.
    static std::string DefaultText(OrvOptId id);

    ORV_OPT_TYPED_ACCESSORS;
};
