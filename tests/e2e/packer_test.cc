// The packer end to end: mail written at the keyboard leaves in a bag that the distributor
// of another base files as the same messages, and no fault makes a message leave twice or
// never.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "msgbase/qwk_format.h"
#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"
#include "tests/support/mail.h"
#include "tests/support/waiting_rep.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using support::Crlf;
using support::kEndText;
constexpr char kPackQuestion[] = "Do you wish to pack your mails?";
constexpr char kDeliver[] = "Do you wish to deliver this message <Y/n>";
constexpr char kStrace[] = "/usr/bin/strace";

// A message as it lies in the base: from the network ("(Mailed)") or written here.
Lines Message(int n, const std::string& subject, bool mailed, const Lines& body = {"Hello"}) {
  return support::StoredMessage(n, subject, mailed, body);
}

void InstallMolska(const TestBase& base) {
  fs::remove(fs::path(base.root()) / "MOLSKA");
  fs::create_symlink(fs::path(ROVIK_BIN_DIR) / "molska", fs::path(base.root()) / "MOLSKA");
}

// The bags in OUTBOUND by name; every other file there too, so a scratch file shows.
std::vector<std::string> OutboundFiles(const TestBase& base) {
  return support::NamesIn(base.root() + "/OUTBOUND");
}

struct Ran {
  int status = -1;  // exit status, 128 + signal when killed
  std::string output;
};

// Runs a shell command line and gives its status and output.
Ran Shell(const std::string& command) {
  Ran run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// molska on the base, from a script: no terminal, the root as current folder; `tracer`
// goes in front of it (strace with its fault injection).
Ran Molska(const TestBase& base, const std::string& tracer = "") {
  // The leak checker of a sanitizer build cannot work under a tracer.
  const std::string sanitizer = tracer.empty() ? "" : " ASAN_OPTIONS=detect_leaks=0";
  return Shell("cd " + base.root() + " && env -i VEXOPATH=" + base.root() + " PATH=/usr/bin:/bin" +
               sanitizer + " " + tracer + " " + ROVIK_BIN_DIR + "/molska");
}

// The distributor on the base in a terminal, with its closing key pressed.
void Distribute(const TestBase& base) {
  Terminal tamsel({std::string(ROVIK_BIN_DIR) + "/tamsel"}, base.Env(), base.root());
  ASSERT_TRUE(tamsel.WaitFor("Press any key to continue")) << tamsel.ScreenText();
  tamsel.Send(" ");
  ASSERT_EQ(tamsel.WaitExit(), 0) << tamsel.ScreenText();
}

// Puts every bag of `from` into the inbound folder of `to`, dated a minute back as mail a
// transport delivered a while ago (a file modified within seconds waits for a later run).
void CarryBags(const TestBase& from, TestBase& to) {
  for (const std::string& name : OutboundFiles(from)) {
    to.WriteFile("INBOUND/" + name, from.ReadFile("OUTBOUND/" + name));
    std::filesystem::last_write_time(
        to.root() + "/INBOUND/" + name,
        std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  }
}

void EnterMessage(Terminal& reader, const std::string& subject) {
  reader.Send("e\r");
  ASSERT_TRUE(reader.WaitForCursor(4, 10)) << reader.ScreenText();
  reader.Send("All\r");
  ASSERT_TRUE(reader.WaitFor("Subject: ", 5) && reader.WaitForCursor(5, 10)) << reader.ScreenText();
  reader.Send(subject + "\r");
  ASSERT_TRUE(reader.WaitFor(kDeliver, 6)) << reader.ScreenText();
  reader.Send("\r");
  ASSERT_TRUE(WaitForCommandLine(reader));
}

TEST(PackerTest, MailWrittenAtTheKeyboardIsFiledByAnotherBaseAsTheSameMessages) {
  TestBase a({{"GEN", "General", 0}, {"ROVIK", "Rovik Users", 0}});
  a.WriteMessage("GEN", 1, Message(1, "From the network", true));
  a.WriteFile("LASTMARK.BBS", " 1 \r\n 0 \r\n");
  a.WriteFile("EDIT", "Written here.\r\n");
  InstallMolska(a);

  auto reader = a.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + a.root() + "/EDIT"});
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?", 8)) << reader->ScreenText();
  reader->Send("y");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EnterMessage(*reader, "A new thread");
  reader->Send("+\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EnterMessage(*reader, "Hello users");
  reader->Send("q\r");
  ASSERT_TRUE(reader->WaitFor(kPackQuestion, 4)) << reader->ScreenText();
  reader->Send("y");
  ASSERT_EQ(reader->WaitExit(), 0) << reader->ScreenText();

  // The packer's report is what the reader leaves on the terminal.
  const std::vector<std::string> bags = OutboundFiles(a);
  ASSERT_EQ(bags.size(), 1u);
  EXPECT_EQ(reader->Row(1), Padded("Mail packer Molska V1.00")) << reader->ScreenText();
  EXPECT_EQ(reader->Row(2), Padded("Packing General: 2"));
  EXPECT_EQ(reader->Row(3), Padded("Packing Rovik Users: 1"));
  EXPECT_EQ(reader->Row(4), Padded("Mail bag OUTBOUND\\" + bags[0] + ": 3 messages in 2 areas"));
  for (const char* path : {"MESSAGE/GEN/2.MSG", "MESSAGE/GEN/3.MSG", "MESSAGE/ROVIK/1.MSG"}) {
    EXPECT_NE(a.ReadFile(path).find("(Mailed)\r\n   From: Test User\r\n"), std::string::npos)
        << path << ":\n"
        << a.ReadFile(path);
  }

  // Base B names the areas alike, keeps them in other folders and has mail already.
  TestBase b({{"MAIN", "General", 2}, {"RU", "Rovik Users", 1}});
  CarryBags(a, b);
  Distribute(b);
  EXPECT_EQ(b.ReadFile("MESSAGE/MAIN/3.MSG"), a.ReadFile("MESSAGE/GEN/2.MSG"));
  EXPECT_EQ(b.ReadFile("MESSAGE/MAIN/4.MSG"), a.ReadFile("MESSAGE/GEN/3.MSG"));
  EXPECT_EQ(b.ReadFile("MESSAGE/RU/2.MSG"), a.ReadFile("MESSAGE/ROVIK/1.MSG"));
  EXPECT_FALSE(b.Exists("MESSAGE/MAIN/5.MSG"));
  EXPECT_FALSE(b.Exists("MESSAGE/RU/3.MSG"));

  const Ran again = Molska(a);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("No new mail to pack"), std::string::npos) << again.output;
  EXPECT_EQ(OutboundFiles(a), bags);
}

TEST(PackerTest, GrammarLinesInABodyArriveAsTextWithOneMoreBlank) {
  const Lines body = {"   Area: General",      "",       " Msg No: 9 . 01-01-26 00:00", kEndText,
                      kEndText + " (as text)", "the end"};
  TestBase a({{"GEN", "General", 0}});
  a.WriteMessage("GEN", 1, Message(1, "Grammar", false, body));
  a.WriteMessage("GEN", 2, Message(2, "Plain", false));
  ASSERT_EQ(Molska(a).status, 0);

  TestBase b({{"GEN", "General", 0}});
  CarryBags(a, b);
  Distribute(b);
  Lines stuffed = body;
  for (int k : {0, 2, 3, 4}) stuffed[k] = " " + stuffed[k];
  Lines expected = Message(1, "Grammar", false, stuffed);
  expected[1] += "(Mailed)";
  EXPECT_EQ(b.ReadFile("MESSAGE/GEN/1.MSG"), Crlf(expected));
  EXPECT_EQ(b.ReadFile("MESSAGE/GEN/2.MSG"), a.ReadFile("MESSAGE/GEN/2.MSG"));
  EXPECT_FALSE(b.Exists("MESSAGE/GEN/3.MSG"));
}

TEST(PackerTest, BusyBaseIsLeftAloneWithStatus75) {
  TestBase base({{"GEN", "General", 0}});
  base.WriteMessage("GEN", 1, Message(1, "Waiting", false));
  const int fd = open((base.root() + "/BASE.LCK").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const Ran busy = Molska(base);
  EXPECT_EQ(busy.status, 75) << busy.output;
  EXPECT_NE(busy.output.find("The message base is busy"), std::string::npos) << busy.output;
  EXPECT_TRUE(OutboundFiles(base).empty());
  close(fd);
  EXPECT_EQ(Molska(base).status, 0);
  EXPECT_EQ(OutboundFiles(base).size(), 1u);
}

TEST(PackerTest, LockHandedDownByTheParentIsUsed) {
  TestBase base({{"GEN", "General", 0}});
  base.WriteMessage("GEN", 1, Message(1, "Waiting", false));
  // The shell holds the lock on descriptors 8 (the root folder) and 9 (BASE.LCK) and hands
  // it down, as the reader does.
  const Ran run = Shell("cd " + base.root() +
                        " && exec 8<. 9<>BASE.LCK && flock -x 8 && flock -x 9 && env -i VEXOPATH=" +
                        base.root() + " VEXOLOCK_FD=8,9 " + ROVIK_BIN_DIR + "/molska");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(OutboundFiles(base).size(), 1u) << run.output;
}

// The fault tests' base: two areas, three messages to send and one from the network.
void MakeFaultBase(TestBase& base) {
  base.WriteMessage("GEN", 1, Message(1, "Inbound one", true));
  base.WriteMessage("GEN", 2, Message(2, "Outgoing one", false));
  base.WriteMessage("GEN", 3, Message(3, "Outgoing two", false, {"   Area: General", kEndText}));
  base.WriteMessage("LOCAL", 1, Message(1, "Outgoing three", false));
}

// After a faulted run and a clean one: each outgoing message in exactly one complete bag and
// marked, nothing else changed, no scratch file anywhere.
void ExpectSentExactlyOnce(const TestBase& base) {
  const struct {
    const char* path;
    int n;
    const char* subject;
    Lines body;
  } outgoing[] = {{"MESSAGE/GEN/2.MSG", 2, "Outgoing one", {"Hello"}},
                  {"MESSAGE/GEN/3.MSG", 3, "Outgoing two", {"   Area: General", kEndText}},
                  {"MESSAGE/LOCAL/1.MSG", 1, "Outgoing three", {"Hello"}}};
  std::string all_bags;
  for (const std::string& name : OutboundFiles(base)) {
    ASSERT_TRUE(name.size() == 12 && name.ends_with(".ZIP")) << "not a bag: " << name;
    const Ran bag = Shell("unzip -p " + base.root() + "/OUTBOUND/" + name);
    ASSERT_EQ(bag.status, 0) << name << " is not a whole ZIP archive:\n" << bag.output;
    all_bags += bag.output;
  }
  for (const auto& message : outgoing) {
    SCOPED_TRACE(message.path);
    Lines marked = Message(message.n, message.subject, false, message.body);
    marked[1] += "(Mailed)";
    EXPECT_EQ(base.ReadFile(message.path), Crlf(marked));
    size_t found = 0;
    for (size_t at = 0;
         (at = all_bags.find(std::string("Subject: ") + message.subject, at)) != std::string::npos;
         ++at) {
      ++found;
    }
    EXPECT_EQ(found, 1u) << "times in the bags";
  }
  EXPECT_EQ(base.ReadFile("MESSAGE/GEN/1.MSG"), Crlf(Message(1, "Inbound one", true)));
  for (const char* scratch : {"MOLSKA.$$$", "MOLSKA$.TXT", "MOLSKA$"}) {
    EXPECT_FALSE(base.Exists(scratch)) << scratch;
  }
}

Ran Traced(const TestBase& base, const std::string& strace_options) {
  return Molska(base, std::string(kStrace) + " -f -qq " + strace_options);
}

// Runs with the faults given, one run each, then a clean run, then the check.
void FaultThenRerun(const std::vector<std::string>& injections) {
  std::string trace;
  for (const std::string& injection : injections) trace += injection + " ";
  SCOPED_TRACE(trace);
  TestBase base({{"GEN", "General", 0}, {"LOCAL", "Local Talk", 0}});
  MakeFaultBase(base);
  std::string outputs;
  for (const std::string& injection : injections) {
    const std::string trace = base.root() + "/../trace";
    const Ran faulted = Traced(base, "-o " + trace + " -e " + injection);
    // The fault came: the call failed or the packer was killed, and the run says so.
    const Ran fired = Shell("grep -c -e '(INJECTED)' -e '+++ killed by SIGKILL +++' " + trace);
    EXPECT_NE(std::atoi(fired.output.c_str()), 0) << injection << " never came";
    if (injection.find("KILL") != std::string::npos) {
      EXPECT_EQ(faulted.status, 128 + 9) << injection;
    }
    // A failed write ends the run with one line naming it (one to the console goes unseen).
    if (injection.find("ENOSPC") != std::string::npos && faulted.status != 0) {
      EXPECT_EQ(faulted.status, 1);
      EXPECT_NE(faulted.output.find("Packing failed: error 61 (Disk full) while "),
                std::string::npos)
          << faulted.output;
    }
    outputs += faulted.output;
  }
  const Ran rerun = Molska(base);
  ASSERT_EQ(rerun.status, 0) << "faulted runs:\n" << outputs << "rerun:\n" << rerun.output;
  ExpectSentExactlyOnce(base);
}

// How many calls of the system call a clean run makes (after a run with the fault given).
int CallsInACleanRun(const std::string& syscall, const std::string& before = "") {
  TestBase base({{"GEN", "General", 0}, {"LOCAL", "Local Talk", 0}});
  MakeFaultBase(base);
  if (!before.empty()) Traced(base, "-o /dev/null -e " + before);
  const std::string log = base.root() + "/../trace";
  EXPECT_EQ(Traced(base, "-o " + log + " -e trace=" + syscall).status, 0);
  const Ran lines = Shell("grep -c '^[0-9]* *" + syscall + "(' " + log);
  return std::atoi(lines.output.c_str());
}

TEST(PackerTest, KillAtAnyStepLeavesEachMessageInExactlyOneBag) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  const char* points[] = {
      "inject=fsync:signal=KILL:when=1",      // the bag written, not yet synced
      "inject=fdatasync:signal=KILL:when=1",  // the record sealed, not yet synced
      "inject=renameat2:signal=KILL:when=1",  // just before the bag gets its name
      "inject=fsync:signal=KILL:when=3",      // the bag has its name, its folder not synced
      "inject=mkdirat:signal=KILL:when=1",    // before the folder of marked copies is made
      "inject=syncfs:signal=KILL:when=1",     // the marked copies written, not yet synced
      "inject=rename:signal=KILL:when=1",     // the copies synced, before the first is renamed
      "inject=rename:signal=KILL:when=2",     // one message marked
      "inject=rename:signal=KILL:when=3",     // two marked, the last one's copy waiting
      "inject=syncfs:signal=KILL:when=2",     // all renamed, the names not yet synced
      "inject=unlinkat:signal=KILL:when=3",   // the bag in place (two listings came first)
      "inject=unlinkat:signal=KILL:when=4",   // all marked and synced, before the folder goes
      "inject=unlinkat:signal=KILL:when=5",   // the folder gone, before the record goes
  };
  for (const char* point : points) FaultThenRerun({point});
  // And at every write: the bag text, the bag, the record, the marked copies.
  const int writes = CallsInACleanRun("write");
  ASSERT_GT(writes, 5);
  for (int n = 1; n <= writes; ++n) {
    FaultThenRerun({"inject=write:signal=KILL:when=" + std::to_string(n)});
  }
}

TEST(PackerTest, FailedWriteAtAnyStepLeavesEachMessageInExactlyOneBag) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  const int writes = CallsInACleanRun("write");
  ASSERT_GT(writes, 5);
  for (int n = 1; n <= writes; ++n) {
    FaultThenRerun({"inject=write:error=ENOSPC:when=" + std::to_string(n)});
  }
}

TEST(PackerTest, FaultWhileFinishingARunCutShortIsFinishedByTheNextRun) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  const std::string cut = "inject=rename:signal=KILL:when=2";  // one message marked
  const int writes = CallsInACleanRun("write", cut);
  ASSERT_GT(writes, 1);
  for (int n = 1; n <= writes; ++n) {
    FaultThenRerun({cut, "inject=write:error=ENOSPC:when=" + std::to_string(n)});
    FaultThenRerun({cut, "inject=write:signal=KILL:when=" + std::to_string(n)});
  }
}

// A message that cannot be opened or read while it is marked fails the run: it exits 1 with
// the commit record kept, and the next run finishes the marking. No run calls a message
// "changed" that did not change. A run packs its marked copies from what it read, so the
// marking reads the messages when it finishes a run killed after its bag got its name:
// there each open of a message in the folder (they are opened through it) and each read of
// one of them is made to fail, marking and packing alike, and each fault must be seen to
// strike.
TEST(PackerTest, AMessageThatCannotBeReadWhileMarkingFailsTheRunAndTheNextMarksIt) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  int in_marking = 0;
  for (const char* call : {"openat", "read"}) {
    for (const char* error : {"EIO", "ENOSPC"}) {
      for (int when = 1;; ++when) {
        const std::string injection =
            std::string("inject=") + call + ":error=" + error + ":when=" + std::to_string(when);
        SCOPED_TRACE(injection);
        TestBase base({{"GEN", "General", 0}, {"LOCAL", "Local Talk", 0}});
        MakeFaultBase(base);
        // The bag has its name, no message is marked yet.
        ASSERT_EQ(Traced(base, "-o /dev/null -e inject=rename:signal=KILL:when=1").status, 128 + 9);
        const std::string folder = base.root() + "/MESSAGE/GEN";
        const std::string log = base.root() + "/../trace";
        const Ran faulted = Traced(base, "-o " + log + " -P " + folder + " -P " + folder +
                                             "/2.MSG -e trace=" + call + " -e " + injection);
        if (Shell("grep -c INJECTED " + log).output != "1\n") {
          ASSERT_GT(when, 1) << "no " << call << " of a message to fail";
          break;  // past the last call
        }
        EXPECT_EQ(faulted.output.find("changed before it was marked"), std::string::npos)
            << faulted.output;
        // A bag went out with a message that is not marked: the marking failed.
        bool unmarked = false;
        for (const auto& [path, subject] :
             {std::pair<const char*, const char*>{"2.MSG", "Outgoing one"},
              {"3.MSG", "Outgoing two"}}) {
          const bool packed = Shell("unzip -p '" + base.root() +
                                    "/OUTBOUND/*.ZIP' | grep -c 'Subject: " + subject + "'")
                                  .output == "1\n";
          unmarked =
              unmarked ||
              (packed && base.ReadFile("MESSAGE/GEN/" + std::string(path)).find("(Mailed)") ==
                             std::string::npos);
        }
        if (unmarked) {
          ++in_marking;
          EXPECT_EQ(faulted.status, 1) << faulted.output;
          EXPECT_NE(faulted.output.find("the next run marks its mail"), std::string::npos)
              << faulted.output;
          EXPECT_TRUE(base.Exists("MOLSKA.$$$"));
        }
        const Ran rerun = Molska(base);
        ASSERT_EQ(rerun.status, 0) << faulted.output << "rerun:\n" << rerun.output;
        EXPECT_EQ(rerun.output.find("changed before it was marked"), std::string::npos)
            << rerun.output;
        ExpectSentExactlyOnce(base);
      }
    }
  }
  EXPECT_GE(in_marking, 4);  // the open and a read, of each error, while marking
  RecordProperty("faults_while_marking", in_marking);
}

// Message n of a board's area, and the area's side file of one line for it holding `fields`.
void WriteBoardMessage(TestBase& base, const std::string& folder, int n, const Lines& lines,
                       const std::string& fields) {
  base.WriteMessage(folder, n, lines);
  base.WriteFile(
      "MESSAGE/" + folder + ".QWK",
      msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]) + " " + fields + "\r\n");
}

// The REP fault tests' base: a board's area with two messages to send and one from the
// network, a REP of the board still waiting in OUTBOUND with one older reply, and one
// message of a local area for the bag.
constexpr char kLongSubject[] = "Board two, whose subject runs past its field";

void MakeRepFaultBase(TestBase& base) {
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 3 BLUEB003\r\n");
  base.WriteMessage("BLUEB003", 1, Message(1, "Board inbound", true));
  WriteBoardMessage(base, "BLUEB003", 2, Message(2, "Board one", false), "P 1041");
  // Its subject runs past its field: the REP gets HEADERS.DAT, the waiting message too.
  base.WriteMessage("BLUEB003", 3, Message(3, kLongSubject, false, {"Two lines", "of text"}));
  // A conference command, which goes as a message to the control name.
  base.WriteFile("QWKCMD/BLUEBBS.PKT",
                 "CONTROLNAME = QMAIL\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n");
  base.WriteFile("QWKCMD/BLUEBBS.CMD", "DROP 3\r\n");
  base.WriteMessage("GEN", 1, Message(1, "Bag one", false));
  const fs::path msg = fs::path(base.root()).parent_path() / "BLUEBBS.MSG";
  base.WriteFile("../BLUEBBS.MSG", support::WaitingBlueRepMsg("All", "Old reply", "Sent earlier"));
  fs::create_directories(fs::path(base.root()) / "OUTBOUND");
  Shell("zip -jq " + base.root() + "/OUTBOUND/BLUEBBS.REP " + msg.string());
}

// The messages of OUTBOUND\BLUEBBS.REP, read with the layout's reader.
std::vector<msgbase::QwkMessage> RepMessages(const TestBase& base) {
  std::vector<msgbase::QwkMessage> messages;
  const fs::path unpacked = fs::path(base.root()).parent_path() / "rep";
  fs::remove_all(unpacked);
  fs::create_directories(unpacked);
  const Ran unzip =
      Shell("cd " + unpacked.string() + " && unzip -q " + base.root() + "/OUTBOUND/BLUEBBS.REP");
  EXPECT_EQ(unzip.status, 0) << "BLUEBBS.REP is no whole ZIP archive:\n" << unzip.output;
  msgbase::QwkMessageReader reader;
  if (!fs::exists(unpacked / "BLUEBBS.MSG") || !reader.Open((unpacked / "BLUEBBS.MSG").string())) {
    ADD_FAILURE() << "no BLUEBBS.MSG in BLUEBBS.REP";
    return messages;
  }
  msgbase::QwkMessage message;
  std::string why;
  while (reader.Next(message, why) == msgbase::QwkMessageReader::Step::kMessage) {
    messages.push_back(message);
  }
  EXPECT_EQ(why, "");
  return messages;
}

// The subjects of the messages of OUTBOUND\BLUEBBS.REP, each checked to be of conference 3
// and from the board's spelling of the user.
std::multiset<std::string> RepSubjects(const TestBase& base) {
  std::multiset<std::string> subjects;
  for (const msgbase::QwkMessage& message : RepMessages(base)) {
    EXPECT_EQ(message.header.number, 3) << message.subject;
    EXPECT_EQ(message.from, "ANNA AMALIA") << message.subject;
    subjects.insert(message.subject);
  }
  return subjects;
}

// After faulted runs and a clean one: the waiting reply and each new board message once in
// the REP, the local one once in a bag and none of the board's there, all marked, no
// scratch file anywhere.
void ExpectRepSentExactlyOnce(const TestBase& base) {
  EXPECT_EQ(RepSubjects(base),
            (std::multiset<std::string>{"Board one", kLongSubject, "Old reply", "DROP"}));
  const std::string headers =
      Shell("unzip -p " + base.root() + "/OUTBOUND/BLUEBBS.REP HEADERS.DAT").output;
  EXPECT_EQ(std::count(headers.begin(), headers.end(), '['), 4) << headers;
  EXPECT_EQ(base.ReadFile("QWKCMD/BLUEBBS.CMD"), "DROPPED 3\r\n");
  std::string all_bags;
  for (const std::string& name : OutboundFiles(base)) {
    if (name == "BLUEBBS.REP") continue;
    ASSERT_TRUE(name.size() == 12 && name.ends_with(".ZIP")) << "not a bag: " << name;
    all_bags += Shell("unzip -p " + base.root() + "/OUTBOUND/" + name).output;
  }
  EXPECT_EQ(all_bags.find("Board"), std::string::npos) << all_bags;
  const size_t bag_one = all_bags.find("Subject: Bag one");
  EXPECT_NE(bag_one, std::string::npos);
  EXPECT_EQ(all_bags.find("Subject: Bag one", bag_one + 1), std::string::npos) << "twice";
  for (const char* path :
       {"MESSAGE/BLUEB003/2.MSG", "MESSAGE/BLUEB003/3.MSG", "MESSAGE/GEN/1.MSG"}) {
    EXPECT_NE(base.ReadFile(path).find("(Mailed)\r\n"), std::string::npos) << path;
  }
  // Marked, the private one keeps its side entry under the key of its new number line.
  msgbase::QwkSideEntry side;
  EXPECT_TRUE(msgbase::FindQwkSide(
                  base.root(), "BLUEB003",
                  msgbase::QwkSideKeyOfFile(base.root() + "\\MESSAGE\\BLUEB003\\2.MSG"), side) &&
              side.is_private && side.reply_to == 1041)
      << base.ReadFile("MESSAGE/BLUEB003.QWK");
  for (const auto& entry : fs::directory_iterator(base.root())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("MOLSKA$")) << entry.path();
    EXPECT_NE(entry.path().filename(), "MOLSKA.$$$");
  }
}

// Runs molska under strace with the fault, expecting it to hit the run (killed, or ended
// with its failure line), then a clean run, then the check.
void RepFaultThenRerun(const std::vector<std::string>& injections, bool kill) {
  std::string trace;
  for (const std::string& injection : injections) trace += injection + " ";
  SCOPED_TRACE(trace);
  TestBase base({{"GEN", "General", 0}, {"BLUEB003", "Blue Main Board", 0}});
  MakeRepFaultBase(base);
  std::string outputs;
  for (const std::string& injection : injections) {
    const Ran faulted = Traced(base, "-o /dev/null -e " + injection);
    outputs += faulted.output;
    if (kill) {
      EXPECT_EQ(faulted.status, 128 + SIGKILL) << faulted.output;
    } else if (faulted.status != 0) {  // a failed write to the console goes unseen
      EXPECT_EQ(faulted.status, 1) << faulted.output;
      EXPECT_NE(faulted.output.find("Packing failed: error 61 (Disk full) while "),
                std::string::npos)
          << faulted.output;
    }
  }
  const Ran rerun = Molska(base);
  ASSERT_EQ(rerun.status, 0) << "faulted runs:\n" << outputs << "rerun:\n" << rerun.output;
  ExpectRepSentExactlyOnce(base);
}

int RepCallsInACleanRun(const std::string& syscall) {
  TestBase base({{"GEN", "General", 0}, {"BLUEB003", "Blue Main Board", 0}});
  MakeRepFaultBase(base);
  const std::string log = base.root() + "/../trace";
  const Ran run = Traced(base, "-o " + log + " -e trace=" + syscall);
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectRepSentExactlyOnce(base);
  return std::atoi(Shell("grep -c '^[0-9]* *" + syscall + "(' " + log).output.c_str());
}

TEST(PackerTest, KillOrFullDiskAtAnyStepOfARepRunSendsEachMessageExactlyOnce) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  // Every call that writes, syncs or names: the REP's and the bag's texts and archives, the
  // record, the renames (the bag's, the REP's over the waiting one), the marking.
  for (const char* syscall :
       {"write", "fsync", "fdatasync", "rename", "renameat2", "unlinkat", "syncfs"}) {
    const int calls = RepCallsInACleanRun(syscall);
    if (std::string(syscall) == "write") {
      ASSERT_GT(calls, 5);
    }
    for (int n = 1; n <= calls; ++n) {
      RepFaultThenRerun(
          {"inject=" + std::string(syscall) + ":signal=KILL:when=" + std::to_string(n)}, true);
    }
  }
  const int writes = RepCallsInACleanRun("write");
  for (int n = 1; n <= writes; ++n) {
    RepFaultThenRerun({"inject=write:error=ENOSPC:when=" + std::to_string(n)}, false);
  }
  // Killed after the bag got its name, before the REP got its: the next run names the REP
  // and marks; killed there too, the run after it does.
  const std::string cut = "inject=rename:signal=KILL:when=1";
  for (const char* again :
       {"inject=rename:signal=KILL:when=1", "inject=rename:signal=KILL:when=2",
        "inject=fsync:signal=KILL:when=1", "inject=syncfs:signal=KILL:when=1"}) {
    RepFaultThenRerun({cut, again}, true);
  }
}

TEST(PackerTest, UnreadableWaitingRepKeepsItsBoardsMailForLater) {
  TestBase base({{"GEN", "General", 0}, {"BLUEB003", "Blue Main Board", 0}});
  MakeRepFaultBase(base);
  base.WriteFile("OUTBOUND/BLUEBBS.REP", "no archive");
  const Ran run = Molska(base);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("OUTBOUND\\BLUEBBS.REP cannot be read (it is no ZIP archive): the "
                            "new mail of BLUEBBS stays until it is uploaded or removed"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(base.ReadFile("OUTBOUND/BLUEBBS.REP"), "no archive");
  EXPECT_EQ(base.ReadFile("MESSAGE/BLUEB003/2.MSG").find("(Mailed)"), std::string::npos);
  EXPECT_NE(base.ReadFile("MESSAGE/GEN/1.MSG").find("(Mailed)"), std::string::npos);
  // Once the user removes it, the board's mail goes into a REP of its own.
  base.RemoveFile("OUTBOUND/BLUEBBS.REP");
  const Ran again = Molska(base);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Reply packet OUTBOUND\\BLUEBBS.REP: 2 new messages"),
            std::string::npos)
      << again.output;
}

TEST(PackerTest, RepHoldsTheBoardsBlocksWithConferenceNamesFlagAndNumberAnswered) {
  TestBase base({{"BLUEB003", "Blue Main Board", 0}});
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 300 BLUEB003\r\n");
  const Lines reply = {"",
                       " Msg No: 2 . 11-30-26 08:15",
                       "   From: Test User",
                       "     To: Bob",
                       "Subject: Re: a subject that runs past the field",
                       "",
                       "Line one",
                       "Line two"};
  // The side file: private, answering the board's message 1041.
  WriteBoardMessage(base, "BLUEB003", 1, reply, "P 1041");
  const Ran run = Molska(base);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Packing Blue Main Board: 1 for BLUEBBS"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Reply packet OUTBOUND\\BLUEBBS.REP: 1 new message"), std::string::npos)
      << run.output;
  const std::string msg =
      Shell("unzip -p " + base.root() + "/OUTBOUND/BLUEBBS.REP BLUEBBS.MSG").output;
  ASSERT_EQ(msg.size() % 128, 0u);
  ASSERT_GE(msg.size(), 3 * 128u);
  EXPECT_EQ(msg.substr(0, 128), "BLUEBBS" + std::string(121, ' '));
  const std::string header = msg.substr(128, 128);
  EXPECT_EQ(header.substr(0, 1), "+");               // private
  EXPECT_EQ(header.substr(1, 7), "300    ");         // the conference number
  EXPECT_EQ(header.substr(8, 13), "11-30-2608:15");  // date and time
  EXPECT_EQ(header.substr(21, 25), "Bob" + std::string(22, ' '));
  EXPECT_EQ(header.substr(46, 25), "ANNA AMALIA" + std::string(14, ' '));
  EXPECT_EQ(header.substr(71, 25), "Re: a subject that runs p");
  EXPECT_EQ(header.substr(108, 8), "1041    ");  // the number answered
  EXPECT_EQ(std::stol(header.substr(116, 6)) * 128, static_cast<long>(msg.size()) - 128);
  EXPECT_EQ(static_cast<unsigned char>(header[122]), 0xE1);
  EXPECT_EQ(header.substr(123, 2), std::string("\x2c\x01", 2));  // 300, low byte first
  const std::string text = msg.substr(256);
  EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1),
            "Subject: Re: a subject that runs past the field\xE3Line one\xE3Line two\xE3");
  EXPECT_NE(base.ReadFile("MESSAGE/BLUEB003/1.MSG").find(" 08:15(Mailed)\r\n"), std::string::npos);
}

TEST(PackerTest, PrivateReplyStaysPrivateThroughDeleteModifyAndCopy) {
  TestBase base({{"BLUEB002", "BLUEBBS Chat", 0}, {"BLUEB003", "BLUEBBS Other", 0}},
                {.user = "Anna Amalia"});
  base.WriteFile("QWKMAP.BBS",
                 "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n"
                 "CONF BLUEBBS 3 BLUEB003\r\n");
  base.WriteMessage("BLUEB002", 1, Message(1, "Hello", true));
  const Lines reply = {"",
                       " Msg No: 2 . 12-01-26 10:05",
                       "   From: Anna Amalia",
                       "     To: Bob",
                       "Subject: Re: Hello",
                       "",
                       "Only for you"};
  WriteBoardMessage(base, "BLUEB002", 2, reply, "P 4147");
  base.WriteFile("LASTMARK.BBS", " 1 \r\n 0 \r\n");
  {
    auto reader = base.StartReaderAtMenu();
    // D renumbers the reply to 1; M gives it another addressee and subject; C copies it
    // into the board's other conference.
    reader->Send("d\r");
    ASSERT_TRUE(reader->WaitFor("Are you sure you want to delete this message?"))
        << reader->ScreenText();
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor("Only for you")) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("m\r");
    ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
    reader->Send("Carl\r");
    ASSERT_TRUE(reader->WaitForCursor(5, 10)) << reader->ScreenText();
    reader->Send("New subject\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("c\r");
    ASSERT_TRUE(reader->WaitFor("Which area do you wish to copy message #1 to?"))
        << reader->ScreenText();
    reader->Send("2\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
  const Ran run = Molska(base);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<msgbase::QwkMessage> sent = RepMessages(base);
  ASSERT_EQ(sent.size(), 2u) << run.output;
  for (const msgbase::QwkMessage& message : sent) {
    SCOPED_TRACE("conference " + std::to_string(message.header.number));
    EXPECT_EQ(message.to, "Carl");
    EXPECT_EQ(message.subject, "New subject");
    EXPECT_TRUE(msgbase::QwkStatusIsPrivate(message.header.status)) << message.header.status;
    EXPECT_EQ(message.header.reply_to, 4147);
  }
  // Marked as sent, the message keeps its entry under the key of its new number line.
  for (const char* folder : {"BLUEB002", "BLUEB003"}) {
    SCOPED_TRACE(folder);
    EXPECT_NE(base.ReadFile(std::string("MESSAGE/") + folder + "/1.MSG").find("(Mailed)\r\n"),
              std::string::npos);
    msgbase::QwkSideEntry entry;
    ASSERT_TRUE(msgbase::FindQwkSide(
        base.root(), folder,
        msgbase::QwkSideKeyOfFile(base.root() + "\\MESSAGE\\" + folder + "\\1.MSG"), entry));
    EXPECT_TRUE(entry.is_private);
    EXPECT_EQ(entry.reply_to, 4147);
  }
}

}  // namespace
}  // namespace e2e
