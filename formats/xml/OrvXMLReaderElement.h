#pragma once

#include <map>
#include <string>

// One open element while a reader parses: its name (with the namespace part)
// and the character data gathered while it was the innermost open element.
struct OrvXMLReaderElement
{
    std::string mName;
    std::string mCharData;
    // Free for a reader's own use with the element; the readers here leave
    // both maps empty.
    std::map<std::string, std::string> mAttributes;
    std::map<std::string, std::string> mUserData;
};
