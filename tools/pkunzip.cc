// PKUNZIP, the archiver the distributor runs: "PKUNZIP [-O] [-S] <archives> [<folder>]",
// or "PKUNZIP -Q <archives>" to tell which of them are QWK packets.
// It extracts every member of the ZIP archives the pattern (or "@" and a list file) names
// into one folder (see tools/unzip.h for how a hostile archive is kept in bounds).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/program_flags.h"
#include "tools/archiver_lines.h"
#include "tools/unzip.h"

namespace {

constexpr char kUsage[] =
    "Usage: PKUNZIP [-O] [-S] <archives> [<folder>]\r\n"
    "       PKUNZIP -Q <archives>\r\n"
    "  -O  replace files of the folder that an earlier run left\r\n"
    "  -S  put the members one after the other into the folder's file MEMBERS.$$$\r\n"
    "  -Q  unpack nothing; name the archives that are QWK packets (hold CONTROL.DAT)\r\n"
    "  <archives> is a pattern, or @ and a file naming one archive a line\r\n"
    "An archive that would cost too much is refused whole. The limits, per archive:\r\n"
    "  ROVIK_MAX_UNPACKED_MB  what its members unpack to (256)\r\n"
    "  ROVIK_MAX_MEMBERS      how many members it holds (5000)\r\n"
    "  ROVIK_MAX_RATIO        unpacked bytes per byte of archive (100)\r\n"
    "  ROVIK_MIN_FREE_MB      space left free on the folder's disk (16)\r\n";

// A naming line is on the disk before the name is given (output to a terminal or a pipe
// cannot be synced, and needs not); a sync that fails makes the output fail. Into a folder
// that was empty (one the caller removes whole after a run cut short) it needs no sync.
bool output_failed = false;
bool sync_naming = true;
void Say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  if (sync_naming && line.starts_with(tools::kNamingLine) &&
      (std::fflush(stdout) != 0 || (fdatasync(fileno(stdout)) != 0 && errno != EINVAL))) {
    output_failed = true;
  }
}

bool IdOf(const std::string& host_path, tools::FileId& id) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// An archive the pattern names: its path, the text the lines name it by and, when the list
// gave it, the identity of the file it must still be.
struct Named {
  std::string path;
  std::string text;
  bool identified = false;
  tools::FileId id;
};

// The files the pattern names, in name order: it is expanded here, as DOS programs do.
// "@" and a file name the archives one a line, in that order.
std::vector<Named> NamedPaths(const std::string& pattern) {
  std::vector<Named> paths;
  if (pattern.starts_with('@')) {
    if (std::FILE* list = std::fopen(platform::HostPath(pattern.substr(1)).c_str(), "rb")) {
      char line[4096];
      while (std::fgets(line, sizeof line, list) != nullptr) {
        std::string path = line;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (path.empty()) continue;
        tools::ListedFile listed;
        if (tools::ParseListLine(path, listed)) {
          paths.push_back({listed.path, listed.text, true, {listed.device, listed.inode}});
        } else {
          paths.push_back({path, path, false, {}});
        }
      }
      std::fclose(list);
    }
  } else {
    const std::string folder_text = platform::DosFolderOf(pattern);
    const std::string wildcard = platform::DosBaseNameOf(pattern);
    for (const std::string& name : platform::FilesIn(folder_text.empty() ? "." : folder_text)) {
      // A host name holding a backslash is no DOS name: the path made of it would name
      // another file.
      if (name.find('\\') != std::string::npos || !platform::MatchesWildcard(wildcard, name)) {
        continue;
      }
      const std::string path = folder_text.empty() ? name : folder_text + "\\" + name;
      paths.push_back({path, path, false, {}});
    }
  }
  return paths;
}

// The archives the pattern names (a name that is not there is passed over). The file
// standard output goes to is never one of them; it and they are kept from members.
std::vector<Named> ExpandPattern(tools::Unzipper& unzipper, const std::string& pattern) {
  struct stat out;
  const bool out_is_file = fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode);
  std::vector<Named> archives;
  for (Named& named : NamedPaths(pattern)) {
    tools::FileId id = named.id;
    if (!named.identified && !IdOf(platform::HostPath(named.path), id)) continue;
    if (out_is_file && id == tools::FileId{out.st_dev, out.st_ino}) continue;
    unzipper.Keep(id);
    archives.push_back(std::move(named));
  }
  if (out_is_file) unzipper.Keep({out.st_dev, out.st_ino});
  return archives;
}

// Opens an archive named: never through a link, never waiting on a FIFO, and only a plain
// file that is still the one the list identified. -1 with the reason otherwise.
int OpenNamed(const Named& named, std::string& why) {
  const int fd =
      open(platform::HostPath(named.path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ELOOP ? "a link, not the file listed" : "cannot read it";
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a plain file";
  } else if (named.identified && tools::FileId{st.st_dev, st.st_ino} != named.id) {
    why = "not the file listed";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

// The QWK packets among the files the pattern names, a line each. Each is opened once, as
// OpenNamed does, and the line names the file that was read.
void SayPackets(const std::string& pattern) {
  for (const Named& named : NamedPaths(pattern)) {
    std::string why;
    const int fd = OpenNamed(named, why);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && tools::IsQwkPacket(fd)) {
      const std::int64_t modified =
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
      Say(tools::OutputLine(tools::kPacketLine, tools::PacketText({st.st_dev, st.st_ino, st.st_size,
                                                                   modified, named.text})));
    }
    close(fd);
  }
}

constexpr char kHelp[] =
    "Usage: pkunzip [-O] [-S] <archives> [<folder>]\n"
    "       pkunzip -Q <archives>\n"
    "Extracts every member of the ZIP archives (a DOS wildcard pattern, or @ and a file\n"
    "naming one archive a line) into the folder (the current one when none is named);\n"
    "-O replaces files that are there; -S puts the members one after the other into\n"
    "the folder's file MEMBERS.$$$ instead; -Q unpacks nothing and names the archives\n"
    "that are QWK packets. The\n"
    "distributor runs it; it is installed beside the programs' helpers, not on PATH.\n"
    "See rovik-pkunzip(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 &&
      (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version")) {
    return platform::AnswerFlags(argc, argv, "pkunzip", kHelp);
  }
  // Member names marked as UTF-8 then arrive without a conversion warning; every byte
  // outside the DOS name characters becomes "_" anyway.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // The members' times are not kept; the reader would convert each from local time and
  // look at the zone's file for every member.
  setenv("TZ", "UTC0", 1);
  bool overwrite = false;
  bool spool = false;
  bool packets = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-O" || arg == "-o") {
      overwrite = true;
    } else if (arg == tools::kSpoolSwitch || arg == "-s") {
      spool = true;
    } else if (arg == tools::kPacketSwitch || arg == "-q") {
      packets = true;
    } else if (!arg.empty() && arg[0] == '-') {
      continue;  // other switches change nothing here
    } else {
      words.emplace_back(arg);
    }
  }
  if (words.empty()) {
    std::fputs(kUsage, stdout);
    return 2;
  }
  if (packets) {
    SayPackets(words[0]);
    Say(tools::OutputLine(tools::kFinishedLine, words[0]));
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
  }
  const std::string folder_text = words.size() > 1 ? words[1] : ".";
  if (!platform::FolderExists(folder_text)) platform::MakeDirectory(folder_text);
  const std::string folder = platform::HostPath(folder_text);
  // The folder itself, never a link standing in its place.
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool found_any = false;
  bool all_complete = true;
  {
    tools::Unzipper unzipper(folder_fd, folder_text, overwrite, tools::LimitsFromEnvironment(),
                             Say);
    sync_naming = !unzipper.FolderWasEmpty();
    // Without its spool file the run unpacks nothing: each archive says it cannot create.
    const bool ready = unzipper.Ready() && (!spool || unzipper.SpoolInto(tools::kSpoolFile));
    for (const Named& archive : ExpandPattern(unzipper, words[0])) {
      std::string why;
      const int fd = OpenNamed(archive, why);
      bool found = false;
      if (fd >= 0 && ready) {
        if (!unzipper.Unpack(fd, archive.text, found)) all_complete = false;
      } else {
        if (fd >= 0) why = "cannot create a file in " + folder_text;
        Say(tools::OutputLine(tools::kArchiveLine, archive.text));
        Say(tools::OutputLine(tools::kDamagedLine, archive.text + ": " + why));
        Say(tools::OutputLine(tools::kIncompleteLine, archive.text));
        all_complete = false;
      }
      if (fd >= 0) close(fd);
      found_any = found_any || found;
    }
  }
  if (folder_fd >= 0) close(folder_fd);
  if (!found_any) Say(tools::OutputLine(tools::kCantFindLine, words[0]));
  Say(tools::OutputLine(tools::kFinishedLine, words[0]));
  // Output that could not be written whole is a failed run, whatever it says.
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !output_failed;
  return found_any && all_complete && written ? 0 : 1;
}
