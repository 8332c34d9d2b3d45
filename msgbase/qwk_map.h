// The conference map, root + "\QWKMAP.BBS": which area each conference of each QWK board
// files into, and the user's name as each board knows it (line 7 of its CONTROL.DAT),
// which the board's REP sends. The distributor appends a line for each board and
// conference it meets first; the user may edit the file to point a conference at another
// area. It is read as untrusted input: a line it cannot use is passed over and named.
//
//   ; a comment
//   BOARD <board id> <the user's name>
//   CONF <board id> <conference number> <area folder>
//   BULLETINS <board id> <area folder>
//
// The BULLETINS area takes the board's news, welcome and goodbye files and its bulletins,
// one message each; it is no conference, so nothing written there goes to the board. (A
// version before the keyword passes its line over with a line in the log, and files no
// bulletins.)
//
// Keywords and board ids are case-blind; a later line for the same board, or the same
// board and conference, counts in place of an earlier one.
#ifndef MSGBASE_QWK_MAP_H_
#define MSGBASE_QWK_MAP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"

namespace msgbase {

struct QwkBoardEntry {
  std::string id;  // upper case
  std::string user_name;
};
struct QwkConferenceEntry {
  std::string board;  // upper case
  std::uint16_t number = 0;
  std::string folder;
};
struct QwkBulletinsEntry {
  std::string board;  // upper case
  std::string folder;
};
struct QwkMap {
  std::vector<QwkBoardEntry> boards;
  std::vector<QwkBulletinsEntry> bulletins;
  std::vector<QwkConferenceEntry> conferences;
  std::vector<std::string> problems;  // "line n: what is wrong", one per line passed over
};

// A conference number from 0 to 65535 in decimal digits alone; false, leaving `number`
// alone, for any other text.
bool ParseQwkConferenceNumber(std::string_view text, std::uint16_t& number);

// root + "\QWKMAP.BBS".
std::string QwkMapPath(std::string_view root);

// True for a folder name that names a folder of MESSAGE and nothing outside it: 1 to 8
// characters, none of them a blank, a control, "\", "/", ":" or "."
bool IsPlainFolderName(std::string_view folder);

// The map from its lines.
QwkMap ParseQwkMap(const std::vector<std::string>& lines);
// The map of the base; an empty one when the file is not there.
QwkMap LoadQwkMap(std::string_view root);

std::string QwkBoardLine(const QwkBoardEntry& board);
std::string QwkConferenceLine(const QwkConferenceEntry& conference);
std::string QwkBulletinsLine(const QwkBulletinsEntry& bulletins);
// Appends lines to the map, on disk when it returns (the file is made when missing).
void AppendQwkMap(std::string_view root, const std::vector<std::string>& lines);

// The entries that count for a board, and for a conference of it; nullptr for none.
const QwkBoardEntry* FindQwkBoard(const QwkMap& map, std::string_view board);
const QwkBulletinsEntry* FindQwkBulletins(const QwkMap& map, std::string_view board);
const QwkConferenceEntry* FindQwkConference(const QwkMap& map, std::string_view board,
                                            std::uint16_t number);
// The conference that files into the area folder (case-blind), the last one listed;
// nullptr when no conference does: the area belongs to no board.
const QwkConferenceEntry* FindQwkFolder(const QwkMap& map, std::string_view folder);
// The board whose bulletins file into the area folder (case-blind); nullptr when none does.
const QwkBulletinsEntry* FindQwkBulletinsFolder(const QwkMap& map, std::string_view folder);

}  // namespace msgbase

#endif  // MSGBASE_QWK_MAP_H_
