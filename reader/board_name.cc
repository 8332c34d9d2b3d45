// The areas that file a QWK board's conferences: there the board's spelling of the user's
// name (line 7 of its CONTROL.DAT, kept in the conference map), in any case, is the user's
// own name too; a reply written there keeps, in the area's side file, the board's number
// of the message it answers and whether it is private, which the board's REP sends; and
// the lists and the read mark the messages the side file keeps as private. Its messages
// may hold Ctrl-A codes, and those its side file marks so are UTF-8.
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

bool IsBulletinFolder(const ReaderState& state, std::string_view folder) {
  return msgbase::FindQwkBulletinsFolder(msgbase::LoadQwkMap(state.root), folder) != nullptr;
}

bool SideMarksUtf8(const ReaderState& state, std::string_view folder,
                   std::string_view message_dos_path) {
  msgbase::QwkSideEntry entry;
  const std::string key = msgbase::QwkSideKeyOfFile(message_dos_path);
  return !key.empty() && msgbase::FindQwkSide(state.root, folder, key, entry) && entry.utf8;
}

MessageText TextOfMessage(const ReaderState& state, std::string_view folder,
                          std::string_view message_dos_path) {
  MessageText text;
  text.board = IsBoardFolder(state, folder);
  if (!text.board) return text;
  text.utf8 = SideMarksUtf8(state, folder, message_dos_path);
  return text;
}

namespace {

// The board's number of a message from a packet, which its number line holds, as in
// "<label> 123 . 12-24-26 10:30(Mailed)"; 0 for a line that holds no such number.
long BoardNumberOf(const std::string& number_line) {
  const size_t colon = number_line.find(':');
  long number = 0;
  for (size_t k = colon == std::string::npos ? number_line.size() : colon + 1;
       k < number_line.size() && number_line[k] != '.'; ++k) {
    if (number_line[k] >= '0' && number_line[k] <= '9') {
      number = number * 10 + (number_line[k] - '0');
      if (number > 99999999) return 0;  // no number a board's field holds
    } else if (number_line[k] != ' ') {
      return 0;
    }
  }
  return number;
}

}  // namespace

BoardReply BoardReplyOf(const ReaderState& state, const std::string (&answered)[6]) {
  BoardReply reply;
  reply.board = IsBoardFolder(state, CurrentFolder(state));
  if (!reply.board) return reply;
  msgbase::QwkSideEntry answered_entry;
  // A reply to a private message stays private.
  if (msgbase::FindQwkSide(state.root, CurrentFolder(state),
                           msgbase::QwkSideKey(answered[1], answered[2], answered[3], answered[4]),
                           answered_entry)) {
    reply.entry.is_private = answered_entry.is_private;
  }
  reply.entry.reply_to = BoardNumberOf(answered[1]);
  return reply;
}

PrivateMarks LoadPrivateMarks(const ReaderState& state, std::string_view folder) {
  PrivateMarks marks;
  marks.board = IsBoardFolder(state, folder);
  if (!marks.board) return marks;
  msgbase::ReadQwkSide(state.root, folder,
                       [&marks](const std::string& key, const msgbase::QwkSideEntry& entry) {
                         // A later line for a key counts in place of an earlier one.
                         if (entry.is_private) {
                           marks.keys.insert(key);
                         } else {
                           marks.keys.erase(key);
                         }
                       });
  return marks;
}

std::string PrivateColumn(const PrivateMarks& marks, std::string_view key) {
  if (!marks.board) return "";
  return marks.keys.count(std::string(key)) != 0 ? kPrivateMark : "   ";
}

std::string PrivateNote(const ReaderState& state, const std::string& folder,
                        std::string_view side_key) {
  if (side_key.empty() || !IsBoardFolder(state, folder)) return "";
  msgbase::QwkSideEntry entry;
  if (!msgbase::FindQwkSide(state.root, folder, side_key, entry) || !entry.is_private) return "";
  return platform::Concat("  ", kPrivateMark);
}

const PrivateMarks& PrivateMarksCache::Of(const std::string& folder) {
  auto found = folders_.find(folder);
  if (found == folders_.end())
    found = folders_.emplace(folder, LoadPrivateMarks(state_, folder)).first;
  return found->second;
}

}  // namespace reader
