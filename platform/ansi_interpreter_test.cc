#include "platform/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace platform {
namespace {

ScreenBuffer Interpret(std::string_view text, std::string* log = nullptr,
                       TextCode code = TextCode::kCp437) {
  ScreenBuffer screen;
  AnsiInterpreter driver(screen);
  driver.Feed(text, log, code);
  return screen;
}

// The row's text without its trailing blanks, in UTF-8 when asked.
std::string Trimmed(const ScreenBuffer& screen, int row, TextCode code = TextCode::kCp437) {
  std::string text = code == TextCode::kUtf8 ? screen.RowUtf8(row) : screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(AnsiInterpreterTest, ControlsAndCursorSequences) {
  struct Case {
    std::string input;
    int row;  // where the text of the row is checked
    std::string row_text;
    int cursor_row;
    int cursor_col;
  };
  const Case cases[] = {
      {"AB", 1, "AB", 1, 3},
      {"AB\r\nC", 2, "C", 2, 2},
      {"AB\nC", 2, "  C", 2, 4},  // LF keeps the column
      {"AB\bC", 1, "AC", 1, 3},
      {"\bA", 1, "A", 1, 2},  // not past column 1
      {"A\tB", 1, "A       B", 1, 10},
      {"A\aB", 1, "AB", 1, 3},  // the bell shows nothing
      {"\x1b[5;10HX", 5, "         X", 5, 11},
      {"\x1b[5;10fX", 5, "         X", 5, 11},
      {"\x1b[3;3H\x1b[HX", 1, "X", 1, 2},
      {"\x1b[;5HX", 1, "    X", 1, 6},
      {"\x1b[7HX", 7, "X", 7, 2},
      {"\x1b[0;0HX", 1, "X", 1, 2},
      {"\x1b[99;99H", 25, "", 25, 80},
      {"ABCDE\x1b[3D\x1b[K", 1, "AB", 1, 3},
      {"ABCDE\x1b[3D\x1b[0K", 1, "AB", 1, 3},
      {"ABC\x1b[D\x1b[DX", 1, "AXC", 1, 3},
      {"A\x1b[9D", 1, "A", 1, 1},
      {"\x1b[C\x1b[2CX", 1, "   X", 1, 5},
      {"\x1b[200C", 1, "", 1, 80},
      {"\x1b[5;5H\x1b[B\x1b[3B", 9, "", 9, 5},
      {"\x1b[99B", 25, "", 25, 1},  // down stops at the bottom row; nothing scrolls
      {"\x1b[5;5H\x1b[A\x1b[2AX", 2, "    X", 2, 6},
      {"\x1b[3;2H\x1b[99AX", 1, " X", 1, 3},  // up stops at the top row
      {"\x1b[3;4H\x1b[s\x1b[10;10H\x1b[uX", 3, "   X", 3, 5},
      {"\x1b[uX", 1, "X", 1, 2},  // nothing saved: the top left
      {"ABC\x1b[2J", 1, "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const ScreenBuffer screen = Interpret(c.input);
    EXPECT_EQ(Trimmed(screen, c.row), c.row_text);
    EXPECT_EQ(screen.CursorRow(), c.cursor_row);
    EXPECT_EQ(screen.CursorCol(), c.cursor_col);
  }
}

TEST(AnsiInterpreterTest, SelectGraphicRendition) {
  struct Case {
    std::string input;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"", Attribute(7, 0)},
      {"\x1b[1;33;44m", Attribute(14, 1)},
      {"\x1b[1;32;40m", Attribute(10, 0)},
      {"\x1b[1;36;40m", Attribute(11, 0)},
      {"\x1b[1;35;40m\x1b[0;37;40m", Attribute(7, 0)},
      {"\x1b[40m\x1b[0;1;35m", Attribute(13, 0)},
      {"\x1b[31m", Attribute(4, 0)},
      {"\x1b[1;34;41m\x1b[m", Attribute(7, 0)},
      {"\x1b[1;34;41m\x1b[0m", Attribute(7, 0)},
      {"\x1b[32m\x1b[1m", Attribute(10, 0)},  // bold keeps the colour
      {"\x1b[44m\x1b[33m", Attribute(6, 1)},  // each sets only its own part
      {"\x1b[7m", Attribute(0, 7)},
      {"\x1b[34;8m", Attribute(0, 0)},
      {"\x1b[99;38;5;200m", Attribute(7, 0)},  // parameters it does not know change nothing
      {"\x1b[48;2;5;5;5m", Attribute(7, 0)},   // ... nor their numbers
      {"\x1b[5;31m", Attribute(4, 0) | kBlink},
      {"\x1b[5;31m\x1b[25m", Attribute(4, 0)},
      {"\x1b[5m\x1b[0;32m", Attribute(2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    ScreenBuffer screen;
    AnsiInterpreter driver(screen);
    driver.Feed(c.input + "X");
    EXPECT_EQ(driver.attribute(), c.attr);
    EXPECT_EQ(screen.At(1, 1), (Cell{'X', c.attr}));
  }
}

TEST(AnsiInterpreterTest, EraseUsesTheCurrentColour) {
  // The final 2J repaints the whole screen, so even cell 1,1, written in grey, ends up blank in
  // the colour set later.
  const ScreenBuffer screen = Interpret("ABC\x1b[2;2H\x1b[1;33;44m\x1b[KX\x1b[2J");
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', Attribute(14, 1)}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', Attribute(14, 1)}));
  // After "AB" the cursor is in column 3 and moves back to 2: the erase takes the B and the rest
  // of the row but leaves the A its old colour.
  const ScreenBuffer row = Interpret("AB\x1b[1;37;41m\x1b[1D\x1b[K");
  EXPECT_EQ(row.At(1, 1), (Cell{'A', kLightGreyOnBlack}));
  EXPECT_EQ(row.At(1, 2), (Cell{' ', Attribute(15, 4)}));
  EXPECT_EQ(row.At(1, 80), (Cell{' ', Attribute(15, 4)}));
}

TEST(AnsiInterpreterTest, EveryOtherByteIsAGlyph) {
  // 0x9b is the one-byte form of ESC [ in the ANSI standards; here it must show as a glyph and
  // open no sequence.
  const std::string bytes = "\x01\x0e\x1a\x7f\x9b\xc9\xff";
  const ScreenBuffer screen = Interpret(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(screen.At(1, static_cast<int>(i) + 1).ch, static_cast<std::uint8_t>(bytes[i]));
  }
}

TEST(AnsiInterpreterTest, Utf8TextTakesACellPerColumn) {
  struct Case {
    std::string input;
    int row;
    std::string row_text;  // in UTF-8
    int cursor_row;
    int cursor_col;
  };
  const std::string wide_at_80 = std::string(79, '.') + "\u6771";
  const Case cases[] = {
      {"\u0141\u00f3d\u017a", 1, "\u0141\u00f3d\u017a", 1, 5},
      {"\u201cok\u201d \u2014 \u2713", 1, "\u201cok\u201d \u2014 \u2713", 1, 9},
      {"\u6771\u4eac!", 1, "\u6771\u4eac!", 1, 6},  // wide: two cells each
      {"a\U0001F600b", 1, "a\U0001F600b", 1, 5},
      // A wide character that does not fit in column 80 starts the next row.
      {wide_at_80, 2, "\u6771", 2, 3},
      {wide_at_80, 1, std::string(79, '.'), 2, 3},
      // Combining marks and direction controls take no cell; C1 controls and bytes that are
      // no UTF-8 show as "?".
      {"e\u0301x\u202ey", 1, "exy", 1, 4},
      {"\u0085\xff\xe6\x9d!", 1, "?\?\?!", 1, 5},
      // A cell written over half of a wide character blanks the other half.
      {"\u6771\u4eac\x1b[1;2HX\x1b[1;3HY", 1, " XY", 1, 4},
      {"\u6771\x1b[1;2H\x1b[K", 1, "", 1, 2},
      {"\x1b[1;33;44m\u00e9\x1b[0m", 1, "\u00e9", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const ScreenBuffer screen = Interpret(c.input, nullptr, TextCode::kUtf8);
    EXPECT_EQ(Trimmed(screen, c.row, TextCode::kUtf8), c.row_text);
    EXPECT_EQ(screen.CursorRow(), c.cursor_row);
    EXPECT_EQ(screen.CursorCol(), c.cursor_col);
  }
}

TEST(AnsiInterpreterTest, Utf8CharactersOfTheCodePageAreItsBytes) {
  // A letter the code page has is its byte, as in code page 437 text; one it lacks is
  // itself, with its nearest form beside it; a character split across writes is whole.
  ScreenBuffer screen;
  AnsiInterpreter driver(screen);
  driver.Feed("\u00e9\u2554\xe2\x80", nullptr, TextCode::kUtf8);
  driver.Feed("\x94\u6771", nullptr, TextCode::kUtf8);
  EXPECT_EQ(screen.At(1, 1), (Cell{0x82, kLightGreyOnBlack}));
  EXPECT_EQ(screen.At(1, 2), (Cell{0xc9, kLightGreyOnBlack}));
  EXPECT_EQ(screen.At(1, 3), (Cell{'-', kLightGreyOnBlack, U'\u2014'}));
  EXPECT_EQ(screen.At(1, 4), (Cell{'?', kLightGreyOnBlack, U'\u6771'}));
  EXPECT_EQ(screen.At(1, 5), (Cell{' ', kLightGreyOnBlack, 0, true}));
  // The same bytes as code page 437 are a glyph each.
  EXPECT_EQ(Interpret("\u00e9").RowText(1).substr(0, 2), "\xc3\xa9");
}

TEST(AnsiInterpreterTest, WrapsAfterColumn80AndScrollsAtRow25) {
  ScreenBuffer screen = Interpret(std::string(80, 'X'));
  EXPECT_EQ(screen.CursorRow(), 2);  // wrapped at once, as the PC does
  EXPECT_EQ(screen.CursorCol(), 1);
  // The wrap has already moved the cursor to row 2, so CR LF goes on to row 3 and leaves row 2
  // empty.
  screen = Interpret(std::string(80, 'X') + "\r\nY");
  EXPECT_EQ(Trimmed(screen, 2), "");
  EXPECT_EQ(Trimmed(screen, 3), "Y");

  screen = Interpret("top\x1b[25;1H\x1b[44mA\r\nB");
  EXPECT_EQ(Trimmed(screen, 24), "A");
  EXPECT_EQ(Trimmed(screen, 25), "B");
  EXPECT_EQ(Trimmed(screen, 1), "");                           // "top" scrolled away
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', Attribute(7, 1)}));  // the new row in the colour
  EXPECT_EQ(screen.CursorRow(), 25);

  screen = Interpret("top\x1b[25;80HZ");  // a glyph in the last cell scrolls the screen
  EXPECT_EQ(Trimmed(screen, 24), std::string(79, ' ') + "Z");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(AnsiInterpreterTest, UnknownAndBrokenSequencesAreDropped) {
  const std::string dropped[] = {"\x1b[5;1A", "\x1b[?25l", "\x1b[1;2;3H", "\x1b[2K",   "\x1b[J",
                                 "\x1b[1J",   "\x1b[6n",   "\x1b[1 q",    "\x1b[>c",   "\x1b[1;2C",
                                 "\x1b[3s",   "\x1b[2;3u", "\x1b[4h",     "\x1b[1:2m", "\x1b[=3h",
                                 "\x1b[5S",   "\x1b[1;1r"};
  for (const std::string& sequence : dropped) {
    SCOPED_TRACE(testing::PrintToString(sequence));
    std::string log;
    ScreenBuffer screen;
    AnsiInterpreter driver(screen);
    driver.Feed("\x1b[3;3Hab" + sequence + "c", &log);
    EXPECT_EQ(Trimmed(screen, 3), "  abc");
    EXPECT_EQ(driver.attribute(), kLightGreyOnBlack);
    EXPECT_EQ(log, "\x1b[3;3Habc");
  }
}

TEST(AnsiInterpreterTest, EscapeWithoutBracketIsDroppedAlone) {
  struct Case {
    std::string input;
    std::string row_text;
  };
  const Case cases[] = {
      {"\x1bXY", "XY"},
      {"\x1b]0;title\a", "]0;title"},
      {"\x1b\x1b[1;31mX", "X"},  // the second ESC begins a sequence of its own
      {"a\x1b", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(Trimmed(Interpret(c.input), 1), c.row_text);
  }
}

TEST(AnsiInterpreterTest, HostileParametersStayBounded) {
  // Each digit step is capped at 9999, so the value never passes 9999 * 10 + 9 and the int cannot
  // overflow; the screen then holds the cursor at column 80.
  ScreenBuffer screen = Interpret("\x1b[99999999999999999999999C\x1b[99999999999;-5HX");
  EXPECT_EQ(screen.At(1, 80).ch, 'X');  // "-5" is no parameter: that H was dropped
  screen = Interpret("\x1b[2;2H\x1b[99999999999999;99999999999999H");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 80);

  // A sequence that never ends is given up; the rest of it shows as text.
  ScreenBuffer endless;
  AnsiInterpreter driver(endless);
  driver.Feed("\x1b[" + std::string(1000, '1') + "mX");
  EXPECT_EQ(driver.attribute(), kLightGreyOnBlack);
  EXPECT_EQ(endless.At(1, 1).ch, '1');
  // The 33rd "1" goes over the limit of 32 and is swallowed with those before it. The other 967,
  // the "m" and the "X" make 969 glyphs: 12 full rows of 80 and 9 more, so the X ends row 13.
  EXPECT_EQ(Trimmed(endless, 13).back(), 'X');
}

TEST(AnsiInterpreterTest, SequencesSplitAcrossWritesTakeEffect) {
  const std::string whole = "\x1b[1;33;44mA\x1b[5;7HB\x1b[2DC";
  const ScreenBuffer expected = Interpret(whole);
  // The cuts at 0 and at the full length are the unsplit cases; those between leave the driver
  // waiting after ESC or inside the parameters.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ScreenBuffer screen;
    AnsiInterpreter driver(screen);
    driver.Feed(whole.substr(0, cut));
    driver.Feed(whole.substr(cut));
    for (int row = 1; row <= 5; ++row) {
      for (int col = 1; col <= 10; ++col) ASSERT_EQ(screen.At(row, col), expected.At(row, col));
    }
    EXPECT_EQ(screen.CursorCol(), expected.CursorCol());
  }
}

TEST(AnsiInterpreterTest, ControlInsideASequenceBreaksItOff) {
  // The CR is carried out and "2mX" shows as text. The second ESC breaks off its sequence and
  // opens a new one, so Y is plain red: the abandoned 1 must not make it bright.
  const ScreenBuffer screen = Interpret("\x1b[1\r2mX\x1b[1\x1b[31mY");
  EXPECT_EQ(Trimmed(screen, 1), "2mXY");
  EXPECT_EQ(screen.At(1, 4).attr, Attribute(4, 0));
}

// Random bytes, heavy in the bytes the driver treats specially: the cursor stays on the
// screen, and the log of what took effect, read again, draws the same screen.
// Feeds the input in pieces of random length, so sequences and characters are split at
// random places too; the log gets what took effect.
void FeedInPieces(ScreenBuffer& screen, const std::string& input, std::mt19937& random,
                  std::string& log, TextCode code) {
  AnsiInterpreter driver(screen);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t piece = 1 + random() % 20;
    driver.Feed(input.substr(at, piece), &log, code);
    at += piece;
  }
}

TEST(AnsiInterpreterTest, RandomUtf8TextKeepsWideCharactersWhole) {
  const std::string kPieces[] = {"\x1b[",  ";",      "1",      "m",      "H",      "K",
                                 "D",      "2J",     "\r",     "\n",     "\b",     "\t",
                                 "x",      " ",      "\u00e9", "\u2014", "\u6771", "\U0001F600",
                                 "\u0301", "\u0085", "\xe6",   "\x9d",   "\xff",   "\x1b[1;79H"};
  std::mt19937 random(20261230);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) input += kPieces[random() % std::size(kPieces)];
    SCOPED_TRACE(testing::PrintToString(input));
    std::string log;
    ScreenBuffer screen;
    FeedInPieces(screen, input, random, log, TextCode::kUtf8);
    const ScreenBuffer again = Interpret(log, nullptr, TextCode::kUtf8);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const Cell& cell = screen.At(row, col);
        ASSERT_EQ(again.At(row, col), cell) << row << "," << col;
        // The second half of a wide character stands right of its first, and no cell
        // holds a control.
        if (cell.continuation) {
          ASSERT_GT(col, 1);
          ASSERT_NE(screen.At(row, col - 1).unicode, 0U) << row << "," << col;
        }
        ASSERT_TRUE(cell.unicode == 0 || cell.unicode >= 0xa0);
      }
    }
  }
}

TEST(AnsiInterpreterTest, RandomBytesKeepTheScreenSound) {
  const char kAlphabet[] = "\x1b[;0123456789mHfJKDCBsuA?\r\n\b\t\a\x7f\x9bxy ";
  std::mt19937 random(20240229);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      input += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                 : kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    SCOPED_TRACE(testing::PrintToString(input));
    std::string log;
    ScreenBuffer screen;
    FeedInPieces(screen, input, random, log, TextCode::kCp437);
    ASSERT_GE(screen.CursorRow(), 1);
    ASSERT_LE(screen.CursorRow(), kScreenRows);
    ASSERT_GE(screen.CursorCol(), 1);
    ASSERT_LE(screen.CursorCol(), kScreenCols);
    const ScreenBuffer again = Interpret(log);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        ASSERT_EQ(again.At(row, col), screen.At(row, col)) << row << "," << col;
      }
    }
  }
}

// Whether text was drawn for a whole screen: one obeyed sequence off the row says so, the
// sequences along the row and a dropped one do not.
TEST(AnsiInterpreterTest, TellsWhenTextLeftItsRow) {
  const struct {
    std::string text;
    bool left;
  } cases[] = {
      {"plain\r\ntext\tand\bcontrols", false},
      {"\x1b[1;31mred\x1b[K\x1b[3C\x1b[2D", false},
      {"\x1b[?1049h\x1b]0;title\a\x1b"
       "c\x1b[5S\x1b[1;2;3H",
       false},
      {"\x1b[2J", true},
      {"\x1b[5;5H", true},
      {"\x1b[f", true},
      {"\x1b[A", true},
      {"\x1b[3B", true},
      {"\x1b[s", true},
      {"\x1b[u", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    ScreenBuffer screen;
    AnsiInterpreter driver(screen);
    driver.Feed(c.text);
    EXPECT_EQ(driver.left_the_row(), c.left);
  }
}

TEST(AnsiInterpreterTest, KeepRowSequencesDropsAllButColourEraseAndMovesAlongTheRow) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"\x1b[1;31mred\x1b[0m\x1b[K\x1b[3C\x1b[2D", "\x1b[1;31mred\x1b[0m\x1b[K\x1b[3C\x1b[2D"},
      {"a\x1b[2Jb\x1b[1;1Hc\x1b[5;5fd\x1b[Ae\x1b[2Bf\x1b[sg\x1b[uh", "abcdefgh"},
      {"\x1b[?25l\x1b[6n\x1b[1 q\x1b[0;0r", ""},  // private, report, intermediate, region
      {"\x1b[12\x07x", "\x07x"},                  // broken off: the breaking byte stays
      {"tail\x1b[1;2", "tail"},                   // unfinished at the end
      {"\x1b"
       "c\x1b",
       "\x1b"
       "c\x1b"},  // no "[": the driver drops the ESC alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KeepRowSequences(c.text), c.kept);
  }
}

}  // namespace
}  // namespace platform
