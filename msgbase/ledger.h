// The ledger, root + "\TAMSEL.LDG": one line per bag text filed, "<hash> <size> <name>",
// the last kLedgerLines of them or more (never fewer than the last run recorded), so that a bag
// text that comes again (the network sent a bag twice, or a user put kept mail back into the
// inbound folder) is not filed twice.
#ifndef MSGBASE_LEDGER_H_
#define MSGBASE_LEDGER_H_

#include <cstddef>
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
// error is raised (53 when it is not there) when the file cannot be read.
std::string ContentHash(std::string_view dos_path);

// A SHA-256 of bytes handed to it piece by piece, for keys of data that is not one file.
class Digest {
 public:
  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void Add(std::string_view bytes);
  // The digest of everything added, as its 32 bytes or in lower-case hex; the digest starts
  // anew after either.
  std::string Bytes();
  std::string Hex();

 private:
  void* context_;
};

// The keys of the ledger's entries; none when there is no ledger. A line without a key (no
// blank after its hash) is passed over.
std::unordered_set<std::string> LoadLedger(const std::string& root);

// Appends ledger lines, on disk when it returns. Past twice its size the ledger is written
// anew with its last kLedgerLines lines, or all those just appended when they are more,
// replacing the old one only when whole.
void AppendLedger(const std::string& root, const std::vector<std::string>& lines);

}  // namespace msgbase

#endif  // MSGBASE_LEDGER_H_
