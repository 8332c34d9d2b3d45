// A new message base from rovik --new-base, taken into use as a new user would, and the
// flags every program answers before it draws a screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kBin = ROVIK_BIN_DIR;

// A fresh empty folder, removed with what it holds.
struct Folder {
  std::string path;
  Folder() {
    char pattern[] = "/tmp/rovik-setup-XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every name under the folder with its contents (a link: its target).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else {
      tree[name] = entry.is_directory() ? "<folder>" : Read(entry.path());
    }
  }
  return tree;
}

// Runs a program in the terminal until it ends; its status, and the screen in `screen`.
int RunToEnd(std::vector<std::string> argv, const std::string& cwd, std::string& screen,
             std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "TERM=xterm"}) {
  Terminal terminal(std::move(argv), std::move(env), cwd);
  const int status = terminal.WaitExit();
  screen = terminal.ScreenText();
  return status;
}

TEST(SetupTest, ANewBaseFilesItsFirstMailAndTheReaderRunsOnIt) {
  Folder top;
  std::string screen;
  ASSERT_EQ(RunToEnd({kBin + "/rovik", "--new-base", "mail", "--user", "Anna B\u00e9rg", "--area",
                      "GEN=General", "--area", "ROVIK=Rovik Users"},
                     top.path, screen),
            0)
      << screen;
  EXPECT_NE(screen.find("New message base in " + top.path + "/mail"), std::string::npos) << screen;
  const fs::path root = fs::path(top.path) / "mail";
  EXPECT_EQ(Read(root / "VEXODIR.BBS"), "GEN General\r\nROVIK Rovik Users\r\n");
  // The name typed in UTF-8 is held in code page 437.
  EXPECT_EQ(Read(root / "USERID.BBS"), "Anna B\x82rg\r\n\r\n\r\n\r\nPRN\r\n");
  EXPECT_EQ(Read(root / "LASTMARK.BBS"), " 0 \r\n 0 \r\n");
  EXPECT_EQ(Read(root / "VEXOHELP.BBS"), Read(kBin + "/../share/rovik/VEXOHELP.BBS"));
  EXPECT_EQ(fs::read_symlink(root / "TAMSEL"), fs::canonical(kBin + "/tamsel"));
  for (const char* folder : {"MESSAGE/GEN", "MESSAGE/ROVIK", "INBOUND", "OUTBOUND", "BADMAIL"}) {
    EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  }

  const std::string bag =
      "python3 " ROVIK_SOURCE_DIR "/scripts/demo-bag " + (root / "INBOUND").string();
  ASSERT_EQ(std::system(bag.c_str()), 0);
  // A relative VEXOPATH, as a user in the folder above would give it.
  Terminal reader({kBin + "/rovik"},
                  {"VEXOPATH=mail", "PATH=" ROVIK_TEST_BIN_DIR ":/usr/bin:/bin", "LANG=C.UTF-8",
                   "TERM=xterm", "VISUAL=test_editor"},
                  top.path);
  ASSERT_TRUE(reader.WaitFor("Please press any key to continue", 23)) << reader.ScreenText();
  reader.Send(" ");
  ASSERT_TRUE(reader.WaitFor("Total Messages:  4")) << reader.ScreenText();
  reader.Send(" ");
  ASSERT_TRUE(reader.WaitFor("Editor: test_editor", 2)) << reader.ScreenText();
  EXPECT_NE(reader.Row(1).find("1 : General"), std::string::npos);
  EXPECT_NE(reader.Row(2).find("Last: 2 "), std::string::npos);
  reader.Send("q\r");
  EXPECT_EQ(reader.WaitExit(), 0) << reader.ScreenText();
  EXPECT_TRUE(fs::is_empty(root / "INBOUND"));
  EXPECT_TRUE(Read(root / "MESSAGE/ROVIK/2.MSG")
                  .starts_with("\r\n Msg No: 58 . 12-05-26 02:30(Mailed)\r\n   From: Tomas Lind"));
}

TEST(SetupTest, AFolderThatHoldsABaseIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* already;  // what the folder holds before the set-up
  };
  for (const Case c : {Case{"a base"}, Case{"vexodir.bbs"}, Case{"MESSAGE/"}}) {
    SCOPED_TRACE(c.already);
    Folder top;
    std::string screen;
    const std::string already = c.already;
    if (already == "a base") {
      ASSERT_EQ(
          RunToEnd({kBin + "/rovik", "--new-base", top.path, "--user", "A"}, top.path, screen), 0);
    } else if (already.ends_with("/")) {
      fs::create_directory(top.path + "/" + already);
    } else {
      std::ofstream(top.path + "/" + already) << "GEN General\r\n";
    }
    const auto before = Snapshot(top.path);
    EXPECT_EQ(RunToEnd({kBin + "/rovik", "--new-base", top.path, "--user", "B", "--area", "X=Y"},
                       top.path, screen),
              1);
    EXPECT_NE(screen.find("already holds a message base"), std::string::npos) << screen;
    EXPECT_EQ(Snapshot(top.path), before);
  }
}

TEST(SetupTest, ASetUpThatFailsHalfwayRemovesWhatItMade) {
  Folder top;
  // A link left behind that points nowhere: the folder holds no base, but the link to the
  // distributor cannot be made once the folders and the profile are there.
  fs::create_symlink("/nowhere/tamsel", top.path + "/TAMSEL");
  const auto before = Snapshot(top.path);
  std::string screen;
  EXPECT_EQ(RunToEnd({kBin + "/rovik", "--new-base", top.path, "--user", "A"}, top.path, screen),
            1);
  EXPECT_NE(screen.find("run-time error 58 on " + top.path + "/TAMSEL; no base made"),
            std::string::npos)
      << screen;
  EXPECT_EQ(Snapshot(top.path), before);
}

TEST(SetupTest, EveryProgramAnswersHelpAndVersionBeforeAnyScreen) {
  struct Case {
    std::string program;  // under build/bin
    std::string usage;    // the first line of --help
  };
  const Case cases[] = {
      {"rovik", "Usage: rovik"},
      {"tamsel", "Usage: tamsel"},
      {"pkunzip", "Usage: pkunzip [-O] [-S] <archives> [<folder>]"},
      {"molska", "Usage: molska"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string path = kBin + "/" + c.program;
    if (!fs::exists(path)) continue;  // a program this build does not make yet
    std::string screen;
    EXPECT_EQ(RunToEnd({path, "--help"}, "/", screen), 0);
    EXPECT_TRUE(screen.starts_with(" 1|" + c.usage)) << screen;
    EXPECT_EQ(RunToEnd({path, "--version"}, "/", screen), 0);
    EXPECT_TRUE(screen.starts_with(" 1|" + c.program + " 2.0.0\n")) << screen;
    EXPECT_EQ(RunToEnd({path, "--no-such-flag"}, "/", screen), 2);
  }
}

}  // namespace
}  // namespace e2e
