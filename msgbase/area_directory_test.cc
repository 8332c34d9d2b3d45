#include "msgbase/area_directory.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/run_error.h"

namespace msgbase {
namespace {

TEST(AreaLineTest, ReaderAndDistributorSplitDifferently) {
  struct Row {
    const char* line;
    const char* reader_folder;
    const char* reader_name;
    const char* distributor_folder;
    const char* distributor_name;
  } rows[] = {
      {"GEN General chat", "GEN", "General chat", "GEN", "General chat"},
      {"GEN    General", "GEN", "General", "GEN", "General"},
      {"  GEN General", "", "GEN General", "GEN", "General"},
      {"GEN\tX General", "GEN\tX", "General", "GEN\tX", "General"},  // a tab is no blank
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const AreaLine reader = SplitAreaLineReader(row.line);
    EXPECT_EQ(reader.folder, row.reader_folder);
    EXPECT_EQ(reader.name, row.reader_name);
    const AreaLine distributor = SplitAreaLineDistributor(row.line);
    EXPECT_EQ(distributor.folder, row.distributor_folder);
    EXPECT_EQ(distributor.name, row.distributor_name);
  }
}

TEST(AreaLineTest, LineWithoutBlankIsIllegalFunctionCall) {
  static std::vector<int> errors;
  platform::InstallErrorHandler([](int code) { errors.push_back(code); });
  struct Row {
    const char* line;
    bool reader_fails;
  } rows[] = {{"GEN", true}, {"", true}, {"GEN ", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    errors.clear();
    SplitAreaLineReader(row.line);
    EXPECT_EQ(errors, row.reader_fails ? std::vector<int>{5} : std::vector<int>{});
    errors.clear();
    SplitAreaLineDistributor(row.line);  // "GEN " keeps no blank once trimmed
    EXPECT_EQ(errors, std::vector<int>{5});
  }
  EXPECT_EQ(SplitAreaLineReader("GEN ").folder, "GEN");
  EXPECT_EQ(SplitAreaLineReader("GEN ").name, "");
  platform::InstallErrorHandler(nullptr);
}

}  // namespace
}  // namespace msgbase
