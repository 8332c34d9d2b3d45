// The reader's area table at start-up: the marks file first, then the area directory.
#include "msgbase/area_directory.h"
#include "platform/text_file.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

void LoadAreaTable(ReaderState& state) {
  const std::vector<float> marks = ReadMarks(state.root);
  platform::TextChannel file;
  OpenNamed(file, msgbase::AreaDirectoryPath(state.root));
  state.areas = msgbase::ReadAreas(file, msgbase::kReaderAreas);
  file.Close();
  // Mark k belongs to area k; a mark the marks file lacks is 0.
  for (std::size_t k = 0; k < state.areas.size() && k < marks.size(); ++k) {
    state.areas[k].mark = marks[k];
  }
  if (state.areas.empty() && !marks.empty()) state.no_area.mark = marks.front();
}

}  // namespace reader
