// The member is read with libarchive on a handle owned here: a run-time error raised by a
// write (which the packer's handler throws) never leaves the archive open.
#include "packer/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "platform/dos_path.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace packer {
namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

bool CopyZipMember(std::string_view zip_dos_path, std::string_view member_name,
                   std::string_view to_dos_path, std::string& why) {
  const std::unique_ptr<archive, ReadFree> in(archive_read_new());
  archive_read_support_format_zip(in.get());
  if (archive_read_open_filename(in.get(), platform::HostPath(zip_dos_path).c_str(), 1 << 16) !=
      ARCHIVE_OK) {
    why = "it is no ZIP archive";
    return false;
  }
  const std::string wanted = platform::Upper(std::string(member_name));
  archive_entry* entry = nullptr;
  while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || platform::Upper(name) != wanted) continue;
    platform::TextChannel out;
    out.OpenOutput(to_dos_path);
    char buffer[1 << 14];
    la_ssize_t n = 0;
    while ((n = archive_read_data(in.get(), buffer, sizeof buffer)) > 0) {
      out.Write(std::string_view(buffer, static_cast<size_t>(n)));
    }
    out.Close();
    if (n < 0) {
      why = "its " + std::string(member_name) + " cannot be unpacked";
      return false;
    }
    return true;
  }
  why = "it holds no " + std::string(member_name);
  return false;
}

}  // namespace packer
