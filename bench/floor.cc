// The floors the bench measures the programs against: the same changes to a message base
// made with the fewest system calls, so that a ratio to them is the programs' overhead.
//
//   floor write MANIFEST ROOT [--count] [--syncfs] [--whole] [--delete FOLDER]
//       writes every message file of the generator's manifest under ROOT/MESSAGE, each
//       with one open, one write and one close; --count first reads each area folder's
//       entries once (open, getdents until the end, close), --syncfs ends with one syncfs;
//       --whole writes each file as the distributor does, whole before it has a name (an
//       anonymous file in its folder, the write, a link to its name, the close);
//       --delete then removes every file in FOLDER (the bags a run takes in); --threads N
//       writes the files from N threads, each folder's by one of them in the manifest's
//       order, the folders dealt out in turn as they first come (as tamsel deals them)
//   floor renames FOLDER COUNT
//       what deleting message 1 of COUNT does: one unlink, then COUNT - 1 renames
//   floor mark ROOT LIST [--syncfs] [--whole]
//       what marking the packed messages does: each file of LIST (paths under ROOT, one a
//       line) read whole, then written again with "(Mailed)" at the end of its line 2 (one
//       open, read, close, then one open, write, close); --syncfs ends with one syncfs;
//       --whole writes each marked file as the packer does, whole before it has the
//       message's name: a new file in the folder ROOT/FLOOR$ (made here), one syncfs, then
//       each renamed over its message, and one syncfs more
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// Entries in the folder, "." and ".." among them, read as ls -f reads them.
long CountEntries(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  static char buffer[1 << 16];
  long count = 0;
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      ++count;
      at += entry->d_reclen;
    }
  }
  close(fd);
  return count;
}

// One syncfs of the file system of the current directory.
void SyncHere() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0 || syncfs(fd) != 0) Fail("syncfs");
  close(fd);
}

// Writes the file under its name as one piece; whole: an anonymous file linked to the name.
void WriteFile(const std::string& path, const char* data, size_t length, bool whole) {
  int fd = -1;
  if (whole) {
    const size_t slash = path.rfind('/');
    fd = open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(),
              O_WRONLY | O_TMPFILE, 0644);
  } else {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  }
  if (fd < 0) Fail(path);
  if (write(fd, data, length) != static_cast<ssize_t>(length)) Fail(path);
  // AT_EMPTY_PATH needs a privilege; without it the descriptor's name under /proc does.
  static thread_local bool empty_path_works = true;
  if (whole && empty_path_works && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0) {
    if (errno != ENOENT && errno != EPERM) Fail(path);
    empty_path_works = false;
  }
  if (whole && !empty_path_works) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail(path);
  }
  if (close(fd) != 0) Fail(path);
}

// Removes every file of the folder, one unlink each.
void DeleteAll(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) Fail(folder);
  static char buffer[1 << 16];
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got < 0) Fail(folder);
    if (got == 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (entry->d_type == DT_DIR) continue;
      if (unlinkat(fd, entry->d_name, 0) != 0) Fail(entry->d_name);
    }
  }
  close(fd);
}

struct Options {
  bool count = false;
  bool sync = false;
  bool whole = false;
  int threads = 1;
  std::string delete_folder;
};

// A file of the manifest: its path, where its bytes lie, and the thread that writes it.
struct ManifestFile {
  std::string path;
  size_t offset = 0;
  size_t length = 0;
  int thread = 0;
};

int Write(const char* manifest_path, const std::string& root, const Options& options) {
  const int manifest = open(manifest_path, O_RDONLY);
  struct stat st;
  if (manifest < 0 || fstat(manifest, &st) != 0) Fail(manifest_path);
  const size_t size = static_cast<size_t>(st.st_size);
  const char* data =
      static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, manifest, 0));
  if (data == MAP_FAILED) Fail(manifest_path);
  const std::string_view text(data, size);

  // "FLOORMAN 1 <files> <bytes>", a line "<path> <length>" per file, then the bytes.
  size_t at = text.find('\n') + 1;
  long files = 0;
  if (std::sscanf(data, "FLOORMAN 1 %ld", &files) != 1) {
    errno = EINVAL;
    Fail(manifest_path);
  }
  size_t body = at;
  for (long k = 0; k < files; ++k) body = text.find('\n', body) + 1;

  const std::string messages = root + "/MESSAGE";
  if (chdir(messages.c_str()) != 0) Fail(messages);
  std::unordered_set<std::string> counted;
  long entries = 0;
  std::string path;
  std::vector<ManifestFile> shared;  // with threads: the files, written once all are read
  std::unordered_map<std::string, int> thread_of;
  for (long k = 0; k < files; ++k) {
    const size_t blank = text.find(' ', at);
    const size_t end = text.find('\n', blank);
    path.assign(text.substr(at, blank - at));
    const size_t length = std::strtoul(data + blank + 1, nullptr, 10);
    at = end + 1;
    const std::string folder = path.substr(0, path.find('/'));
    if (options.count && counted.insert(folder).second) entries += CountEntries(folder);
    if (options.threads > 1) {
      const int next = static_cast<int>(thread_of.size()) % options.threads;
      shared.push_back({path, body, length, thread_of.try_emplace(folder, next).first->second});
    } else {
      WriteFile(path, data + body, length, options.whole);
    }
    body += length;
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < options.threads && options.threads > 1; ++t) {
    threads.emplace_back([&, t] {
      for (const ManifestFile& file : shared) {
        if (file.thread == t) WriteFile(file.path, data + file.offset, file.length, options.whole);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (!options.delete_folder.empty()) DeleteAll(options.delete_folder);
  if (options.sync) SyncHere();
  // Printed so that the count cannot be left out by the compiler.
  if (options.count) std::printf("%ld entries\n", entries);
  return 0;
}

int Renames(const std::string& folder, long count) {
  if (chdir(folder.c_str()) != 0) Fail(folder);
  if (unlink("1.MSG") != 0) Fail("1.MSG");
  char from[32];
  char to[32];
  for (long n = 2; n <= count; ++n) {
    std::snprintf(from, sizeof from, "%ld.MSG", n);
    std::snprintf(to, sizeof to, "%ld.MSG", n - 1);
    if (rename(from, to) != 0) Fail(from);
  }
  return 0;
}

int Mark(const std::string& root, const std::string& list, bool sync, bool whole) {
  FILE* paths = std::fopen(list.c_str(), "r");
  if (paths == nullptr) Fail(list);
  if (chdir(root.c_str()) != 0) Fail(root);
  static const std::string kCopies = "FLOOR$";
  if (whole && mkdir(kCopies.c_str(), 0755) != 0) Fail(kCopies);
  static char buffer[1 << 20];
  static constexpr std::string_view kMailed = "(Mailed)";
  char line[4096];
  std::string marked;
  std::string copy;
  std::vector<std::string> names;
  while (std::fgets(line, sizeof line, paths) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    int fd = open(line, O_RDONLY);
    if (fd < 0) Fail(line);
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 || close(fd) != 0) Fail(line);
    const std::string_view bytes(buffer, static_cast<size_t>(got));
    const size_t first = bytes.find('\r');
    const size_t second = first == std::string_view::npos ? first : bytes.find('\r', first + 1);
    if (second == std::string_view::npos) Fail(std::string(line) + " has no line 2");
    marked.assign(bytes.substr(0, second)).append(kMailed).append(bytes.substr(second));
    if (whole) {
      copy = kCopies + "/" + std::to_string(names.size() + 1) + ".MSG";
      fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      names.emplace_back(line);
    } else {
      fd = open(line, O_WRONLY | O_TRUNC);
    }
    if (fd < 0) Fail(line);
    if (write(fd, marked.data(), marked.size()) != static_cast<ssize_t>(marked.size())) {
      Fail(line);
    }
    if (close(fd) != 0) Fail(line);
  }
  std::fclose(paths);
  if (whole) {
    SyncHere();
    for (size_t k = 0; k < names.size(); ++k) {
      copy = kCopies + "/" + std::to_string(k + 1) + ".MSG";
      if (rename(copy.c_str(), names[k].c_str()) != 0) Fail(names[k]);
    }
    if (rmdir(kCopies.c_str()) != 0) Fail(kCopies);
  }
  if (sync) SyncHere();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc >= 4) {
    Options options;
    for (int k = 4; k < argc; ++k) {
      const std::string flag = argv[k];
      options.count = options.count || flag == "--count";
      options.sync = options.sync || flag == "--syncfs";
      options.whole = options.whole || flag == "--whole";
      if (flag == "--delete" && k + 1 < argc) options.delete_folder = argv[++k];
      if (flag == "--threads" && k + 1 < argc) options.threads = std::max(1, std::atoi(argv[++k]));
    }
    return Write(argv[2], argv[3], options);
  }
  if (mode == "renames" && argc == 4) return Renames(argv[2], std::atol(argv[3]));
  if (mode == "mark" && argc >= 4) {
    bool sync = false;
    bool whole = false;
    for (int k = 4; k < argc; ++k) {
      sync = sync || std::strcmp(argv[k], "--syncfs") == 0;
      whole = whole || std::strcmp(argv[k], "--whole") == 0;
    }
    return Mark(argv[2], argv[3], sync, whole);
  }
  std::fprintf(stderr,
               "usage: floor write MANIFEST ROOT [--count] [--syncfs] [--whole] [--delete FOLDER]\n"
               "                  [--threads N]\n"
               "       floor renames FOLDER COUNT\n"
               "       floor mark ROOT LIST [--syncfs] [--whole]\n");
  return 2;
}
