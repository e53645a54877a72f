#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the PLMXML reader keeps of a Part, ProductRevisionView, CompoundRep
// or ProductRevision element.
struct OrvPLMXMLPartRecord
{
    std::string mId;
    std::string mName;
    std::string mType;
    std::string mLocation;
    std::string mFormat;
    std::string mRepresentationId;
    std::string mRevisionRef;
    std::vector<std::string> mInstanceRefs;
    std::map<std::string, std::string, std::less<>> mUserValues;
    std::map<std::string, int, std::less<>> mUserValueTypes;
    std::map<std::string, std::string, std::less<>> mUserValueCategories;
};
