// The ledger of bag texts filed.
#include "msgbase/ledger.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/disk.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace msgbase {
namespace {

std::string LedgerPath(const std::string& root) { return root + "\\" + kLedgerFile; }

// A ledger line is "<hash> <size> <name>": its key is what comes before the second blank.
std::string KeyOf(const std::string& line) {
  const size_t first = line.find(' ');
  if (first == std::string::npos || first == 0) return "";
  return line.substr(0, line.find(' ', first + 1));
}

// The ledger's last `keep` lines that hold a key.
std::deque<std::string> LastLines(const std::string& path, std::size_t keep) {
  std::deque<std::string> lines;
  if (!platform::NameExists(path)) return lines;
  platform::TextChannel in;
  in.OpenInput(path);
  while (!in.AtEnd()) {
    std::string line = in.ReadLine();
    if (KeyOf(line).empty()) continue;
    lines.push_back(std::move(line));
    if (lines.size() > keep) lines.pop_front();
  }
  in.Close();
  return lines;
}

// A ledger line is about 100 characters long.
constexpr long long kRewriteSize = 2 * static_cast<long long>(kLedgerLines) * 100;

}  // namespace

std::string FiledBagText::Line() const {
  // The name came from the network: it stays one word of plain characters.
  std::string shown = name;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127) c = '_';
  }
  return Key() + " " + shown;
}

std::unordered_set<std::string> LoadLedger(const std::string& root) {
  std::unordered_set<std::string> keys;
  // Every line the file holds: the rewrite keeps it no larger than twice the rewrite size.
  for (const std::string& line : LastLines(LedgerPath(root), SIZE_MAX)) keys.insert(KeyOf(line));
  return keys;
}

void AppendLedger(const std::string& root, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const std::string path = LedgerPath(root);
  platform::AppendFile ledger;
  ledger.Open(path);
  ledger.AppendLines(lines, true);
  ledger.Close();
  if (platform::FileSize(path) < kRewriteSize) return;
  // The lines just appended stay whole, however many: they may be those of a run whose mail
  // bags are still in the inbound folder, to be skipped by the next run.
  const std::deque<std::string> kept = LastLines(path, std::max(kLedgerLines, lines.size()));
  platform::TextChannel out;
  out.OpenReplacing(path);
  for (const std::string& line : kept) out.WriteLine(line);
  out.Close();
}

}  // namespace msgbase
