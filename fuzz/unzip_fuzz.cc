// Fuzz target: the archiver's unpacking of any bytes as an archive. Whatever the archive
// holds, the folder ends with exactly the files the lines name, nothing lies beside the
// folder, and the lines end with the archive's verdict.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "platform/write_all.h"
#include "tools/archiver_lines.h"
#include "tools/unzip.h"

namespace {

struct Folders {
  std::string parent;  // holds nothing but the target
  std::string target;
  int target_fd = -1;
};

// Set up once for the whole process: mkdir must find no OUT yet, and every later input reuses the
// same folder and the same open descriptor.
const Folders& Work() {
  static const Folders folders = [] {
    Folders f;
    f.parent = fuzz::ScratchFolder();
    f.target = f.parent + "/OUT";
    if (mkdir(f.target.c_str(), 0700) != 0) std::abort();
    f.target_fd = open(f.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f.target_fd < 0) std::abort();
    return f;
  }();
  return folders;
}

// Entries of every type count, hidden files and subfolders too, so a stray folder shows up in the
// comparisons below just as a file does.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) std::abort();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace(name);
  }
  closedir(dir);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Folders& work = Work();
  // The archive lives in memory: a file for it in the scratch folder would break the check that
  // the parent holds only OUT.
  const int archive_fd = memfd_create("archive", MFD_CLOEXEC);
  if (archive_fd < 0 ||
      !platform::WriteAll(archive_fd,
                          std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::abort();
  }
  tools::UnzipLimits limits;
  limits.max_unpacked = 4 << 20;  // small enough to keep each run quick
  limits.min_free = 0;
  std::string output;
  bool complete = false;
  {
    // The block ends the unzipper before the archive is closed and the folders are listed. The
    // callback adds no line end, so each CR LF must come from the unzipper.
    tools::Unzipper unzipper(work.target_fd, "OUT", true, limits,
                             [&](const std::string& line) { output += line; });
    if (!unzipper.Ready()) std::abort();
    bool found = false;
    complete = unzipper.Unpack(archive_fd, "MAIL.ZIP", found);
  }
  close(archive_fd);

  std::set<std::string> named;
  size_t from = 0;
  // Example: "ab\r\ncd\r\n" gives ends at 2 and 6 and leaves from at 8, the size of the output.
  for (size_t end; (end = output.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string_view line = std::string_view(output).substr(from, end - from);
    // The search stops at the first CR LF pair, so "a\r\r\n" yields the line "a\r" and fails here.
    if (line.find_first_of("\r\n\x1a") != std::string_view::npos) std::abort();
    if (line.starts_with(tools::kExplodingLine)) {
      // A set, so a name given by two lines counts once.
      named.emplace(line.substr(std::string_view(tools::kExplodingLine).size() + 4));
    }
  }
  if (from != output.size()) std::abort();
  const std::string verdict =
      std::string(complete ? tools::kUnpackedLine : tools::kIncompleteLine) + "MAIL.ZIP\r\n";
  if (!output.ends_with(verdict)) std::abort();
  if (NamesIn(work.parent) != std::set<std::string>{"OUT"}) std::abort();
  const std::set<std::string> made = NamesIn(work.target);
  // Fails both ways: for a file that no line names, and for a named file that is not there.
  if (made != named) std::abort();
  // Names left over would count as made by the next input.
  for (const std::string& name : made) unlinkat(work.target_fd, name.c_str(), 0);
  return 0;
}
