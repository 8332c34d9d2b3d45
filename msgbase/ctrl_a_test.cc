/*
 * Checks the Ctrl-A decoder through its three outputs: stripped text, attribute runs and ANSI
 * sequences. Tables of inputs pin down single codes, while one test carries a state across several
 * calls as a line-by-line reader does. The ANSI output is checked by feeding it to the console's
 * interpreter and comparing the screen cells with the runs.
 */
#include "msgbase/ctrl_a.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_interpreter.h"
#include "platform/screen.h"

namespace msgbase {
namespace {

constexpr std::uint8_t kRed = 0x04;
constexpr std::uint8_t kBrightRed = 0x0c;
constexpr std::uint8_t kYellowOnBlue = 0x16;  // brown (yellow) foreground, blue background

TEST(CtrlATest, StripDropsEveryCodeAndEndsAtZ) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  // Literals are split before a digit or a letter A to F because a hex escape takes every hex
  // digit that follows: "\x014" would be one character.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x01Rred\x01Nnormal", "rednormal"},
      {"\x01r\x01h\x01"
       "4\x01iall\x01n",
       "all"},  // case-blind, background, blink
      {"a\x01-b\x01_c", "abc"},
      {"\x01Lclear \x01Ppause \x01Qunknown \x01[x", "clear pause unknown x"},
      {"kept\x01Zgone\x01Rstill gone", "kept"},
      {"kept\x01zgone", "kept"},
      {"\x01\x01"
       "A",
       "A"},                           // a Ctrl-A as the letter is dropped with it
      {"end\x01", "end"},              // a Ctrl-A ending the text has no letter
      {"\x1b[2J\xe3", "\x1b[2J\xe3"},  // other bytes are the text's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StripCtrlA(c.text), c.stripped);
  }
}

TEST(CtrlATest, CodesHoldFromLineToLineAndNothingCountsAfterZ) {
  CtrlAState state;
  // H turns 0x07 into 0x0f for "red". The closing R has no text after it, so it adds no run, but
  // it leaves 0x0c in the state for the next line.
  EXPECT_EQ(RenderCtrlA("\x01Hred\x01R", state), (std::vector<CtrlARun>{{0x0f, "red"}}));
  EXPECT_EQ(RenderCtrlA("next line", state), (std::vector<CtrlARun>{{kBrightRed, "next line"}}));
  EXPECT_EQ(StripCtrlA("last\x01Z words", state), "last");
  EXPECT_TRUE(state.ended);
  EXPECT_EQ(StripCtrlA("after the end", state), "");
  EXPECT_TRUE(RenderCtrlA("after the end", state).empty());
}

TEST(CtrlATest, RunsOfOneAttribute) {
  struct Case {
    std::string text;
    std::vector<CtrlARun> runs;
  };
  const Case cases[] = {
      {"", {}},
      {"plain", {{kCtrlANormal, "plain"}}},
      {"\x01Rred\x01Gg\x01N.", {{kRed, "red"}, {0x02, "g"}, {kCtrlANormal, "."}}},
      // A colour keeps the high intensity, the background and the blink.
      {"\x01H\x01Ra\x01"
       "1\x01Gb\x01Ic",
       {{kBrightRed, "a"}, {0x4a, "b"}, {0xca, "c"}}},
      {"\x01Y\x01"
       "4x\x01W\x01"
       "0y",
       {{kYellowOnBlue, "x"}, {kCtrlANormal, "y"}}},
      {"\x01K\x01"
       "7black on white",
       {{0x70, "black on white"}}},
      // Codes between texts of one attribute, and dropped codes, split no run.
      {"a\x01R\x01Nb\x01Lc", {{kCtrlANormal, "abc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CtrlAState state;
    EXPECT_EQ(RenderCtrlA(c.text, state), c.runs);
  }
}

TEST(CtrlATest, TheAnsiDriverDrawsTheRunsColours) {
  const std::string texts[] = {
      "\x01Rred \x01H\x01"
      "4bright on blue\x01Nnormal",
      "\x01Y\x01I\x01"
      "6blink is not drawn\x01Kblack",
      "\x01G\x1b[2Jgreen, no sequence of its own",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Each rendering moves its state on, so a shared one would start the second at the colours
    // where the first ended.
    CtrlAState for_runs;
    CtrlAState for_ansi;
    const std::vector<CtrlARun> runs = RenderCtrlA(text, for_runs);
    platform::ScreenBuffer screen;
    platform::AnsiInterpreter driver(screen);
    driver.Feed(CtrlAToAnsi(text, for_ansi));
    int col = 1;
    for (const CtrlARun& run : runs) {
      for (char c : run.text) {
        // The runs keep an ESC but the ANSI text drops it, so it takes no column; the "[2J" after
        // it is drawn as plain characters.
        if (c == '\x1b') continue;
        SCOPED_TRACE(col);
        EXPECT_EQ(screen.At(1, col).ch, static_cast<std::uint8_t>(c));
        // The cell and run attributes are compared bit for bit, which needs blink to be the same
        // bit in both.
        static_assert(kCtrlABlink == platform::kBlink);
        EXPECT_EQ(screen.At(1, col).attr, run.attribute);
        ++col;
      }
    }
    EXPECT_EQ(screen.CursorCol(), col);
    // Two of the texts end in a colour, so this also checks the closing reset.
    EXPECT_EQ(driver.attribute(), platform::kLightGreyOnBlack);
  }
}

}  // namespace
}  // namespace msgbase
