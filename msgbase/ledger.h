// The ledger, root + "\TAMSEL.LDG": one line per bag text filed, "<hash> <size> <name>",
// the last kLedgerLines of them or more (never fewer than the last run recorded), so that a bag
// text that comes again (the network sent a bag twice, or a user put kept mail back into the
// inbound folder) is not filed twice.
#ifndef MSGBASE_LEDGER_H_
#define MSGBASE_LEDGER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "msgbase/base_names.h"  // kLedgerFile

namespace msgbase {

inline constexpr std::size_t kLedgerLines = 10000;

// A bag text as the ledger knows it: by the hash of its bytes and its size.
struct FiledBagText {
  std::string hash;
  long long size = 0;
  std::string name;  // shown in the ledger, not compared

  std::string Key() const { return hash + " " + std::to_string(size); }
  std::string Line() const;  // the ledger line
};

// The SHA-256 of the file's bytes, in lower-case hex: the hash a ledger line holds; the
// error is raised (53 when it is not there) when the file cannot be read. Each block read is also
// handed to `each_block` when one is given, so that a caller can look through the bytes in the same
// read.
std::string ContentHash(std::string_view dos_path,
                        const std::function<void(std::string_view)>& each_block = {});

// The keys of the ledger's entries; none when there is no ledger. A line without a key (no
// blank after its hash) is passed over.
std::unordered_set<std::string> LoadLedger(const std::string& root);

// Appends ledger lines, on disk when it returns. Past twice its size the ledger is written
// anew with its last kLedgerLines lines, or all those just appended when they are more,
// replacing the old one only when whole.
void AppendLedger(const std::string& root, const std::vector<std::string>& lines);

}  // namespace msgbase

#endif  // MSGBASE_LEDGER_H_
