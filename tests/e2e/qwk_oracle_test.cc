// A real QWK reader as the oracle: a generated packet of two boards' conferences, filed by
// the distributor, holds in the base every message as MultiMail shows it; and the replies
// written in the reader leave in a REP that MultiMail loads as the same replies.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/qwk_format.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_side.h"
#include "platform/code_page.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/multimail.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return output;
}

Lines SplitLines(const std::string& bytes) {
  Lines lines;
  std::string line;
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\r' || bytes[k] == '\n') {
      lines.push_back(line);
      line.clear();
      if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
    } else {
      line += bytes[k];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Code page 437 text as MultiMail shows it: it translates the PC set to Latin-1 for the
// terminal, so a letter Latin-1 has comes out as itself; one it lacks (a box drawing, a
// Greek letter) comes out as a stand-in of its own choosing, so that place is compared as
// "one character", written here as U+FFFD on both sides.
std::string AsShown(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) {
    const char32_t u = platform::UnicodeOfCp437(static_cast<std::uint8_t>(c));
    AppendUtf8(u <= 0xFF ? u : 0xFFFD, out);
  }
  return out;
}

// A line as MultiMail shows it, brought to the same form: each character that stands where
// the expected text has a letter Latin-1 lacks becomes U+FFFD.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t k = 0; k < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[k]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t u = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int i = 1; i < length && k + i < utf8.size(); ++i) u = (u << 6) | (utf8[k + i] & 0x3F);
    out += u;
    k += length;
  }
  return out;
}
std::string Matched(const std::string& shown, const std::string& expected) {
  const std::u32string a = Decode(shown);
  const std::u32string b = Decode(expected);
  std::string out;
  for (size_t k = 0; k < a.size(); ++k) {
    AppendUtf8(k < b.size() && b[k] == 0xFFFD ? 0xFFFD : a[k], out);
  }
  return out;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The lines of a text as a screen can show them: no blanks at the ends of lines (a
// terminal shows none) and no blank lines at the end (MultiMail shows none).
Lines Shown(Lines lines) {
  for (std::string& line : lines) line = TrimRight(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// One message as both sides give it, in one printable form: where, number, date, names,
// subject, then the text.
struct Letter {
  std::string where;  // board id and conference number
  std::string number;
  std::string date;
  std::string from;
  std::string to;
  std::string subject;
  Lines text;
  std::string Text() const {
    std::string all = where + " #" + number + " " + date + "\n  From: " + from + "\n  To: " + to +
                      "\n  Subject: " + subject + "\n";
    for (const std::string& line : text) all += "  |" + line + "\n";
    return all;
  }
};

// The base's side: every message file of every area the map gives a board's conference.
std::vector<Letter> FiledLetters(const TestBase& base) {
  std::vector<Letter> letters;
  const msgbase::QwkMap map = msgbase::ParseQwkMap(SplitLines(base.ReadFile("QWKMAP.BBS")));
  for (const msgbase::QwkConferenceEntry& conference : map.conferences) {
    for (int n = 1;; ++n) {
      const std::string path = "MESSAGE/" + conference.folder + "/" + std::to_string(n) + ".MSG";
      if (!base.Exists(path)) break;
      const Lines lines = SplitLines(base.ReadFile(path));
      if (lines.size() < 6) {
        ADD_FAILURE() << path << " holds " << lines.size() << " lines";
        continue;
      }
      Letter letter;
      letter.where = conference.board + " " + std::to_string(conference.number);
      // " Msg No: 123 . 12-24-26 10:30(Mailed)"
      const std::string& number_line = lines[1];
      const size_t dot = number_line.find(" . ");
      letter.number = TrimRight(number_line.substr(8, dot - 8));
      letter.number.erase(0, letter.number.find_first_not_of(' '));
      letter.date = number_line.substr(dot + 3, 14);
      letter.from = AsShown(TrimRight(lines[2].substr(9)));
      letter.to = AsShown(TrimRight(lines[3].substr(9)));
      letter.subject = AsShown(TrimRight(lines[4].substr(9)));
      for (size_t k = 6; k < lines.size(); ++k) letter.text.push_back(AsShown(lines[k]));
      letter.text = Shown(letter.text);
      // MultiMail takes a blank line right behind the QWKE kludge lines (there are some
      // when a name or the subject is longer than its 25-character field) as the end of
      // them and does not show it; the base keeps it as the text's first line.
      const bool kludges = lines[2].size() > 34 || lines[3].size() > 34 || lines[4].size() > 34;
      if (kludges && !letter.text.empty() && letter.text.front().empty()) {
        letter.text.erase(letter.text.begin());
      }
      letters.push_back(letter);
    }
  }
  return letters;
}

// The board id of a packet, from its CONTROL.DAT (line 5, behind the comma).
std::string BoardOf(const std::string& packet) {
  const Lines lines = SplitLines(Shell("unzip -C -p '" + packet + "' CONTROL.DAT"));
  if (lines.size() < 5) return "";
  std::string id = lines[4].substr(lines[4].find(',') + 1);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return TrimRight(id);
}

// MultiMail's side, brought to the base's form where a field is shown differently for a
// reason of MultiMail's own; `expected` gives the places of letters Latin-1 lacks.
Letter FromMultiMail(const std::string& board, const MmLetter& shown, const Letter* expected) {
  Letter letter;
  letter.where = board + " " + shown.area;
  letter.number = std::to_string(shown.number);
  letter.date = shown.date;
  letter.from = expected ? Matched(shown.from, expected->from) : shown.from;
  letter.to = expected ? Matched(shown.to, expected->to) : shown.to;
  letter.subject = expected ? Matched(shown.subject, expected->subject) : shown.subject;
  for (size_t k = 0; k < shown.text.size(); ++k) {
    std::string line = shown.text[k];
    const std::string* want = expected && k < expected->text.size() ? &expected->text[k] : nullptr;
    // MultiMail ends a line at LF alone: the CR of a CR LF inside a text stays in its line,
    // shown as "?". The base files CR LF as one line end.
    if (want != nullptr && line.size() == want->size() + 1 && line.back() == '?' &&
        line.compare(0, want->size(), *want) == 0) {
      line.pop_back();
    }
    letter.text.push_back(want ? Matched(line, *want) : line);
  }
  letter.text = Shown(letter.text);
  return letter;
}

// Generated packets of two boards filed by the distributor; a copy of each, as the boards
// sent them, in `packets` for MultiMail (the distributor takes them away).
void FilePackets(TestBase& base, const fs::path& packets, const std::string& options) {
  int status = 0;
  const std::string made =
      Shell(std::string("python3 ") + ROVIK_SOURCE_DIR + "/bench/make-qwk --root " + base.root() +
                " --boards 2 " + options,
            &status);
  ASSERT_EQ(status, 0) << made;
  fs::create_directories(packets);
  for (const auto& entry : fs::directory_iterator(fs::path(base.root()) / "INBOUND")) {
    fs::copy_file(entry.path(), packets / entry.path().filename());
  }
  base.InstallDistributor();
  Terminal tamsel({std::string(ROVIK_BIN_DIR) + "/tamsel"}, base.Env(), base.root());
  ASSERT_TRUE(tamsel.WaitFor("Press any key to continue", 0, 60000)) << tamsel.ScreenText();
  tamsel.Send(" ");
  ASSERT_EQ(tamsel.WaitExit(), 0) << tamsel.ScreenText();
}

TEST(QwkOracleTest, PacketOfTwoBoardsFiledHoldsEveryMessageAsMultiMailShowsIt) {
  if (!MultiMail::Installed()) GTEST_SKIP() << "MultiMail (mm) is not installed: no oracle";
  TestBase base({{"LOCAL", "Local Mail", 0}});
  const fs::path packets = fs::path(base.root()).parent_path() / "packets";
  FilePackets(base, packets, "--messages 40 --conferences 3 --seed 14");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(packets)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 2u);

  const std::vector<Letter> filed = FiledLetters(base);
  std::map<std::string, const Letter*> by_key;  // where and number
  for (const Letter& letter : filed) by_key[letter.where + " #" + letter.number] = &letter;

  // Every letter MultiMail shows of every packet, against the base; a message the boards
  // sent twice is one message.
  const fs::path home = fs::path(base.root()).parent_path() / "mm";
  fs::create_directories(home);
  MultiMail mm(home.string());
  std::set<std::string> shown;
  std::set<std::string> boards;
  for (const std::string& name : names) {
    const std::string packet = (packets / name).string();
    const std::string board = BoardOf(packet);
    boards.insert(board);
    const std::vector<MmLetter> letters = mm.ReadLetters(packet);
    EXPECT_FALSE(letters.empty()) << name << "\n" << mm.LastScreen();
    std::map<std::string, std::string> conference_of;  // area name -> number
    for (const MmArea& area : mm.areas()) conference_of[area.name] = area.number;
    for (MmLetter letter : letters) {
      letter.area = conference_of[letter.area];
      const auto found =
          by_key.find(board + " " + letter.area + " #" + std::to_string(letter.number));
      const Letter* expected = found == by_key.end() ? nullptr : found->second;
      shown.insert(FromMultiMail(board, letter, expected).Text());
    }
  }
  EXPECT_EQ(boards.size(), 2u);
  std::set<std::string> in_base;
  for (const Letter& letter : filed) in_base.insert(letter.Text());
  std::string only_shown;
  std::string only_filed;
  for (const std::string& text : shown) {
    if (!in_base.contains(text)) only_shown += text;
  }
  for (const std::string& text : in_base) {
    if (!shown.contains(text)) only_filed += text;
  }
  EXPECT_EQ(only_shown, "") << "shown by MultiMail, not in the base";
  EXPECT_EQ(only_filed, "") << "in the base, not shown by MultiMail";
  EXPECT_GE(in_base.size(), 30u);
}

// The area number (1-based line of VEXODIR.BBS) of a folder; 0 when it has none.
int AreaNumberOf(const TestBase& base, const std::string& folder) {
  const Lines lines = SplitLines(base.ReadFile("VEXODIR.BBS"));
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].substr(0, lines[k].find(' ')) == folder) return static_cast<int>(k) + 1;
  }
  return 0;
}

int CountFiles(const TestBase& base, const std::string& folder) {
  int n = 0;
  while (base.Exists("MESSAGE/" + folder + "/" + std::to_string(n + 1) + ".MSG")) ++n;
  return n;
}

// A reply as it must arrive: from the message file the reader wrote, the conference of its
// area and the number of the message it answers.
struct Reply {
  std::string board;
  int conference = 0;
  Letter letter;  // To, Subject, date and text as MultiMail shows them; From the board's name
  bool is_private = false;
  long reply_to = 0;
};

Reply ReplyOf(const TestBase& base, const msgbase::QwkMap& map, const std::string& folder, int n,
              long reply_to, bool is_private) {
  Reply reply;
  const msgbase::QwkConferenceEntry* conference = msgbase::FindQwkFolder(map, folder);
  if (conference == nullptr) {
    ADD_FAILURE() << folder << " files no conference";
    return reply;
  }
  reply.board = conference->board;
  reply.conference = conference->number;
  const msgbase::QwkBoardEntry* board = msgbase::FindQwkBoard(map, conference->board);
  const Lines lines =
      SplitLines(base.ReadFile("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG"));
  EXPECT_GE(lines.size(), 7u) << folder << "/" << n;
  if (lines.size() < 7) return reply;
  reply.letter.where = reply.board + " " + std::to_string(reply.conference);
  reply.letter.date = lines[1].substr(lines[1].find(" . ") + 3, 14);
  reply.letter.from = board == nullptr ? "" : AsShown(board->user_name);
  reply.letter.to = AsShown(TrimRight(lines[3].substr(9)));
  reply.letter.subject = AsShown(TrimRight(lines[4].substr(9)));
  for (size_t k = 6; k < lines.size(); ++k) reply.letter.text.push_back(AsShown(lines[k]));
  reply.letter.text = Shown(reply.letter.text);
  reply.is_private = is_private;
  reply.reply_to = reply_to;
  return reply;
}

// The board's number of message n of the folder, from its number line.
long BoardNumber(const TestBase& base, const std::string& folder, int n) {
  const Lines lines =
      SplitLines(base.ReadFile("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG"));
  return lines.size() < 2 ? 0 : std::atol(lines[1].substr(8).c_str());
}

// Whether the side file keeps message n of the folder as private.
bool IsPrivate(const TestBase& base, const std::string& folder, int n) {
  const Lines lines =
      SplitLines(base.ReadFile("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG"));
  if (lines.size() < 5) return false;
  const std::string key = msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]);
  bool is_private = false;
  for (const std::string& line : SplitLines(base.ReadFile("MESSAGE/" + folder + ".QWK"))) {
    std::string found;
    msgbase::QwkSideEntry entry;
    if (msgbase::ParseQwkSideLine(line, found, entry) && found == key) {
      is_private = entry.is_private;
    }
  }
  return is_private;
}

// The messages of a .MSG (of a REP), through the layout's reader.
std::vector<msgbase::QwkMessage> MessagesOf(const std::string& msg_path) {
  std::vector<msgbase::QwkMessage> messages;
  msgbase::QwkMessageReader reader;
  if (!reader.Open(msg_path)) return messages;
  msgbase::QwkMessage message;
  std::string why;
  while (reader.Next(message, why) == msgbase::QwkMessageReader::Step::kMessage) {
    messages.push_back(message);
  }
  EXPECT_EQ(why, "") << msg_path;
  return messages;
}

TEST(QwkOracleTest, RepliesWrittenInTheReaderLoadInMultiMailAsTheSameReplies) {
  if (!MultiMail::Installed()) GTEST_SKIP() << "MultiMail (mm) is not installed: no oracle";
  TestBase base({{"LOCAL", "Local Mail", 0}}, Profile{.user = "Anna Amalia"});
  const fs::path top = fs::path(base.root()).parent_path();
  FilePackets(base, top / "packets", "--messages 30 --conferences 2 --seed 12");
  fs::remove(fs::path(base.root()) / "MOLSKA");
  fs::create_symlink(fs::path(ROVIK_BIN_DIR) / "molska", fs::path(base.root()) / "MOLSKA");
  const msgbase::QwkMap map = msgbase::ParseQwkMap(SplitLines(base.ReadFile("QWKMAP.BBS")));
  // One area of each board with messages, one of a conference other than 0 where there is
  // one: a reply and a new message in the first board's, a reply in the second's (to a
  // private message where there is one); a new message in the local area goes into the bag.
  std::map<std::string, std::string> folder_of;  // board -> folder
  for (const msgbase::QwkConferenceEntry& conference : map.conferences) {
    if (CountFiles(base, conference.folder) > 0 &&
        (!folder_of.contains(conference.board) || conference.number != 0)) {
      folder_of[conference.board] = conference.folder;
    }
  }
  ASSERT_EQ(folder_of.size(), 2u) << base.ReadFile("QWKMAP.BBS");
  const std::string blue = folder_of.begin()->second;
  const std::string red = std::next(folder_of.begin())->second;
  const int blue_count = CountFiles(base, blue);
  const int red_count = CountFiles(base, red);
  int red_answered_file = red_count;
  for (int n = 1; n <= red_count; ++n) {
    if (IsPrivate(base, red, n)) red_answered_file = n;
  }
  const long blue_answered = BoardNumber(base, blue, 1);
  const long red_answered = BoardNumber(base, red, red_answered_file);
  const bool red_private = IsPrivate(base, red, red_answered_file);
  ASSERT_TRUE(red_private) << "the packet holds no private message to answer";

  // A reply the reader kept as UTF-8 (U on its side line): it leaves with LF line ends and
  // HEADERS.DAT, which MultiMail reads neither of, and must still load as the same reply.
  const Lines utf8_reply = {"",
                            " Msg No: " + std::to_string(red_count + 1) + " . 12-30-26 20:00",
                            "   From: Anna Amalia",
                            "     To: All",
                            "Subject: Caf\xc3\xa9 \xe2\x9c\x93",
                            "",
                            "Fine \xe2\x80\x94 done",
                            "",
                            "Bye"};
  std::string utf8_file;
  for (const std::string& line : utf8_reply) utf8_file += line + "\r\n";
  base.WriteFile("MESSAGE/" + red + "/" + std::to_string(red_count + 1) + ".MSG", utf8_file);
  msgbase::QwkSideEntry utf8_side;
  utf8_side.utf8 = true;
  base.WriteFile("MESSAGE/" + red + ".QWK",
                 base.ReadFile("MESSAGE/" + red + ".QWK") +
                     msgbase::QwkSideLine(msgbase::QwkSideKey(utf8_reply[1], utf8_reply[2],
                                                              utf8_reply[3], utf8_reply[4]),
                                          utf8_side) +
                     "\r\n");
  base.WriteFile("REPLYTEXT", "Thanks, that helps.\nA caf\xC3\xA9 line for the board.\n");
  auto reader =
      base.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + base.root() + "/REPLYTEXT", "TZ=UTC"});
  const auto reply_to = [&](const std::string& folder, int n) {
    reader->Send("a" + std::to_string(AreaNumberOf(base, folder)) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send(std::to_string(n) + "\r");
    // A message longer than the screen waits for a key at each full page.
    for (int page = 0; page < 40 && !reader->WaitFor("Please press any key to continue", 0, 0);
         ++page) {
      reader->Settle();
      if (!reader->WaitFor("Please press any key to continue", 0, 0)) reader->Send(" ");
    }
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("r\r");
    ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?")) << reader->ScreenText();
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  };
  const auto enter = [&](const std::string& folder, const std::string& subject) {
    reader->Send("a" + std::to_string(AreaNumberOf(base, folder)) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("e\r");
    ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
    reader->Send("All\r");
    ASSERT_TRUE(reader->WaitForCursor(5, 10)) << reader->ScreenText();
    reader->Send(subject + "\r");
    ASSERT_TRUE(reader->WaitFor("Do you wish to deliver this message <Y/n>"))
        << reader->ScreenText();
    reader->Send("\r");
    if (msgbase::FindQwkFolder(map, folder) != nullptr) {
      ASSERT_TRUE(reader->WaitFor("Make letter private? <y/N>")) << reader->ScreenText();
      reader->Send("n");
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
  };
  reply_to(blue, 1);
  enter(blue, "A subject longer than the field of twenty-five");
  reply_to(red, red_answered_file);
  enter("LOCAL", "Local news");
  reader->Send("q\r");
  ASSERT_TRUE(reader->WaitFor("Do you wish to pack your mails?")) << reader->ScreenText();
  reader->Send("y");
  ASSERT_EQ(reader->WaitExit(60000), 0) << reader->ScreenText();

  std::map<std::string, std::vector<Reply>> expected;  // board -> replies in REP order
  expected[map.conferences.empty() ? "" : msgbase::FindQwkFolder(map, blue)->board] = {
      ReplyOf(base, map, blue, blue_count + 1, blue_answered, IsPrivate(base, blue, 1)),
      ReplyOf(base, map, blue, blue_count + 2, 0, false)};
  Reply utf8_expected = ReplyOf(base, map, red, red_count + 1, 0, false);
  utf8_expected.letter.subject = AsShown("Caf\x82 \xfb");  // the header's nearest form
  expected[msgbase::FindQwkFolder(map, red)->board] = {
      utf8_expected, ReplyOf(base, map, red, red_count + 2, red_answered, red_private)};
  // The local message went into the bag, none of the board's into it.
  std::string bags;
  for (const auto& entry : fs::directory_iterator(fs::path(base.root()) / "OUTBOUND")) {
    if (entry.path().extension() == ".ZIP")
      bags += Shell("unzip -p '" + entry.path().string() + "'");
  }
  EXPECT_NE(bags.find("Subject: Local news"), std::string::npos) << bags;
  EXPECT_EQ(bags.find("Re:"), std::string::npos) << bags;

  for (const auto& [board, replies] : expected) {
    SCOPED_TRACE(board);
    const fs::path rep = fs::path(base.root()) / "OUTBOUND" / (board + ".REP");
    ASSERT_TRUE(fs::exists(rep)) << board << ".REP is not in OUTBOUND";
    // Each board's REP holds HEADERS.DAT (a long subject in one, a UTF-8 text in the other),
    // which MultiMail passes over.
    EXPECT_NE(Shell("unzip -l '" + rep.string() + "'").find("HEADERS.DAT"), std::string::npos);
    const fs::path home = top / ("mm-" + board);
    fs::create_directories(home);
    MultiMail mm(home.string());
    std::string lower = board;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::copy_file(rep, fs::path(mm.ReplyDir()) / (lower + ".rep"));
    const std::string packet = (top / "packets" / (board + ".QWK")).string();
    ASSERT_TRUE(fs::exists(packet)) << packet;
    const std::vector<MmLetter> shown = mm.ReadReplies(packet);
    std::map<std::string, std::string> conference_of;
    for (const MmArea& area : mm.areas()) conference_of[area.name] = area.number;
    ASSERT_EQ(shown.size(), replies.size()) << mm.LastScreen();
    // MultiMail's reply packet written anew from the replies as it read them: the numbers
    // that no screen shows.
    const fs::path unpacked = home / "rewritten";
    fs::create_directories(unpacked);
    Shell("cd '" + unpacked.string() + "' && unzip -o -q '" + mm.ReplyDir() + "/" + lower +
          ".rep'");
    const std::vector<msgbase::QwkMessage> rewritten =
        MessagesOf((unpacked / (board + ".MSG")).string());
    ASSERT_EQ(rewritten.size(), replies.size());
    for (size_t k = 0; k < replies.size(); ++k) {
      SCOPED_TRACE(replies[k].letter.subject);
      MmLetter letter = shown[k];
      letter.area = conference_of[letter.area];
      Letter got = FromMultiMail(board, letter, &replies[k].letter);
      got.number = "";
      EXPECT_EQ(got.Text(), replies[k].letter.Text());
      EXPECT_EQ(letter.is_private, replies[k].is_private);
      EXPECT_EQ(rewritten[k].header.reply_to, replies[k].reply_to);
      EXPECT_EQ(rewritten[k].header.number, replies[k].conference);
    }
  }
}

}  // namespace
}  // namespace e2e
