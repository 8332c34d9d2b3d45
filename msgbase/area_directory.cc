// Area directory: reading VEXODIR.BBS and splitting its lines.
#include "msgbase/area_directory.h"

#include "platform/text_ops.h"

namespace msgbase {

AreaLine SplitAreaLineReader(std::string_view line) {
  const int blank = platform::Instr(line, " ");
  AreaLine area;
  area.name = platform::Trim(platform::Mid(line, blank + 1));
  area.folder = platform::Left(line, blank - 1);  // no blank: a count of -1, error 5
  return area;
}

AreaLine SplitAreaLineDistributor(std::string_view line) {
  const std::string trimmed = platform::Trim(line);
  const int blank = platform::Instr(trimmed, " ");
  AreaLine area;
  area.folder = platform::Left(trimmed, blank - 1);
  area.name = platform::Trim(platform::Mid(trimmed, blank + 1));
  return area;
}

std::string AreaDirectoryPath(std::string_view root) { return std::string(root) + "\\VEXODIR.BBS"; }

std::vector<Area> ReadAreas(platform::TextChannel& file, const AreaRules& rules) {
  std::vector<Area> areas;
  while (static_cast<int>(areas.size()) < rules.max_areas && !file.AtEnd()) {
    AreaLine line = rules.split(file.ReadLine());
    areas.push_back({std::move(line.folder), std::move(line.name)});
  }
  return areas;
}

}  // namespace msgbase
