// The keys, cursor, header rows and fields of the reader's lists and pager.
#include "reader/list_view.h"

#include <algorithm>

#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_side.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "platform/utf8_text.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

// The arrow and paging keys arrive as two bytes, the first of them zero, so the whole string is
// compared, length included. Whatever matches nothing becomes kOther, and RunList still passes the
// raw key on to the list's act.
ListKey KeyOf(std::string_view key) {
  if (key == kKeyUp) return ListKey::kUp;
  if (key == kKeyDown) return ListKey::kDown;
  if (key == kKeyPageUp) return ListKey::kPageUp;
  if (key == kKeyPageDown) return ListKey::kPageDown;
  if (key == kKeyHome) return ListKey::kHome;
  if (key == kKeyEnd) return ListKey::kEnd;
  if (key == "\r") return ListKey::kEnter;
  if (key == "\x1b" || key == "q" || key == "Q") return ListKey::kBack;
  return ListKey::kOther;
}

// An item already on the page leaves `top` alone. Otherwise `top` goes to a page boundary: with 21
// rows, item 50 gives 50 - 49 % 21 = 43, the third page after 1 and 22. `rows` must be set, and
// not zero, before the call.
void PlaceCursor(ListCursor& cursor, int item) {
  cursor.at = std::clamp(item, 1, std::max(1, cursor.size));
  if (cursor.at < cursor.top || cursor.at >= cursor.top + cursor.rows) {
    cursor.top = cursor.at - (cursor.at - 1) % cursor.rows;
  }
}

// A move key that cannot move, such as Up on item 1, still returns true, so RunList does not hand
// it to act.
bool MoveCursor(ListCursor& cursor, ListKey key) {
  int at = cursor.at;
  switch (key) {
    case ListKey::kUp:
      at -= 1;
      break;
    case ListKey::kDown:
      at += 1;
      break;
    case ListKey::kPageUp:
      at -= cursor.rows;
      cursor.top = std::max(1, cursor.top - cursor.rows);
      break;
    case ListKey::kPageDown:
      at += cursor.rows;
      // `top` moves by a page along with the cursor, which so keeps its screen row: with 50 items
      // in 21 rows, item 5 under top 1 becomes item 26 under top 22. On the last page `top` stays
      // and only the cursor goes on, to the clamp below.
      if (cursor.top + cursor.rows <= cursor.size) cursor.top += cursor.rows;
      break;
    case ListKey::kHome:
      at = 1;
      break;
    case ListKey::kEnd:
      at = cursor.size;
      break;
    default:
      return false;
  }
  // The inner max keeps the upper bound at 1 for an empty list, since clamp needs its bounds in
  // order.
  at = std::clamp(at, 1, std::max(1, cursor.size));
  cursor.at = at;
  if (at < cursor.top) cursor.top = at;
  // Scrolls just far enough to show the cursor: End in 50 items with 21 rows gives top 30, a full
  // last page.
  if (at >= cursor.top + cursor.rows) cursor.top = at - cursor.rows + 1;
  return true;
}

// With an order given, `item` must lie in 1 to its size; nothing here checks it.
int NumberAt(const std::vector<std::uint32_t>& order, int item) {
  return order.empty() ? item : static_cast<int>(order[static_cast<std::size_t>(item - 1)]);
}

int ItemOf(const std::vector<std::uint32_t>& order, int number) {
  if (order.empty()) return number;
  const auto at = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(number));
  return at == order.end() ? 1 : static_cast<int>(at - order.begin()) + 1;
}

namespace {

void DrawList(const ListFrame& frame, const ListCursor& cursor, const ListRows& rows) {
  platform::ScreenBatch batch;
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  rows.top(cursor);
  for (int item = cursor.top; item < cursor.top + frame.rows && item <= cursor.size; ++item) {
    rows.item(frame.first_row + item - cursor.top, item, item == cursor.at);
  }
  PutAt(frame.keys_row, 1, frame.keys, frame.keys_colour, 0);
  if (rows.bottom) rows.bottom();
  platform::SetEchoColour(7, 0);
  // Done last, because each PutAt before it moves the terminal's cursor.
  if (frame.cursor_on_item) platform::Locate(frame.first_row + cursor.at - cursor.top, 1);
}

}  // namespace

void RunList(const ListFrame& frame, ListCursor& cursor, const ListRows& rows) {
  cursor.rows = frame.rows;
  for (;;) {
    DrawList(frame, cursor, rows);
    const std::string key = platform::WaitKey();
    const ListKey list_key = KeyOf(key);
    // Moves are tried first, and either way the loop redraws, so a change made by move or act
    // shows on the next pass.
    if (rows.move ? rows.move(cursor, list_key) : MoveCursor(cursor, list_key)) continue;
    if (list_key == ListKey::kBack) return;
    if (rows.act(cursor, key, list_key) == ListStep::kBack) return;
  }
}

MessageHeader ReadHeader(const ReaderState& state, const std::string& folder, float number) {
  MessageHeader header;
  const std::string path = msgbase::MessagePath(state.root, folder, number);
  if (!platform::FileExists(path)) return header;
  platform::TextChannel file;
  OpenNamed(file, path);
  header.present = true;
  std::string lines[5];
  int read = 0;
  for (std::string& line : lines) {
    if (file.AtEnd()) break;
    line = file.ReadLine();
    ++read;
  }
  file.Close();
  header.killed = msgbase::IsKilled(lines[0]);
  header.date = msgbase::DateOrEmpty(lines[1]);
  header.from = msgbase::FieldOrEmpty(lines[2]);
  header.to = msgbase::FieldOrEmpty(lines[3]);
  header.subject = msgbase::FieldOrEmpty(lines[4]);
  if (read == 5) header.side_key = msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]);
  return header;
}

bool IsUtf8Message(const ReaderState& state, const std::string& folder, float number) {
  return TextOfMessage(state, folder, msgbase::MessagePath(state.root, folder, number)).utf8;
}

platform::TextCode TextCodeOf(bool utf8) {
  return utf8 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437;
}

// Upper case comes first so that one comparison finds any spelling: "Re: re: Lunch" ends as
// "LUNCH", and "Re:" alone as an empty string.
std::string ThreadSubject(std::string_view subject) {
  std::string text = platform::Upper(subject);
  for (;;) {
    text = platform::TrimLeft(text);
    if (!text.starts_with("RE:")) break;
    text.erase(0, 3);
  }
  return platform::Trim(text);
}

std::string Fitted(std::string_view text, int width, bool utf8) {
  width = std::max(0, width);
  if (!utf8) {
    std::string fitted(text.substr(0, static_cast<std::size_t>(width)));
    fitted.resize(static_cast<std::size_t>(width), ' ');
    return fitted;
  }
  std::string fitted;
  int columns = 0;
  platform::Utf8Char c;
  for (std::size_t at = 0; at < text.size(); at += c.length) {
    // A byte that does not decode counts as one column. With width 5, a third two-column character
    // would reach 6, so two are kept and one blank is added.
    const int taken = platform::DecodeUtf8(text, at, c) ? platform::Utf8CharColumns(c.c) : 1;
    if (columns + taken > width) break;
    fitted += text.substr(at, c.length);
    columns += taken;
  }
  return fitted + std::string(static_cast<std::size_t>(width - columns), ' ');
}

void PutAt(int row, int col, std::string_view text, int foreground, int background,
           platform::TextCode code) {
  platform::Locate(row, col);
  platform::SetEchoColour(foreground, background);
  platform::ScreenPut(text, code);
}

void Notice(std::string_view text) {
  platform::Locate(4, 1);
  platform::SetEchoColour(15, 0);
  platform::ScreenPut(std::string(text) + " Press any key.");
  platform::SetEchoColour(7, 0);
  platform::WaitKey();
}

}  // namespace reader
