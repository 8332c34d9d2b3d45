// A member read back from an archive the packer wrote; an archive that is damaged, or no
// archive at all, says why; a write that fails lets the archive go.
#include "packer/zip_reader.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "packer/zip_writer.h"
#include "platform/run_error.h"
#include "tests/support/test_files.h"

namespace packer {
namespace {

using support::TestFolder;

// The archive of one member: its name and its bytes.
std::string Zip(const TestFolder& folder, const std::string& member, const std::string& bytes) {
  folder.Write("BODY.TXT", bytes);
  std::filesystem::remove(folder / "REP.ZIP");
  WriteZipOfOneMember(folder / "REP.ZIP", member, 823233600, "", folder / "BODY.TXT");
  return folder.Read("REP.ZIP");
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

TEST(ZipReaderTest, MemberIsCopiedWholeOrTheArchiveSaysWhyNot) {
  std::string text;
  for (int k = 0; k < 20000; ++k) text += "line " + std::to_string(k) + "\r\n";
  const struct Row {
    const char* name;
    const char* member;  // as the archive names it
    size_t keep;         // bytes of the archive kept; 0 for all
    bool garbage;        // the file is no archive
    const char* why;     // empty when the member comes out whole
  } rows[] = {
      {"same name", "BOARD.MSG", 0, false, ""},
      {"other case", "board.msg", 0, false, ""},
      {"another member only", "OTHER.MSG", 0, false, "it holds no BOARD.MSG"},
      // A name in a folder of the archive is another member.
      {"in a folder", "SUB/BOARD.MSG", 0, false, "it holds no BOARD.MSG"},
      {"cut short", "BOARD.MSG", 2000, false, "its BOARD.MSG cannot be unpacked"},
      {"no archive", "BOARD.MSG", 0, true, "it is no ZIP archive"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TestFolder folder;
    const std::string bytes = Zip(folder, row.member, text);
    if (row.keep != 0) folder.Write("REP.ZIP", bytes.substr(0, row.keep));
    if (row.garbage) folder.Write("REP.ZIP", std::string(4000, 'x'));
    std::string why;
    bool copied = false;
    EXPECT_TRUE(support::ErrorsOf([&] {
                  copied = CopyZipMember(folder / "REP.ZIP", "BOARD.MSG", folder / "OUT.MSG", why);
                }).empty());
    EXPECT_EQ(copied, std::string(row.why).empty());
    EXPECT_EQ(why, row.why);
    if (copied) {
      EXPECT_EQ(folder.Read("OUT.MSG"), text);
    }
  }
}

TEST(ZipReaderTest, FailedWriteRaisesItsErrorAndLetsTheArchiveGo) {
  const TestFolder folder;
  Zip(folder, "BOARD.MSG", "text");
  struct Raised {
    int code;
  };
  const size_t before = OpenDescriptors();
  std::string why;
  int raised = 0;
  try {
    // As the packer's handler does, the error ends the call by a throw.
    const platform::ScopedErrorHandler handler([](int code) { throw Raised{code}; });
    CopyZipMember(folder / "REP.ZIP", "BOARD.MSG", folder / "GONE/OUT.MSG", why);
  } catch (const Raised& error) {
    raised = error.code;
  }
  EXPECT_NE(raised, 0);
  EXPECT_EQ(OpenDescriptors(), before);
}

// Several members in one pass: each wanted name found is copied, into a file or into
// memory, one not there is left not found, and one past the bytes it may hold says so.
TEST(ZipReaderTest, MembersAreCopiedInOnePassAndATooLargeOneSaysWhy) {
  const TestFolder folder;
  folder.Write("HEAD.TXT", "sections");
  WriteZipOfMembers(folder / "REP.ZIP", 823233600,
                    {{"BOARD.MSG", "text", ""},
                     {"headers.dat", "", folder / "HEAD.TXT"},
                     {"TODOOR.EXT", "ADD 5\r\n", ""}});
  for (const size_t most : {size_t{100}, size_t{3}}) {
    SCOPED_TRACE(most);
    std::string door = "before";
    const std::string msg = folder / "OUT.MSG";
    const std::string dat = folder / "OUT.DAT";
    const std::string txt = folder / "OUT.TXT";
    std::vector<ZipMemberCopy> members = {
        {.name = "BOARD.MSG", .to_dos_path = msg},
        {.name = "HEADERS.DAT", .to_dos_path = dat},
        {.name = "TODOOR.EXT", .bytes = &door, .most_bytes = most},
        {.name = "OTHER.TXT", .to_dos_path = txt},
    };
    std::string why;
    const bool copied = CopyZipMembers(folder / "REP.ZIP", members, why);
    EXPECT_EQ(copied, most == 100);
    EXPECT_EQ(why, most == 100 ? "" : "its TODOOR.EXT is too large");
    EXPECT_EQ(folder.Read("OUT.MSG"), "text");
    EXPECT_EQ(folder.Read("OUT.DAT"), "sections");
    if (copied) {
      EXPECT_EQ(door, "ADD 5\r\n");
    }
    EXPECT_TRUE(members[0].found && members[1].found && members[2].found);
    EXPECT_FALSE(members[3].found);
    EXPECT_FALSE(std::filesystem::exists(folder / "OUT.TXT"));
  }
}

}  // namespace
}  // namespace packer
