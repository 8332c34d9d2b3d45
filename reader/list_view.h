// What the reader's lists and its pager share: the keys that move through them, a page of
// rows with a cursor, the one machine that draws every list's frame and runs its keys, the
// header lines of a message as a row shows them, and fields cut or padded to their columns.
#ifndef READER_LIST_VIEW_H_
#define READER_LIST_VIEW_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "reader/state.h"

namespace reader {

// The keys without a character, as the keyboard gives them: character 0 and the PC's key
// code.
inline constexpr std::string_view kKeyUp("\0\x48", 2);
inline constexpr std::string_view kKeyDown("\0\x50", 2);
inline constexpr std::string_view kKeyPageUp("\0\x49", 2);
inline constexpr std::string_view kKeyPageDown("\0\x51", 2);
inline constexpr std::string_view kKeyHome("\0\x47", 2);
inline constexpr std::string_view kKeyEnd("\0\x4f", 2);

enum class ListKey { kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kEnter, kBack, kOther };
// The keys above as moves; Enter; q, Q and Esc go back.
ListKey KeyOf(std::string_view key);

// A cursor on items 1..size, shown `rows` at a time from `top`.
struct ListCursor {
  int size = 0;
  int rows = 1;
  int at = 1;
  int top = 1;
};
// Puts the cursor on `item` and its page around it.
void PlaceCursor(ListCursor& cursor, int item);
// Moves the cursor by a move key (the others change nothing); false when the key is none.
bool MoveCursor(ListCursor& cursor, ListKey key);

// A list in another order than its numbers': order[item - 1] is the number shown as item
// `item`. An empty order is the numbers' own. A number the order lacks is item 1.
int NumberAt(const std::vector<std::uint32_t>& order, int item);
int ItemOf(const std::vector<std::uint32_t>& order, int number);

// Where a list stands on the screen: its items on `rows` rows from `first_row`, its keys
// line on `keys_row` in the colour given. With `cursor_on_item` the terminal's cursor is
// left on the item under the list's cursor; else where the last drawing left it.
struct ListFrame {
  int first_row = 3;
  int rows = 21;
  int keys_row = 24;
  std::string_view keys;
  int keys_colour = 11;
  bool cursor_on_item = false;
};

// What comes of a key a list acted on.
enum class ListStep { kStay, kBack };

// What one list gives the machine. `top` draws the rows above the items (title, heading);
// `item` draws item `item` on screen row `row`, standing out when under the cursor;
// `bottom`, when set, draws below the keys line. `move`, when set, takes the move keys in
// place of the cursor over 1..size (a list that holds a page at a time pages there), true
// when the key was a move. `act` takes every other key but Esc, q and Q, which go back.
struct ListRows {
  std::function<void(const ListCursor& cursor)> top;
  std::function<void(int row, int item, bool under_cursor)> item;
  std::function<void()> bottom;
  std::function<bool(ListCursor& cursor, ListKey key)> move;
  std::function<ListStep(ListCursor& cursor, const std::string& key, ListKey list_key)> act;
};

// The list machine: draws the page (cleared in light grey on black, in one paint), waits
// for a key, moves or acts on it, until a key goes back. `cursor.rows` is the frame's.
void RunList(const ListFrame& frame, ListCursor& cursor, const ListRows& rows);

// Lines 1 to 5 of a message file as a list shows them. A missing file, or one cut short,
// gives what it has: the list never stops on a bad file.
struct MessageHeader {
  bool present = false;
  bool killed = false;
  std::string date;  // mm-dd-yy of the number line
  std::string from;
  std::string to;
  std::string subject;
  std::string side_key;  // the key of the area's side file; "" for a file of fewer lines
};
MessageHeader ReadHeader(const ReaderState& state, const std::string& folder, float number);

// The subject a reply chain shares: without leading blanks and "Re:" prefixes (any case,
// blanks between them), in upper case.
std::string ThreadSubject(std::string_view subject);

// True when message `number` of the area in `folder` is a board's message in UTF-8; for
// the rows a list shows (it reads the area's side file).
bool IsUtf8Message(const ReaderState& state, const std::string& folder, float number);
platform::TextCode TextCodeOf(bool utf8);

// `text` cut to `width` columns, or padded with blanks to them. UTF-8 text (`utf8`) counts
// the columns its characters take; one that would pass the width is left out whole.
std::string Fitted(std::string_view text, int width, bool utf8 = false);
// At row `row`, column `col`: the text's bytes as glyphs in the colour given (UTF-8 text
// as its characters).
void PutAt(int row, int col, std::string_view text, int foreground, int background,
           platform::TextCode code = platform::TextCode::kCp437);
// A one-line notice on row 4 below the menu, until a key.
void Notice(std::string_view text);

}  // namespace reader

#endif  // READER_LIST_VIEW_H_
