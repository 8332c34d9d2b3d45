// Commands D and K: the current message deleted and the later ones renumbered down, or the
// whole area emptied, each after a yes/no question.
#include <string>

#include "msgbase/message_count.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// Writes the question with its verb in bright yellow, waits for a key and echoes it on its
// own line. True when the key was Y. Keys typed before the question answer nothing.
bool AskSure(const std::string& verb, const std::string& rest) {
  platform::DropTypedAhead();
  platform::ConsoleWrite(std::string(kGreen) + "Are you sure you want to ");
  platform::ConsoleWrite(std::string(kYellow) + verb);
  platform::ConsoleWrite(std::string(kGreen) + rest);
  const std::string key = platform::WaitKey();
  platform::ConsoleWriteLine(key);
  return platform::Upper(key) == "Y";
}

}  // namespace

void DeleteMessage(ReaderState& state) {
  if (state.message_count == 0 || Mark(state) == 0) return;
  if (!AskSure("delete", " this message?")) return;

  // Each file names itself in the slot, so a file that is missing is the one the
  // file-not-found prompt shows; going on, the next step runs.
  const msgbase::FolderChange change = BeforeFolderChange(state, msgbase::FolderChange::kDeleted);
  const std::string message = msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
  SetFileSlot(message);
  platform::DeleteFile(message);
  // Rising order: every rename moves a file into the number the step before freed.
  for (float i = Mark(state); i <= state.message_count - 1; ++i) {
    const std::string later = msgbase::MessagePath(state.root, CurrentFolder(state), i + 1);
    SetFileSlot(later);
    platform::RenameFile(later, msgbase::MessagePath(state.root, CurrentFolder(state), i));
  }
  // The area's new numbering lasts once its folder is synced; before that a power failure
  // leaves the area as it was.
  platform::SyncFolder(msgbase::AreaFolderPath(state.root, CurrentFolder(state)));
  Mark(state) -= 1;
  state.message_count -= 1;
  FollowInPersonalIndex(state, change);
}

void KillAll(ReaderState& state) {
  // Asked whatever the count: an empty folder answers Y with the file-not-found prompt, and
  // going on still empties the area.
  if (!AskSure("kill all", " message in the area?")) return;
  const msgbase::FolderChange change = BeforeFolderChange(state, msgbase::FolderChange::kEmptied);
  const std::string every_file =
      msgbase::AreaFolderPath(state.root, CurrentFolder(state)) + "\\*.*";
  SetFileSlot(every_file);
  platform::DeleteMatching(every_file);
  platform::SyncFolder(msgbase::AreaFolderPath(state.root, CurrentFolder(state)));
  Mark(state) = 0;
  state.message_count = 0;
  FollowInPersonalIndex(state, change);
}

}  // namespace reader
