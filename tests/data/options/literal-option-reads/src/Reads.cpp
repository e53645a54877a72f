// A fixture of the option-read check: only the reads by a literal name count.
#include "base/strings/OrvOpt.h"
#include "options/OrvOptionValue.h"

bool Reads(const std::string& name)
{
    const bool typed = OrvOpt::QuorelQlnExport() && OrvOpt::IsSet(OrvOptId::InFile);
    const std::string byVariable = OrvOptionValue::Text(name);
    const std::string byLiteral = OrvOptionValue::Text("InFile");
    return typed && OrvHooks::OptionBool("QuorelQlnExport") && byVariable == byLiteral;
}
