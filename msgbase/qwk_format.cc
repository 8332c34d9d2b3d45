// The QWK packet layout: header blocks, texts and CONTROL.DAT, read and written.
#include "msgbase/qwk_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"

namespace msgbase {
namespace {

// Returns a view into the block, not a copy, so the block must outlive it. The field must lie
// inside the block, as substr throws when it starts past the end; ReadQwkHeader sees to that by
// first refusing a size other than 128.
std::string_view FieldOf(std::string_view block, QwkField field) {
  return block.substr(field.at, field.width);
}

// The field without the blanks and NULs that pad it.
std::string Unpadded(std::string_view text) {
  // The set of padding bytes is passed with its length 2, because a plain literal would end at its
  // NUL and leave that byte out. Leading blanks are kept.
  const std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// A number field: blanks, digits, blanks (all blanks: 0). False for anything else.
bool NumberOf(std::string_view field, long& value) {
  const std::string text = platform::Trim(Unpadded(field));
  value = 0;
  if (text.empty()) return true;
  // from_chars stops at the first character that does not fit: "47x1" yields 47 with end at the x,
  // so end is compared as well. It accepts a minus sign, hence the test for value >= 0, and
  // reports a number too large for a long as an error. After a false, value may still hold such a
  // partial number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "dd?dd?dd" or "dd?dd": digits where digits belong, the separator between them.
bool HasForm(std::string_view text, std::string_view form) {
  if (text.size() != form.size()) return false;
  for (std::size_t k = 0; k < form.size(); ++k) {
    // A 'd' in the form stands for one digit; other characters must match as they are. Ranges are
    // not looked at, so "99-99-99" has the form "dd-dd-dd".
    if (form[k] == 'd' ? !IsDigit(text[k]) : text[k] != form[k]) return false;
  }
  return true;
}

void PutField(std::string& block, QwkField field, std::string_view text) {
  // As many bytes go in as come out, so the block keeps its length and the later fields their
  // offsets. "4711" in a field of 7 gets 7 - 4 = 3 blanks, a text of 7 or more gets none.
  block.replace(field.at, field.width,
                platform::Left(text, static_cast<int>(field.width)) +
                    std::string(field.width - std::min(field.width, text.size()), ' '));
}

void PutWord(std::string& block, QwkField field, std::uint16_t value) {
  // 300 is 0x012C and is stored as 2C 01.
  block[field.at] = static_cast<char>(value & 0xFF);
  block[field.at + 1] = static_cast<char>(value >> 8);
}

std::uint16_t WordOf(std::string_view block, QwkField field) {
  // Where char is signed, a byte of 0x80 or more would widen to a negative number and spoil the
  // upper bits without these casts. 2C 01 gives 44 + 256 = 300.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(block[field.at]) |
                                    (static_cast<unsigned char>(block[field.at + 1]) << 8));
}

// A QWKE kludge line: its label, case-blind, and the field it fills.
// The ASCII letters in upper case, all other bytes as they are.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool TakeKludge(std::string_view line, std::string_view label, std::string& field, bool& taken) {
  // A label that was already taken is refused, so a second "Subject: " line falls through to the
  // caller and becomes the first line of the text.
  if (taken || line.size() < label.size()) return false;
  for (std::size_t k = 0; k < label.size(); ++k) {
    if (UpperAscii(line[k]) != UpperAscii(label[k])) return false;
  }
  field.assign(line.substr(label.size()));
  taken = true;
  return true;
}

// Calls take(line) for each line of a message's text blocks, after the leading QWKE kludge
// lines have filled the message's long fields (as ReadQwkText says).
template <typename Take>
void ForEachQwkLine(std::string_view text, QwkMessage& message, QwkLineEnds ends, Take take) {
  // In a UTF-8 text 227 is a lead byte like any other: only CR and LF end its lines.
  const char qwk_end = ends == QwkLineEnds::kUtf8 ? '\n' : kQwkLineEnd;
  // The header's names are the defaults that a kludge line then replaces, so message.header must
  // be filled before the text is read.
  message.to = message.header.to;
  message.from = message.header.from;
  message.subject = message.header.subject;
  // Blanks go from the very end of the text alone: those in front of a line end stay part of their
  // line. Without this step the padding would come out as one more line.
  std::size_t size = text.size();
  while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == '\0')) --size;
  const char* const data = text.data();
  bool in_kludges = true;
  bool to = false;
  bool from = false;
  bool subject = false;
  std::size_t at = 0;
  // A text that ends with a line end leaves at == size here, so no empty line follows the last
  // one. Two line ends in a row still give an empty line.
  while (at < size) {
    std::size_t end = at;
    while (end < size && data[end] != qwk_end && data[end] != '\r' && data[end] != '\n') ++end;
    const std::string_view line(data + at, end - at);
    at = end + 1;
    // CR LF counts as one line end; otherwise the LF would produce an empty line. The test of at
    // keeps the look ahead inside the text.
    if (end < size && data[end] == '\r' && at < size && data[at] == '\n') ++at;
    if (in_kludges && (TakeKludge(line, kQwkeTo, message.to, to) ||
                       TakeKludge(line, kQwkeFrom, message.from, from) ||
                       TakeKludge(line, kQwkeSubject, message.subject, subject))) {
      continue;
    }
    // The first line that is no kludge, even an empty one, closes the kludges for good: a later
    // "Subject: " belongs to the text.
    in_kludges = false;
    take(line);
  }
}

// Accepts the DOS end-of-file byte 0x1A besides blanks and NULs. An empty text passes too, which
// is how a file that ends on a block boundary reaches Step::kEnd.
bool IsBlankPadding(std::string_view bytes) {
  return bytes.find_first_not_of(std::string_view(" \0\x1a", 3)) == std::string_view::npos;
}

}  // namespace

bool QwkStatusIsPrivate(char status) {
  return std::string_view("+*~`%^!#$").find(status) != std::string_view::npos;
}

bool ReadQwkHeader(std::string_view block, QwkHeader& header, std::string& why) {
  if (block.size() != kQwkBlock) {
    why = "a header block cut short";
    return false;
  }
  // A header object reused from the message before must not keep old values.
  header = QwkHeader();
  header.status = block[kQwkStatus.at];
  const std::string date(FieldOf(block, kQwkDate));
  const std::string time(FieldOf(block, kQwkTime));
  // The checks run in this order and the first to fail names the reason. Number, reply number and
  // block count go straight into the header as they are parsed, so after a false it is partly
  // filled and not to be used.
  if (!NumberOf(FieldOf(block, kQwkNumber), header.number)) {
    why = "a garbled header: its message number is no number";
  } else if (!HasForm(date, "dd-dd-dd") && !HasForm(date, "dd/dd/dd")) {
    why = "a garbled header: its date is not mm-dd-yy";
  } else if (!HasForm(time, "dd:dd")) {
    why = "a garbled header: its time is not hh:mm";
  } else if (!NumberOf(FieldOf(block, kQwkReplyTo), header.reply_to)) {
    why = "a garbled header: its reply number is no number";
  } else if (!NumberOf(FieldOf(block, kQwkBlocks), header.blocks)) {
    // An all-blank count passes NumberOf as 0 and is then refused here. A count of 1 is accepted:
    // a header without text blocks.
    why = "a garbled header: its block count is no number";
  } else if (header.blocks < 1 || header.blocks > kQwkMaxBlocks) {
    why = "an absurd block count of " + std::to_string(header.blocks);
  } else {
    header.date = date;
    // Both accepted forms leave here as one: "12/24/26" becomes "12-24-26".
    header.date[2] = header.date[5] = '-';
    header.time = time;
    header.to = Unpadded(FieldOf(block, kQwkTo));
    header.from = Unpadded(FieldOf(block, kQwkFrom));
    header.subject = Unpadded(FieldOf(block, kQwkSubject));
    header.password = Unpadded(FieldOf(block, kQwkPassword));
    // kQwkDeleted is 226, which a signed char could never equal, hence the cast. Any other flag
    // byte counts as not deleted.
    header.deleted = static_cast<unsigned char>(block[kQwkActiveFlag.at]) == kQwkDeleted;
    header.conference = WordOf(block, kQwkConference);
    header.logical = WordOf(block, kQwkLogical);
    header.network_tag = block[kQwkNetworkTag.at] == '*';
    return true;
  }
  return false;
}

std::string WriteQwkHeader(const QwkHeader& header) {
  std::string block(kQwkBlock, ' ');
  block[kQwkStatus.at] = header.status;
  PutField(block, kQwkNumber, std::to_string(header.number));
  PutField(block, kQwkDate, header.date);
  PutField(block, kQwkTime, header.time);
  PutField(block, kQwkTo, header.to);
  PutField(block, kQwkFrom, header.from);
  PutField(block, kQwkSubject, header.subject);
  PutField(block, kQwkPassword, header.password);
  // No reply is written as a blank field, which NumberOf reads back as 0.
  PutField(block, kQwkReplyTo, header.reply_to == 0 ? "" : std::to_string(header.reply_to));
  PutField(block, kQwkBlocks, std::to_string(header.blocks));
  block[kQwkActiveFlag.at] = static_cast<char>(header.deleted ? kQwkDeleted : kQwkActive);
  PutWord(block, kQwkConference, header.conference);
  PutWord(block, kQwkLogical, header.logical);
  block[kQwkNetworkTag.at] = header.network_tag ? '*' : ' ';
  return block;
}

void ReadQwkText(std::string_view text, QwkMessage& message, QwkLineEnds ends) {
  message.lines.clear();
  ForEachQwkLine(text, message, ends,
                 [&message](std::string_view line) { message.lines.emplace_back(line); });
}

void ReadQwkBody(std::string_view text, QwkMessage& message, std::string& body, QwkLineEnds ends) {
  message.lines.clear();
  body.clear();
  // Appending to one string spares a string per line. The last line gets its CR LF even where the
  // text had no line end for it.
  ForEachQwkLine(text, message, ends, [&body](std::string_view line) {
    body.append(line);
    body.append("\r\n");
  });
}

std::string WriteQwkMessage(const QwkMessage& message, QwkTextForm form) {
  const char line_end = form.utf8 ? '\n' : kQwkLineEnd;
  // The header's form of a field: a UTF-8 one as its nearest code page 437 characters.
  const auto header_form = [&form](const std::string& field) {
    // Lengths are measured on this form, since a UTF-8 character can take several bytes: a name of
    // 8 bytes may be 6 characters and fit its field.
    return form.utf8 ? platform::Utf8ToCp437(field).text : field;
  };
  std::string text;
  const auto kludge = [&](std::string_view label, const std::string& field) {
    // A field of exactly 25 characters fits and gets no kludge line. The line carries the field as
    // given, not its code page 437 form, so nothing is lost to the conversion.
    if (header_form(field).size() > kQwkNameWidth) (text += label) += field + line_end;
  };
  kludge(kQwkeTo, message.to);
  if (form.from_line) kludge(kQwkeFrom, message.from);
  kludge(kQwkeSubject, message.subject);
  for (const std::string& line : message.lines) text += line + line_end;
  // Rounds up to whole blocks: 128 bytes give 255 / 128 = 1, 129 give 256 / 128 = 2. An empty text
  // would give 0, so max raises it to 1.
  const std::size_t blocks = std::max<std::size_t>(1, (text.size() + kQwkBlock - 1) / kQwkBlock);
  text.resize(blocks * kQwkBlock, ' ');
  QwkHeader header = message.header;
  header.to = header_form(message.to);
  header.from = header_form(message.from);
  header.subject = header_form(message.subject);
  // The header block counts itself, so 3 text blocks are written as 4. NextBlocks takes that one
  // off again.
  header.blocks = static_cast<long>(blocks + 1);
  return WriteQwkHeader(header) + text;
}

QwkMessageReader::~QwkMessageReader() {
  if (fd_ >= 0) close(fd_);
}

bool QwkMessageReader::Open(std::string_view dos_path) {
  fd_ = open(platform::HostPath(dos_path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // If fstat fails, the descriptor stays in fd_ and the destructor closes it.
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    platform::RaiseError(errno == ENOENT ? platform::kFileNotFound
                                         : platform::ErrorFromErrno(errno));
    return false;
  }
  size_ = st.st_size;
  // Passes over block 0. A file shorter than that starts at its own end, so the first Next finds
  // nothing left and returns kEnd.
  offset_ = std::min<long long>(size_, kQwkBlock);
  return true;
}

bool QwkMessageReader::ReadBlocks(std::size_t count, std::string& into) {
  constexpr std::size_t kPiece = 256 * 1024;
  const std::size_t wanted = count * kQwkBlock;
  into.clear();
  while (into.size() < wanted) {
    const long long end = buffer_at_ + static_cast<long long>(buffer_.size());
    // Serves what the buffer already holds and moves offset_ by the bytes taken. A request may
    // span two pieces: the loop takes the rest of one, loads the next at offset_ and goes on.
    if (offset_ >= buffer_at_ && offset_ < end) {
      const auto from = static_cast<std::size_t>(offset_ - buffer_at_);
      const std::size_t take = std::min(wanted - into.size(), buffer_.size() - from);
      into.append(buffer_, from, take);
      offset_ += static_cast<long long>(take);
      continue;
    }
    buffer_.resize(kPiece);
    const ssize_t got = pread(fd_, buffer_.data(), kPiece, offset_);
    if (got < 0 && errno == EINTR) continue;
    buffer_.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    buffer_at_ = offset_;
    if (got < 0) {
      platform::RaiseError(platform::ErrorFromErrno(errno));
      return false;
    }
    // The file ended early: into keeps what there was and the result is false, with no error
    // raised.
    if (got == 0) break;
  }
  return into.size() == wanted;
}

// Nothing is read here. ReadBlocks compares offset_ with the range of its buffer and loads a new
// piece if it lies outside.
void QwkMessageReader::Seek(long long offset) { offset_ = offset; }

QwkMessageReader::Step QwkMessageReader::Next(QwkMessage& message, std::string& why, bool read_text,
                                              QwkLineEnds ends) {
  const Step step = NextBlocks(message, why, read_text);
  if (step == Step::kMessage && read_text) ReadQwkText(text_, message, ends);
  return step;
}

QwkMessageReader::Step QwkMessageReader::NextBody(QwkMessage& message, std::string& body,
                                                  std::string& why, QwkLineEnds ends) {
  const Step step = NextBlocks(message, why, true);
  if (step == Step::kMessage) ReadQwkBody(text_, message, body, ends);
  return step;
}

QwkMessageReader::Step QwkMessageReader::NextBlocks(QwkMessage& message, std::string& why,
                                                    bool read_text) {
  const long long left = size_ - offset_;
  // Less than one block is left, so no header can follow. What remains decides between a proper
  // end and a file cut inside a block.
  if (left < static_cast<long long>(kQwkBlock)) {
    std::string tail;
    ReadBlocks(1, tail);
    if (IsBlankPadding(tail)) return Step::kEnd;
    why = "it ends inside a block";
    return Step::kBad;
  }
  // Taken before ReadBlocks moves offset_ past the header: offset 128 is block 1.
  block_ = static_cast<long>(offset_ / static_cast<long long>(kQwkBlock));
  if (!ReadBlocks(1, text_)) return Step::kBad;
  if (!ReadQwkHeader(text_, message.header, why)) {
    why += " at block " + std::to_string(block_);
    return Step::kBad;
  }
  const long long text_blocks = message.header.blocks - 1;
  // offset_ is already behind the header, so just the text blocks are compared with what is left.
  // Checking first means that a false count never leads to a read.
  if (text_blocks * static_cast<long long>(kQwkBlock) > size_ - offset_) {
    why = "the message at block " + std::to_string(block_) + " counts " +
          std::to_string(message.header.blocks) + " blocks, past the end of the file";
    return Step::kBad;
  }
  if (!read_text) {
    // With no text read, message.to, from and subject are not filled either; the names are in
    // message.header, cut to their fields.
    Seek(offset_ + text_blocks * static_cast<long long>(kQwkBlock));
    message.lines.clear();
    return Step::kMessage;
  }
  if (!ReadBlocks(static_cast<std::size_t>(text_blocks), text_)) {
    why = "it could not be read";
    return Step::kBad;
  }
  return Step::kMessage;
}

bool IsQwkBoardId(std::string_view id) {
  if (id.empty() || id.size() > 8) return false;
  // Dots, slashes and blanks are refused along with the rest, so an id cannot bring an extension
  // or a folder into the file name made from it.
  for (const char c : id) {
    if (!IsDigit(c) && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::string PlainQwkText(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte is compared unsigned, or letters above 127 could count as below 32 and be lost.
    // Each control byte turns into one blank; the printable rest of an escape sequence stays as
    // text.
    if (byte < 32 || byte == 127) c = ' ';
  }
  return platform::Trim(plain);
}

bool ReadQwkControl(const std::vector<std::string>& lines, QwkControl& control, std::string& why) {
  constexpr std::size_t kFixedLines = 11;
  control = QwkControl();
  if (lines.size() < kFixedLines) {
    why = "CONTROL.DAT holds " + std::to_string(lines.size()) + " lines, fewer than " +
          std::to_string(kFixedLines);
    return false;
  }
  control.board_name = lines[0];
  control.board_place = lines[1];
  control.board_phone = lines[2];
  control.sysop = lines[3];
  const std::size_t comma = lines[4].find(',');
  // Without a comma substr takes the whole line as the serial, and the empty board id is refused
  // below.
  control.serial = platform::Trim(lines[4].substr(0, comma));
  control.board_id =
      comma == std::string::npos ? "" : platform::Upper(platform::Trim(lines[4].substr(comma + 1)));
  control.created = lines[5];
  control.user_name = PlainQwkText(lines[6]);
  control.menu = lines[7];
  control.zero = lines[8];
  long count = 0;
  if (!IsQwkBoardId(control.board_id)) {
    why = "CONTROL.DAT line 5 names no board id of 1 to 8 letters and digits";
    return false;
  }
  if (!NumberOf(lines[9], control.messages)) control.messages = 0;  // only a hint
  // The line holds the count less one: 1 means two conferences, so 11 + 2 * 2 = 15 lines are
  // needed. The upper bound is tested before the count is used in that sum.
  if (!NumberOf(lines[10], count) || static_cast<std::size_t>(count) >= kQwkMaxConferences ||
      lines.size() < kFixedLines + 2 * static_cast<std::size_t>(count + 1)) {
    why = "CONTROL.DAT line 11 gives no conference count its lines hold";
    return false;
  }
  for (long k = 0; k <= count; ++k) {
    long number = 0;
    const std::string& line = lines[kFixedLines + 2 * static_cast<std::size_t>(k)];
    // NumberOf takes a blank line for 0, which would pass as conference 0, so blank lines are
    // refused separately. The limit keeps the number within its 16 bits.
    if (!NumberOf(line, number) || platform::Trim(line).empty() || number > 65535) {
      why = "CONTROL.DAT names a conference number \"" + line + "\" that is none";
      return false;
    }
    control.conferences.push_back(
        {static_cast<std::uint16_t>(number), PlainQwkText(lines[kFixedLines + 2 * k + 1])});
  }
  // The pairs end at line index 11 + 2 * (count + 1), and whatever follows is taken as file names.
  // With nothing there the list is empty.
  control.files.assign(lines.begin() + static_cast<long>(kFixedLines + 2 * (count + 1)),
                       lines.end());
  return true;
}

std::vector<std::string> WriteQwkControl(const QwkControl& control) {
  // The order here is the one ReadQwkControl indexes by. The last entry is the count less one, so
  // control needs at least one conference: for none it would be -1, which the reader refuses.
  std::vector<std::string> lines = {
      control.board_name,
      control.board_place,
      control.board_phone,
      control.sysop,
      control.serial + "," + control.board_id,
      control.created,
      control.user_name,
      control.menu,
      control.zero,
      std::to_string(control.messages),
      std::to_string(static_cast<long>(control.conferences.size()) - 1)};
  for (const QwkConferenceName& conference : control.conferences) {
    lines.push_back(std::to_string(conference.number));
    lines.push_back(conference.name);
  }
  lines.insert(lines.end(), control.files.begin(), control.files.end());
  return lines;
}

}  // namespace msgbase
