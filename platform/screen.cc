// The PC's text screen: cells, cursor, wrap at column 80 and scroll at row 25.
#include "platform/screen.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/utf8_text.h"

namespace platform {
namespace {

// Characters a terminal would act on rather than show.
bool IsDirectionControl(char32_t c) {
  return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

ScreenBuffer::ScreenBuffer() {
  for (auto& row : cells_) row.fill(Cell{});
}

const Cell& ScreenBuffer::At(int row, int col) const {
  // A position off the screen reads the nearest edge cell: At(0, 81) gives row 1, column 80.
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  return cells_[row - 1][col - 1];
}

void ScreenBuffer::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
}

void ScreenBuffer::PutGlyph(std::uint8_t ch, std::uint8_t attr) {
  Place(col_, Cell{ch, attr});
  Advance(attr);
}

void ScreenBuffer::PutCharacter(char32_t c, std::uint8_t nearest, int columns, std::uint8_t attr) {
  // The blank in column 80 makes the cursor wrap, so both halves stand in one row, from column 1.
  if (columns == 2 && col_ == kScreenCols) PutGlyph(' ', attr);
  Place(col_, Cell{nearest, attr, c});
  if (columns == 2) {
    // The column is at most 79 here, so this step cannot wrap. The first Place has already cleared
    // an old continuation in the next cell, so the second does not blank the half just written.
    Advance(attr);
    Place(col_, Cell{' ', attr});
    cells_[row_ - 1][col_ - 1].continuation = true;
  }
  Advance(attr);
}

void ScreenBuffer::PutUnicode(char32_t c, std::uint8_t attr) {
  if (c < 0x80) {
    PutGlyph(static_cast<std::uint8_t>(c), attr);
    return;
  }
  if (c <= 0x9f) {
    PutGlyph('?', attr);
    return;
  }
  const int columns = Utf8CharColumns(c);
  if (columns == 0 || IsDirectionControl(c)) return;
  const Cp437Text nearest = Utf8ToCp437(EncodeUtf8(c));
  const auto first = nearest.text.size() == 1 ? static_cast<std::uint8_t>(nearest.text[0])
                                              : static_cast<std::uint8_t>('?');
  // A character the code page has is stored as its byte alone, with unicode left 0: U+00E9 becomes
  // 0x82.
  if (nearest.replaced == 0) {
    PutGlyph(first, attr);
  } else {
    PutCharacter(c, first, columns, attr);
  }
}

// Columns count from 1, so row[col - 1] is the target, row[col - 2] its left neighbour and
// row[col] its right. With a wide character in columns 10 and 11, writing at 11 blanks 10 and
// writing at 10 blanks 11; the blanked half keeps its own colours.
void ScreenBuffer::Place(int col, const Cell& cell) {
  auto& row = cells_[row_ - 1];
  if (row[col - 1].continuation && col > 1) row[col - 2] = Cell{' ', row[col - 2].attr};
  if (col < kScreenCols && row[col].continuation) row[col] = Cell{' ', row[col].attr};
  row[col - 1] = cell;
}

// As the PC's video service does: the cursor wraps at once after a glyph in column 80.
void ScreenBuffer::Advance(std::uint8_t attr) {
  if (++col_ > kScreenCols) {
    col_ = 1;
    LineFeed(attr);
  }
}

void ScreenBuffer::CarriageReturn() { col_ = 1; }

void ScreenBuffer::LineFeed(std::uint8_t attr) {
  if (row_ == kScreenRows) {
    ScrollUp(attr);
  } else {
    ++row_;
  }
}

void ScreenBuffer::Backspace() {
  if (col_ > 1) --col_;
}

void ScreenBuffer::Tab(std::uint8_t attr) {
  // At least one blank is written, so a tab at a stop moves to the next: column 9 goes to 17. From
  // column 73, eight blanks fill the row and the wrap to column 1 ends the loop.
  do {
    PutGlyph(' ', attr);
  } while (col_ != 1 && (col_ - 1) % 8 != 0);
}

void ScreenBuffer::Clear(std::uint8_t attr) {
  if (page_turn_) page_turn_(PageTurn::kClear);
  for (auto& row : cells_) row.fill(Cell{' ', attr});
  row_ = 1;
  col_ = 1;
}

void ScreenBuffer::EraseToEndOfRow(std::uint8_t attr) {
  auto& row = cells_[row_ - 1];
  // With the cursor on a right half, the left half lies outside the erased range and must be
  // blanked separately.
  if (row[col_ - 1].continuation && col_ > 1) row[col_ - 2] = Cell{' ', row[col_ - 2].attr};
  std::fill(row.begin() + (col_ - 1), row.end(), Cell{' ', attr});
}

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  // A wide character gives its nearest form and a blank, which keeps one byte per column.
  for (int col = 1; col <= kScreenCols; ++col) text += static_cast<char>(At(row, col).ch);
  return text;
}

std::string ScreenBuffer::RowUtf8(int row) const {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col) {
    const Cell& cell = At(row, col);
    // The left half already gave the whole character, so such a row has fewer than 80 characters.
    if (cell.continuation) continue;
    text += EncodeUtf8(cell.unicode != 0 ? cell.unicode : UnicodeOfCp437(cell.ch));
  }
  return text;
}

void ScreenBuffer::ScrollUp(std::uint8_t attr) {
  if (page_turn_) page_turn_(PageTurn::kScroll);
  // Row 2 moves to row 1 and so on down; the bottom row is then overwritten, and the cursor stays
  // where it is.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', attr});
}

}  // namespace platform
