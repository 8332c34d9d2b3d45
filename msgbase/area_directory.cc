// Area directory: reading VEXODIR.BBS and splitting its lines.
#include "msgbase/area_directory.h"

#include "platform/text_file.h"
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

void LoadAreasReader(const std::string& root, AreaTable& table) {
  platform::TextChannel file;
  file.OpenInput(root + "\\VEXODIR.BBS");
  table.count = 0;
  while (table.count < kReaderMaxAreas && !file.AtEnd()) {
    const std::string line = file.ReadLine();
    const int k = ++table.count;
    AreaLine area = SplitAreaLineReader(line);
    table.folder[k] = std::move(area.folder);
    table.name[k] = std::move(area.name);
  }
  file.Close();
}

}  // namespace msgbase
