// The base's record of the QWK messages it filed, one file per board under root +
// "\QWKSEEN\": 64-bit keys, low byte first, strictly ascending, one for every message of
// that board the base has. A message whose key the record holds is not filed again.
#ifndef MSGBASE_QWK_SEEN_H_
#define MSGBASE_QWK_SEEN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"  // kQwkSeenFolder and its extensions
#include "msgbase/qwk_format.h"
#include "platform/text_file.h"

namespace msgbase {

inline constexpr std::size_t kQwkKeySize = 8;

// A message's key: its board, conference and number, and its date, names, subject and text
// (the first 8 bytes of their SHA-256, high byte first). Records on disk hold these values:
// they never change.
std::uint64_t QwkKeyOf(const std::string& board, const QwkMessage& message);
// The same key of a message whose text was read as one piece (ReadQwkBody): the lines are
// digested as the body holds them, each followed by its CR LF, in one update.
std::uint64_t QwkKeyOf(const std::string& board, const QwkMessage& message, std::string_view body);
// A bulletin file's key: its board, its name (case-blind) and the hash of its bytes
// (ContentHash). No message's key is built from the same bytes: a message's has a
// conference number where this has a mark of its own.
std::uint64_t QwkFileKeyOf(const std::string& board, std::string_view name,
                           std::string_view content_hash);

// A record read key by key, in order, a block at a time. A record that is not there reads
// as empty. Every failure to open or read it is raised as the run-time error of the failure
// (and the record then reads as ended); a record that is no plain file raises 75.
class QwkSeenReader {
 public:
  explicit QwkSeenReader(std::string_view dos_path);
  ~QwkSeenReader();
  QwkSeenReader(const QwkSeenReader&) = delete;
  QwkSeenReader& operator=(const QwkSeenReader&) = delete;

  bool done() const { return done_; }
  std::uint64_t key() const { return key_; }
  void Advance();
  // Bytes at the end that make no whole key; 0 until done.
  std::size_t trailing() const { return trailing_; }

 private:
  int fd_ = -1;
  std::string buffer_;
  std::size_t at_ = 0;
  std::uint64_t key_ = 0;
  std::size_t trailing_ = 0;
  bool done_ = false;
};

// Why the record at the DOS path cannot be taken as it is: no plain file, a size that is no
// multiple of the key's, keys out of order or twice; "" for a sound record or none at all.
// A failure to read it is raised, as QwkSeenReader raises it.
std::string QwkSeenDamage(std::string_view dos_path);

// Writes the record at the DOS path anew (a file that is not there), from the message
// files of the areas QWKMAP.BBS points the board's conferences at: the keys of the
// messages they still hold. Gives how many message files it keyed.
long BuildQwkSeen(const std::string& root, const std::string& board, std::string_view dos_path);

// A key of the messages being filed, and the message's place among them.
struct QwkKeyed {
  std::uint64_t key = 0;
  std::uint32_t index = 0;
  bool operator<(const QwkKeyed& other) const {
    return key != other.key ? key < other.key : index < other.index;
  }
};

// Writes the record at `from` (a sound one, or none) with the keys merged in as the file
// `into` (replacing it), and marks in `known` (by index) every message whose key the record
// or an earlier message of `keys` has. Sorts `keys`. With kUnsynced `into` is written as a
// new file and not synced: for a caller that syncs it before anything relies on it.
void MergeQwkKeys(std::string_view from, std::string_view into, std::vector<QwkKeyed>& keys,
                  std::vector<bool>& known,
                  platform::TextChannel::Sync sync = platform::TextChannel::Sync::kSynced);

}  // namespace msgbase

#endif  // MSGBASE_QWK_SEEN_H_
