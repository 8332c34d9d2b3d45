// Area directory: VEXODIR.BBS, one line per area, a folder name, blanks and the area name.
#ifndef MSGBASE_AREA_DIRECTORY_H_
#define MSGBASE_AREA_DIRECTORY_H_

#include <string>
#include <string_view>

namespace msgbase {

inline constexpr int kReaderMaxAreas = 500;
inline constexpr int kDistributorMaxAreas = 201;

struct AreaLine {
  std::string folder;
  std::string name;
};

// The reader's split: the folder is everything before the first blank (untrimmed, so a
// line that begins with a blank has an empty folder); the name is the rest, trimmed.
// A line without a blank is error 5 and gives empty texts.
AreaLine SplitAreaLineReader(std::string_view line);
// The distributor's split: the line is trimmed first, then split at its first blank.
AreaLine SplitAreaLineDistributor(std::string_view line);

// The reader's area table: slots 1 to 500 (slot 0 unused); marks are filled before the
// directory is read.
struct AreaTable {
  std::string folder[kReaderMaxAreas + 1];
  std::string name[kReaderMaxAreas + 1];
  float mark[kReaderMaxAreas + 1] = {};
  int count = 0;  // number of areas
};

// Reads root + "\VEXODIR.BBS" into the reader's table, at most 500 lines (no further lines
// are read). The path goes through the current file name slot of the caller: the reader
// sets it first.
void LoadAreasReader(const std::string& root, AreaTable& table);

}  // namespace msgbase

#endif  // MSGBASE_AREA_DIRECTORY_H_
