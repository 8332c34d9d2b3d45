// The PC's text screen: cells, cursor, wrap at column 80 and scroll at row 25.
#include "platform/screen.h"

#include <algorithm>

namespace platform {

ScreenBuffer::ScreenBuffer() {
  for (auto& row : cells_) row.fill(Cell{});
}

// Positions off the screen give the nearest edge cell: At(0, 81) is row 1, column 80.
const Cell& ScreenBuffer::At(int row, int col) const {
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  return cells_[row - 1][col - 1];
}

void ScreenBuffer::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
}

void ScreenBuffer::PutGlyph(std::uint8_t ch, std::uint8_t attr) {
  cells_[row_ - 1][col_ - 1] = Cell{ch, attr};
  // As the PC's video service does: the cursor wraps at once after a glyph in column 80.
  if (++col_ > kScreenCols) {
    col_ = 1;
    LineFeed(attr);
  }
}

void ScreenBuffer::CarriageReturn() { col_ = 1; }

// The column stays as it is; a new line also needs CarriageReturn.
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
  // At least one blank is written, so a cursor already on a stop moves to the next: column 9 goes
  // to 17. From column 73 the eighth blank wraps to column 1 of the next row, which ends the loop.
  do {
    PutGlyph(' ', attr);
  } while (col_ != 1 && (col_ - 1) % 8 != 0);
}

void ScreenBuffer::Clear(std::uint8_t attr) {
  for (auto& row : cells_) row.fill(Cell{' ', attr});
  row_ = 1;
  col_ = 1;
}

// The cursor's own cell is erased too, and the cursor stays.
void ScreenBuffer::EraseToEndOfRow(std::uint8_t attr) {
  auto& row = cells_[row_ - 1];
  std::fill(row.begin() + (col_ - 1), row.end(), Cell{' ', attr});
}

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col) text += static_cast<char>(At(row, col).ch);
  return text;
}

void ScreenBuffer::ScrollUp(std::uint8_t attr) {
  // The rows move up from the top, so none is overwritten before it is copied.
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', attr});
}

}  // namespace platform
