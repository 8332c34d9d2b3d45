// ZIP archives made in tests: members stored or deflated, links and folders, any name.
#ifndef TOOLS_ZIP_MAKER_H_
#define TOOLS_ZIP_MAKER_H_

#include <string>
#include <vector>

namespace tools {

struct ZipMember {
  enum class Kind { kStored, kDeflated, kSymlink, kFolder };
  std::string name;
  std::string data;  // the link's target for kSymlink
  Kind kind = Kind::kDeflated;
};

// Writes the archive to the host path; aborts the test program when it cannot. With zip64,
// every header and the end records take the ZIP64 forms, as they must past 4 GiB.
void WriteZip(const std::string& host_path, const std::vector<ZipMember>& members,
              bool zip64 = false);

}  // namespace tools

#endif  // TOOLS_ZIP_MAKER_H_
