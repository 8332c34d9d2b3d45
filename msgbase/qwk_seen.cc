// The record of filed QWK messages, read a block at a time and written anew merged.
#include "msgbase/qwk_seen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "msgbase/ledger.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {

namespace {

constexpr std::size_t kBlock = 65536;  // a multiple of kQwkKeySize

}  // namespace

namespace {

std::uint64_t KeyOf(Digest& digest) {
  const std::string bytes = digest.Bytes();
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < kQwkKeySize; ++k)
    key = (key << 8) | static_cast<unsigned char>(bytes[k]);
  return key;
}

}  // namespace

std::uint64_t QwkFileKeyOf(const std::string& board, std::string_view name,
                           std::string_view content_hash) {
  Digest digest;
  digest.Add(board + '\0' + "FILE" + '\0' + platform::Upper(name) + '\0');
  digest.Add(content_hash);
  return KeyOf(digest);
}

std::uint64_t QwkKeyOf(const std::string& board, const QwkMessage& message) {
  Digest digest;
  const QwkHeader& header = message.header;
  const std::string head = board + '\0' + std::to_string(header.conference) + '\0' +
                           std::to_string(header.number) + '\0' + header.date + ' ' + header.time +
                           '\0' + message.from + '\0' + message.to + '\0' + message.subject + '\0';
  digest.Add(head);
  for (const std::string& line : message.lines) {
    digest.Add(line);
    digest.Add("\r\n");
  }
  return KeyOf(digest);
}

QwkSeenReader::QwkSeenReader(std::string_view dos_path) {
  // Opened without following a link or waiting on a FIFO; what it is, fstat then says.
  const std::string host = platform::HostPath(dos_path);
  fd_ = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    done_ = true;
    if (errno != ENOENT) platform::RaiseError(platform::ErrorFromErrno(errno));
    return;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    done_ = true;
    platform::RaiseError(platform::ErrorFromErrno(errno));
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    done_ = true;
    platform::RaiseError(platform::kPathFileAccess);
    return;
  }
  Advance();
}

QwkSeenReader::~QwkSeenReader() {
  if (fd_ >= 0) close(fd_);
}

void QwkSeenReader::Advance() {
  if (done_) return;
  while (buffer_.size() - at_ < kQwkKeySize) {
    // The bytes of a key the last block cut stay in front of the next.
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kBlock);
    const ssize_t n = read(fd_, buffer_.data() + had, kBlock);
    const int failure = errno;
    buffer_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && failure == EINTR) continue;
    if (n <= 0) {
      done_ = true;
      trailing_ = buffer_.size();
      if (n < 0) platform::RaiseError(platform::ErrorFromErrno(failure));
      return;
    }
  }
  key_ = 0;
  for (std::size_t k = kQwkKeySize; k-- > 0;)
    key_ = (key_ << 8) | static_cast<unsigned char>(buffer_[at_ + k]);
  at_ += kQwkKeySize;
}

std::string QwkSeenDamage(std::string_view dos_path) {
  struct stat st;
  if (lstat(platform::HostPath(dos_path).c_str(), &st) != 0) {
    if (errno != ENOENT) platform::RaiseError(platform::ErrorFromErrno(errno));
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "it is no plain file";
  QwkSeenReader record(dos_path);
  bool first = true;
  std::uint64_t last = 0;
  for (; !record.done(); record.Advance()) {
    if (!first && record.key() <= last) {
      return record.key() == last ? "a key is in it twice" : "its keys are out of order";
    }
    last = record.key();
    first = false;
  }
  if (record.trailing() != 0) return "its size is no multiple of 8 bytes";
  return "";
}

void MergeQwkKeys(std::string_view from, std::string_view into, std::vector<QwkKeyed>& keys,
                  std::vector<bool>& known) {
  std::sort(keys.begin(), keys.end());
  QwkSeenReader old(from);
  platform::TextChannel out;
  out.OpenReplacing(std::string(into));
  std::string bytes;
  auto put = [&](std::uint64_t key) {
    for (std::size_t k = 0; k < kQwkKeySize; ++k)
      bytes += static_cast<char>((key >> (8 * k)) & 0xFF);
    if (bytes.size() >= kBlock) {
      out.Write(bytes);
      bytes.clear();
    }
  };
  bool have_last = false;
  std::uint64_t last = 0;
  auto emit = [&](std::uint64_t key) {
    if (have_last && key == last) return;
    put(key);
    last = key;
    have_last = true;
  };
  std::size_t k = 0;
  while (k < keys.size() || !old.done()) {
    if (k < keys.size() && (old.done() || keys[k].key < old.key())) {
      if (have_last && keys[k].key == last) known[keys[k].index] = true;
      emit(keys[k].key);
      ++k;
    } else if (k < keys.size() && keys[k].key == old.key()) {
      known[keys[k].index] = true;
      emit(keys[k].key);
      ++k;
    } else {
      emit(old.key());
      old.Advance();
    }
  }
  out.Write(bytes);
  out.Close();
}

}  // namespace msgbase
