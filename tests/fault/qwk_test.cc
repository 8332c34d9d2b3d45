// QWK packets filed by the distributor, run as a process: the generator's packets give
// exactly its files, packets that come again file nothing again, bad packets are kept
// whole, and a run killed or starved of room anywhere leaves, after one more run, every
// message filed exactly once.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/qwk_format.h"
#include "tests/fault/fault_base.h"
#include "tests/fault/qwk_delivery.h"
#include "tools/zip_maker.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

const QwkDelivery& Packets() {
  static const QwkDelivery* delivery = [] {
    static Scratch top;
    return new QwkDelivery(MakeQwkDelivery(top.path() + "/base", 600));
  }();
  return *delivery;
}

// The packets of today's boards (HEADERS.DAT, UTF-8, ids, Ctrl-A codes).
const QwkDelivery& BoardsPackets() {
  static const QwkDelivery* delivery = [] {
    static Scratch top;
    return new QwkDelivery(MakeQwkDelivery(top.path() + "/base", 600, 3, kBoardsOptions));
  }();
  return *delivery;
}

void ExpectPacketsFiledOnceAndAgainNothing(const QwkDelivery& delivery, bool named_areas) {
  Scratch trial;
  const std::string root = trial.path() + "/base";
  CopyTree(delivery.root, root);
  CopyTree(root + "/INBOUND", trial.path() + "/again");

  // An area of the hub that already bears the name a board's first area would get.
  {
    std::ofstream(root + "/VEXODIR.BBS", std::ios::app | std::ios::binary)
        << "MAINB BLUEBBS Main Board\r\n";
  }
  const ProgramRun run = RunTamsel(root);
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectFiledOnce(delivery, root, run.output);
  for (const std::string& packet : delivery.packets) {
    EXPECT_NE(run.output.find("Packet " + packet + ": "), std::string::npos) << run.output;
  }
  EXPECT_NE(
      run.output.find("Total Messages:  " + std::to_string(delivery.messages.size()) + " \r\n"),
      std::string::npos)
      << run.output;
  // Every board's new area bears the board's id in front, so two boards' conferences of one
  // name differ; one whose name is taken gets its conference number behind, and the line
  // that held the name first keeps it.
  const std::string directory = ReadFile(root + "/VEXODIR.BBS");
  for (const char* line :
       {"\r\nMAINB BLUEBBS Main Board\r\n", "\r\nBLUEB000 BLUEBBS Main Board 0\r\n",
        "\r\nBLUEB011 BLUEBBS General Chat\r\n", "\r\nREDBB000 REDBBS Main Board\r\n"}) {
    if (named_areas) {
      EXPECT_NE(directory.find(line), std::string::npos) << line << directory;
    }
  }
  EXPECT_EQ(directory.find("Quiet Corner"), std::string::npos);  // no messages, no area

  // The same packets again (the ledger knows them), then packed anew (it does not: each
  // message is known by its key): nothing more is filed. The new packets are dated back, as
  // a transport's delivery is: a file written in the last seconds waits for the next run.
  CopyTree(trial.path() + "/again", root + "/INBOUND");
  const ProgramRun same = RunTamsel(root);
  EXPECT_EQ(same.status, 0) << same.output;
  const std::string repack = "cd " + trial.path() +
                             "/again && python3 -c \"import sys, zipfile\n"
                             "for n in sys.argv[1:]:\n"
                             "  d = {i.filename: zipfile.ZipFile(n).read(i) for i in "
                             "zipfile.ZipFile(n).infolist()}\n"
                             "  z = zipfile.ZipFile(n, 'w', zipfile.ZIP_STORED)\n"
                             "  [z.writestr(k, v) for k, v in d.items()]\n"
                             "  z.close()\" * && touch -d @1798156740 * && cp -p * " +
                             root + "/INBOUND/";
  ASSERT_EQ(std::system(repack.c_str()), 0);
  const ProgramRun repacked = RunTamsel(root);
  EXPECT_EQ(repacked.status, 0) << repacked.output;
  EXPECT_NE(repacked.output.find("Total Messages:  0 \r\n"), std::string::npos) << repacked.output;
  ExpectFiledOnce(delivery, root, same.output + repacked.output);
}

// As older boards send them and as today's do: the generator's manifest is every file.
TEST(QwkFilingTest, PacketsGiveTheGeneratorsFilesOnceAndAgainNothing) {
  // The older boards' packets also show how new areas are named (today's have other
  // conference numbers).
  for (const QwkDelivery* delivery : {&Packets(), &BoardsPackets()}) {
    SCOPED_TRACE(delivery->root);
    ExpectPacketsFiledOnceAndAgainNothing(*delivery, delivery == &Packets());
  }
}

// A packet of the bytes given: CONTROL.DAT of board TESTBBS with conferences 0 and 5.
std::string Control(const std::string& id = "TESTBBS", std::vector<std::string> files = {}) {
  msgbase::QwkControl control;
  control.board_name = "Test Board";
  control.board_id = id;
  control.created = "12-24-2026,23:59:00";
  control.user_name = "ANNA";
  control.conferences = {{0, "Main"}, {5, "Fifth One"}};
  control.files = std::move(files);
  std::string text;
  for (const std::string& line : msgbase::WriteQwkControl(control)) text += line + "\r\n";
  return text;
}

// A header block of conference 0 (but for `conference`), number, From and block count.
std::string WriteQwkHeaderOf(std::uint16_t conference, long number, const std::string& from,
                             long blocks) {
  msgbase::QwkHeader header;
  header.conference = conference;
  header.number = number;
  header.from = from;
  header.to = "All";
  header.subject = "Hi";
  header.blocks = blocks;
  return msgbase::WriteQwkHeader(header);
}

std::string OneMessage(std::uint16_t conference, long number) {
  msgbase::QwkMessage message;
  message.header.number = number;
  message.header.conference = conference;
  message.from = "Anna";
  message.to = "All";
  message.subject = "Hi";
  message.lines = {"hello", "world"};
  return msgbase::WriteQwkMessage(message);
}

TEST(QwkFilingTest, BadPacketsAreKeptWholeWithTheirReasonAndFileNothing) {
  const std::string head(msgbase::kQwkBlock, ' ');
  const std::string good = OneMessage(0, 1);
  std::string garbled = good;
  garbled.replace(8, 8, "yesterday");
  std::string absurd = good;
  absurd.replace(116, 6, "900000");
  const std::string cut = good.substr(0, good.size() - msgbase::kQwkBlock);
  const struct Row {
    const char* name;
    std::string control;
    std::string messages;
    std::string directory;  // VEXODIR.BBS
    std::string map;        // QWKMAP.BBS
    std::string env;
    const char* why;
  } rows[] = {
      {"block count past the end", Control(), head + good + cut, "", "", "",
       "past the end of the file"},
      {"conference not listed", Control(), head + good + OneMessage(7, 2), "", "", "",
       "of conference 7, which CONTROL.DAT does not list"},
      {"garbled header", Control(), head + good + garbled, "", "", "", "its date is not"},
      {"absurd block count", Control(), head + absurd, "", "", "", "absurd block count"},
      {"no board id", Control("BAD ID"), head + good, "", "", "", "no board id"},
      {"map points nowhere", Control(), head + good, "", "CONF TESTBBS 0 GONE\r\n", "",
       "which no area of VEXODIR.BBS has"},
      {"past the archiver's limits", Control(), head + good, "", "", "ROVIK_MAX_MEMBERS=1",
       "ROVIK_MAX_MEMBERS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch trial;
    const std::string root = trial.path() + "/base";
    WriteFile(root + "/VEXODIR.BBS", row.directory.empty() ? "LOCAL Local\r\n" : row.directory);
    if (!row.map.empty()) WriteFile(root + "/QWKMAP.BBS", row.map);
    fs::create_directories(root + "/INBOUND");
    fs::create_directories(root + "/MESSAGE/LOCAL");
    tools::WriteZip(root + "/INBOUND/TESTBBS.QWK",
                    {{"CONTROL.DAT", row.control}, {"MESSAGES.DAT", row.messages}});
    const std::string packet = ReadFile(root + "/INBOUND/TESTBBS.QWK");
    const std::string directory = ReadFile(root + "/VEXODIR.BBS");

    const ProgramRun run = RunProgram(
        root, "tamsel", {},
        row.env.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.env});
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("Packet TESTBBS.QWK: not filed, kept in BADMAIL\r\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFile(root + "/BADMAIL/TESTBBS.QWK"), packet);
    const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
    EXPECT_NE(log.find(row.why), std::string::npos) << log;
    Files filed;
    for (const auto& [path, bytes] : FilesUnder(root + "/MESSAGE")) filed[path] = bytes;
    EXPECT_TRUE(filed.empty()) << filed.begin()->first;
    EXPECT_EQ(ReadFile(root + "/VEXODIR.BBS"), directory);
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

// A filed packet leaves what the packer needs to send its board's conference commands: did
// it hold TOREADER.EXT, its DOOR.ID's control name and types, CONTROL.DAT's conferences; and
// a dropped conference that brings messages again is dropped no more.
TEST(QwkFilingTest, PacketFactsAreKeptAndAConferenceWithMessagesIsNoLongerDropped) {
  const struct Row {
    const char* name;
    std::vector<tools::ZipMember> extra;
    const char* facts;
  } rows[] = {
      {"TOREADER.EXT and DOOR.ID",
       {{"toreader.ext", "ALIAS Anna\r\n"},
        {"DOOR.ID",
         "DOOR = Door\r\nCONTROLNAME = QMAIL\r\nCONTROLTYPE = ADD\r\n"
         "CONTROLTYPE = DROP\r\nTOREADER = NO\r\nCONFERENCE = 9\r\n"}},
       "TOREADER = YES\r\nCONTROLNAME = QMAIL\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n"
       "CONFERENCE = 0\r\nCONFERENCE = 5\r\n"},
      {"neither", {}, "TOREADER = NO\r\nCONFERENCE = 0\r\nCONFERENCE = 5\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch trial;
    const std::string root = trial.path() + "/base";
    WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
    WriteFile(root + "/QWKCMD/TESTBBS.CMD", "DROPPED 0\r\nDROPPED 5\r\nDROP 9\r\n");
    fs::create_directories(root + "/INBOUND");
    fs::create_directories(root + "/MESSAGE/LOCAL");
    std::vector<tools::ZipMember> members = {
        {"CONTROL.DAT", Control()},
        {"MESSAGES.DAT", std::string(msgbase::kQwkBlock, ' ') + OneMessage(5, 1)}};
    members.insert(members.end(), row.extra.begin(), row.extra.end());
    tools::WriteZip(root + "/INBOUND/TESTBBS.QWK", members);

    const ProgramRun run = RunProgram(root, "tamsel", {});

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(root + "/QWKCMD/TESTBBS.PKT"), row.facts);
    EXPECT_EQ(ReadFile(root + "/QWKCMD/TESTBBS.CMD"), "DROPPED 0\r\nDROP 9\r\n");
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

// A board of more conferences than the area table has room for: the conferences that fit
// are filed as the manifest says, the packet waits in INBOUND under its name and is filed
// again at every run, each message once, until QWKMAP.BBS points the rest at areas.
TEST(QwkFilingTest, ABoardPastTheAreaTableFilesWhatFitsAndWaitsForTheMap) {
  Scratch top;
  const QwkDelivery delivery =
      MakeQwkDelivery(top.path() + "/base", 1500, 3, "--boards 1 --conferences 300");
  const std::string& root = delivery.root;
  const ProgramRun run = RunTamsel(root);
  EXPECT_EQ(run.status, 0) << run.output;
  Files fitting;
  std::set<std::string> waiting;  // folders of the manifest that got no area
  for (const auto& [path, bytes] : delivery.messages) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (fs::is_directory(root + "/" + folder)) {
      fitting[path] = bytes;
    } else {
      waiting.insert(folder);
    }
  }
  ASSERT_FALSE(waiting.empty());
  EXPECT_TRUE(MessageFiles(root) == fitting);
  const std::string says = "Board BLUEBBS: " + std::to_string(waiting.size()) +
                           " conferences without an area, its packet waits in INBOUND (see "
                           "QWKMAP.BBS)\r\n";
  EXPECT_NE(run.output.find("Total Messages:  " + std::to_string(fitting.size()) + " \r\n" + says),
            std::string::npos)
      << run.output;
  const auto inbound = [&root] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root + "/INBOUND"))
      names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> packets(delivery.packets.begin(), delivery.packets.end());
  EXPECT_EQ(inbound(), packets);
  // The packet put back is waiting for its map, not a file the run could not take.
  EXPECT_EQ(run.output.find("Left in INBOUND"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(root + "/BADMAIL/TAMSEL.LOG").find("left in INBOUND"), std::string::npos);

  const ProgramRun again = RunTamsel(root);
  EXPECT_NE(again.output.find("Total Messages:  0 \r\n" + says), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("Left in INBOUND"), std::string::npos) << again.output;
  EXPECT_TRUE(MessageFiles(root) == fitting);

  // The user points the rest at the local area: they are filed there, and the packet goes.
  std::string map = ReadFile(root + "/QWKMAP.BBS");
  for (const std::string& folder : waiting) {
    map += "CONF BLUEBBS " + std::to_string(std::stoi(folder.substr(folder.size() - 3))) +
           " LOCAL\r\n";
  }
  WriteFile(root + "/QWKMAP.BBS", map);
  const ProgramRun mapped = RunTamsel(root);
  EXPECT_EQ(mapped.status, 0) << mapped.output;
  EXPECT_EQ(mapped.output.find("without an area"), std::string::npos) << mapped.output;
  const std::size_t rest = delivery.messages.size() - fitting.size();
  EXPECT_NE(mapped.output.find("Total Messages:  " + std::to_string(rest) + " \r\n"),
            std::string::npos)
      << mapped.output;
  EXPECT_EQ(inbound(), std::set<std::string>{});
  Files after = MessageFiles(root);
  std::size_t local = 0;
  for (const auto& [path, bytes] : after) local += path.starts_with("MESSAGE/LOCAL/");
  EXPECT_EQ(local, rest);
  for (const auto& [path, bytes] : fitting) EXPECT_EQ(after[path], bytes) << path;
}

// HEADERS.DAT read as untrusted input beside a packet of two messages and a poll: the one
// usable section gives its message's full fields and UTF-8 kept whole, and what cannot be
// used (a line before any section, names that are no offset, a section of a text block, a
// section naming another conference) is logged and never obeyed; the poll is left out.
TEST(QwkFilingTest, HeadersGiveFieldsAndWhatCannotBeUsedIsLoggedAndPassedOver) {
  std::string first_header =
      WriteQwkHeaderOf(0, 1, "Anna Long-Name With \xC3", 2);  // the 25 bytes cut "Ü"
  const std::string first_text = "\xE3\x81\x82 kana\nsecond line\n";
  const std::string first = first_header + first_text + std::string(128 - first_text.size(), ' ');
  std::string poll = WriteQwkHeaderOf(0, 0, "Sysop", 1);
  poll[0] = 'V';
  const std::string messages =
      std::string(msgbase::kQwkBlock, ' ') + first + OneMessage(5, 2) + poll;
  const std::string headers =
      "garbage before any section\r\n"
      "[80]\r\nSender: Anna Long-Name With \xC3\x9Cmlauts\x1B[2J\r\nUtf8: true\r\n"
      "Message-ID: <a@b.example>\r\n"
      "[100]\r\nSender: Mallory\r\n"               // the first message's text block
      "[180]\r\nConference: 7\r\nSender: Eve\r\n"  // the second message is of conference 5
      "[zz]\r\n[ffffffffffffffffffff]\r\n";
  Scratch trial;
  const std::string root = trial.path() + "/base";
  WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
  fs::create_directories(root + "/INBOUND");
  fs::create_directories(root + "/MESSAGE/LOCAL");
  tools::WriteZip(
      root + "/INBOUND/TESTBBS.QWK",
      {{"CONTROL.DAT", Control()}, {"MESSAGES.DAT", messages}, {"HEADERS.DAT", headers}});
  const ProgramRun run = RunTamsel(root);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(root + "/MESSAGE/TESTB000/1.MSG"),
            "\r\n Msg No: 1 . 01-01-80 00:00(Mailed)\r\n"
            "   From: Anna Long-Name With \xC3\x9Cmlauts [2J\r\n     To: All\r\n"
            "Subject: Hi\r\n\r\n\xE3\x81\x82 kana\r\nsecond line\r\n");
  EXPECT_FALSE(fs::exists(root + "/MESSAGE/TESTB000/2.MSG"));  // no poll
  EXPECT_NE(ReadFile(root + "/MESSAGE/TESTB005/1.MSG").find("   From: Anna\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(root + "/MESSAGE/TESTB000.QWK").find(" - 0 U <a@b.example> -\r\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root + "/MESSAGE/TESTB005.QWK"));
  const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
  for (const char* says :
       {"HEADERS.DAT: passed over a line before the first section",
        "HEADERS.DAT: passed over section [zz] names no offset",
        "HEADERS.DAT: passed over section [ffffffffffffffffffff",
        "HEADERS.DAT: passed over 1 sections that name no message's header block",
        "HEADERS.DAT: the message at block 3: its section names conference 7",
        "left out 1 poll (status V)"}) {
    EXPECT_NE(log.find(says), std::string::npos) << says << "\n" << log;
  }
  // The same messages without HEADERS.DAT: each is known by its key, which HEADERS.DAT
  // never enters, so nothing is filed again.
  tools::WriteZip(root + "/INBOUND/AGAIN.QWK",
                  {{"CONTROL.DAT", Control()}, {"MESSAGES.DAT", messages}});
  fs::last_write_time(root + "/INBOUND/AGAIN.QWK",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const ProgramRun again = RunTamsel(root);
  EXPECT_NE(again.output.find("Total Messages:  0 \r\n"), std::string::npos) << again.output;
}

// The bulletin files (the three CONTROL.DAT names after its conferences, whatever they
// are, and every BLT-n.n) become messages of the board's bulletin area: the same bytes
// once, other bytes under the same name a new message after the old; a data file of the
// packet that CONTROL.DAT names is no bulletin.
TEST(QwkFilingTest, BulletinsAreFiledOnceAndNewBytesAfterTheOld) {
  Scratch trial;
  const std::string root = trial.path() + "/base";
  WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
  fs::create_directories(root + "/INBOUND");
  fs::create_directories(root + "/MESSAGE/LOCAL");
  const std::string control = Control("TESTBBS", {"WELCOME.TXT", "MESSAGES.DAT", "BYE"});
  const std::string messages = std::string(msgbase::kQwkBlock, ' ') + OneMessage(0, 1);
  tools::WriteZip(root + "/INBOUND/TESTBBS.QWK", {{"CONTROL.DAT", control},
                                                  {"MESSAGES.DAT", messages},
                                                  {"WELCOME.TXT", "Hi\r\nthere\r\n"},
                                                  {"BYE", "Bye\r\n"},
                                                  {"BLT-1.1", "Rules\r\n"}});
  const ProgramRun run = RunTamsel(root);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Packet TESTBBS.QWK: 4 messages in 2 areas"), std::string::npos)
      << run.output;
  const std::string bulletin_area = root + "/MESSAGE/TESTBBLT/";
  EXPECT_EQ(ReadFile(bulletin_area + "1.MSG"),
            "\r\n Msg No: 1 . 12-24-26 23:59(Mailed)\r\n   From: Test Board\r\n     To: ANNA\r\n"
            "Subject: WELCOME.TXT\r\n\r\nHi\r\nthere\r\n");
  EXPECT_NE(ReadFile(bulletin_area + "2.MSG").find("Subject: BYE\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(bulletin_area + "3.MSG").find("Subject: BLT-1.1\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(bulletin_area + "4.MSG"));
  EXPECT_NE(ReadFile(root + "/VEXODIR.BBS").find("\r\nTESTBBLT TESTBBS Bulletins\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(root + "/QWKMAP.BBS").find("\r\nBULLETINS TESTBBS TESTBBLT\r\n"),
            std::string::npos);

  tools::WriteZip(root + "/INBOUND/AGAIN.QWK", {{"CONTROL.DAT", control},
                                                {"MESSAGES.DAT", messages},
                                                {"WELCOME.TXT", "Hi\r\nthere\r\n"},
                                                {"BYE", "Bye now\r\n"},
                                                {"BLT-1.1", "Rules\r\n"},
                                                {"BLT-2.1", "More rules\r\n"}});
  fs::last_write_time(root + "/INBOUND/AGAIN.QWK",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const ProgramRun again = RunTamsel(root);
  EXPECT_NE(again.output.find("Total Messages:  2 \r\n"), std::string::npos) << again.output;
  EXPECT_NE(ReadFile(bulletin_area + "4.MSG").find("Subject: BYE\r\n\r\nBye now\r\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(bulletin_area + "5.MSG").find("Subject: BLT-2.1\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(bulletin_area + "6.MSG"));
  EXPECT_EQ(ReadFile(root + "/VEXODIR.BBS").find("Bulletins 2"), std::string::npos);
}

// A board's record of filed messages that is damaged (cut, reordered, garbage, a folder) or
// missing is moved aside and built again from the board's areas, so the packet sent again
// (its ledger line gone) files nothing twice; one that cannot be read ends the run with a
// line naming it, before anything of the packet is filed.
TEST(QwkFilingTest, ADamagedRecordIsBuiltAgainAndOneThatCannotBeReadEndsTheRun) {
  const struct Row {
    const char* name;
    const char* damage;  // "" for a record removed
    bool fail_read;      // its first read fails with EIO
    const char* says;
  } rows[] = {
      {"cut by 3 bytes", "cut", false,
       "was damaged (its size is no multiple of 8 bytes): moved aside as TESTBBS_"},
      {"reordered", "reorder", false, "was damaged (its keys are out of order): moved aside"},
      {"garbage", "garbage", false, "was damaged (a key is in it twice): moved aside"},
      {"a folder", "folder", false, "was damaged (it is no plain file): moved aside"},
      {"removed", "", false, "was not there: built from the 2 message files"},
      {"read fails", "none", true, "cannot be read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.fail_read && !HaveStrace()) continue;
    Scratch trial;
    const std::string root = trial.path() + "/base";
    const std::string record = root + "/QWKSEEN/TESTBBS.DAT";
    WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
    fs::create_directories(root + "/INBOUND");
    fs::create_directories(root + "/MESSAGE/LOCAL");
    const std::string packet = root + "/INBOUND/TESTBBS.QWK";
    tools::WriteZip(packet, {{"CONTROL.DAT", Control()},
                             {"MESSAGES.DAT", std::string(msgbase::kQwkBlock, ' ') +
                                                  OneMessage(0, 1) + OneMessage(5, 2)}});
    const std::string bytes = ReadFile(packet);
    fs::last_write_time(packet, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    ASSERT_EQ(RunTamsel(root).status, 0);
    const Files filed = FilesUnder(root + "/MESSAGE");
    ASSERT_EQ(ReadFile(record).size(), 16u);
    // The same packet again, which the ledger no longer knows.
    fs::remove(root + "/TAMSEL.LDG");
    WriteFile(packet, bytes);
    fs::last_write_time(packet, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    const std::string sound = ReadFile(record);
    const std::string damage = row.damage;
    if (damage == "cut") WriteFile(record, sound.substr(0, 13));
    if (damage == "reorder") WriteFile(record, sound.substr(8) + sound.substr(0, 8));
    if (damage == "garbage") WriteFile(record, std::string(24, 'x'));
    if (damage == "folder" || damage.empty()) fs::remove(record);
    if (damage == "folder") fs::create_directories(record);
    const std::string trace = trial.path() + "/trace";
    std::vector<std::string> before;
    if (row.fail_read) {
      before = {"strace", "-f", "-o",         trace, "-P",
                record,   "-e", "trace=read", "-e",  "inject=read:error=EIO:when=1",
                "--"};
    }
    const ProgramRun run = RunProgram(root, "tamsel", before);
    if (row.fail_read) {
      EXPECT_TRUE(InjectionFired(trace)) << ReadFile(trace);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("The record of filed QWK messages " + root +
                                "\\QWKSEEN\\TESTBBS.DAT cannot be read"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(ReadFile(record), sound);
      bool waits = false;  // perhaps in the folder it was moved aside into
      for (const auto& [path, held] : FilesUnder(root + "/INBOUND")) waits = waits || held == bytes;
      EXPECT_TRUE(waits);
    } else {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(run.output.find("Packet TESTBBS.QWK: 0 messages"), std::string::npos) << run.output;
      const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
      EXPECT_NE(log.find("QWKSEEN\\TESTBBS.DAT  " + std::string(row.says)), std::string::npos)
          << log;
      EXPECT_EQ(ReadFile(record), sound);  // built again, with the same keys
      EXPECT_EQ(
          fs::exists(root + "/QWKSEEN")
              ? std::distance(fs::directory_iterator(root + "/QWKSEEN"), fs::directory_iterator{})
              : 0,
          damage.empty() ? 1 : 2);  // and the damaged one kept aside
    }
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == filed) << "a message was filed twice";
  }
}

// A board's record built again from its areas knows the messages as the filing keyed
// them, also where the file differs from the packet: a UTF-8 text whose 227 bytes the key
// reads as line ends, a long sender of HEADERS.DAT whose header block holds its first 25
// bytes, and bulletins, keyed by their name and bytes; the packet sent again, its ledger
// line and record gone, files nothing.
TEST(QwkFilingTest, ARecordBuiltAgainKnowsUtf8TextsLongNamesAndBulletins) {
  const std::string sender = "Anna Long-Name With \xC3\x9Cmlauts Of Her Own";
  const std::string text = "\xE3\x81\x82 kana\nsecond line\n";
  const std::string first =
      WriteQwkHeaderOf(0, 1, sender.substr(0, 25), 2) + text + std::string(128 - text.size(), ' ');
  const std::string messages = std::string(msgbase::kQwkBlock, ' ') + first + OneMessage(5, 2);
  const std::string headers = "[80]\r\nSender: " + sender + "\r\nUtf8: true\r\n";
  const std::string control = Control("TESTBBS", {"WELCOME.TXT"});
  Scratch trial;
  const std::string root = trial.path() + "/base";
  WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
  fs::create_directories(root + "/INBOUND");
  fs::create_directories(root + "/MESSAGE/LOCAL");
  const auto send = [&](const std::string& name) {
    const std::string packet = root + "/INBOUND/" + name;
    tools::WriteZip(packet, {{"CONTROL.DAT", control},
                             {"MESSAGES.DAT", messages},
                             {"HEADERS.DAT", headers},
                             {"WELCOME.TXT", "Hi\r\nthere\r\n"},
                             {"BLT-1.1", "Rules\nand more"}});
    fs::last_write_time(packet, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  };
  send("TESTBBS.QWK");
  const ProgramRun run = RunTamsel(root);
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_NE(run.output.find("Total Messages:  4 \r\n"), std::string::npos) << run.output;
  ASSERT_NE(ReadFile(root + "/MESSAGE/TESTB000/1.MSG").find("   From: " + sender + "\r\n"),
            std::string::npos);
  const Files filed = FilesUnder(root + "/MESSAGE");

  fs::remove(root + "/TAMSEL.LDG");
  fs::remove(root + "/QWKSEEN/TESTBBS.DAT");
  send("AGAIN.QWK");
  const ProgramRun again = RunTamsel(root);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Total Messages:  0 \r\n"), std::string::npos) << again.output;
  EXPECT_NE(
      ReadFile(root + "/BADMAIL/TAMSEL.LOG").find("was not there: built from the 4 message files"),
      std::string::npos);
  EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == filed) << "a message was filed twice";
}

// A packet in the ZIP64 form, as writers make one past 4 GiB or 65,535 members (its end
// record leaves the directory to the ZIP64 records), is a packet like any other.
TEST(QwkFilingTest, Zip64PacketIsFiledAsAPacket) {
  Scratch trial;
  const std::string root = trial.path() + "/base";
  WriteFile(root + "/VEXODIR.BBS", "LOCAL Local\r\n");
  fs::create_directories(root + "/INBOUND");
  fs::create_directories(root + "/MESSAGE/LOCAL");
  tools::WriteZip(root + "/INBOUND/TESTBBS.QWK",
                  {{"CONTROL.DAT", Control()},
                   {"MESSAGES.DAT", std::string(msgbase::kQwkBlock, ' ') + OneMessage(5, 1)}},
                  true);

  const ProgramRun run = RunProgram(root, "tamsel", {}, {});

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Packet TESTBBS.QWK: 1 message in 1 area\r\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(root + "/INBOUND/TESTBBS.QWK"));
  EXPECT_FALSE(fs::exists(root + "/BADMAIL/TESTBBS.QWK"));
}

// A packet whose download broke off, wherever: inside a member, between two (where the rest
// would pass for a packet without messages), in the central directory (where every member
// comes out whole), a byte short of its end. It is kept whole and said to be fetched again,
// and nothing of it is filed or said to be.
TEST(QwkFilingTest, APacketCutShortInTheDownloadIsKeptWholeToBeFetchedAgain) {
  Scratch top;
  const QwkDelivery delivery = MakeQwkDelivery(top.path() + "/base", 40, 3, "--boards 1");
  const std::string packet = ReadFile(delivery.root + "/INBOUND/BLUEBBS.QWK");
  const std::size_t second = packet.find("PK\x03\x04", 4);  // MESSAGES.DAT's header
  const std::size_t central = packet.find("PK\x01\x02");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  const struct {
    const char* name;
    std::size_t cut;  // bytes kept
  } rows[] = {
      {"inside CONTROL.DAT", 100},
      {"at the header of MESSAGES.DAT", second},
      {"inside MESSAGES.DAT", (second + central) / 2},
      {"inside the central directory", central + 50},
      {"a byte short", packet.size() - 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    for (const std::string& name : delivery.packets) fs::remove(root + "/INBOUND/" + name);
    const std::string cut = packet.substr(0, row.cut);
    WriteFile(root + "/INBOUND/BLUEBBS.QWK", cut);
    fs::last_write_time(root + "/INBOUND/BLUEBBS.QWK",
                        fs::file_time_type::clock::now() - std::chrono::minutes(1));

    const ProgramRun run = RunTamsel(root);

    EXPECT_EQ(run.status, 3) << run.output;
    for (const char* line : {"Packet BLUEBBS.QWK: not filed, kept in BADMAIL\r\n",
                             "Packet BLUEBBS.QWK was cut short in the download, kept in BADMAIL: "
                             "download it again\r\n"}) {
      EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
    EXPECT_EQ(ReadFile(root + "/BADMAIL/BLUEBBS.QWK"), cut);
    const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
    EXPECT_NE(log.find("  BLUEBBS.QWK  kept: cut short in the download (its end is missing): "
                       "download it again\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("filed from it"), std::string::npos) << log;
    EXPECT_TRUE(MessageFiles(root).empty());
    EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

// How many calls of the system call the distributor's own process makes in a run on a copy
// of the root (the children it starts count theirs apart, as strace counts for injection).
int OwnCalls(const std::string& root, const std::string& syscall) {
  const std::string copy = root + ".own";
  RemoveTree(copy);
  CopyTree(root, copy);
  const std::string trace = copy + ".strace";
  RunTamsel(copy, {"strace", "-f", "-o", trace, "-e", "trace=execve," + syscall, "--"});
  std::ifstream lines(trace);
  std::string own;
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string pid = line.substr(0, line.find(' '));
    if (own.empty() && line.find(" execve(") != std::string::npos) own = pid;
    if (pid == own && line.find(" " + syscall + "(") != std::string::npos) ++calls;
  }
  RemoveTree(copy);
  fs::remove(trace);
  return calls;
}

struct Fault {
  const char* syscall;
  const char* error;    // "KILL" ends the process
  bool boards = false;  // over the packets of today's boards
};

class QwkFaultTest : public testing::TestWithParam<Fault> {};

// The injection without strace's seccomp filter: with it, strace 6.1 injects nothing into a
// process once a child of it (here the archiver) has run, and the fault never strikes.
std::vector<std::string> InjectAfterChildren(const std::string& syscall, int when,
                                             const std::string& error) {
  std::vector<std::string> options = Inject(syscall, when, error);
  std::erase(options, "--seccomp-bpf");
  return options;
}

// Killed, or a call failing, at points spread over a run; then one more run: every message
// filed exactly once, nothing lost, nothing left behind.
TEST_P(QwkFaultTest, FaultAnywhereThenRunAgainFilesEveryMessageExactlyOnce) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  const Fault fault = GetParam();
  const QwkDelivery& delivery = fault.boards ? BoardsPackets() : Packets();
  const int calls = OwnCalls(delivery.root, fault.syscall);
  ASSERT_GT(calls, 0) << fault.syscall << " is not called by a filing run";
  int fired = 0;
  for (int when : PointsOf(calls, 6)) {
    SCOPED_TRACE(std::string(fault.syscall) + " " + fault.error + " #" + std::to_string(when) +
                 " of " + std::to_string(calls));
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const ProgramRun faulty =
        RunTamsel(root, InjectAfterChildren(fault.syscall, when, fault.error));
    // The fault struck: the run was killed, or it failed with its error (as it does when
    // the kill strikes the archiver it started, whose calls are counted apart).
    const bool struck = faulty.status == 128 + 9 ||
                        (faulty.status == 1 && faulty.output.find("Error ") != std::string::npos);
    if (std::string(fault.error) == "KILL") {
      EXPECT_TRUE(struck) << faulty.status << faulty.output;
    }
    fired += struck;
    const ProgramRun again = RunTamsel(root);
    EXPECT_EQ(again.status, 0) << faulty.output << "\n--- then ---\n" << again.output;
    ExpectFiledOnce(delivery, root, faulty.output + "\n--- then ---\n" + again.output);
  }
  EXPECT_GT(fired, 0) << "no fault fired";
}

INSTANTIATE_TEST_SUITE_P(Points, QwkFaultTest,
                         testing::Values(Fault{"linkat", "KILL"}, Fault{"openat", "KILL"},
                                         Fault{"write", "KILL"}, Fault{"renameat2", "KILL"},
                                         Fault{"unlinkat", "KILL"}, Fault{"fdatasync", "KILL"},
                                         Fault{"syncfs", "KILL"}, Fault{"read", "KILL"},
                                         Fault{"write", "ENOSPC"}, Fault{"linkat", "ENOSPC"},
                                         Fault{"openat", "ENOSPC"}, Fault{"fdatasync", "EIO"}));
INSTANTIATE_TEST_SUITE_P(
    Boards, QwkFaultTest,
    testing::Values(Fault{"linkat", "KILL", true}, Fault{"write", "KILL", true},
                    Fault{"renameat2", "KILL", true}, Fault{"read", "KILL", true},
                    Fault{"write", "ENOSPC", true}, Fault{"openat", "ENOSPC", true}));

}  // namespace
}  // namespace fault
