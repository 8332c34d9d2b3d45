// The packer's runs on message bases made here: what goes into the bag, what gets marked,
// what is refused, and how a run that was cut short is finished or undone.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/bag_grammar.h"
#include "msgbase/qwk_format.h"
#include "msgbase/qwk_headers.h"
#include "msgbase/qwk_side.h"
#include "packer/packer.h"
#include "packer/zip_writer.h"
#include "platform/console.h"
#include "platform/utf8_text.h"
#include "tests/support/console_run.h"
#include "tests/support/mail.h"
#include "tests/support/test_files.h"
#include "tests/support/waiting_rep.h"

namespace packer {
namespace {

namespace fs = std::filesystem;
using support::Crlf;
using support::Files;
using support::kEndText;
using support::Lines;

// A message as the reader writes it, unmarked.
Lines Outgoing(int n, const std::string& subject, const Lines& body = {"Hello"}) {
  return support::StoredMessage(n, subject, false, body);
}

// The same message as it came through a mail bag.
Lines Inbound(int n, const std::string& subject) {
  return support::StoredMessage(n, subject, true);
}

// A base: VEXODIR.BBS of the lines, USERID.BBS, and the files given (relative paths).
void MakeBase(const support::TestFolder& root, const Lines& areas, const Files& files) {
  root.Write("VEXODIR.BBS", Crlf(areas));
  root.Write("USERID.BBS", Crlf({"Test User", "", "test_editor", "", ""}));
  for (const auto& [path, bytes] : files) root.Write(path, bytes);
}

// The files under a folder of the root, by their paths relative to the root.
Files FilesUnder(const support::TestFolder& root, const std::string& folder) {
  Files files;
  for (const auto& [path, bytes] : support::FilesUnder(root / folder)) {
    files[folder + "/" + path] = bytes;
  }
  return files;
}

// The members of a ZIP archive, by name.
Files ZipMembers(const std::string& host_path) {
  Files members;
  archive* in = archive_read_new();
  // ZIP is the one format switched on, so a bag written in another format gives no members here.
  archive_read_support_format_zip(in);
  // EXPECT and not ASSERT: a function that returns a value cannot use the ASSERT macros. After a
  // failed open the header loop ends at once and the map comes back empty.
  EXPECT_EQ(archive_read_open_filename(in, host_path.c_str(), 1 << 16), ARCHIVE_OK) << host_path;
  archive_entry* entry;
  while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
    std::string bytes;
    char buffer[4096];
    // The data arrives in pieces of at most 4096 bytes. Zero means the end of the member and a
    // negative number an error; both end the loop, so a damaged member shows up as text that is
    // too short.
    for (la_ssize_t n; (n = archive_read_data(in, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<size_t>(n));
    }
    // The name belongs to the entry, which the next header read reuses, so it is copied into the
    // key here. Of two members with the same name the later would win.
    members[archive_entry_pathname(entry)] = bytes;
  }
  // This also releases the entry, which the archive owns; it must not be freed separately.
  archive_read_free(in);
  return members;
}

// The bags in OUTBOUND, by file name.
std::vector<std::string> Bags(const support::TestFolder& root) {
  return support::NamesIn(root / "OUTBOUND");
}

struct Outcome {
  // Not a status the tests expect, so a run in which Pack() never returned cannot pass for a good
  // one.
  int status = -1;
  std::string screen;
};

// One run with VEXOPATH at the root, its console writing into a file.
Outcome Packing(const support::TestFolder& root) {
  Outcome run;
  run.screen = support::RunInBase(root.path(), fs::temp_directory_path().string(),
                                  [&run] { run.status = Pack(); });
  return run;
}

// No scratch file of the packer is left anywhere.
void ExpectNoScratch(const support::TestFolder& root) {
  for (const char* name :
       {"MOLSKA.$$$", "MOLSKA$.TXT", "MOLSKA$", "MOLSKA$.MSG", "OUTBOUND/MOLSKA$.TMP"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / name))) << name;
  }
}

TEST(PackTest, NewMailOfEveryAreaGoesIntoOneBagAndIsMarked) {
  const support::TestFolder root;
  // Line ends of every kind, and bytes behind a Ctrl-Z that no reader sees: marking adds
  // "(Mailed)" and changes nothing else.
  const std::string odd =
      "\n Msg No: 4 . 12-01-26 11:00\n   From: Test User\r     To: All\r\n"
      "Subject: Odd\r\n\r\nlast\x1a behind";
  // Longer than the packer's first read of a message: sent and marked whole all the same.
  const std::string long_line(40000, 'x');
  MakeBase(root, {"GEN General", "ROVIK Rovik Users", "LOCAL Local Talk"},
           {{"MESSAGE/GEN/1.MSG", Crlf(Inbound(1, "Old news"))},
            {"MESSAGE/GEN/2.MSG", Crlf(Outgoing(2, "First"))},
            {"MESSAGE/GEN/3.MSG", Crlf({"Killed", " Msg No: 3 . 12-01-26 10:00", "x"})},
            {"MESSAGE/GEN/4.MSG", odd},
            {"MESSAGE/ROVIK/1.MSG", Crlf(Inbound(7, "Copied"))},
            {"MESSAGE/LOCAL/1.MSG",
             Crlf(Outgoing(1, "Third", {"   Area: General", kEndText, long_line}))}});
  const Files before = FilesUnder(root, "MESSAGE");

  const Outcome run = Packing(root);

  ASSERT_EQ(run.status, 0) << run.screen;
  const std::vector<std::string> bags = Bags(root);
  ASSERT_EQ(bags.size(), 1u);
  const std::string bag = bags[0].substr(0, 8);
  EXPECT_EQ(run.screen,
            Crlf({"Mail packer Molska V1.00", "Packing General: 2", "Packing Local Talk: 1",
                  "Mail bag OUTBOUND\\" + bags[0] + ": 3 messages in 2 areas"}));
  const Files members = ZipMembers(root / ("OUTBOUND/" + bags[0]));
  ASSERT_EQ(members.size(), 1u);
  const std::string text = members.begin()->second;
  EXPECT_EQ(members.begin()->first, bag + ".TXT");
  const Lines header = {"Mail bag " + bags[0] + ", packed by Molska V1.00", "   From: Test User"};
  EXPECT_TRUE(text.starts_with(Crlf(header))) << text;
  const size_t rule = text.find(std::string(79, '=') + "\r\n");
  ASSERT_NE(rule, std::string::npos);
  EXPECT_EQ(text.substr(rule + 81), Crlf({"   Area: General",
                                          std::string(79, '-'),
                                          " Msg No: 2 . 12-01-26 10:00",
                                          "   From: Test User",
                                          "     To: All",
                                          "Subject: First",
                                          "",
                                          "Hello",
                                          kEndText,
                                          " Msg No: 4 . 12-01-26 11:00",
                                          "   From: Test User",
                                          "     To: All",
                                          "Subject: Odd",
                                          "",
                                          "last",
                                          kEndText,
                                          "   Area: Local Talk",
                                          std::string(79, '-'),
                                          " Msg No: 1 . 12-01-26 10:00",
                                          "   From: Test User",
                                          "     To: All",
                                          "Subject: Third",
                                          "",
                                          "    Area: General",
                                          " " + kEndText,
                                          long_line,
                                          kEndText}));
  EXPECT_NE(text.find("\r\nMessages: 3\r\n   Areas: 2\r\n"), std::string::npos) << text;

  Files expected = before;
  Lines gen2 = Outgoing(2, "First");
  gen2[1] += "(Mailed)";
  expected["MESSAGE/GEN/2.MSG"] = Crlf(gen2);
  expected["MESSAGE/GEN/4.MSG"] = std::string(odd).insert(28, "(Mailed)");
  Lines local1 = Outgoing(1, "Third", {"   Area: General", kEndText, long_line});
  local1[1] += "(Mailed)";
  expected["MESSAGE/LOCAL/1.MSG"] = Crlf(local1);
  EXPECT_EQ(FilesUnder(root, "MESSAGE"), expected);
  ExpectNoScratch(root);

  const Outcome again = Packing(root);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.screen, Crlf({"Mail packer Molska V1.00", "No new mail to pack"}));
  EXPECT_EQ(Bags(root), bags);
  EXPECT_EQ(FilesUnder(root, "MESSAGE"), expected);
}

TEST(PackTest, MailThatCannotBeSentIsNamedAndLeftAsItIs) {
  const support::TestFolder root;
  MakeBase(root,
           {"GEN General", "NAMELESS", "NAMELESS2 ", " LEAD Leading blank", "GONE No Folder",
            "TRAIL Trailing  ", "gen General again", "DUP General"},
           {{"MESSAGE/GEN/1.MSG", Crlf({""})},
            {"MESSAGE/GEN/2.MSG", Crlf({"", "Msg No: 2", "   From: Test User"})},
            {"MESSAGE/GEN/3.MSG/x", ""},  // a folder where a message should be: unreadable
            {"MESSAGE/GEN/4.MSG", Crlf(Outgoing(4, "Good"))},
            {"MESSAGE/GEN/NOTES.TXT", "not a message, but counted: 5.MSG is missing"},
            {"MESSAGE/NAMELESS/1.MSG", Crlf(Outgoing(1, "Nameless"))},
            {"MESSAGE/LEAD/1.MSG", Crlf(Outgoing(1, "Lead"))},
            {"MESSAGE/TRAIL/1.MSG", Crlf(Outgoing(1, "Trail"))},
            {"MESSAGE/DUP/1.MSG", Crlf(Outgoing(1, "Dup"))}});
  const Files before = FilesUnder(root, "MESSAGE");

  const Outcome run = Packing(root);

  ASSERT_EQ(run.status, 0) << run.screen;
  const std::vector<std::string> bags = Bags(root);
  ASSERT_EQ(bags.size(), 1u) << run.screen;
  EXPECT_EQ(
      run.screen,
      Crlf({"Mail packer Molska V1.00", "MESSAGE\\GEN\\1.MSG: fewer than two lines, not packed",
            "MESSAGE\\GEN\\2.MSG: line 2 is no \" Msg No:\" line, not packed",
            "MESSAGE\\GEN\\3.MSG: error 75 (Path/File access error), not packed",
            "MESSAGE\\GEN\\5.MSG: error 53 (File not found), not packed", "Packing General: 1",
            "Area line 2 of VEXODIR.BBS names no area: not packed",
            "Area line 3 of VEXODIR.BBS names no area: not packed",
            "Area line 4 of VEXODIR.BBS begins with a blank, so its folder is unclear: "
            "not packed",
            "Area No Folder: there is no folder MESSAGE\\GONE, not packed",
            "Area line 6 of VEXODIR.BBS ends in blanks; the bag names the area "
            "\"Trailing\" without them",
            "Packing Trailing: 1",
            "Area line 8 of VEXODIR.BBS repeats the name \"General\": the receiving side "
            "files this mail in the first area of that name",
            "Packing General: 1", "Mail bag OUTBOUND\\" + bags[0] + ": 3 messages in 3 areas"}));
  Files after = FilesUnder(root, "MESSAGE");
  for (const char* path : {"MESSAGE/GEN/4.MSG", "MESSAGE/TRAIL/1.MSG", "MESSAGE/DUP/1.MSG"}) {
    EXPECT_NE(after[path], before.at(path)) << path << " is marked";
    after[path] = before.at(path);
  }
  EXPECT_EQ(after, before);
  ExpectNoScratch(root);
}

// A board's message goes out with the date and time of its number line, and with the
// epoch's where the line holds none of their form; such a file does not stop the run.
TEST(PackTest, BoardMessageTakesTheDateAndTimeItsNumberLineHolds) {
  struct Row {
    const char* number_line;
    const char* date_and_time;  // of the REP's header
  } rows[] = {
      {" Msg No: 1 . 11-30-26 08:15", "11-30-2608:15"},
      {" Msg No: 2 . 11-30-26", "11-30-2600:00"},
      {" Msg No: 3 . 11-30-26 08.15", "11-30-2600:00"},
      {" Msg No: 4 . 11/30/26 08:15", "01-01-8000:00"},
  };
  const support::TestFolder root;
  Files files = {{"QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 3 BLUEB003\r\n"}};
  int n = 0;
  for (const Row& row : rows) {
    files["MESSAGE/BLUEB003/" + std::to_string(++n) + ".MSG"] =
        Crlf({"", row.number_line, "   From: Test User", "     To: All",
              "Subject: " + std::to_string(n), "", "Hello"});
  }
  MakeBase(root, {"BLUEB003 Blue Main Board"}, files);

  const Outcome run = Packing(root);

  ASSERT_EQ(run.status, 0) << run.screen;
  const Files members = ZipMembers(root / "OUTBOUND/BLUEBBS.REP");
  ASSERT_EQ(members.count("BLUEBBS.MSG"), 1u) << run.screen;
  root.Write("BLUEBBS.MSG", members.at("BLUEBBS.MSG"));
  msgbase::QwkMessageReader reader;
  ASSERT_TRUE(reader.Open(root / "BLUEBBS.MSG"));
  msgbase::QwkMessage message;
  std::string why;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number_line);
    ASSERT_EQ(reader.Next(message, why), msgbase::QwkMessageReader::Step::kMessage) << why;
    EXPECT_EQ(message.header.date + message.header.time, row.date_and_time);
  }
  EXPECT_EQ(reader.Next(message, why), msgbase::QwkMessageReader::Step::kEnd) << why;
  EXPECT_EQ(members.count("HEADERS.DAT"), 0u) << "no message needs one";
}

std::string HexOffset(std::size_t offset) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "%zx", offset);
  return hex;
}

// A REP that needs HEADERS.DAT (a field longer than its header field, a reply kept as
// UTF-8) has a section for every message, the waiting ones too, at the offset of its
// header block: the full To and Subject, Utf8 and LF line ends for a UTF-8 text, the id
// the reply answers, the conference. No From line goes with any message.
TEST(PackTest, RepOfALongFieldOrUtf8TextHasASectionForEveryMessage) {
  const support::TestFolder root;
  root.Write("OLD.MSG", support::WaitingBlueRepMsg("Bert", "Sent before", "Earlier"));
  const std::string long_subject = "Neighbours' noise complaint at night";
  const std::string utf8_subject = "Re: Neighbours\xe2\x80\x99 noise";
  const Lines utf8_body = {"Fine \xe2\x80\x94 done \xe2\x9c\x93", "", "Bye"};
  const Lines messages[] = {
      Outgoing(1, "Short"),
      Outgoing(2, long_subject),
      Outgoing(3, utf8_subject, utf8_body),
      // Marked UTF-8 but no UTF-8: sent as the bytes it is.
      Outgoing(4, "Caf\x82", {"Caf\x82"}),
  };
  Files files = {{"QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 3 BLUEB003\r\n"}};
  std::string side;
  for (int n = 1; n <= 4; ++n) {
    const Lines& lines = messages[n - 1];
    files["MESSAGE/BLUEB003/" + std::to_string(n) + ".MSG"] = Crlf(lines);
    msgbase::QwkSideEntry entry;
    entry.utf8 = n >= 3;
    entry.reply_to = n == 3 ? 17 : 0;
    entry.in_reply_to = n == 3 ? "<17.general@blue.example>" : "";
    side +=
        msgbase::QwkSideLine(msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]), entry) +
        "\r\n";
  }
  files["MESSAGE/BLUEB003.QWK"] = side;
  MakeBase(root, {"BLUEB003 Blue Main Board"}, files);
  fs::create_directories(root / "OUTBOUND");
  WriteZipOfOneMember(root / "OUTBOUND/BLUEBBS.REP", "BLUEBBS.MSG", 0, "", root / "OLD.MSG");

  const Outcome run = Packing(root);

  ASSERT_EQ(run.status, 0) << run.screen;
  const Files members = ZipMembers(root / "OUTBOUND/BLUEBBS.REP");
  ASSERT_EQ(members.count("HEADERS.DAT"), 1u) << run.screen;
  root.Write("BLUEBBS.MSG", members.at("BLUEBBS.MSG"));
  root.Write("HEADERS.DAT", members.at("HEADERS.DAT"));
  msgbase::QwkHeadersFile headers;
  ASSERT_TRUE(
      headers.Open(root / "HEADERS.DAT", static_cast<long long>(members.at("BLUEBBS.MSG").size())));
  EXPECT_TRUE(headers.passed_over().empty()) << members.at("HEADERS.DAT");
  struct Row {
    std::string subject;
    bool utf8;
    std::string to;
    std::string in_reply_to;
    Lines text;
  };
  const Row rows[] = {
      {"Sent before", false, "", "", {"Earlier"}},  // its section names the conference only
      {"Short", false, "All", "", {"Hello"}},
      {long_subject, false, "All", "", {"Hello"}},
      {utf8_subject, true, "All", "<17.general@blue.example>", utf8_body},
      {"Caf\x82", false, "All", "", {"Caf\x82"}},
  };
  msgbase::QwkMessageReader reader;
  ASSERT_TRUE(reader.Open(root / "BLUEBBS.MSG"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subject);
    const long long offset = reader.offset();
    msgbase::QwkMessage message;
    std::string why;
    ASSERT_EQ(reader.Next(message, why), msgbase::QwkMessageReader::Step::kMessage) << why;
    // The blocks hold the nearest code page 437 form of a short UTF-8 field.
    EXPECT_EQ(message.subject, row.utf8 ? platform::Utf8ToCp437(row.subject).text : row.subject);
    EXPECT_EQ(message.lines, row.text);
    EXPECT_EQ(message.from, "ANNA AMALIA");
    msgbase::QwkHeaderFields fields;
    ASSERT_TRUE(headers.Find(offset, fields));
    EXPECT_EQ(fields.utf8, row.utf8);
    EXPECT_EQ(fields.to, row.to);
    EXPECT_EQ(fields.subject, row.to.empty() ? "" : row.subject);
    EXPECT_EQ(fields.in_reply_to, row.in_reply_to);
    EXPECT_TRUE(fields.has_conference);
    EXPECT_EQ(fields.conference, 3);
  }
  const std::string& msg = members.at("BLUEBBS.MSG");
  EXPECT_EQ(msg.find("From: "), std::string::npos);
  EXPECT_NE(msg.find("Fine \xe2\x80\x94 done \xe2\x9c\x93\n\nBye\n"), std::string::npos);

  // Not uploaded, the REP goes again with the next message: the sections it had stay.
  root.Write("MESSAGE/BLUEB003/5.MSG", Crlf(Outgoing(5, "Later")));
  ASSERT_EQ(Packing(root).status, 0);
  const Files again = ZipMembers(root / "OUTBOUND/BLUEBBS.REP");
  ASSERT_EQ(again.count("HEADERS.DAT"), 1u);
  const std::string& headers_again = again.at("HEADERS.DAT");
  EXPECT_EQ(headers_again.substr(0, members.at("HEADERS.DAT").size()), members.at("HEADERS.DAT"));
  EXPECT_NE(headers_again.find("[" + HexOffset(msg.size()) + "]\nTo: All\nSubject: Later\n"),
            std::string::npos)
      << headers_again;
}

// Conference commands go once each, in the form the board's last packet takes: TODOOR.EXT
// lines where it had TOREADER.EXT, else messages to the control name of its DOOR.ID; a
// board that named neither keeps them waiting. Once sent, an ADD is gone and a DROP is
// DROPPED (which goes nowhere again).
TEST(PackTest, ConferenceCommandsGoOnceInTheFormTheBoardTakes) {
  struct Row {
    const char* name;
    const char* facts;   // QWKCMD/BLUEBBS.PKT
    const char* todoor;  // "" for none
    Lines control;       // the control messages, each "<conference> <subject>"
    const char* commands_after;
  } rows[] = {
      {"TOREADER.EXT",
       "TOREADER = YES\r\nCONTROLNAME = QMAIL\r\n",
       "AREA 3 D\r\nAREA 12 a\r\n",
       {},
       "DROPPED 3\r\nDROPPED 7\r\n"},
      {"DOOR.ID",
       "TOREADER = NO\r\nCONTROLNAME = QMAIL\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n",
       "",
       {"3 DROP", "12 ADD"},
       "DROPPED 3\r\nDROPPED 7\r\n"},
      {"DOOR.ID without DROP",
       "CONTROLNAME = QMAIL\r\nCONTROLTYPE = ADD\r\n",
       "",
       {},
       "DROP 3\r\nADD 12\r\nDROPPED 7\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder root;
    MakeBase(root, {"BLUEB003 Blue Main Board"},
             {{"QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 3 BLUEB003\r\n"},
              {"QWKCMD/BLUEBBS.PKT", row.facts},
              {"QWKCMD/BLUEBBS.CMD", "DROP 3\r\nADD 12\r\nDROPPED 7\r\n"}});
    fs::create_directories(root / "MESSAGE/BLUEB003");

    const Outcome run = Packing(root);

    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(root.Read("QWKCMD/BLUEBBS.CMD"), row.commands_after);
    const bool sent = std::string(row.todoor) != "" || !row.control.empty();
    ASSERT_EQ(root.Has("OUTBOUND/BLUEBBS.REP"), sent) << run.screen;
    if (!sent) {
      EXPECT_NE(run.screen.find("The conference commands for BLUEBBS wait"), std::string::npos)
          << run.screen;
      continue;
    }
    // What the REP carries: its TODOOR.EXT, and its messages as "<conference> <subject>".
    const auto sent_in_rep = [&root](std::string& todoor) {
      Files members = ZipMembers(root / "OUTBOUND/BLUEBBS.REP");
      todoor = members["TODOOR.EXT"];
      root.Write("BLUEBBS.MSG", members["BLUEBBS.MSG"]);
      msgbase::QwkMessageReader reader;
      Lines messages;
      if (!reader.Open(root / "BLUEBBS.MSG")) return messages;
      msgbase::QwkMessage message;
      std::string why;
      while (reader.Next(message, why) == msgbase::QwkMessageReader::Step::kMessage) {
        EXPECT_EQ(message.from, "ANNA AMALIA");
        EXPECT_EQ(message.to, message.subject == "Later" ? "All" : "QMAIL");
        messages.push_back(std::to_string(message.header.number) + " " + message.subject);
      }
      EXPECT_EQ(why, "");
      return messages;
    };
    std::string todoor;
    EXPECT_EQ(sent_in_rep(todoor), row.control);
    EXPECT_EQ(todoor, row.todoor);
    // No area got them. Not uploaded, the REP goes again with the next message, its
    // commands in it as they were and none of them twice.
    EXPECT_FALSE(root.Has("MESSAGE/BLUEB003/1.MSG"));
    root.Write("MESSAGE/BLUEB003/1.MSG", Crlf(Outgoing(1, "Later")));
    ASSERT_EQ(Packing(root).status, 0);
    Lines with_later = row.control;
    with_later.push_back("3 Later");
    EXPECT_EQ(sent_in_rep(todoor), with_later);
    EXPECT_EQ(todoor, row.todoor);
    EXPECT_EQ(root.Read("QWKCMD/BLUEBBS.CMD"), row.commands_after);
  }
}

// The commit record a run leaves when it is cut short, for messages given by folder, number
// and the text they were packed with.
std::string Record(const std::vector<std::tuple<std::string, int, Lines>>& messages, bool sealed) {
  // This is the record's earlier format, with the plain title first, which ReadRecord still
  // accepts.
  Lines lines = {"Molska commit record", "Bag: 12010000.ZIP"};
  for (const auto& [folder, number, text] : messages) {
    lines.push_back(folder + " " + std::to_string(number) + " " +
                    MessageCheck(SplitMessage(Crlf(text)).lines));
  }
  // ReadRecord looks only for the "End: " label; without it the bag counts as incomplete.
  if (sealed) lines.push_back("End: " + std::to_string(messages.size()));
  return Crlf(lines);
}

Lines Marked(Lines lines) {
  lines[1] += "(Mailed)";
  return lines;
}

TEST(PackTest, ARunCutShortIsFinishedWhenItsBagHasItsNameAndUndoneWhenNot) {
  const Lines first = Outgoing(1, "First");
  const Lines second = Outgoing(2, "Second");
  const std::string finishing =
      "Marking the mail of OUTBOUND\\12010000.ZIP, packed by a run that was cut short";
  const struct Row {
    std::string name;
    Files files;  // besides VEXODIR.BBS and USERID.BBS
    bool finished;
    Files expected;  // under MESSAGE afterwards
  } rows[] = {
      {"the bag has its name: the marking is finished",
       {{"MOLSKA.$$$", Record({{"GEN", 1, first}, {"GEN", 2, second}}, true)},
        {"OUTBOUND/12010000.ZIP", "the bag"},
        {"MESSAGE/GEN/1.MSG", Crlf(Marked(first))},
        {"MESSAGE/GEN/2.MSG", Crlf(second)}},
       true,
       {{"MESSAGE/GEN/1.MSG", Crlf(Marked(first))}, {"MESSAGE/GEN/2.MSG", Crlf(Marked(second))}}},
      {"the bag went on to the network already: still finished",
       {{"MOLSKA.$$$", Record({{"GEN", 1, first}}, true)}, {"MESSAGE/GEN/1.MSG", Crlf(first)}},
       true,
       {{"MESSAGE/GEN/1.MSG", Crlf(Marked(first))}}},
      {"message 1 was deleted meanwhile: the packed one is found as message 1",
       {{"MOLSKA.$$$", Record({{"GEN", 2, second}}, true)},
        {"OUTBOUND/12010000.ZIP", "the bag"},
        {"MESSAGE/GEN/1.MSG", Crlf(second)}},
       true,
       {{"MESSAGE/GEN/1.MSG", Crlf(Marked(second))}}},
      {"the record has no end line: nothing went out, all is packed again",
       {{"MOLSKA.$$$", Record({{"GEN", 1, first}}, false)},
        {"OUTBOUND/MOLSKA$.TMP", "half a bag"},
        {"MOLSKA$.TXT", "half a bag text"},
        {"MESSAGE/GEN/1.MSG", Crlf(first)},
        {"MESSAGE/GEN/2.MSG", Crlf(second)}},
       false,
       {{"MESSAGE/GEN/1.MSG", Crlf(Marked(first))}, {"MESSAGE/GEN/2.MSG", Crlf(Marked(second))}}},
      {"the bag never got its name: all is packed again",
       {{"MOLSKA.$$$", Record({{"GEN", 1, first}}, true)},
        {"OUTBOUND/MOLSKA$.TMP", "a whole bag"},
        {"MOLSKA$.MSG", "a message being marked"},
        {"MOLSKA$/1.MSG", Crlf(Marked(first))},
        {"MESSAGE/GEN/1.MSG", Crlf(first)}},
       false,
       {{"MESSAGE/GEN/1.MSG", Crlf(Marked(first))}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder root;
    MakeBase(root, {"GEN General"}, row.files);

    const Outcome run = Packing(root);

    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.screen.find(finishing) != std::string::npos, row.finished) << run.screen;
    // A finished run leaves nothing to pack; an undone one packs everything in a new bag.
    EXPECT_EQ(run.screen.find("No new mail to pack") != std::string::npos, row.finished)
        << run.screen;
    EXPECT_EQ(FilesUnder(root, "MESSAGE"), row.expected);
    ExpectNoScratch(root);
  }
}

// What a run killed while marking left in the marking folder: a whole marked copy is
// renamed into place as it is, anything else is made anew, and no link there is followed.
TEST(PackTest, MarkedCopiesOfARunCutShortAreFinishedWhenWholeAndMadeAnewWhenNot) {
  const Lines first = Outgoing(1, "First");
  const Lines second = Outgoing(2, "Second");
  using Leave = std::function<void(const support::TestFolder&, const support::TestFolder&)>;
  const struct Row {
    std::string name;
    Leave leave;   // in the root, and outside it
    bool renamed;  // message 2 is the copy that was left
  } rows[] = {
      {"the copy is whole",
       [&](const support::TestFolder& root, const support::TestFolder&) {
         root.Write("MOLSKA$/2.MSG", Crlf(Marked(second)));
       },
       true},
      {"the copy was cut short",
       [&](const support::TestFolder& root, const support::TestFolder&) {
         root.Write("MOLSKA$/2.MSG", Crlf(Marked(second)).substr(0, 20));
       },
       false},
      {"the copy is a link to a file of the same bytes",
       [&](const support::TestFolder& root, const support::TestFolder& outside) {
         outside.Write("2.MSG", Crlf(Marked(second)));
         fs::create_directories(root / "MOLSKA$");
         fs::create_symlink(outside / "2.MSG", root / "MOLSKA$/2.MSG");
       },
       false},
      {"the folder is a link to another folder",
       [&](const support::TestFolder& root, const support::TestFolder& outside) {
         outside.Write("2.MSG", Crlf(Marked(second)));
         fs::create_directory_symlink(outside.path(), root / "MOLSKA$");
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder root;
    const support::TestFolder outside;
    // Killed after message 1 got its marked copy under its name.
    MakeBase(root, {"GEN General"},
             {{"MOLSKA.$$$", Record({{"GEN", 1, first}, {"GEN", 2, second}}, true)},
              {"OUTBOUND/12010000.ZIP", "the bag"},
              {"MESSAGE/GEN/1.MSG", Crlf(Marked(first))},
              {"MESSAGE/GEN/2.MSG", Crlf(second)}});
    row.leave(root, outside);
    // Held open, the copy left keeps its inode number to itself.
    const int held = open((root / "MOLSKA$/2.MSG").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat left {};
    fstat(held, &left);

    const Outcome run = Packing(root);

    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(FilesUnder(root, "MESSAGE"), (Files{{"MESSAGE/GEN/1.MSG", Crlf(Marked(first))},
                                                  {"MESSAGE/GEN/2.MSG", Crlf(Marked(second))}}));
    struct stat now {};
    ASSERT_EQ(lstat((root / "MESSAGE/GEN/2.MSG").c_str(), &now), 0);
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(held >= 0 && now.st_ino == left.st_ino, row.renamed);
    if (held >= 0) close(held);
    // What a link pointed at stays as it was.
    const Files kept = support::FilesUnder(outside.path());
    EXPECT_TRUE(kept.empty() || kept == (Files{{"2.MSG", Crlf(Marked(second))}}));
    ExpectNoScratch(root);
  }
}

}  // namespace
}  // namespace packer
