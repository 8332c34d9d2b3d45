// A board's offline conference commands and its last packet's facts.
#include "msgbase/qwk_commands.h"

#include <algorithm>

#include "msgbase/base_names.h"
#include "msgbase/qwk_map.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

// Conference numbers are 16 bits wide, so 65536 of them are possible and 70000 leaves 4464 lines
// to spare. LinesOf stops there and leaves the rest of a longer file unread.
constexpr std::size_t kMostLines = 70000;  // one per conference and a few more
// ReadQwkDoorId refuses a longer name whole instead of cutting it.
constexpr std::size_t kControlNameWidth = 25;

// The one table for both directions: ParseQwkCommands goes from word to kind, QwkCommandLines from
// kind to word. A kind with no row here gives no line, so it would be lost at the next save.
constexpr struct {
  QwkCommandKind kind;
  const char* word;
} kKinds[] = {{QwkCommandKind::kAdd, "ADD"},
              {QwkCommandKind::kDrop, "DROP"},
              {QwkCommandKind::kDropped, "DROPPED"}};

std::string FolderPath(std::string_view root) {
  return std::string(root) + "\\" + kQwkCommandFolder;
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  if (!platform::FileExists(path)) return lines;
  platform::TextChannel in;
  in.OpenInput(path);
  while (!in.AtEnd() && lines.size() < kMostLines) lines.push_back(in.ReadLine());
  in.Close();
  return lines;
}

// The lines whole beside the file, synced, then renamed over it; no lines remove it.
void SaveLines(std::string_view root, const std::string& path,
               const std::vector<std::string>& lines) {
  // Only an empty command list comes this way, since QwkPacketFactsLines gives at least its
  // TOREADER line.
  if (lines.empty()) {
    if (platform::FileExists(path)) platform::DeleteFile(path);
    return;
  }
  if (!platform::FolderExists(FolderPath(root))) platform::MakeDirectory(FolderPath(root));
  // Only the extension is replaced, so a board's .CMD and .PKT share one scratch name, and their
  // saves must run one after the other.
  const std::string scratch =
      path.substr(0, path.rfind('.')) + std::string(kQwkCommandScratchExtension);
  // A save cut short can leave its scratch file behind; it goes first, so that WriteNewFile finds
  // the name free.
  if (platform::FileExists(scratch)) platform::DeleteFile(scratch);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform::WriteNewFile(scratch, bytes);
  // The bytes must be on disk before the rename, or a crash could leave the real name on a file
  // whose text was not yet written. The folder's sync after it then makes the rename itself last.
  platform::SyncFile(scratch);
  platform::ReplaceFile(scratch, path);
  platform::SyncFolder(FolderPath(root));
}

}  // namespace

// The upper-case name lets "bluebbs" and "BlueBBS" reach the same file.
std::string QwkCommandsPath(std::string_view root, std::string_view board) {
  return FolderPath(root) + "\\" + platform::Upper(board) + kQwkCommandExtension;
}

std::string QwkPacketFactsPath(std::string_view root, std::string_view board) {
  return FolderPath(root) + "\\" + platform::Upper(board) + kQwkPacketFactsExtension;
}

std::vector<QwkCommand> ParseQwkCommands(const std::vector<std::string>& lines) {
  std::vector<QwkCommand> commands;
  for (const std::string& line : lines) {
    const std::string text = platform::Trim(line);
    // The text is already trimmed, so a blank found here has a word before it and something after
    // it. A bare "DROP" has none and is passed over.
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) continue;
    const std::string word = platform::Upper(text.substr(0, blank));
    QwkCommand command;
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&word](const auto& k) { return word == k.word; });
    if (kind == std::end(kKinds) ||
        !ParseQwkConferenceNumber(platform::Trim(text.substr(blank + 1)), command.conference)) {
      continue;
    }
    command.kind = kind->kind;
    // Going through SetQwkCommand keeps one command per conference: "DROP 3", "ADD 12", "ADD 3"
    // give ADD 3, then ADD 12.
    SetQwkCommand(commands, command);
  }
  return commands;
}

std::vector<std::string> QwkCommandLines(const std::vector<QwkCommand>& commands) {
  std::vector<std::string> lines;
  for (const QwkCommand& command : commands) {
    for (const auto& kind : kKinds) {
      if (kind.kind == command.kind) {
        lines.push_back(std::string(kind.word) + " " + std::to_string(command.conference));
      }
    }
  }
  return lines;
}

std::vector<QwkCommand> LoadQwkCommands(std::string_view root, std::string_view board) {
  return ParseQwkCommands(LinesOf(QwkCommandsPath(root, board)));
}

void SaveQwkCommands(std::string_view root, std::string_view board,
                     const std::vector<QwkCommand>& commands) {
  SaveLines(root, QwkCommandsPath(root, board), QwkCommandLines(commands));
}

// Stopping at the first match is enough as long as the list holds a conference once, which holds
// for a list built through this function.
void SetQwkCommand(std::vector<QwkCommand>& commands, const QwkCommand& command) {
  for (QwkCommand& had : commands) {
    if (had.conference == command.conference) {
      had = command;
      return;
    }
  }
  commands.push_back(command);
}

void ClearQwkCommand(std::vector<QwkCommand>& commands, std::uint16_t conference) {
  std::erase_if(commands,
                [conference](const QwkCommand& had) { return had.conference == conference; });
}

// Adds to the facts it is given and resets none, so a caller wanting one file's facts passes fresh
// ones. A later TOREADER or acceptable CONTROLNAME replaces the earlier one, while types and
// conferences add up.
void ReadQwkDoorId(const std::vector<std::string>& lines, QwkPacketFacts& facts) {
  for (const std::string& line : lines) {
    // The first "=" splits the line, so a value may hold more of them: "CONTROLNAME = A=B" gives
    // A=B.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = platform::Upper(platform::Trim(line.substr(0, equals)));
    const std::string value = platform::Trim(line.substr(equals + 1));
    const std::string upper = platform::Upper(value);
    if (key == "TOREADER") {
      facts.to_reader = upper == "YES";
    } else if (key == "CONTROLNAME") {
      // A name of blanks and printable characters, as the To field of a message holds it.
      const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
      });
      // A refused name leaves an earlier one standing, but an empty value passes both checks and
      // clears it.
      if (printable && value.size() <= kControlNameWidth) facts.control_name = value;
    } else if (key == "CONTROLTYPE") {
      // Each type has a line of its own, so a line may turn a flag on but must not turn off what
      // an earlier one set.
      facts.control_add = facts.control_add || upper == "ADD";
      facts.control_drop = facts.control_drop || upper == "DROP";
    } else if (std::uint16_t number = 0;
               key == "CONFERENCE" && ParseQwkConferenceNumber(value, number)) {
      // A repeated number is kept once, at its first place.
      if (std::find(facts.conferences.begin(), facts.conferences.end(), number) ==
          facts.conferences.end()) {
        facts.conferences.push_back(number);
      }
    }
  }
}

// Writes the form ReadQwkDoorId takes, so that saved facts load back equal. What is false or empty
// gets no line, except TOREADER, which is written either way.
std::vector<std::string> QwkPacketFactsLines(const QwkPacketFacts& facts) {
  std::vector<std::string> lines = {std::string("TOREADER = ") + (facts.to_reader ? "YES" : "NO")};
  if (!facts.control_name.empty()) lines.push_back("CONTROLNAME = " + facts.control_name);
  if (facts.control_add) lines.push_back("CONTROLTYPE = ADD");
  if (facts.control_drop) lines.push_back("CONTROLTYPE = DROP");
  for (std::uint16_t number : facts.conferences) {
    lines.push_back("CONFERENCE = " + std::to_string(number));
  }
  return lines;
}

QwkPacketFacts LoadQwkPacketFacts(std::string_view root, std::string_view board) {
  QwkPacketFacts facts;
  ReadQwkDoorId(LinesOf(QwkPacketFactsPath(root, board)), facts);
  return facts;
}

void SaveQwkPacketFacts(std::string_view root, std::string_view board,
                        const QwkPacketFacts& facts) {
  SaveLines(root, QwkPacketFactsPath(root, board), QwkPacketFactsLines(facts));
}

}  // namespace msgbase
