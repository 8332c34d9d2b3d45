#include "platform/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ScopedCurrentFolder;
using support::TestFolder;

TEST(DosPathTest, ComponentsAreFoundCaseBlind) {
  TestFolder root;
  root.Write("MESSAGE/Gen/1.msg", "");
  root.Write("MESSAGE/Gen/2.MSG", "");
  root.Write("twice/ABC", "");
  root.Write("twice/abc", "");
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"\\MESSAGE\\GEN\\1.MSG", "/MESSAGE/Gen/1.msg"},
      {"/message/gen/2.msg", "/MESSAGE/Gen/2.MSG"},
      {"\\MESSAGE/GEN\\2.MSG", "/MESSAGE/Gen/2.MSG"},   // both separators, mixed
      {"\\MESSAGE\\\\GEN\\", "/MESSAGE/Gen"},           // doubled and trailing separators
      {"\\MESSAGE\\GEN\\3.MSG", "/MESSAGE/Gen/3.MSG"},  // a new name keeps the case given
      {"\\Missing\\Deeper\\X.Y", "/Missing/Deeper/X.Y"},
      {"\\twice\\Abc", "/twice/ABC"},  // several matches: the first in name order
      {"\\twice\\abc", "/twice/abc"},  // an exact name is taken as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(HostPath(root.path() + c.dos), root.path() + c.host);
  }
}

// The lookup keeps a folder's names between calls; the platform's own operations keep them
// true, so a name made, renamed or deleted here is found (or no longer found) at once.
TEST(DosPathTest, KeptFolderNamesFollowTheFileOperations) {
  TestFolder root;
  root.Write("Area/1.msg", "");
  const std::string area = root.path() + "\\AREA\\";
  EXPECT_EQ(HostPath(area + "1.MSG"), root / "Area/1.msg");
  EXPECT_EQ(HostPath(area + "2.MSG"), root / "Area/2.MSG");  // read the folder once

  TextChannel file;
  file.OpenOutput(area + "two.msg");
  file.Close();
  EXPECT_EQ(HostPath(area + "TWO.MSG"), root / "Area/two.msg");
  RenameFile(area + "TWO.MSG", area + "three.msg");
  EXPECT_EQ(HostPath(area + "TWO.MSG"), root / "Area/TWO.MSG");
  EXPECT_EQ(HostPath(area + "THREE.MSG"), root / "Area/three.msg");
  DeleteFile(area + "Three.Msg");
  EXPECT_EQ(HostPath(area + "THREE.MSG"), root / "Area/THREE.MSG");

  // Another program's change: running a child forgets what was kept.
  root.Write("Area/four.msg", "");
  ForgetFolderNames();
  EXPECT_EQ(HostPath(area + "FOUR.MSG"), root / "Area/four.msg");

  // A kept folder that moves is not found under its old name any more.
  RenameFile(root.path() + "\\AREA", root.path() + "\\Moved");
  EXPECT_EQ(HostPath(area + "1.MSG"), root / "AREA/1.MSG");
  EXPECT_EQ(HostPath(root.path() + "\\MOVED\\1.MSG"), root / "Moved/1.msg");
}

// More names with small letters than a folder keeps: each is still found case-blind, and
// the folder's changes still show.
TEST(DosPathTest, CrowdedFolderIsSearched) {
  TestFolder root;
  for (int n = 0; n < 1200; ++n) root.Write("Many/name" + std::to_string(n), "");
  root.Write("Many/ABC", "");
  root.Write("Many/x.msg", "");
  const std::string many = root.path() + "\\MANY\\";
  EXPECT_EQ(HostPath(many + "NAME7"), root / "Many/name7");
  EXPECT_EQ(HostPath(many + "X.MSG"), root / "Many/x.msg");
  EXPECT_EQ(HostPath(many + "abc"), root / "Many/ABC");
  EXPECT_EQ(HostPath(many + "NEW.MSG"), root / "Many/NEW.MSG");
  RenameFile(many + "X.MSG", many + "y.msg");
  EXPECT_EQ(HostPath(many + "Y.MSG"), root / "Many/y.msg");
  EXPECT_EQ(HostPath(many + "X.MSG"), root / "Many/X.MSG");
}

// Folders found later push the first out of the few kept; a file found in it before still
// works on its folder.
TEST(DosPathTest, FoundFileOutlivesTheKeptFolders) {
  TestFolder root;
  for (int n = 0; n < 20; ++n) root.Write(std::to_string(n) + "A/x", "");
  const HostFile first = FindHostFile(root.path() + "\\0A\\NEW");
  for (int n = 1; n < 20; ++n) HostPath(root.path() + "\\" + std::to_string(n) + "A\\X");
  const int fd = openat(first.folder_fd(), first.name().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_TRUE(root.Has("0A/NEW"));
}

// A lookup from inside a pass over the same folder, as a pass that deletes or counts may
// make; in a crowded folder the lookup reads the folder itself. Both see the whole folder.
TEST(DosPathTest, LookupDuringAPassOverTheFolder) {
  TestFolder root;
  for (int n = 0; n < 1100; ++n) root.Write("name" + std::to_string(n), "");
  root.Write("a", "");
  const HostFolder folder = FindHostFolder(root.path());
  int entries = 0;
  folder.ForEachEntry([&](const char*, unsigned char) {
    if (++entries == 1) {
      EXPECT_EQ(HostPath(root.path() + "\\A"), root / "a");
    }
  });
  EXPECT_EQ(entries, 1101);
}

TEST(DosPathTest, RelativePathsStayRelative) {
  TestFolder root;
  root.Write("Sub/File", "");
  root.Write("Other/sub/file", "");
  {
    ScopedCurrentFolder here(root.path());
    EXPECT_EQ(HostPath("SUB\\FILE"), "Sub/File");
    EXPECT_EQ(HostPath("$DIRTEMP.DAT"), "$DIRTEMP.DAT");
    EXPECT_EQ(HostPath(".\\sub"), "./Sub");
  }
  // The same text from another current directory, changed behind the lookup's back.
  ScopedCurrentFolder there(root / "Other");
  EXPECT_EQ(HostPath("SUB\\FILE"), "sub/file");
}

TEST(DosPathTest, DeviceNames) {
  const struct {
    const char* name;
    Device device;
  } cases[] = {
      {"CON", Device::kConsole},
      {"con", Device::kConsole},
      {"NUL", Device::kNull},
      {"PRN", Device::kPrinter},
      {"LPT1", Device::kPrinter},
      {"lpt3:", Device::kPrinter},
      {"LPT2.TXT", Device::kPrinter},
      {"C:\\X\\NUL", Device::kNull},
      {"/tmp/x/lpt1", Device::kPrinter},
      {"LPT4", Device::kNone},
      {"CONFIG", Device::kNone},
      {"LPT1\\A", Device::kNone},
      {"", Device::kNone},
      {"NULL", Device::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceOf(c.name), c.device);
  }
}

TEST(DosPathTest, FolderAndBaseName) {
  const struct {
    const char* path;
    const char* folder;
    const char* base;
  } cases[] = {
      {"C:\\A\\B.MSG", "C:\\A", "B.MSG"},
      {"/tmp/x\\INBOUND\\*.*", "/tmp/x\\INBOUND", "*.*"},
      {"NAME", "", "NAME"},
      {"\\NAME", "\\", "NAME"},
      {"A\\", "A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DosFolderOf(c.path), c.folder);
    EXPECT_EQ(DosBaseNameOf(c.path), c.base);
  }
}

}  // namespace
}  // namespace platform
