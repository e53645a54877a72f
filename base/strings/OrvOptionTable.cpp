/*
 * Builds the six option tables from one list of rows. OrvOptionTable.def is read once for each
 * table, with that table's row macro defined just before the include, so the macro a row is
 * written with decides which array it lands in. Each count is taken straight after its array,
 * because the header declares the arrays without a bound and other code cannot work out their
 * length.
 */
#include "base/strings/OrvOptionTable.h"

// The comparisons with 0 turn any non-zero flag into true; a plain 2 would be refused as a bool
// inside the braces.
#define ORV_OPTION_HEAD(name, shortName, description, optional, quiet, mask)                                           \
    {                                                                                                                  \
        name, shortName, description, (optional) != 0, (quiet) != 0, mask                                              \
    }
// Strips the parentheses that keep a row's value list one macro argument: ("A", "B") becomes "A",
// "B". Unfilled slots of validValues stay empty.
#define ORV_UNPAREN(...) __VA_ARGS__

const OrvOptionRecordS OrvOptionTable::S[] = {
#define ORV_OPTION_S(n, s, d, o, q, m, def, g, p) {ORV_OPTION_HEAD(n, s, d, o, q, m), def, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::SCount = sizeof(S) / sizeof(S[0]);

const OrvOptionRecordI OrvOptionTable::I[] = {
#define ORV_OPTION_I(n, s, d, o, q, m, def, g, p) {ORV_OPTION_HEAD(n, s, d, o, q, m), def, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::ICount = sizeof(I) / sizeof(I[0]);

const OrvOptionRecordR OrvOptionTable::R[] = {
#define ORV_OPTION_R(n, s, d, o, q, m, def, g, p) {ORV_OPTION_HEAD(n, s, d, o, q, m), def, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::RCount = sizeof(R) / sizeof(R[0]);

const OrvOptionRecordE OrvOptionTable::E[] = {
#define ORV_OPTION_E(n, s, d, o, q, m, values, def, g, p)                                                              \
    {ORV_OPTION_HEAD(n, s, d, o, q, m), {ORV_UNPAREN values}, def, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::ECount = sizeof(E) / sizeof(E[0]);

const OrvOptionRecordB OrvOptionTable::B[] = {
#define ORV_OPTION_B(n, s, d, o, q, m, def, t, f, g, p) {ORV_OPTION_HEAD(n, s, d, o, q, m), def, t, f, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::BCount = sizeof(B) / sizeof(B[0]);

const OrvOptionRecordS OrvOptionTable::MS[] = {
#define ORV_OPTION_MS(n, s, d, o, q, m, def, g, p) {ORV_OPTION_HEAD(n, s, d, o, q, m), def, g, p},
#include "base/strings/OrvOptionTable.def"
};
const size_t OrvOptionTable::MSCount = sizeof(MS) / sizeof(MS[0]);
