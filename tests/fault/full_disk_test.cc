// A disk with no room: the reader still starts and reads, and says that its marks could not
// be written; the distributor says why it does not unpack, with the figures and the
// setting, and leaves no scratch file behind.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/fault/fault_base.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

// A small file system of its own, gone at the end of the scope.
class SmallDisk {
 public:
  explicit SmallDisk(const char* size) : mount_point_(top_.path() + "/small") {
    fs::create_directories(mount_point_);
    mounted_ = mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(mount_point_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& path() const { return mount_point_; }
  // Writes a file until the disk takes no more.
  void Fill() const {
    std::ofstream out(mount_point_ + "/FILL", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }

 private:
  support::TestFolder top_;
  std::string mount_point_;
  bool mounted_ = false;
};

TEST(FullDiskReaderTest, TheReaderStartsAndReadsOnAFullDiskAndSaysTheMarksWereNotWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  SmallDisk disk("size=2m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: skipped";
  const std::string root = disk.path() + "/base";
  ASSERT_EQ(RunProgram(disk.path(), "rovik", {}, {}).status, 1);  // a folder that is no base
  const std::string bin = std::getenv("ROVIK_BIN") != nullptr ? std::getenv("ROVIK_BIN") : "";
  ASSERT_EQ(
      std::system((bin + "/rovik --new-base " + root + " --user 'Anna Berg' >/dev/null").c_str()),
      0);
  const std::string marks = ReadFile(root + "/LASTMARK.BBS");
  disk.Fill();
  // The title's key, then Q at the menu (the distributor's report leaves the key it waits for).
  const ProgramRun run = RunProgram(root, "rovik", {"sh", "-c", "printf ' q\\r' | \"$0\""});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Current Message Base:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The disk is full: the marks of this run"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(root + "/LASTMARK.BBS"), marks);
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
}

TEST(FullDiskReaderTest, ABagRefusedForTheFreeSpaceMarginIsToldWithTheFiguresAndTheSetting) {
  if (geteuid() != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  SmallDisk disk("size=1400k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: skipped";
  const std::string root = disk.path() + "/base";
  const Delivery delivery = MakeDelivery(root, 50);
  const ProgramRun run = RunTamsel(root);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Not unpacked for want of room: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("free on the disk, which would leave less than 16777216 bytes"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("(ROVIK_MIN_FREE_MB)"), std::string::npos) << run.output;
  EXPECT_TRUE(FilesUnder(root + "/MESSAGE") == delivery.before);
  for (const auto& [path, bytes] : FilesUnder(root + "/INBOUND")) {
    EXPECT_TRUE(path.ends_with(".ZIP")) << path << " left in INBOUND";
  }
}

}  // namespace
}  // namespace fault
