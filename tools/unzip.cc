// Unpacking ZIP archives (members stored, deflated, or packed with bzip2 or LZMA) into one
// folder. The archives come from the network, so nothing a member says about its name or
// kind may place a file outside that folder, and nothing it says about its size is trusted:
// names are flattened to DOS base names, links and devices are refused, each member is
// counted as it comes out and written under a scratch name until its data arrived whole.
#include "tools/unzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/write_all.h"
#include "tools/archiver_lines.h"
#include "tools/member_names.h"
#include "tools/zip_scan.h"

namespace tools {

namespace {

// The scratch folder in the target folder and the one scratch file in it. No DOS name
// begins with ".", so no member can be given this name, and a listing of the target's files
// never shows a member being written.
constexpr char kScratchFolder[] = ".pkunzip$";
constexpr char kScratchFile[] = "MEMBER";
// Scratch files of earlier archivers, which wrote them beside the members: PKUNZIP$.XXXXXX.
constexpr std::string_view kOldScratchPrefix = "PKUNZIP$.";
constexpr size_t kOldScratchLength = 15;

constexpr std::uint64_t kMiB = 1ull << 20;
// An archive up to this size is read whole into memory, once.
constexpr off_t kSmallArchive = 1 << 20;

std::string WriteFailure(int error) {
  const std::string reason = std::string(kCannotWrite) + ": ";
  if (error == ENOSPC || error == EDQUOT) return reason + "disk full";
  return reason + std::strerror(error);
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// Removes every entry of a folder (only files are expected in it) and the folder itself.
void RemoveFolder(int parent_fd, const char* name) {
  const int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) unlinkat(parent_fd, name, 0);
    return;
  }
  if (DIR* dir = fdopendir(fd)) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
  } else {
    close(fd);
  }
  unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// The archive read from its start; r tells whether it opened. Null when the descriptor
// cannot be read from its start.
archive* OpenArchive(const ArchiveSource& source, int& r) {
  if (!source.in_memory && lseek(source.fd, 0, SEEK_SET) != 0) return nullptr;
  archive* in = archive_read_new();
  archive_read_support_format_zip(in);
  r = source.in_memory ? archive_read_open_memory(in, source.bytes.data(), source.bytes.size())
                       : archive_read_open_fd(in, source.fd, 1 << 16);
  return in;
}

// An archive of at most kSmallArchive bytes read whole into `bytes`, once, so that neither
// the scan nor the reader seeks and reads it piece by piece. Any other archive, and one that
// grew since it was measured, is read from its descriptor.
void ReadWhenSmall(off_t size, std::string& bytes, ArchiveSource& source) {
  if (size > kSmallArchive) return;
  bytes.resize(static_cast<size_t>(size) + 1);  // + 1: the end is seen
  ssize_t got = 0;
  while (got < static_cast<ssize_t>(bytes.size())) {
    const ssize_t n =
        pread(source.fd, bytes.data() + got, bytes.size() - static_cast<size_t>(got), got);
    if (n <= 0) {
      source.in_memory = n == 0;
      break;
    }
    got += n;
  }
  if (source.in_memory) source.bytes = std::string_view(bytes.data(), static_cast<size_t>(got));
}

}  // namespace

bool IsQwkPacket(int archive_fd) {
  // The reader keeps every entry of the central directory in memory: a directory of more
  // than this is no QWK packet's.
  constexpr std::uint64_t kMostListed = 65536;
  ArchiveSource source;
  source.fd = archive_fd;
  std::string bytes;
  struct stat st;
  std::uint64_t size = 0;
  if (fstat(archive_fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = static_cast<std::uint64_t>(st.st_size);
    ReadWhenSmall(st.st_size, bytes, source);
  }
  if (ScanHeaders(source, kMostListed, false).central > kMostListed) return false;
  int r = ARCHIVE_FATAL;
  archive* in = OpenArchive(source, r);
  if (in == nullptr) return false;
  // A download broken off leaves the first members, and no end record: its data file says
  // what it is as well as CONTROL.DAT does.
  const bool cut_short = !HasEndRecord(source, size);
  bool found = false;
  archive_entry* entry = nullptr;
  while (!found && r == ARCHIVE_OK &&
         ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN)) {
    r = ARCHIVE_OK;
    const char* raw = archive_entry_pathname(entry);
    const std::string_view path = raw != nullptr ? raw : "";
    const size_t slash = path.find_last_of("/\\");
    const std::string name =
        UpperName(slash == std::string_view::npos ? path : path.substr(slash + 1));
    found = name == kPacketMember || (cut_short && name == kPacketDataMember);
  }
  archive_read_free(in);
  return found;
}

std::string OutputLine(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 32 || byte == 127 ? '?' : c;
  }
  line += "\r\n";
  return line;
}

UnzipLimits LimitsFromEnvironment() {
  UnzipLimits limits;
  const auto setting = [](const char* name, std::uint64_t& value, std::uint64_t unit) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text < '0' || *text > '9') return;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') return;
    value = SaturatingMultiply(n, unit);
  };
  setting("ROVIK_MAX_UNPACKED_MB", limits.max_unpacked, kMiB);
  setting("ROVIK_MAX_MEMBERS", limits.max_members, 1);
  setting("ROVIK_MAX_RATIO", limits.max_ratio, 1);
  setting("ROVIK_MIN_FREE_MB", limits.min_free, kMiB);
  return limits;
}

// What the archive's headers declare, read before anything is unpacked.
struct Unzipper::Survey {
  std::uint64_t members = 0;
  std::uint64_t declared = 0;  // bytes, summed over the members that declare a size
  bool read_to_end = false;    // every header was read
  std::string refusal;         // a member that may not be unpacked, and why
};

// One archive being unpacked: its lines, held back until it is known whether the archive
// is kept, the files made of it, and what came out so far.
struct Unzipper::Progress {
  std::vector<std::pair<bool, std::string>> lines;  // true: a file's line
  std::vector<std::string> files;                   // host names in the folder
  std::uint64_t archive_size = 0;
  std::uint64_t members = 0;
  std::uint64_t unpacked = 0;
  std::string refusal;   // why the archive is refused; empty while it is not
  bool no_room = false;  // ... for want of room on the disk
};

Unzipper::Unzipper(int folder_fd, std::string folder_text, bool overwrite, UnzipLimits limits,
                   std::function<void(const std::string&)> say)
    : folder_fd_(folder_fd),
      folder_text_(std::move(folder_text)),
      overwrite_(overwrite),
      limits_(limits),
      say_(std::move(say)) {
  // What an archiver killed in an earlier run left behind goes first.
  RemoveFolder(folder_fd_, kScratchFolder);
  const int list_fd = openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = list_fd >= 0 ? fdopendir(list_fd) : nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() == kOldScratchLength && name.starts_with(kOldScratchPrefix)) {
        struct stat st;
        if (fstatat(folder_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && unlinkat(folder_fd_, name.c_str(), 0) == 0) {
          continue;
        }
      }
      if (name == "." || name == "..") continue;
      std::string& host = present_[UpperName(name)];
      if (host.empty() || name < host) host = name;
    }
    closedir(dir);
  } else if (list_fd >= 0) {
    close(list_fd);
  }
  if (mkdirat(folder_fd_, kScratchFolder, 0700) == 0) {
    scratch_fd_ =
        openat(folder_fd_, kScratchFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
}

Unzipper::~Unzipper() {
  if (spool_fd_ >= 0) close(spool_fd_);
  if (scratch_fd_ < 0) return;
  unlinkat(scratch_fd_, kScratchFile, 0);
  close(scratch_fd_);
  unlinkat(folder_fd_, kScratchFolder, AT_REMOVEDIR);
}

void Unzipper::Line(std::string_view prefix, std::string_view text, Progress* progress) {
  std::string line = OutputLine(prefix, text);
  if (progress == nullptr) {
    say_(line);
  } else {
    progress->lines.emplace_back(prefix == kExplodingLine, std::move(line));
  }
}

// Reads every header, skipping the data (the central directory gives the sizes, so this
// reads little more than it). Stops once the member limit is passed.
void Unzipper::SurveyArchive(const ArchiveSource& source, Survey& survey) {
  const HeaderScan scan = ScanHeaders(source, limits_.max_members);
  survey.refusal = scan.refusal;
  survey.members = std::max(scan.central, scan.local);
  if (survey.members > limits_.max_members || !survey.refusal.empty()) return;
  survey.members = 0;
  int r = ARCHIVE_FATAL;
  archive* in = OpenArchive(source, r);
  archive_entry* entry = nullptr;
  while (r == ARCHIVE_OK && survey.members <= limits_.max_members &&
         ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN)) {
    r = ARCHIVE_OK;
    ++survey.members;
    if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry) &&
        archive_entry_size(entry) > 0) {
      survey.declared =
          SaturatingAdd(survey.declared, static_cast<std::uint64_t>(archive_entry_size(entry)));
    }
  }
  survey.read_to_end = r == ARCHIVE_EOF;
  if (in != nullptr) archive_read_free(in);
}

// Why an archive of that size declaring that much is refused; empty when it is not.
std::string Unzipper::Refusal(const Survey& survey, std::uint64_t archive_size) const {
  if (!survey.refusal.empty()) return survey.refusal;
  if (survey.members > limits_.max_members) {
    return "holds more than " + std::to_string(limits_.max_members) +
           " members, the limit (ROVIK_MAX_MEMBERS)";
  }
  if (survey.declared > limits_.max_unpacked) {
    return "unpacks to " + ByteCount(survey.declared) + ", past the limit of " +
           ByteCount(limits_.max_unpacked) + " (ROVIK_MAX_UNPACKED_MB)";
  }
  if (survey.declared > SaturatingMultiply(archive_size, limits_.max_ratio)) {
    return "unpacks to " + ByteCount(survey.declared) + " from " + ByteCount(archive_size) +
           ", past the limit of " + std::to_string(limits_.max_ratio) + " to 1 (ROVIK_MAX_RATIO)";
  }
  return "";
}

std::string Unzipper::NoRoom(const Survey& survey) const {
  struct statvfs fs;
  if (survey.declared > 0 && fstatvfs(folder_fd_, &fs) == 0) {
    const std::uint64_t free = SaturatingMultiply(fs.f_bavail, fs.f_frsize);
    if (SaturatingAdd(survey.declared, limits_.min_free) > free) {
      return "unpacks to " + ByteCount(survey.declared) + " with " + ByteCount(free) +
             " free on the disk, which would leave less than " + ByteCount(limits_.min_free) +
             " (ROVIK_MIN_FREE_MB)";
    }
  }
  return "";
}

// Copies the member's data into fd; false, with the reason, when it did not arrive whole.
// A warning counts as damage: the reader reports a bad CRC only as a warning, after the
// data was handed over. Data past the member's declared size or past the archive's limits
// refuses the archive.
bool Unzipper::CopyData(archive* in, archive_entry* entry, int fd, Progress& progress,
                        std::string& why) {
  const bool sized = archive_entry_size_is_set(entry) != 0;
  const la_int64_t declared = sized ? archive_entry_size(entry) : 0;
  const std::uint64_t ratio_limit = SaturatingMultiply(progress.archive_size, limits_.max_ratio);
  la_int64_t written = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK || offset != written) {
      const char* text = r != ARCHIVE_OK ? archive_error_string(in) : nullptr;
      why = text != nullptr ? text : "damaged data";
      return false;
    }
    const std::uint64_t unpacked = SaturatingAdd(progress.unpacked, size);
    if (sized &&
        static_cast<std::uint64_t>(written) + size > static_cast<std::uint64_t>(declared)) {
      progress.refusal = ShownName(archive_entry_pathname(entry)) + " unpacks to more than the " +
                         ByteCount(static_cast<std::uint64_t>(declared)) + " it declares";
    } else if (unpacked > limits_.max_unpacked) {
      progress.refusal = "unpacks to more than the limit of " + ByteCount(limits_.max_unpacked) +
                         " (ROVIK_MAX_UNPACKED_MB)";
    } else if (unpacked > ratio_limit) {
      progress.refusal = "unpacks to more than " + ByteCount(ratio_limit) + " from " +
                         ByteCount(progress.archive_size) + ", past the limit of " +
                         std::to_string(limits_.max_ratio) + " to 1 (ROVIK_MAX_RATIO)";
    }
    if (!progress.refusal.empty()) {
      why = progress.refusal;
      return false;
    }
    if (!platform::WriteAll(fd, std::string_view(static_cast<const char*>(block), size))) {
      why = WriteFailure(errno);
      return false;
    }
    progress.unpacked = unpacked;
    written += static_cast<la_int64_t>(size);
  }
  if (sized && written != declared) {
    why = "data shorter or longer than its size";
    return false;
  }
  return true;
}

// The output names the file before it has the name (the archiver makes the line durable).
void Unzipper::NameAhead(const std::string& host) {
  struct stat st;
  if (fstatat(scratch_fd_, kScratchFile, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  say_(OutputLine(kNamingLine, std::to_string(st.st_dev) + "." + std::to_string(st.st_ino) + " " +
                                   folder_text_ + "\\" + host));
}

bool Unzipper::Install(std::string& name, std::string& host, std::string& why) {
  const std::string base = name;
  int& next = next_number_[base];
  for (int k = next;; ++k) {
    const std::string candidate = k == 0 ? base : platform::NumberedName(base, k);
    if (given_.count(candidate) != 0) continue;
    bool renamed = false;
    if (auto it = present_.find(candidate); it != present_.end()) {
      struct stat st;
      if (fstatat(folder_fd_, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) || !overwrite_ || kept_.count({st.st_dev, st.st_ino}) != 0) {
          continue;
        }
        NameAhead(it->second);
        if (renameat(scratch_fd_, kScratchFile, folder_fd_, it->second.c_str()) != 0) {
          why = WriteFailure(errno);
          return false;
        }
        host = it->second;
        renamed = true;
      }
    }
    if (!renamed) {
      NameAhead(candidate);
      int r = renameat2(scratch_fd_, kScratchFile, folder_fd_, candidate.c_str(), RENAME_NOREPLACE);
      if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a link is never made over a name.
        r = linkat(scratch_fd_, kScratchFile, folder_fd_, candidate.c_str(), 0);
        if (r == 0) unlinkat(scratch_fd_, kScratchFile, 0);
      }
      if (r != 0 && errno == EEXIST) continue;  // made by someone else since the start
      if (r != 0) {
        why = WriteFailure(errno);
        return false;
      }
      host = candidate;
    }
    given_.insert(candidate);
    next = k + 1;
    name = candidate;
    return true;
  }
}

bool Unzipper::SpoolInto(const std::string& name) {
  spool_fd_ =
      openat(folder_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  spool_end_ = 0;
  struct stat st;
  if (spool_fd_ >= 0 && fstat(spool_fd_, &st) == 0) Keep({st.st_dev, st.st_ino});
  return spool_fd_ >= 0;
}

std::string Unzipper::FreeName(const std::string& base) {
  int& next = next_number_[base];
  for (int k = next;; ++k) {
    const std::string candidate = k == 0 ? base : platform::NumberedName(base, k);
    if (given_.count(candidate) != 0 || present_.count(UpperName(candidate)) != 0) continue;
    given_.insert(candidate);
    next = k + 1;
    return candidate;
  }
}

namespace {

// Where the spool's data ends again after a member or an archive that is not kept.
bool CutSpool(int fd, std::uint64_t end) {
  return ftruncate(fd, static_cast<off_t>(end)) == 0 &&
         lseek(fd, static_cast<off_t>(end), SEEK_SET) == static_cast<off_t>(end);
}

}  // namespace

// Appends one regular member to the spool; false when it did not arrive whole, and then
// nothing of it stays there.
bool Unzipper::SpoolMember(archive* in, archive_entry* entry, const std::string& base,
                           Progress& progress, std::string& why) {
  const std::uint64_t start = spool_end_;
  bool whole = CopyData(in, entry, spool_fd_, progress, why);
  const off_t end = whole ? lseek(spool_fd_, 0, SEEK_CUR) : -1;
  if (whole && end < 0) {
    why = WriteFailure(errno);
    whole = false;
  }
  if (!whole) {
    if (!CutSpool(spool_fd_, start)) why = WriteFailure(errno);
    return false;
  }
  spool_end_ = static_cast<std::uint64_t>(end);
  Line(kSpooledLine,
       std::to_string(start) + " " + std::to_string(spool_end_ - start) + " " + folder_text_ +
           "\\" + FreeName(DosSafeName(base)),
       &progress);
  return true;
}

// Extracts one regular member; false when it was not extracted whole.
bool Unzipper::ExtractMember(archive* in, archive_entry* entry, const std::string& base,
                             Progress& progress, std::string& why) {
  if (!scratch_gone_) unlinkat(scratch_fd_, kScratchFile, 0);
  scratch_gone_ = false;
  const int fd = openat(scratch_fd_, kScratchFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot create a file in " + folder_text_;
    return false;
  }
  bool whole = CopyData(in, entry, fd, progress, why);
  if (close(fd) != 0 && whole) {
    why = WriteFailure(errno);
    whole = false;
  }
  std::string name = DosSafeName(base);
  std::string host;
  if (!whole || !Install(name, host, why)) {
    unlinkat(scratch_fd_, kScratchFile, 0);
    return false;
  }
  scratch_gone_ = true;
  progress.files.push_back(host);
  Line(kExplodingLine, folder_text_ + "\\" + name, &progress);
  return true;
}

// Why one member is not extracted; empty when it was extracted whole. Each refusal and
// each damage is named on a line of its own.
std::string Unzipper::UnpackMember(archive* in, archive_entry* entry, int header,
                                   Progress& progress) {
  const char* raw = archive_entry_pathname(entry);
  const std::string path = raw != nullptr ? raw : "";
  const std::string member = ShownName(raw);
  const mode_t type = archive_entry_filetype(entry);
  std::string why;
  std::string base;
  if (header == ARCHIVE_WARN) {
    const char* text = archive_error_string(in);
    why = text != nullptr ? text : "damaged header";
    Line(kDamagedLine, member + ": " + why, &progress);
  } else if (type == AE_IFDIR) {
    // a folder's members are flattened into the target folder; the folder itself is nothing
  } else if (archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK) {
    why = "a link";
    Line(kRefusedLine, member + ": " + why, &progress);
  } else if (type != AE_IFREG) {
    why = "not a plain file";
    Line(kRefusedLine, member + ": " + why, &progress);
  } else if (why = CheckMemberName(path, base); !why.empty()) {
    Line(kRefusedLine, member + ": " + why, &progress);
  } else if (!(spool_fd_ >= 0 ? SpoolMember(in, entry, base, progress, why)
                              : ExtractMember(in, entry, base, progress, why)) &&
             progress.refusal.empty()) {
    // A member this machine could not write is told apart by the line's kind: its name,
    // which the archive chose, cannot pass for the reason.
    Line(why.starts_with(kCannotWrite) ? kUnwrittenLine : kDamagedLine, member + ": " + why,
         &progress);
  }
  return why;
}

bool Unzipper::Unpack(int archive_fd, const std::string& archive_text, bool& found) {
  found = false;
  Line(kArchiveLine, archive_text);
  Progress progress;
  const std::uint64_t spool_start = spool_end_;
  struct stat st;
  ArchiveSource source;
  source.fd = archive_fd;
  if (fstat(archive_fd, &st) == 0 && S_ISREG(st.st_mode)) {
    progress.archive_size = static_cast<std::uint64_t>(st.st_size);
    ReadWhenSmall(st.st_size, small_archive_, source);
  }
  Survey survey;
  SurveyArchive(source, survey);
  progress.refusal = Refusal(survey, progress.archive_size);
  if (progress.refusal.empty()) {
    progress.refusal = NoRoom(survey);
    progress.no_room = !progress.refusal.empty();
  }
  found = survey.members > 0 || survey.read_to_end;

  bool complete = true;
  int r = ARCHIVE_FATAL;
  archive* in = progress.refusal.empty() ? OpenArchive(source, r) : nullptr;
  if (in != nullptr && r == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (progress.refusal.empty() &&
           ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN)) {
      found = true;
      if (++progress.members > limits_.max_members) {
        progress.refusal = "holds more than " + std::to_string(limits_.max_members) +
                           " members, the limit (ROVIK_MAX_MEMBERS)";
      } else if (!UnpackMember(in, entry, r, progress).empty()) {
        complete = false;
      }
    }
    if (r == ARCHIVE_EOF) found = true;  // also an archive with no members
  }
  if (progress.refusal.empty() && r != ARCHIVE_EOF) {
    const char* text = in != nullptr ? archive_error_string(in) : nullptr;
    Line(kDamagedLine, archive_text + ": " + (text != nullptr ? text : "not an archive"),
         &progress);
    complete = false;
  }
  // Read to what looked like its end, an archive without its end record may still have lost
  // members: the reader stops at the first central directory entry, whole or cut.
  if (found && progress.refusal.empty() && !HasEndRecord(source, progress.archive_size)) {
    Line(kCutShortLine, archive_text, &progress);
    complete = false;
  }
  if (in != nullptr) archive_read_free(in);

  if (!progress.refusal.empty()) {
    // Nothing of a refused archive stays: the files made of it go, and so do their lines.
    for (const std::string& host : progress.files) unlinkat(folder_fd_, host.c_str(), 0);
    if (spool_fd_ >= 0 && CutSpool(spool_fd_, spool_start)) spool_end_ = spool_start;
    std::erase_if(progress.lines, [](const auto& line) { return line.first; });
    Line(progress.no_room ? kNoRoomLine : kRefusedLine, archive_text + ": " + progress.refusal,
         &progress);
    complete = false;
  }
  for (const auto& line : progress.lines) say_(line.second);
  Line(complete ? kUnpackedLine : kIncompleteLine, archive_text);
  return complete;
}

}  // namespace tools
