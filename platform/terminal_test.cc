/*
 * Checks the renderer by playing terminal: the bytes Render returns go through a small parser that
 * rebuilds a grid of cells, and that grid is compared with the screen buffer that was rendered.
 * The expected result thus comes from the cells, and exact byte strings are used just where wide
 * characters and fallback forms matter. The renderer tests need no terminal, while the raw mode
 * tests run on a pseudo-terminal and inspect its settings, in one case after a child process has
 * died by a signal.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>

#include "platform/code_page.h"
#include "platform/screen.h"
#include "tests/support/test_files.h"
#include "tests/support/test_pty.h"

namespace platform {
namespace {

using support::IsRaw;
using support::TestPty;

// Indexed by ANSI colour number, gives the PC one: ANSI 1 (red) is PC 4. The table is its own
// inverse.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal that understands only what the renderer may send: cursor positions, colours
// and UTF-8 glyphs. Anything else fails the test. `glyphs` counts the cells written.
struct ReadBack {
  // Rows and columns count from 1, so (1, 1) is cells[0]. Neither is range-checked here.
  Cell& At(int r, int c) { return cells[(r - 1) * kScreenCols + (c - 1)]; }

  void Take(const std::string& out) {
    const CodePage page = CodePage::Utf8();
    std::size_t i = 0;
    while (i < out.size()) {
      const auto byte = static_cast<unsigned char>(out[i]);
      if (byte == 0x1b) {
        const std::size_t end = out.find_first_of("Hm", i);
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(out[i + 1], '[');
        const std::string params = out.substr(i + 2, end - i - 2);
        ASSERT_EQ(params.find_first_not_of("0123456789;"), std::string::npos) << params;
        if (out[end] == 'H') {
          row = std::stoi(params);
          col = std::stoi(params.substr(params.find(';') + 1));
        } else {
          Colour(params);
        }
        i = end + 1;
        continue;
      }
      ASSERT_GE(byte, 0x20) << "a control byte at " << i;
      ASSERT_NE(byte, 0x7f);
      ASSERT_TRUE(col >= 1 && col <= kScreenCols) << "a glyph with no place";
      int found = -1;
      std::size_t length = 0;
      // The longest matching glyph wins, so one that is a prefix of another is not taken too
      // early; among equal glyphs the lowest byte value is kept.
      for (int b = 0; b < 256; ++b) {
        const std::string& glyph = page.Glyph(static_cast<std::uint8_t>(b));
        if (out.compare(i, glyph.size(), glyph) == 0 && glyph.size() > length) {
          found = b;
          length = glyph.size();
        }
      }
      ASSERT_GE(found, 0) << "no glyph at " << i;
      // Byte 0 and the blank look the same on a terminal.
      const std::uint8_t ch = found == 0 ? ' ' : static_cast<std::uint8_t>(found);
      At(row, col) = Cell{ch, attr};
      ++glyphs;
      // Column 0 means the place is unknown after the last column, so the next glyph fails the
      // range check above unless a cursor position comes first.
      col = col == kScreenCols ? 0 : col + 1;
      i += length;
    }
  }

  void Colour(const std::string& params) {
    int fg = 7, bg = 0;
    std::size_t at = 0;
    // For "0;37;40" the 0 resets to 7 on 0, 37 gives foreground 7 and 40 background 0. An empty
    // parameter counts as 0, and blink (5) ends up as a failure.
    while (at <= params.size()) {
      const std::size_t semi = std::min(params.find(';', at), params.size());
      const int p = semi > at ? std::stoi(params.substr(at, semi - at)) : 0;
      if (p == 0)
        fg = 7, bg = 0;
      else if (p >= 30 && p <= 37)
        fg = kPcOfAnsi[p - 30];
      else if (p >= 90 && p <= 97)
        fg = 8 + kPcOfAnsi[p - 90];
      else if (p >= 40 && p <= 47)
        bg = kPcOfAnsi[p - 40];
      else
        ADD_FAILURE() << "colour " << p;
      at = semi + 1;
    }
    attr = Attribute(fg, bg);
  }

  std::array<Cell, kScreenRows * kScreenCols> cells;
  int row = 0, col = 0;
  // Not an attribute HostileScreen writes, so glyphs sent before any colour sequence show up as
  // mismatches.
  std::uint8_t attr = 0xff;
  int glyphs = 0;
};

void ExpectSameScreen(ReadBack& got, const ScreenBuffer& want) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& w = want.At(row, col);
      // Take stores byte 0 as a blank, so the wanted cell is changed the same way before
      // comparing.
      ASSERT_EQ(got.At(row, col), (Cell{w.ch == 0 ? std::uint8_t{' '} : w.ch, w.attr}))
          << row << "," << col;
    }
  }
  EXPECT_EQ(got.row, want.CursorRow());
  EXPECT_EQ(got.col, want.CursorCol());
}

// Every byte value in every colour, the last cell included.
ScreenBuffer HostileScreen() {
  ScreenBuffer screen;
  // 7 shares no factor with 256, so any 256 consecutive cells hold each byte value once.
  // Attributes stay below 128, which leaves out blink, a colour parameter ReadBack rejects.
  for (int i = 0; i < kScreenRows * kScreenCols - 1; ++i) {
    screen.PutGlyph(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i % 128));
  }
  screen.SetCursor(25, 80);
  screen.PutGlyph(0x1b, Attribute(15, 4));  // scrolls once
  screen.SetCursor(12, 40);
  return screen;
}

TEST(TerminalRendererTest, HostileCellsReachTheTerminalAsGlyphsOnly) {
  const ScreenBuffer screen = HostileScreen();
  // With fd -1 the size query fails and the renderer falls back to the full screen size, so it
  // sends no clear sequence, which ReadBack would reject.
  TerminalRenderer renderer(-1, CodePage::Utf8());
  ReadBack terminal;
  terminal.Take(renderer.Render(screen));
  ExpectSameScreen(terminal, screen);
}

TEST(TerminalRendererTest, PaintsOnlyWhatChangedUntilInvalidated) {
  ScreenBuffer screen = HostileScreen();
  TerminalRenderer renderer(-1, CodePage::Utf8());
  ReadBack terminal;
  terminal.Take(renderer.Render(screen));
  EXPECT_EQ(terminal.glyphs, kScreenRows * kScreenCols);  // the first paint assumes nothing

  screen.SetCursor(3, 5);
  screen.PutGlyph('Q', Attribute(14, 1));
  screen.SetCursor(7, 80);
  screen.PutGlyph('R', Attribute(14, 1));
  terminal.glyphs = 0;
  terminal.Take(renderer.Render(screen));
  EXPECT_EQ(terminal.glyphs, 2);
  ExpectSameScreen(terminal, screen);

  terminal.glyphs = 0;
  // Nothing changed, yet the cursor position is still sent, because each Render starts without
  // knowing where the cursor stands.
  terminal.Take(renderer.Render(screen));
  EXPECT_EQ(terminal.glyphs, 0);
  ExpectSameScreen(terminal, screen);

  // Someone else wrote over the terminal.
  ReadBack used;
  renderer.Invalidate();
  used.Take(renderer.Render(screen));
  EXPECT_EQ(used.glyphs, kScreenRows * kScreenCols);
  ExpectSameScreen(used, screen);
}

TEST(TerminalRendererTest, CharactersTheCodePageLacksGoOutAsThemselves) {
  ScreenBuffer screen;
  screen.PutUnicode(U'\u6771', kLightGreyOnBlack);
  screen.PutUnicode(U'\u2014', kLightGreyOnBlack);
  screen.PutGlyph('!', kLightGreyOnBlack);
  TerminalRenderer renderer(-1, CodePage::Utf8());
  std::string out = renderer.Render(screen);
  // The wide character moves the terminal's cursor two columns: no position between.
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40m\u6771\u2014! "), std::string::npos);
  EXPECT_EQ(renderer.Render(screen), "\x1b[1;5H");

  // Its second half written over: its first half is sent again, as a blank.
  screen.SetCursor(1, 2);
  screen.PutGlyph('x', kLightGreyOnBlack);
  // PutGlyph moved the cursor, so it is put back to column 5. The renderer stands at column 3
  // after the blank and the x, hence the closing position in the expected bytes.
  screen.SetCursor(1, 5);
  EXPECT_EQ(renderer.Render(screen), "\x1b[1;1H\x1b[0;37;40m x\x1b[1;5H");

  // Without UTF-8 the terminal gets the nearest form, a wide character in its two cells.
  ScreenBuffer wide;
  wide.PutUnicode(U'\u6771', kLightGreyOnBlack);
  wide.PutUnicode(U'\u2014', kLightGreyOnBlack);
  // Must be set before ForLocale is called below, which picks the character set for the renderer.
  const support::ScopedEnv c_locale("LC_ALL", "C");
  TerminalRenderer plain(-1, CodePage::ForLocale());
  out = plain.Render(wide);
  EXPECT_NE(out.find("\x1b[0;37;40m? -"), std::string::npos);
}

TEST(RawModeTest, SetAndGivenBackKeepingTypedAheadKeys) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  pty.Type("x");  // typed before raw mode, with no line end
  {
    RawMode raw(pty.slave);
    EXPECT_TRUE(IsRaw(pty.slave));
    struct termios t;
    tcgetattr(pty.slave, &t);
    EXPECT_NE(t.c_lflag & ISIG, 0u);  // Ctrl-C still interrupts
    char byte = 0;
    // In cooked mode this read would wait for a line end. It returns at once because raw mode
    // clears ICANON and TCSANOW leaves queued input in place.
    EXPECT_EQ(read(pty.slave, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    raw.Suspend();
    EXPECT_FALSE(IsRaw(pty.slave));
    raw.Resume();
    EXPECT_TRUE(IsRaw(pty.slave));
  }
  EXPECT_FALSE(IsRaw(pty.slave));
}

TEST(RawModeTest, TerminalIsGivenBackWhenTheProgramIsKilled) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    TestPty pty;
    ASSERT_GE(pty.slave, 0);
    // The signal has to end a process, so a child takes it while the parent keeps the
    // pseudo-terminal open to look at its settings afterwards.
    const pid_t child = fork();
    if (child == 0) {
      RawMode raw(pty.slave);
      raise(signal_number);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The handler restores the default action and raises the signal again, so the parent sees the
    // original signal as the cause of death and not an ordinary exit.
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(IsRaw(pty.slave));
  }
}

}  // namespace
}  // namespace platform
