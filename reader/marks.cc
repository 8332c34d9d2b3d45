// The last-read marks, LASTMARK.BBS: line k holds the mark of area k.
#include "msgbase/number_text.h"
#include "platform/text_file.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

void ReadMarks(ReaderState& state) {
  platform::TextChannel file;
  OpenNamed(file, state.root + "\\LASTMARK.BBS");
  // The table has room for 500 areas; further lines are not read.
  int k = 0;
  while (k < msgbase::kReaderMaxAreas && !file.AtEnd()) {
    ++k;
    state.areas.mark[k] = msgbase::NumericValue(file.ReadLine());
  }
  file.Close();
}

void WriteMarks(ReaderState& state) {
  // Written beside the old file and renamed over it: an interrupted quit leaves the old
  // marks whole rather than half a file.
  platform::TextChannel file;
  OpenNamed(file, state.root + "\\LASTMARK.BBS", Opening::kReplacing);
  for (int k = 1; k <= state.areas.count; ++k) {
    file.WriteLine(msgbase::NumberText(state.areas.mark[k]) + " ");
  }
  file.Close();
}

}  // namespace reader
