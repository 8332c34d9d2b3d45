// The signatures of an archive's headers counted in its raw bytes, and the memory its
// LZMA members would ask for.
#include "tools/zip_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tools {

namespace {

std::uint32_t Little(const unsigned char* bytes, int width) {
  std::uint32_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

// An LZMA member's decoder takes its dictionary, of the size the member asks for.
constexpr std::uint32_t kMaxDictionary = 32u << 20;
constexpr int kLzmaMethod = 14;
// Methods the reader takes whose memory the member sets and that are not checked here.
constexpr int kXzMethod = 95;
constexpr int kPpmdMethod = 98;

// Why the member whose local header is at offset may not be unpacked; empty when it may.
std::string CheckLocalHeader(const ArchiveSource& source, off_t at) {
  unsigned char header[30];
  if (ReadAt(source, header, sizeof header, at) != sizeof header) return "";
  // The reader takes the method's low byte alone.
  const int method = header[8];
  if (method != kLzmaMethod && method != kXzMethod && method != kPpmdMethod) return "";
  const std::uint32_t name_length = Little(header + 26, 2);
  std::string name(std::min<std::uint32_t>(name_length, 200), '\0');
  if (ReadAt(source, name.data(), name.size(), at + 30) != static_cast<ssize_t>(name.size())) {
    name.clear();
  }
  if (method != kLzmaMethod) {
    return name + " is packed with a method (" + std::to_string(method) +
           ") whose memory this archiver does not bound";
  }
  unsigned char properties[9];  // version, size of the properties, then lc/lp/pb and dictionary
  const off_t data = at + 30 + name_length + Little(header + 28, 2);
  if (ReadAt(source, properties, sizeof properties, data) != sizeof properties) return "";
  const std::uint32_t dictionary = Little(properties + 5, 4);
  if (dictionary <= kMaxDictionary) return "";
  return name + " needs a dictionary of " + ByteCount(dictionary) +
         " to unpack, past the limit of " + ByteCount(kMaxDictionary);
}

}  // namespace

ssize_t ReadAt(const ArchiveSource& source, void* to, size_t size, off_t at) {
  if (!source.in_memory) return pread(source.fd, to, size, at);
  if (at < 0 || static_cast<size_t>(at) >= source.bytes.size()) return 0;
  const size_t n = std::min(size, source.bytes.size() - static_cast<size_t>(at));
  std::memcpy(to, source.bytes.data() + at, n);
  return static_cast<ssize_t>(n);
}

HeaderScan ScanHeaders(const ArchiveSource& source, std::uint64_t limit, bool check_methods) {
  constexpr std::string_view kCentral("PK\x01\x02", 4), kLocal("PK\x03\x04", 4);
  constexpr size_t kBlock = 1 << 16, kKept = 3;  // a signature may begin in the last 3 bytes
  std::string block(kBlock + kKept, '\0');
  HeaderScan scan;
  size_t carried = 0;
  for (off_t at = 0; scan.central <= limit && scan.local <= limit && scan.refusal.empty();) {
    const ssize_t n = ReadAt(source, block.data() + carried, kBlock, at);
    if (n <= 0) break;
    const off_t start = at - static_cast<off_t>(carried);  // the file offset of block[0]
    at += n;
    const std::string_view text(block.data(), carried + static_cast<size_t>(n));
    for (size_t found = text.find("PK");
         found != std::string_view::npos && found + 4 <= text.size();
         found = text.find("PK", found + 1)) {
      const std::string_view signature = text.substr(found, 4);
      if (signature == kCentral) {
        ++scan.central;
      } else if (signature == kLocal) {
        ++scan.local;
        if (check_methods && scan.refusal.empty()) {
          scan.refusal = CheckLocalHeader(source, start + static_cast<off_t>(found));
        }
      }
    }
    carried = std::min(text.size(), kKept);
    std::memmove(block.data(), text.data() + text.size() - carried, carried);
  }
  return scan;
}

bool HasEndRecord(const ArchiveSource& source, std::uint64_t size) {
  constexpr std::string_view kEnd("PK\x05\x06", 4);
  constexpr std::uint64_t kRecord = 22, kMostComment = 65535;
  if (size < kRecord) return false;
  const std::uint64_t tail = std::min(size, kRecord + kMostComment);
  std::string bytes(tail, '\0');
  const off_t at = static_cast<off_t>(size - tail);
  if (ReadAt(source, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
    return false;
  }
  // The record's 22 bytes lie whole inside the file.
  const size_t found = std::string_view(bytes).rfind(kEnd, bytes.size() - kRecord);
  return found != std::string_view::npos;
}

std::string ByteCount(std::uint64_t n) { return std::to_string(n) + " bytes"; }

}  // namespace tools
