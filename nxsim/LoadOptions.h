#pragma once
// How components are found and loaded. Shares its state with the UF assembly
// load options record (UF_ASSEM_ask_assem_options).

#include <vector>

#include "nxsim/NXString.h"

namespace NXOpen
{

class LoadOptions
{
public:
    enum LoadMethod
    {
        LoadMethodFromDirectory = 0,
        LoadMethodAsSaved = 1,
        LoadMethodSearchDirectories = 2
    };
    enum Parent
    {
        ParentImmediate = 0,
        ParentAll = 1
    };

    void SetComponentLoadMethod(LoadMethod method);
    LoadMethod ComponentLoadMethod() const;
    void SetInterpartData(bool load, Parent parent);
    void SetSearchDirectories(const std::vector<NXString>& directories, const std::vector<bool>& searchSubDirs);
    void GetSearchDirectories(std::vector<NXString>& directories, std::vector<bool>& searchSubDirs) const;

private:
    friend class PartCollection;
    LoadOptions() = default;
};

} // namespace NXOpen
