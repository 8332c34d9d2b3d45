#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

void Put(ScreenBuffer& screen, std::string_view text) {
  for (char c : text) screen.PutGlyph(static_cast<std::uint8_t>(c), kLightGreyOnBlack);
}

std::string Trimmed(const ScreenBuffer& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A viewer shows the page from the hook: it must see every row before the scroll or the
// clear takes one away, and be called for nothing else.
TEST(ScreenTest, PageTurnHookSeesTheScreenBeforeItsRowsGo) {
  ScreenBuffer screen;
  std::vector<std::string> seen;  // each turn and the top and bottom rows it saw
  screen.SetPageTurnHook([&seen, &screen](PageTurn turn) {
    seen.push_back(std::string(turn == PageTurn::kScroll ? "scroll " : "clear ") +
                   Trimmed(screen, 1) + "/" + Trimmed(screen, kScreenRows));
  });
  for (int row = 1; row <= kScreenRows; ++row) {
    Put(screen, "row " + std::to_string(row));
    if (row < kScreenRows) {
      screen.CarriageReturn();
      screen.LineFeed(kLightGreyOnBlack);
    }
  }
  screen.SetCursor(kScreenRows + 5, 1);  // moves clamp: no turn
  EXPECT_TRUE(seen.empty());
  screen.CarriageReturn();
  screen.LineFeed(kLightGreyOnBlack);
  EXPECT_EQ(seen, std::vector<std::string>{"scroll row 1/row 25"});
  Put(screen, std::string(kScreenCols, 'x'));  // wraps after column 80: a second scroll
  screen.Clear(kLightGreyOnBlack);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"scroll row 1/row 25", "scroll row 2/" + std::string(80, 'x'),
                                      "clear row 3/"}));
  EXPECT_EQ(Trimmed(screen, 1), "");
}

}  // namespace
}  // namespace platform
