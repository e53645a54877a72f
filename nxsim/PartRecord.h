#pragma once
// The content of one part file as plain data (see nxsim/FORMAT.md).

#include <string>
#include <utility>
#include <vector>

namespace nxsim {

// Current format version; files of a higher version load as "newer".
constexpr int kPartFormatVersion = 1;

struct AttributeRecord {
  std::string title;
  int type = 5;  // NX attribute type code: 2 Boolean, 3 Integer, 4 Real, 5 String, 6 Time, 7 Reference
  bool locked = false;
  std::string category;  // empty: none
  std::string value;     // canonical text of the value
};

struct HistoryRecord {
  std::string program;
  std::string user;
  std::string machine;
  int version = 0;
  long long gmtime = 0;
};

struct ComponentRecord {
  std::string id;
  std::string name;
  std::string file;  // referenced file as saved (relative or absolute)
  std::string referenceSet;
  bool suppressed = false;
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double translation[3] = {0, 0, 0};
  std::vector<std::string> extraFields;  // fields of a newer format, kept on save
  std::vector<AttributeRecord> instanceAttributes;    // "cattr" records
  std::vector<AttributeRecord> occurrenceAttributes;  // "oattr" records (occurrence in this part)
};

struct PartRecord {
  int version = kPartFormatVersion;
  std::string uid;
  std::string units = "MM";
  bool piece = false;
  bool family = false;
  std::string jtSource;  // empty: not a JT wrapper
  bool outOfDate = false;
  std::vector<std::pair<std::string, std::string>> extraHeader;  // unknown header fields, kept
  std::vector<HistoryRecord> history;                            // newest first
  std::vector<AttributeRecord> attributes;
  std::vector<std::string> referenceSets;
  std::vector<ComponentRecord> components;
  std::vector<std::string> unknownLines;  // records this version does not know, kept verbatim
};

}  // namespace nxsim
