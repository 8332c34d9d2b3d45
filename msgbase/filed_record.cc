// The record of filed bag messages: read whole and checked when a run first files into an
// area, the run's keys kept in memory, written as one segment per run, merged now and then.
#include "msgbase/filed_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "msgbase/intent_log.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace msgbase {

namespace {

constexpr std::string_view kHead = "FILD";
constexpr std::size_t kKeySize = 8;
constexpr std::size_t kBlock = 65536;  // a multiple of kKeySize
constexpr char kNotThere[] = "was not there: ";
// Segments merged at the latest when there are this many.
constexpr std::size_t kMaxSegments = 16;

std::uint64_t Le64(const char* at) {
  std::uint64_t value = 0;
  for (std::size_t k = kKeySize; k-- > 0;) value = (value << 8) | static_cast<unsigned char>(at[k]);
  return value;
}

void PutLe64(std::string& out, std::uint64_t value) {
  for (std::size_t k = 0; k < kKeySize; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string FileBytes(float count, const std::vector<std::uint64_t>& keys) {
  std::string bytes(kHead);
  const auto n = static_cast<std::uint32_t>(count < 0 ? 0 : count);
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((n >> (8 * k)) & 0xFF);
  bytes.reserve(bytes.size() + keys.size() * kKeySize);
  for (const std::uint64_t key : keys) PutLe64(bytes, key);
  return bytes;
}

// One file of a record as read: its count and keys, or why it cannot be taken as it is.
struct RecordFile {
  std::uint32_t count = 0;
  std::vector<std::uint64_t> keys;
  std::string damage;
  bool failed = false;  // a read failed (raised)
};

RecordFile ReadRecordFile(std::string_view dos_path) {
  RecordFile file;
  const std::string host = platform::HostPath(dos_path);
  const auto fail = [&file](int error) {
    file.failed = true;
    platform::RaiseError(platform::ErrorFromErrno(error));
    return file;
  };
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) {
    file.damage = "it is no plain file";
    return file;
  }
  // Opened without following a link or waiting on a FIFO; what it is, fstat then says.
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) {
    file.damage = "it is no plain file";
    return file;
  }
  std::string buffer;
  std::size_t read_so_far = 0;
  for (;;) {
    const std::size_t had = buffer.size();
    buffer.resize(had + kBlock);
    const ssize_t n = read(fd, buffer.data() + had, kBlock);
    const int failure = errno;
    buffer.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && failure == EINTR) continue;
    if (n < 0) return fail(failure);
    std::size_t at = 0;
    if (read_so_far == 0 && buffer.size() >= kKeySize) {
      if (buffer.compare(0, kHead.size(), kHead) != 0) {
        file.damage = "it has no head";
        return file;
      }
      file.count = static_cast<std::uint32_t>(Le64(buffer.data() + kHead.size()) & 0xFFFFFFFF);
      at = kKeySize;
      read_so_far = kKeySize;
    }
    if (read_so_far > 0) {
      for (; at + kKeySize <= buffer.size(); at += kKeySize) {
        const std::uint64_t key = Le64(buffer.data() + at);
        if (!file.keys.empty() && key <= file.keys.back()) {
          file.damage =
              key == file.keys.back() ? "a key is in it twice" : "its keys are out of order";
          return file;
        }
        file.keys.push_back(key);
      }
      buffer.erase(0, at);
    }
    if (n == 0) break;
  }
  if (read_so_far == 0 || !buffer.empty()) {
    file.damage = read_so_far == 0 ? "it has no head" : "its size is no multiple of 8 bytes";
  }
  return file;
}

}  // namespace

// Key() starts the digest anew: what comes after it is the next message's.
void FiledKeyHash::Start(std::string_view folder) {
  pending_ = platform::Upper(folder);
  pending_ += '\0';
}

void FiledKeyHash::AddLine(std::string_view line) {
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kBlock) {
    digest_.Add(pending_);
    pending_.clear();
  }
}

void FiledKeyHash::AddBytes(std::string_view bytes) {
  digest_.Add(pending_);
  pending_.clear();
  digest_.Add(bytes);
}

std::uint64_t FiledKeyHash::Key() {
  digest_.Add(pending_);
  pending_.clear();
  const std::string bytes = digest_.Bytes();
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < kKeySize; ++k)
    key = (key << 8) | static_cast<unsigned char>(bytes[k]);
  return key;
}

std::uint64_t FiledKeyOfFile(std::string_view folder, std::string_view dos_path) {
  FiledKeyHash hash;
  hash.Start(folder);
  // Line 1 (the kill mark) is no part of the key: the bytes from line 2 on are.
  bool in_first = true;
  bool last_cr = false;
  platform::ReadBlocks(dos_path, [&](std::string_view block) {
    std::size_t from = 0;
    if (in_first) {
      for (; from < block.size() && in_first; ++from) {
        if (block[from] == '\n') {
          in_first = false;
        } else if (last_cr) {
          in_first = false;
          break;  // a CR alone ended the line: this byte is line 2's
        }
        last_cr = block[from] == '\r';
      }
      if (in_first) return;
    }
    hash.AddBytes(block.substr(from));
  });
  return hash.Key();
}

void RemoveFiledScratch(const std::string& root) {
  const std::string records = RootPath(root, kFiledFolder);
  for (const std::string& name : platform::FilesIn(records)) {
    if (platform::Upper(name).ends_with(kFiledScratchExtension)) {
      platform::DeleteFile(InFolder(records, name));
    }
  }
}

std::string FiledRecord::Path(std::string_view extension) const {
  return stem_ + std::string(extension);
}

void FiledRecord::InsertFresh(std::uint64_t key) {
  if (key == 0) {
    fresh_count_ += fresh_zero_ ? 0 : 1;
    fresh_zero_ = true;
    return;
  }
  if ((fresh_count_ + 1) * 2 > fresh_.size()) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, fresh_.size() * 2));
    old.swap(fresh_);
    fresh_count_ = fresh_zero_ ? 1 : 0;
    for (const std::uint64_t k : old) {
      if (k != 0) InsertFresh(k);
    }
  }
  const std::size_t mask = fresh_.size() - 1;
  for (std::size_t at = (key ^ (key >> 29)) & mask;; at = (at + 1) & mask) {
    if (fresh_[at] == key) return;
    if (fresh_[at] == 0) {
      fresh_[at] = key;
      ++fresh_count_;
      return;
    }
  }
}

bool FiledRecord::Knows(std::uint64_t key) const {
  if (key == 0 && fresh_zero_) return true;
  if (key != 0 && !fresh_.empty()) {
    const std::size_t mask = fresh_.size() - 1;
    for (std::size_t at = (key ^ (key >> 29)) & mask; fresh_[at] != 0; at = (at + 1) & mask) {
      if (fresh_[at] == key) return true;
    }
  }
  for (const std::vector<std::uint64_t>& keys : files_) {
    if (std::binary_search(keys.begin(), keys.end(), key)) return true;
  }
  return false;
}

void FiledRecord::Add(std::uint64_t key) { InsertFresh(key); }

void FiledRecord::Build(float count, std::string& log, const std::string& why) {
  // What is left of the record goes; the files say what the area holds.
  for (const std::string& segment : segments_) {
    if (platform::FileExists(segment)) platform::DeleteFile(segment);
  }
  segments_.clear();
  files_.clear();
  std::vector<std::uint64_t> keys;
  long files = 0;
  for (float n = 1; n <= count; n = n + 1) {
    const std::string message = MessagePath(root_, folder_, n);
    if (!platform::FileExists(message)) continue;
    keys.push_back(FiledKeyOfFile(folder_, message));
    ++files;
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::string scratch = Path(kFiledScratchExtension);
  const std::string record = Path(kFiledExtension);
  if (platform::FileExists(scratch)) platform::DeleteFile(scratch);
  platform::WriteNewFile(scratch, FileBytes(count, keys));
  platform::SyncFile(scratch);
  platform::RenameFile(scratch, record);
  platform::SyncFolder(RootPath(root_, kFiledFolder));
  dat_bytes_ = kKeySize * (keys.size() + 1);
  known_ = static_cast<std::uint32_t>(count);
  has_dat_ = true;
  files_.push_back(std::move(keys));
  segments_.push_back(record);
  log = why + "built from the " + std::to_string(files) +
        (files == 1 ? " message file" : " message files") + " of the area " + folder_ +
        "; it knows only the messages the area still holds";
}

void FiledRecord::Open(const std::string& root, const std::string& folder, float count,
                       std::string& log, std::string& trouble) {
  root_ = root;
  folder_ = folder;
  const std::string records = RootPath(root, kFiledFolder);
  stem_ = InFolder(records, platform::Upper(folder));
  log.clear();
  if (!platform::FolderExists(records)) platform::MakeDirectory(records);
  const std::string record = Path(kFiledExtension);
  const std::string stem_name = platform::Upper(folder) + ".";
  // The record first, then its segments in the order of their numbers.
  std::vector<std::string> names;
  bool has_record = false;
  for (const std::string& name : platform::FilesIn(records)) {
    const std::string upper = platform::Upper(name);
    if (!upper.starts_with(stem_name) || upper.size() != stem_name.size() + 3) continue;
    if (upper == platform::Upper(platform::DosBaseNameOf(record))) {
      has_record = true;
    } else if (IsFiledSegmentName(upper)) {
      names.push_back(upper);
    }
  }
  // A record that is a folder or a link is no plain file: it is listed as none.
  struct stat st;
  if (!has_record && lstat(platform::HostPath(record).c_str(), &st) == 0) has_record = true;
  std::sort(names.begin(), names.end());
  segments_.clear();
  files_.clear();
  for (const std::string& name : names) segments_.push_back(InFolder(records, name));
  has_dat_ = has_record;
  if (!has_record && names.empty()) {
    trouble.clear();
    // An area with no message yet starts its record with the run's segment.
    if (count >= 1) Build(count, log, kNotThere);
    return;
  }
  if (has_record) segments_.insert(segments_.begin(), record);
  known_ = 0;
  for (const std::string& path : segments_) {
    trouble = "The record of filed messages " + path + " cannot be read";
    RecordFile file = ReadRecordFile(path);
    if (file.failed) return;
    if (!file.damage.empty()) {
      trouble.clear();
      const std::string kept = KeepAside(path);
      segments_.erase(std::find(segments_.begin(), segments_.end(), path));
      Build(count, log,
            platform::DosBaseNameOf(path) + " was damaged (" + file.damage + "): moved aside as " +
                kept + ", and the record ");
      return;
    }
    if (path == record) dat_bytes_ = kKeySize * (file.keys.size() + 1);
    known_ = file.count;
    files_.push_back(std::move(file.keys));
  }
  trouble.clear();
  // Messages past what the record knows: a run that filed them was never committed nor
  // undone (its journal removed by hand), or they came some other way.
  for (float n = static_cast<float>(known_) + 1; n <= count; n = n + 1) {
    const std::string message = MessagePath(root_, folder_, n);
    if (platform::FileExists(message)) InsertFresh(FiledKeyOfFile(folder_, message));
  }
}

std::string FiledRecord::NextSegmentPath() const {
  int last = 0;
  for (const std::string& path : segments_) {
    const std::string name = platform::DosBaseNameOf(path);
    if (IsFiledSegmentName(name)) last = std::max(last, std::stoi(name.substr(name.size() - 3)));
  }
  // Segments are merged long before 999 of them.
  std::string digits = std::to_string(last + 1);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return Path(platform::Concat(".", digits));
}

void FiledRecord::WriteSegment(const std::string& path, float count) {
  std::vector<std::uint64_t> keys;
  keys.reserve(fresh_count_);
  if (fresh_zero_) keys.push_back(0);
  for (const std::uint64_t key : fresh_) {
    if (key != 0) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  platform::WriteNewFile(path, FileBytes(count, keys));
  known_ = static_cast<std::uint32_t>(count);
  files_.push_back(std::move(keys));
  segments_.push_back(path);
  fresh_.clear();
  fresh_count_ = 0;
  fresh_zero_ = false;
}

void FiledRecord::MergeSegments() {
  // The segments follow the record's .DAT, when it has one; without one, two segments are
  // merged into the first .DAT.
  const std::size_t first = has_dat_ ? 1 : 0;
  if (segments_.size() < first + (has_dat_ ? 1 : 2)) return;
  std::uint64_t segment_bytes = 0;
  for (std::size_t k = first; k < files_.size(); ++k)
    segment_bytes += kKeySize * (files_[k].size() + 1);
  if (segment_bytes < dat_bytes_ && segments_.size() - first <= kMaxSegments) return;
  std::vector<std::uint64_t> all;
  for (const std::vector<std::uint64_t>& keys : files_)
    all.insert(all.end(), keys.begin(), keys.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const std::string scratch = Path(kFiledScratchExtension);
  platform::WriteNewFile(scratch, FileBytes(static_cast<float>(known_), all));
  platform::SyncFile(scratch);
  platform::ReplaceFile(scratch, Path(kFiledExtension));
  platform::SyncFolder(RootPath(root_, kFiledFolder));
  // The record holds their keys now: a segment left by a kill only says them again.
  for (std::size_t k = first; k < segments_.size(); ++k) platform::DeleteFile(segments_[k]);
  dat_bytes_ = kKeySize * (all.size() + 1);
  files_.clear();
  files_.push_back(std::move(all));
  segments_.assign(1, Path(kFiledExtension));
  has_dat_ = true;
}

}  // namespace msgbase
