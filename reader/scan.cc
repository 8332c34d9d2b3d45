// Command S: one row per message from a start number to the last, with its number, author
// and addressee; the user's own name stands out in bright yellow, and in a board's area a
// private message is marked.
#include <algorithm>
#include <cmath>
#include <string>

#include "msgbase/base_names.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_side.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// Where a board's private message has its mark: columns 77 to 79, column 80 left blank so
// that the row does not wrap.
constexpr int kMarkCol = platform::kScreenCols - kPrivateColumns + 1;

// The colour and the blank in front of a name: the user's own name (the profile's compared
// exactly, or the board's in any case) in bright yellow, every other name in bright magenta.
std::string NameColour(const ReaderState& state, const std::string& board_name,
                       const std::string& name) {
  return std::string(IsOwnName(state, board_name, name) ? kYellow : kMagenta) + " ";
}

// The first message of the scan. A negative or fractional start names no message file, so
// it is taken to the nearest whole number and to 1 at least.
float StartOf(const std::string& typed, float mark) {
  float start = typed.empty() ? mark : msgbase::NumericValue(typed);
  start = std::round(start);
  return start < 1 ? 1 : start;
}

}  // namespace

void HeaderScan(ReaderState& state) {
  platform::ConsoleWrite(std::string(kWhite) + "Enter a number or CR to start :");
  platform::Locate(4, 32);
  const std::string typed = platform::LineInput(platform::AfterEnter::kStay);
  platform::ConsoleWriteLine("");
  platform::ScreenBatch batch;  // the rows reach the terminal a screen at a time
  const float start = StartOf(typed, Mark(state));
  platform::SetEchoColour(7, 0);
  const std::string board_name = BoardUserName(state);
  const PrivateMarks marks = LoadPrivateMarks(state, CurrentFolder(state));
  const bool board = marks.board;

  for (float n = start; n <= state.message_count; ++n) {
    platform::TextChannel file;
    OpenNamed(file, msgbase::MessagePath(state.root, CurrentFolder(state), n));
    file.ReadLine();
    const std::string number_line = file.ReadLine();

    // Numbers 1 to 9 get one blank more, so the labels of messages 1 to 99 line up; from 100
    // on the row is one column wider for every further digit.
    const std::string file_name = msgbase::MessageFileName(n);
    platform::ConsoleWrite(std::string(kYellow) + "Msg No:");
    platform::ConsoleWrite(platform::Blanks(std::max(0, 6 - static_cast<int>(file_name.size()))));
    platform::ConsoleWrite(std::string(kWhite) + " " + msgbase::NumberText(n) + " ");

    platform::ConsoleWrite(std::string(kYellowOnBlue) + "From:");
    const std::string from_line = file.ReadLine();
    const std::string author = msgbase::FieldOf(from_line);
    const std::string to_line = file.ReadLine();
    // A board's UTF-8 message shows its names as written, and counts them in columns.
    const bool utf8 =
        board && TextOfMessage(state, CurrentFolder(state),
                               msgbase::MessagePath(state.root, CurrentFolder(state), n))
                     .utf8;
    const platform::TextCode code = utf8 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437;
    platform::ConsoleWrite(NameColour(state, board_name, author));
    platform::ConsoleWriteText(author, code);
    // The addressee starts at column 49 while the From line fits in 35 characters; a longer
    // one pushes "To:" right behind the author.
    const int from_width =
        static_cast<int>(utf8 ? platform::Utf8Columns(from_line) : from_line.size());
    platform::ConsoleWrite(platform::Blanks(std::max(0, 35 - from_width)));

    platform::ConsoleWrite(std::string(kYellowOnBlue) + "To:");
    const std::string addressee = msgbase::FieldOf(to_line);
    platform::ConsoleWrite(NameColour(state, board_name, addressee));
    const int addressee_col = platform::Screen().CursorCol();
    platform::ConsoleWriteText(addressee, code);
    // In a board's area a private message has the mark at the row's end, where the
    // addressee leaves room for it and a blank before it.
    if (board && !file.AtEnd()) {
      const std::string subject_line = file.ReadLine();
      const int col = platform::Screen().CursorCol();
      const std::string key = msgbase::QwkSideKey(number_line, from_line, to_line, subject_line);
      if (col >= addressee_col && col < kMarkCol && marks.keys.count(key) != 0) {
        platform::ConsoleWrite(platform::Blanks(kMarkCol - col) + kWhite + kPrivateMark);
      }
    }
    platform::ConsoleWriteLine("");
    file.Close();
  }

  platform::ConsoleWrite(std::string(kWhite) + "Please press any key to continue");
  platform::WaitKey();
}

}  // namespace reader
