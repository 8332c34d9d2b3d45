// The side files of the areas filed from QWK packets.
#include "msgbase/qwk_side.h"

#include <charconv>
#include <utility>

#include "msgbase/line_hash.h"
#include "platform/disk.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

// 64 bits of FNV-1a are plenty for the messages of one area, and need no crypto library in
// the reader, which writes a key for every reply in a board's area.
constexpr std::size_t kKeyLength = 16;
constexpr char kCtrlZ = 26;

// Only lower-case digits pass, and an empty text does too; ParseQwkSideLine hands over exactly 16
// characters, so the length is settled before this check.
bool IsHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string QwkSidePath(std::string_view root, std::string_view folder) {
  return std::string(root) + "\\MESSAGE\\" + std::string(folder) + kQwkSideExtension;
}

std::string QwkSideKey(std::string_view number_line, std::string_view from_line,
                       std::string_view to_line, std::string_view subject_line) {
  LineHash hash;
  for (const std::string_view line : {number_line, from_line, to_line, subject_line}) {
    hash.Add(line);
  }
  return hash.Hex();
}

std::string QwkSideKeyOfFile(std::string_view message_dos_path) {
  platform::TextChannel file;
  file.OpenInput(message_dos_path);
  std::vector<std::string> lines;
  while (lines.size() < 5 && file.IsOpen() && !file.AtEnd()) lines.push_back(file.ReadLine());
  file.Close();
  if (lines.size() < 5) return "";
  return QwkSideKey(lines[1], lines[2], lines[3], lines[4]);
}

bool IsQwkSideId(std::string_view id) {
  // A lone "-" is refused as an id because in a line it stands for none.
  if (id.empty() || id.size() > 250 || id == "-") return false;
  for (const char c : id) {
    // Bytes above 0x7F fail on either kind of char: as negative values they are below the blank,
    // as unsigned ones above '~'.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::string QwkSideLine(std::string_view key, const QwkSideEntry& entry) {
  std::string line =
      std::string(key) + (entry.is_private ? " P " : " - ") + std::to_string(entry.reply_to);
  // An id the form cannot hold is written as "-", or left out with the other fields; a blank
  // within it would shift the fields after it.
  const bool id = IsQwkSideId(entry.message_id);
  const bool answered = IsQwkSideId(entry.in_reply_to);
  if (entry.utf8 || id || answered) {
    line += entry.utf8 ? " U " : " - ";
    line += id ? entry.message_id : "-";
    line += ' ';
    line += answered ? entry.in_reply_to : "-";
  }
  return line;
}

bool ParseQwkSideLine(std::string_view line, std::string& key, QwkSideEntry& entry) {
  // The shortest line is 16 + 4 = 20 characters: key, blank, flag, blank and one digit. This test
  // comes first because the indexes and substr calls below rely on that length.
  if (line.size() < kKeyLength + 4 || line[kKeyLength] != ' ' || line[kKeyLength + 2] != ' ') {
    return false;
  }
  const std::string_view hex = line.substr(0, kKeyLength);
  const char flag = line[kKeyLength + 1];
  std::string_view rest = line.substr(kKeyLength + 3);
  const std::size_t blank = rest.find(' ');
  const std::string_view number = rest.substr(0, blank);
  long reply_to = 0;
  // from_chars stops at the first character that is no digit, so "1x" is caught only by comparing
  // end with the end of the number. It does accept a minus, hence the test for reply_to < 0.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), reply_to);
  if (!IsHex(hex) || (flag != 'P' && flag != '-') || error != std::errc() ||
      end != number.data() + number.size() || reply_to < 0) {
    return false;
  }
  QwkSideEntry read{flag == 'P', reply_to};
  if (blank != std::string_view::npos) {
    // The three later fields, all of them or none.
    rest = rest.substr(blank + 1);
    std::string_view fields[3];
    for (int k = 0; k < 3; ++k) {
      const std::size_t next = rest.find(' ');
      // The first two fields must have a blank after them and the third must not: "U" alone fails
      // at k = 0, "U - - extra" at k = 2.
      if ((next == std::string_view::npos) != (k == 2)) return false;
      fields[k] = rest.substr(0, next);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    if (fields[0] != "U" && fields[0] != "-") return false;
    for (int k = 1; k < 3; ++k) {
      if (fields[k] != "-" && !IsQwkSideId(fields[k])) return false;
    }
    read.utf8 = fields[0] == "U";
    if (fields[1] != "-") read.message_id = std::string(fields[1]);
    if (fields[2] != "-") read.in_reply_to = std::string(fields[2]);
  }
  // The results are set only once the whole line has passed, so a refused line leaves the caller's
  // key and entry as they were.
  key = std::string(hex);
  entry = std::move(read);
  return true;
}

void AppendQwkSide(std::string_view root, std::string_view folder,
                   const std::vector<std::string>& lines) {
  // Without this, an empty list would still open the file for appending.
  if (lines.empty()) return;
  platform::AppendFile file;
  file.Open(QwkSidePath(root, folder));
  for (const std::string& line : lines) file.AppendLine(line, false);
  file.Sync();
  file.Close();
}

void ReadQwkSide(std::string_view root, std::string_view folder,
                 const std::function<void(const std::string& key, const QwkSideEntry&)>& visit) {
  const std::string path = QwkSidePath(root, folder);
  if (!platform::NameExists(path)) return;
  std::string line;
  std::string key;
  QwkSideEntry entry;
  // A line may run over the end of a block, so it is gathered across calls. CR and LF each end a
  // line; the empty line between the two of a pair is too short to parse and is passed over.
  const auto take = [&] {
    if (ParseQwkSideLine(line, key, entry)) visit(key, entry);
    line.clear();
  };
  platform::ReadBlocks(path, [&](std::string_view block) {
    for (const char c : block) {
      if (c == '\r' || c == '\n') {
        take();
      } else if (c != kCtrlZ) {
        line += c;
      }
    }
  });
  // The last line may have no line end after it.
  take();
}

bool FindQwkSide(std::string_view root, std::string_view folder, std::string_view key,
                 QwkSideEntry& entry) {
  bool found = false;
  ReadQwkSide(root, folder, [&](const std::string& line_key, const QwkSideEntry& line_entry) {
    // The search runs on to the end of the file so that the last match wins. Without a match,
    // entry is left untouched, and CarryQwkSide builds on that with a default entry.
    if (line_key != key) return;
    entry = line_entry;
    found = true;
  });
  return found;
}

bool CarryQwkSide(std::string_view root, std::string_view from_folder, std::string_view old_key,
                  std::string_view to_folder, std::string_view new_key, std::optional<bool> utf8) {
  if (old_key.empty() || new_key.empty()) return false;
  QwkSideEntry entry;
  const bool found = FindQwkSide(root, from_folder, old_key, entry);
  if (!found && !utf8.value_or(false)) return false;
  // A missing entry counts as a change: the default one (public, answering nothing) is then
  // written just to say UTF-8.
  const bool changed = !found || (utf8.has_value() && entry.utf8 != *utf8);
  if (utf8.has_value()) entry.utf8 = *utf8;
  // The folders are compared without regard to case, so "blue000" and "BLUE000" are one area and
  // the same entry is not appended again.
  if (!changed && old_key == new_key &&
      platform::Upper(from_folder) == platform::Upper(to_folder)) {
    return false;
  }
  // The line under the old key stays in the file; for an unchanged key in the same folder the new
  // line counts because it is later.
  AppendQwkSide(root, to_folder, {QwkSideLine(new_key, entry)});
  return true;
}

}  // namespace msgbase
