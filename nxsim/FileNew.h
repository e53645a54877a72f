#pragma once
// Builder of a new part from a template part file.

#include <string>

#include "nxsim/NXString.h"

namespace NXOpen
{

class NXObject;
class PartCollection;

class FileNew
{
public:
    void SetTemplateFileName(const NXString& name);
    void SetApplication(int application);
    void SetUnits(int units);
    void SetNewFileName(const NXString& name);
    void SetMasterFileName(const NXString& name);
    void SetUseBlankTemplate(bool blank);
    // Creates the part in session (not yet on disk) and returns it.
    NXObject* Commit();
    void Destroy();

private:
    friend class PartCollection;
    explicit FileNew(PartCollection* parts);
    PartCollection* m_parts;
    std::string m_template;
    std::string m_newFileName;
    int m_units = 1;
    bool m_blank = false;
};

} // namespace NXOpen
