// What is missing is named, with where it was looked for and what becomes of the mail: the
// distributor or the packer not in the root, a root that is no base.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(MissingTest, AMissingDistributorIsNamedUntilAKeyAndTheMailStays) {
  TestBase base;
  base.RemoveFile("TAMSEL");
  base.WriteFile("INBOUND/MAIL1.ZIP", "a bag");
  auto reader = base.StartReader();
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor("TAMSEL was not found in " + base.root())) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor("stay there, unfiled")) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor("Press any key to continue")) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(base.Exists("INBOUND/MAIL1.ZIP"));
}

TEST(MissingTest, AMissingPackerIsNamedUntilAKeyAndTheRunFails) {
  TestBase base;
  base.RemoveFile("MOLSKA");
  auto reader = base.StartReaderAtMenu();
  reader->Send("r\r");  // an answer, with nothing read: new mail all the same
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("q\r");
  ASSERT_TRUE(reader->WaitFor("Do you wish to pack your mails?", 4)) << reader->ScreenText();
  reader->Send("y");
  ASSERT_TRUE(reader->WaitFor("MOLSKA was not found in " + base.root())) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor("the mail stays unsent")) << reader->ScreenText();
  reader->Send(" ");
  EXPECT_EQ(reader->WaitExit(), 1) << reader->ScreenText();
}

// A root that is not there or empty is no base: one line says so and how to make one, and
// nothing is made there.
TEST(MissingTest, ARootThatIsNoBaseIsToldInOneLine) {
  for (const char* kind : {"missing", "empty"}) {
    SCOPED_TRACE(kind);
    TestBase base;
    const std::string root = base.root() + (std::string(kind) == "missing" ? "/GONE" : "/EMPTY");
    if (std::string(kind) == "empty") fs::create_directory(root);
    auto reader = base.StartReader({"VEXOPATH=" + root});
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
    reader->Send(" ");
    EXPECT_EQ(reader->WaitExit(), 1) << reader->ScreenText();
    EXPECT_NE(reader->ScreenText().find("rovik --new-base"), std::string::npos)
        << reader->ScreenText();
    EXPECT_FALSE(fs::exists(root + "/BASE.LCK"));
  }
}

}  // namespace
}  // namespace e2e
