// A board's conference commands and what its last packet said of how it takes them, in
// root + "\QWKCMD\". <board>.CMD holds the conferences the user asked, offline, to add or
// to drop: the reader writes it, the packer sends each waiting command once in the
// board's REP and, once the REP is committed, removes a sent ADD and turns a sent DROP into
// DROPPED, which the area list shows until a later packet brings messages of the
// conference again (the distributor then removes it). One line a conference:
//
//   ADD <conference>       DROP <conference>       DROPPED <conference>
//
// <board>.PKT holds the facts of the board's last packet, in the "KEY = value" lines of a
// packet's DOOR.ID, which the same reader takes: whether the packet had TOREADER.EXT (then
// the board takes TODOOR.EXT lines in a REP), the CONTROLNAME a control message goes to
// and the CONTROLTYPE lines (ADD, DROP, ...), and each conference CONTROL.DAT listed.
// Both files are read as untrusted input: a line not of the form is passed over.
#ifndef MSGBASE_QWK_COMMANDS_H_
#define MSGBASE_QWK_COMMANDS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

enum class QwkCommandKind { kAdd, kDrop, kDropped };
struct QwkCommand {
  QwkCommandKind kind = QwkCommandKind::kAdd;
  std::uint16_t conference = 0;
  bool operator==(const QwkCommand&) const = default;
};

// root + "\QWKCMD\" + board + ".CMD", and + ".PKT".
std::string QwkCommandsPath(std::string_view root, std::string_view board);
std::string QwkPacketFactsPath(std::string_view root, std::string_view board);

// The commands from their lines: one per conference, a later line in place of an earlier
// one, in the order of the conferences' first lines.
std::vector<QwkCommand> ParseQwkCommands(const std::vector<std::string>& lines);
std::vector<std::string> QwkCommandLines(const std::vector<QwkCommand>& commands);
// The board's commands; none when the file is not there.
std::vector<QwkCommand> LoadQwkCommands(std::string_view root, std::string_view board);
// Writes the commands whole beside the file, synced, and renames them over it (the folder
// is made when missing); no commands remove the file.
void SaveQwkCommands(std::string_view root, std::string_view board,
                     const std::vector<QwkCommand>& commands);
// The command in place of its conference's earlier one (at the end when it had none), and
// the conference's command removed.
void SetQwkCommand(std::vector<QwkCommand>& commands, const QwkCommand& command);
void ClearQwkCommand(std::vector<QwkCommand>& commands, std::uint16_t conference);

struct QwkPacketFacts {
  bool to_reader = false;    // the packet had TOREADER.EXT
  std::string control_name;  // CONTROLNAME: at most 25 printable characters
  bool control_add = false;  // CONTROLTYPE = ADD
  bool control_drop = false;
  std::vector<std::uint16_t> conferences;  // CONFERENCE lines: CONTROL.DAT's list
  bool operator==(const QwkPacketFacts&) const = default;
};

// Takes the lines of a DOOR.ID (or a .PKT) into the facts: keys case-blind, blanks around
// the "=" and the value dropped, other keys ignored.
void ReadQwkDoorId(const std::vector<std::string>& lines, QwkPacketFacts& facts);
std::vector<std::string> QwkPacketFactsLines(const QwkPacketFacts& facts);
// The facts of the board's last packet; all false and empty when none was kept.
QwkPacketFacts LoadQwkPacketFacts(std::string_view root, std::string_view board);
// Written as SaveQwkCommands writes.
void SaveQwkPacketFacts(std::string_view root, std::string_view board, const QwkPacketFacts& facts);

}  // namespace msgbase

#endif  // MSGBASE_QWK_COMMANDS_H_
