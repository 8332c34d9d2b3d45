// The side files of the areas filed from QWK packets.
#include "msgbase/qwk_side.h"

#include <charconv>

#include "msgbase/line_hash.h"
#include "platform/disk.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace msgbase {
namespace {

// 64 bits of FNV-1a are plenty for the messages of one area, and need no crypto library in
// the reader, which writes a key for every reply in a board's area.
constexpr std::size_t kKeyLength = 16;
constexpr char kCtrlZ = 26;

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

std::string QwkSideLine(std::string_view key, const QwkSideEntry& entry) {
  return std::string(key) + (entry.is_private ? " P " : " - ") + std::to_string(entry.reply_to);
}

bool ParseQwkSideLine(std::string_view line, std::string& key, QwkSideEntry& entry) {
  if (line.size() < kKeyLength + 4 || line[kKeyLength] != ' ' || line[kKeyLength + 2] != ' ') {
    return false;
  }
  const std::string_view hex = line.substr(0, kKeyLength);
  const char flag = line[kKeyLength + 1];
  const std::string_view number = line.substr(kKeyLength + 3);
  long reply_to = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), reply_to);
  if (!IsHex(hex) || (flag != 'P' && flag != '-') || error != std::errc() ||
      end != number.data() + number.size() || reply_to < 0) {
    return false;
  }
  key = std::string(hex);
  entry = {flag == 'P', reply_to};
  return true;
}

void AppendQwkSide(std::string_view root, std::string_view folder,
                   const std::vector<std::string>& lines) {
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
  if (!platform::FileExists(path)) return;
  std::string line;
  std::string key;
  QwkSideEntry entry;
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
  take();
}

bool FindQwkSide(std::string_view root, std::string_view folder, std::string_view key,
                 QwkSideEntry& entry) {
  bool found = false;
  ReadQwkSide(root, folder, [&](const std::string& line_key, const QwkSideEntry& line_entry) {
    if (line_key != key) return;
    entry = line_entry;
    found = true;
  });
  return found;
}

}  // namespace msgbase
