// Helpers shared by the unit tests: host files read and written whole, a temporary folder,
// the errors a call raises, and environment and directory changes undone at the end.
#ifndef TESTS_SUPPORT_TEST_FILES_H_
#define TESTS_SUPPORT_TEST_FILES_H_

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_error.h"

namespace support {

// The bytes of a host file; empty when it cannot be read.
inline std::string ReadFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes the bytes as the whole of a host file, making its folders first.
inline void WriteFile(const std::string& host_path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(host_path).parent_path());
  std::ofstream(host_path, std::ios::binary) << bytes;
}

// A fresh folder under /tmp whose path holds no "."; removed with all it holds.
class TestFolder {
 public:
  TestFolder() {
    char name[] = "/tmp/rovikfilesXXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "";
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes the file (and its folders), byte for byte; mode 0755 for a script.
  void Write(const std::string& name, const std::string& bytes, bool executable = false) const {
    const std::string full = *this / name;
    WriteFile(full, bytes);
    if (executable) chmod(full.c_str(), 0755);
  }
  std::string Read(const std::string& name) const { return ReadFile(*this / name); }
  bool Has(const std::string& name) const { return std::filesystem::exists(*this / name); }

 private:
  std::string path_;
};

// Runs the call with a handler that records the errors raised in it (and lets it go on).
inline std::vector<int> ErrorsOf(const std::function<void()>& call) {
  std::vector<int> errors;
  platform::ScopedErrorHandler handler([&errors](int code) { errors.push_back(code); });
  call();
  return errors;
}

// Sets (or, with nullopt, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Makes the folder current until the end of the scope.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// Writes past `bytes` into a file fail (EFBIG, not a signal) until the end of the scope: a
// write that does not go through, in process.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_DFL);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

// The message files a generator's manifest (bench/make-bags, bench/make-qwk) lists, by
// their paths under MESSAGE: "FLOORMAN 1 <files> <bytes>", a line per file "<path>
// <length>", then the files' bytes one after another.
inline std::map<std::string, std::string> ReadFloorManifest(const std::string& host_path) {
  std::ifstream manifest(host_path, std::ios::binary);
  std::string magic, version;
  size_t count = 0, total = 0;
  manifest >> magic >> version >> count >> total;
  manifest.get();
  std::vector<std::pair<std::string, size_t>> entries(count);
  for (auto& [path, length] : entries) {
    manifest >> path >> length;
    manifest.get();
  }
  std::map<std::string, std::string> files;
  for (const auto& [path, length] : entries) {
    std::string bytes(length, '\0');
    manifest.read(bytes.data(), static_cast<std::streamsize>(length));
    files[path] = bytes;
  }
  return files;
}

}  // namespace support

#endif  // TESTS_SUPPORT_TEST_FILES_H_
