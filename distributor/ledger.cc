// The ledger, root + "\TAMSEL.LDG": one line per bag text filed, "<hash> <size> <name>",
// the last kLedgerLines of them, so that a bag text that comes again (the network sent a
// bag twice, or a user put kept mail back into the inbound folder) is not filed twice.
#include <deque>
#include <string>

#include "distributor/state.h"
#include "platform/disk.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace distributor {

namespace {

constexpr char kLedgerFile[] = "TAMSEL.LDG";
constexpr std::size_t kLedgerLines = 10000;

std::string LedgerPath(const DistributorState& state) { return state.root + "\\" + kLedgerFile; }

std::string Key(const std::string& hash, long long size) {
  return hash + " " + std::to_string(size);
}

// The key of a ledger line: its hash and size, without the name.
std::string KeyOf(const std::string& line) {
  const size_t first = line.find(' ');
  if (first == std::string::npos) return "";
  const size_t second = line.find(' ', first + 1);
  return line.substr(0, second);
}

}  // namespace

void LoadLedger(DistributorState& state) {
  const std::string path = LedgerPath(state);
  if (!platform::FileExists(path)) return;
  platform::TextChannel in;
  in.OpenInput(path);
  std::deque<std::string> keys;
  while (!in.AtEnd()) {
    const std::string key = KeyOf(in.ReadLine());
    if (key.empty()) continue;
    keys.push_back(key);
    if (keys.size() > kLedgerLines) keys.pop_front();
  }
  in.Close();
  state.ledger.insert(keys.begin(), keys.end());
}

bool InLedger(const DistributorState& state, const BagTextId& id) {
  return state.ledger.count(Key(id.hash, id.size)) != 0;
}

void RecordFiled(DistributorState& state) {
  if (state.filed.empty()) return;
  const std::string path = LedgerPath(state);
  platform::AppendFile ledger;
  ledger.Open(path);
  for (const BagTextId& id : state.filed) {
    ledger.AppendLine(Key(id.hash, id.size) + " " + Shown(id.name), false);
  }
  ledger.Sync();
  ledger.Close();
  // Past twice its size the ledger is written anew with its last lines, replacing the old
  // one only when whole.
  if (platform::FileSize(path) < static_cast<long long>(2 * kLedgerLines * 100)) return;
  std::deque<std::string> lines;
  {
    platform::TextChannel in;
    in.OpenInput(path);
    while (!in.AtEnd()) {
      std::string line = in.ReadLine();
      if (KeyOf(line).empty()) continue;
      lines.push_back(std::move(line));
      if (lines.size() > kLedgerLines) lines.pop_front();
    }
    in.Close();
  }
  platform::TextChannel out;
  out.OpenReplacing(path);
  for (const std::string& line : lines) out.WriteLine(line);
  out.Close();
}

}  // namespace distributor
