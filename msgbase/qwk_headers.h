// HEADERS.DAT of a QWK packet: per message one INI-style section, named by the byte
// offset of the message's header block in MESSAGES.DAT in hex ("[80]" for the first),
// of "Key: value" or "Key = value" lines. It carries what the 25-byte header fields cut
// and what they have no place for: the full sender, recipient and subject, whether the
// text is UTF-8 (its lines then end in LF, not 227), the message's id and the id it
// answers, when it was written and its conference. Untrusted input: whatever the file
// holds, a read keeps to its limits, passes over what it cannot use and says why.
#ifndef MSGBASE_QWK_HEADERS_H_
#define MSGBASE_QWK_HEADERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr char kQwkHeadersFile[] = "HEADERS.DAT";

// A value longer than this many bytes is cut (on a whole character in a UTF-8 section).
inline constexpr std::size_t kQwkHeaderValueMax = 1024;
// The reasons kept for the log; later ones are counted only.
inline constexpr std::size_t kQwkHeadersReasonsKept = 8;

// The fields of one section that the base keeps; keys are read case-blind, values without
// the blanks around them, unknown keys are ignored, and a key given twice counts the first
// time. Values are the board's bytes (UTF-8 when utf8 is set, else code page 437), with
// any control bytes in them: the one who files them decides what a header line may hold.
struct QwkHeaderFields {
  bool utf8 = false;         // Utf8: true, yes or 1 (false, no or 0 is the default)
  std::string message_id;    // Message-ID
  std::string in_reply_to;   // In-Reply-To
  std::string sender;        // Sender: the full From
  std::string to;            // To
  std::string subject;       // Subject
  std::string when_written;  // WhenWritten, as written
  bool has_conference = false;
  std::uint16_t conference = 0;  // Conference, when has_conference
  bool operator==(const QwkHeaderFields&) const = default;
};

// HEADERS.DAT read once through at Open, keeping only where each usable section lies, so
// memory stays flat however large the file; a message's fields are read again from there
// when asked for. A section is usable when its name is a multiple of 128 past block 0
// that leaves a whole header block inside MESSAGES.DAT, and no section before it had the
// name; so there are never more than MESSAGES.DAT has blocks. Whether a block is a header
// block is for the caller to know: it asks for the offsets of its messages' headers, and a
// section no message asked for is of no message. Closes the file when it goes.
// The section of the header block at `offset` as a board reads it: "[<offset in lower-case
// hex>]", then a "Key: value" line, LF-ended, for each field that says something (Utf8 only
// when true, Conference when has_conference). A value loses its control bytes, so no value
// ends its line early or begins a key, and is cut at kQwkHeaderValueMax bytes (on a whole
// character when utf8); a section reads back through QwkHeadersFile as the fields so cut.
std::string WriteQwkHeadersSection(long long offset, const QwkHeaderFields& fields);

class QwkHeadersFile {
 public:
  QwkHeadersFile() = default;
  ~QwkHeadersFile();
  QwkHeadersFile(const QwkHeadersFile&) = delete;
  QwkHeadersFile& operator=(const QwkHeadersFile&) = delete;

  // Opens the file (no link, no FIFO: only a regular file) and reads it through; false,
  // with the run-time error raised, when it cannot be opened or read.
  bool Open(std::string_view dos_path, long long messages_size);
  // The fields of the section of the header block at `offset` in MESSAGES.DAT; false, with
  // fields as a section without keys has them, when there is none (or it cannot be read).
  bool Find(long long offset, QwkHeaderFields& fields) const;

  // Whether a usable section names the header block at `offset`; it reads nothing.
  bool Has(long long offset) const;

  // The usable sections, and whether any of them marks its message UTF-8 (a board that
  // sends UTF-8 cuts the 25-byte fields of its other messages inside a character too).
  std::size_t sections() const { return index_.size(); }
  bool utf8() const { return utf8_; }
  // What Open passed over (sections, lines, values), the first kQwkHeadersReasonsKept in
  // the file's order, and how many there were in all.
  const std::vector<std::string>& passed_over() const { return passed_over_; }
  long passed_over_count() const { return passed_over_count_; }

 private:
  struct Section {
    long long offset;  // the header block's offset in MESSAGES.DAT
    long long begin;   // where in HEADERS.DAT its lines begin and end
    long long end;
  };
  int fd_ = -1;
  std::vector<Section> index_;  // by offset
  // The piece of the file last read: the messages ask for their sections in the file's
  // order, a piece holds the sections of many.
  mutable std::string piece_;
  mutable long long piece_at_ = 0;
  std::vector<std::string> passed_over_;
  long passed_over_count_ = 0;
  bool utf8_ = false;
};

}  // namespace msgbase

#endif  // MSGBASE_QWK_HEADERS_H_
