// Room on the disk and what lasts on it: free space, the time a file last changed, files
// appended a line at a time with each line on disk. Syncing whole files,
// folders and file systems is in durable_file.h.
#ifndef PLATFORM_DISK_H_
#define PLATFORM_DISK_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes free for this user on the file system that holds the DOS path; -1 when unknown.
std::int64_t FreeBytes(std::string_view dos_path);

// When the file's status last changed (its ctime), in nanoseconds; -1 when it is not there.
// A file created or named later has a stamp no smaller than one taken before.
std::int64_t ChangeStamp(std::string_view dos_path);
// When the file was made (its birth time), in nanoseconds; -1 when it is not there or the
// file system does not keep it.
std::int64_t BirthStamp(std::string_view dos_path);

// A file that lines are appended to (created when missing). With synced lines each line is
// on the disk when AppendLine returns. Failures are run-time errors.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Open(std::string_view dos_path);
  bool IsOpen() const { return fd_ >= 0; }
  // The text and CR LF.
  void AppendLine(std::string_view text, bool synced);
  // Each text and CR LF, in writes of up to 64 KiB rather than one a line.
  void AppendLines(const std::vector<std::string>& texts, bool synced);
  // Every line appended so far is on the disk when it returns.
  void Sync();
  void Close();
  // True while the DOS path names the open file (it was not removed or replaced).
  bool Names(std::string_view dos_path) const;

 private:
  int fd_ = -1;
  std::string host_path_;
  std::string dos_path_;  // for the errors raised about it
};

}  // namespace platform

#endif  // PLATFORM_DISK_H_
