// The distributor under real faults: killed at any point, writes that fail, a disk that is
// really full, a second program at the same time, and bags made to cost too much. Each
// ends with every message filed exactly once, no file overwritten, and nothing half-written
// or left behind.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/base_names.h"
#include "msgbase/personal_index.h"
#include "tests/fault/fault_base.h"
#include "tools/zip_maker.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

// The message files of the base.
Files Messages(const std::string& root) { return FilesUnder(root + "/MESSAGE"); }

// After the faulty run and one more run without a fault, the base holds exactly the
// messages of the delivery, once each, and nothing else is left.
void ExpectFiledExactlyOnce(const Delivery& delivery, const std::string& root,
                            const ProgramRun& faulty) {
  const ProgramRun again = RunTamsel(root);
  EXPECT_EQ(again.status, 0) << faulty.output << "\n--- then ---\n" << again.output;
  const Files filed = Messages(root);
  EXPECT_EQ(filed.size(), delivery.expected.size());
  EXPECT_TRUE(filed == delivery.expected) << "the MESSAGE tree differs";
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  // Nothing was kept as bad mail: at most the log says that bag texts were filed before.
  Files kept = FilesUnder(root + "/BADMAIL");
  kept.erase("TAMSEL.LOG");
  EXPECT_TRUE(kept.empty()) << faulty.output << again.output;
}

// A delivery of 2,000 messages, made once for all the trials of a test program.
const Delivery& TwoThousand() {
  static const Delivery* delivery = [] {
    static Scratch top;
    return new Delivery(MakeDelivery(top.path() + "/base", 2000));
  }();
  return *delivery;
}

// A tamsel with no archiver beside it, among its helpers or on PATH says where it looked,
// waits for a key and ends with status 1; the mail stays where it is, and then files.
TEST(MissingArchiverTest, RunSaysWhereItLookedAndTheMailStays) {
  Scratch trial;
  const std::string root = trial.path() + "/base";
  const Delivery delivery = MakeDelivery(root, 20);
  const Files inbound = FilesUnder(root + "/INBOUND");
  const std::string alone = trial.path() + "/alone";
  // The program, copied into a folder of its own, runs from there.
  const ProgramRun run = RunProgram(root, "tamsel",
                                    {"sh", "-c",
                                     "mkdir '" + alone + "' && cp \"$0\" '" + alone +
                                         "/' && PATH=/usr/bin:/bin exec '" + alone + "/tamsel'"});

  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("The archiver PKUNZIP was not found in " + alone + ", " + alone +
                            "/../libexec/rovik, /usr/bin, /bin: the mail stays in INBOUND\r\n"
                            "Press any key to continue"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(FilesUnder(root + "/INBOUND") == inbound);
  EXPECT_TRUE(Messages(root) == delivery.before);
  EXPECT_EQ(RunTamsel(root).status, 0);
  EXPECT_TRUE(Messages(root) == delivery.expected);
}

// A mail bag the run cannot open (its permissions; the test runs as root, so the open is
// made to fail) stays in INBOUND, named with the reason, the other bags are filed, and the
// run ends with status 1; once it can be read the next run files it.
TEST(UnreadableBagTest, BagThatCannotBeReadStaysNamedAndTheRunFails) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  Scratch trial;
  const std::string root = trial.path() + "/base";
  const Delivery delivery = MakeDelivery(root, 20);
  std::string first;
  for (const auto& [name, bytes] : FilesUnder(root + "/INBOUND")) {
    if (first.empty()) first = name;
  }
  const std::string bytes = ReadFile(root + "/INBOUND/" + first);
  const std::string trace = trial.path() + "/trace";
  // The listing opens it by its name in the folder, as the -P path is given.
  const ProgramRun run = RunProgram(root, "tamsel",
                                    {"strace", "-f", "-o", trace, "-P", first, "-e", "trace=openat",
                                     "-e", "inject=openat:error=EACCES", "--"});

  EXPECT_TRUE(InjectionFired(trace)) << ReadFile(trace);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(
      run.output.find("Left in INBOUND: " + first + ": cannot be read: Permission denied\r\n"),
      std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Can't find any mail bags"), std::string::npos) << run.output;
  EXPECT_EQ(FilesUnder(root + "/INBOUND"), (Files{{first, bytes}}));
  EXPECT_FALSE(fs::exists(root + "/BADMAIL/" + first));
  // Filed later than its fellows, its messages take other numbers: as many are filed.
  EXPECT_EQ(RunTamsel(root).status, 0);
  EXPECT_EQ(Messages(root).size(), delivery.expected.size());
  EXPECT_TRUE(FilesUnder(root + "/INBOUND").empty());
}

class KilledRunTest : public testing::TestWithParam<const char*> {};

// Killed at the n-th call of the system call, then run again.
TEST_P(KilledRunTest, KillAnywhereThenRunAgainFilesEveryMessageExactlyOnce) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  const Delivery& delivery = TwoThousand();
  const std::string syscall = GetParam();
  const int calls = CountSyscalls(delivery.root)[syscall];
  ASSERT_GT(calls, 0) << syscall << " is not called by a filing run";
  for (int when : PointsOf(calls, 6)) {
    SCOPED_TRACE(syscall + " #" + std::to_string(when) + " of " + std::to_string(calls));
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const std::string trace = trial.path() + "/trace";
    const ProgramRun killed = RunTamsel(root, Inject(syscall, when, "KILL", trace));
    // The kill came: the trace shows it, and the run did not end well (killed itself, or
    // failed as its archiver was).
    EXPECT_TRUE(InjectionFired(trace))
        << "the kill at " << syscall << " #" << when << " never came";
    EXPECT_NE(killed.status, 0) << killed.output;
    // Whatever the kill left, no message of the base is lost or changed.
    const Files now = Messages(root);
    for (const auto& [path, bytes] : delivery.before) {
      EXPECT_EQ(now.count(path) == 1 && now.at(path) == bytes, true) << path;
    }
    ExpectFiledExactlyOnce(delivery, root, killed);
  }
}

INSTANTIATE_TEST_SUITE_P(Syscalls, KilledRunTest,
                         testing::Values("linkat", "openat", "write", "unlinkat", "pread64",
                                         "fdatasync", "syncfs", "read", "close"));

// A run killed while it names messages leaves them in the areas with its journal. Whatever
// the user then does with the journal (removes it, or removes it once a run kept it aside
// as untrusted), and wherever the base lies when the next run comes (moved, or reached
// through a link), the next run files every message once: the journal names the folders
// from the root, and the areas' records of filed messages pass over what the killed run
// filed.
TEST(KilledRunTest, NeitherTheJournalRemovedNorTheBaseMovedFilesAMessageTwice) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  const Delivery& delivery = TwoThousand();
  const int calls = CountSyscalls(delivery.root)["linkat"];
  ASSERT_GT(calls, 0);
  enum class After { kJournalRemoved, kJournalKeptThenRemoved, kBaseMoved, kBaseLinked };
  const struct {
    const char* name;
    After after;
  } rows[] = {
      {"journal removed by hand", After::kJournalRemoved},
      {"journal kept aside, then removed", After::kJournalKeptThenRemoved},
      {"base moved", After::kBaseMoved},
      {"base reached through a link", After::kBaseLinked},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch trial;
    std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const std::string trace = trial.path() + "/trace";
    const ProgramRun killed = RunTamsel(root, Inject("linkat", calls / 2, "KILL", trace));
    ASSERT_TRUE(InjectionFired(trace));
    ASSERT_TRUE(fs::exists(root + "/TAMSEL.JNL"));
    ASSERT_NE(Messages(root).size(), delivery.before.size()) << "the kill came before any message";
    switch (row.after) {
      case After::kJournalRemoved:
        fs::remove(root + "/TAMSEL.JNL");
        break;
      case After::kJournalKeptThenRemoved: {
        // A damaged line before its last makes the journal untrusted: the next run keeps it
        // aside and says what removing it will do.
        std::ofstream(root + "/TAMSEL.JNL", std::ios::app) << "FOLDER 1 X |0123456789abcdef 0\r\n"
                                                              "FOLDER 2 X |0123456789abcdef 0\r\n";
        const ProgramRun waits = RunTamsel(root);
        EXPECT_EQ(waits.status, 1) << waits.output;
        EXPECT_NE(waits.output.find("Remove it (after a look, if you like): the next run then "
                                    "files the mail waiting in INBOUND"),
                  std::string::npos)
            << waits.output;
        for (const auto& entry : fs::directory_iterator(root)) {
          if (entry.path().filename().string().starts_with("TAMSEL_")) fs::remove(entry.path());
        }
        break;
      }
      case After::kBaseMoved:
        fs::rename(root, trial.path() + "/moved");
        root = trial.path() + "/moved";
        break;
      case After::kBaseLinked:
        fs::create_directory_symlink(root, trial.path() + "/link");
        root = trial.path() + "/link";
        break;
    }
    ExpectFiledExactlyOnce(delivery, root, killed);
  }
}

// Mail sent again when the ledger is gone files nothing twice: the areas' records pass over
// every message; a record whose read fails ends the run naming it, and nothing is filed.
TEST(FiledRecordFaultTest, MailSentAgainIsPassedOverAndARecordThatCannotBeReadEndsTheRun) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  Scratch trial;
  const std::string root = trial.path() + "/base";
  const Delivery delivery = MakeDelivery(root, 40);
  CopyTree(root + "/INBOUND", trial.path() + "/again");
  ASSERT_EQ(RunTamsel(root).status, 0);
  ASSERT_TRUE(Messages(root) == delivery.expected);
  fs::remove(root + "/TAMSEL.LDG");
  ASSERT_FALSE(FilesUnder(root + "/FILED").empty()) << "no area has a record";
  const std::string name = FilesUnder(root + "/FILED").begin()->first;  // an area's record
  const std::string record = root + "/FILED/" + name;
  // The same mail bags again, arrived well before the run; the failed run leaves them.
  CopyTree(trial.path() + "/again", root + "/INBOUND");
  for (const auto& entry : fs::directory_iterator(root + "/INBOUND")) {
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
  for (const bool fail_read : {true, false}) {
    SCOPED_TRACE(fail_read ? "the record's read fails" : "sent again");
    const std::string trace = trial.path() + "/trace";
    std::vector<std::string> before;
    if (fail_read) {
      before = {"strace", "-f", "-o",         trace, "-P",
                record,   "-e", "trace=read", "-e",  "inject=read:error=EIO:when=1",
                "--"};
    }
    const ProgramRun run = RunTamsel(root, before);
    if (fail_read) {
      EXPECT_TRUE(InjectionFired(trace)) << ReadFile(trace);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("The record of filed messages " + root + "\\FILED\\" + name +
                                " cannot be read"),
                std::string::npos)
          << run.output;
    } else {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_NE(run.output.find("Filed before, not filed again: 40 messages"), std::string::npos)
          << run.output;
    }
    EXPECT_TRUE(Messages(root) == delivery.expected) << "a message was filed twice";
  }
}

// The archiver alone killed at the n-th call of the system call: a copy of the distributor
// in a folder of its own finds there, as its archiver, a wrapper that runs the archiver
// under strace and writes down how it ended, so that a point that no
// longer kills fails the test. The run fails (the archiver's output is cut short), and the
// next run removes what the archiver left as its own scratch: nothing of it is filed twice
// or kept as bad mail, and that run ends with status 0.
class KilledArchiverTest : public testing::TestWithParam<const char*> {};

TEST_P(KilledArchiverTest, WhatAKilledArchiverLeftIsNeitherFiledNorKept) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  const Delivery& delivery = TwoThousand();
  const std::string syscall = GetParam();
  Scratch tools;
  const std::string bin = std::getenv("ROVIK_BIN") != nullptr ? std::getenv("ROVIK_BIN") : "";
  const std::string wrapper = tools.path() + "/pkunzip";
  {
    std::ofstream script(wrapper);
    // The leak checker of a sanitizer build cannot run under a tracer.
    script << "#!/bin/sh\n"
              "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"\n"
              "if [ -n \"$COUNT_TO\" ]; then\n"
              "  exec strace -c -o \"$COUNT_TO\" -e trace=$SYSCALL '"
           << bin
           << "/pkunzip' \"$@\"\n"
              "fi\n"
              "strace -o /dev/null -e trace=$SYSCALL -e inject=$SYSCALL:signal=KILL:when=$WHEN '"
           << bin
           << "/pkunzip' \"$@\"\n"
              "status=$?\necho $status >\"$ENDED_TO\"\nexit $status\n";
  }
  fs::permissions(wrapper, fs::perms::owner_all);
  fs::copy_file(bin + "/tamsel", tools.path() + "/tamsel");
  const std::vector<std::string> copy = {"sh", "-c", "exec \"$0\"", tools.path() + "/tamsel"};
  const std::string path = "PATH=" + tools.path() + ":" + std::getenv("PATH");
  const std::string syscall_env = "SYSCALL=" + syscall;

  // How often the archiver makes the call in a run.
  int calls = 0;
  {
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const std::string count_env = "COUNT_TO=" + tools.path() + "/count";
    RunProgram(root, "tamsel", copy, {path, syscall_env, count_env});
    std::istringstream lines(ReadFile(tools.path() + "/count"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() >= 5 && w.back() == syscall) calls = std::atoi(w[3].c_str());
    }
  }
  ASSERT_GT(calls, 0) << "the archiver does not call " << syscall;
  for (int when : PointsOf(calls, 4)) {
    SCOPED_TRACE(syscall + " #" + std::to_string(when) + " of " + std::to_string(calls));
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const std::string ended = tools.path() + "/ended";
    fs::remove(ended);
    const ProgramRun killed =
        RunProgram(root, "tamsel", copy,
                   {path, syscall_env, "WHEN=" + std::to_string(when), "ENDED_TO=" + ended});
    EXPECT_EQ(ReadFile(ended), "137\n") << "the kill did not fire";
    EXPECT_EQ(killed.status, 1) << killed.output;
    ExpectFiledExactlyOnce(delivery, root, killed);
  }
}

INSTANTIATE_TEST_SUITE_P(Syscalls, KilledArchiverTest,
                         testing::Values("openat", "write", "lseek", "unlinkat", "close"));

// The reader's index of the mail to the user, as its update makes it from the base's folders
// (here every message is to "All", the profile's user).
std::vector<msgbase::PersonalArea> ReadersIndex(const std::string& root) {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root + "/MESSAGE")) {
    folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  return msgbase::UpdatePersonalIndex(
      root, msgbase::kPersonalScratch, msgbase::PersonalScopes(root, "All", folders),
      [&root](const std::string& folder) {
        std::uint32_t n = 0;
        while (fs::exists(root + "/MESSAGE/" + folder + "/" + std::to_string(n + 1) + ".MSG")) ++n;
        return n;
      });
}

std::vector<std::vector<std::uint32_t>> NumbersOf(const std::vector<msgbase::PersonalArea>& index) {
  std::vector<std::vector<std::uint32_t>> numbers;
  for (const msgbase::PersonalArea& area : index) numbers.push_back(area.numbers);
  return numbers;
}

// Killed at each call that the upkeep of the personal index adds after the commit: the mail
// is filed all the same, the next run leaves no scratch, and the reader's update of the index
// left (old or new) gives what reading the base whole gives.
TEST(KilledIndexingTest, KillWhileIndexingKeepsTheMailAndAnIndexTheReaderCanTrust) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  Scratch top;
  const std::string plain = top.path() + "/plain";
  const Delivery delivery = MakeDelivery(plain, 100);
  WriteFile(plain + "/USERID.BBS", "All\r\n");
  const std::string indexed = top.path() + "/indexed";
  CopyTree(plain, indexed);
  ReadersIndex(indexed);
  ASSERT_TRUE(fs::exists(indexed + "/PERSONAL.IDX"));
  std::map<std::string, int> without = CountSyscalls(plain);
  std::map<std::string, int> with = CountSyscalls(indexed);
  int points = 0;
  for (const char* syscall : {"openat", "read", "fdatasync", "rename", "unlinkat"}) {
    // The upkeep's calls are the run's last ones of their kind.
    const int added = with[syscall] - without[syscall];
    for (int when : added > 0 ? PointsOf(added, 4) : std::vector<int>{}) {
      when += without[syscall];
      SCOPED_TRACE(std::string(syscall) + " #" + std::to_string(when));
      ++points;
      Scratch trial;
      const std::string root = trial.path() + "/base";
      CopyTree(indexed, root);
      const std::string trace = trial.path() + "/trace";
      const ProgramRun killed = RunTamsel(root, Inject(syscall, when, "KILL", trace));
      EXPECT_TRUE(InjectionFired(trace)) << "the kill never came";
      EXPECT_TRUE(Messages(root) == delivery.expected) << killed.output;
      ExpectFiledExactlyOnce(delivery, root, killed);
      const auto kept = NumbersOf(ReadersIndex(root));
      fs::remove(root + "/PERSONAL.IDX");
      EXPECT_EQ(kept, NumbersOf(ReadersIndex(root)));
    }
  }
  EXPECT_GT(points, 0) << "the run keeps no index";
}

struct FailurePoint {
  const char* syscall;
  const char* error;
};

class FailedWriteTest : public testing::TestWithParam<FailurePoint> {};

// A call that fails ends the run with its error and changes nothing of the base; the next
// run, with the fault gone, files everything once.
TEST_P(FailedWriteTest, FailureEndsTheRunChangingNothingAndTheNextRunFilesAll) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed: no faults to inject";
  const Delivery& delivery = TwoThousand();
  const FailurePoint point = GetParam();
  const int calls = CountSyscalls(delivery.root)[point.syscall];
  ASSERT_GT(calls, 0);
  for (int when : PointsOf(calls, 5)) {
    SCOPED_TRACE(std::string(point.syscall) + " " + point.error + " #" + std::to_string(when));
    Scratch trial;
    const std::string root = trial.path() + "/base";
    CopyTree(delivery.root, root);
    const std::string trace = trial.path() + "/trace";
    const ProgramRun failed = RunTamsel(root, Inject(point.syscall, when, point.error, trace));
    EXPECT_TRUE(InjectionFired(trace)) << "the failure never came";
    if (failed.status != 0) {
      // A failure the run noticed: it says which, and leaves the base as it was.
      EXPECT_EQ(failed.status, 1) << failed.output;
      EXPECT_TRUE(failed.output.find("Error 61 (Disk full)") != std::string::npos ||
                  failed.output.find("Error 57 (Device I/O error)") != std::string::npos)
          << failed.output;
      // A failure after the run was committed (its messages on disk and in the ledger)
      // leaves them filed; the next run then finds its bag texts in the ledger.
      const Files now = Messages(root);
      EXPECT_TRUE(now == delivery.before || now == delivery.expected) << failed.output;
      // The bags stay, unless the failure came after they went, when only the sync of
      // their folder was left to do: then with their messages filed.
      const int bags = static_cast<int>(fs::exists(root + "/INBOUND/MAIL1.ZIP")) +
                       static_cast<int>(fs::exists(root + "/INBOUND/MAIL2.ZIP"));
      EXPECT_TRUE(bags == 2 || (bags == 0 && now == delivery.expected)) << failed.output;
      EXPECT_FALSE(fs::exists(root + "/TAMSEL.JNL"));
    }
    ExpectFiledExactlyOnce(delivery, root, failed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, FailedWriteTest,
    testing::Values(FailurePoint{"write", "ENOSPC"}, FailurePoint{"write", "EIO"},
                    FailurePoint{"linkat", "ENOSPC"}, FailurePoint{"openat", "ENOSPC"},
                    FailurePoint{"fdatasync", "EIO"}, FailurePoint{"syncfs", "EIO"}));

// A small file system that really fills up: the run fails with error 61 and overwrites
// nothing; once there is room, the next run files everything once.
TEST(FullDiskTest, FullFileSystemEndsTheRunAndTheNextOneFilesAllOnceThereIsRoom) {
  if (geteuid() != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  // The archiver finds no room for what the bags unpack to and leaves them; with no margin
  // asked for, the disk really fills while the archiver or the distributor writes.
  const struct {
    const char* size;
    const char* margin;
  } kCases[] = {{"size=1400k", "ROVIK_MIN_FREE_MB=16"},
                {"size=700k", "ROVIK_MIN_FREE_MB=0"},
                {"size=1400k", "ROVIK_MIN_FREE_MB=0"}};
  for (const auto& [size, margin] : kCases) {
    SCOPED_TRACE(std::string(size) + " " + margin);
    Scratch top;
    const std::string mount_point = top.path() + "/small";
    fs::create_directories(mount_point);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, size) != 0) {
      GTEST_SKIP() << "cannot mount a small file system here: skipped";
    }
    struct Unmount {
      std::string path;
      ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount_point};
    const std::string root = mount_point + "/base";
    const Delivery delivery = MakeDelivery(root, 2000);

    const ProgramRun full = RunProgram(root, "tamsel", {}, {margin});
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("Error 61 (Disk full)"), std::string::npos) << full.output;
    EXPECT_TRUE(Messages(root) == delivery.before);

    ASSERT_EQ(mount("tmpfs", mount_point.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
    ExpectFiledExactlyOnce(delivery, root, full);
  }
}

// Two distributors started at once: one files, the other finds the base busy (status 75)
// or, when it comes second, nothing more to file.
TEST(TwoWritersTest, TwoDistributorsAtOnceFileEveryMessageOnce) {
  const Delivery& delivery = TwoThousand();
  int busy = 0;
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Scratch copy;
    const std::string root = copy.path() + "/base";
    CopyTree(delivery.root, root);
    ProgramRun second;
    const pid_t other = fork();
    if (other == 0) _exit(RunTamsel(root).status);
    const ProgramRun first = RunTamsel(root);
    int status = 0;
    waitpid(other, &status, 0);
    const int statuses[] = {first.status, WEXITSTATUS(status)};
    for (int s : statuses) EXPECT_TRUE(s == 0 || s == 75) << s << first.output;
    busy += statuses[0] == 75 || statuses[1] == 75;
    ExpectFiledExactlyOnce(delivery, root, first);
  }
  RecordProperty("runs_that_found_the_base_busy", busy);
}

// Bags made to cost much: each is filed within bounded memory, exactly once.
TEST(HostileBagTest, CostlyBagsAreFiledInBoundedMemory) {
#ifdef ROVIK_SANITIZED
  constexpr long kLimitKib = 4 * 64 * 1024;  // the sanitizers' own memory comes on top
#else
  constexpr long kLimitKib = 64 * 1024;
#endif
  const std::string end = support::kEndText + "\r\n";
  const std::string head = "\r\nhead\r\nhead\r\nhead\r\nhead\r\n=====\r\n";
  struct Case {
    std::string name;
    std::string bag;
    int prefill;
    size_t filed;  // messages it files
  };
  std::string headers;  // 4,000 area headers on one area of 2,000 messages
  for (int k = 0; k < 4000; ++k) {
    headers += "   Area: Area 1\r\n---\r\n Msg No: " + std::to_string(k) + " . x\r\nhi\r\n" + end;
  }
  // Lines of text that packs no tighter than real mail does.
  std::string short_lines = "   Area: Area 1\r\n---\r\n Msg No: 1 . x\r\n";
  for (int k = 0; k < 2000000; ++k) short_lines += std::to_string(k * 7919LL % 1000003) + "\r\n";
  short_lines += end;
  std::string long_line = "   Area: Area 1\r\n---\r\n Msg No: 1 . x\r\n";
  for (unsigned k = 0, x = 1; k < (20u << 20); ++k) {
    x = x * 1103515245 + 12345;
    long_line += static_cast<char>('a' + (x >> 16) % 26);
  }
  long_line += "\r\n" + end;
  const Case cases[] = {
      {"4,000 area headers", headers, 2000, 4000},
      {"a message of 2,000,000 short lines", short_lines, 0, 1},
      {"a line of 20 MiB", long_line, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch top;
    const std::string root = top.path() + "/base";
    MakeDelivery(root, 0, 1, c.prefill);
    fs::remove_all(root + "/INBOUND");
    fs::create_directories(root + "/INBOUND");
    tools::WriteZip(root + "/INBOUND/HOSTILE.ZIP", {{"BAG.TXT", head + c.bag}});
    // GNU time measures the run from a small process of its own; a child forked from this
    // large test process would start out with its memory.
    const std::string report = top.path() + "/peak";
    const ProgramRun run = RunTamsel(root, {"/usr/bin/time", "-f", "%M", "-o", report});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_LT(std::stol(ReadFile(report)), kLimitKib);
    EXPECT_EQ(Messages(root).size(), static_cast<size_t>(c.prefill) + c.filed);
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace fault
