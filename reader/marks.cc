// The last-read marks, LASTMARK.BBS: line k holds the mark of area k.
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
  OpenNamed(file, root + "\\LASTMARK.BBS");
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
  platform::InstallErrorHandler([](int code) { throw MarksNotWritten{code}; });
  try {
    platform::TextChannel file;
    OpenNamed(file, state.root + "\\LASTMARK.BBS", Opening::kReplacing,
              ScratchPath(state, kMarksScratch));
    for (const msgbase::Area& area : state.areas) {
      file.WriteLine(msgbase::NumberText(area.mark) + " ");
    }
    file.Close();
  } catch (const MarksNotWritten& failure) {
    platform::InstallErrorHandler(ReaderErrorHandler);
    if (failure.code != platform::kDiskFull) platform::RaiseError(failure.code);
    const std::string scratch = ScratchPath(state, kMarksScratch);
    if (platform::FileExists(scratch)) platform::DeleteFile(scratch);
    platform::ConsoleWriteLine("");
    platform::ConsoleWriteLine(
        "The disk is full: the marks of this run could not be written, "
        "LASTMARK.BBS keeps the ones it had");
    return false;
  }
  platform::InstallErrorHandler(ReaderErrorHandler);
  return true;
}

}  // namespace reader
