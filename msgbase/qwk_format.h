// The QWK mail packet as boards write it and offline readers take it: MESSAGES.DAT, a file
// of 128-byte blocks (block 0 the packet's header, then per message one header block and
// its text blocks), and CONTROL.DAT, the lines that name the board, the user and the
// conferences. A reply packet (REP) holds BBSID.MSG in the same layout, with the
// conference number in the message number field. The QWKE extension carries From, To and
// Subject longer than their 25-character fields in kludge lines at the start of the text.
// Everything here is untrusted input read from the network: each reader checks what it
// takes and says what was wrong.
#ifndef MSGBASE_QWK_FORMAT_H_
#define MSGBASE_QWK_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr char kQwkMessagesFile[] = "MESSAGES.DAT";
inline constexpr char kQwkControlFile[] = "CONTROL.DAT";

inline constexpr std::size_t kQwkBlock = 128;
// The character that ends a line of a message's text (227, a pi in code page 437).
inline constexpr char kQwkLineEnd = '\xE3';
// The active flag: a message marked for deletion is not filed.
inline constexpr unsigned char kQwkActive = 0xE1;
inline constexpr unsigned char kQwkDeleted = 0xE2;
// A message longer than this many blocks (its header block included) is no message: the
// count was garbled. It is 1 MiB of text, far beyond what a board sends.
inline constexpr long kQwkMaxBlocks = 8192;
// The width of the To, From and Subject fields of a header block.
inline constexpr std::size_t kQwkNameWidth = 25;

// Where each field of a header block lies: its offset and width in bytes.
struct QwkField {
  std::size_t at;
  std::size_t width;
};
inline constexpr QwkField kQwkStatus{0, 1};
inline constexpr QwkField kQwkNumber{1, 7};  // in a REP: the conference number
inline constexpr QwkField kQwkDate{8, 8};    // mm-dd-yy
inline constexpr QwkField kQwkTime{16, 5};   // hh:mm
inline constexpr QwkField kQwkTo{21, 25};
inline constexpr QwkField kQwkFrom{46, 25};
inline constexpr QwkField kQwkSubject{71, 25};
inline constexpr QwkField kQwkPassword{96, 12};
inline constexpr QwkField kQwkReplyTo{108, 8};
inline constexpr QwkField kQwkBlocks{116, 6};      // header block and text blocks
inline constexpr QwkField kQwkActiveFlag{122, 1};  // kQwkActive or kQwkDeleted
inline constexpr QwkField kQwkConference{123, 2};  // binary, low byte first
inline constexpr QwkField kQwkLogical{125, 2};     // binary: its place in the packet
inline constexpr QwkField kQwkNetworkTag{127, 1};  // '*' when a network tagline follows

// The status byte: ' ' and '-' are public (unread, read), '+' and '*' private (unread,
// read), '~' and '`' a comment to the sysop, '%' '^' '!' '#' '$' protected by a password.
inline constexpr char kQwkPublic = ' ';
inline constexpr char kQwkPrivate = '+';
bool QwkStatusIsPrivate(char status);

// One header block, its fields as text without their blank padding.
struct QwkHeader {
  char status = kQwkPublic;
  long number = 0;  // in a REP: the conference number
  std::string date = "01-01-80";
  std::string time = "00:00";
  std::string to;  // each at most kQwkNameWidth characters
  std::string from;
  std::string subject;
  std::string password;
  long reply_to = 0;  // the number of the message answered; 0 for none
  long blocks = 1;    // the header block and the text blocks after it
  bool deleted = false;
  std::uint16_t conference = 0;
  std::uint16_t logical = 0;
  bool network_tag = false;
};

// Reads a header block; false, with `why`, for a block that is no header (a number, block
// count or reply number that is not digits, a date or time of the wrong form, a block count
// below 1 or above kQwkMaxBlocks).
bool ReadQwkHeader(std::string_view block, QwkHeader& header, std::string& why);
// The 128 bytes of the header block; texts too long for their fields are cut.
std::string WriteQwkHeader(const QwkHeader& header);

// A message as a reader shows it: the full names and subject (those of the header, or of
// the QWKE kludge lines when the text has them) and the lines of the text.
struct QwkMessage {
  QwkHeader header;
  std::string to;
  std::string from;
  std::string subject;
  std::vector<std::string> lines;
};

// The QWKE kludge lines at the start of a text that carry the long fields.
inline constexpr char kQwkeTo[] = "To: ";
inline constexpr char kQwkeFrom[] = "From: ";
inline constexpr char kQwkeSubject[] = "Subject: ";

// How the lines of a text end: at 227 (or CR, or LF) as QWK has it, or, in a text the
// packet's HEADERS.DAT marks UTF-8, at CR or LF alone: 227 is a lead byte of many UTF-8
// characters (CJK among them), which must stay whole.
enum class QwkLineEnds { kQwk, kUtf8 };

// The lines of a message's text blocks: a line ends at 227 (not in kUtf8), at CR (an LF
// behind it belongs to it) or at a lone LF; the blanks (and NULs) that pad the last block
// are dropped, and so is the line end of the last line. Leading QWKE kludge lines (To:,
// From:, Subject:, in any order, each once) fill the message's long fields and are not
// lines of the text.
void ReadQwkText(std::string_view text, QwkMessage& message, QwkLineEnds ends = QwkLineEnds::kQwk);
// The same lines as one piece, each followed by CR LF, as a message file holds them; the
// long fields are filled as ReadQwkText fills them and message.lines is left empty.
void ReadQwkBody(std::string_view text, QwkMessage& message, std::string& body,
                 QwkLineEnds ends = QwkLineEnds::kQwk);

// How a message's text is written. A UTF-8 text (its long fields UTF-8 too) has its lines
// end in LF, as a board that marks it Utf8 in HEADERS.DAT reads it, and its header fields
// hold the code page 437 form of the long ones. A reply packet writes no From line: a
// board takes the sender from the account, not from the text.
struct QwkTextForm {
  bool utf8 = false;
  bool from_line = true;
};

// The header block and text blocks of a message: the header's fields from the message's
// long ones (cut to their width), a kludge line for each field longer than its width (in
// characters), each line followed by 227 (LF for UTF-8), blanks to the end of the last
// block (at least one text block), and the block count to match. The header's own names
// and block count are not used.
std::string WriteQwkMessage(const QwkMessage& message, QwkTextForm form = {});

// MESSAGES.DAT (or the .MSG of a REP) read one message at a time, a block at a time, so
// memory stays flat whatever the packet's size. Block 0, the packet's header, is passed
// over. Closes the file when it goes.
class QwkMessageReader {
 public:
  QwkMessageReader() = default;
  ~QwkMessageReader();
  QwkMessageReader(const QwkMessageReader&) = delete;
  QwkMessageReader& operator=(const QwkMessageReader&) = delete;

  // False, with the run-time error raised, when the file cannot be opened.
  bool Open(std::string_view dos_path);
  enum class Step { kMessage, kEnd, kBad };
  // The next message, deleted ones too (header.deleted says). kBad, with `why`, for a
  // header block that is no header, a block count that runs past the end of the file, or
  // bytes after the last whole block that are not blank padding; nothing can be read after.
  // Without read_text the text blocks are passed over unread and the message has no lines.
  Step Next(QwkMessage& message, std::string& why, bool read_text = true,
            QwkLineEnds ends = QwkLineEnds::kQwk);
  // The same, the text read as ReadQwkBody reads it: in one piece, no string per line.
  Step NextBody(QwkMessage& message, std::string& body, std::string& why,
                QwkLineEnds ends = QwkLineEnds::kQwk);
  // The number of the block the last message began at (1 for the first).
  long block() const { return block_; }
  // Where the next message begins, and a return there (to an offset offset() gave).
  long long offset() const { return offset_; }
  void Seek(long long offset);

 private:
  Step NextBlocks(QwkMessage& message, std::string& why, bool read_text);
  bool ReadBlocks(std::size_t count, std::string& into);
  int fd_ = -1;
  long long size_ = 0;
  long long offset_ = 0;
  long block_ = 0;
  // The file is read a large piece at a time: most messages take a block or a few.
  std::string buffer_;
  long long buffer_at_ = 0;  // where in the file buffer_ begins
  std::string text_;         // the last message's text blocks, kept for the next
};

// CONTROL.DAT: the board, the packet and its conferences, line by line.
struct QwkConferenceName {
  std::uint16_t number = 0;
  std::string name;
};
struct QwkControl {
  std::string board_name;                      // line 1
  std::string board_place;                     // line 2
  std::string board_phone;                     // line 3
  std::string sysop;                           // line 4
  std::string serial = "0";                    // line 5, before the comma
  std::string board_id;                        // line 5, after the comma: 1 to 8 letters and digits
  std::string created;                         // line 6: mm-dd-yyyy,hh:mm:ss
  std::string user_name;                       // line 7: the user's name as the board knows it
  std::string menu;                            // line 8
  std::string zero = "0";                      // line 9
  long messages = 0;                           // line 10
  std::vector<QwkConferenceName> conferences;  // line 11: their count less one; then pairs
  std::vector<std::string> files;  // the welcome, news and goodbye files named after them
};

// The most conferences a CONTROL.DAT may name: one per conference number.
inline constexpr std::size_t kQwkMaxConferences = 65536;

// Reads CONTROL.DAT from its lines; false, with `why`, when the lines are too few, the
// board id is missing or not 1 to 8 letters and digits (it names the REP), or the
// conference count or a conference number is no number of its range. The board id comes
// back in upper case; the user's name and the conference names come back as PlainQwkText.
bool ReadQwkControl(const std::vector<std::string>& lines, QwkControl& control, std::string& why);
std::vector<std::string> WriteQwkControl(const QwkControl& control);

// Network text as a line of the base's own files can hold it: every control character (an
// escape sequence's ESC among them) a blank, and no blanks at either end.
std::string PlainQwkText(std::string_view text);

// True for a board id that may name a file: 1 to 8 letters and digits.
bool IsQwkBoardId(std::string_view id);

}  // namespace msgbase

#endif  // MSGBASE_QWK_FORMAT_H_
