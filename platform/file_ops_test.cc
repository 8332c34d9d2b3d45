/*
 * Runs the file services on real files in a folder each test makes for itself, and checks both
 * what is left on disk and the error numbers raised. ErrorsOf takes the call as a lambda and its
 * result is compared as a list, so an empty list stands for success and one error too many fails
 * as well. Several names are given in another case than on disk, or with backslashes, so the DOS
 * path lookup is tested together with the system calls.
 */
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ErrorsOf;
using support::ScopedCurrentFolder;
using support::TestFolder;

using Names = std::vector<std::string>;

TEST(FileOpsTest, DeleteMatchingTakesRegularFilesByWildcardCaseBlind) {
  // "?.MSG" leaves 10.MSG because "?" takes exactly one character, and "*.*" takes README although
  // it has no dot. The names left must be listed in byte order, as FilesIn sorts them: "1.MSG"
  // comes before "10.MSG" because "." sorts before "0".
  const struct {
    const char* pattern;
    Names left;
  } cases[] = {
      {"*.*", {}},
      {"*", {}},
      {"*.msg", {"README", "ZIP$.TMP"}},
      {"?.MSG", {"10.MSG", "README", "ZIP$.TMP"}},
      {"zip$.*", {"1.MSG", "10.MSG", "2.msg", "README"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    TestFolder root;
    for (const char* name : {"1.MSG", "2.msg", "10.MSG", "README", "ZIP$.TMP", "SUB/1.MSG"}) {
      root.Write(name, "x");
    }
    EXPECT_EQ(ErrorsOf([&] { DeleteMatching(root.path() + "\\" + c.pattern); }),
              std::vector<int>{});
    EXPECT_EQ(FilesIn(root.path()), c.left);
    EXPECT_TRUE(root.Has("SUB/1.MSG"));  // folders and what they hold stay
    // The lookup does not keep a name deleted here: a new 2.MSG gets the name given.
    if (!root.Has("2.msg")) {
      EXPECT_EQ(HostPath(root.path() + "\\2.MSG"), root / "2.MSG");
    }
  }
}

TEST(FileOpsTest, DeleteMatchingWithoutMatchIsFileNotFound) {
  TestFolder root;
  root.Write("1.MSG", "");
  EXPECT_EQ(ErrorsOf([&] { DeleteMatching(root / "*.BAG"); }), std::vector<int>{kFileNotFound});
  // EMPTY is never made here: a missing folder counts as no match, error 53, and not as a path
  // error.
  EXPECT_EQ(ErrorsOf([&] { DeleteMatching(root / "EMPTY\\*.*"); }),
            std::vector<int>{kFileNotFound});
  EXPECT_TRUE(root.Has("1.MSG"));
}

TEST(FileOpsTest, RenameMovesTheFileAndNeverOverwrites) {
  TestFolder root;
  root.Write("3.MSG", "three");
  root.Write("1.MSG", "one");
  EXPECT_EQ(ErrorsOf([&] { RenameFile(root / "3.msg", root / "2.MSG"); }), std::vector<int>{});
  EXPECT_EQ(root.Read("2.MSG"), "three");
  EXPECT_FALSE(root.Has("3.MSG"));

  // The target is found case-blind as 1.MSG, so the name counts as taken although "1.msg" itself
  // is not on disk.
  EXPECT_EQ(ErrorsOf([&] { RenameFile(root / "2.MSG", root / "1.msg"); }),
            std::vector<int>{kFileAlreadyExists});
  EXPECT_EQ(root.Read("1.MSG"), "one");
  EXPECT_EQ(root.Read("2.MSG"), "three");

  EXPECT_EQ(ErrorsOf([&] { RenameFile(root / "9.MSG", root / "8.MSG"); }),
            std::vector<int>{kFileNotFound});
}

TEST(FileOpsTest, FailuresCarryTheirNumbers) {
  TestFolder root;
  root.Write("FILE", "");
  const std::string old = std::filesystem::current_path();
  EXPECT_EQ(ErrorsOf([&] { DeleteFile(root / "GONE"); }), std::vector<int>{kFileNotFound});
  EXPECT_EQ(ErrorsOf([&] { ChangeDirectory(root / "GONE"); }), std::vector<int>{kPathNotFound});
  // A file in the folder's place gets the same error as a missing name, since the folder test
  // comes before chdir; the current directory is therefore untouched in both cases.
  EXPECT_EQ(ErrorsOf([&] { ChangeDirectory(root / "FILE"); }), std::vector<int>{kPathNotFound});
  EXPECT_EQ(std::filesystem::current_path(), old);
}

TEST(FileOpsTest, RemovalsTakeOnlyWhatTheyName) {
  TestFolder root;
  // Writing a file and removing it again leaves its folder behind, empty.
  root.Write("EMPTY/.keep", "");
  std::filesystem::remove(root / "EMPTY/.keep");
  root.Write("FULL/A", "x");
  root.Write("OUTSIDE", "kept");
  root.Write("TREE/SUB/B", "x");
  std::filesystem::create_symlink(root / "OUTSIDE", root / "TREE/LINK");
  root.Write("AWAY/C", "kept");
  std::filesystem::create_symlink(root / "AWAY", root / "TREE/SUB/FOLDER LINK");
  std::filesystem::create_symlink(root / "AWAY", root / "LINKED");
  root.Write("FILE", "");
  const struct {
    const char* name;
    std::function<void()> call;
    std::vector<int> errors;
    const char* gone;  // "" when nothing goes
  } cases[] = {
      {"empty folder", [&] { RemoveFolderIfEmpty(root.path() + "\\empty"); }, {}, "EMPTY"},
      {"folder holding a file", [&] { RemoveFolderIfEmpty(root / "FULL"); }, {}, ""},
      {"no folder", [&] { RemoveFolderIfEmpty(root / "NONE"); }, {}, ""},
      {"a file in its place", [&] { RemoveFolderIfEmpty(root / "FILE"); }, {kPathNotFound}, ""},
      {"tree", [&] { RemoveTree(root.path() + "\\tree"); }, {}, "TREE"},
      {"no tree", [&] { RemoveTree(root / "NONE"); }, {}, ""},
      {"a link at the name", [&] { RemoveTree(root / "LINKED"); }, {}, "LINKED"},
      {"path through a file", [&] { RemoveTree(root / "FILE/X"); }, {kPathNotFound}, ""},
      {"... left for later",
       [&] { RemoveTree(root / "FILE/X", OnFailure::kLeaveForLater); },
       {},
       ""},
  };
  // The cases share one folder and run in order, so what one removes is gone for those after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorsOf(c.call), c.errors);
    if (*c.gone != '\0') {
      EXPECT_FALSE(root.Has(c.gone));
      EXPECT_FALSE(FolderExists(root / c.gone));  // no name of it is kept
    }
  }
  EXPECT_TRUE(root.Has("FULL/A"));
  // The links went, not what they point to.
  EXPECT_EQ(root.Read("OUTSIDE"), "kept");
  // AWAY was linked from inside TREE and by LINKED; a removal that went through either link would
  // have deleted C.
  EXPECT_EQ(root.Read("AWAY/C"), "kept");
}

TEST(FileOpsTest, ChangeDirectoryFindsTheFolderCaseBlind) {
  TestFolder root;
  root.Write("Base/x", "");
  const ScopedCurrentFolder back(std::filesystem::current_path().string());
  EXPECT_EQ(ErrorsOf([&] { ChangeDirectory(root / "BASE"); }), std::vector<int>{});
  EXPECT_EQ(std::filesystem::current_path(), root / "Base");
}

TEST(FileOpsTest, MakeDirectoryAndTheTests) {
  TestFolder root;
  // Each prefix of the path is made in turn, MESSAGE, then NEW, then DEEP, and one already there
  // is passed over.
  MakeDirectory(root / "MESSAGE\\NEW\\DEEP");
  EXPECT_TRUE(FolderExists(root / "message\\new\\deep"));
  EXPECT_FALSE(FileExists(root / "MESSAGE\\NEW"));
  root.Write("MESSAGE/NEW/b.msg", "12345");
  root.Write("MESSAGE/NEW/A.MSG", "");
  EXPECT_TRUE(FileExists(root / "MESSAGE\\NEW\\B.MSG"));
  EXPECT_EQ(FileSize(root / "MESSAGE\\NEW\\B.MSG"), 5);
  EXPECT_EQ(FileSize(root / "MESSAGE\\NEW\\C.MSG"), -1);
  // The names keep their spelling on disk, DEEP is left out as a folder, and "A" sorts before "b"
  // by byte value.
  EXPECT_EQ(FilesIn(root / "MESSAGE\\NEW"), (Names{"A.MSG", "b.msg"}));
  EXPECT_EQ(FilesIn(root / "NONE"), Names{});
}

}  // namespace
}  // namespace platform
