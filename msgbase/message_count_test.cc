#include "msgbase/message_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

namespace fs = std::filesystem;

// A root in a fresh temporary folder, made the current directory as the reader makes it.
struct ScratchRoot {
  const std::string& root() const { return folder.path(); }
  void Touch(const std::string& relative) const { folder.Write(relative, "x\r\n"); }

  support::TestFolder folder;
  support::ScopedCurrentFolder here{folder.path()};
};

TEST(MessagePathTest, DigitsWithoutBlankOrLeadingZero) {
  EXPECT_EQ(MessagePath("/r", "LOCAL", 7), "/r\\MESSAGE\\LOCAL\\7.MSG");
  EXPECT_EQ(MessagePath("C:\\V", "GEN", 12), "C:\\V\\MESSAGE\\GEN\\12.MSG");
}

TEST(CountListingTest, CountsTheFilesOfTheFolder) {
  ScratchRoot base;
  fs::create_directories(base.root() + "/MESSAGE/EMPTY");
  for (int n = 1; n <= 12; ++n) base.Touch("MESSAGE/GEN/" + std::to_string(n) + ".MSG");
  EXPECT_EQ(CountListing(base.root(), "EMPTY"), 0);
  EXPECT_EQ(CountListing(base.root(), "GEN"), 12);
  EXPECT_EQ(CountListing(base.root(), "gen"), 12);     // names are case-blind
  EXPECT_EQ(CountListing(base.root(), "MISSING"), 0);  // lists as empty
  EXPECT_FALSE(fs::exists(base.root() + "/$DIRTEMP.DAT"));
}

TEST(CountListingTest, ListingFileItselfIsNotCounted) {
  ScratchRoot base;
  base.Touch("A.TXT");
  fs::create_directories(base.root() + "/MESSAGE");
  // The folder "MESSAGE\.." is the current directory, where the listing file lies: A.TXT
  // and MESSAGE count, $DIRTEMP.DAT does not.
  EXPECT_EQ(CountListing(base.root(), ".."), 2);
}

// Where the listing file cannot be made, the count goes as a missing listing goes: the
// file is not found, not open, and not there to delete.
TEST(CountListingTest, ListingFileThatCannotBeMadeIsNotFound) {
  ScratchRoot base;
  base.Touch("MESSAGE/GEN/1.MSG");
  fs::create_directories(base.root() + "/GONE");
  fs::current_path(base.root() + "/GONE");
  fs::remove(base.root() + "/GONE");
  const std::vector<int> errors = support::ErrorsOf([&base] { CountListing(base.root(), "GEN"); });
  EXPECT_EQ(errors, (std::vector<int>{platform::kFileNotFound, platform::kBadFileMode,
                                      platform::kFileNotFound}));
}

}  // namespace
}  // namespace msgbase
