// Files that must last: whole files written new and synced, replaced by one rename, and the
// folders and file systems that hold them synced. Failures are run-time errors.
#ifndef PLATFORM_DURABLE_FILE_H_
#define PLATFORM_DURABLE_FILE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the file as they lie, line ends and Ctrl-Z included.
std::string ReadWholeFile(std::string_view dos_path);
// The file's first bytes, at least `limit` of them where it holds more (so a few more may
// come), with one open; `whole` says whether they are all of it.
std::string ReadFileStart(std::string_view dos_path, size_t limit, bool& whole);
// The same bytes a block at a time, each handed to visit; false (the error raised) when the
// file cannot be read.
bool ReadBlocks(std::string_view dos_path, const std::function<void(std::string_view)>& visit);
// The same for the file's first `length` bytes at most: a shorter file is read whole, a
// longer one costs no more than them.
bool ReadFirstBlocks(std::string_view dos_path, std::uint64_t length,
                     const std::function<void(std::string_view)>& visit);
// The `length` bytes from `offset` on, the same way; a file that ends before them is error
// 62 (input past the end).
bool ReadBlocks(std::string_view dos_path, std::uint64_t offset, std::uint64_t length,
                const std::function<void(std::string_view)>& visit);
// The same reads of many parts of one file, opened once, at the first read, as ReadBlocks
// opens it (an open that fails is raised, and tried again at the next read), and closed
// when the reader goes.
class PartReader {
 public:
  explicit PartReader(std::string_view dos_path);
  ~PartReader();
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;
  bool Read(std::uint64_t offset, std::uint64_t length,
            const std::function<void(std::string_view)>& visit);

 private:
  std::string path_;
  int fd_ = -1;
};

// Creates the file (error 58 when the name is taken) and writes the bytes; a failed write
// leaves no file behind. The data is not synced: SyncFile or SyncFileSystem makes it last.
void WriteNewFile(std::string_view dos_path, std::string_view bytes);

// Renames the file over the target, which is replaced in one step: a reader sees the old
// file or the new one. Both must lie on one file system.
void ReplaceFile(std::string_view from_dos_path, std::string_view to_dos_path);

// Syncs the data of a file, the entries of a folder, or everything written to the file
// system that holds the path (with kEachFile below: each folder under the path).
void SyncFile(std::string_view dos_path);
void SyncFolder(std::string_view dos_path);
void SyncFileSystem(std::string_view dos_path);

// How a run makes what it wrote last. One syncfs of the file system, or, where syncfs is
// known not to reach the disk (a FUSE file system: sshfs, ntfs-3g), each file synced as it is
// closed (text channels, appended files, files written new) and each folder at
// SyncFileSystem. A program starts with kFileSystem.
enum class Syncing { kFileSystem, kEachFile };
// Chooses the way for the rest of the run from the file system that holds the path.
Syncing ChooseSyncing(std::string_view dos_path);
Syncing CurrentSyncing();

}  // namespace platform

#endif  // PLATFORM_DURABLE_FILE_H_
