#include "platform/file_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/run_error.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::TestFolder;

std::string Bytes(int n, std::size_t size) {
  std::string bytes = std::to_string(n) + ":";
  bytes.resize(size, static_cast<char>('a' + n % 26));
  return bytes;
}

// Every file is named whole: small ones many to a queue, and one larger than a queue holds.
TEST(FileWritersTest, EveryFileHandedOverIsNamedWhole) {
  TestFolder root;
  root.Write("A/.keep", "");
  root.Write("B/.keep", "");
  FileWriters writers(3);
  for (int n = 1; n <= 300; ++n) {
    writers.Write(n % 2, root / (n % 2 == 0 ? "A/" : "B/") + std::to_string(n) + ".MSG",
                  Bytes(n, n == 150 ? 3 << 20 : 100 + n));
  }
  writers.Drain();
  for (int n = 1; n <= 300; ++n) {
    EXPECT_EQ(root.Read((n % 2 == 0 ? "A/" : "B/") + std::to_string(n) + ".MSG"),
              Bytes(n, n == 150 ? 3 << 20 : 100 + n))
        << n;
  }
}

// A file whose name is taken fails on its writer's thread; the failure is raised on the
// caller's, with that file as its place, once: the file there keeps its bytes, and no file
// of that lane after it, nor any handed over later, gets a name.
TEST(FileWritersTest, AWritersFailureIsRaisedOnTheCallersThreadAndNamesNothingAfterIt) {
  TestFolder root;
  root.Write("5.MSG", "there first");
  std::vector<std::thread::id> raised_on;
  std::string place;
  {
    const ScopedErrorHandler handler([&](int code) {
      EXPECT_EQ(code, kFileAlreadyExists);
      raised_on.push_back(std::this_thread::get_id());
      place = LastErrorPlace();
    });
    FileWriters writers(2);
    for (int n = 1; n <= 10; ++n) writers.Write(0, root / std::to_string(n) + ".MSG", Bytes(n, 10));
    writers.Drain();
    writers.Write(1, root / "11.MSG", Bytes(11, 10));
    writers.Drain();
  }
  EXPECT_EQ(raised_on, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(place, root / "5.MSG");
  EXPECT_EQ(root.Read("5.MSG"), "there first");
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(root.Read(std::to_string(n) + ".MSG"), Bytes(n, 10));
  for (int n = 6; n <= 11; ++n) EXPECT_FALSE(root.Has(std::to_string(n) + ".MSG")) << n;
}

}  // namespace
}  // namespace platform
