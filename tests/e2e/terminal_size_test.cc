// The reader in terminals of other sizes than 80x25: a larger one is cleared around the
// screen, a smaller one is told the size needed, and a new size repaints the whole screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kTitlePrompt[] = "Please press any key to continue";
constexpr char kMenu[] = "[ ?,A,E,R,M,S,C,#,+/-,P,D,K,Q,O ]";

// The reader in a terminal of that size; `before` runs first in the same terminal (through
// the shell), as another program the user ran before it.
std::unique_ptr<Terminal> StartSized(TestBase& base, int rows, int cols,
                                     const std::string& before = "") {
  const std::string reader = std::string(ROVIK_BIN_DIR) + "/rovik";
  return std::make_unique<Terminal>(
      std::vector<std::string>{"/bin/sh", "-c", before + "exec " + reader}, base.Env(), base.root(),
      rows, cols);
}

TEST(TerminalSizeTest, ALargerTerminalKeepsNothingOfItsOldContents) {
  TestBase base;
  auto reader = StartSized(base, 40, 120,
                           "i=0; while [ $i -lt 45 ]; do printf 'OLD%0117d\\n' $i; "
                           "i=$((i+1)); done; ");
  ASSERT_TRUE(reader->WaitFor(kTitlePrompt, 23)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor(kMenu, 3)) << reader->ScreenText();
  ASSERT_TRUE(WaitForCommandLine(*reader));
  for (int row = 1; row <= 40; ++row) {
    SCOPED_TRACE(row);
    const std::string text = reader->Row(row);
    EXPECT_EQ(text.find("OLD"), std::string::npos);
    EXPECT_EQ(text.substr(80), std::string(40, ' '));
    if (row > 25) {
      EXPECT_EQ(text, std::string(120, ' '));
    }
  }
  EXPECT_EQ(reader->ColourAt(30, 100), kGrey);
}

TEST(TerminalSizeTest, ASmallerTerminalIsToldTheSizeNeededUntilItGrowsOrAKeyIsPressed) {
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grows" : "a key");
    TestBase base;
    auto reader = StartSized(base, 20, 70);
    // The message is longer than the terminal is wide: it goes on in the second row.
    ASSERT_TRUE(reader->WaitUntil([&] {
      return (reader->Row(1) + reader->Row(2))
          .starts_with(
              "This program needs a terminal of at least 80 columns and 25 "
              "rows (now 70x20)");
    })) << reader->ScreenText();
    reader->Resize(22, 75);
    ASSERT_TRUE(reader->WaitUntil([&] {
      return (reader->Row(1) + reader->Row(2)).find("(now 75x22)") != std::string::npos;
    })) << reader->ScreenText();
    if (grow) {
      reader->Resize(25, 80);
      ASSERT_TRUE(reader->WaitFor(kTitlePrompt, 23)) << reader->ScreenText();
    } else {
      reader->Send("x");
      // The title box's top edge, in the rows the terminal has.
      ASSERT_TRUE(reader->WaitFor("\u2554\u2550\u2550", 15)) << reader->ScreenText();
      EXPECT_EQ(reader->ScreenText().find("needs a terminal"), std::string::npos);
    }
  }
}

TEST(TerminalSizeTest, ANewSizeInTheMiddleOfAReadRepaintsTheWholeScreen) {
  TestBase base({{"GEN", "General", 1}});
  auto reader = base.StartReaderAtMenu();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("Body of message 1")) << reader->ScreenText();
  reader->Settle();
  const std::string before = reader->ScreenText();
  // Shrinking drops what the terminal has no room for; only a repaint brings it back.
  reader->Resize(12, 40);
  reader->Settle();
  reader->Resize(25, 80);
  ASSERT_TRUE(reader->WaitUntil([&] { return reader->ScreenText() == before; }))
      << "before:\n"
      << before << "after:\n"
      << reader->ScreenText();
}

// Shrunk in the middle of a run, the terminal shows the size it needs in place of the
// screen, also while the reader goes on with keys; grown back, the whole screen returns.
TEST(TerminalSizeTest, ATerminalShrunkMidSessionShowsTheSizeNeededUntilItGrowsBack) {
  TestBase base({{"GEN", "General", 1}});
  auto reader = base.StartReaderAtMenu();
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::string menu = reader->ScreenText();
  for (const auto& [rows, cols] : {std::pair{20, 80}, std::pair{25, 60}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    reader->Resize(rows, cols);
    const std::string size = "(now " + std::to_string(cols) + "x" + std::to_string(rows) + ")";
    ASSERT_TRUE(reader->WaitUntil([&] {
      return (reader->Row(1) + reader->Row(2)).find(size) != std::string::npos;
    })) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(1).starts_with("This program needs a terminal of at least 80"));
    reader->Send("x");  // typed while small: the command line takes it, unseen
    reader->Settle();
    EXPECT_EQ(reader->ScreenText().find("[ ?,A,E"), std::string::npos) << reader->ScreenText();
    reader->Send("\x7f");
    reader->Resize(25, 80);
    ASSERT_TRUE(reader->WaitUntil([&] { return reader->ScreenText() == menu; }))
        << reader->ScreenText();
  }
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

}  // namespace
}  // namespace e2e
