// File names as DOS takes them: eight characters, a "." and three.
#ifndef SHARED_DOS_NAMES_H_
#define SHARED_DOS_NAMES_H_

#include <string>

namespace tools {

// The k-th other name for a file whose name is taken: the stem cut to make room for "~"
// and k, the extension kept. BAG00001.TXT gives BAG000~1.TXT, then BAG000~2.TXT.
inline std::string NumberedName(const std::string& name, int k) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  // Appended to, not "~" + string: GCC 12 at -O3 wrongly reports an overlap there.
  const std::string tail = std::string("~").append(std::to_string(k));
  return stem.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail + ext;
}

}  // namespace tools

#endif  // SHARED_DOS_NAMES_H_
