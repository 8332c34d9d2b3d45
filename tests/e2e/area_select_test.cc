// Command A at the keyboard: the area named behind the letter, the area prompt, and the
// paged area list with its question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_ops.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kAreaPrompt[] = "Enter a number or CR for list :";
constexpr char kChoose[] = "Choose a message area: ";

// Areas "F1" to "Fn" named "Area 1" to "Area n"; area i holds i messages when `messages`.
std::vector<AreaSpec> Areas(int n, bool messages = false) {
  std::vector<AreaSpec> areas;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    areas.push_back(
        {platform::Concat("F", number), platform::Concat("Area ", number), messages ? i : 0});
  }
  return areas;
}

// Row 1 of the status header names area i.
bool ShowsArea(Terminal& reader, int i) {
  const std::string area = std::to_string(i);
  return reader.Row(1).starts_with("Current Message Base: " + area + " : Area " + area + " ");
}

// Types "a" and waits for the area prompt, the cursor right behind it.
void AskForArea(Terminal& reader) {
  reader.Send("a\r");
  ASSERT_TRUE(reader.WaitFor(kAreaPrompt, 3) && reader.WaitForCursor(3, 32)) << reader.ScreenText();
}

TEST(AreaSelectTest, NumberBehindTheLetterSelectsAtOnce) {
  // Each line starts from the area the line before selected.
  const struct {
    const char* line;
    int area;
  } cases[] = {
      {"a12", 12}, {"area", 1},  // a text without a number is area 1
      {"a 5", 5},  {"a-3", 1},  {"a99", 12}, {"a0", 1}, {"a2.6", 3},
  };
  TestBase base(Areas(12, true));
  auto reader = base.StartReaderAtMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reader->Send(std::string(c.line) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(ShowsArea(*reader, c.area)) << reader->ScreenText();
    // The area was counted: area i holds i messages.
    EXPECT_NE(reader->Row(2).find(" Last: " + std::to_string(c.area) + " "), std::string::npos)
        << reader->ScreenText();
  }
}

TEST(AreaSelectTest, PromptShowsTheAreaAndTakesTheAnswerInto1ToN) {
  const struct {
    const char* answer;
    int area;
  } cases[] = {{"3", 3}, {"99", 5}, {"0", 1}, {"4", 4}, {"-2", 1}, {"x", 1}};
  TestBase base(Areas(5, true));
  auto reader = base.StartReaderAtMenu();
  int current = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    AskForArea(*reader);
    const std::string shown = std::to_string(current);
    EXPECT_EQ(reader->Row(1), Padded("Message Area : " + shown + "  Area " + shown));
    EXPECT_EQ(reader->Row(2), Padded(""));
    EXPECT_EQ(reader->ColourAt(1, 1), kGreen);
    EXPECT_EQ(reader->ColourAt(3, 1), kWhite);
    reader->Send(c.answer);
    ASSERT_TRUE(reader->WaitFor(std::string(kAreaPrompt) + c.answer, 3)) << reader->ScreenText();
    EXPECT_EQ(reader->ColourAt(3, 32), kGrey) << "the answer is echoed in light grey";
    reader->Send("\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(ShowsArea(*reader, c.area)) << reader->ScreenText();
    current = c.area;
  }
}

TEST(AreaSelectTest, EmptyAnswerShowsTheListAndItsAnswerSelects) {
  TestBase base(Areas(5));
  auto reader = base.StartReaderAtMenu();
  AskForArea(*reader);
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kChoose, 9) && reader->WaitForCursor(9, 24)) << reader->ScreenText();
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reader->Row(i + 3), Padded(std::to_string(i) + " Area " + std::to_string(i)));
    EXPECT_EQ(reader->ColourAt(i + 3, 1), kYellowOnBlue);
    EXPECT_EQ(reader->ColourAt(i + 3, 3), kYellow);
  }
  EXPECT_EQ(reader->ColourAt(9, 1), kWhite);
  reader->Send("4\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(ShowsArea(*reader, 4)) << reader->ScreenText();
}

TEST(AreaSelectTest, EmptyAnswerToTheListKeepsTheAreaUncounted) {
  TestBase base({{"ONE", "First", 1}, {"TWO", "Second", 0}});
  auto reader = base.StartReaderAtMenu();
  base.WriteSimpleMessage("ONE", 2, "Bob", "All", "Behind the reader's back");
  AskForArea(*reader);
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kChoose, 6)) << reader->ScreenText();
  reader->Send("\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: 1 : First "))
      << reader->ScreenText();
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 0  Last: 1 ")) << reader->ScreenText();
}

// The first page holds areas 1 to 20 on rows 4 to 23; area 21 waits behind a More prompt on
// row 24.
TEST(AreaSelectTest, ListPagesBeforeArea21) {
  const struct {
    const char* what;
    int areas;
    const char* key;   // at the More prompt; none when it must not come
    const char* last;  // the area on row 23, above "Choose a message area: " on row 24
  } cases[] = {
      {"20 areas fit", 20, nullptr, "20 Area 20"},
      {"Y goes on", 21, "y", "21 Area 21"},  // the list scrolled by one row
      {"Enter goes on", 21, "\r", "21 Area 21"},
      {"N stops", 21, "n", "20 Area 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBase base(Areas(c.areas));
    auto reader = base.StartReaderAtMenu();
    AskForArea(*reader);
    reader->Send("\r");
    if (c.key != nullptr) {
      ASSERT_TRUE(reader->WaitFor("More [Y/n]?", 24)) << reader->ScreenText();
      EXPECT_EQ(reader->Row(23), Padded("20 Area 20"));
      reader->Send(c.key);
    }
    ASSERT_TRUE(reader->WaitFor(kChoose, 24) && reader->WaitForCursor(24, 24))
        << reader->ScreenText();
    EXPECT_EQ(reader->Row(23), Padded(c.last)) << reader->ScreenText();
    EXPECT_EQ(reader->ScreenText().find("More"), std::string::npos) << reader->ScreenText();
    reader->Send("21\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(ShowsArea(*reader, c.areas)) << reader->ScreenText();
  }
}

}  // namespace
}  // namespace e2e
