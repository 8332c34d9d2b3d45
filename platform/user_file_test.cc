// The user's own files: new, overwritten or appended whole, the mode kept, failures told.
#include "platform/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::TestFolder;

// Counts hidden names too, since the iterator leaves out only "." and "..": a forgotten scratch
// file, whose name begins with a dot, raises the count.
int EntriesIn(const TestFolder& folder) {
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  return entries;
}

TEST(UserFileTest, SavesByHowAndLeavesNoScratchFile) {
  const struct {
    Saving how;
    const char* before;  // nullptr: no file
    const char* reason;  // "" when saved
    const char* after;
  } cases[] = {
      {Saving::kNew, nullptr, "", "new"},
      {Saving::kNew, "old", "File exists", "old"},  // never over a file that is there
      {Saving::kOverwrite, "old", "", "new"},
      {Saving::kOverwrite, nullptr, "", "new"},
      {Saving::kAppend, "old", "", "oldnew"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before == nullptr ? "no file" : c.before);
    // A folder for each case, or the file saved by one case would be there for the next, which may
    // need it missing.
    TestFolder folder;
    if (c.before != nullptr) folder.Write("f.txt", c.before);
    EXPECT_EQ(SaveUserFile(folder / "f.txt", "new", c.how), c.reason);
    EXPECT_EQ(folder.Read("f.txt"), c.after);
    // The target alone. For kNew the saved file is linked under a second name, so without the
    // unlink of the scratch name this would be 2.
    EXPECT_EQ(EntriesIn(folder), 1);
  }
}

TEST(UserFileTest, AReplacedFileKeepsItsMode) {
  TestFolder folder;
  folder.Write("f.txt", "old");
  // 0640 is neither the 0600 that mkostemp gives the scratch file nor the 0644 a common umask of
  // 022 gives a new one, so a mode not carried over shows.
  chmod((folder / "f.txt").c_str(), 0640);
  ASSERT_EQ(SaveUserFile(folder / "f.txt", "new", Saving::kOverwrite), "");
  struct stat st {};
  ASSERT_EQ(stat((folder / "f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// Only a plain file is replaced or appended to; anything else is refused as it is, without
// a wait on a FIFO and without a read of a device.
TEST(UserFileTest, WhatIsNoPlainFileIsRefusedAndLeftAsItIs) {
  TestFolder folder;
  folder.Write("target", "old");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "target", folder / "link");
  std::filesystem::create_symlink("/dev/zero", folder / "zero");
  std::filesystem::create_directory(folder / "dir");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"fifo", "it is not a plain file"},
      {"dir", "it is not a plain file"},
      {"link", "it is a symbolic link, not a plain file"},
      {"zero", "it is a symbolic link, not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NotAPlainFile(folder / c.name), c.reason);
    for (const Saving how : {Saving::kOverwrite, Saving::kAppend}) {
      EXPECT_EQ(SaveUserFile(folder / c.name, "new", how), c.reason);
    }
  }
  EXPECT_EQ(SaveUserFile("/dev/zero", "new", Saving::kAppend), "it is not a plain file");
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
  EXPECT_EQ(folder.Read("target"), "old");
  EXPECT_EQ(EntriesIn(folder), 5);  // no scratch file left
  EXPECT_EQ(NotAPlainFile(folder / "target"), "");
  EXPECT_EQ(NotAPlainFile(folder / "none"), "");
}

TEST(UserFileTest, AMissingFolderIsTheReason) {
  TestFolder folder;
  // The scratch file is made beside the target, so the save already fails there, and the folder is
  // not created.
  EXPECT_EQ(SaveUserFile(folder / "none/f.txt", "new", Saving::kNew), "No such file or directory");
  EXPECT_FALSE(UserFileExists(folder / "none"));
  EXPECT_TRUE(UserFileExists(folder.path()));
}

}  // namespace
}  // namespace platform
