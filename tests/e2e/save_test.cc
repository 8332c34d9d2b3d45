// Command W at the keyboard: the current message saved to a file named on the command line
// or asked for, in the terminal's character set or in code page 437, and the question for a
// file that is there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kNotice[] = "Press any key to continue..";
constexpr char kAppendOrOverwrite[] = "Append, Overwrite or Cancel <A/O/C>? ";

// Message 1 of GEN holds "Café" in code page 437; the mark stands on it. HOME is the root.
void WriteSaveBase(TestBase& base) {
  base.WriteSimpleMessage("GEN", 1, "Anna Berg", "All", "Tea", {"Caf\x82 au lait"});
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
}

const std::string kAsUtf8 =
    "\n Msg No: 1 . 12-01-26 10:00\n   From: Anna Berg\n     To: All\nSubject: Tea\n\n"
    "Caf\u00e9 au lait\n";
const std::string kAsCp437 =
    "\r\n Msg No: 1 . 12-01-26 10:00\r\n   From: Anna Berg\r\n     To: All\r\nSubject: Tea\r\n\r\n"
    "Caf\x82 au lait\r\n";

TEST(SaveTest, TheMessageGoesToTheFileNamed) {
  const struct {
    const char* keys;  // the command line and what follows it
    const char* file;  // in the root, which is the home folder
    std::string bytes;
  } cases[] = {
      {"W Notes.txt\r", "Notes.txt", kAsUtf8},  // its case kept
      {"w ~/sub dir.txt\r", "sub dir.txt", kAsUtf8},
      {"W /437 dos.txt\r", "dos.txt", kAsCp437},
      // W alone asks; Enter takes the default, or a name is typed.
      {"W\r\r", "ROVIK.TXT", kAsUtf8},
      {"W\rasked.txt\r", "asked.txt", kAsUtf8},
      {"W\r/437\r", "ROVIK.TXT", kAsCp437},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TestBase base;
    WriteSaveBase(base);
    auto reader = base.StartReaderAtMenu();
    reader->Send(c.keys);
    ASSERT_TRUE(reader->WaitFor(kNotice)) << reader->ScreenText();
    EXPECT_NE(reader->ScreenText().find("Message #1 saved to " + base.root() + "/" + c.file),
              std::string::npos)
        << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.ReadFile(c.file), c.bytes);
  }
}

TEST(SaveTest, AFileThatIsThereIsAppendedOverwrittenOrKept) {
  const struct {
    char key;
    std::string bytes;  // afterwards
  } cases[] = {
      {'a', "old\n" + kAsUtf8},
      {'O', kAsUtf8},
      {'c', "old\n"},
      {'x', "old\n"},  // any other key cancels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TestBase base;
    WriteSaveBase(base);
    base.WriteFile("ROVIK.TXT", "old\n");
    auto reader = base.StartReaderAtMenu();
    reader->Send("W\r\r");
    ASSERT_TRUE(reader->WaitFor(kAppendOrOverwrite, 6)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(5), Padded(base.root() + "/ROVIK.TXT is there."));
    reader->Send(std::string(1, c.key));
    if (c.bytes != "old\n") {
      ASSERT_TRUE(reader->WaitFor(kNotice)) << reader->ScreenText();
      reader->Send(" ");
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.ReadFile("ROVIK.TXT"), c.bytes);
  }
}

// A failure is shown with its reason, and the reader goes on; nothing is left behind.
TEST(SaveTest, AFailedSaveSaysWhyAndLeavesNothing) {
  TestBase base;
  WriteSaveBase(base);
  base.WriteFile("plain", "a file, no folder\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("W plain/x.txt\r");
  ASSERT_TRUE(reader->WaitFor(kNotice)) << reader->ScreenText();
  EXPECT_NE(reader->ScreenText().find("Not saved: plain/x.txt: Not a directory."),
            std::string::npos)
      << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(base.ReadFile("plain"), "a file, no folder\n");
}

// W writes plain files only: a link, a FIFO, a device or a folder is refused at once, before
// any question and without a wait, and left as it is; so is a name longer than the line.
TEST(SaveTest, WhatIsNoPlainFileOrALongerNameIsRefused) {
  const std::string long_name(300, 'n');
  const struct {
    std::string name;  // as typed
    std::string said;  // after "Not saved: "
  } cases[] = {
      {"fifo", "/fifo: it is not a plain file."},
      {"link", "/link: it is a symbolic link, not a plain file."},
      {"folder", "/folder: it is not a plain file."},
      {"/dev/zero", "/dev/zero: it is not a plain file."},
      {long_name, "the name is longer than the line takes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    TestBase base;
    WriteSaveBase(base);
    base.WriteFile("target", "old\n");
    ASSERT_EQ(mkfifo((base.root() + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(base.root() + "/target", base.root() + "/link");
    std::filesystem::create_directory(base.root() + "/folder");
    auto reader = base.StartReaderAtMenu();
    reader->Send("W " + c.name + "\r");
    ASSERT_TRUE(reader->WaitFor(kNotice)) << reader->ScreenText();
    const std::string path = c.name.starts_with("/") || c.name.size() > 255 ? "" : base.root();
    std::string rows;  // a line that runs on into the next row reads on
    for (int row = 1; row <= 25; ++row) rows += reader->Row(row);
    EXPECT_NE(rows.find("Not saved: " + path + c.said), std::string::npos) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(std::filesystem::is_fifo(base.root() + "/fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(base.root() + "/link"));
    EXPECT_EQ(base.ReadFile("target"), "old\n");
    EXPECT_FALSE(base.Exists(long_name.substr(0, 253)));
  }
}

TEST(SaveTest, WithoutACurrentMessageNothingIsAsked) {
  TestBase base;
  WriteSaveBase(base);
  base.WriteFile("LASTMARK.BBS", " 0 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("W\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_FALSE(base.Exists("ROVIK.TXT"));
}

constexpr char kStrace[] = "/usr/bin/strace";

// The names in the root that begin with a ".": what a save left beside its file.
int HiddenFilesIn(const TestBase& base) {
  int hidden = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base.root())) {
    hidden += entry.path().filename().string().starts_with(".") ? 1 : 0;
  }
  return hidden;
}

// The save's sync fails (or the reader is killed there): the name keeps the old bytes whole,
// the failure is shown, and no scratch file stays behind after a failure.
TEST(SaveTest, AFailedOrKilledSyncLeavesTheOldFileWhole) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is missing: scripts/install-deps";
  const struct {
    char key;
    const char* fault;  // what the first fsync of the reader gets
  } cases[] = {{'o', "error=EIO"}, {'a', "error=ENOSPC"}, {'o', "signal=KILL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " " + c.fault);
    TestBase base;
    WriteSaveBase(base);
    base.WriteFile("ROVIK.TXT", "old\n");
    auto reader = std::make_unique<Terminal>(
        std::vector<std::string>{kStrace, "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                 std::string("inject=fsync:") + c.fault + ":when=1", "--",
                                 std::string(ROVIK_BIN_DIR) + "/rovik"},
        base.Env(), base.root());
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(reader->WaitFor("[ ?,A,E", 3)) << reader->ScreenText();
    reader->Send("W\r\r");
    ASSERT_TRUE(reader->WaitFor(kAppendOrOverwrite, 6)) << reader->ScreenText();
    reader->Send(std::string(1, c.key));
    if (std::string(c.fault) == "signal=KILL") {
      EXPECT_NE(reader->WaitExit(), -1);
    } else {
      const std::string reason =
          std::string(c.fault) == "error=EIO" ? "Input/output error" : "No space left on device";
      ASSERT_TRUE(reader->WaitFor("Not saved: " + base.root() + "/ROVIK.TXT: " + reason + ".", 7))
          << reader->ScreenText();
      EXPECT_EQ(HiddenFilesIn(base), 0);
    }
    EXPECT_EQ(base.ReadFile("ROVIK.TXT"), "old\n");
  }
}

// In the message list, W saves the message under the cursor, asking for the name as W alone
// does; the list comes back, and the mark stays where it was.
TEST(SaveTest, WInTheListSavesTheMessageUnderTheCursor) {
  TestBase base;
  WriteSaveBase(base);
  base.WriteSimpleMessage("GEN", 2, "Bob Lind", "Anna Berg", "Re: Tea", {"Milk, no sugar"});
  auto reader = base.StartReaderAtMenu();
  reader->Send("L\r");
  ASSERT_TRUE(reader->WaitFor("W: save", 24)) << reader->ScreenText();
  reader->Send("\x1b[B");  // down to message 2
  reader->Send("W");
  ASSERT_TRUE(reader->WaitFor("Save message #2 to [~/ROVIK.TXT]: ")) << reader->ScreenText();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kNotice)) << reader->ScreenText();
  EXPECT_NE(reader->ScreenText().find("Message #2 saved to " + base.root() + "/ROVIK.TXT"),
            std::string::npos)
      << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor("W: save", 24)) << reader->ScreenText();
  reader->Send("\x1b");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 1 ")) << reader->ScreenText();
  EXPECT_NE(base.ReadFile("ROVIK.TXT").find("Subject: Re: Tea\n\nMilk, no sugar\n"),
            std::string::npos);
}

}  // namespace
}  // namespace e2e
