// The areas of a QWK board in the reader: the board's spelling of the user's name, in any
// case, is the user's own there (S, R, M), R records the answered message's number and
// writes its subject and quote as boards expect, and private mail is marked, asked for by E
// and kept by R.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

// Area 1 files BLUEBBS's conference 2, whose user is "ANNA AMALIA"; area 2 is local.
// Message 1 of each is from the board's spelling in other capitals, to Bob; message 2 from
// Bob to the board's spelling.
void MakeBoardBase(TestBase& base) {
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
  for (const char* folder : {"BLUEB002", "LOCAL"}) {
    base.WriteMessage(folder, 1,
                      {"", " Msg No: 1041 . 12-01-26 10:00(Mailed)", "   From: anna AMALIA",
                       "     To: Bob", "Subject: Hello", "", "Text"});
    base.WriteMessage(folder, 2,
                      {"", " Msg No: 1042 . 12-01-26 11:00(Mailed)", "   From: Bob",
                       "     To: ANNA AMALIA", "Subject: Re: Hello", "", "Text"});
  }
  base.WriteFile("LASTMARK.BBS", " 1 \r\n 1 \r\n");
}

constexpr char kLongSubject[] = "Secret plans for the garden party of next week, bring food";

const std::vector<AreaSpec> kAreas = {{"BLUEB002", "BLUEBBS Chat", 0}, {"LOCAL", "Local", 0}};
const Profile kProfile = {.user = "Anna Amalia"};

TEST(BoardNameTest, ScanColoursTheBoardsSpellingOnlyInTheBoardsAreas) {
  const struct {
    const char* area;
    Colour own;
  } cases[] = {{"a1", kYellow}, {"a2", kMagenta}};
  TestBase base(kAreas, kProfile);
  MakeBoardBase(base);
  auto reader = base.StartReaderAtMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("s\r");
    ASSERT_TRUE(reader->WaitForCursor(4, 32)) << reader->ScreenText();
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
    EXPECT_EQ(reader->ColourAt(5, 19), c.own) << reader->ScreenText();  // anna AMALIA
    EXPECT_EQ(reader->ColourAt(5, 49), kMagenta);                       // Bob
    EXPECT_EQ(reader->ColourAt(6, 19), kMagenta);
    EXPECT_EQ(reader->ColourAt(6, 49), c.own);  // ANNA AMALIA
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(BoardNameTest, ReplyToOwnMessageGoesToItsAddresseeAndRecordsTheNumberAnswered) {
  TestBase base(kAreas, kProfile);
  MakeBoardBase(base);
  auto reader = base.StartReaderAtMenu();
  // In the board's area the author is the user: the reply goes to Bob; in the local area
  // the author is someone else.
  for (const char* area : {"a1", "a2"}) {
    reader->Send(std::string(area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("r\r");
    ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?")) << reader->ScreenText();
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
  EXPECT_NE(base.ReadFile("MESSAGE/BLUEB002/3.MSG").find("\r\n     To: Bob\r\n"), std::string::npos)
      << base.ReadFile("MESSAGE/BLUEB002/3.MSG");
  EXPECT_NE(base.ReadFile("MESSAGE/LOCAL/3.MSG").find("\r\n     To: anna AMALIA\r\n"),
            std::string::npos)
      << base.ReadFile("MESSAGE/LOCAL/3.MSG");
  // The side file of the board's area: the reply's key, public, the number answered.
  const std::string side = base.ReadFile("MESSAGE/BLUEB002.QWK");
  EXPECT_NE(side.find(" - 1041\r\n"), std::string::npos) << side;
  EXPECT_FALSE(base.Exists("MESSAGE/LOCAL.QWK"));
}

TEST(BoardNameTest, ModifyTakesTheBoardsSpellingAsTheAuthor) {
  TestBase base(kAreas, kProfile);
  MakeBoardBase(base);
  auto reader = base.StartReaderAtMenu();
  reader->Send("m\r");
  // The addressing screen comes: the message is the user's own.
  ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
  reader->Send("\r");  // an empty addressee changes nothing
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("a2\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("m\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));  // not the user's: nothing asked
  EXPECT_FALSE(reader->WaitFor("     To: ", 4, 0)) << reader->ScreenText();
}

// Area 1 files BLUEBBS's conference 2, area 2 is local; each holds a private message to the
// user and a public one, and each side file keeps the first as private (the local one as a
// copy from the board would leave it).
void MakePrivateBase(TestBase& base) {
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
  for (const char* folder : {"BLUEB002", "LOCAL"}) {
    const std::vector<std::string> secret = {"",
                                             " Msg No: 1041 . 12-01-26 10:00(Mailed)",
                                             "   From: Bob",
                                             "     To: Anna Amalia",
                                             "Subject: " + std::string(kLongSubject),
                                             "",
                                             "Between us"};
    base.WriteMessage(folder, 1, secret);
    base.WriteMessage(folder, 2,
                      {"", " Msg No: 1042 . 12-01-26 11:00(Mailed)", "   From: Bob",
                       "     To: Anna Amalia", "Subject: Open plans", "", "For all"});
    base.WriteFile(std::string("MESSAGE/") + folder + ".QWK",
                   msgbase::QwkSideKey(secret[1], secret[2], secret[3], secret[4]) + " P 0\r\n");
  }
  base.WriteFile("LASTMARK.BBS", " 0 \r\n 0 \r\n");
}

TEST(BoardNameTest, PrivateMessageIsMarkedInTheBoardsRowsAndHubRowsStayAsTheyWere) {
  const struct {
    const char* keys;
    const char* frame;  // on row `frame_row` once the list is drawn
    int frame_row;
    int board_row;  // the private message's; the public one's is the next
    int hub_row;    // 0: the list shows no row of the local area
    int mark_col;   // where "Pvt" stands in a board's row
    int hub_subject_col;
    int hub_subject_width;
  } cases[] = {
      {"l\r", "Enter: read", 24, 3, 0, 68, 0, 0},
      {"a2\rl\r", "Enter: read", 24, 0, 3, 0, 40, 31},
      {"i\r", "Enter: read", 24, 3, 5, 67, 31, 39},
      {"f* plans\r", "Enter reads", 25, 3, 5, 77, 41, 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TestBase base(kAreas, kProfile);
    MakePrivateBase(base);
    auto reader = base.StartReaderAtMenu();
    reader->Send(c.keys);
    ASSERT_TRUE(reader->WaitFor(c.frame, c.frame_row)) << reader->ScreenText();
    if (c.board_row != 0) {
      const auto at = static_cast<std::size_t>(c.mark_col - 1);
      EXPECT_EQ(reader->Row(c.board_row).substr(at - 1, 5), " Pvt ") << reader->ScreenText();
      EXPECT_EQ(reader->Row(c.board_row + 1).substr(at - 1, 5), "     ") << reader->ScreenText();
    }
    if (c.hub_row != 0) {
      const std::string row = reader->Row(c.hub_row);
      EXPECT_EQ(row.find("Pvt"), std::string::npos) << reader->ScreenText();
      EXPECT_EQ(row.substr(static_cast<std::size_t>(c.hub_subject_col - 1),
                           static_cast<std::size_t>(c.hub_subject_width)),
                std::string(kLongSubject).substr(0, static_cast<std::size_t>(c.hub_subject_width)))
          << reader->ScreenText();
    }
    reader->Send("q");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(BoardNameTest, ReadAndViewMarkThePrivateMessageOnlyInTheBoardsArea) {
  const struct {
    const char* area;
    const char* keys;
    const char* shown;  // at the end of row 1
    const char* back;
  } cases[] = {
      // V shows the current message: the one the read before it left.
      {"a1", "1\r", "10:00(Mailed)  Pvt", " "}, {"a1", "v\r", "10:00(Mailed)  Pvt", "q"},
      {"a2", "1\r", "10:00(Mailed)", " "},      {"a2", "v\r", "10:00(Mailed)", "q"},
      {"a1", "2\r", "11:00(Mailed)", " "},
  };
  TestBase base(kAreas, kProfile);
  MakePrivateBase(base);
  auto reader = base.StartReaderAtMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.area) + " " + c.keys);
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send(c.keys);
    ASSERT_TRUE(reader->WaitFor(" Msg No:", 1)) << reader->ScreenText();
    reader->Settle();
    const std::string row = reader->Row(1);
    EXPECT_TRUE(row.substr(0, row.find_last_not_of(' ') + 1).ends_with(c.shown))
        << reader->ScreenText();
    reader->Send(c.back);
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(BoardNameTest, EnterInABoardsAreaAsksWhetherTheLetterIsPrivate) {
  const struct {
    const char* area;
    const char* answer;  // to the private question; nullptr: none is asked
    bool is_private;
  } cases[] = {{"a1", "y", true},
               {"a1", "Y", true},
               {"a1", "n", false},
               {"a1", "\r", false},
               {"a2", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.area) + " " + (c.answer == nullptr ? "-" : c.answer));
    TestBase base(kAreas, kProfile);
    MakeBoardBase(base);
    base.WriteFile("EDIT", "A letter\r\n");
    auto reader = base.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + base.root() + "/EDIT"});
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("e\r");
    ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
    reader->Send("Bob\r");
    ASSERT_TRUE(reader->WaitForCursor(5, 10)) << reader->ScreenText();
    reader->Send("Hi\r");
    ASSERT_TRUE(reader->WaitFor("Do you wish to deliver this message <Y/n>", 6))
        << reader->ScreenText();
    reader->Send("y");
    if (c.answer != nullptr) {
      ASSERT_TRUE(reader->WaitFor("Make letter private? <y/N>", 7)) << reader->ScreenText();
      reader->Send(c.answer);
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
    const std::string folder = c.area == std::string("a1") ? "BLUEB002" : "LOCAL";
    const std::string message = base.ReadFile("MESSAGE/" + folder + "/3.MSG");
    ASSERT_NE(message.find("A letter"), std::string::npos) << message;
    msgbase::QwkSideEntry entry;
    EXPECT_EQ(
        msgbase::FindQwkSide(
            base.root(), folder,
            msgbase::QwkSideKeyOfFile(base.root() + "\\MESSAGE\\" + folder + "\\3.MSG"), entry),
        c.is_private);
    EXPECT_EQ(entry.is_private, c.is_private);
  }
}

TEST(BoardNameTest, ReplyToAPrivateMessageSaysSoAndIsPrivate) {
  TestBase base(kAreas, kProfile);
  MakePrivateBase(base);
  base.WriteFile("LASTMARK.BBS", " 1 \r\n 1 \r\n");
  // The editor waits for its text on a pipe, so the screen can be read while it runs.
  const std::string pipe = base.root() + "/EDIT";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto reader = base.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + pipe});
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?", 8)) << reader->ScreenText();
  reader->Send("y");
  ASSERT_TRUE(reader->WaitFor("This reply is private", 9)) << reader->ScreenText();
  std::ofstream(pipe) << "Agreed\r\n";
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::string side = base.ReadFile("MESSAGE/BLUEB002.QWK");
  EXPECT_NE(side.find(" P 1041\r\n"), std::string::npos) << side;
}

TEST(BoardNameTest, ReplyInABoardsAreaHasOneReAndQuotesWrappedAtWords) {
  // 35 words of 4 letters, 174 characters; a line of 76 accented letters, 152 bytes.
  std::string words = "abcd";
  for (int k = 1; k < 35; ++k) words += " abcd";
  std::string accented;
  for (int k = 0; k < 76; ++k) accented += "\xc3\xa9";
  const std::vector<std::string> message = {"",
                                            " Msg No: 1041 . 12-01-26 10:00(Mailed)",
                                            "   From: Bob",
                                            "     To: Anna Amalia",
                                            "Subject: Re:RE: Hard disk crash",
                                            "",
                                            words,
                                            accented};
  const std::string hub_cut = words.substr(0, 75);
  const struct {
    const char* area;
    const char* folder;
    std::vector<std::string> reply;  // lines 5 to 11 of the reply
  } cases[] = {
      {"a1",
       "BLUEB002",
       {"Subject: Re: Hard disk crash", "",
        "-----> In a message posted on <12-01-26> Bob wrote:", "", "B> " + words.substr(0, 74),
        "B> " + words.substr(75, 74), "B> " + words.substr(150, 24)}},
      // The hub's rules, byte for byte: one cut at 75 bytes, the rest whole.
      {"a2",
       "LOCAL",
       {"Subject: Re:Re:RE: Hard disk crash", "",
        "-----> In a message posted on <12-01-26> Bob wrote:", "", "B> " + hub_cut + "-",
        "B> -" + words.substr(75), "B> " + accented.substr(0, 75) + "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    TestBase base(kAreas, kProfile);
    base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
    base.WriteMessage(c.folder, 1, message);
    base.WriteFile(
        std::string("MESSAGE/") + c.folder + ".QWK",
        msgbase::QwkSideKey(message[1], message[2], message[3], message[4]) + " - 0 U - -\r\n");
    base.WriteFile("LASTMARK.BBS", " 1 \r\n 1 \r\n");
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("r\r");
    ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?")) << reader->ScreenText();
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    const std::string reply = base.ReadFile(std::string("MESSAGE/") + c.folder + "/2.MSG");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = reply.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      lines.push_back(reply.substr(at, end - at));
    }
    ASSERT_GE(lines.size(), 12u) << reply;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 11), c.reply) << reply;
    if (c.area == std::string("a1")) {
      EXPECT_EQ(lines[11], "B> " + accented);  // 79 columns: whole
    }
  }
}

}  // namespace
}  // namespace e2e
