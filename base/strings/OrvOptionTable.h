#pragma once

#include <cstddef>
#include <cstdint>

// Records of the six option tables (the rows live in OrvOptionTable.def).
// The fixed text widths make the compiler refuse a text that does not fit.
struct OrvOptionRecordHead
{
    char name[64];
    char shortName[10];
    char description[64];
    bool optional;
    bool quiet;
    uint32_t mask;
};

struct OrvOptionRecordS
{
    OrvOptionRecordHead head;
    char defaultValue[512];
    int32_t group;
    int32_t position;
};

struct OrvOptionRecordI
{
    OrvOptionRecordHead head;
    int32_t defaultValue;
    int32_t group;
    int32_t position;
};

struct OrvOptionRecordR
{
    OrvOptionRecordHead head;
    double defaultValue;
    int32_t group;
    int32_t position;
};

struct OrvOptionRecordB
{
    OrvOptionRecordHead head;
    bool defaultValue;
    char trueText[64];
    char falseText[64];
    int32_t group;
    int32_t position;
};

struct OrvOptionRecordE
{
    OrvOptionRecordHead head;
    char validValues[20][64];
    char defaultValue[64];
    int32_t group;
    int32_t position;
};

// The tables and their record counts.
struct OrvOptionTable
{
    static const OrvOptionRecordS S[];
    static const size_t SCount;
    static const OrvOptionRecordI I[];
    static const size_t ICount;
    static const OrvOptionRecordR R[];
    static const size_t RCount;
    static const OrvOptionRecordE E[];
    static const size_t ECount;
    static const OrvOptionRecordB B[];
    static const size_t BCount;
    static const OrvOptionRecordS MS[];
    static const size_t MSCount;
};
