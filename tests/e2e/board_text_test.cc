// The text of a board's messages in the reader: UTF-8 letters as written (in their nearest
// code page 437 form on a terminal without UTF-8), Ctrl-A codes drawn as colours, and F, W
// and R on the text as the user reads it. The hub's areas show their bytes as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

const std::vector<AreaSpec> kAreas = {{"BLUEB002", "BLUEBBS Chat", 0}, {"LOCAL", "Local", 0}};

// Message 1 of the board's area, marked UTF-8 in its side file: long header fields, letters
// code page 437 has and lacks, wide ones, and Ctrl-A codes (red, normal, green, high, a
// cursor code, an unknown one, and the end of the text before a last line).
const std::vector<std::string> kUtf8Message = {
    "",
    " Msg No: 1041 . 12-01-26 10:00(Mailed)",
    "   From: \u0141ukasz \u017b\u00f3\u0142\u0107-Wi\u015bniewski z Gda\u0144ska",
    "     To: Anna Amalia",
    "Subject: Caf\u00e9 \u201cquotes\u201d \u2713 \u6771\u4eac \U0001F600 past twenty-five",
    "",
    "Gr\u00fc\u00dfe aus \u0141\u00f3d\u017a \u2014 \u2713 done",
    "\x01Rred\x01N plain \x01Ggreen\x01H high\x01N",
    "a\x01Lb\x01Qc",
    "\u6771\u4eac\u30bf\u30ef\u30fc wide",
    "\x01Z",
    "hidden",
};

void MakeUtf8Base(TestBase& base) {
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
  base.WriteMessage("BLUEB002", 1, kUtf8Message);
  msgbase::QwkSideEntry entry;
  entry.utf8 = true;
  base.WriteFile("MESSAGE/BLUEB002.QWK",
                 msgbase::QwkSideLine(msgbase::QwkSideKey(kUtf8Message[1], kUtf8Message[2],
                                                          kUtf8Message[3], kUtf8Message[4]),
                                      entry) +
                     "\r\n");
  // The same bytes in the hub's area are code page 437.
  base.WriteMessage("LOCAL", 1, kUtf8Message);
  base.WriteFile("LASTMARK.BBS", " 0 \r\n 0 \r\n");
}

std::string Trimmed(Terminal& terminal, int row) {
  std::string text = terminal.Row(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Reads message 1 of the area and waits for its closing prompt.
void ReadFirst(Terminal& reader, const std::string& area) {
  reader.Send(area + "\r");
  ASSERT_TRUE(WaitForCommandLine(reader));
  reader.Send("1\r");
  ASSERT_TRUE(reader.WaitFor("Please press any key to continue")) << reader.ScreenText();
}

// Reads message 1 of the area and goes back to the command line, the message current.
void MakeFirstCurrent(Terminal& reader, const std::string& area) {
  ReadFirst(reader, area);
  reader.Send(" ");
  ASSERT_TRUE(WaitForCommandLine(reader));
}

TEST(BoardTextTest, Utf8MessageShowsItsLettersAndColoursAsWritten) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  ReadFirst(*reader, "a1");
  const struct {
    int row;
    std::string text;
  } rows[] = {
      {2, kUtf8Message[2]},
      {3, kUtf8Message[3]},
      {4, kUtf8Message[4]},
      {6, kUtf8Message[6]},
      {7, "red plain green high"},
      {8, "abc"},
      {9, "\u6771\u4eac\u30bf\u30ef\u30fc wide"},
      {10, ""},  // nothing after Ctrl-A Z
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(Trimmed(*reader, r.row), r.text) << reader->ScreenText();
  }
  EXPECT_EQ(reader->ColourMap(7, {4, 0}), "###" + std::string(77, '.'));
  EXPECT_EQ(reader->ColourMap(7, {2, 0}), std::string(10, '.') + "#####" + std::string(65, '.'));
  EXPECT_EQ(reader->ColourMap(7, {10, 0}), std::string(15, '.') + "#####" + std::string(60, '.'));
  // The wide letters take two columns each: "wide" begins in column 12.
  EXPECT_EQ(reader->Row(9).substr(reader->Row(9).find("wide")), Padded("wide").substr(0, 69));
  EXPECT_EQ(reader->ColourAt(9, 12), kGrey);
}

TEST(BoardTextTest, BlinkCodeBlinksOnlyWhatItMarks) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  std::vector<std::string> message = kUtf8Message;
  message[8] = "\x01Iblink\x01N steady";
  base.WriteMessage("BLUEB002", 1, message);
  auto reader = base.StartReaderAtMenu();
  ReadFirst(*reader, "a1");
  ASSERT_EQ(Trimmed(*reader, 8), "blink steady") << reader->ScreenText();
  std::string blinking;
  for (int col = 1; col <= 12; ++col) blinking += reader->BlinkAt(8, col) ? '#' : '.';
  EXPECT_EQ(blinking, "#####.......");
  EXPECT_FALSE(reader->BlinkAt(7, 1));
}

TEST(BoardTextTest, ListFitsUtf8FieldsToTheirColumns) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  reader->Send("a1\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("L\r");
  // From and To in 15 columns, Subject in 27 beside the private column: the wide letters
  // count two each.
  EXPECT_TRUE(
      reader->WaitFor("     1 \u0141ukasz \u017b\u00f3\u0142\u0107-Wi\u015b Anna Amalia     "
                      "Caf\u00e9 \u201cquotes\u201d \u2713 \u6771\u4eac \U0001F600 pas     "
                      "12-01-26"))
      << reader->ScreenText();
}

TEST(BoardTextTest, HubAreaShowsTheSameBytesAsCodePage437) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  ReadFirst(*reader, "a2");
  // Each byte is a glyph of the PC: the Ctrl-A a smiling face, the codes' letters shown.
  EXPECT_EQ(Trimmed(*reader, 7), "\u263aRred\u263aN plain \u263aGgreen\u263aH high\u263aN");
  EXPECT_EQ(Trimmed(*reader, 11), "hidden");
  EXPECT_TRUE(reader->Row(6).starts_with("Gr\u251c\u255d\u251c")) << reader->ScreenText();
}

TEST(BoardTextTest, TerminalWithoutUtf8ShowsTheNearestCodePage437Forms) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu({"LANG=C"});
  ReadFirst(*reader, "a1");
  // In the C locale the terminal has ASCII alone: letters of the code page beyond it show
  // as "?" as on every screen; dashes and curly quotes have ASCII forms.
  EXPECT_EQ(Trimmed(*reader, 4), "Subject: Caf? \"quotes\" ? ?? ? past twenty-five");
  EXPECT_EQ(Trimmed(*reader, 6), "Gr?\?e aus ?\?d? - ? done");
  EXPECT_EQ(reader->ColourMap(7, {4, 0}), "###" + std::string(77, '.'));
}

TEST(BoardTextTest, FindTypedInUtf8FindsTheUtf8Message) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  // The UTF-8 letters of the word reach the search; the hub's copy of the bytes is no hit.
  reader->Send("F* \u0141\u00f3d\u017a\r");
  ASSERT_TRUE(reader->WaitFor("Found \"")) << reader->ScreenText();
  // The hit's fields in their columns: From cut at 24, Subject before the private column
  // at the row's end.
  EXPECT_EQ(Trimmed(*reader, 3),
            "   1       1  \u0141ukasz \u017b\u00f3\u0142\u0107-Wi\u015bniewski z  "
            "Caf\u00e9 \u201cquotes\u201d \u2713 \u6771\u4eac \U0001F600 past twenty");
  EXPECT_EQ(Trimmed(*reader, 4), "");
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
  EXPECT_EQ(Trimmed(*reader, 6), kUtf8Message[6]);
  EXPECT_EQ(reader->ColourMap(6, kYellowOnBlue),
            std::string(10, '.') + "####" + std::string(66, '.'));
  reader->Send(" q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  // A word of the codes' letters is none of the text; one the codes split is.
  reader->Send("a1\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("F Rred\r");
  ASSERT_TRUE(reader->WaitFor("No message of this area holds")) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("F abc\r");
  ASSERT_TRUE(reader->WaitFor("Found \"abc\"")) << reader->ScreenText();
}

// The lines of a file as written (CR LF or LF apart).
std::vector<std::string> LinesOf(std::string text) {
  std::erase(text, '\r');
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The side file's entry for a message file of the base.
bool MarkedUtf8(const TestBase& base, const std::string& folder, const std::string& message) {
  const std::vector<std::string> lines = LinesOf(base.ReadFile(message));
  if (lines.size() < 5) return false;
  const std::string key = msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]);
  bool utf8 = false;
  for (const std::string& line : LinesOf(base.ReadFile("MESSAGE/" + folder + ".QWK"))) {
    std::string line_key;
    msgbase::QwkSideEntry entry;
    if (msgbase::ParseQwkSideLine(line, line_key, entry) && line_key == key) utf8 = entry.utf8;
  }
  return utf8;
}

// The body as the user reads it: the text without its codes, up to the end code.
const std::vector<std::string> kShownBody = {kUtf8Message[6], "red plain green high", "abc",
                                             kUtf8Message[9], ""};

TEST(BoardTextTest, SaveWritesTheUtf8TextWithItsHeaderAndWithoutCodes) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  MakeFirstCurrent(*reader, "a1");
  reader->Send("W saved.txt\r");
  ASSERT_TRUE(reader->WaitFor("saved to")) << reader->ScreenText();
  std::vector<std::string> want(kUtf8Message.begin(), kUtf8Message.begin() + 6);
  want.insert(want.end(), kShownBody.begin(), kShownBody.end());
  const std::string saved = base.ReadFile("saved.txt");
  EXPECT_EQ(saved.find('\r'), std::string::npos);
  EXPECT_EQ(LinesOf(saved), want);
}

TEST(BoardTextTest, ReplyQuotesTheUtf8TextExactlyAndIsMarkedUtf8) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu({"TEST_EDITOR_INPUT"});
  MakeFirstCurrent(*reader, "a1");
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?")) << reader->ScreenText();
  EXPECT_EQ(Trimmed(*reader, 4), kUtf8Message[2]);  // the header shown as written
  reader->Send("y");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::vector<std::string> reply = LinesOf(base.ReadFile("MESSAGE/BLUEB002/2.MSG"));
  ASSERT_GE(reply.size(), 14u) << base.ReadFile("MESSAGE/BLUEB002/2.MSG");
  EXPECT_EQ(reply[3], "     To: " + kUtf8Message[2].substr(9));
  EXPECT_EQ(reply[4], "Subject: Re: " + kUtf8Message[4].substr(9));
  const std::string prefix = "\u0141\u017b> ";
  for (std::size_t k = 0; k + 1 < kShownBody.size(); ++k) {
    EXPECT_EQ(reply[8 + k], prefix + kShownBody[k]);
  }
  EXPECT_EQ(base.ReadFile("MESSAGE/BLUEB002/2.MSG").find("hidden"), std::string::npos);
  EXPECT_TRUE(MarkedUtf8(base, "BLUEB002", "MESSAGE/BLUEB002/2.MSG"));
}

TEST(BoardTextTest, TypedLettersStayInABoardsAreaAndTakeTheirNearestFormInTheHubs) {
  const struct {
    const char* area;
    const char* folder;
    std::string body;  // as filed
    bool utf8;
  } cases[] = {
      {"a1", "BLUEB002", "Za\u017c\u00f3\u0142\u0107 \u6771\u4eac \u2014 ok", true},
      {"a2", "LOCAL", "Zaz\xa2lc ?? - ok", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    TestBase base(kAreas);
    MakeUtf8Base(base);
    base.WriteFile("EDIT", "Za\u017c\u00f3\u0142\u0107 \u6771\u4eac \u2014 ok\n");
    auto reader = base.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + base.root() + "/EDIT"});
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("e\rBob\rHi\r");
    if (!c.utf8) {
      ASSERT_TRUE(reader->WaitFor("that code page 437 lacks")) << reader->ScreenText();
      reader->Send(" ");
    }
    ASSERT_TRUE(reader->WaitFor("Do you wish to deliver this message")) << reader->ScreenText();
    reader->Send("y");
    if (c.utf8) {  // a board's area asks whether the letter is private
      ASSERT_TRUE(reader->WaitFor("Make letter private? <y/N>")) << reader->ScreenText();
      reader->Send("n");
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
    const std::string message = "MESSAGE/" + std::string(c.folder) + "/2.MSG";
    const std::vector<std::string> lines = LinesOf(base.ReadFile(message));
    ASSERT_GE(lines.size(), 7u) << base.ReadFile(message);
    EXPECT_EQ(lines[6], c.body);
    EXPECT_EQ(MarkedUtf8(base, c.folder, message), c.utf8);
  }
}

TEST(BoardTextTest, CopyIntoTheHubWritesTheNearestFormAndSaysSo) {
  TestBase base(kAreas);
  MakeUtf8Base(base);
  auto reader = base.StartReaderAtMenu();
  MakeFirstCurrent(*reader, "a1");
  reader->Send("c\r2\r");
  ASSERT_TRUE(reader->WaitFor("that code page 437 lacks became their closest form"))
      << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::string copy = base.ReadFile("MESSAGE/LOCAL/2.MSG");
  EXPECT_NE(copy.find("\r\nGr\x81\xe1"
                      "e aus ?\xa2"
                      "d? - \xfb done\r\n"),
            std::string::npos)
      << copy;
  // Nothing of the UTF-8 is left: no dash, no curly quote, no wide letter.
  for (const char* utf8 : {"\u2014", "\u201c", "\u6771"}) {
    EXPECT_EQ(copy.find(utf8), std::string::npos) << utf8;
  }
}

}  // namespace
}  // namespace e2e
