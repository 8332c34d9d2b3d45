// Area directory: reading VEXODIR.BBS and splitting its lines.
#include "msgbase/area_directory.h"

#include <string>
#include <utility>

#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace msgbase {

AreaLine SplitAreaLineReader(std::string_view line) {
  // Positions count from 1: in "GEN General chat" the blank is at 4, so the name starts at 5 and
  // the folder takes 3 characters.
  const int blank = platform::Instr(line, " ");
  AreaLine area;
  area.name = platform::Trim(platform::Mid(line, blank + 1));
  area.folder = platform::Left(line, blank - 1);  // no blank: a count of -1, error 5
  return area;
}

AreaLine SplitAreaLineDistributor(std::string_view line) {
  const std::string trimmed = platform::Trim(line);
  // A blank at the end is gone by now, so "GEN " gives 0 here and a count of -1 below.
  const int blank = platform::Instr(trimmed, " ");
  AreaLine area;
  area.folder = platform::Left(trimmed, blank - 1);
  area.name = platform::Trim(platform::Mid(trimmed, blank + 1));
  return area;
}

AreaLine SplitAreaLinePacker(std::string_view line) {
  const size_t blank = line.find(' ');
  AreaLine area;
  area.folder = std::string(line.substr(0, blank));
  // Without this test npos + 1 would wrap to 0 and the whole line would become the name too.
  if (blank != std::string_view::npos) area.name = platform::Trim(line.substr(blank + 1));
  return area;
}

std::vector<Area> ReadAreas(platform::TextChannel& file, const AreaRules& rules) {
  std::vector<Area> areas;
  ReadAreas(file, rules, [&areas](std::string_view, AreaLine area) {
    // The mark is not given and stays 0.
    areas.push_back({std::move(area.folder), std::move(area.name)});
  });
  return areas;
}

void ReadAreas(platform::TextChannel& file, const AreaRules& rules,
               const std::function<void(std::string_view line, AreaLine area)>& visit) {
  for (int read = 0; read < rules.max_areas && !file.AtEnd(); ++read) {
    const std::string line = file.ReadLine();
    // A line the rules cannot split (a blank one, which editors leave at the end) is told
    // with its number.
    const std::string place = std::string(file.Path()) + ", line " + std::to_string(read + 1);
    AreaLine area;
    {
      const platform::ScopedErrorPlace at(place);
      area = rules.split(line);
    }
    visit(line, std::move(area));
  }
}

}  // namespace msgbase
