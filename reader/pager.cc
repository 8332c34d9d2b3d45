// Command V: the current message in a view that scrolls both ways, from its number line
// to its last line; lines longer than the screen go on in the next row, broken at a blank
// where one fits, counted in the columns the characters are shown in (a board's UTF-8
// message shows its characters as written). The mark stays.
// Only the position is kept: each page is read afresh from the file.
#include <algorithm>
#include <string>

#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "platform/utf8_text.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

constexpr int kTextRows = 24;  // rows 1 to 24; row 25 says where the view stands

// A row of the view: the screen's width in columns.
constexpr std::size_t kRowWidth = 80;

// Tabs to the next column 8k + 1, counted as the text before it is shown.
std::string Expanded(const std::string& line, bool utf8) {
  std::string out;
  for (const char c : line) {
    if (c == '\t') {
      std::size_t columns = utf8 ? platform::Utf8Columns(out) : out.size();
      do out += ' ';
      while (++columns % 8 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

// Calls `row` with the text of each screen row of the message, in order, until it says to
// stop; the number line as the read shows it (and `note` behind it) comes first.
template <typename Row>
void EachRow(const ReaderState& state, const std::string& path, std::string_view note, bool utf8,
             Row row) {
  platform::TextChannel file;
  OpenNamed(file, path);
  if (!file.IsOpen()) return;
  bool first = true;
  file.ReadLine();  // the blank or "Killed" line
  while (!file.AtEnd()) {
    std::string line = Expanded(file.ReadLine(), utf8);
    if (first) line = msgbase::ShownNumberLine(CurrentArea(state).mark, line) + std::string(note);
    first = false;
    for (const std::string& piece : msgbase::WrapAtWords(line, kRowWidth, utf8)) {
      if (!row(piece)) return;
    }
  }
  file.Close();
}

void DrawPage(const ReaderState& state, const std::string& path, std::string_view note, bool utf8,
              int top, int rows) {
  platform::ScreenBatch batch;
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  int at = 0;
  EachRow(state, path, note, utf8, [&](const std::string& text) {
    ++at;
    if (at < top) return true;
    PutAt(at - top + 1, 1, text, 7, 0, TextCodeOf(utf8));
    return at - top + 1 < kTextRows;
  });
  const int last = std::min(rows, top + kTextRows - 1);
  const std::string where = "Msg " + msgbase::Digits(CurrentArea(state).mark) + "  rows " +
                            std::to_string(top) + "-" + std::to_string(last) + " of " +
                            std::to_string(rows);
  PutAt(platform::kScreenRows, 1,
        Fitted(where + "   PgUp PgDn arrows Home End: scroll   q Esc: back", 79), 0, 3);
  platform::SetEchoColour(7, 0);
}

}  // namespace

void Pager(ReaderState& state) {
  const float mark = Mark(state);
  if (mark < 1 || mark > state.message_count) return;
  const std::string path = msgbase::MessagePath(state.root, CurrentFolder(state), mark);
  const std::string note = PrivateNote(state, CurrentFolder(state),
                                       ReadHeader(state, CurrentFolder(state), mark).side_key);
  const bool utf8 = TextOfMessage(state, CurrentFolder(state), path).utf8;
  int rows = 0;
  EachRow(state, path, note, utf8, [&rows](const std::string&) { return ++rows, true; });
  if (rows == 0) return;
  // The cursor is the view's top row; a page is the text rows.
  ListCursor view{.size = std::max(1, rows - kTextRows + 1), .rows = 1};
  for (;;) {
    DrawPage(state, path, note, utf8, view.at, rows);
    const ListKey key = KeyOf(platform::WaitKey());
    if (key == ListKey::kBack) return;
    if (key == ListKey::kPageUp || key == ListKey::kPageDown) {
      view.at =
          std::clamp(view.at + (key == ListKey::kPageUp ? -1 : 1) * (kTextRows - 1), 1, view.size);
    } else {
      MoveCursor(view, key);
    }
    view.top = view.at;
  }
}

}  // namespace reader
