// HEADERS.DAT: one parser, run over the whole file to find the sections and over one
// section's bytes to read its fields.
#include "msgbase/qwk_headers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"

namespace msgbase {
namespace {

// Offsets in section names count in these blocks: "[80]" is byte 128, block 1. Block 0 is refused,
// so 128 is the lowest offset a section can name.
constexpr long long kBlock = 128;
// A line is kept this far: the key, the separator and the longest value kept.
constexpr std::size_t kLineKept = kQwkHeaderValueMax + 256;
// Offsets longer than this many hex digits name no block of any file.
constexpr std::size_t kMaxHexDigits = 15;
constexpr std::size_t kPiece = 64 * 1024;

// The keys kept, in the order of the bits that say a section had them.
constexpr std::string_view kKeys[] = {"UTF8", "MESSAGE-ID", "IN-REPLY-TO", "SENDER",
                                      "TO",   "SUBJECT",    "WHENWRITTEN", "CONFERENCE"};

// Makes a section name fit for a reason text: at most 24 bytes, with everything outside printable
// ASCII turned to '?', so ESC "[2J" shows as "?[2J". The offset itself is parsed from the raw
// name.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 24));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  return out;
}

// Returns a view into the caller's bytes, so those must outlive it. The early return for an
// all-blank text matters, as substr from npos would throw.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes bare hex digits only, with no sign and no "0x". Fifteen digits are 60 bits, so the sum
// cannot overflow. "a00" runs 10, 160, 2560. After a false return offset may hold a partial sum.
bool HexOffset(std::string_view digits, long long& offset) {
  if (digits.empty() || digits.size() > kMaxHexDigits) return false;
  offset = 0;
  for (char c : digits) {
    int value;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      return false;
    }
    offset = offset * 16 + value;
  }
  return true;
}

// Points at the caller's list and counter. Left at null it drops every reason, which is how Find
// parses a section again without reporting twice what Open has reported.
struct Reasons {
  std::vector<std::string>* kept = nullptr;
  long* count = nullptr;
  void Add(const std::string& why) const {
    if (count == nullptr) return;
    ++*count;
    if (kept->size() < kQwkHeadersReasonsKept) kept->push_back(why);
  }
};

// The lines of HEADERS.DAT fed in pieces: each line ends at CR or LF, Ctrl-Z ends the
// file; each section's fields go to the sink when the section ends.
class Parser {
 public:
  using Sink = std::function<void(long long offset, long long begin, long long end,
                                  const QwkHeaderFields& fields)>;
  // `at` is the file position of the first byte to be fed, so the begin and end given to the sink
  // are file positions. `named`, when not null, needs messages_size / 128 entries.
  Parser(long long messages_size, long long at, Reasons reasons, std::vector<bool>* named,
         Sink sink)
      : messages_size_(messages_size),
        at_(at),
        line_begin_(at),
        reasons_(reasons),
        named_(named),
        sink_(std::move(sink)) {}

  // Pieces may break anywhere, even inside a line, since line_ lives on between calls. CR LF ends
  // two lines, the second one empty and ignored.
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (ended_) return;
      // Counted before the byte is looked at, so at a line end at_ is already the first byte of
      // the next line.
      ++at_;
      if (c == '\x1a') {
        ended_ = true;
        EndLine();
      } else if (c == '\r' || c == '\n') {
        EndLine();
        line_begin_ = at_;
      } else if (line_.size() < kLineKept) {
        line_ += c;
      } else {
        // The byte is dropped but still counted in at_, so a huge line costs no memory and later
        // sections keep their right positions.
        line_cut_ = true;
      }
    }
  }

  // Must follow the last Feed, or a last line without a line end and the last section would never
  // reach the sink. After Ctrl-Z at_ is one past that byte, hence the minus 1 that leaves it out
  // of the section.
  void Finish() {
    if (!ended_) EndLine();
    EndSection(ended_ ? at_ - 1 : at_);
  }

 private:
  void EndLine() {
    // Taken over and reset before any return below, so the next line starts empty whatever becomes
    // of this one.
    const std::string line = std::move(line_);
    const bool cut = line_cut_;
    line_.clear();
    line_cut_ = false;
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text[0] == ';') return;
    // A lone "[" fails this test, as its last byte is not ']', so the text has at least two bytes
    // and size() - 2 cannot wrap.
    if (text.front() == '[' && text.back() == ']') {
      // The old section must be handed over first: StartSection overwrites its offset, start and
      // fields. It ends where this header line begins.
      EndSection(line_begin_);
      StartSection(text.substr(1, text.size() - 2), line_begin_);
      return;
    }
    if (!in_section_) {
      reasons_.Add("a line before the first section");
      return;
    }
    // Lines under a refused section are dropped silently, because the section's own reason is
    // already recorded.
    if (usable_) KeyLine(text, cut);
  }

  void StartSection(std::string_view name, long long begin) {
    in_section_ = true;
    // Stays false through each early return below. in_section_ is true by then, so the lines of a
    // refused section are not taken for lines before the first one.
    usable_ = false;
    fields_ = QwkHeaderFields();
    had_ = cut_ = 0;
    begin_ = begin;
    name_ = Printable(name);
    long long offset = 0;
    if (!HexOffset(name, offset)) {
      reasons_.Add("section [" + name_ + "] names no offset");
      return;
    }
    // With 4096 bytes of messages, 0xf80 (3968) is the last offset accepted and 0x1000 (4096) is
    // refused. A size under 128 makes the limit negative and refuses every name.
    if (offset < kBlock || offset % kBlock != 0 || offset > messages_size_ - kBlock) {
      reasons_.Add("section [" + name_ + "] names no header block of MESSAGES.DAT");
      return;
    }
    if (named_ != nullptr) {
      const auto block = static_cast<std::size_t>(offset / kBlock);
      // The check above keeps block below messages_size / 128, so it lies inside the vector. The
      // first section with a name wins, and this keeps the offsets in the index unique.
      if ((*named_)[block]) {
        reasons_.Add("section [" + name_ + "] again");
        return;
      }
      (*named_)[block] = true;
    }
    offset_ = offset;
    usable_ = true;
  }

  void KeyLine(std::string_view text, bool cut) {
    // Only the first separator splits the line, so "Subject: Re: a = b" keeps "Re: a = b" whole.
    const std::size_t separator = text.find_first_of(":=");
    if (separator == std::string_view::npos) {
      reasons_.Add("a line of section [" + name_ + "] with no ':' or '='");
      return;
    }
    const std::string key = platform::Upper(TrimBlanks(text.substr(0, separator)));
    std::string_view value = TrimBlanks(text.substr(separator + 1));
    const auto found = std::find(std::begin(kKeys), std::end(kKeys), key);
    if (found == std::end(kKeys)) return;
    // The key's place in kKeys is its bit and also its case in the switch below: SUBJECT is at 5,
    // so bit 32 and case 5. Reordering the table means changing the switch and the values array in
    // EndSection.
    const auto bit = 1u << (found - std::begin(kKeys));
    if ((had_ & bit) != 0) {
      reasons_.Add(std::string(*found) + " again in section [" + name_ + "]");
      return;
    }
    had_ |= bit;
    if (cut || value.size() > kQwkHeaderValueMax) {
      // A plain byte cut for now. Whether it split a character can be judged only at the section's
      // end, since Utf8 may come after this line, so the bit is noted for EndSection.
      value = value.substr(0, kQwkHeaderValueMax);
      cut_ |= bit;
      reasons_.Add(std::string(*found) + " of section [" + name_ + "] cut at " +
                   std::to_string(kQwkHeaderValueMax) + " bytes");
    }
    const std::string upper = platform::Upper(value);
    switch (found - std::begin(kKeys)) {
      case 0:
        if (upper == "TRUE" || upper == "YES" || upper == "1") {
          fields_.utf8 = true;
        } else if (upper != "FALSE" && upper != "NO" && upper != "0") {
          reasons_.Add("Utf8 of section [" + name_ + "] is neither true nor false");
        }
        break;
      case 1:
        fields_.message_id = value;
        break;
      case 2:
        fields_.in_reply_to = value;
        break;
      case 3:
        fields_.sender = value;
        break;
      case 4:
        fields_.to = value;
        break;
      case 5:
        fields_.subject = value;
        break;
      case 6:
        fields_.when_written = value;
        break;
      default:
        Conference(value);
        break;
    }
  }

  void Conference(std::string_view value) {
    long number = 0;
    // At most five digits keep the number under 100000, so it cannot overflow. The 65535 limit
    // below then makes the narrowing cast lossless.
    bool digits = !value.empty() && value.size() <= 5;
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) number = number * 10 + (c - '0');
    }
    if (!digits || number > 65535) {
      reasons_.Add("Conference of section [" + name_ + "] is no conference number");
      return;
    }
    fields_.has_conference = true;
    fields_.conference = static_cast<std::uint16_t>(number);
  }

  // Runs when the next header line comes and again from Finish. Only a section that passed the
  // checks of StartSection reaches the sink.
  void EndSection(long long end) {
    if (!in_section_ || !usable_) return;
    in_section_ = false;
    if (fields_.utf8) {
      // A value cut at a byte count may end inside a character.
      std::string* values[] = {
          nullptr,     &fields_.message_id, &fields_.in_reply_to, &fields_.sender,
          &fields_.to, &fields_.subject,    &fields_.when_written};
      // Starts at 1 because bit 0 is Utf8, which has no text. The array follows kKeys, so k is
      // both the index and the bit.
      for (std::size_t k = 1; k < std::size(values); ++k) {
        if ((cut_ & (1u << k)) != 0) {
          // For 1023 letters and a three-byte character, the byte cut at 1024 left one stray lead
          // byte; this takes the value back to 1023.
          values[k]->resize(platform::CutPartialUtf8(*values[k]).size());
        }
      }
    }
    sink_(offset_, begin_, end, fields_);
  }

  const long long messages_size_;
  long long at_;          // the file position of the next byte fed
  long long line_begin_;  // where the line being read began
  Reasons reasons_;
  std::vector<bool>* named_;  // the blocks named by a section so far; null: not checked
  Sink sink_;
  std::string line_;
  bool line_cut_ = false;
  bool ended_ = false;
  bool in_section_ = false;
  bool usable_ = false;
  std::string name_;
  long long offset_ = 0;
  // The start of the header line itself, so that Find can feed the stored range to a parser and
  // meet the name again.
  long long begin_ = 0;
  QwkHeaderFields fields_;
  unsigned had_ = 0;  // the keys the section had, by their bit
  unsigned cut_ = 0;  // the values cut
};

// Reads [from, to) (to the end when to < 0) into the parser a piece at a time; false, with
// the run-time error raised, when a read fails.
bool ReadInto(int fd, long long from, long long to, Parser& parser) {
  // A section's few lines take a piece of their own size: one is read per message filed.
  std::string piece(
      to < 0 ? kPiece : static_cast<std::size_t>(std::min<long long>(kPiece, to - from)), '\0');
  long long at = from;
  while (to < 0 || at < to) {
    const std::size_t want =
        to < 0 ? kPiece : static_cast<std::size_t>(std::min<long long>(kPiece, to - at));
    const ssize_t got = pread(fd, piece.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      platform::RaiseError(platform::ErrorFromErrno(errno));
      return false;
    }
    // End of file. Finish below then hands over the last section; a read error returns before that
    // and does not.
    if (got == 0) break;
    parser.Feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    at += got;
  }
  parser.Finish();
  return true;
}

// Control bytes go first, then blanks, then the excess length: removing an ESC or a tab can bring
// a blank to the edge. The unsigned cast keeps bytes from 0x80 up, which a signed char would make
// negative and so drop.
std::string SectionValue(std::string_view value, bool utf8) {
  std::string kept;
  for (char c : value) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') kept += c;
  }
  kept = std::string(TrimBlanks(kept));
  if (kept.size() <= kQwkHeaderValueMax) return kept;
  return utf8 ? std::string(platform::CutUtf8(kept, kQwkHeaderValueMax))
              : kept.substr(0, kQwkHeaderValueMax);
}

}  // namespace

std::string WriteQwkHeadersSection(long long offset, const QwkHeaderFields& fields) {
  char name[32];
  std::snprintf(name, sizeof name, "[%llx]\n", offset);
  std::string section = name;
  const auto line = [&section, &fields](std::string_view key, std::string_view value) {
    const std::string kept = SectionValue(value, fields.utf8);
    // An empty value gets no line, and reads back as empty all the same.
    if (!kept.empty()) ((section += key) += ": ") += kept + '\n';
  };
  if (fields.utf8) line("Utf8", "true");
  line("Message-ID", fields.message_id);
  line("In-Reply-To", fields.in_reply_to);
  line("Sender", fields.sender);
  line("To", fields.to);
  line("Subject", fields.subject);
  line("WhenWritten", fields.when_written);
  if (fields.has_conference) line("Conference", std::to_string(fields.conference));
  return section;
}

QwkHeadersFile::~QwkHeadersFile() {
  if (fd_ >= 0) close(fd_);
}

bool QwkHeadersFile::Open(std::string_view dos_path, long long messages_size) {
  // O_NOFOLLOW fails on a symbolic link as the last part of the path. O_NONBLOCK lets the open of
  // a FIFO return without waiting for a writer, so that the file type check below can refuse it.
  fd_ = open(platform::HostPath(dos_path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    platform::RaiseError(errno == ENOENT ? platform::kFileNotFound
                                         : platform::ErrorFromErrno(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    platform::RaiseError(platform::kPathFileAccess);
    return false;
  }
  // One flag per whole block, needed only while the file is scanned.
  std::vector<bool> named(static_cast<std::size_t>(std::max<long long>(0, messages_size / kBlock)));
  Parser parser(
      messages_size, 0, Reasons{&passed_over_, &passed_over_count_}, &named,
      [this](long long offset, long long begin, long long end, const QwkHeaderFields& fields) {
        index_.push_back({offset, begin, end});
        utf8_ = utf8_ || fields.utf8;
      });
  if (!ReadInto(fd_, 0, -1, parser)) return false;
  // Has and Find search by halves and need this order. The offsets are unique, so an unstable sort
  // gives one result.
  std::sort(index_.begin(), index_.end(),
            [](const Section& a, const Section& b) { return a.offset < b.offset; });
  return true;
}

bool QwkHeadersFile::Has(long long offset) const {
  const auto section =
      std::lower_bound(index_.begin(), index_.end(), offset,
                       [](const Section& s, long long wanted) { return s.offset < wanted; });
  return section != index_.end() && section->offset == offset;
}

// Looks the section up in the index, makes sure piece_ holds its bytes and parses them with a
// fresh Parser. It refills piece_ although it is const, so calls on one object must not run at the
// same time.
bool QwkHeadersFile::Find(long long offset, QwkHeaderFields& fields) const {
  fields = QwkHeaderFields();
  const auto section =
      std::lower_bound(index_.begin(), index_.end(), offset,
                       [](const Section& s, long long wanted) { return s.offset < wanted; });
  if (section == index_.end() || section->offset != offset) return false;
  bool found = false;
  // The section alone, read as a file of it: its own offset is the only one it names.
  Parser parser(offset + kBlock, section->begin, Reasons{}, nullptr,
                [&](long long, long long, long long, const QwkHeaderFields& read) {
                  fields = read;
                  found = true;
                });
  const auto length = static_cast<std::size_t>(section->end - section->begin);
  // A piece serves only when it holds the whole section. At first piece_ is empty, so the first
  // call reads.
  if (section->begin < piece_at_ ||
      section->end > piece_at_ + static_cast<long long>(piece_.size())) {
    // A new piece from the section on, as much as a piece holds (the section at least).
    piece_.resize(std::max(kPiece, length));
    piece_at_ = section->begin;
    std::size_t have = 0;
    while (have < piece_.size()) {
      const ssize_t got = pread(fd_, piece_.data() + have, piece_.size() - have,
                                piece_at_ + static_cast<long long>(have));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        // The buffer is partly filled here; emptied, it cannot pass for a valid piece on the next
        // call.
        piece_.clear();
        platform::RaiseError(platform::ErrorFromErrno(errno));
        return false;
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    // The size of piece_ is what the check above trusts, so it must count only bytes really read.
    piece_.resize(have);
    if (have < length) return false;  // the file became shorter since it was read
  }
  parser.Feed(std::string_view(piece_).substr(static_cast<std::size_t>(section->begin - piece_at_),
                                              length));
  // The range stops before the next header line, so it is this call that ends the section and runs
  // the sink.
  parser.Finish();
  return found;
}

}  // namespace msgbase
