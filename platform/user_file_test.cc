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
    TestFolder folder;
    if (c.before != nullptr) folder.Write("f.txt", c.before);
    EXPECT_EQ(SaveUserFile(folder / "f.txt", "new", c.how), c.reason);
    EXPECT_EQ(folder.Read("f.txt"), c.after);
    EXPECT_EQ(EntriesIn(folder), 1);
  }
}

TEST(UserFileTest, AReplacedFileKeepsItsMode) {
  TestFolder folder;
  folder.Write("f.txt", "old");
  chmod((folder / "f.txt").c_str(), 0640);
  ASSERT_EQ(SaveUserFile(folder / "f.txt", "new", Saving::kOverwrite), "");
  struct stat st {};
  ASSERT_EQ(stat((folder / "f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

TEST(UserFileTest, AMissingFolderIsTheReason) {
  TestFolder folder;
  EXPECT_EQ(SaveUserFile(folder / "none/f.txt", "new", Saving::kNew), "No such file or directory");
  EXPECT_FALSE(UserFileExists(folder / "none"));
  EXPECT_TRUE(UserFileExists(folder.path()));
}

}  // namespace
}  // namespace platform
