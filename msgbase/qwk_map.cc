// The conference map of the QWK boards.
#include "msgbase/qwk_map.h"

#include <charconv>

#include "msgbase/qwk_format.h"
#include "platform/disk.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

// The first word of the text (blank-separated) and the rest behind it, trimmed.
std::string TakeWord(std::string& rest) {
  // Leading blanks go first, or the search below would stop at position 0 and give an empty word.
  rest = platform::TrimLeft(rest);
  const std::size_t blank = rest.find(' ');
  std::string word = rest.substr(0, blank);
  // Without a blank, find gives npos, and npos + 1 wraps to 0, which would hand the whole text
  // back as the rest. With one, "CONF BLUEBBS 17 LOCAL" gives "CONF" and leaves "BLUEBBS 17 LOCAL"
  // for the next call.
  rest = blank == std::string::npos ? "" : platform::Trim(rest.substr(blank + 1));
  return word;
}

// Takes the line apart word by word and adds at most one entry. An empty result means the line was
// used or skipped; any other text is the reason it was refused. The checks come before each
// push_back, so a refused line leaves the map as it was.
std::string ParseLine(const std::string& line, QwkMap& map) {
  std::string rest = line;
  const std::string keyword = platform::Upper(TakeWord(rest));
  if (keyword.empty() || keyword.starts_with(";")) return "";
  const std::string board = platform::Upper(TakeWord(rest));
  if (keyword != "BOARD" && keyword != "CONF" && keyword != "BULLETINS") {
    return "no BOARD, CONF or BULLETINS line";
  }
  if (!IsQwkBoardId(board)) return "no board id of 1 to 8 letters and digits";
  if (keyword == "BULLETINS") {
    // The folder is all that follows the board id, so a second word leaves a blank inside it and
    // the line is refused.
    if (!IsPlainFolderName(rest)) return "no folder name of MESSAGE";
    map.bulletins.push_back({board, rest});
    return "";
  }
  if (keyword == "BOARD") {
    // A name an earlier version wrote as the board sent it comes without its control bytes.
    map.boards.push_back({board, PlainQwkText(rest)});
    return "";
  }
  QwkConferenceEntry conference{board, 0, ""};
  // TakeWord also removes the number from the rest, so this has to run before the folder is set
  // from it.
  if (!ParseQwkConferenceNumber(TakeWord(rest), conference.number)) {
    return "no conference number from 0 to 65535";
  }
  conference.folder = rest;
  if (!IsPlainFolderName(conference.folder)) return "no folder name of MESSAGE";
  map.conferences.push_back(conference);
  return "";
}

}  // namespace

bool ParseQwkConferenceNumber(std::string_view text, std::uint16_t& number) {
  // Wider than the 16-bit result, so that 65536 is seen as too large and not wrapped to 0.
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "17x" converts to 17 but ends
  // early and is refused. A sign or a leading blank fails too, while leading zeros pass.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return false;
  }
  number = static_cast<std::uint16_t>(value);
  return true;
}

std::string QwkMapPath(std::string_view root) { return std::string(root) + "\\" + kQwkMapFile; }

bool IsPlainFolderName(std::string_view folder) {
  if (folder.empty() || folder.size() > 8) return false;
  for (const char c : folder) {
    // Through a signed char, bytes from 128 up would be negative and count as controls.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127 || std::string_view("\\/:.").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

QwkMap ParseQwkMap(const std::vector<std::string>& lines) {
  QwkMap map;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Blank and comment lines still advance k, so a reported number is the line's place in the
    // file, counted from 1.
    const std::string why = ParseLine(lines[k], map);
    if (!why.empty()) map.problems.push_back("line " + std::to_string(k + 1) + ": " + why);
  }
  return map;
}

QwkMap LoadQwkMap(std::string_view root) {
  return ParseQwkMap(platform::ReadLinesOf(QwkMapPath(root)));
}

std::string QwkBoardLine(const QwkBoardEntry& board) {
  return "BOARD " + board.id + " " + board.user_name;
}

std::string QwkBulletinsLine(const QwkBulletinsEntry& bulletins) {
  return "BULLETINS " + bulletins.board + " " + bulletins.folder;
}

std::string QwkConferenceLine(const QwkConferenceEntry& conference) {
  return "CONF " + conference.board + " " + std::to_string(conference.number) + " " +
         conference.folder;
}

void AppendQwkMap(std::string_view root, const std::vector<std::string>& lines) {
  // With nothing to add the file is neither opened nor made.
  if (lines.empty()) return;
  platform::AppendFile file;
  file.Open(QwkMapPath(root));
  for (const std::string& line : lines) file.AppendLine(line, false);
  file.Sync();
  file.Close();
}

// Searches from the end, so the latest line for the board wins. The result points into the map's
// own vector: it is valid only while the map lives and that vector is unchanged.
const QwkBoardEntry* FindQwkBoard(const QwkMap& map, std::string_view board) {
  const std::string id = platform::Upper(board);
  for (auto it = map.boards.rbegin(); it != map.boards.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

const QwkBulletinsEntry* FindQwkBulletins(const QwkMap& map, std::string_view board) {
  const std::string id = platform::Upper(board);
  for (auto it = map.bulletins.rbegin(); it != map.bulletins.rend(); ++it) {
    if (it->board == id) return &*it;
  }
  return nullptr;
}

const QwkConferenceEntry* FindQwkConference(const QwkMap& map, std::string_view board,
                                            std::uint16_t number) {
  const std::string id = platform::Upper(board);
  for (auto it = map.conferences.rbegin(); it != map.conferences.rend(); ++it) {
    if (it->board == id && it->number == number) return &*it;
  }
  return nullptr;
}

// Folders are stored as typed, so both sides are raised to upper case here. An entry counts only
// if FindQwkConference gives back that same element: after "CONF BLUEBBS 17 BLUE017" and then
// "CONF BLUEBBS 17 LOCAL", a search for BLUE017 meets the first entry, sees that the second one
// counts, and goes on.
const QwkConferenceEntry* FindQwkFolder(const QwkMap& map, std::string_view folder) {
  const std::string wanted = platform::Upper(folder);
  for (auto it = map.conferences.rbegin(); it != map.conferences.rend(); ++it) {
    // A conference pointed elsewhere by a later line no longer files here.
    if (platform::Upper(it->folder) == wanted &&
        FindQwkConference(map, it->board, it->number) == &*it) {
      return &*it;
    }
  }
  return nullptr;
}

const QwkBulletinsEntry* FindQwkBulletinsFolder(const QwkMap& map, std::string_view folder) {
  const std::string wanted = platform::Upper(folder);
  for (auto it = map.bulletins.rbegin(); it != map.bulletins.rend(); ++it) {
    // A board's bulletins pointed elsewhere by a later line no longer file here.
    if (platform::Upper(it->folder) == wanted && FindQwkBulletins(map, it->board) == &*it) {
      return &*it;
    }
  }
  return nullptr;
}

}  // namespace msgbase
