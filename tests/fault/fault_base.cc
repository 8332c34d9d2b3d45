// Fault tests on the real programs: deliveries, runs, injected faults.
#include "tests/fault/fault_base.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/text_ops.h"
#include "tools/zip_maker.h"

namespace fault {
namespace {

namespace fs = std::filesystem;

using support::Crlf;
using support::kEndText;

// A small random generator of our own, the same on every machine.
struct Random {
  std::uint64_t state;
  // The multiplication wraps modulo 2^64. The result is taken from the high bits, as the low bits
  // of such a generator repeat after short periods. `below` must not be 0.
  unsigned Next(unsigned below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state >> 33) % below);
  }
};

// The lines of one message as a bag carries it, after its number line.
std::vector<std::string> MessageLines(Random& random, int m) {
  std::vector<std::string> lines = {"   From: Sender " + std::to_string(m % 37), "     To: All",
                                    "Subject: Topic " + std::to_string(m), ""};
  // One message in eight is long, 60 to 259 lines; the others have 1 to 12.
  const unsigned body = random.Next(8) == 0 ? 60 + random.Next(200) : 1 + random.Next(12);
  for (unsigned k = 0; k < body; ++k) {
    switch (random.Next(20)) {
      case 0:
        lines.push_back("  Area: two blanks, so no area header");
        break;
      case 1:
        lines.push_back(std::string(32, ' ') + "*** END *** with 32 blanks is text");
        break;
      case 2:
        // The literal is split because a hex escape takes every hex digit that follows: "\xe1e"
        // would be read as one escape.
        lines.push_back(
            "Gr\x81\xe1"
            "e aus M\x81nchen \xc9\xcd\xbb");  // code page 437
        break;
      case 3:
        lines.push_back("");
        break;
      default:
        lines.push_back("Line " + std::to_string(k) + " of message " + std::to_string(m) +
                        std::string(random.Next(60), 'x'));
    }
  }
  return lines;
}

std::string BagHeader(int k) {
  return support::BagText({}, "Mail bag " + std::to_string(k), "12-24-26 10:00");
}

// `area` counts from 0 and the folders from 1: area 0 is "F1".
std::string Folder(int area) { return platform::Concat("F", std::to_string(area + 1)); }

}  // namespace

// Builds the bags and `expected` side by side from one fixed seed, so the same arguments give the
// same messages. With `messages` 0 the bags hold only their headers, and the division by
// `messages` is never reached.
Delivery MakeDelivery(const std::string& root, int messages, int areas, int prefill) {
  Delivery delivery;
  delivery.root = root;
  delivery.messages = messages;
  std::vector<std::string> directory;
  // Numbering goes on after the prefilled messages: with `prefill` 3 the first new one in an area
  // is 4.MSG.
  std::vector<int> count(static_cast<size_t>(areas), prefill);
  for (int a = 0; a < areas; ++a) {
    directory.push_back(Folder(a) + " Area " + std::to_string(a + 1));
    fs::create_directories(root + "/MESSAGE/" + Folder(a));
    for (int n = 1; n <= prefill; ++n) {
      const std::string path = Folder(a) + "/" + std::to_string(n) + ".MSG";
      const std::string bytes =
          Crlf({"", " Msg No: " + std::to_string(n) + " . 01-01-96 00:00(Mailed)", "   From: Old",
                "     To: All", "Subject: Old " + std::to_string(n), "", "old body"});
      WriteFile(root + "/MESSAGE/" + path, bytes);
      delivery.before[path] = bytes;
    }
  }
  WriteFile(root + "/VEXODIR.BBS", Crlf(directory));
  delivery.expected = delivery.before;

  // Three bag texts, two in the first mail bag and one in the second.
  Random random{7};
  constexpr int kBagTexts = 3;
  std::vector<std::string> bags(kBagTexts);
  for (int k = 0; k < kBagTexts; ++k) bags[static_cast<size_t>(k)] = BagHeader(k + 1);
  int last_area = -1;
  int last_bag = -1;
  for (int m = 1; m <= messages; ++m) {
    // Splits the messages into three runs in order: of 2,000, messages 1 to 667 go to bag 0, 668
    // to 1334 to bag 1 and the rest to bag 2.
    const int bag = (m - 1) * kBagTexts / messages;
    // One time in four the area stays the same, so that several messages follow under one area
    // header. The first message has no area to keep and takes area 0.
    const int area = random.Next(4) == 0
                         ? last_area < 0 ? 0 : last_area
                         : static_cast<int>(random.Next(static_cast<unsigned>(areas)));
    std::string& text = bags[static_cast<size_t>(bag)];
    // A new bag text needs an area header even when the area stays the same, since nothing carries
    // over from the bag before.
    if (area != last_area || bag != last_bag) {
      text += Crlf({"   Area: Area " + std::to_string(area + 1), "-----"});
      last_area = area;
      last_bag = bag;
    }
    std::string number = " Msg No: " + std::to_string(m) + " . 12-24-26 10:00";
    if (m % 17 == 0) number += "(Mailed)";
    const std::vector<std::string> lines = MessageLines(random, m);
    text += Crlf({number}) + Crlf(lines) + Crlf({kEndText});
    const int n = ++count[static_cast<size_t>(area)];
    // The filed form starts with an empty line, carries "(Mailed)" once even if the bag's number
    // line had it already, and leaves out the end line.
    delivery.expected[Folder(area) + "/" + std::to_string(n) + ".MSG"] =
        Crlf({"", m % 17 == 0 ? number : number + "(Mailed)"}) + Crlf(lines);
  }
  fs::create_directories(root + "/INBOUND");
  tools::WriteZip(root + "/INBOUND/MAIL1.ZIP", {{"BAG1.TXT", bags[0]}, {"BAG2.TXT", bags[1]}});
  tools::WriteZip(root + "/INBOUND/MAIL2.ZIP", {{"BAG3.TXT", bags[2]}});
  return delivery;
}

void CopyTree(const std::string& from, const std::string& to) {
  // Without an overwrite option this throws on a file that exists already, so `to` must be a fresh
  // folder.
  fs::copy(from, to, fs::copy_options::recursive);
  // With their times: the distributor leaves a file modified within seconds for later.
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    if (entry.is_regular_file()) {
      fs::last_write_time(to / fs::relative(entry.path(), from), entry.last_write_time());
    }
  }
}

void RemoveTree(const std::string& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

ProgramRun RunProgram(const std::string& root, const std::string& program,
                      const std::vector<std::string>& before, const std::vector<std::string>& env,
                      const std::string& input) {
  const std::string bin = std::getenv("ROVIK_BIN") != nullptr ? std::getenv("ROVIK_BIN") : "";
  std::vector<std::string> args = before;
  args.push_back(bin + "/" + program);
  std::string log = (fs::temp_directory_path() / "faultoutXXXXXX").string();
  const int out = mkstemp(log.data());
  std::string keys = (fs::temp_directory_path() / "faultinXXXXXX").string();
  const int in = mkstemp(keys.data());
  WriteFile(keys, input);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(root.c_str()) != 0) _exit(126);
    setenv("VEXOPATH", root.c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    unsetenv("COMSPEC");
    unsetenv("VEXOLOCK_FD");
    // The leak checker of a sanitizer build cannot run under a tracer.
    if (!before.empty() && before[0] == "strace") {
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(),
             1);
#if defined(__SANITIZE_ADDRESS__)
      // The sanitizer's own writes (its probes of memory through a pipe) fall on whichever
      // thread meets them, so a traced call's count repeats from run to run only with one
      // writer thread; the build without the sanitizer traces the threads.
      setenv("TAMSEL_THREADS", "1", 0);
#endif
    }
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(in);
  fs::remove(keys);
  ProgramRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadFile(log);
  fs::remove(log);
  return run;
}

ProgramRun RunTamsel(const std::string& root, const std::vector<std::string>& before) {
  return RunProgram(root, "tamsel", before);
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// For ("write", 3, "ENOSPC", "t") the injection reads inject=write:error=ENOSPC:when=3. "strace"
// must stay first, as RunProgram looks for it there, and "--" last, as the program follows it.
std::vector<std::string> Inject(const std::string& syscall, int when, const std::string& error,
                                const std::string& trace) {
  const bool kill = error == "KILL";
  std::vector<std::string> options = {"strace", "-f"};
  // strace's seccomp filter (faster: only the traced call stops) loses a signal injected
  // by it: the kill would never come.
  if (!kill) options.push_back("--seccomp-bpf");
  for (const std::string& option :
       {std::string("-o"), trace, std::string("-e"), "trace=" + syscall, std::string("-e"),
        "inject=" + syscall + ":" + (kill ? "signal=KILL" : "error=" + error) +
            ":when=" + std::to_string(when),
        std::string("--")}) {
    options.push_back(option);
  }
  return options;
}

// A failed call is marked in the trace itself, a kill only by the line on the process's end. The
// caller must have given Inject a real file for the trace, not its default.
bool InjectionFired(const std::string& trace) {
  const std::string text = ReadFile(trace);
  return text.find("(INJECTED)") != std::string::npos ||
         text.find("+++ killed by SIGKILL +++") != std::string::npos;
}

std::map<std::string, int> CountSyscalls(const std::string& root) {
  // A copy whose path is as long as the trials' (the archiver's output holds the paths, and
  // its length decides how many writes make it).
  std::string copy = root;
  // Changes the last character only: ".../base" becomes ".../bas~", and a path that ends in "~"
  // gets "_". `root` must not be empty.
  copy.back() = copy.back() == '~' ? '_' : '~';
  RemoveTree(copy);
  CopyTree(root, copy);
  // The report lies beside the copy, so that it is no part of the base being filed.
  const std::string report = copy + ".strace";
  RunTamsel(copy, {"strace", "-f", "-qq", "-o", report, "--"});
  // strace counts the calls for an injection in each process apart: a point is a call of
  // the process that makes the most of them.
  std::map<std::pair<std::string, std::string>, int> per_process;
  std::istringstream lines(ReadFile(report));
  std::string line;
  while (std::getline(lines, line)) {
    // "pid name(arguments..." ("pid <... name resumed>" continues a call counted already)
    const size_t blank = line.find(' ');
    const size_t open = line.find('(');
    // Drops lines without a call, such as "+++ exited with 0 +++".
    if (blank == std::string::npos || open == std::string::npos || open < blank) continue;
    const size_t start = line.find_first_not_of(' ', blank);
    const std::string name = line.substr(start, open - start);
    // A "<... read resumed>" line can hold a "(" in its data; the "<" in what would be its name
    // rules it out.
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      continue;
    }
    // Writes to the console come as often as time says: the calls counted are those the
    // run always makes.
    if (line.compare(open, 3, "(1,") == 0 || line.compare(open, 3, "(2,") == 0) continue;
    ++per_process[{line.substr(0, blank), name}];
  }
  // The largest count of one process, not the sum: 30 writes in one and 12 in another give 30.
  // With the sum, a point such as 42 would never be reached.
  std::map<std::string, int> calls;
  for (const auto& [key, count] : per_process)
    calls[key.second] = std::max(calls[key.second], count);
  RemoveTree(copy);
  fs::remove(report);
  return calls;
}

std::vector<std::string> Leftovers(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& [path, bytes] : FilesUnder(root)) {
    const std::string name = fs::path(path).filename().string();
    if (path.starts_with("INBOUND/") || path.find('$') != std::string::npos ||
        name == "TAMSEL.JNL" || (path.starts_with("MESSAGE/") && bytes.empty())) {
      found.push_back(path);
    }
  }
  // A scratch folder of the root, also an empty one.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    if (name.find('$') != std::string::npos && entry.is_directory()) found.push_back(name + "/");
  }
  return found;
}

Scratch::Scratch() {
  // A writable array, because mkdtemp puts the real name in place of the X's.
  char name[] = "/tmp/rovikfaultXXXXXX";
  path_ = mkdtemp(name) != nullptr ? name : "";
}

Scratch::~Scratch() { RemoveTree(path_); }

// Spreads about `spread` + 1 points from the first call to the last: 100 calls and 6 give 1, 16,
// 33, 50, 66, 83, 100. With few calls points coincide and are merged: 3 calls and 6 give 1, 2, 3.
// `calls` must be at least 1.
std::vector<int> PointsOf(int calls, int spread) {
  std::vector<int> points = {1};
  for (int k = 1; k < spread; ++k) points.push_back(std::max(1, calls * k / spread));
  points.push_back(calls);
  // unique removes only neighbours that are equal, so the points are sorted first.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace fault
