// Text channels on host files and on the devices CON, NUL and the printer.
#include "platform/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/print_spooler.h"
#include "platform/run_error.h"
#include "platform/write_all.h"

namespace platform {
namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 26;

enum class Kind { kClosed, kInput, kOutput, kConsole, kNull, kPrinter };

// A file that cannot be created: when something is missing, it can only be its folder.
void RaiseCreateError(int errno_value) {
  const int code = ErrorFromErrno(errno_value);
  RaiseError(code == kFileNotFound ? kPathNotFound : code);
}

// Gives an anonymous file its name: never over a file that holds it. AT_EMPTY_PATH needs a
// privilege most users lack; the descriptor's name under /proc does the same for anyone.
// Threads that write new files at once share what they learn of it.
bool LinkAnonymous(int fd, const HostFile& target) {
  static std::atomic<bool> empty_path_works = true;
  if (empty_path_works.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", target.folder_fd(), target.name().c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    empty_path_works.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), target.folder_fd(), target.name().c_str(),
                AT_SYMLINK_FOLLOW) == 0;
}

bool RenameOver(const HostFile& from, const HostFile& to) {
  return renameat(from.folder_fd(), from.name().c_str(), to.folder_fd(), to.name().c_str()) == 0;
}

// A synced file's name lasts as its data does: its folder is synced once it is named.
bool NameLasts(bool sync, const HostFile& target) {
  return !sync || fsync(target.folder_fd()) == 0;
}

// A new file without a name, in the target's folder (the folder missing: the open fails as
// the path would); on a file system without anonymous files, the name taken at once, never
// over a file, and `early` set. -1 with errno set when it cannot be made.
int OpenAnonymous(const HostFile& target, bool& early) {
  early = false;
  int fd = target.folder_fd() == AT_FDCWD && target.name().find('/') != std::string::npos
               ? open(target.path().substr(0, target.path().rfind('/')).c_str(),
                      O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666)
               : openat(target.folder_fd(), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    early = true;
    fd = openat(target.folder_fd(), target.name().c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  return fd;
}

}  // namespace

struct TextChannel::Impl {
  Kind kind = Kind::kClosed;
  int fd = -1;
  // Reading: bytes [pos, end) of buffer are not read yet; at_end once the file or a
  // Ctrl-Z ended it.
  std::string buffer;
  size_t pos = 0;
  size_t end = 0;
  bool at_end = false;
  std::uint64_t left = UINT64_MAX;  // of a part of a file: the bytes not read yet
  // Writing: text collected for the next write; failed once a write did not go through,
  // after which nothing more is written and the file gets no name.
  std::string pending;
  bool failed = false;
  int failure = 0;  // the errno of the failed write
  // The name the file gets at the end: over the target from a scratch file (replacing), or
  // for a file without a name yet (new). A new file opened where anonymous files cannot be
  // made was created under its name at once; it is removed again when it fails.
  enum class Naming { kNone, kReplace, kNew, kNewNamedEarly } naming = Naming::kNone;
  HostFile scratch;
  HostFile target;
  bool sync = true;
  std::string path;  // as the program named it, for the errors raised about it

  // Next byte without taking it; -1 at the end of the text.
  int Peek() {
    if (at_end) return -1;
    if (pos == end && !Fill()) return -1;
    if (buffer[pos] == kCtrlZ) {
      at_end = true;
      return -1;
    }
    return static_cast<unsigned char>(buffer[pos]);
  }

  bool Fill() {
    if (fd < 0) {  // bytes given whole: nothing follows them
      at_end = true;
      return false;
    }
    buffer.resize(kBufferSize);
    ssize_t n = 0;
    do {
      if (left == 0) break;
      n = read(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), left));
    } while (n < 0 && errno == EINTR);
    if (n > 0 && left != UINT64_MAX) left -= static_cast<std::uint64_t>(n);
    pos = 0;
    end = n > 0 ? static_cast<size_t>(n) : 0;
    if (n <= 0) {
      at_end = true;
      if (n < 0) RaiseError(ErrorFromErrno(errno));
      return false;
    }
    return true;
  }

  void ReadLine(size_t limit, bool& cut, std::string& line) {
    line.clear();
    while (true) {
      if (pos == end && Peek() < 0) return;
      // Take the run up to the next line end or Ctrl-Z in one piece.
      size_t stop = pos;
      while (stop < end && buffer[stop] != '\r' && buffer[stop] != '\n' && buffer[stop] != kCtrlZ) {
        ++stop;
      }
      if (stop - pos > limit - line.size()) {
        const size_t take = limit - line.size();
        line.append(buffer, pos, take);
        pos += take;
        cut = true;  // the rest of the line comes as the next one
        return;
      }
      line.append(buffer, pos, stop - pos);
      pos = stop;
      if (pos == end) continue;
      const char c = buffer[pos];
      if (c == kCtrlZ) {
        at_end = true;
        return;
      }
      ++pos;
      if (c == '\r' && Peek() == '\n') ++pos;
      return;
    }
  }

  // Output files collect their text here and write it in large pieces.
  void Put(std::string_view text) {
    switch (kind) {
      case Kind::kConsole:
        ConsoleWrite(text);
        return;
      case Kind::kNull:
        return;
      default:
        if (failed) return;
        pending.append(text);
        if (pending.size() >= kBufferSize) Flush();
    }
  }

  // Writes what is collected. A failure is kept, and raised as the error of the write;
  // the channel writes nothing more.
  void Flush() {
    if (fd < 0 || pending.empty() || failed) return;
    const bool ok = WriteAll(fd, pending);
    pending.clear();
    if (ok) return;
    failed = true;
    failure = errno;
    RaiseError(ErrorFromErrno(failure));
  }

  // Everything that ends an open channel, once. With `keep` false (the program is being
  // ended) nothing gets a name and no job is printed. Gives the errno of what failed, 0
  // when all went through; a failed write gives the number of that write.
  int Finish(bool keep) {
    int error = 0;
    if (fd >= 0 && !pending.empty() && !failed) {
      if (!WriteAll(fd, pending)) {
        failed = true;
        failure = errno;
      }
      pending.clear();
    }
    if (failed) error = failure;
    if (kind == Kind::kPrinter && keep && error == 0 && !SpoolPrintJob(fd)) error = -1;
    const bool whole = keep && error == 0;
    // Syncing each file, every file written is synced as it is closed.
    const bool each = kind == Kind::kOutput && fd >= 0 && CurrentSyncing() == Syncing::kEachFile;
    const bool sync_data = sync || each;
    switch (naming) {
      case Naming::kNone:
        if (whole && each && fdatasync(fd) != 0) error = errno;
        break;
      case Naming::kReplace:
        if (whole && ((sync_data && fdatasync(fd) != 0) || !RenameOver(scratch, target))) {
          error = errno;
        }
        if (whole && error == 0) {
          target.NoteAdded();
          if (!NameLasts(sync, target)) error = errno;
        } else {
          unlinkat(scratch.folder_fd(), scratch.name().c_str(), 0);
        }
        scratch.NoteRemoved();
        break;
      case Naming::kNew:
        if (whole && ((sync_data && fdatasync(fd) != 0) || !LinkAnonymous(fd, target))) {
          error = errno;
        }
        if (whole && error == 0) {
          target.NoteAdded();
          if (!NameLasts(sync, target)) error = errno;
        }
        break;
      case Naming::kNewNamedEarly:
        if (whole && sync_data && (fdatasync(fd) != 0 || !NameLasts(sync, target))) error = errno;
        if (!whole || error != 0) {
          unlinkat(target.folder_fd(), target.name().c_str(), 0);
          target.NoteRemoved();
        }
        break;
    }
    if (fd >= 0) close(fd);
    return error;
  }

  void Reset() {
    if (fd >= 0) close(fd);
    *this = Impl();
  }
};

TextChannel::TextChannel() : impl_(std::make_unique<Impl>()) {}

// Going out of scope closes without raising errors, as an error handler may end the program
// from there.
TextChannel::~TextChannel() {
  if (!impl_ || impl_->kind == Kind::kClosed) return;
  impl_->Finish(std::uncaught_exceptions() == 0);
  impl_->fd = -1;
  impl_->Reset();
}

void TextChannel::Discard() {
  if (!impl_ || impl_->kind == Kind::kClosed) return;
  impl_->Finish(false);
  impl_->fd = -1;
  impl_->Reset();
}

TextChannel::TextChannel(TextChannel&&) noexcept = default;
TextChannel& TextChannel::operator=(TextChannel&& other) noexcept {
  if (this != &other) {
    if (impl_ && impl_->kind != Kind::kClosed) TextChannel discard(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}

void TextChannel::Reopen() {
  Close();
  if (!impl_) impl_ = std::make_unique<Impl>();
}

void TextChannel::OpenInput(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  Reopen();
  impl_->path = dos_path;
  switch (DeviceOf(dos_path)) {
    case Device::kConsole:
    case Device::kNull:
    case Device::kPrinter:
      impl_->kind = Kind::kNull;
      impl_->at_end = true;
      return;
    case Device::kNone:
      break;
  }
  const HostFile file = FindHostFile(dos_path);
  const int fd = OpenPlainFile(file, O_RDONLY);
  if (fd < 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  impl_->kind = Kind::kInput;
  impl_->fd = fd;
}

void TextChannel::OpenInputPart(std::string_view dos_path, std::uint64_t offset,
                                std::uint64_t length) {
  const ScopedErrorPlace place(dos_path);
  OpenInput(dos_path);
  if (impl_->kind != Kind::kInput) return;
  if (lseek(impl_->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    const int failure = errno;
    Close();
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  impl_->left = length;
}

void TextChannel::OpenText(std::string bytes) {
  Reopen();
  impl_->kind = Kind::kInput;
  impl_->buffer = std::move(bytes);
  impl_->pos = 0;
  impl_->end = impl_->buffer.size();
}

void TextChannel::OpenOutput(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  Reopen();
  impl_->path = dos_path;
  switch (DeviceOf(dos_path)) {
    case Device::kConsole:
      impl_->kind = Kind::kConsole;
      return;
    case Device::kNull:
      impl_->kind = Kind::kNull;
      return;
    case Device::kPrinter: {
      const int fd = OpenPrintJob();
      if (fd < 0) {
        RaiseError(kDeviceFault);
        return;
      }
      impl_->kind = Kind::kPrinter;
      impl_->fd = fd;
      return;
    }
    case Device::kNone:
      break;
  }
  const HostFile file = FindHostFile(dos_path);
  // A file the user names may be a device that takes the text (a printer's); a FIFO with
  // nobody reading it is refused at once rather than waited on.
  const int fd = openat(file.folder_fd(), file.name().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    RaiseCreateError(errno);
    return;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.NoteAdded();
  impl_->kind = Kind::kOutput;
  impl_->fd = fd;
}

void TextChannel::OpenReplacing(std::string_view dos_path, std::string_view scratch_dos_path) {
  const ScopedErrorPlace place(dos_path);
  if (DeviceOf(dos_path) != Device::kNone) {
    OpenOutput(dos_path);
    return;
  }
  Reopen();
  impl_->path = dos_path;
  const HostFile target = FindHostFile(dos_path);
  // Beside the target unless told otherwise, so the rename stays on one file system; a "$"
  // marks it as scratch.
  const HostFile scratch =
      scratch_dos_path.empty() ? target.WithSuffix(".$$$") : FindHostFile(scratch_dos_path);
  const int fd = openat(scratch.folder_fd(), scratch.name().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    RaiseCreateError(errno);
    return;
  }
  scratch.NoteAdded();
  impl_->kind = Kind::kOutput;
  impl_->fd = fd;
  impl_->naming = Impl::Naming::kReplace;
  impl_->scratch = scratch;
  impl_->target = target;
}

void TextChannel::OpenNew(std::string_view dos_path, Sync sync) {
  const ScopedErrorPlace place(dos_path);
  if (DeviceOf(dos_path) != Device::kNone) {
    OpenOutput(dos_path);
    return;
  }
  Reopen();
  impl_->path = dos_path;
  const HostFile target = FindHostFile(dos_path);
  bool early = false;
  const int fd = OpenAnonymous(target, early);
  const Impl::Naming naming = early ? Impl::Naming::kNewNamedEarly : Impl::Naming::kNew;
  if (fd >= 0 && early) target.NoteAdded();
  if (fd < 0) {
    RaiseCreateError(errno);
    return;
  }
  impl_->kind = Kind::kOutput;
  impl_->fd = fd;
  impl_->naming = naming;
  impl_->target = target;
  impl_->sync = sync == Sync::kSynced;
}

bool TextChannel::IsOpen() const { return impl_ && impl_->kind != Kind::kClosed; }

std::string_view TextChannel::Path() const { return impl_ ? impl_->path : std::string_view(); }

bool TextChannel::AtEnd() {
  const ScopedErrorPlace place(impl_ ? std::string_view(impl_->path) : std::string_view());
  if (!IsOpen()) {
    RaiseError(kBadFileMode);
    return true;
  }
  if (impl_->kind != Kind::kInput) return true;
  return impl_->Peek() < 0;
}

std::string TextChannel::ReadLine() {
  bool cut = false;
  return ReadLine(std::string::npos, cut);
}

std::string TextChannel::ReadLine(std::size_t limit, bool& cut) {
  std::string line;
  ReadLine(limit, cut, line);
  return line;
}

void TextChannel::ReadLine(std::size_t limit, bool& cut, std::string& line) {
  const ScopedErrorPlace place(impl_ ? std::string_view(impl_->path) : std::string_view());
  cut = false;
  line.clear();
  if (!IsOpen() || (impl_->kind != Kind::kInput && impl_->kind != Kind::kNull)) {
    RaiseError(kBadFileMode);
    return;
  }
  if (impl_->kind == Kind::kNull || impl_->Peek() < 0) {
    RaiseError(kInputPastEnd);
    return;
  }
  impl_->ReadLine(limit == 0 ? 1 : limit, cut, line);
}

void TextChannel::WriteLine(std::string_view text) {
  const ScopedErrorPlace place(impl_ ? std::string_view(impl_->path) : std::string_view());
  if (!IsOpen() || impl_->kind == Kind::kInput) {
    RaiseError(kBadFileMode);
    return;
  }
  if (impl_->kind == Kind::kConsole) {
    ConsoleWriteLine(text);
    return;
  }
  impl_->Put(text);
  impl_->Put("\r\n");
}

void TextChannel::Write(std::string_view text) {
  const ScopedErrorPlace place(impl_ ? std::string_view(impl_->path) : std::string_view());
  if (!IsOpen() || impl_->kind == Kind::kInput) {
    RaiseError(kBadFileMode);
    return;
  }
  impl_->Put(text);
}

void TextChannel::Close() {
  if (!IsOpen()) return;
  // The channel is closed before any error is raised: the handler may end the program.
  Impl impl = std::move(*impl_);
  *impl_ = Impl();
  const ScopedErrorPlace place(impl.path);
  const bool printer = impl.kind == Kind::kPrinter;
  const bool earlier_failure = impl.failed;
  const int error = impl.Finish(true);
  if (error == 0 || earlier_failure) return;  // a failed write was raised when it failed
  if (printer && error == -1) {
    RaiseError(kDeviceFault);
    return;
  }
  RaiseError(ErrorFromErrno(error));
}

int WriteWholeNew(const HostFile& target, std::string_view bytes, bool sync_data,
                  const std::atomic<bool>& abandon, bool& at_create) {
  bool early = false;
  const int fd = OpenAnonymous(target, early);
  at_create = fd < 0;
  if (fd < 0) return errno;
  int error = 0;
  if (!WriteAll(fd, bytes) || (sync_data && fdatasync(fd) != 0)) error = errno;
  const bool wanted = !abandon.load(std::memory_order_acquire);
  if (error == 0 && wanted && !early && !LinkAnonymous(fd, target)) error = errno;
  if (early && (error != 0 || !wanted)) unlinkat(target.folder_fd(), target.name().c_str(), 0);
  close(fd);
  return error == 0 && !wanted ? -1 : error;
}

std::vector<std::string> ReadLinesOf(std::string_view dos_path) {
  std::vector<std::string> lines;
  if (!FileExists(dos_path)) return lines;
  TextChannel file;
  file.OpenInput(dos_path);
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  file.Close();
  return lines;
}

}  // namespace platform
