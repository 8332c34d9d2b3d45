// Writing a ZIP archive of one deflated member, durably: the outgoing mail bag.
#ifndef PACKER_ZIP_WRITER_H_
#define PACKER_ZIP_WRITER_H_

#include <ctime>
#include <string_view>

namespace packer {

// Creates the archive at zip_dos_path (error 58 when the name is taken) holding one member
// named member_name, dated `when`, whose bytes are `head` followed by the whole file at
// body_dos_path. The archive is synced before this returns. A failure raises its run-time
// error and leaves no archive behind.
void WriteZipOfOneMember(std::string_view zip_dos_path, std::string_view member_name,
                         std::time_t when, std::string_view head, std::string_view body_dos_path);

}  // namespace packer

#endif  // PACKER_ZIP_WRITER_H_
