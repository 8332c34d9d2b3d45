// What the reader's lists and its pager share: the keys that move through them, a page of
// rows with a cursor, the header lines of a message as a row shows them, and fields cut or
// padded to their columns.
#ifndef READER_LIST_VIEW_H_
#define READER_LIST_VIEW_H_

#include <string>
#include <string_view>

#include "reader/state.h"

namespace reader {

enum class ListKey { kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kEnter, kBack, kOther };
// The cursor and function keys come as character 0 and the PC's key code; q, Q and Esc go
// back.
ListKey KeyOf(const std::string& key);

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

// Lines 1 to 5 of a message file as a list shows them. A missing file, or one cut short,
// gives what it has: the list never stops on a bad file.
struct MessageHeader {
  bool present = false;
  bool killed = false;
  std::string date;  // mm-dd-yy of the number line
  std::string from;
  std::string to;
  std::string subject;
};
MessageHeader ReadHeader(const ReaderState& state, const std::string& folder, float number);

// The subject a reply chain shares: without leading blanks and "Re:" prefixes (any case,
// blanks between them), in upper case.
std::string ThreadSubject(std::string_view subject);

// `text` cut to `width` columns, or padded with blanks to them.
std::string Fitted(std::string_view text, int width);
// At row `row`, column `col`: the text's bytes as glyphs in the colour given.
void PutAt(int row, int col, std::string_view text, int foreground, int background);
// A one-line notice on row 4 below the menu, until a key.
void Notice(std::string_view text);

}  // namespace reader

#endif  // READER_LIST_VIEW_H_
