// The PC's text screen: 80x25 cells of a code page 437 character (or of a character the
// code page lacks, from UTF-8 text) and a colour attribute, and one cursor. Knows nothing
// of any terminal.
#ifndef PLATFORM_SCREEN_H_
#define PLATFORM_SCREEN_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Colour attribute as in video memory: blink in bit 7, background in bits 4-6, foreground
// (0-15) in bits 0-3.
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15));
}
inline constexpr std::uint8_t kBlink = 0x80;
inline constexpr std::uint8_t kLightGreyOnBlack = Attribute(7, 0);

// ANSI colour indexes and the PC's colour numbers map onto each other by this one table, in
// both directions: red is ANSI 1 and PC 4, blue ANSI 4 and PC 1, and so on.
inline constexpr int kAnsiPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kLightGreyOnBlack;
  // 0: the cell shows ch. Else a character code page 437 lacks, ch its nearest form.
  char32_t unicode = 0;
  // The right half of a wide character, which stands in the cell before.
  bool continuation = false;
  bool operator==(const Cell&) const = default;
};

// What is about to take the screen's rows away: a scroll up at the bottom row, or a clear.
enum class PageTurn { kScroll, kClear };

class ScreenBuffer {
 public:
  ScreenBuffer();
  // A copy, or an assignment, takes the cells and the cursor, never the page turn hook,
  // which belongs to whoever set it.
  ScreenBuffer(const ScreenBuffer& other)
      : cells_(other.cells_), row_(other.row_), col_(other.col_) {}
  ScreenBuffer& operator=(const ScreenBuffer& other) {
    cells_ = other.cells_;
    row_ = other.row_;
    col_ = other.col_;
    return *this;
  }

  // Called with the screen as it stands just before each scroll or clear, so that a viewer
  // can show a page before its rows go; none by default. The hook reads the screen and
  // writes nothing on it.
  void SetPageTurnHook(std::function<void(PageTurn)> hook) { page_turn_ = std::move(hook); }

  // Rows and columns count from 1.
  const Cell& At(int row, int col) const;
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void SetCursor(int row, int col);  // clamped to the screen

  // Writes a glyph at the cursor and advances; past column 80 the cursor wraps to the next
  // row, and below row 25 the screen scrolls up one row (the new row blank in attr).
  void PutGlyph(std::uint8_t ch, std::uint8_t attr);
  // The same for a character code page 437 lacks, of 1 or 2 columns (`nearest` its nearest
  // form in the code page): a wide one takes two cells, the second its continuation, and
  // one that would stand in column 80 goes to the next row, column 80 left blank. A cell
  // written over half of a wide character leaves its other half blank.
  void PutCharacter(char32_t c, std::uint8_t nearest, int columns, std::uint8_t attr);
  // A character of UTF-8 text: its code page 437 byte where the code page has it, else
  // itself by PutCharacter. A combining mark and a direction control take no cell (they
  // are dropped), and a C1 control shows as "?", so no cell holds a control.
  void PutUnicode(char32_t c, std::uint8_t attr);
  void CarriageReturn();
  void LineFeed(std::uint8_t attr);  // down one row, scrolling at the bottom
  void Backspace();                  // left one column, not past column 1; erases nothing
  void Tab(std::uint8_t attr);       // blanks up to the next column 8k + 1
  void Clear(std::uint8_t attr);     // all blank; cursor to row 1, column 1
  void EraseToEndOfRow(std::uint8_t attr);

  // The characters of a row as they stand (80 of them), for tests and logs.
  std::string RowText(int row) const;
  // The same in UTF-8, a wide character once for its two cells.
  std::string RowUtf8(int row) const;

 private:
  void ScrollUp(std::uint8_t attr);
  // Puts the cell in column `col` of the cursor's row, blanking the rest of a wide
  // character it stands on.
  void Place(int col, const Cell& cell);
  void Advance(std::uint8_t attr);

  std::array<std::array<Cell, kScreenCols>, kScreenRows> cells_;
  int row_ = 1;
  int col_ = 1;
  std::function<void(PageTurn)> page_turn_;
};

}  // namespace platform

#endif  // PLATFORM_SCREEN_H_
