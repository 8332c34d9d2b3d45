// Writing a ZIP archive of deflated members, durably: the outgoing mail bag and reply packets.
#ifndef PACKER_ZIP_WRITER_H_
#define PACKER_ZIP_WRITER_H_

#include <ctime>
#include <string_view>
#include <vector>

namespace packer {

// Creates the archive at zip_dos_path (error 58 when the name is taken) holding one member
// named member_name, dated `when`, whose bytes are `head` followed by the whole file at
// body_dos_path. The archive is synced before this returns. A failure raises its run-time
// error and leaves no archive behind.
void WriteZipOfOneMember(std::string_view zip_dos_path, std::string_view member_name,
                         std::time_t when, std::string_view head, std::string_view body_dos_path);

// A member: its name, and its bytes, `head` followed by the whole file at body_dos_path
// (nothing more when that is empty).
struct ZipMember {
  std::string_view name;
  std::string_view head;
  std::string_view body_dos_path;
};
// The same for an archive of the members, in order, each dated `when`.
void WriteZipOfMembers(std::string_view zip_dos_path, std::time_t when,
                       const std::vector<ZipMember>& members);

}  // namespace packer

#endif  // PACKER_ZIP_WRITER_H_
