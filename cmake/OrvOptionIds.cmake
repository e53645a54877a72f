# Generates base/strings/OrvOptIds.h from the option table: the id of every
# option, its name and kind, and one typed accessor per option. Runs at
# configure time; a change of the table configures again, and the header is
# rewritten only when its text changes.
function(orv_generate_option_ids table out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} rows REGEX "^ORV_OPTION_[A-Z]+ *\\(")
  set(ids "")
  set(names "")
  set(kinds "")
  set(accessors "")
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
    elseif(kind MATCHES "^(S|MS|E)$")
      set(type "std::string")
      set(read "Text(OrvOptId::${name})")
    else()
      message(FATAL_ERROR "${table}: unknown kind ORV_OPTION_${kind} of ${name}")
    endif()
    string(APPEND ids "    ${name},\n")
    string(APPEND names "    \"${name}\",\n")
    string(APPEND kinds "    OrvOptKind::${kind},\n")
    string(APPEND accessors "    static ${type} ${name}() { return ${read}; } \\\n")
    math(EXPR count "${count} + 1")
  endforeach()
  set(text "// Generated from the option table (base/strings/OrvOptionTable.def) by
// cmake/OrvOptionIds.cmake: edit the table, not this file.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One static accessor per option, with the option's type: the text of a
// text or enumeration option, the number of a whole-number or real option,
// the state of a switch. Expanded in the body of OrvOpt.
#define ORV_OPT_TYPED_ACCESSORS \\
${accessors}    static_assert(true)
")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
