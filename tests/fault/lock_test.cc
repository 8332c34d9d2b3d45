// The base lock under attack: its file removed and made anew while a run files, a lock
// file of another account, a lock path that is no plain file. Each ends with every message
// filed exactly once and the true line on the screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fault/fault_base.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

// A delivery made once, copied for each trial.
const Delivery& Mail() {
  static const Delivery* delivery = [] {
    static support::TestFolder top;
    return new Delivery(MakeDelivery(top.path() + "/base", 600));
  }();
  return *delivery;
}

// strace options that slow every message file's naming down, so that a second program
// surely starts while the first one files.
std::vector<std::string> Slowly() {
  return {
      "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=linkat,renameat2:delay_exit=3000"};
}

// What goes in front of a program's command line so that it gets one key on its input (the
// reader's title screen waits for one) and then the end of it.
std::vector<std::string> OneKey() { return {"sh", "-c", "printf ' ' | \"$0\""}; }
std::vector<std::string> Before(const std::string& program) {
  return program == "rovik" ? OneKey() : std::vector<std::string>{};
}

// A run in a child process, to be waited for.
struct Background {
  pid_t pid = -1;
  std::string output_file;
  ProgramRun Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadFile(output_file);
    fs::remove(output_file);
    return run;
  }
};

// The programs and the data beside them, copied once into a folder any account can reach:
// the build's own may lie under a folder only its owner may enter.
const std::string& ReachableBin() {
  // Kept to the end of the process, for the removal at its exit.
  static const std::string* const bin = [] {
    char name[] = "/tmp/rovikbinXXXXXX";
    if (mkdtemp(name) == nullptr) return new std::string();
    chmod(name, 0755);
    const fs::path from = fs::path(std::getenv("ROVIK_BIN")).parent_path();
    for (const char* folder : {"bin", "libexec", "share"}) {
      if (fs::exists(from / folder)) {
        fs::copy(from / folder, fs::path(name) / folder, fs::copy_options::recursive);
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(name)) {
      if (entry.is_directory()) chmod(entry.path().c_str(), 0755);
    }
    std::atexit([] { RemoveTree(fs::path(ReachableBin()).parent_path().string()); });
    return new std::string(std::string(name) + "/bin");
  }();
  return *bin;
}

Background Start(const std::string& root, const std::string& program,
                 const std::vector<std::string>& before, uid_t uid = 0) {
  if (uid != 0) ReachableBin();  // made before the fork, removed when the test ends
  Background run;
  // Made here, writable by the other account the child may become.
  run.output_file = (fs::temp_directory_path() / "rovikoutXXXXXX").string();
  const int fd = mkstemp(run.output_file.data());
  fchmod(fd, 0666);
  close(fd);
  run.pid = fork();
  if (run.pid == 0) {
    if (uid != 0 && (setenv("ROVIK_BIN", ReachableBin().c_str(), 1) != 0 || setuid(uid) != 0)) {
      _exit(126);
    }
    const ProgramRun done = RunProgram(root, program, before);
    WriteFile(run.output_file, done.output);
    _exit(done.status);
  }
  return run;
}

// Waits until the run has noted its first folder in its journal: it holds the lock and files.
bool WaitForFiling(const std::string& root) {
  for (int k = 0; k < 2000; ++k) {
    if (fs::exists(root + "/TAMSEL.JNL")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ExpectFiledOnce(const Delivery& delivery, const std::string& root) {
  const ProgramRun again = RunTamsel(root);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == delivery.expected) << "the MESSAGE tree differs";
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
}

// A "stale lock" clean-up removes BASE.LCK, and a new one is made, while a run files: a
// second run still finds the base in use, and nothing is lost or doubled.
TEST(LockFaultTest, ALockFileRemovedAndMadeAnewWhileARunFilesLetsNoSecondWriterIn) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    support::TestFolder copy;
    const std::string root = copy.path() + "/base";
    CopyTree(Mail().root, root);
    Background first = Start(root, "tamsel", Slowly());
    ASSERT_TRUE(WaitForFiling(root));
    fs::remove(root + "/BASE.LCK");
    if (trial % 2 == 1) WriteFile(root + "/BASE.LCK", "");
    const ProgramRun second = RunTamsel(root);
    const bool still_filing = fs::exists(root + "/TAMSEL.JNL");
    const ProgramRun done = first.Wait();
    ASSERT_TRUE(still_filing) << "the first run ended before the second began";
    EXPECT_EQ(second.status, 75) << second.output;
    EXPECT_NE(second.output.find("in use by another program"), std::string::npos);
    EXPECT_EQ(done.status, 0) << done.output;
    EXPECT_NE(done.output.find("Total Messages:"), std::string::npos) << done.output;
    ExpectFiledOnce(Mail(), root);
  }
}

// A scheduled run of another account made BASE.LCK (mode 0644, not writable here): the
// user's reader and distributor open it for reading, which flock needs no more than, so
// they wait or say the base is busy; none undoes the live run's journal.
TEST(LockFaultTest, ALockFileOfAnotherAccountStillExcludes) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  constexpr uid_t kOther = 65534;
  for (const char* program : {"tamsel", "rovik"}) {
    for (int trial = 0; trial < 3; ++trial) {
      SCOPED_TRACE(std::string(program) + " trial " + std::to_string(trial));
      support::TestFolder copy;
      const std::string root = copy.path() + "/base";
      CopyTree(Mail().root, root);
      // The other account may walk the folders and read, not write, the lock file.
      chmod(copy.path().c_str(), 0755);
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory()) chmod(entry.path().c_str(), 0777);
      }
      chmod(root.c_str(), 0777);
      WriteFile(root + "/BASE.LCK", "");
      chmod((root + "/BASE.LCK").c_str(), 0644);
      Background scheduled = Start(root, "tamsel", Slowly());
      ASSERT_TRUE(WaitForFiling(root));
      Background user = Start(root, program, Before(program), kOther);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const bool still_filing = fs::exists(root + "/TAMSEL.JNL");
      const ProgramRun done = scheduled.Wait();
      const ProgramRun other = user.Wait();
      ASSERT_TRUE(still_filing) << "the scheduled run ended before the other began";
      EXPECT_EQ(done.status, 0) << done.output;
      if (std::string(program) == "tamsel") {
        EXPECT_EQ(other.status, 75) << other.output;
      } else {
        EXPECT_NE(other.output.find("waiting until it is free"), std::string::npos) << other.output;
      }
      ExpectFiledOnce(Mail(), root);
    }
  }
}

// A lock path that is a folder, a link or a pipe is an error that names the file, for
// every program, and the mail stays where it is.
TEST(LockFaultTest, ALockPathThatIsNoPlainFileIsAnErrorNamingIt) {
  const struct {
    std::string name;
    void (*make)(const std::string& path);
    std::string kind;
  } rows[] = {
      {"folder", [](const std::string& path) { fs::create_directory(path); }, "a folder"},
      {"link", [](const std::string& path) { fs::create_symlink("/tmp/elsewhere", path); },
       "a symbolic link"},
      {"pipe", [](const std::string& path) { mkfifo(path.c_str(), 0666); }, "no plain file"},
  };
  for (const auto& row : rows) {
    for (const char* program : {"tamsel", "molska", "rovik"}) {
      SCOPED_TRACE(row.name + std::string(", ") + program);
      support::TestFolder copy;
      const std::string root = copy.path() + "/base";
      CopyTree(Mail().root, root);
      row.make(root + "/BASE.LCK");
      const ProgramRun run = RunProgram(root, program, Before(program));
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("The lock file " + root + "\\BASE.LCK is " + row.kind +
                                ": it must be a plain file; remove it"),
                std::string::npos)
          << run.output;
      EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == Mail().before);
      EXPECT_FALSE(FilesUnder(root + "/INBOUND").empty());
      EXPECT_FALSE(fs::exists("/tmp/elsewhere"));
    }
  }
}

// A run whose journal another program removes while it files says so at its end, undoes
// what it filed from its own notes, and leaves the mail bags for the next run.
TEST(LockFaultTest, ARunThatLostItsJournalSaysSoAndUndoesItsFiling) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    support::TestFolder copy;
    const std::string root = copy.path() + "/base";
    CopyTree(Mail().root, root);
    Background run = Start(root, "tamsel", Slowly());
    ASSERT_TRUE(WaitForFiling(root));
    fs::remove(root + "/TAMSEL.JNL");
    const ProgramRun done = run.Wait();
    EXPECT_EQ(done.status, 1) << done.output;
    EXPECT_NE(done.output.find("The journal TAMSEL.JNL of this run was removed or replaced by "
                               "another program: what the run filed is undone, and the mail "
                               "stays in INBOUND"),
              std::string::npos)
        << done.output;
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == Mail().before);
    EXPECT_FALSE(FilesUnder(root + "/INBOUND").empty());
    ExpectFiledOnce(Mail(), root);
  }
}

// A journal made by hand or cut anywhere (SINCE 0, no SINCE line, a folder or a file outside
// the base) is kept aside by the distributor, which then waits: no message that was there
// is removed, nothing outside the base is touched, the mail stays.
TEST(LockFaultTest, AJournalThatCannotBeTrustedIsKeptAsideAndFilingWaits) {
  const std::vector<std::string> journals = {
      "SINCE 0\r\nFOLDER 1 <root>\\MESSAGE\\F1\r\n",
      "FOLDER 1 <root>\\MESSAGE\\F1\r\n",
      "SINCE <now>\r\nFOLDER 1 <out>\r\n",
      "SINCE <now>\r\nFILE <out>\\1.MSG\r\n",
  };
  for (const std::string& notes : journals) {
    SCOPED_TRACE(notes);
    support::TestFolder copy;
    support::TestFolder outside;
    const std::string root = copy.path() + "/base";
    CopyTree(Mail().root, root);
    ASSERT_TRUE(Mail().before.count("F1/1.MSG")) << "the first area of the delivery";
    WriteFile(root + "/TAMSEL.JNL", "");
    struct stat made {};
    ASSERT_EQ(stat((root + "/TAMSEL.JNL").c_str(), &made), 0);
    std::string text = "TAMSEL FILING JOURNAL\r\n" + notes;
    auto put = [&text](const std::string& mark, const std::string& value) {
      for (size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), value);
    };
    put("<now>", std::to_string(made.st_ctim.tv_sec * 1000000000LL + made.st_ctim.tv_nsec));
    put("<root>", root);
    put("<out>", outside.path());
    WriteFile(root + "/TAMSEL.JNL", text);
    WriteFile(outside.path() + "/1.MSG", "not the base's");
    const Files inbound = FilesUnder(root + "/INBOUND");

    for (int run = 0; run < 2; ++run) {
      const ProgramRun waits = RunTamsel(root);
      EXPECT_EQ(waits.status, 1) << waits.output;
      EXPECT_NE(waits.output.find("Filing waits: the journal TAMSEL_"), std::string::npos)
          << waits.output;
      EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == Mail().before);
      EXPECT_TRUE(FilesUnder(root + "/INBOUND") == inbound);
      EXPECT_EQ(ReadFile(outside.path() + "/1.MSG"), "not the base's");
    }
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().starts_with("TAMSEL_")) fs::remove(entry.path());
    }
    const ProgramRun files = RunTamsel(root);
    EXPECT_EQ(files.status, 0) << files.output;
    EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == Mail().expected);
  }
}

}  // namespace
}  // namespace fault
