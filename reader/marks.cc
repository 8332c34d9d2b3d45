// The last-read marks, LASTMARK.BBS: line k holds the mark of area k.
#include "msgbase/base_names.h"
#include "msgbase/number_text.h"
#include "platform/text_file.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

std::vector<float> ReadMarks(const std::string& root) {
  platform::TextChannel file;
  OpenNamed(file, msgbase::RootPath(root, msgbase::kMarksFile));
  // The reader holds no more areas than the directory's limit; further lines are not read.
  std::vector<float> marks;
  while (static_cast<int>(marks.size()) < msgbase::kReaderAreas.max_areas && !file.AtEnd()) {
    marks.push_back(msgbase::NumericValue(file.ReadLine()));
  }
  file.Close();
  return marks;
}

void WriteMarks(ReaderState& state) {
  // Written beside the old file and renamed over it: an interrupted quit leaves the old
  // marks whole rather than half a file.
  platform::TextChannel file;
  OpenNamed(file, msgbase::RootPath(state.root, msgbase::kMarksFile), Opening::kReplacing,
            ScratchPath(state, msgbase::kMarksScratch));
  for (const msgbase::Area& area : state.areas) {
    file.WriteLine(msgbase::NumberText(area.mark) + " ");
  }
  file.Close();
}

}  // namespace reader
