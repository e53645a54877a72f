# Generates base/strings/OrvOptIds.h from the option table: the id of every
# option, its name and kind, one typed accessor per option, and for each
# enumeration option an enum of its values (namespace OrvOptEnum) with the
# values' texts. Runs at configure time; a change of the table configures
# again, and the header is rewritten only when its text changes.

# The identifier of an enumeration value: every character a name cannot hold
# becomes "_", runs of "_" shrink to one, and none is left at either end
# ("STEP-AP214" -> STEP_AP214, "Not specified" -> Not_specified). Case is
# kept, so "Yes" and "yes" stay two values.
function(orv_option_enum_name value out)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" id "${value}")
  string(REGEX REPLACE "__+" "_" id "${id}")
  string(REGEX REPLACE "^_|_$" "" id "${id}")
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

# The enum of one enumeration option and the texts of its values, from the
# parenthesised value list of its row (descriptions hold parentheses too). "Unlisted" ends every enum: the value
# of a text that is none of the listed ones, equal to none of them.
function(orv_option_enum table name row enumOut)
  if(NOT row MATCHES "0x[0-9A-Fa-f]+ *, *\\(([^)]*)\\) *, *\"([^\"]*)\"")
    message(FATAL_ERROR "${table}: no value list and default in the row of ${name}")
  endif()
  set(list "${CMAKE_MATCH_1}")
  set(default "${CMAKE_MATCH_2}")
  string(REGEX MATCHALL "\"[^\"]*\"" quoted "${list}")
  string(REGEX REPLACE "\"[^\"]*\"" "" rest "${list}")
  if(NOT rest MATCHES "^[ ,]*$" OR NOT quoted)
    message(FATAL_ERROR "${table}: the values of ${name} are not a list of texts: ${list}")
  endif()
  set(ids "")
  set(texts "")
  set(defaultListed FALSE)
  foreach(q IN LISTS quoted)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" value "${q}")
    orv_option_enum_name("${value}" id)
    if(id STREQUAL "" OR id MATCHES "^[0-9]")
      message(FATAL_ERROR "${table}: the value \"${value}\" of ${name} gives no name")
    endif()
    if(id IN_LIST ids OR id STREQUAL "Unlisted")
      message(FATAL_ERROR "${table}: the value \"${value}\" of ${name} gives the name ${id} twice")
    endif()
    if(value STREQUAL default)
      set(defaultListed TRUE)
    endif()
    list(APPEND ids ${id})
    string(APPEND texts "    \"${value}\",\n")
  endforeach()
  if(NOT defaultListed)
    message(FATAL_ERROR "${table}: the default \"${default}\" of ${name} is none of its values")
  endif()
  list(LENGTH ids count)
  if(count GREATER 255)
    message(FATAL_ERROR "${table}: ${name} has more values than its enum holds")
  endif()
  set(enum "enum class ${name} : uint8_t\n{\n")
  foreach(id IN LISTS ids)
    string(APPEND enum "    ${id},\n")
  endforeach()
  string(APPEND enum "    Unlisted,\n};\n\ninline constexpr const char* k${name}Texts[] = {\n${texts}};\n\n")
  set(${enumOut} "${enum}" PARENT_SCOPE)
endfunction()

function(orv_generate_option_ids table out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} rows REGEX "^ORV_OPTION_[A-Z]+ *\\(")
  set(ids "")
  set(names "")
  set(kinds "")
  set(accessors "")
  set(enums "")
  set(enumValues "")
  set(seen "")
  set(count 0)
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^ORV_OPTION_([A-Z]+) *\\( *\"([A-Za-z_][A-Za-z0-9_]*)\"")
      message(FATAL_ERROR "${table}: a row without a plain option name: ${row}")
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(name IN_LIST seen)
      message(FATAL_ERROR "${table}: the option ${name} has two rows")
    endif()
    list(APPEND seen ${name})
    if(kind STREQUAL "B")
      set(type "bool")
      set(read "Bool(OrvOptId::${name})")
    elseif(kind STREQUAL "I")
      set(type "int")
      set(read "Int(OrvOptId::${name})")
    elseif(kind STREQUAL "R")
      set(type "double")
      set(read "Real(OrvOptId::${name})")
    elseif(kind MATCHES "^(S|MS)$")
      set(type "std::string")
      set(read "Text(OrvOptId::${name})")
    elseif(kind STREQUAL "E")
      orv_option_enum(${table} ${name} "${row}" enum)
      string(APPEND enums "${enum}")
      string(APPEND enumValues "    {OrvOptEnum::k${name}Texts, std::size(OrvOptEnum::k${name}Texts)},\n")
      set(type "OrvOptEnum::${name}")
      set(read "static_cast<OrvOptEnum::${name}>(EnumIndex(OrvOptId::${name}))")
    else()
      message(FATAL_ERROR "${table}: unknown kind ORV_OPTION_${kind} of ${name}")
    endif()
    string(APPEND ids "    ${name},\n")
    string(APPEND names "    \"${name}\",\n")
    string(APPEND kinds "    OrvOptKind::${kind},\n")
    if(NOT kind STREQUAL "E")
      string(APPEND enumValues "    {nullptr, 0},\n")
    endif()
    string(APPEND accessors "    static ${type} ${name}() { return ${read}; } \\\n")
    math(EXPR count "${count} + 1")
  endforeach()
  set(text "// Generated from the option table (base/strings/OrvOptionTable.def) by
// cmake/OrvOptionIds.cmake: edit the table, not this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

// Every option of the option table, in the order of its rows.
enum class OrvOptId : uint16_t
{
${ids}};

inline constexpr size_t kOrvOptCount = ${count};

// The table an option comes from: text, multi-text, whole number, real,
// switch, enumeration.
enum class OrvOptKind : uint8_t
{
    S,
    MS,
    I,
    R,
    B,
    E,
};

inline constexpr const char* kOrvOptNames[kOrvOptCount] = {
${names}};

inline constexpr OrvOptKind kOrvOptKinds[kOrvOptCount] = {
${kinds}};

// The option's name as the command line and option files spell it.
constexpr const char* OrvOptName(OrvOptId id)
{
    return kOrvOptNames[static_cast<size_t>(id)];
}

constexpr OrvOptKind OrvOptKindOf(OrvOptId id)
{
    return kOrvOptKinds[static_cast<size_t>(id)];
}

// The values of each enumeration option, one name per allowed text in the
// order of its row; the accessor of an enumeration option gives its enum.
namespace OrvOptEnum
{
${enums}} // namespace OrvOptEnum

// The texts of an enumeration option's values, by the index of its enum; no
// texts for the other kinds.
struct OrvOptEnumValues
{
    const char* const* texts;
    size_t count;
};

inline constexpr OrvOptEnumValues kOrvOptEnumValues[kOrvOptCount] = {
${enumValues}};

// One static accessor per option, with the option's type: the text of a
// text option, the enum of an enumeration option, the number of a
// whole-number or real option, the state of a switch. Expanded in the body
// of OrvOpt.
#define ORV_OPT_TYPED_ACCESSORS \\
${accessors}    static_assert(true)
")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
