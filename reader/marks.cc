// The last-read marks, LASTMARK.BBS: line k holds the mark of area k.
#include "msgbase/base_names.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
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

namespace {

// A write of the marks that failed for want of room.
struct MarksNotWritten {
  int code;
};

}  // namespace

bool WriteMarks(ReaderState& state) {
  // Written beside the old file and renamed over it: an interrupted quit leaves the old
  // marks whole rather than half a file. A full disk leaves them too, and the screen says
  // so: reading needed no room, and the run ends as it would have.
  int failed = 0;
  {
    platform::ScopedErrorHandler handler([](int code) { throw MarksNotWritten{code}; });
    try {
      platform::TextChannel file;
      OpenNamed(file, msgbase::RootPath(state.root, msgbase::kMarksFile), Opening::kReplacing,
                ScratchPath(state, msgbase::kMarksScratch));
      for (const msgbase::Area& area : state.areas) {
        file.WriteLine(msgbase::NumberText(area.mark) + " ");
      }
      file.Close();
    } catch (const MarksNotWritten& failure) {
      failed = failure.code;
    }
  }
  if (failed == 0) return true;
  if (failed != platform::kDiskFull) {
    platform::RaiseError(failed);  // as any other failed write
    return true;
  }
  const std::string scratch = ScratchPath(state, msgbase::kMarksScratch);
  if (platform::FileExists(scratch)) platform::DeleteFile(scratch);
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine(std::string("The disk is full: the marks of this run could not be ") +
                             "written, " + msgbase::kMarksFile + " keeps the ones it had");
  return false;
}

}  // namespace reader
