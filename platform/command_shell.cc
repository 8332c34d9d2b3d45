// The command interpreter: COMSPEC when set, else DIR and direct program starts here.
#include "platform/command_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_folders.h"
#include "platform/print_spooler.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "platform/write_all.h"

namespace platform {
namespace {

constexpr char kNotFound[] = "Bad command or file name";
constexpr char kCreationFailed[] = "File creation error";

// The first `c` from `at` on that stands outside double quotes, npos when there is none; a
// quote never closed runs to the end of the text.
std::size_t UnquotedAt(std::string_view text, char c, std::size_t at = 0) {
  bool quoted = false;
  for (; at < text.size(); ++at) {
    if (text[at] == '"') quoted = !quoted;
    if (text[at] == c && !quoted) return at;
  }
  return std::string_view::npos;
}

// Where the word that begins at `at` ends: at the first blank outside double quotes.
std::size_t WordEnd(std::string_view text, std::size_t at) {
  return std::min(UnquotedAt(text, ' ', at), text.size());
}

std::string WithoutQuotes(std::string_view text) {
  std::string plain;
  for (const char c : text) {
    if (c != '"') plain += c;
  }
  return plain;
}

// The words of a command: split at blanks, where a span between double quotes keeps its
// blanks and loses its quote marks ("" is an empty word).
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = WordEnd(text, at);
    if (end > at) words.push_back(WithoutQuotes(text.substr(at, end - at)));
    at = end;
  }
  return words;
}

// Where the redirection begins: the first ">" outside double quotes.
std::size_t RedirectionAt(std::string_view command_line) { return UnquotedAt(command_line, '>'); }

// A redirection's file, created or emptied: never through a link standing at its name (which
// would write, or make, a file wherever the link points), and only a plain file, opened
// without waiting on a FIFO.
int OpenTarget(const HostFile& file) {
  return OpenPlainFile(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

// Where the command's standard output goes: the console (fd -1), or a file or device
// created or emptied before the command runs. The interpreter's own lines (DIR, the
// not-found message) and the child's output go to the same place.
struct Output {
  int fd = -1;
  bool printer = false;

  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (fd >= 0) close(fd);
  }

  // False when the target cannot be made: as a shell does, the interpreter says so and
  // runs nothing.
  bool Open(std::string_view dos_name) {
    switch (DeviceOf(dos_name)) {
      case Device::kConsole:
        return true;
      case Device::kNull:
        fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
      case Device::kPrinter:
        printer = true;
        fd = OpenPrintJob();
        break;
      case Device::kNone: {
        const HostFile file = FindHostFile(dos_name);
        fd = OpenTarget(file);
        if (fd >= 0) file.NoteAdded();
        break;
      }
    }
    if (fd < 0) ConsoleWriteLine(kCreationFailed);
    return fd >= 0;
  }

  // False once a write failed; the interpreter then stops writing, and Finish reports it.
  bool Line(std::string_view text) {
    if (fd < 0) {
      ConsoleWriteLine(text);
      return true;
    }
    pending.append(text);
    pending.append("\r\n");
    return pending.size() < kBatch || Flush();
  }

  // Closes the output (a printer job is handed over only when it was written whole), then
  // reports a failed write: 61 for a full disk.
  void Finish() {
    Flush();
    const bool spool = printer && write_errno == 0;
    const bool spooled = spool && SpoolPrintJob(fd);
    if (fd >= 0) close(fd);
    fd = -1;
    if (write_errno != 0) {
      RaiseError(ErrorFromErrno(write_errno));
    } else if (spool && !spooled) {
      RaiseError(kDeviceFault);
    }
  }

 private:
  static constexpr std::size_t kBatch = 1 << 16;

  bool Flush() {
    if (write_errno == 0 && fd >= 0 && !pending.empty() && !WriteAll(fd, pending)) {
      write_errno = errno;
    }
    pending.clear();
    return write_errno == 0;
  }

  std::string pending;  // lines collected for the next write
  int write_errno = 0;  // the first write that failed
};

// The folder a DIR command lists: the rest of the command after its first word, blanks and
// all, without its quote marks.
std::string DirFolderOf(std::string_view command_line, std::size_t redirect) {
  const std::string command = TrimLeft(command_line.substr(0, redirect));
  return WithoutQuotes(Trim(std::string_view(command).substr(WordEnd(command, 0))));
}

bool IsDirCommand(const std::vector<std::string>& words) {
  return !words.empty() && Upper(words[0]) == "DIR";
}

// Reading a listing back splits its lines at CR and LF and ends at a Ctrl-Z.
bool BreaksLines(std::string_view text) { return text.find_first_of("\r\n\x1a") != text.npos; }

bool EndsWithCaseBlind(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && Upper(text.substr(text.size() - tail.size())) == tail;
}

// The names the program may go by: as given, and with ".EXE" or ".COM" added or removed.
std::vector<std::string> ProgramNames(std::string_view word) {
  std::vector<std::string> names = {std::string(word)};
  const std::string base = DosBaseNameOf(word);
  if (EndsWithCaseBlind(base, ".EXE") || EndsWithCaseBlind(base, ".COM")) {
    if (base.size() > 4) names.emplace_back(word.substr(0, word.size() - 4));
  } else {
    names.push_back(std::string(word) + ".EXE");
    names.push_back(std::string(word) + ".COM");
  }
  return names;
}

// Where a bare program name is looked for after the current directory: the programs' own
// folder, then the project's helpers, which are on no PATH, then PATH.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  if (std::string own = RunningProgramFolder(); !own.empty()) folders.push_back(own);
  if (std::string helpers = HelperProgramFolder(); !helpers.empty()) folders.push_back(helpers);
  for (std::string& folder : PathFolders()) folders.push_back(std::move(folder));
  return folders;
}

// The host path of the program the command names; "" when there is none.
std::string FindProgram(std::string_view word) {
  const bool bare = word.find_first_of("\\/") == std::string_view::npos;
  std::vector<std::string> folders = {""};  // the path as given, from the current directory
  if (bare) {
    for (std::string& folder : SearchFolders()) folders.push_back(std::move(folder));
  }
  for (const std::string& folder : folders) {
    for (const std::string& name : ProgramNames(word)) {
      std::string host = HostPath(folder.empty() ? name : folder + "/" + name);
      // A bare name from the current directory runs as ./name: execv needs a path.
      if (host.find('/') == std::string::npos) host = "./" + host;
      if (IsExecutableFile(host)) return host;
    }
  }
  return "";
}

// What became of a program start.
enum class Started {
  kRan,        // the program ran and ended, however it ended
  kNoProgram,  // a process was made but could not start the program: the caller reports it
  kNoProcess,  // no process could be made: already raised as a run-time error
};

// Starts the program with the terminal handed over and waits for it. A fork that fails is
// error 7 when memory is short, else 5.
Started Start(const std::string& host_path, const std::vector<std::string>& argv, int out_fd) {
  ChildRun run;
  {
    ChildTerminal terminal;
    run = RunChild(host_path, argv, -1, out_fd);
  }
  if (run.fork_errno != 0) {
    const bool memory = ErrorFromErrno(run.fork_errno) == kOutOfMemory;
    RaiseError(memory ? kOutOfMemory : kIllegalFunctionCall);
    return Started::kNoProcess;
  }
  return run.exec_errno == 0 ? Started::kRan : Started::kNoProgram;
}

// The shell the user works in when the command line is empty.
void InteractiveShell() {
  const char* shell = std::getenv("SHELL");
  const std::string path = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  if (Start(path, {path}, -1) == Started::kNoProgram) RaiseError(kIllegalFunctionCall);
}

void RunWithComspec(const std::string& comspec, std::string_view command_line) {
  std::vector<std::string> argv = {comspec};
  if (!command_line.empty()) {
    argv.emplace_back("/C");
    argv.emplace_back(command_line);
  }
  std::string host =
      comspec.find_first_of("\\/") == std::string::npos ? FindOnPath(comspec) : HostPath(comspec);
  if (host.empty() || Start(host, argv, -1) == Started::kNoProgram) {
    RaiseError(kIllegalFunctionCall);
  }
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// "12-22-26  10:00a": the date and time columns of a listing line.
std::string DateAndTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char time_text[16];
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  std::snprintf(time_text, sizeof time_text, "%2d:%02d%c", hour, local.tm_min,
                local.tm_hour < 12 ? 'a' : 'p');
  return TwoDigits(local.tm_mon + 1) + "-" + TwoDigits(local.tm_mday) + "-" +
         TwoDigits(local.tm_year) + "  " + time_text;
}

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The name columns: an 8.3 name as "NAME     EXT", any other name whole and a blank.
std::string NameColumns(const std::string& name) {
  if (name != "." && name != "..") {
    const size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
      return name + " ";
    }
    return PadRight(stem, 8) + " " + PadRight(ext, 3);
  }
  return PadRight(name, 12);
}

std::string FolderLine(const std::string& name, std::time_t when) {
  return NameColumns(name) + " <DIR>     " + DateAndTime(when);
}

std::string FileLine(const std::string& name, std::int64_t size, std::time_t when) {
  return NameColumns(name) + PadLeft(std::to_string(size), 10) + " " + DateAndTime(when);
}

}  // namespace

std::string CommandWord(std::string_view word) {
  if (word.find('"') != std::string_view::npos) {
    const ScopedErrorPlace place(word);
    RaiseError(kBadFileName);
    return "";
  }
  if (!word.empty() && word.find_first_of(" >") == std::string_view::npos) {
    return std::string(word);
  }
  return Concat("\"", word, "\"");
}

std::vector<std::string> DirListing(std::string_view dos_folder) {
  const HostFolder folder = FindHostFolder(dos_folder.empty() ? "." : dos_folder);
  std::vector<std::string> lines = {"", " Volume in drive C has no label",
                                    " Directory of " + std::string(dos_folder), ""};
  struct stat folder_st {};
  const bool exists = folder.exists() && fstat(folder.fd(), &folder_st) == 0;
  const std::time_t folder_time = exists ? folder_st.st_mtime : std::time(nullptr);
  lines.push_back(FolderLine(".", folder_time));
  lines.push_back(FolderLine("..", folder_time));

  std::vector<std::string> names;
  folder.ForEachEntry([&names](const char* name, unsigned char) { names.emplace_back(name); });
  std::sort(names.begin(), names.end());
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  for (const std::string& name : names) {
    struct stat st {};
    fstatat(folder.fd(), name.c_str(), &st, 0);  // a dangling link lists as an empty file
    if (S_ISDIR(st.st_mode)) {
      lines.push_back(FolderLine(name, st.st_mtime));
    } else {
      lines.push_back(FileLine(name, st.st_size, st.st_mtime));
      ++files;
      bytes += st.st_size;
    }
  }
  lines.push_back(PadLeft(std::to_string(files), 9) + " file(s)" +
                  PadLeft(std::to_string(bytes), 15) + " bytes");
  return lines;
}

void RunCommand(std::string_view command_line) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    RunWithComspec(comspec, command_line);
    return;
  }
  const size_t redirect = RedirectionAt(command_line);
  const std::vector<std::string> words = SplitWords(command_line.substr(0, redirect));
  if (words.empty() && redirect == std::string_view::npos) {
    InteractiveShell();
    return;
  }
  Output out;
  if (redirect != std::string_view::npos) {
    const std::string target = Trim(command_line.substr(redirect + 1));
    if (!target.empty() && !out.Open(target)) return;
  }
  if (!words.empty()) {
    const bool dir = IsDirCommand(words);
    const std::string program = dir ? "" : FindProgram(words[0]);
    if (dir) {
      for (const std::string& line : DirListing(DirFolderOf(command_line, redirect))) {
        if (!out.Line(line)) break;
      }
    } else if (program.empty()) {
      out.Line(kNotFound);
    } else {
      std::vector<std::string> argv = words;
      argv[0] = program;
      if (Start(program, argv, out.fd) == Started::kNoProgram) out.Line(kNotFound);
    }
  }
  out.Finish();
}

bool ProgramFound(std::string_view word) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    return true;
  }
  return !FindProgram(word).empty();
}

std::string ProgramFolders() {
  std::string text;
  for (const std::string& folder : SearchFolders()) text += (text.empty() ? "" : ", ") + folder;
  return text;
}

bool VisitDirListing(std::string_view command_line,
                     const std::function<void(const char* name)>& entry) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    return false;
  }
  const std::size_t redirect = RedirectionAt(command_line);
  if (redirect == std::string_view::npos) return false;
  if (!IsDirCommand(SplitWords(command_line.substr(0, redirect)))) return false;
  const std::string target = Trim(command_line.substr(redirect + 1));
  const std::string dos_folder = DirFolderOf(command_line, redirect);
  if (target.empty() || DeviceOf(target) != Device::kNone || BreaksLines(dos_folder)) return false;

  // The listing file as the run makes it, before the listing: a listing of its own folder
  // shows it. Its first line goes in too, so a disk that takes nothing fails as the run
  // does; but a disk that is full only loses the listing file, which the entries visited
  // need not, so reading a base goes on where no room is left.
  const HostFile file = FindHostFile(target);
  const int fd = OpenTarget(file);
  auto full = [] { return errno == ENOSPC || errno == EDQUOT; };
  if (fd < 0 && !full()) return false;
  if (fd >= 0) {
    file.NoteAdded();
    const bool written = WriteAll(fd, "\r\n") || full();
    if (close(fd) != 0 || !written) return false;
  }

  bool one_line_each = true;
  const HostFolder folder = FindHostFolder(dos_folder.empty() ? "." : dos_folder);
  folder.ForEachEntry([&](const char* name, unsigned char) {
    if (!one_line_each) return;
    if (BreaksLines(name)) {
      one_line_each = false;
      return;
    }
    entry(name);
  });
  return one_line_each;
}

}  // namespace platform
