// X in the area list: the offline commands for a board's conferences. On an area that files
// a board's conference, D asks the board to drop it (or takes back a drop not sent yet) and
// A asks it to add a conference its last packet listed, by number; the packer sends them in
// the board's next REP. A dropped conference's area and messages stay.
#include <set>
#include <string>
#include <vector>

#include "msgbase/qwk_commands.h"
#include "msgbase/qwk_map.h"
#include "platform/console.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/list_view.h"

namespace reader {
namespace {

// Works on the caller's command list: the typed number has to parse and be among the conferences
// in the board's packet facts before the list is changed and saved. Each early return leaves both
// the list and the saved commands as they were.
void AddConference(ReaderState& state, const std::string& board,
                   std::vector<msgbase::QwkCommand>& commands) {
  const msgbase::QwkPacketFacts facts = msgbase::LoadQwkPacketFacts(state.root, board);
  platform::Locate(25, 1);
  platform::SetEchoColour(15, 0);
  // Blanks the 79 columns that ConferenceCommand's key line was fitted to, so that its tail
  // doesn't show behind the prompt.
  platform::ScreenPut(std::string(79, ' '));
  platform::Locate(25, 1);
  const std::string typed = platform::Trim(
      platform::LineInput(platform::AfterEnter::kStay, "Conference of " + board + " to add: "));
  std::uint16_t number = 0;
  if (!msgbase::ParseQwkConferenceNumber(typed, number)) return;
  if (std::find(facts.conferences.begin(), facts.conferences.end(), number) ==
      facts.conferences.end()) {
    Notice("The last packet of " + board + " lists no conference " + typed + ".");
    return;
  }
  msgbase::SetQwkCommand(commands, {msgbase::QwkCommandKind::kAdd, number});
  msgbase::SaveQwkCommands(state.root, board, commands);
  Notice("Conference " + typed + " of " + board + " is asked for with the next reply packet.");
}

// What D does depends on the command already held for this conference: kDropped gives a notice and
// changes nothing, kDrop is removed, and no command or a kAdd leads to a new kDrop. Pressing D
// twice from no command therefore ends with no drop waiting.
void DropConference(ReaderState& state, const msgbase::QwkConferenceEntry& conference,
                    std::vector<msgbase::QwkCommand>& commands) {
  const std::string number = std::to_string(conference.number);
  const auto had = std::find_if(commands.begin(), commands.end(), [&](const auto& command) {
    return command.conference == conference.number;
  });
  if (had != commands.end() && had->kind == msgbase::QwkCommandKind::kDropped) {
    Notice("Conference " + number + " is dropped; A asks for it again.");
    return;
  }
  if (had != commands.end() && had->kind == msgbase::QwkCommandKind::kDrop) {
    msgbase::ClearQwkCommand(commands, conference.number);
    msgbase::SaveQwkCommands(state.root, conference.board, commands);
    Notice("Conference " + number + " stays: its drop is taken back.");
    return;
  }
  // Reached only with no command or a kAdd for this conference, as both drop kinds have returned
  // above.
  msgbase::SetQwkCommand(commands, {msgbase::QwkCommandKind::kDrop, conference.number});
  msgbase::SaveQwkCommands(state.root, conference.board, commands);
  Notice("Conference " + number + " of " + conference.board +
         " is dropped with the next reply packet.");
}

}  // namespace

// Counts a drop still waiting (kDrop) as well as one done (kDropped). The names are in upper case,
// so a caller has to look a folder up in upper case too.
std::set<std::string> DroppedFolders(const ReaderState& state) {
  std::set<std::string> folders;
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  // A set, so a board with several entries in the map has its commands loaded once.
  std::set<std::string> boards;
  for (const msgbase::QwkBoardEntry& board : map.boards) boards.insert(board.id);
  for (const std::string& board : boards) {
    for (const msgbase::QwkCommand& command : msgbase::LoadQwkCommands(state.root, board)) {
      if (command.kind == msgbase::QwkCommandKind::kAdd) continue;
      const msgbase::QwkConferenceEntry* conference =
          msgbase::FindQwkConference(map, board, command.conference);
      // A command whose conference has no entry in the map adds no folder.
      if (conference != nullptr) folders.insert(platform::Upper(conference->folder));
    }
  }
  return folders;
}

void ConferenceCommand(ReaderState& state, int area) {
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  const msgbase::QwkConferenceEntry* conference =
      msgbase::FindQwkFolder(map, AreaNumbered(state, area).folder);
  if (conference == nullptr) {
    Notice("This area files no conference of a board.");
    return;
  }
  const msgbase::QwkConferenceEntry here = *conference;
  PutAt(25, 1,
        Fitted(here.board + " conference " + std::to_string(here.number) +
                   ":  D: drop it (again: keep it)   A: add a conference   Esc: back",
               79),
        15, 0);
  const std::string key = platform::Upper(platform::WaitKey());
  // D and A both change this list and save it whole, so it has to hold all of the board's
  // commands, not just this conference's. Any other key saves nothing.
  std::vector<msgbase::QwkCommand> commands = msgbase::LoadQwkCommands(state.root, here.board);
  if (key == "D") DropConference(state, here, commands);
  if (key == "A") AddConference(state, here.board, commands);
}

}  // namespace reader
