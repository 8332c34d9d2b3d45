// Area directory: VEXODIR.BBS, one line per area, a folder name, blanks and the area name.
#ifndef MSGBASE_AREA_DIRECTORY_H_
#define MSGBASE_AREA_DIRECTORY_H_

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"  // AreaDirectoryPath
#include "platform/text_file.h"

namespace msgbase {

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
// The packer's split: the folder is everything before the first blank, the name the rest,
// trimmed; a line without a blank is all folder and names no area.
AreaLine SplitAreaLinePacker(std::string_view line);

// One area of the directory: its folder under MESSAGE, the name shown and matched, and
// the reader's last-read mark (0: no message read yet; the distributor keeps none).
struct Area {
  std::string folder;
  std::string name;
  float mark = 0;
};

// How a program reads the directory: the most lines it takes (it reads no further) and
// how it splits each one.
struct AreaRules {
  int max_areas;
  AreaLine (*split)(std::string_view line);
};
inline constexpr AreaRules kReaderAreas = {500, SplitAreaLineReader};
inline constexpr AreaRules kDistributorAreas = {201, SplitAreaLineDistributor};
// The packer sends the mail of every line, however many there are.
inline constexpr AreaRules kPackerAreas = {std::numeric_limits<int>::max(), SplitAreaLinePacker};

// The areas of the open directory file, area 1 first: one per line, split by the rules,
// up to their limit. The caller opens and closes the file.
std::vector<Area> ReadAreas(platform::TextChannel& file, const AreaRules& rules);
// The same lines one at a time, each with its text as read, for a caller that keeps none.
void ReadAreas(platform::TextChannel& file, const AreaRules& rules,
               const std::function<void(std::string_view line, AreaLine area)>& visit);

}  // namespace msgbase

#endif  // MSGBASE_AREA_DIRECTORY_H_
