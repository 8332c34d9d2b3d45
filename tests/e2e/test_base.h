// A message base in a fresh temporary folder, and the reader started on it in a terminal.
#ifndef TESTS_E2E_TEST_BASE_H_
#define TESTS_E2E_TEST_BASE_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// One line of VEXODIR.BBS and the number of simple messages its folder starts with: message
// n is from "Alice Sender" to "All", subject "Message n", body "Body of message n".
struct AreaSpec {
  std::string folder{};
  std::string name{};
  int messages = 0;
};

// The five lines of USERID.BBS. Every member has an initializer, so designated
// initializers may name only the lines a test cares about.
struct Profile {
  std::string user = "Test User";
  std::string reserved{};
  std::string editor = "test_editor";
  std::string signature{};
  std::string printer{};
};

// A message base in a fresh temporary folder whose path holds no ".": VEXODIR.BBS from the
// areas, their folders under MESSAGE with messages 1..n, USERID.BBS from the profile, an
// empty LASTMARK.BBS and a small VEXOHELP.BBS. Relative names use "/" and are taken as
// given (no case folding). With `under`, the root lies in a folder of that name in the
// temporary folder (one whose name holds a blank, as a home folder may).
class TestBase {
 public:
  explicit TestBase(std::vector<AreaSpec> areas = {{"GEN", "General", 0}}, Profile profile = {},
                    const std::string& under = "");
  ~TestBase();  // removes the folder
  TestBase(const TestBase&) = delete;
  TestBase& operator=(const TestBase&) = delete;

  const std::string& root() const;
  void WriteFile(const std::string& relative, const std::string& bytes);  // makes folders
  std::string ReadFile(const std::string& relative) const;                // empty when missing
  bool Exists(const std::string& relative) const;
  void RemoveFile(const std::string& relative);
  // MESSAGE/<folder>/<n>.MSG with the lines joined by CR LF (last one too).
  void WriteMessage(const std::string& folder, int n, const std::vector<std::string>& lines);
  // A plain message: blank line, " Msg No: n . 12-01-26 10:00", From, To, Subject, blank, body.
  void WriteSimpleMessage(const std::string& folder, int n, const std::string& from,
                          const std::string& to, const std::string& subject,
                          const std::vector<std::string>& body = {"Hello"});
  void InstallDistributor();  // links root/TAMSEL to build/bin/tamsel
  // Installs the test packer as root/MOLSKA; it writes "packed" CR LF into the file named by
  // TEST_PACKER_LOG, which Env() sets to root/PACKLOG.
  void InstallPacker();

  // VEXOPATH=root, PATH=test-bin:bin:/usr/bin:/bin, HOME=root, LANG=C.UTF-8, TERM=xterm,
  // TEST_PACKER_LOG=root/PACKLOG, no COMSPEC, then `extra` ("NAME=value" replaces an entry
  // of that name; a bare "NAME" removes it).
  std::vector<std::string> Env(std::vector<std::string> extra = {}) const;
  // The reader, build/bin/rovik, in a neutral folder (not the root) with Env(extra_env).
  std::unique_ptr<Terminal> StartReader(std::vector<std::string> extra_env = {});
  // Starts the reader, waits for the title prompt ("Please press any key to continue" on row
  // 23), presses a key, and waits for the command menu on row 3. Fails the test (and
  // returns the terminal anyway) when either does not come.
  std::unique_ptr<Terminal> StartReaderAtMenu(std::vector<std::string> extra_env = {});

 private:
  std::string top_;  // the temporary folder, removed with all it holds
  std::string root_;
  std::string neutral_;  // the reader's working folder
};

// Waits until the reader, after the keys sent so far, reads its command line again: types a
// "~", waits for its echo at row 3, column 35, rubs it out with Backspace and waits for the
// blank. Use it after a command that returns to the loop, before looking at the screen or
// changing files behind the reader's back. False (with the screen in a test failure) when
// the echo does not come.
bool WaitForCommandLine(Terminal& reader, int timeout_ms = 10000);

}  // namespace e2e

#endif  // TESTS_E2E_TEST_BASE_H_
