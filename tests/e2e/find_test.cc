// Command F at the keyboard: the hits of the current area or of every area in a list, the
// hit read with the text standing out, F alone for the next hit, and a line for no hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kListKeys[] = "Up/Down, PgUp/PgDn, Home/End move; Enter reads; Q or Esc goes back";
constexpr char kClosing[] = "Please press any key to continue..";  // of a message read
constexpr char kNotice[] = "Press any key to continue..";          // of a line saying so

// A hit's row of the list.
std::string HitRow(int area, int number, const std::string& from, const std::string& subject) {
  auto right = [](const std::string& text, std::size_t width) {
    return std::string(width - text.size(), ' ') + text;
  };
  std::string row = right(std::to_string(area), 4) + "  " + right(std::to_string(number), 6) +
                    "  " + from + std::string(24 - from.size(), ' ') + "  " + subject;
  return row;
}

// A row without the blanks at its end (rows with characters beyond ASCII are longer in bytes
// than Padded makes them).
std::string Shown(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

struct Hit {
  int area;
  int number;
  std::string from;
  std::string subject;
};

// Three areas: GEN with a killed message and code page 437 text, EMPTY without messages,
// LAST. The reader stands in GEN.
void WriteFindBase(TestBase& base) {
  base.WriteSimpleMessage("GEN", 1, "Alice Sender", "All", "Zebra crossing", {"Nothing here"});
  base.WriteSimpleMessage("GEN", 2, "Bob Zebrafield", "All", "Weather", {"Rain"});
  base.WriteMessage("GEN", 3,
                    {"Killed", " Msg No: 3 . 12-01-26 10:00", "   From: Alice Sender",
                     "     To: All", "Subject: Killed zebra", "", "zebra"});
  // Ä, ö and é in code page 437; the number line and the labels are not searched.
  base.WriteSimpleMessage("GEN", 4, "Carl", "Zebra Fan", "Caf\x82", {"\x8epfel und \x94l"});
  base.WriteSimpleMessage("LAST", 1, "Dora", "All", "Stripes", {"The ZEBRA again"});
}

TEST(FindTest, HitsOfTheCurrentAreaOrEveryAreaAreListed) {
  const struct {
    const char* typed;  // the command line
    std::vector<Hit> hits;
  } cases[] = {
      // From, To, Subject and body, case-blind; the killed message is passed over.
      {"F zebra",
       {{1, 1, "Alice Sender", "Zebra crossing"},
        {1, 2, "Bob Zebrafield", "Weather"},
        {1, 4, "Carl", "Caf\u00e9"}}},
      {"f* ZEBRA",
       {{1, 1, "Alice Sender", "Zebra crossing"},
        {1, 2, "Bob Zebrafield", "Weather"},
        {1, 4, "Carl", "Caf\u00e9"},
        {3, 1, "Dora", "Stripes"}}},
      // Typed in the terminal's character set, matched against code page 437 and its
      // capitals.
      {"F \u00e4PFEL", {{1, 4, "Carl", "Caf\u00e9"}}},
      {"F \u00c9", {{1, 4, "Carl", "Caf\u00e9"}}},
      {"F*again", {{3, 1, "Dora", "Stripes"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TestBase base({{"GEN", "General", 0}, {"EMPTY", "Empty", 0}, {"LAST", "Last", 0}});
    WriteFindBase(base);
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(c.typed) + "\r");
    ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(1).starts_with("Found \"")) << reader->Row(1);
    EXPECT_EQ(reader->Row(2).substr(0, 30), "Area  Msg #  From             ");
    for (std::size_t k = 0; k < c.hits.size(); ++k) {
      const Hit& hit = c.hits[k];
      EXPECT_EQ(Shown(reader->Row(3 + static_cast<int>(k))),
                HitRow(hit.area, hit.number, hit.from, hit.subject));
    }
    EXPECT_EQ(reader->Row(3 + static_cast<int>(c.hits.size())), Padded(""));
    EXPECT_EQ(reader->ColourAt(3, 1), kYellowOnBlue);  // the cursor's row
    reader->Send("q");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(FindTest, NoHitIsOneLine) {
  const struct {
    const char* typed;
    const char* line;
  } cases[] = {
      {"F giraffe", "No message of this area holds \"giraffe\"."},
      {"F* giraffe", "No message of any area holds \"giraffe\"."},
      // Only what follows the labels counts, and the number line not at all.
      {"F Subject", "No message of this area holds \"Subject\"."},
      {"F 12-01-26", "No message of this area holds \"12-01-26\"."},
      // Killed messages hold nothing.
      {"F Killed", "No message of this area holds \"Killed\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TestBase base({{"GEN", "General", 0}, {"EMPTY", "Empty", 0}, {"LAST", "Last", 0}});
    WriteFindBase(base);
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(c.typed) + "\r");
    ASSERT_TRUE(reader->WaitFor(kNotice, 4)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(4), Padded(std::string(c.line) + " " + kNotice));
    EXPECT_EQ(reader->Row(5), Padded(""));
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

// Before the first search F alone asks for the text, a "*" first for every area.
TEST(FindTest, FAloneAsksBeforeTheFirstSearch) {
  TestBase base({{"GEN", "General", 0}, {"EMPTY", "Empty", 0}, {"LAST", "Last", 0}});
  WriteFindBase(base);
  auto reader = base.StartReaderAtMenu();
  reader->Send("F\r");
  ASSERT_TRUE(reader->WaitFor("Find what (* first for every area): ", 4)) << reader->ScreenText();
  reader->Send("* Again\r");
  ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded("Found \"Again\" in every area"));
  EXPECT_EQ(reader->Row(3), Padded(HitRow(3, 1, "Dora", "Stripes")));
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("F*\r");  // asks too, for every area
  ASSERT_TRUE(reader->WaitFor("Find what (* first for every area): ", 4)) << reader->ScreenText();
  reader->Send("Again\r");
  ASSERT_TRUE(reader->WaitFor("Found \"Again\" in every area", 1)) << reader->ScreenText();
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  // After the search, F alone goes on from where the list was left: its first hit.
  reader->Send("F\r");
  ASSERT_TRUE(reader->WaitFor("The ZEBRA again", 6)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourMap(6, kYellowOnBlue),
            std::string(10, '.') + "#####" + std::string(65, '.'));
}

TEST(FindTest, AnEmptyAreaHasNoHits) {
  TestBase base({{"EMPTY", "Empty", 0}, {"GEN", "General", 2}});
  auto reader = base.StartReaderAtMenu();
  reader->Send("F body\r");
  ASSERT_TRUE(reader->WaitFor("No message of this area holds \"body\".", 4))
      << reader->ScreenText();
}

// Enter reads the hit with the text standing out, in its own area, which becomes current;
// F alone then reads the next hit, until there is none.
TEST(FindTest, EnterReadsTheHitAndFAloneTheNext) {
  TestBase base({{"GEN", "General", 0}, {"EMPTY", "Empty", 0}, {"LAST", "Last", 0}});
  WriteFindBase(base);
  auto reader = base.StartReaderAtMenu();
  reader->Send("F* zebra\r");
  ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
  reader->Send("\x1b[B\x1b[B\x1b[B");  // down to the hit in LAST
  ASSERT_TRUE(reader->WaitUntil([&] { return reader->ColourAt(6, 1) == kYellowOnBlue; }))
      << reader->ScreenText();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("The ZEBRA again", 6)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 1 . 12-01-26 10:00"));
  EXPECT_EQ(reader->ColourMap(6, kYellowOnBlue), "....#####" + std::string(71, '.'));
  reader->Send(" ");  // the closing prompt: back to the list
  ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
  reader->Send("\x1b");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: 3 : Last")) << reader->Row(1);
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 1  Last: 1 ")) << reader->Row(2);

  // Go to the first area, search it, read the first hit, then F alone twice.
  reader->Send("a1\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("F zebra\r");
  ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(4), Padded("Subject: Zebra crossing"));
  reader->Send(" q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("f\r");
  ASSERT_TRUE(reader->WaitFor("   From: Bob Zebrafield", 2)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourMap(2, kYellowOnBlue),
            "............." + std::string(5, '#') + std::string(62, '.'));
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 2  ")) << reader->Row(2);
  reader->Send("F\r");
  ASSERT_TRUE(reader->WaitFor("     To: Zebra Fan", 3)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("F\r");
  ASSERT_TRUE(reader->WaitFor("No further message holds \"zebra\".", 4)) << reader->ScreenText();
}

// One page of 21 hits at a time: the keys search on from its edges.
TEST(FindTest, TheListPagesThroughManyHits) {
  TestBase base({{"GEN", "General", 30}});
  auto reader = base.StartReaderAtMenu();
  auto first_shown = [&](int number) {
    return reader->WaitUntil(
        [&] { return reader->Row(3).starts_with(HitRow(1, number, "Alice Sender", "")); });
  };
  reader->Send("F body of\r");
  ASSERT_TRUE(reader->WaitFor(kListKeys, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(23), Padded(HitRow(1, 21, "Alice Sender", "Message 21")));
  reader->Send("\x1b[6~");  // PgDn: the last hits fill the page
  ASSERT_TRUE(first_shown(10)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(23), Padded(HitRow(1, 30, "Alice Sender", "Message 30")));
  reader->Send("\x1b[H");  // Home
  ASSERT_TRUE(first_shown(1)) << reader->ScreenText();
  reader->Send("\x1b[4~");  // End
  ASSERT_TRUE(first_shown(10)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourAt(23, 1), kYellowOnBlue);
  reader->Send("\x1b[5~");  // PgUp: the cursor keeps its row
  ASSERT_TRUE(first_shown(1)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourAt(23, 1), kYellowOnBlue);
  reader->Send("\x1b[H");
  ASSERT_TRUE(reader->WaitUntil([&] { return reader->ColourAt(3, 1) == kYellowOnBlue; }))
      << reader->ScreenText();
  std::string downs;
  for (int k = 0; k < 21; ++k) downs += "\x1b[B";
  reader->Send(downs);  // past the page's last row: the list moves on by one hit
  ASSERT_TRUE(first_shown(2)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(23), Padded(HitRow(1, 22, "Alice Sender", "Message 22")));
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("Body of message 22", 6)) << reader->ScreenText();
}

}  // namespace
}  // namespace e2e
