// ZIP archives made in tests, written with libarchive.
#include "tools/zip_maker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tools {

namespace {

// Takes any result but ARCHIVE_OK, warnings included, as the end of the test program, so WriteZip
// needs no error path and frees nothing on failure.
void Check(archive* out, int r) {
  if (r == ARCHIVE_OK) return;
  std::fprintf(stderr, "WriteZip: %s\n", archive_error_string(out));
  std::abort();
}

}  // namespace

void WriteZip(const std::string& host_path, const std::vector<ZipMember>& members) {
  archive* out = archive_write_new();
  Check(out, archive_write_set_format_zip(out));
  Check(out, archive_write_open_filename(out, host_path.c_str()));
  for (const ZipMember& member : members) {
    const bool stored = member.kind == ZipMember::Kind::kStored;
    // Set anew for each member, before its header: the choice holds for the entries that follow,
    // so a stored member would otherwise pass its method on to the next one.
    Check(out, stored ? archive_write_zip_set_compression_store(out)
                      : archive_write_zip_set_compression_deflate(out));
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_mtime(entry, 823233600, 0);  // 02-14-96
    if (member.kind == ZipMember::Kind::kSymlink) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, member.data.c_str());
      archive_entry_set_perm(entry, 0777);
    } else if (member.kind == ZipMember::Kind::kFolder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      // The size has to be known before the header is written, as libarchive takes no more data
      // for an entry than it declares.
      archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
    }
    Check(out, archive_write_header(out, entry));
    if (member.kind == ZipMember::Kind::kStored || member.kind == ZipMember::Kind::kDeflated) {
      // This call returns a byte count, not a status, so a short write or a negative error is
      // turned into ARCHIVE_FATAL for Check; an empty member gives 0 on both sides and passes.
      if (archive_write_data(out, member.data.data(), member.data.size()) !=
          static_cast<la_ssize_t>(member.data.size())) {
        Check(out, ARCHIVE_FATAL);
      }
    }
    archive_entry_free(entry);
  }
  // Closing writes the central directory, and must come before the times are set, since a later
  // write would date the file to now again.
  Check(out, archive_write_close(out));
  archive_write_free(out);
  // Dated a minute back, as mail a transport delivered a while ago: the distributor leaves
  // a file modified within the last seconds for its next run.
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 60;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, host_path.c_str(), times, 0) != 0) {
    std::perror("WriteZip");
    std::abort();
  }
}

}  // namespace tools
