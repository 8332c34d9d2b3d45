// Fault tests on the real programs: a message base with mail waiting, the distributor run
// as a separate process (under strace when a fault is injected), and the files it must
// leave behind.
#ifndef TESTS_FAULT_FAULT_BASE_H_
#define TESTS_FAULT_FAULT_BASE_H_

#include <map>
#include <string>
#include <vector>

#include "tests/support/mail.h"
#include "tests/support/test_files.h"

namespace fault {

using support::Files;
using support::FilesUnder;

// A generated mail delivery: a base of `areas` areas with `prefill` messages each, and in
// its INBOUND mail bags holding `messages` messages spread over the areas (with bodies of
// many lengths and lines that look like, but are not, grammar lines). `expected` is the
// MESSAGE tree that filing them exactly once must give.
struct Delivery {
  std::string root;
  Files before;    // the MESSAGE tree before filing
  Files expected;  // ... and after
  int messages = 0;
};
Delivery MakeDelivery(const std::string& root, int messages, int areas = 5, int prefill = 3);

// Copies a folder tree (a fresh copy of a delivery for each trial).
void CopyTree(const std::string& from, const std::string& to);
void RemoveTree(const std::string& folder);
using support::ReadFile;
using support::WriteFile;

// How a program run ended, and what it wrote.
struct ProgramRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string output;
};

// The program of this build (build/bin) named `program`, run in the root with VEXOPATH set
// to it, no terminal, and `before` put in front of its command line (e.g. strace and its
// options). `env` adds "NAME=value" entries; `input` is its standard input (the keys of
// the reader). It leads a process group of its own.
ProgramRun RunProgram(const std::string& root, const std::string& program,
                      const std::vector<std::string>& before = {},
                      const std::vector<std::string>& env = {}, const std::string& input = "");
ProgramRun RunTamsel(const std::string& root, const std::vector<std::string>& before = {});

// True when strace is there to inject faults with.
bool HaveStrace();
// strace's options that make the `when`-th call of `syscall` (by the program or a child)
// fail with `error` ("ENOSPC") or, with error "KILL", end the process by SIGKILL; the trace
// of that call goes to the file `trace`.
std::vector<std::string> Inject(const std::string& syscall, int when, const std::string& error,
                                const std::string& trace = "/dev/null");
// True when the trace shows the injected fault: the call failed or its process was killed.
bool InjectionFired(const std::string& trace);
// How many calls of each syscall a run of tamsel on a copy of the delivery makes: of the
// process (tamsel or its archiver) that makes the most, as strace counts an injection's
// calls in each process apart. Calls on the console (as many as time says) do not count.
std::map<std::string, int> CountSyscalls(const std::string& root);

// Files left where none may be: scratch files and folders of any program, a journal, an
// empty message file, anything in INBOUND. Empty when the base is clean.
std::vector<std::string> Leftovers(const std::string& root);

// A fresh folder under /tmp, removed with all it holds.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The points of a run at which a fault strikes: the first, the last and calls spread
// between, of each system call a filing run makes.
std::vector<int> PointsOf(int calls, int spread);

}  // namespace fault

#endif  // TESTS_FAULT_FAULT_BASE_H_
