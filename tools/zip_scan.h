// The scan of an archive's raw bytes before the reader is given it: what the reader would
// hold in memory and what its decoders would take is bounded without trusting a header.
#ifndef TOOLS_ZIP_SCAN_H_
#define TOOLS_ZIP_SCAN_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// An archive being read: a small one is read whole, once, and then read from memory, so
// that the scan, the survey and the unpacking cost no further system calls; a large one
// is read from its descriptor, a block at a time.
struct ArchiveSource {
  int fd = -1;
  bool in_memory = false;
  std::string_view bytes;  // the whole archive, when in memory
};

// Reads up to size bytes at the offset, as pread does.
ssize_t ReadAt(const ArchiveSource& source, void* to, size_t size, off_t at);

// What a scan of the archive's bytes finds: at least as many entries as its central
// directory holds (the reader keeps every one in memory before it gives the first member)
// and as many local headers as it has members, so counting their signatures in the whole
// file bounds both without trusting either (a stored archive inside counts too). Each local
// header's method is checked for the memory it would take.
struct HeaderScan {
  std::uint64_t central = 0;
  std::uint64_t local = 0;
  std::string refusal;  // a member whose decoder would take too much, and why
};

// Stops counting past the limit, and at the first refusal; without check_methods the
// methods are not looked at (nothing is to be unpacked) and nothing is refused.
HeaderScan ScanHeaders(const ArchiveSource& source, std::uint64_t limit, bool check_methods = true);

// Whether the last bytes of the archive, of that size, hold the end of central directory
// record that closes every whole ZIP archive (behind it at most a comment of 65,535 bytes).
// Without it the archive was cut short, and what its local headers give may be a part.
bool HasEndRecord(const ArchiveSource& source, std::uint64_t size);

// "n bytes", as the lines give sizes.
std::string ByteCount(std::uint64_t n);

}  // namespace tools

#endif  // TOOLS_ZIP_SCAN_H_
