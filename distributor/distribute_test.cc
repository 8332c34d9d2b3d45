// The distributor's runs on message bases and mail bags made here, with the archiver of
// this build.
#include "distributor/distribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/base_lock.h"
#include "msgbase/qwk_format.h"
#include "msgbase/qwk_map.h"
#include "platform/console.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "tests/support/console_run.h"
#include "tests/support/mail.h"
#include "tests/support/test_files.h"
#include "tools/zip_maker.h"

namespace distributor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using support::Crlf;
using support::Files;
using support::FilesUnder;
using support::kEndText;
using support::Lines;

std::string ReadFile(const fs::path& path) { return support::ReadFile(path.string()); }

// Dated a minute back, as mail a transport delivered a while ago: the distributor leaves a
// file modified within the last seconds for its next run.
void WriteFile(const fs::path& path, const std::string& bytes) {
  support::WriteFile(path.string(), bytes);
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

// A message base in the folder: VEXODIR.BBS of the lines, a folder per area (the first
// word of the line) holding `prefill` messages where given, and an empty INBOUND.
std::string MakeBase(const support::TestFolder& folder, const Lines& area_lines,
                     const std::map<std::string, int>& prefill = {}) {
  const std::string& root = folder.path();
  WriteFile(root + "/VEXODIR.BBS", Crlf(area_lines));
  for (const std::string& line : area_lines) {
    const std::string trimmed = line.substr(line.find_first_not_of(' '));
    fs::create_directories(root + "/MESSAGE/" + trimmed.substr(0, trimmed.find(' ')));
  }
  for (const auto& [folder, count] : prefill) {
    for (int n = 1; n <= count; ++n) {
      WriteFile(root + "/MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG",
                Crlf({"", " Msg No: " + std::to_string(n) + " . 01-01-96 00:00", "old"}));
    }
  }
  fs::create_directories(root + "/INBOUND");
  return root;
}

// A bag text: six lines of its own, then the lines given.
std::string Bag(const Lines& lines) { return support::BagText(lines); }

// A message as a bag carries it, from its number line to its END line.
Lines Message(const std::string& number_line, const Lines& body = {"Hello"}) {
  Lines lines = {number_line, "   From: Anna Berg", "     To: All", "Subject: Hi", ""};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back(kEndText);
  return lines;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The message file the bag's message becomes: an empty line, then the lines up to END.
std::string Filed(const std::string& number_line, const Lines& body = {"Hello"}) {
  Lines lines = Message(number_line, body);
  lines.pop_back();
  lines.insert(lines.begin(), "");
  return Crlf(lines);
}

void PutZip(const std::string& root, const std::string& name,
            const std::vector<tools::ZipMember>& members) {
  tools::WriteZip(root + "/INBOUND/" + name, members);
}

// The files kept in BADMAIL, without the log that says why.
Files KeptFiles(const std::string& root) {
  Files kept = FilesUnder(root + "/BADMAIL");
  kept.erase("TAMSEL.LOG");
  return kept;
}

struct Outcome {
  Ending ending = Ending::kKeyWait;
  int status = 0;        // the exit status of a run that ended normally
  int error_status = 0;  // ProgramEnd's status when a run-time error ended the run
  std::string screen;    // what the distributor wrote, as it wrote it
};

// Runs the distributor with VEXOPATH set to the root (unset for nullptr) and the root as
// the current directory (the reader starts it there), the archiver of this build on PATH,
// its console writing into a file; the environment and the folder are restored after it.
Outcome Distributing(const char* root) {
  const std::string archiver = support::ProgramFolder() + "/pkunzip";
  EXPECT_EQ(access(archiver.c_str(), X_OK), 0) << "no archiver at " << archiver;
  Outcome run;
  const std::optional<std::string> vexopath =
      root == nullptr ? std::nullopt : std::optional<std::string>(root);
  const bool folder = root != nullptr && *root != '\0' && fs::is_directory(root);
  run.screen = support::RunInBase(vexopath, folder ? root : ".", [&run] {
    try {
      const Result result = Distribute();
      run.ending = result.ending;
      run.status = result.status;
    } catch (const platform::ProgramEnd& end) {
      run.error_status = end.status;
    }
  });
  // The screen clear that starts the run is the one sequence the distributor writes.
  if (run.screen.starts_with("\x1b[2J")) run.screen.erase(0, 4);
  return run;
}

Outcome Distributing(const std::string& root) { return Distributing(root.c_str()); }

// Whether a run-time error ended the run, the mail staying, and the screen named its place.
bool EndedWith(const Outcome& run, const std::string& error, const std::string& place) {
  return run.error_status == 1 &&
         run.screen.find(error + ": the mail stays in the inbound folder\r\nThe error came from " +
                         place + "\r\n") != std::string::npos;
}

TEST(DistributeTest, BagTextsAreFiledByTheirAreaKeywords) {
  const std::string msg1 = " Msg No: 11 . 02-01-96 10:00";
  const std::string msg2 = " Msg No: 12 . 02-02-96 11:30";
  const std::string msg3 = " Msg No: 13 . 02-03-96 12:45";
  const struct Row {
    std::string name;
    Lines areas;
    std::map<std::string, int> prefill;
    std::vector<std::string> bags;  // bag texts, one mail bag each, read in this order
    Files expected;                 // every message file the run adds, under MESSAGE
  } rows[] = {
      {"numbering goes on after the messages already there",
       {"GEN General", "ROVIK Rovik Users"},
       {{"ROVIK", 3}},
       {Bag(Join({{"   Area: Rovik Users", "---"},
                  Message(msg1),
                  Message(msg2),
                  {"   Area: General", "---"},
                  Message(msg3)}))},
       {{"ROVIK/4.MSG", Filed(msg1 + "(Mailed)")},
        {"ROVIK/5.MSG", Filed(msg2 + "(Mailed)")},
        {"GEN/1.MSG", Filed(msg3 + "(Mailed)")}}},
      {"a second section of an area recounts its folder",
       {"GEN General", "LOCAL Local Talk"},
       {},
       {Bag(Join({{"   Area: General", "---"},
                  Message(msg1),
                  {"   Area: Local Talk", "---"},
                  Message(msg2),
                  {"   Area: General", "---"},
                  Message(msg3)}))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")},
        {"LOCAL/1.MSG", Filed(msg2 + "(Mailed)")},
        {"GEN/2.MSG", Filed(msg3 + "(Mailed)")}}},
      {"a bag text begins in the section the one before it left",
       {"GEN General"},
       {},
       {Bag(Join({{"   Area: General", "---"}, Message(msg1)})), Bag(Message(msg2))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")}, {"GEN/2.MSG", Filed(msg2 + "(Mailed)")}}},
      {"the six first lines are skipped, whatever they hold",
       {"GEN General"},
       {},
       {Crlf(
           Join({{"   Area: General", msg3, "text", kEndText, "five", "   Area: General", "seven"},
                 Message(msg1),
                 {"   Area: General", "---"},
                 Message(msg2)}))},
       {{"GEN/1.MSG", Filed(msg2 + "(Mailed)")}}},
      {"the seventh line is the first one read",
       {"GEN General"},
       {},
       {Crlf(Join({{"1", "2", "3", "4", "5", "6", "   Area: General", "---"}, Message(msg1)}))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")}}},
      {"the line after an area header line is dropped unread",
       {"GEN General", "LOCAL Local Talk"},
       {},
       {Bag(Join({{"   Area: General", msg1, "   From: x", kEndText, "   Area: General",
                   "   Area: Local Talk"},
                  Message(msg2)}))},
       {{"GEN/1.MSG", Filed(msg2 + "(Mailed)")}}},
      {"an END line is known by its first 44 characters",
       {"GEN General"},
       {},
       {Bag(Join(
           {{"   Area: General", "---", msg1, "body", std::string(32, ' ') + "*** END ***",
             std::string(34, ' ') + "*** END ***", kEndText + " continued", "between messages"},
            Message(msg2)}))},
       {{"GEN/1.MSG", Crlf({"", msg1 + "(Mailed)", "body", std::string(32, ' ') + "*** END ***",
                            std::string(34, ' ') + "*** END ***"})},
        {"GEN/2.MSG", Filed(msg2 + "(Mailed)")}}},
      {"keywords: leading blanks go, trailing ones stay, case counts, names not folders",
       {"GEN General", "  ROVIK   Rovik Users  ", "DUP General"},
       {},
       {Bag(Join({{"   Area:General", "---"},
                  Message(msg1),
                  {"   Area:     Rovik Users", "---"},
                  Message(msg2),
                  {"   Area: General ", "---"},
                  Message(msg3),
                  {"   Area: general", "---"},
                  Message(msg3),
                  {"   Area: GEN", "---"},
                  Message(msg3)}))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")}, {"ROVIK/1.MSG", Filed(msg2 + "(Mailed)")}}},
      {"a number line that holds (Mailed) anywhere is kept as it is",
       {"GEN General"},
       {},
       {Bag(Join({{"   Area: General", "---"},
                  Message(msg1 + "(Mailed)"),
                  Message(" Msg No: 5 (Mailed) . 02-01-96 10:00"),
                  Message(msg2 + " ")}))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")},
        {"GEN/2.MSG", Filed(" Msg No: 5 (Mailed) . 02-01-96 10:00")},
        {"GEN/3.MSG", Filed(msg2 + " (Mailed)")}}},
      {"lines ended by CR alone or LF alone",
       {"GEN General"},
       {},
       {"1\r2\r3\r4\r5\r6\r   Area: General\r---\r" + msg1 + "\rbody\r" + kEndText + "\r",
        "1\n2\n3\n4\n5\n6\n" + msg2 + "\nbody\n" + kEndText + "\n"},
       {{"GEN/1.MSG", Crlf({"", msg1 + "(Mailed)", "body"})},
        {"GEN/2.MSG", Crlf({"", msg2 + "(Mailed)", "body"})}}},
      {"Ctrl-Z ends a bag text",
       {"GEN General"},
       {},
       {Bag(Join({{"   Area: General", "---"}, Message(msg1)})) + "\x1a\r\n" + Crlf(Message(msg2))},
       {{"GEN/1.MSG", Filed(msg1 + "(Mailed)")}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, row.areas, row.prefill);
    const Files before = FilesUnder(root + "/MESSAGE");
    for (size_t k = 0; k < row.bags.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      PutZip(root, "MAIL" + n + ".ZIP", {{"BAG" + n + ".TXT", row.bags[k]}});
    }

    const Outcome run = Distributing(root);

    EXPECT_EQ(run.ending, Ending::kKeyWait) << run.screen;
    Files added = FilesUnder(root + "/MESSAGE");
    for (const auto& [path, bytes] : before) added.erase(path);
    EXPECT_EQ(added, row.expected);
    EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  }
}

TEST(DistributeTest, ScreenShowsEachSectionItsDotsAndTheTotal) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General", "ROVIK Rovik Users"});
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"},
                                 Message(" Msg No: 1 . a"),
                                 Message(" Msg No: 2 . b"),
                                 {"   Area: Nobody", "---"},
                                 Message(" Msg No: 3 . c"),
                                 {"   Area: Rovik Users", "---"},
                                 Message(" Msg No: 4 . d")}))}});

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.screen,
            "Message Tamsel V1.21\r\n"
            "\r\nGeneral ..Keyword Nobody not found!\r\n"
            "\r\n "
            "\r\nRovik Users ."
            "\r\nTotal Messages:  3 \r\n"
            "Kept in BADMAIL: 1 file, see BADMAIL\\TAMSEL.LOG\r\n"
            "Press any key to continue\r\n");
  EXPECT_EQ(run.status, kExitKeptMail);
}

// A member with no area header line and no number line is no bag text: nothing of it could
// be filed, so it is kept, and the ledger does not take it for filed.
TEST(DistributeTest, MemberThatIsNoBagTextIsKeptAndNotRecorded) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  // Its area header line is the sixth line, which is skipped unread.
  const std::string notes = Crlf({"", "", "", "", "", "   Area: General", "no"});
  PutZip(root, "MAIL1.ZIP", {{"NOTES.TXT", "not a bag text\r\n"}, {"MORE.TXT", notes}});

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.screen,
            "Message Tamsel V1.21\r\n\r\nTotal Messages:  0 \r\n"
            "Kept in BADMAIL: 2 files, see BADMAIL\\TAMSEL.LOG\r\n"
            "Press any key to continue\r\n");
  EXPECT_EQ(run.status, kExitKeptMail);
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  EXPECT_EQ(KeptFiles(root), (Files{{"NOTES.TXT", "not a bag text\r\n"}, {"MORE.TXT", notes}}));
  EXPECT_NE(ReadFile(root + "/BADMAIL/TAMSEL.LOG")
                .find("  NOTES.TXT  kept: not a bag text: it holds no area header line and no "
                      "number line (mail bag "),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root + "/TAMSEL.LDG"));
}

TEST(DistributeTest, InboundWithoutMailBagsEndsTheRunWithoutTotal) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.ending, Ending::kNoMailBags);
  EXPECT_EQ(run.screen, "Message Tamsel V1.21\r\nCan't find any mail bags\r\n");
  // The archiver's output file was all the inbound folder held; it is no bad mail.
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  EXPECT_FALSE(fs::exists(root + "/BADMAIL"));
}

// The inbound folder is a queue a transport fills at any time. A run takes what is there,
// whole, when it begins: a file modified within the last seconds is waited for; one still
// written to after the wait, or under a name a transport copies under, is left and named
// after the total; one that arrives during the run waits, and nothing says so.
TEST(DistributeTest, ArrivalsNotYetWholeOrDuringTheRunWaitForTheNextRun) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string inbound = root + "/INBOUND/";
  const auto bag = [](const std::string& n) {
    return Bag(Join({{"   Area: General", "---"}, Message(" Msg No: " + n + " . a")}));
  };
  for (const char* name : {".MAIL2.ZIP", "MAIL3.ZIP.PART", "MAIL4.TMP", "MAIL5.part"}) {
    PutZip(root, name, {{"BAG.TXT", bag(name)}});
  }
  PutZip(root, "BUSY.ZIP", {{"BUSY.TXT", bag("busy")}});
  const Files waiting = FilesUnder(inbound);
  PutZip(root, "FRESH.ZIP", {{"FRESH.TXT", bag("fresh")}});
  fs::last_write_time(inbound + "FRESH.ZIP", fs::file_time_type::clock::now());
  const std::string transport =
      "Left in INBOUND: .MAIL2.ZIP: waiting: still being written\r\n"
      "Left in INBOUND: MAIL3.ZIP.PART: waiting: still being written\r\n"
      "Left in INBOUND: MAIL4.TMP: waiting: still being written\r\n"
      "Left in INBOUND: MAIL5.part: waiting: still being written\r\n";

  // A transport writes BUSY.ZIP all through the run.
  fs::last_write_time(inbound + "BUSY.ZIP", fs::file_time_type::clock::now());
  std::atomic<bool> writing = true;
  std::thread writer([&] {
    while (writing) {
      fs::last_write_time(inbound + "BUSY.ZIP", fs::file_time_type::clock::now());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  const Outcome first = Distributing(root);
  const auto waited = std::chrono::steady_clock::now() - started;
  writing = false;
  writer.join();

  EXPECT_EQ(first.screen,
            "Message Tamsel V1.21\r\n\r\nGeneral .\r\nTotal Messages:  1 \r\n"
            "Left in INBOUND: .MAIL2.ZIP: waiting: still being written\r\n"
            "Left in INBOUND: BUSY.ZIP: waiting: still being written\r\n"
            "Left in INBOUND: MAIL3.ZIP.PART: waiting: still being written\r\n"
            "Left in INBOUND: MAIL4.TMP: waiting: still being written\r\n"
            "Left in INBOUND: MAIL5.part: waiting: still being written\r\n"
            "Press any key to continue\r\n");
  EXPECT_EQ(first.status, platform::kExitDone);
  EXPECT_GE(waited, std::chrono::milliseconds(3500));
  EXPECT_LT(waited, std::chrono::seconds(8));
  EXPECT_EQ(FilesUnder(inbound), waiting);
  EXPECT_NE(ReadFile(root + "/BADMAIL/TAMSEL.LOG")
                .find("  BUSY.ZIP  left in INBOUND: waiting: still being written\r\n"),
            std::string::npos);
  EXPECT_TRUE(KeptFiles(root).empty());

  // A bag that a transport renames in while the archiver runs.
  fs::last_write_time(inbound + "BUSY.ZIP",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag("1")}});
  const support::TestFolder elsewhere;
  tools::WriteZip(elsewhere.path() + "/LATE.ZIP", {{"LATE.TXT", bag("late")}});
  const std::string late = ReadFile(elsewhere.path() + "/LATE.ZIP");
  const std::string real = std::getenv("ROVIK_BIN") + std::string("/pkunzip");
  WriteFile(elsewhere.path() + "/bin/pkunzip", "#!/bin/sh\nmv '" + elsewhere.path() +
                                                   "/LATE.ZIP' '" + inbound + "'\nexec '" + real +
                                                   "' \"$@\"\n");
  fs::permissions(elsewhere.path() + "/bin/pkunzip", fs::perms::owner_all);
  // The programs' folder the run puts first on the path is the wrapper's, for this run.
  setenv("ROVIK_BIN", (elsewhere.path() + "/bin").c_str(), 1);
  const Outcome run = Distributing(root);
  setenv("ROVIK_BIN", real.substr(0, real.rfind('/')).c_str(), 1);

  EXPECT_EQ(run.screen,
            "Message Tamsel V1.21\r\n\r\nGeneral .\r\nGeneral .\r\nTotal Messages:  2 \r\n" +
                transport + "Press any key to continue\r\n");
  EXPECT_EQ(run.status, platform::kExitDone);
  Files now = waiting;
  now.erase("BUSY.ZIP");
  now["LATE.ZIP"] = late;
  EXPECT_EQ(FilesUnder(inbound), now);
  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN").size(), 3u);

  // Once whole, the next run takes it: a name a transport copies under still waits.
  fs::last_write_time(inbound + "LATE.ZIP",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const Outcome next = Distributing(root);
  EXPECT_EQ(next.status, platform::kExitDone);
  EXPECT_NE(next.screen.find("Total Messages:  1 \r\n"), std::string::npos) << next.screen;
  now.erase("LATE.ZIP");
  EXPECT_EQ(FilesUnder(inbound), now);
}

// What a killed run and its archiver left (the archiver's output, its list, the folder it
// unpacked into and its scratch there) is the run's own scratch: the next run removes it,
// files each bag text once from the mail bags, and keeps nothing.
TEST(DistributeTest, WhatAKilledArchiverLeftIsRemovedNeitherFiledNorKept) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag}});
  const std::string inbound = root + "/INBOUND/";
  WriteFile(inbound + "ZIP$/BAG1.TXT", bag);
  WriteFile(inbound + "ZIP$/OTHER.TXT", bag.substr(0, 40));
  WriteFile(inbound + "ZIP$/.pkunzip$/MEMBER", bag.substr(0, 20));
  WriteFile(inbound + "ZIP$.TMP", "PKUNZIP: archive: " + root + "\\INBOUND\\MAIL1.ZIP\r\n");
  WriteFile(inbound + "ZIP$.LST", root + "\\INBOUND\\MAIL1.ZIP\r\n");

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.status, platform::kExitDone);
  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"), (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}));
  EXPECT_FALSE(fs::exists(root + "/BADMAIL"));
  EXPECT_TRUE(fs::is_empty(inbound));
}

// A link at one of the run's scratch names, to a folder outside the base holding files
// (a bag and a packet among them): the run removes the link, follows it never, and files
// the mail of INBOUND (a packet it cannot read is kept); the outside folder is as it was.
TEST(DistributeTest, LinkAtAScratchNameIsRemovedNeverFollowed) {
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  for (const char* scratch : {"QWK$", "QWK$/UNPACK$", "QWK$/ZIP$.TMP", "ZIP$", "ZIP$.LST",
                              "ZIP$.TMP", "ZIP$/MEMBERS.$$$"}) {
    SCOPED_TRACE(scratch);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    const support::TestFolder outside;
    tools::WriteZip(outside.path() + "/OUT.ZIP", {{"OUT.TXT", bag}});
    tools::WriteZip(outside.path() + "/BOARD.QWK", {{"CONTROL.DAT", "x\r\n"}});
    WriteFile(outside.path() + "/NOTES.TXT", "keep me\r\n");
    const Files before = FilesUnder(outside.path());
    PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag}});
    PutZip(root, "BOARD.QWK", {{"CONTROL.DAT", "x\r\n"}});
    const std::string link = root + "/INBOUND/" + scratch;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory_symlink(outside.path(), link);

    const Outcome run = Distributing(root);

    EXPECT_EQ(FilesUnder(outside.path()), before);
    EXPECT_EQ(run.status, kExitKeptMail) << run.screen;
    EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"),
              (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}));
    EXPECT_EQ(KeptFiles(root).size(), 1u);
    EXPECT_EQ(KeptFiles(root).count("BOARD.QWK"), 1u);
    EXPECT_FALSE(fs::is_symlink(link));
  }
}

// A listed mail bag that is something else when the archiver comes to it (a link to a bag
// outside the base, a FIFO, a link to a device), or whose name holds a line end: nothing
// outside the base is filed, the run ends, and what it did not file is named in INBOUND.
TEST(DistributeTest, ListedBagIsOpenedOnlyWhileItIsTheFileListed) {
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  const std::string other = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 9 . x")}));
  struct Swap {
    const char* what;
    const char* command;  // run before the archiver, in INBOUND; OUT is the outside folder
  };
  for (const Swap& swap :
       {Swap{"link to a bag outside", "rm MAIL1.ZIP; ln -s \"$OUT/OUT.ZIP\" MAIL1.ZIP"},
        Swap{"FIFO", "rm MAIL1.ZIP; mkfifo MAIL1.ZIP"},
        Swap{"link to /dev/zero", "rm MAIL1.ZIP; ln -s /dev/zero MAIL1.ZIP"}}) {
    SCOPED_TRACE(swap.what);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    const support::TestFolder outside;
    tools::WriteZip(outside.path() + "/OUT.ZIP", {{"OUT.TXT", other}});
    const Files before = FilesUnder(outside.path());
    PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag}});
    const std::string real = std::getenv("ROVIK_BIN") + std::string("/pkunzip");
    // The swap comes once, before the archiver's first run.
    WriteFile(outside.path() + "/bin/pkunzip",
              "#!/bin/sh\nif [ ! -e \"$OUT/done\" ]; then touch \"$OUT/done\"; cd '" + root +
                  "/INBOUND' && " + swap.command + "; fi\nexec '" + real + "' \"$@\"\n");
    fs::permissions(outside.path() + "/bin/pkunzip", fs::perms::owner_all);
    setenv("OUT", outside.path().c_str(), 1);
    setenv("ROVIK_BIN", (outside.path() + "/bin").c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    const Outcome run = Distributing(root);
    setenv("ROVIK_BIN", real.substr(0, real.rfind('/')).c_str(), 1);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE/GEN").empty());
    EXPECT_TRUE(KeptFiles(root).empty());
    EXPECT_NE(run.screen.find("Left in INBOUND: MAIL1.ZIP: waiting: replaced or written to "
                              "during the run\r\n"),
              std::string::npos)
        << run.screen;
    fs::remove(outside.path() + "/done");
    fs::remove_all(outside.path() + "/bin");
    EXPECT_EQ(FilesUnder(outside.path()), before);
  }
  // A name with a line end in it is one archive still, filed from INBOUND; the ZIP its
  // second line would name in the run's working folder (the root) stays as it is.
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  tools::WriteZip(root + "/MAIL2.ZIP", {{"OTHER.TXT", other}});
  const std::string stray = ReadFile(root + "/MAIL2.ZIP");
  PutZip(root, "A\nMAIL2.ZIP", {{"BAG1.TXT", bag}});
  const Outcome run = Distributing(root);
  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"), (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}))
      << run.screen;
  EXPECT_TRUE(KeptFiles(root).empty());
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  EXPECT_EQ(ReadFile(root + "/MAIL2.ZIP"), stray);
}

// What INBOUND holds that is no plain file is left alone and named, on the screen after
// the total and in the log, at every run; a run with nothing else says it found no bags.
TEST(DistributeTest, EntriesThatAreNoPlainFileAreLeftAloneAndNamed) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string inbound = root + "/INBOUND/";
  fs::create_directories(inbound + "SUB");
  fs::create_symlink("/dev/zero", inbound + "ZERO");
  ASSERT_EQ(mkfifo((inbound + "PIPE").c_str(), 0600), 0);
  const std::string names =
      "Left in INBOUND: PIPE: left alone: a FIFO, not a mail bag\r\n"
      "Left in INBOUND: SUB: left alone: a folder, not a mail bag\r\n"
      "Left in INBOUND: ZERO: left alone: a link, not a mail bag\r\n";
  for (int trial = 1; trial <= 2; ++trial) {
    const Outcome run = Distributing(root);
    EXPECT_EQ(run.screen, "Message Tamsel V1.21\r\nCan't find any mail bags\r\n" + names);
    EXPECT_EQ(run.status, platform::kExitDone);
    const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3 * trial);
    EXPECT_NE(log.find("  PIPE  left in INBOUND: left alone: a FIFO, not a mail bag\r\n"),
              std::string::npos);
  }
  EXPECT_TRUE(fs::is_fifo(inbound + "PIPE"));
  EXPECT_TRUE(fs::is_directory(inbound + "SUB"));
  EXPECT_TRUE(fs::is_symlink(inbound + "ZERO"));
}

// The same bag text twice in one delivery, in two mail bags or twice in one: filed once,
// the second time said as a bag text filed before.
TEST(DistributeTest, SameBagTextTwiceInOneRunIsFiledOnce) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag}, {"COPY.TXT", bag}});
  PutZip(root, "MAIL2.ZIP", {{"BAG1.TXT", bag}});

  const Outcome run = Distributing(root);

  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"), (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}));
  EXPECT_NE(run.screen.find("Total Messages:  1 \r\n"
                            "Filed before, not filed again: 2 bag texts, see "
                            "BADMAIL\\TAMSEL.LOG\r\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(run.status, platform::kExitDone);
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  EXPECT_NE(ReadFile(root + "/BADMAIL/TAMSEL.LOG")
                .find("  COPY.TXT  skipped: filed before in this run (mail bag "),
            std::string::npos);
  EXPECT_EQ(ReadFile(root + "/TAMSEL.LDG").find("\r\n") + 2, ReadFile(root + "/TAMSEL.LDG").size());
}

TEST(DistributeTest, RootNotSetEndsTheRunBeforeAnythingElse) {
  const char* rows[] = {nullptr, ""};
  for (const char* root : rows) {
    SCOPED_TRACE(root == nullptr ? "unset" : "empty");
    const Outcome run = Distributing(root);
    EXPECT_EQ(run.ending, Ending::kRootNotSet);
    EXPECT_EQ(run.screen, "<VEXOPATH> not set!!! Please SET VEXOPATH = pathname\r\n");
  }
}

// An area line the distributor cannot read ends the run, naming the file and the line; the
// blank last line many editors leave is one.
TEST(DistributeTest, RunTimeErrorEndsTheRunAndKeepsTheMailBags) {
  for (const char* directory : {"GEN General\r\nLOCAL\r\n", "GEN General\r\n\r\n"}) {
    SCOPED_TRACE(directory);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    WriteFile(root + "/VEXODIR.BBS", directory);
    PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", Bag({"   Area: General", "---"})}});

    const Outcome run = Distributing(root.c_str());

    EXPECT_TRUE(EndedWith(run, "Error 5 (Illegal function call)", root + "\\VEXODIR.BBS, line 2"))
        << run.screen;
    EXPECT_TRUE(run.screen.ends_with("Press any key to continue\r\n")) << run.screen;
    EXPECT_EQ(FilesUnder(root + "/INBOUND").count("MAIL1.ZIP"), 1u);
  }
}

// A message whose name another file took after the count fails where it is named, on a
// writer thread or not: the run ends with that error, naming the file, and is undone whole
// (the files of the other folder too); the file there keeps its bytes and the bags stay.
TEST(DistributeTest, AMessageThatCannotBeNamedUndoesTheRunOnAnyNumberOfThreads) {
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(threads);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General", "LOCAL Local"}, {{"GEN", 2}});
    WriteFile(root + "/MESSAGE/GEN/5.MSG", "taken");  // counted as 3 messages: 4 comes next
    const Files before = FilesUnder(root + "/MESSAGE");
    Lines lines = {"   Area: Local", "---"};
    for (int n = 1; n <= 40; ++n) {
      const Lines message = Message(" Msg No: " + std::to_string(n) + " . x");
      lines.insert(lines.end(), message.begin(), message.end());
      if (n == 20) lines.insert(lines.end(), {"   Area: General", "---"});
    }
    PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", Bag(lines)}});
    const support::ScopedEnv forced("TAMSEL_THREADS", threads);

    const Outcome run = Distributing(root);

    EXPECT_TRUE(EndedWith(run, "Error 58 (File already exists)", root + "\\MESSAGE\\GEN\\5.MSG"))
        << run.screen;
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == before);
    EXPECT_EQ(FilesUnder(root + "/INBOUND").count("MAIL1.ZIP"), 1u);
  }
}

// A root that is no base is told in one line, with how to make one; nothing is made there,
// and the status is a failure, not "busy" (which a scheduler would retry for ever).
TEST(DistributeTest, ARootThatIsNoBaseIsToldInOneLineAndLeftAsItIs) {
  const struct {
    std::string name;
    std::string said;
  } rows[] = {
      {"missing", "is not there"},
      {"empty", "is empty: it is no message base"},
      {"no area directory", "holds no VEXODIR.BBS: it is no message base"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    std::string root = folder.path();
    if (row.name == "missing") root += "/GONE";
    if (row.name == "no area directory") WriteFile(root + "/NOTES.TXT", "mine\r\n");

    const Outcome run = Distributing(root.c_str());

    EXPECT_EQ(run.ending, Ending::kNotABase);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.screen, "Message Tamsel V1.21\r\nThe folder " + root + " " + row.said +
                              "; make a message base with rovik --new-base\r\n");
    EXPECT_FALSE(fs::exists(root + "/BASE.LCK"));
    EXPECT_FALSE(fs::exists(root + "/INBOUND"));
  }
}

TEST(DistributeTest, UnmatchedAreaSectionIsKeptAndCanBeFiledLater) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const Lines section = Join({{"   Area: Nobody", "--- the line after the area header"},
                              Message(" Msg No: 1 . a"),
                              {"between"},
                              Message(" Msg No: 2 . b")});
  PutZip(
      root, "MAIL1.ZIP",
      {{"BAG1.TXT", Bag(Join({section, {"   Area: General", "---"}, Message(" Msg No: 3 . c")}))}});

  const Outcome run = Distributing(root);

  EXPECT_NE(run.screen.find("Keyword Nobody not found!\r\n"), std::string::npos);
  const Files bad = KeptFiles(root);
  ASSERT_EQ(bad.size(), 1u);
  const std::string unfiled = bad.begin()->second;
  // Six lines that name the source, then the section as it came.
  size_t header_end = 0;
  for (int k = 0; k < 6; ++k) header_end = unfiled.find("\r\n", header_end) + 2;
  EXPECT_NE(unfiled.substr(0, header_end).find("MAIL1.ZIP"), std::string::npos) << unfiled;
  EXPECT_NE(unfiled.substr(0, header_end).find("BAG1.TXT"), std::string::npos) << unfiled;
  EXPECT_EQ(unfiled.substr(header_end), Crlf(section));

  // Once the area is there, the kept section is filed like any bag text.
  WriteFile(root + "/VEXODIR.BBS", Crlf({"GEN General", "NOBODY Nobody"}));
  PutZip(root, "AGAIN.ZIP", {{"UNFILED.TXT", unfiled}});
  fs::remove_all(root + "/BADMAIL");
  Distributing(root);
  EXPECT_EQ(FilesUnder(root + "/MESSAGE/NOBODY"),
            (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")},
                   {"2.MSG", Filed(" Msg No: 2 . b(Mailed)")}}));
}

TEST(DistributeTest, MessagesBeforeAnyAreaHeaderAreKept) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"stray"},
                                 Message(" Msg No: 1 . a"),
                                 {"   Area: General", "---"},
                                 Message(" Msg No: 2 . b")}))}});

  Distributing(root);

  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"), (Files{{"1.MSG", Filed(" Msg No: 2 . b(Mailed)")}}));
  const Files bad = KeptFiles(root);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_TRUE(bad.begin()->second.ends_with(Crlf(Message(" Msg No: 1 . a"))));
}

TEST(DistributeTest, InboundFileNotUnpackedCompletelyIsMovedToBadMail) {
  const struct {
    std::string name;
    std::vector<tools::ZipMember> members;  // nothing: a file that is no archive
    std::size_t filed;                      // messages filed, of both bags
    std::string file = "BROKEN.ZIP";        // in INBOUND
    std::string kept_as = "BROKEN.ZIP";     // in BADMAIL
  } rows[] = {
      {"a member refused", {{"../ESCAPE.TXT", "x"}, {"BAG1.TXT", ""}}, 2},
      {"no archive", {}, 1},
      {"an archive that holds no file", {{"EMPTY", "", tools::ZipMember::Kind::kFolder}}, 1},
      // The archiver's line names the file: a name is no failure of this machine's.
      {"no archive, its name a write failure", {}, 1, "X: cannot write", "X: cannot write"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
    PutZip(root, "GOOD.ZIP", {{"GOOD.TXT", bag}});
    if (row.members.empty()) {
      WriteFile(root + "/INBOUND/" + row.file, "PK but not really");
    } else {
      std::vector<tools::ZipMember> members = row.members;
      if (members.back().kind != tools::ZipMember::Kind::kFolder) {
        members.back().data = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 2 . a")}));
      }
      PutZip(root, "BROKEN.ZIP", members);
    }
    const std::string broken = ReadFile(root + "/INBOUND/" + row.file);

    const Outcome run = Distributing(root);

    EXPECT_EQ(run.ending, Ending::kKeyWait) << run.screen;
    EXPECT_EQ(KeptFiles(root), (Files{{row.kept_as, broken}}));
    EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
    EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN").size(), row.filed);
  }
}

// A file of the inbound folder named "..\OUT.ZIP" on the host: the DOS path made of its
// name is the mail bag OUT.ZIP beside the folder, which must be neither unpacked nor moved.
// The file stays, named as every entry left alone is.
TEST(DistributeTest, InboundNameHoldingABackslashIsLeftAloneAndNamed) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  PutZip(root, "../OUT.ZIP", {{"BAG1.TXT", bag}});
  WriteFile(root + "/INBOUND/..\\OUT.ZIP", "odd");
  Files before = FilesUnder(root);
  before["BASE.LCK"] = "";  // the lock the run took

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.ending, Ending::kNoMailBags) << run.screen;
  const std::string why = "left alone: its name holds a backslash, which no DOS name does";
  EXPECT_EQ(run.screen,
            "Message Tamsel V1.21\r\nCan't find any mail bags\r\n"
            "Left in INBOUND: ..\\OUT.ZIP: " +
                why + "\r\n");
  Files after = FilesUnder(root);
  const std::string log = after["BADMAIL/TAMSEL.LOG"];
  EXPECT_NE(log.find("  ..\\OUT.ZIP  left in INBOUND: " + why + "\r\n"), std::string::npos) << log;
  after.erase("BADMAIL/TAMSEL.LOG");
  EXPECT_EQ(after, before);
}

TEST(DistributeTest, ArchiveWithBadCrcIsMovedToBadMailUnderAFreeName) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  WriteFile(root + "/BADMAIL/MAIL1.ZIP", "an earlier one");
  const std::string zip = root + "/INBOUND/MAIL1.ZIP";
  tools::WriteZip(zip,
                  {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")})),
                    tools::ZipMember::Kind::kStored}});
  std::string bytes = ReadFile(zip);
  bytes[bytes.find("Hello")] = 'J';
  WriteFile(zip, bytes);

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.ending, Ending::kKeyWait) << run.screen;
  EXPECT_EQ(KeptFiles(root), (Files{{"MAIL1.ZIP", "an earlier one"}, {"MAIL1~1.ZIP", bytes}}));
  // The log names the file under the name it got, and why it was kept.
  const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
  EXPECT_NE(log.find("  MAIL1~1.ZIP  kept: damaged: BAG1.TXT: ZIP bad CRC"), std::string::npos)
      << log;
  EXPECT_TRUE(FilesUnder(root + "/MESSAGE").empty());
}

TEST(DistributeTest, MessageLeftOpenIsFiledAsIfItsEndLineHadCome) {
  const std::string a = " Msg No: 1 . a";
  const std::string b = " Msg No: 2 . b";
  const struct {
    std::string name;
    std::vector<std::string> bags;
    Files expected;
  } rows[] = {
      {"before the next number line",
       {Bag({"   Area: General", "---", a, "text a", b, "text b", kEndText})},
       {{"GEN/1.MSG", Crlf({"", a + "(Mailed)", "text a"})},
        {"GEN/2.MSG", Crlf({"", b + "(Mailed)", "text b"})}}},
      {"before the next area header line",
       {Bag({"   Area: General", "---", a, "text a", "   Area: Local Talk", "---", b, kEndText})},
       {{"GEN/1.MSG", Crlf({"", a + "(Mailed)", "text a"})},
        {"LOCAL/1.MSG", Crlf({"", b + "(Mailed)"})}}},
      {"at the end of its bag text, and of the run",
       {Bag({"   Area: General", "---", a, "text a"}), Bag({b, "text b"})},
       {{"GEN/1.MSG", Crlf({"", a + "(Mailed)", "text a"})},
        {"GEN/2.MSG", Crlf({"", b + "(Mailed)", "text b"})}}},
      {"an END line with no message open ends nothing",
       {Bag({"   Area: General", "---", kEndText, a, "text a", kEndText, kEndText})},
       {{"GEN/1.MSG", Crlf({"", a + "(Mailed)", "text a"})}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General", "LOCAL Local Talk"});
    for (size_t k = 0; k < row.bags.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      PutZip(root, "MAIL" + n + ".ZIP", {{"BAG" + n + ".TXT", row.bags[k]}});
    }

    const Outcome run = Distributing(root);

    EXPECT_EQ(FilesUnder(root + "/MESSAGE"), row.expected);
    const std::string total = "Total Messages:  " + std::to_string(row.expected.size()) + " \r\n";
    EXPECT_NE(run.screen.find(total), std::string::npos) << run.screen;
  }
}

TEST(DistributeTest, MessageOfMoreThan2000LinesIsFiledWhole) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  Lines body;
  for (int k = 0; k < 2500; ++k) body.push_back("line " + std::to_string(k));
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a", body)}))}});

  Distributing(root);

  EXPECT_EQ(ReadFile(root + "/MESSAGE/GEN/1.MSG"), Filed(" Msg No: 1 . a(Mailed)", body));
}

TEST(DistributeTest, MissingAreaFolderIsMadeForItsFirstMessage) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  fs::remove_all(root + "/MESSAGE");
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"},
                                 Message(" Msg No: 1 . a"),
                                 Message(" Msg No: 2 . b")}))}});

  Distributing(root);

  EXPECT_EQ(FilesUnder(root + "/MESSAGE"), (Files{{"GEN/1.MSG", Filed(" Msg No: 1 . a(Mailed)")},
                                                  {"GEN/2.MSG", Filed(" Msg No: 2 . b(Mailed)")}}));
}

TEST(DistributeTest, BagsHoldingMembersOfTheSameNameAreBothFiled) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  PutZip(root, "MAIL1.ZIP",
         {{"BAG.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . monday")}))}});
  PutZip(root, "MAIL2.ZIP",
         {{"BAG.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 2 . tuesday")}))}});

  const Outcome run = Distributing(root);

  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"),
            (Files{{"1.MSG", Filed(" Msg No: 1 . monday(Mailed)")},
                   {"2.MSG", Filed(" Msg No: 2 . tuesday(Mailed)")}}));
  EXPECT_NE(run.screen.find("\r\nGeneral .\r\nGeneral .\r\n"), std::string::npos);
}

// The generator of realistic bags works out, from its own model, the message files that
// filing must produce; the run must produce exactly those.
TEST(DistributeTest, GeneratedBagsGiveTheGeneratorsFiles) {
  const std::string generator = std::string(ROVIK_SOURCE_DIR) + "/bench/make-bags";
  const support::TestFolder folder;
  const std::string& top = folder.path();
  const std::string root = top + "/root";
  const std::string command = "python3 " + generator + " --root " + root +
                              " --messages 3000 --areas 12 --bags 5 --zips 3 --prefill 2"
                              " --seed 7 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const Files before = FilesUnder(root + "/MESSAGE");

  const Outcome run = Distributing(root);

  const Files expected = support::ReadFloorManifest(root + ".floor");
  const size_t count = expected.size();
  Files added = FilesUnder(root + "/MESSAGE");
  for (const auto& [path, bytes] : before) added.erase(path);
  EXPECT_EQ(added.size(), expected.size());
  EXPECT_TRUE(added == expected);
  EXPECT_NE(run.screen.find("Total Messages:  " + std::to_string(count) + " \r\n"),
            std::string::npos);
}

// A root under a folder whose name holds a blank files the generated mail bags and QWK
// packets exactly as a root elsewhere does: the paths on the archiver's command lines stay
// whole.
TEST(DistributeTest, RootUnderAFolderWithABlankFilesAsAnyOther) {
  const struct {
    const char* generator;
    const char* options;
  } rows[] = {
      {"make-bags", "--messages 300 --areas 3 --bags 3 --zips 2 --prefill 1 --seed 5"},
      {"make-qwk", "--messages 300 --boards 2 --seed 5"},
  };
  // What a run leaves: the message files and side files, the names of every other file,
  // and the screen, with the root's path as ROOT.
  struct Left {
    Files messages;
    std::set<std::string> names;
    std::string screen;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.generator);
    const support::TestFolder folder;
    std::map<std::string, Left> runs;
    for (const std::string top : {"plain", "blank test"}) {
      SCOPED_TRACE(top);
      const std::string root = folder.path() + "/" + top + "/base";
      fs::create_directories(folder.path() + "/" + top);
      const std::string command = std::string("python3 ") + ROVIK_SOURCE_DIR + "/bench/" +
                                  row.generator + " --root '" + root + "' " + row.options +
                                  " 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const Outcome run = Distributing(root);
      EXPECT_EQ(run.error_status, 0);
      Left& left = runs[top];
      for (const auto& [path, bytes] : FilesUnder(root)) {
        if (path.starts_with("MESSAGE/")) left.messages[path] = bytes;
        left.names.insert(path);
      }
      for (const auto& [path, bytes] : support::ReadFloorManifest(root + ".floor")) {
        EXPECT_EQ(left.messages["MESSAGE/" + path], bytes) << path;
      }
      left.screen = run.screen;
      for (std::size_t at; (at = left.screen.find(root)) != std::string::npos;) {
        left.screen.replace(at, root.size(), "ROOT");
      }
    }
    EXPECT_FALSE(runs["plain"].names.contains("INBOUND/MAIL0001.ZIP"));
    EXPECT_TRUE(runs["plain"].messages == runs["blank test"].messages);
    EXPECT_EQ(runs["plain"].names, runs["blank test"].names);
    EXPECT_EQ(runs["plain"].screen, runs["blank test"].screen);
  }
}

// No path holding a double quote can be written on the archiver's command line: the run
// ends before the archiver, and the mail stays.
TEST(DistributeTest, RootWhosePathHoldsADoubleQuoteEndsTheRunWithTheMailStaying) {
  const support::TestFolder folder;
  const std::string root = folder.path() + "/say \"hi\"/base";
  fs::create_directories(folder.path() + "/say \"hi\"");
  const std::string command = std::string("python3 ") + ROVIK_SOURCE_DIR +
                              "/bench/make-bags --root '" + root +
                              "' --messages 5 --areas 2 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Outcome run = Distributing(root);
  EXPECT_TRUE(EndedWith(run, "Error 64 (Bad file name)", root + "\\INBOUND\\ZIP$.LST"))
      << run.screen;
  EXPECT_TRUE(fs::exists(root + "/INBOUND/MAIL0001.ZIP"));
  for (const auto& [path, bytes] : FilesUnder(root + "/MESSAGE")) EXPECT_EQ(path, "") << path;
}

// Filed from writer threads, the folders come out byte for byte as one thread files them,
// and the screen too: over 50 areas of generated bags, with a message too long to be held
// whole and one the area's record already knows from earlier in the run.
TEST(DistributeTest, WriterThreadsFileWhatOneThreadFiles) {
  const std::string generator = std::string(ROVIK_SOURCE_DIR) + "/bench/make-bags";
  const support::TestFolder folder;
  const std::string template_root = folder.path() + "/template";
  const std::string command = "python3 " + generator + " --root " + template_root +
                              " --messages 4000 --areas 50 --bags 4 --zips 2 --prefill 1"
                              " --seed 11 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string directory = ReadFile(template_root + "/VEXODIR.BBS");
  const std::string first_area = directory.substr(0, directory.find_first_of("\r\n"));
  const std::string area_name =
      first_area.substr(first_area.find_first_not_of(' ', first_area.find(' ')));
  const Lines again = Message(" Msg No: 2 . twice");
  // Text that does not pack much, as the archiver refuses a bag that unpacks a hundredfold.
  Lines long_text(3000);
  unsigned noise = 1;
  for (std::string& line : long_text) {
    for (int k = 0; k < 120; ++k) {
      noise = noise * 1103515245U + 12345U;
      line += static_cast<char>('!' + (noise >> 16) % 90);
    }
  }
  PutZip(template_root, "ZZLAST.ZIP",
         {{"LONG.TXT", Bag(Join({{"   Area: " + area_name, "---"},
                                 Message(" Msg No: 1 . long", long_text),
                                 again,
                                 again,
                                 Message(" Msg No: 3 . after")}))}});
  fs::last_write_time(template_root + "/INBOUND/ZZLAST.ZIP",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  std::map<std::string, std::pair<Files, std::string>> runs;
  for (const char* threads : {"1", "8"}) {
    const std::string root = folder.path() + "/threads" + threads;
    fs::copy(template_root, root, fs::copy_options::recursive);
    const support::ScopedEnv forced("TAMSEL_THREADS", threads);
    const Outcome run = Distributing(root);
    Files base = FilesUnder(root);
    std::erase_if(base,
                  [](const auto& file) { return file.first.starts_with("BADMAIL/"); });  // dated
    runs[threads] = {base, run.screen};
  }
  EXPECT_GT(runs["1"].first.size(), 4000U);
  EXPECT_TRUE(runs["1"].first == runs["8"].first);

  EXPECT_EQ(runs["1"].second, runs["8"].second);
  EXPECT_NE(runs["8"].second.find("Filed before, not filed again: 1 message"), std::string::npos)
      << runs["8"].second;
}

// A keyword from the network is shown, never obeyed: no byte of it reaches the screen as a
// control, and where the screen is no terminal (as here) no C1 byte either.
TEST(DistributeTest, NetworkTextIsShownNeverObeyed) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"   Area: \x1b[2JEvil\a\x9b"
                                  "1m",
                                  "---"},
                                 Message(" Msg No: 1 . a")}))}});

  const Outcome run = Distributing(root);

  EXPECT_NE(run.screen.find("Keyword ?[2JEvil??1m not found!\r\n"), std::string::npos)
      << run.screen;
  for (char c : run.screen) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\r' || byte == '\n' ||
                (byte >= 32 && byte != 127 && (byte < 128 || byte >= 160)))
        << static_cast<int>(byte);
  }
}

// The same bag text again (sent twice by the network): not filed again, and said so.
TEST(DistributeTest, BagTextFiledBeforeIsNotFiledAgain) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  const std::string bag = Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}));
  PutZip(root, "MAIL1.ZIP", {{"BAG1.TXT", bag}});
  Distributing(root);
  PutZip(root, "MAIL2.ZIP", {{"AGAIN.TXT", bag}});

  const Outcome again = Distributing(root);

  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN"), (Files{{"1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}));
  EXPECT_NE(again.screen.find("Total Messages:  0 \r\n"
                              "Filed before, not filed again: 1 bag text, see "
                              "BADMAIL\\TAMSEL.LOG\r\n"),
            std::string::npos)
      << again.screen;
  EXPECT_EQ(again.status, platform::kExitDone);
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
  EXPECT_NE(
      ReadFile(root + "/BADMAIL/TAMSEL.LOG").find("  AGAIN.TXT  skipped: filed by an earlier run"),
      std::string::npos);
}

// A file of the base that some program swapped for a FIFO (nobody writes it: a run that
// opened it blocking would wait for ever, holding the lock) ends the run naming it, and the
// mail waits.
TEST(DistributeTest, ABaseFileThatIsAFifoEndsTheRunNamingIt) {
  for (const char* name : {"TAMSEL.LDG", "VEXODIR.BBS"}) {
    SCOPED_TRACE(name);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    PutZip(root, "MAIL1.ZIP",
           {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}))}});
    fs::remove(root + "/" + name);
    ASSERT_EQ(mkfifo((root + "/" + name).c_str(), 0600), 0);

    const Outcome run = Distributing(root);

    EXPECT_NE(run.error_status, 0) << run.screen;
    EXPECT_NE(run.screen.find("The error came from " + root + "\\" + name), std::string::npos)
        << run.screen;
    EXPECT_EQ(FilesUnder(root + "/INBOUND").count("MAIL1.ZIP"), 1u);
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE/GEN").empty());
  }
}

// A bag whose good members were filed while another could not be unpacked is kept, the
// log naming what was filed from it (not a member that is no bag text, kept on its own);
// put back into INBOUND, its good members stay filed once.
TEST(DistributeTest, PartlyFiledBagIsKeptWithWhatWasFiledFromIt) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  PutZip(root, "MIXED.ZIP",
         {{"GOOD.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}))},
          {"NOTE.TXT", "no bag text"},
          {"../BAD.TXT", "refused"}});

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.status, kExitKeptMail);
  const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
  EXPECT_NE(log.find("  MIXED.ZIP  kept: refused: ../BAD.TXT: name climbs out of the folder;"
                     " filed from it: GOOD.TXT\r\n"),
            std::string::npos)
      << log;

  fs::rename(root + "/BADMAIL/MIXED.ZIP", root + "/INBOUND/MIXED.ZIP");
  Distributing(root);
  EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN").size(), 1u);
}

// A reply packet the packer made, put into INBOUND by mistake, stays there whole and is
// named as the board's; an archive that only looks like one in part is no reply packet,
// and a bag whose member bears a board's REP name is filed as the mail bag it is.
TEST(DistributeTest, ReplyPacketInInboundIsLeftWholeAndNamedForItsBoard) {
  msgbase::QwkMessage reply;
  reply.header.number = 1;
  reply.from = "ANNA";
  reply.to = "All";
  reply.subject = "Hi";
  reply.lines = {"hello"};
  const std::string rep_head = "BLUEBBS" + std::string(msgbase::kQwkBlock - 7, ' ');
  const std::string rep = rep_head + msgbase::WriteQwkMessage(reply);
  const std::string bag_lines = Crlf(Join({{"BLUEBBS mail", "", "", "", "", ""},
                                           {"   Area: General", "---"},
                                           Message(" Msg No: 1 . a")}));
  const struct {
    const char* name;
    std::vector<tools::ZipMember> members;
    bool left;          // stays in INBOUND, named
    std::size_t filed;  // messages filed into GEN
  } rows[] = {
      {"a REP of a board the map knows", {{"bluebbs.msg", rep}, {"TODOOR.EXT", "x"}}, true, 0},
      {"a member holding bag text lines", {{"BLUEBBS.MSG", bag_lines}}, false, 1},
      {"a first block of another board", {{"BLUEBBS.MSG", "REDBBS" + rep.substr(6)}}, false, 0},
      {"a board the map does not know", {{"GREENBBS.MSG", "GREENBBS " + rep.substr(9)}}, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    WriteFile(root + "/QWKMAP.BBS", Crlf({msgbase::QwkBoardLine({"BLUEBBS", "ANNA"})}));
    PutZip(root, "BLUEBBS.REP", row.members);
    const std::string bytes = ReadFile(root + "/INBOUND/BLUEBBS.REP");

    const Outcome run = Distributing(root);

    EXPECT_EQ(run.ending, Ending::kKeyWait) << run.screen;
    EXPECT_EQ(FilesUnder(root + "/MESSAGE/GEN").size(), row.filed);
    const std::string why = "left alone: a reply packet for BLUEBBS; it belongs in OUTBOUND";
    const std::string log = ReadFile(root + "/BADMAIL/TAMSEL.LOG");
    if (row.left) {
      EXPECT_EQ(run.status, platform::kExitDone);
      EXPECT_EQ(FilesUnder(root + "/INBOUND"), (Files{{"BLUEBBS.REP", bytes}}));
      EXPECT_TRUE(KeptFiles(root).empty());
      EXPECT_TRUE(run.screen.ends_with("Total Messages:  0 \r\nLeft in INBOUND: BLUEBBS.REP: " +
                                       why + "\r\nPress any key to continue\r\n"))
          << run.screen;
      EXPECT_NE(log.find("  BLUEBBS.REP  left in INBOUND: " + why + "\r\n"), std::string::npos)
          << log;
    } else {
      EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
      EXPECT_EQ(run.screen.find("reply packet"), std::string::npos) << run.screen;
    }
  }
}

TEST(DistributeTest, BusyBaseIsLeftAloneWithStatus75) {
  const support::TestFolder folder;
  const std::string root = MakeBase(folder, {"GEN General"});
  PutZip(root, "MAIL1.ZIP",
         {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a")}))}});
  const Files inbound = FilesUnder(root + "/INBOUND");
  msgbase::BaseLock other;
  ASSERT_TRUE(other.TryTake(root));
  // The run below is this process too: it takes the lock through a descriptor of its own,
  // which finds it held.

  const Outcome run = Distributing(root);

  EXPECT_EQ(run.ending, Ending::kBusy);
  EXPECT_EQ(run.status, platform::kExitBaseBusy);
  EXPECT_EQ(run.screen,
            "Message Tamsel V1.21\r\n"
            "The message base is in use by another program: the mail stays in INBOUND\r\n");
  EXPECT_EQ(FilesUnder(root + "/INBOUND"), inbound);
  EXPECT_TRUE(FilesUnder(root + "/MESSAGE").empty());
}

// One long line gives a bag text the filing reads from memory; five, one too large for
// that, read from its file again.
TEST(DistributeTest, LongLineIsCutIntoLinesOfTheLimit) {
  for (const int count : {1, 5}) {
    SCOPED_TRACE(std::to_string(count) + " long lines");
    const support::TestFolder folder;
    const std::string root = MakeBase(folder, {"GEN General"});
    // Text that packs no tighter than mail does, or the archiver would take it for a bomb.
    Lines lines;
    Lines filed;
    unsigned x = 1;
    for (int k = 0; k < count; ++k) {
      std::string line;
      for (unsigned c = 0; c < 65536 + 10; ++c) {
        x = x * 1103515245 + 12345;
        line += static_cast<char>('a' + (x >> 16) % 26);
      }
      filed.push_back(line.substr(0, 65536));
      filed.push_back(line.substr(65536));
      lines.push_back(std::move(line));
    }
    PutZip(
        root, "MAIL1.ZIP",
        {{"BAG1.TXT", Bag(Join({{"   Area: General", "---"}, Message(" Msg No: 1 . a", lines)}))}});

    const Outcome run = Distributing(root);

    EXPECT_EQ(ReadFile(root + "/MESSAGE/GEN/1.MSG"), Filed(" Msg No: 1 . a(Mailed)", filed));
    EXPECT_NE(run.screen.find("Lines cut at 65536 characters: " + std::to_string(count) +
                              ", see BADMAIL\\TAMSEL.LOG\r\n"),
              std::string::npos)
        << run.screen;
  }
}

// The distributor's table holds 201 areas: the 201st line of the directory is an area, a
// 202nd is not read, so its keyword names no area.
TEST(DistributeTest, AreaDirectoryIsReadUpTo201Lines) {
  for (const int lines : {201, 202}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    const support::TestFolder folder;
    Lines directory;
    for (int k = 1; k <= lines; ++k) {
      directory.push_back(platform::Concat("A", std::to_string(k), " Area ", std::to_string(k)));
    }
    const std::string root = MakeBase(folder, directory);
    PutZip(root, "MAIL1.ZIP",
           {{"BAG1.TXT", Bag(Join({{"   Area: Area 201", "---"},
                                   Message(" Msg No: 1 . a"),
                                   {"   Area: Area 202", "---"},
                                   Message(" Msg No: 2 . b")}))}});

    const Outcome run = Distributing(root);

    EXPECT_EQ(FilesUnder(root + "/MESSAGE"),
              (Files{{"A201/1.MSG", Filed(" Msg No: 1 . a(Mailed)")}}));
    EXPECT_NE(run.screen.find("Keyword Area 202 not found!"), std::string::npos) << run.screen;
  }
}

}  // namespace
}  // namespace distributor
