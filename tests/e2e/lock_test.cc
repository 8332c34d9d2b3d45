// One writer at a time: the reader holds the base for its whole run, waits while another
// program writes it, and a distributor started meanwhile (by a scheduler) leaves the mail
// for later instead of filing behind the reader's back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kWaiting[] =
    "The message base is in use by another program: waiting until it is free";

// Another program holding the base lock until Release().
class OtherWriter {
 public:
  explicit OtherWriter(const std::string& root) {
    int ready[2];
    // Close on exec, so that the reader started later holds no end of them.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);
      const int fd = open((root + "/BASE.LCK").c_str(), O_RDWR | O_CREAT, 0666);
      flock(fd, LOCK_EX);
      char byte = 'y';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release_[0], &byte, 1);  // until the test closes its end
      _exit(0);
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    close(release_[0]);
  }
  ~OtherWriter() { Release(); }
  void Release() {
    if (pid_ <= 0) return;
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// Runs the distributor as a scheduler would: no terminal; gives its exit status.
int RunDistributor(const TestBase& base) {
  const std::string command = "cd '" + base.root() + "' && VEXOPATH='" + base.root() + "' PATH='" +
                              ROVIK_BIN_DIR + ":/usr/bin:/bin' " + ROVIK_BIN_DIR +
                              "/tamsel </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PutMailBag(const TestBase& base) {
  const std::string demo_bag =
      std::string(ROVIK_SOURCE_DIR) + "/scripts/demo-bag " + base.root() + "/INBOUND";
  ASSERT_EQ(std::system(demo_bag.c_str()), 0);
}

TEST(LockTest, ReaderWaitsWhileAnotherProgramWritesTheBase) {
  TestBase base({{"GEN", "General", 2}});
  OtherWriter other(base.root());
  std::unique_ptr<Terminal> reader = base.StartReader();
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor(kWaiting, 0)) << reader->ScreenText();
  other.Release();
  EXPECT_TRUE(reader->WaitFor("Current Message Base:", 0)) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor("Last: 2 ", 2)) << reader->ScreenText();
}

// The scheduler's distributor finds the base in use and leaves the mail; the reader's new
// message takes the next number and replaces nothing; after the reader, the mail is filed
// behind it.
TEST(LockTest, DistributorWhileTheReaderRunsLeavesTheMailForLater) {
  TestBase base({{"GEN", "General", 2}, {"ROVIK", "Rovik Users", 0}});
  base.WriteFile("LASTMARK.BBS", " 2 \r\n 0 \r\n");
  base.WriteFile("EDIT", "A new message\r\n");
  std::unique_ptr<Terminal> reader =
      base.StartReaderAtMenu({"TEST_EDITOR_INPUT=" + base.root() + "/EDIT"});
  PutMailBag(base);

  EXPECT_EQ(RunDistributor(base), 75);
  EXPECT_TRUE(base.Exists("INBOUND/DEMO0001.ZIP"));
  EXPECT_FALSE(base.Exists("MESSAGE/GEN/3.MSG"));

  reader->Send("e\r");
  ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
  reader->Send("All\r");
  ASSERT_TRUE(reader->WaitForCursor(5, 10)) << reader->ScreenText();
  reader->Send("Mine\r");
  ASSERT_TRUE(reader->WaitFor("Do you wish to deliver this message <Y/n>", 6))
      << reader->ScreenText();
  reader->Send("y");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("q\r");
  ASSERT_TRUE(reader->WaitFor("Do you wish to pack your mails?")) << reader->ScreenText();
  reader->Send("n");
  EXPECT_EQ(reader->WaitExit(), 0);
  EXPECT_NE(base.ReadFile("MESSAGE/GEN/3.MSG").find("A new message"), std::string::npos);

  EXPECT_EQ(RunDistributor(base), 0);
  EXPECT_NE(base.ReadFile("MESSAGE/GEN/3.MSG").find("A new message"), std::string::npos);
  EXPECT_TRUE(base.Exists("MESSAGE/GEN/5.MSG"));  // the two messages for General
  EXPECT_FALSE(base.Exists("INBOUND/DEMO0001.ZIP"));
}

// What an earlier run left when it was killed goes before anything is counted: the
// reader's own scratch files, and the messages of a distributor run that never finished
// (its journal says where they begin; they are filed again from INBOUND).
TEST(LockTest, LeftoversOfAKilledRunAreRemovedAtStart) {
  TestBase base({{"GEN", "General", 2}});
  base.WriteFile("MSGNEW$.TMP", "half a rewrite");
  base.WriteFile("LASTMARK.$$$", " 1 ");
  usleep(30 * 1000);  // the journal is younger than the messages that were there
  base.WriteFile("TAMSEL.JNL", "TAMSEL FILING JOURNAL\r\n");
  struct stat journal {};
  ASSERT_EQ(stat((base.root() + "/TAMSEL.JNL").c_str(), &journal), 0);
  const long long since = journal.st_ctim.tv_sec * 1000000000LL + journal.st_ctim.tv_nsec;
  base.WriteFile("TAMSEL.JNL", "TAMSEL FILING JOURNAL\r\nSINCE " + std::to_string(since) +
                                   "\r\nFOLDER 3 " + base.root() + "\\MESSAGE\\GEN\r\n");
  base.WriteSimpleMessage("GEN", 3, "Half", "Filed", "Interrupted");

  std::unique_ptr<Terminal> reader = base.StartReaderAtMenu();
  EXPECT_TRUE(reader->WaitFor("Last: 2 ", 2)) << reader->ScreenText();
  EXPECT_FALSE(base.Exists("MESSAGE/GEN/3.MSG"));
  EXPECT_TRUE(base.Exists("MESSAGE/GEN/2.MSG"));
  for (const char* name : {"MSGNEW$.TMP", "LASTMARK.$$$", "TAMSEL.JNL"}) {
    EXPECT_FALSE(base.Exists(name)) << name;
  }
}

}  // namespace
}  // namespace e2e
