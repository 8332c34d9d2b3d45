// The areas that file a QWK board's conferences: there the board's spelling of the user's
// name (line 7 of its CONTROL.DAT, kept in the conference map), in any case, is the user's
// own name too; and a reply written there keeps, in the area's side file, the board's
// number of the message it answers, which the board's REP sends. Its messages may hold
// Ctrl-A codes, and those its side file marks so are UTF-8.
#include <string>
#include <string_view>

#include "msgbase/message_file.h"
#include "msgbase/personal_index.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_side.h"
#include "platform/text_ops.h"
#include "reader/commands.h"

namespace reader {

std::string BoardUserName(const ReaderState& state) {
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  const msgbase::QwkConferenceEntry* conference = msgbase::FindQwkFolder(map, CurrentFolder(state));
  if (conference == nullptr) return "";
  const msgbase::QwkBoardEntry* board = msgbase::FindQwkBoard(map, conference->board);
  return board == nullptr ? "" : board->user_name;
}

bool IsOwnName(const ReaderState& state, std::string_view board_name, std::string_view name) {
  return msgbase::IsUsersName(state.user_name, board_name, name);
}

std::string OwnNameFor(const ReaderState& state, std::string_view board_name,
                       std::string_view from_line) {
  const std::string author = msgbase::FieldOf(from_line);
  return IsOwnName(state, board_name, author) && !author.empty() ? author : state.user_name;
}

bool IsBoardFolder(const ReaderState& state, std::string_view folder) {
  return msgbase::FindQwkFolder(msgbase::LoadQwkMap(state.root), folder) != nullptr;
}

MessageText TextOfMessage(const ReaderState& state, std::string_view folder,
                          std::string_view message_dos_path) {
  MessageText text;
  text.board = IsBoardFolder(state, folder);
  if (!text.board) return text;
  msgbase::QwkSideEntry entry;
  const std::string key = msgbase::QwkSideKeyOfFile(message_dos_path);
  text.utf8 = !key.empty() && msgbase::FindQwkSide(state.root, folder, key, entry) && entry.utf8;
  return text;
}

void RecordUtf8Message(const ReaderState& state, std::string_view folder, const std::string& path) {
  const std::string key = msgbase::QwkSideKeyOfFile(path);
  if (key.empty()) return;
  msgbase::QwkSideEntry entry;
  entry.utf8 = true;
  msgbase::AppendQwkSide(state.root, folder, {msgbase::QwkSideLine(key, entry)});
}

void RecordBoardReply(const ReaderState& state, const std::string (&answered)[6],
                      const std::string& reply_path, bool utf8) {
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  if (msgbase::FindQwkFolder(map, CurrentFolder(state)) == nullptr) return;
  // The number line of a message from a packet holds the board's number of it, as in
  // "<label> 123 . 12-24-26 10:30(Mailed)".
  const std::string& number_line = answered[1];
  const size_t colon = number_line.find(':');
  long number = 0;
  for (size_t k = colon == std::string::npos ? number_line.size() : colon + 1;
       k < number_line.size() && number_line[k] != '.'; ++k) {
    if (number_line[k] >= '0' && number_line[k] <= '9') {
      number = number * 10 + (number_line[k] - '0');
      if (number > 99999999) return;  // no number a board's field holds
    } else if (number_line[k] != ' ') {
      return;
    }
  }
  if (number == 0) return;
  msgbase::QwkSideEntry entry;
  msgbase::QwkSideEntry answered_entry;
  // A reply to a private message stays private.
  if (msgbase::FindQwkSide(state.root, CurrentFolder(state),
                           msgbase::QwkSideKey(answered[1], answered[2], answered[3], answered[4]),
                           answered_entry)) {
    entry.is_private = answered_entry.is_private;
  }
  entry.reply_to = number;
  entry.utf8 = utf8;
  const std::string key = msgbase::QwkSideKeyOfFile(reply_path);
  if (key.empty()) return;
  msgbase::AppendQwkSide(state.root, CurrentFolder(state), {msgbase::QwkSideLine(key, entry)});
}

}  // namespace reader
