// Reading back members of a ZIP archive the packer wrote: a REP still waiting in OUTBOUND,
// whose .MSG a run writes anew with the new messages behind, beside what else it held.
#ifndef PACKER_ZIP_READER_H_
#define PACKER_ZIP_READER_H_

#include <string>
#include <string_view>
#include <vector>

namespace packer {

// Copies the member named member_name (in any case, outside any folder of the archive) of
// the archive at zip_dos_path into a file written at to_dos_path. False, with why, when the
// archive cannot be read, holds no such member or its data is damaged. A failure to write
// raises its run-time error, and the archive is let go whichever way this ends.
bool CopyZipMember(std::string_view zip_dos_path, std::string_view member_name,
                   std::string_view to_dos_path, std::string& why);

// A member wanted from an archive: its name (in any case, outside any folder of the
// archive), and where its bytes go: a file written at to_dos_path or, when that is empty,
// `bytes`, which may hold at most most_bytes of them. `found` tells whether it was there.
struct ZipMemberCopy {
  std::string_view name = {};
  std::string_view to_dos_path = {};
  std::string* bytes = nullptr;
  size_t most_bytes = 0;
  bool found = false;
};
// Copies, in one pass over the archive, the first member of each name that it holds; a
// member it does not hold is left not found. False, with why, when the archive cannot be
// read, or a member's data is damaged or more than its most_bytes. A failure to write
// raises its run-time error, and the archive is let go whichever way this ends.
bool CopyZipMembers(std::string_view zip_dos_path, std::vector<ZipMemberCopy>& members,
                    std::string& why);

}  // namespace packer

#endif  // PACKER_ZIP_READER_H_
