// Writing a whole text to a descriptor, through short writes and interruptions.
#ifndef PLATFORM_WRITE_ALL_H_
#define PLATFORM_WRITE_ALL_H_

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

// False when a write failed; errno tells why.
inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace platform

#endif  // PLATFORM_WRITE_ALL_H_
