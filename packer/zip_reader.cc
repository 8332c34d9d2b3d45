// The member is read with libarchive on a handle owned here: a run-time error raised by a
// write (which the packer's handler throws) never leaves the archive open.
#include "packer/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace packer {
namespace {

// Walks a ZIP archive once, front to back, and sends each wanted member to a file or a string as
// its header comes by, so the order of the request list need not match the archive. The call for a
// single member runs the same walk with a list of one. A false result means the walk failed, while
// a member that is merely absent shows only in its `found`.
struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

bool CopyZipMembers(std::string_view zip_dos_path, std::vector<ZipMemberCopy>& members,
                    std::string& why) {
  const std::unique_ptr<archive, ReadFree> in(archive_read_new());
  archive_read_support_format_zip(in.get());
  // libarchive settles the format while opening, so a file of nothing but 'x' fails here, before
  // any header is read.
  if (archive_read_open_filename(in.get(), platform::HostPath(zip_dos_path).c_str(), 1 << 16) !=
      ARCHIVE_OK) {
    why = "it is no ZIP archive";
    return false;
  }
  for (ZipMemberCopy& member : members) member.found = false;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) continue;
    const std::string upper = platform::Upper(name);
    ZipMemberCopy* wanted = nullptr;
    for (ZipMemberCopy& member : members) {
      // The whole stored path is compared, so SUB/BOARD.MSG does not match BOARD.MSG. A member
      // already found is passed over, which keeps a later duplicate from overwriting the first.
      if (!member.found && platform::Upper(std::string(member.name)) == upper) wanted = &member;
    }
    if (wanted == nullptr) continue;
    wanted->found = true;
    const bool to_file = !wanted->to_dos_path.empty();
    platform::TextChannel out;
    if (to_file) {
      out.OpenOutput(wanted->to_dos_path);
    } else {
      wanted->bytes->clear();
    }
    char buffer[1 << 14];
    la_ssize_t n = 0;
    bool too_large = false;
    // The limit is tested after the append: with most_bytes 3, a 7-byte member is held whole, then
    // refused. Exactly most_bytes passes.
    while (!too_large && (n = archive_read_data(in.get(), buffer, sizeof buffer)) > 0) {
      const std::string_view bytes(buffer, static_cast<size_t>(n));
      if (to_file) {
        out.Write(bytes);
      } else {
        wanted->bytes->append(bytes);
        too_large = wanted->bytes->size() > wanted->most_bytes;
      }
    }
    if (to_file) out.Close();
    if (n < 0) {
      why = "its " + std::string(wanted->name) + " cannot be unpacked";
      return false;
    }
    if (too_large) {
      why = "its " + std::string(wanted->name) + " is too large";
      return false;
    }
  }
  return true;
}

bool CopyZipMember(std::string_view zip_dos_path, std::string_view member_name,
                   std::string_view to_dos_path, std::string& why) {
  std::vector<ZipMemberCopy> members = {{.name = member_name, .to_dos_path = to_dos_path}};
  if (!CopyZipMembers(zip_dos_path, members, why)) return false;
  if (!members[0].found) why = "it holds no " + std::string(member_name);
  return members[0].found;
}

}  // namespace packer
