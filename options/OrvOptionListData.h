#pragma once

#include <cstddef>

#include "base/strings/OrvOptionTable.h"

class OrvOptionListItf;

// Fills an option list from the option tables; lives only while the list is built.
class OrvOptionListData
{
public:
    explicit OrvOptionListData(OrvOptionListItf* optionList);

    // All six tables: string, integer, real, enumeration, bool, multi-string.
    void LoadAll();

    // One table each; a table whose first record is named "None" holds no options.
    void LoadS(const OrvOptionRecordS* records, size_t count);
    void LoadI(const OrvOptionRecordI* records, size_t count);
    void LoadR(const OrvOptionRecordR* records, size_t count);
    void LoadE(const OrvOptionRecordE* records, size_t count);
    void LoadB(const OrvOptionRecordB* records, size_t count);
    void LoadMS(const OrvOptionRecordS* records, size_t count);

private:
    OrvOptionListItf* mpOptionList;
};
