// A light hash of text lines (FNV-1a, 64 bits, over each line and its CR LF): the packer's
// check of a message it packed and the key of a side file's line. It needs no crypto library.
#ifndef MSGBASE_LINE_HASH_H_
#define MSGBASE_LINE_HASH_H_

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace msgbase {

class LineHash {
 public:
  void Add(std::string_view line) {
    for (const std::string_view bytes : {line, std::string_view("\r\n")}) {
      for (const char c : bytes) {
        hash_ ^= static_cast<unsigned char>(c);
        hash_ *= 1099511628211ull;
      }
    }
  }
  // The hash of the lines added, as 16 lower-case hex digits.
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash_);
    return text;
  }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace msgbase

#endif  // MSGBASE_LINE_HASH_H_
