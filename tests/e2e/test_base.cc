// The test message base: files in a temporary folder, and the reader started on them.
#include "tests/e2e/test_base.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tests/support/mail.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The programs under test (build/bin) and the test tools (build/test-bin).
fs::path BinDir() { return ROVIK_BIN_DIR; }
// Holds the test tools. Env() puts this folder ahead of BinDir() in PATH, so a program found in
// both is taken from here.
fs::path TestBinDir() { return ROVIK_TEST_BIN_DIR; }

using support::Crlf;

}  // namespace

TestBase::TestBase(std::vector<AreaSpec> areas, Profile profile, const std::string& under) {
  // mkdtemp's letters are alphanumeric, and /tmp holds no ".": the path never does.
  char pattern[] = "/tmp/rovik-e2e-XXXXXX";
  // mkdtemp fills in the X's of the array itself and returns a pointer to it, so the pattern has
  // to be a writable array and not a string literal.
  const char* made = mkdtemp(pattern);
  if (made == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder";
    // root_ is still empty here, and the destructor takes that as the sign that there is no folder
    // to remove.
    return;
  }
  const fs::path top = made;
  top_ = top.string();
  // With `under` as "my home" the root becomes <top>/my home/base, otherwise <top>/base. Both lie
  // below top_, so removing top_ takes the root along.
  root_ = (under.empty() ? top / "base" : top / under / "base").string();
  neutral_ = (top / "elsewhere").string();
  fs::create_directories(root_);
  fs::create_directories(neutral_);

  std::vector<std::string> directory;
  for (const AreaSpec& area : areas) {
    directory.push_back(area.folder + " " + area.name);
    fs::create_directories(fs::path(root_) / "MESSAGE" / area.folder);
    // With messages = 0 the loop does not run, but the area's folder has already been made and
    // stays empty.
    for (int n = 1; n <= area.messages; ++n) {
      const std::string number = std::to_string(n);
      WriteSimpleMessage(area.folder, n, "Alice Sender", "All", "Message " + number,
                         {"Body of message " + number});
    }
  }
  WriteFile("VEXODIR.BBS", Crlf(directory));
  WriteFile("USERID.BBS", Crlf({profile.user, profile.reserved, profile.editor, profile.signature,
                                profile.printer}));
  WriteFile("LASTMARK.BBS", "");
  WriteFile("VEXOHELP.BBS", Crlf({"Help for the reader", "", "Q quits."}));
  // The distributor and the packer are there and do nothing, unless a test installs them.
  for (const char* program : {"TAMSEL", "MOLSKA"}) {
    // create_symlink throws when the name is taken, which is why the Install methods remove this
    // link before they make their own.
    fs::create_symlink("/bin/true", fs::path(root_) / program);
  }
}

TestBase::~TestBase() {
  if (root_.empty()) return;
  std::error_code ignored;
  // remove_all deletes symbolic links without following them, so /bin/true and the built programs
  // stay. The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(top_, ignored);
}

const std::string& TestBase::root() const { return root_; }

void TestBase::WriteFile(const std::string& relative, const std::string& bytes) {
  const fs::path path = fs::path(root_) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string TestBase::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(root_) / relative, std::ios::binary);
  std::ostringstream text;
  // A missing file gives no characters to copy, so the result is the empty string; use Exists() to
  // tell it from an empty file.
  text << in.rdbuf();
  return text.str();
}

bool TestBase::Exists(const std::string& relative) const {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing.
  return fs::exists(fs::symlink_status(fs::path(root_) / relative, ignored));
}

void TestBase::RemoveFile(const std::string& relative) {
  std::error_code ignored;
  fs::remove(fs::path(root_) / relative, ignored);
}

void TestBase::WriteMessage(const std::string& folder, int n,
                            const std::vector<std::string>& lines) {
  WriteFile("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG", Crlf(lines));
}

void TestBase::WriteSimpleMessage(const std::string& folder, int n, const std::string& from,
                                  const std::string& to, const std::string& subject,
                                  const std::vector<std::string>& body) {
  // The first line is the blank one; thread_test.cc puts "Killed" there to make a killed message.
  std::vector<std::string> lines = {"",
                                    " Msg No: " + std::to_string(n) + " . 12-01-26 10:00",
                                    "   From: " + from,
                                    "     To: " + to,
                                    "Subject: " + subject,
                                    ""};
  lines.insert(lines.end(), body.begin(), body.end());
  WriteMessage(folder, n, lines);
}

void TestBase::InstallDistributor() {
  std::error_code ignored;
  // Only the link goes, not the program it points to.
  fs::remove(fs::path(root_) / "TAMSEL", ignored);
  fs::create_symlink(BinDir() / "tamsel", fs::path(root_) / "TAMSEL");
}

void TestBase::InstallPacker() {
  std::error_code ignored;
  fs::remove(fs::path(root_) / "MOLSKA", ignored);
  fs::create_symlink(TestBinDir() / "test_packer", fs::path(root_) / "MOLSKA");
}

std::vector<std::string> TestBase::Env(std::vector<std::string> extra) const {
  std::vector<std::string> env = {
      "VEXOPATH=" + root_,
      "PATH=" + TestBinDir().string() + ":" + BinDir().string() + ":/usr/bin:/bin",
      "HOME=" + root_,
      "LANG=C.UTF-8",
      "TERM=xterm",
      "TEST_PACKER_LOG=" + root_ + "/PACKLOG",
  };
  for (const std::string& entry : extra) {
    const std::string name = entry.substr(0, entry.find('='));
    // Names are compared whole up to the "=", so "PATH=/bin" replaces PATH and leaves VEXOPATH
    // alone. When `extra` gives a name twice, the later entry wins.
    std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  }
  return env;
}

std::unique_ptr<Terminal> TestBase::StartReader(std::vector<std::string> extra_env) {
  return std::make_unique<Terminal>(std::vector<std::string>{(BinDir() / "rovik").string()},
                                    Env(std::move(extra_env)), neutral_);
}

std::unique_ptr<Terminal> TestBase::StartReaderAtMenu(std::vector<std::string> extra_env) {
  std::unique_ptr<Terminal> terminal = StartReader(std::move(extra_env));
  if (!terminal->WaitFor("Please press any key to continue", 23)) {
    ADD_FAILURE() << "no title prompt on row 23:\n" << terminal->ScreenText();
    return terminal;
  }
  terminal->Send(" ");
  // The menu text can be on the screen before the cursor has reached the input column, so both are
  // awaited before a test types.
  if (!terminal->WaitFor("[ ?,A,E,R,M,S,C,#,+/-,P,D,K,Q,O ]", 3) ||
      !terminal->WaitForCursor(3, 35)) {
    ADD_FAILURE() << "no command menu on row 3:\n" << terminal->ScreenText();
  }
  return terminal;
}

// The timeout holds for each of the two waits, so a call can take up to twice timeout_ms.
bool WaitForCommandLine(Terminal& reader, int timeout_ms) {
  // The marker is echoed only once the line input reads it, so a stale screen from before
  // the last command can never pass for the fresh one.
  reader.Send("~");
  const bool echoed = reader.WaitUntil(
      [&] {
        // substr counts from 0, so offset 34 is column 35; after the echo the cursor stands one
        // further, at 36.
        return reader.Row(3).substr(34, 1) == "~" && reader.CursorRow() == 3 &&
               reader.CursorCol() == 36;
      },
      timeout_ms);
  if (echoed) {
    // Left in place, the marker would become part of the next command the test types.
    reader.Send("\x7f");
    if (reader.WaitUntil(
            [&] {
              return reader.Row(3).substr(34, 1) == " " && reader.CursorRow() == 3 &&
                     reader.CursorCol() == 35;
            },
            timeout_ms)) {
      return true;
    }
  }
  // Reached when either wait runs out; after the second, the "~" may still stand on the command
  // line.
  ADD_FAILURE() << "the reader is not back at its command line:\n" << reader.ScreenText();
  return false;
}

}  // namespace e2e
