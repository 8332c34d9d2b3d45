// The reader's message count of the current area.
#include "msgbase/message_count.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

// Brings the current area into 1..AreaCount, recounts its folder and lowers its mark to the new
// count.
void CountCurrentArea(ReaderState& state) {
  const float areas = static_cast<float>(AreaCount(state));
  // The upper bound goes first: with no areas, area 5 becomes 0 here and then 1 below.
  if (state.current_area > areas) state.current_area = areas;
  if (state.current_area < 1) state.current_area = 1;
  SetFileSlot(msgbase::kListingFile);  // what the prompt names when the listing is missing
  state.message_count = msgbase::CountListing(state.root, CurrentFolder(state));
  // A mark of 50 in an area now counted at 42 becomes 42.
  if (Mark(state) > state.message_count) Mark(state) = state.message_count;
}

// Tries count + 1 first and reads the folder again only when that file exists. The recount is left
// in the caller's count, without the new message: a recount of 9 gives the path of message 10.
std::string NextMessagePath(ReaderState& state, const std::string& folder, float& count) {
  std::string path = msgbase::MessagePath(state.root, folder, count + 1);
  if (!platform::FileExists(path)) return path;
  SetFileSlot(msgbase::kListingFile);
  count = msgbase::CountListing(state.root, folder);
  path = msgbase::MessagePath(state.root, folder, count + 1);
  // Still taken after a recount: raise an error rather than return an existing message's path.
  if (platform::FileExists(path)) platform::RaiseError(platform::kFileAlreadyExists);
  return path;
}

bool RunWithLock(ReaderState& state, std::string_view link, std::string_view program,
                 std::string_view what_stays) {
  const std::string path = msgbase::RootPath(state.root, program);
  if (!platform::ProgramFound(path)) {
    platform::ConsoleWriteLine("");
    platform::ConsoleWriteLine(std::string(link) + " was not found in " + state.root + " (as " +
                               std::string(link) + " or " + std::string(program) +
                               "): " + std::string(what_stays));
    platform::ConsoleWriteLine("Press any key to continue");
    platform::WaitKey();
    return false;
  }
  // The lock is shared with children only while the command runs.
  state.lock.ShareWithChildren();
  platform::RunCommand(platform::CommandWord(path));
  state.lock.StopSharing();
  return true;
}

}  // namespace reader
