// Text channels on host files and on the devices CON, NUL and the printer.
#include "platform/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/console.h"
#include "platform/dos_path.h"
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

bool RenameOver(const HostFile& from, const HostFile& to) {
  return renameat(from.folder_fd(), from.name().c_str(), to.folder_fd(), to.name().c_str()) == 0;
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
  // Writing: text collected for the next write.
  std::string pending;
  // Replacing: the scratch file is renamed over the target at Close.
  HostFile scratch;
  HostFile target;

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
    buffer.resize(kBufferSize);
    ssize_t n;
    do {
      n = read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    pos = 0;
    end = n > 0 ? static_cast<size_t>(n) : 0;
    if (n <= 0) {
      at_end = true;
      if (n < 0) RaiseError(ErrorFromErrno(errno));
      return false;
    }
    return true;
  }

  std::string ReadLine() {
    std::string line;
    while (true) {
      if (pos == end && Peek() < 0) return line;
      // Take the run up to the next line end or Ctrl-Z in one piece.
      size_t stop = pos;
      while (stop < end && buffer[stop] != '\r' && buffer[stop] != '\n' && buffer[stop] != kCtrlZ) {
        ++stop;
      }
      line.append(buffer, pos, stop - pos);
      pos = stop;
      if (pos == end) continue;
      const char c = buffer[pos];
      if (c == kCtrlZ) {
        at_end = true;
        return line;
      }
      ++pos;
      if (c == '\r' && Peek() == '\n') ++pos;
      return line;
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
        pending.append(text);
        if (pending.size() >= kBufferSize) Flush();
    }
  }

  // Writes what is collected; false (and the error raised) when the write failed.
  bool Flush() {
    if (fd < 0 || pending.empty()) return true;
    const bool ok = WriteAll(fd, pending);
    const int failure = errno;
    pending.clear();
    if (!ok) RaiseError(ErrorFromErrno(failure));
    return ok;
  }

  void Reset() {
    if (fd >= 0) close(fd);
    *this = Impl();
  }
};

TextChannel::TextChannel() : impl_(std::make_unique<Impl>()) {}

// Going out of scope closes without raising errors, as an error handler may end the program
// from there. While the program is being ended (an exception on its way), a file being
// replaced keeps its old contents and a printer job is dropped.
TextChannel::~TextChannel() {
  if (!impl_ || impl_->kind == Kind::kClosed) return;
  const bool ending = std::uncaught_exceptions() > 0;
  Impl& impl = *impl_;
  if (impl.kind == Kind::kOutput || impl.kind == Kind::kPrinter) {
    if (impl.fd >= 0 && !impl.pending.empty()) WriteAll(impl.fd, impl.pending);
  }
  if (impl.kind == Kind::kPrinter && !ending) SpoolPrintJob(impl.fd);
  if (!impl.scratch.empty()) {
    if (ending || fdatasync(impl.fd) != 0 || !RenameOver(impl.scratch, impl.target)) {
      unlinkat(impl.scratch.folder_fd(), impl.scratch.name().c_str(), 0);
    } else {
      impl.target.NoteAdded();
    }
    impl.scratch.NoteRemoved();
  }
  impl.Reset();
}

TextChannel::TextChannel(TextChannel&&) noexcept = default;
TextChannel& TextChannel::operator=(TextChannel&& other) noexcept {
  if (this != &other) {
    if (impl_ && impl_->kind != Kind::kClosed) TextChannel discard(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}

void TextChannel::OpenInput(std::string_view dos_path) {
  Close();
  if (!impl_) impl_ = std::make_unique<Impl>();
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
  const int fd = openat(file.folder_fd(), file.name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    RaiseError(ErrorFromErrno(EISDIR));
    return;
  }
  impl_->kind = Kind::kInput;
  impl_->fd = fd;
}

void TextChannel::OpenOutput(std::string_view dos_path) {
  Close();
  if (!impl_) impl_ = std::make_unique<Impl>();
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
  const int fd =
      openat(file.folder_fd(), file.name().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    RaiseCreateError(errno);
    return;
  }
  file.NoteAdded();
  impl_->kind = Kind::kOutput;
  impl_->fd = fd;
}

void TextChannel::OpenReplacing(std::string_view dos_path) {
  if (DeviceOf(dos_path) != Device::kNone) {
    OpenOutput(dos_path);
    return;
  }
  Close();
  if (!impl_) impl_ = std::make_unique<Impl>();
  const HostFile target = FindHostFile(dos_path);
  // Beside the target, so the rename stays on one file system; a "$" marks it as scratch.
  const HostFile scratch = target.WithSuffix(".$$$");
  const int fd = openat(scratch.folder_fd(), scratch.name().c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    RaiseCreateError(errno);
    return;
  }
  scratch.NoteAdded();
  impl_->kind = Kind::kOutput;
  impl_->fd = fd;
  impl_->scratch = scratch;
  impl_->target = target;
}

bool TextChannel::IsOpen() const { return impl_ && impl_->kind != Kind::kClosed; }

bool TextChannel::AtEnd() {
  if (!IsOpen()) {
    RaiseError(kBadFileMode);
    return true;
  }
  if (impl_->kind != Kind::kInput) return true;
  return impl_->Peek() < 0;
}

std::string TextChannel::ReadLine() {
  if (!IsOpen() || (impl_->kind != Kind::kInput && impl_->kind != Kind::kNull)) {
    RaiseError(kBadFileMode);
    return "";
  }
  if (impl_->kind == Kind::kNull || impl_->Peek() < 0) {
    RaiseError(kInputPastEnd);
    return "";
  }
  return impl_->ReadLine();
}

void TextChannel::WriteLine(std::string_view text) {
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
  struct Closer {
    Impl& impl;
    ~Closer() {
      if (!impl.scratch.empty()) {  // only left when it failed
        unlinkat(impl.scratch.folder_fd(), impl.scratch.name().c_str(), 0);
        impl.scratch.NoteRemoved();
      }
      if (impl.fd >= 0) close(impl.fd);
    }
  } closer{impl};
  if (!impl.Flush()) return;
  if (impl.kind == Kind::kPrinter) {
    if (!SpoolPrintJob(impl.fd)) RaiseError(kDeviceFault);
    return;
  }
  if (!impl.scratch.empty()) {
    if (fdatasync(impl.fd) != 0 || !RenameOver(impl.scratch, impl.target)) {
      RaiseError(ErrorFromErrno(errno));
      return;
    }
    impl.scratch.NoteRemoved();
    impl.target.NoteAdded();
    impl.scratch = HostFile();
  }
}

}  // namespace platform
