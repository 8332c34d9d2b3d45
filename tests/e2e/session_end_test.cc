// A run ended from outside: SIGTERM, SIGHUP or a terminal that was closed. Once start-up has
// read the marks they are written as Q writes them, with no pack question; the text of a
// reply under way is kept in the root for the next start to name.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class Ending { kTerm, kHangUp, kClose };

struct Way {
  const char* name;
  Ending ending;
} const kWays[] = {
    {"SIGTERM", Ending::kTerm}, {"SIGHUP", Ending::kHangUp}, {"closed", Ending::kClose}};

void End(Terminal& reader, Ending ending) {
  if (ending == Ending::kTerm) reader.Signal(SIGTERM);
  if (ending == Ending::kHangUp) reader.Signal(SIGHUP);
  if (ending == Ending::kClose) reader.Close();
}

// The status a run ended that way gives: death by the signal; a closed terminal hangs up the
// session, and the reader sees either the signal or its input's end first.
void ExpectStatus(int status, Ending ending) {
  switch (ending) {
    case Ending::kTerm:
      EXPECT_EQ(status, 128 + SIGTERM);
      break;
    case Ending::kHangUp:
      EXPECT_EQ(status, 128 + SIGHUP);
      break;
    case Ending::kClose:
      EXPECT_TRUE(status == 128 + SIGHUP || status == 1) << status;
      break;
  }
}

// The names in the root that begin with `prefix`.
std::vector<std::string> NamesIn(const TestBase& base, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(base.root())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// The clock starts at 2026-12-01 10:00; the editor waits for a line and leaves the work file
// as it found it.
std::vector<std::string> EditorEnv() {
  std::string asan = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  return {std::string("LD_PRELOAD=") + ROVIK_FAKETIME, "FAKETIME=@2026-12-01 10:00:00",
          "ASAN_OPTIONS=" + asan, "TEST_EDITOR_WAIT=1", "TEST_EDITOR_INPUT"};
}

// Message 3 read, so its mark is the run's; LASTMARK.BBS still holds 0.
std::unique_ptr<Terminal> StartAndReadThree(TestBase& base) {
  base.InstallPacker();
  base.WriteFile("LASTMARK.BBS", " 0 \r\n");
  auto reader = base.StartReaderAtMenu(EditorEnv());
  reader->Send("3\r");
  EXPECT_TRUE(reader->WaitFor("Please press any key to continue..")) << reader->ScreenText();
  reader->Send(" ");
  EXPECT_TRUE(WaitForCommandLine(*reader));
  return reader;
}

TEST(SessionEndTest, MarksAreWrittenAsQuitWritesThemWithoutThePackQuestion) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    TestBase base({{"GEN", "General", 5}});
    auto reader = StartAndReadThree(base);
    reader->Send("e\r");  // mail was started: Q would ask about packing
    ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
    End(*reader, way.ending);
    ExpectStatus(reader->WaitExit(), way.ending);
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 3 \r\n");
    EXPECT_EQ(base.ReadFile("PACKLOG"), "");
    EXPECT_TRUE(NamesIn(base, "UNSENT-").empty()) << "no text was written yet";
  }
}

// Before start-up has read the marks, nothing is written.
TEST(SessionEndTest, BeforeStartUpHasReadTheMarksNothingIsWritten) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    TestBase base({{"GEN", "General", 5}});
    base.WriteFile("LASTMARK.BBS", " 2 \r\n");
    auto reader = base.StartReader();
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
    End(*reader, way.ending);
    ExpectStatus(reader->WaitExit(), way.ending);
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 2 \r\n");
  }
}

// Keys from a script, on the terminal's screen: the input's end is no lost terminal, and
// ends the run without writing the marks.
TEST(SessionEndTest, AScriptsInputThatEndsLeavesTheMarks) {
  TestBase base({{"GEN", "General", 5}});
  base.WriteFile("LASTMARK.BBS", " 0 \r\n");
  const std::string rovik = std::string(ROVIK_BIN_DIR) + "/rovik";
  Terminal reader({"/bin/sh", "-c", "printf ' 3\\r ' | exec " + rovik}, base.Env());
  EXPECT_EQ(reader.WaitExit(), 1) << reader.ScreenText();
  EXPECT_TRUE(reader.WaitFor(" Msg No: 3 ", 1, 0)) << reader.ScreenText();  // the mark is 3
  EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 0 \r\n");
}

// A reply broken off in the editor: the marks are written once the editor is done, its text
// is kept under a dated name beside MSGTEMP$, and the next start says once where it is.
TEST(SessionEndTest, AReplyBrokenOffInTheEditorIsKeptAndNamedAtTheNextStart) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    TestBase base({{"GEN", "General", 5}});
    auto reader = StartAndReadThree(base);
    reader->Send("r\r");
    ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?", 8)) << reader->ScreenText();
    reader->Send("y");
    ASSERT_TRUE(reader->WaitFor("Editing")) << reader->ScreenText();
    const std::string work = base.ReadFile("MSGTEMP$");
    ASSERT_NE(work.find("Body of message 3"), std::string::npos) << work;
    End(*reader, way.ending);
    if (way.ending != Ending::kClose) {
      reader->Settle();
      EXPECT_TRUE(reader->Running()) << "the signal waits for the editor";
      reader->Send("\r");  // the editor is done
    }
    ExpectStatus(reader->WaitExit(), way.ending);
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 3 \r\n");
    EXPECT_EQ(base.ReadFile("MSGTEMP$"), work);
    EXPECT_FALSE(base.Exists("MESSAGE/GEN/6.MSG"));
    const std::vector<std::string> kept = NamesIn(base, "UNSENT-");
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_TRUE(kept[0].starts_with("UNSENT-20261201-10")) << kept[0];
    EXPECT_TRUE(kept[0].ends_with(".NEW")) << kept[0];
    EXPECT_EQ(base.ReadFile(kept[0]), work);

    auto next = base.StartReaderAtMenu();
    const std::string named = kept[0].substr(0, kept[0].size() - 4) + ".TXT";
    // The line runs on into row 6 for a long path.
    EXPECT_TRUE((next->Row(5) + next->Row(6))
                    .starts_with("The unfinished message of the last run is in " + base.root() +
                                 "/" + named))
        << next->ScreenText();
    EXPECT_EQ(base.ReadFile(named), work);
    EXPECT_FALSE(base.Exists(kept[0]));
    next->Send("x\r");  // no command: the menu again, without the line
    ASSERT_TRUE(WaitForCommandLine(*next));
    EXPECT_EQ(next->Row(5) + next->Row(6), Padded("") + Padded("")) << next->ScreenText();
  }
}

}  // namespace
}  // namespace e2e
