// Command W at the keyboard: the current message saved to a file named on the command line
// or asked for, in the terminal's character set or in code page 437, and the question for a
// file that is there.
#include <gtest/gtest.h>

#include <string>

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

TEST(SaveTest, WithoutACurrentMessageNothingIsAsked) {
  TestBase base;
  WriteSaveBase(base);
  base.WriteFile("LASTMARK.BBS", " 0 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("W\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_FALSE(base.Exists("ROVIK.TXT"));
}

}  // namespace
}  // namespace e2e
