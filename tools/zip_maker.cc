// ZIP archives made in tests, written with libarchive.
#include "tools/zip_maker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tools {

namespace {

// Takes any result but ARCHIVE_OK, warnings included, as the end of the test program, so WriteZip
// needs no error path and frees nothing on failure.
void Check(archive* out, int r) {
  if (r == ARCHIVE_OK) return;
  std::fprintf(stderr, "WriteZip: %s\n", archive_error_string(out));
  std::abort();
}

// The end record's counts, size and offset all ones, as a writer leaves them past 65,535
// members or 4 GiB: only the ZIP64 end record before it then tells where the directory is.
void LeaveEndRecordToZip64(const std::string& host_path) {
  std::string bytes;
  if (std::FILE* in = std::fopen(host_path.c_str(), "rb")) {
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
    std::fclose(in);
  }
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > bytes.size() ||
      bytes.rfind(std::string("PK\x06\x07", 4)) == std::string::npos) {
    std::fprintf(stderr, "WriteZip: no ZIP64 end records in %s\n", host_path.c_str());
    std::abort();
  }
  bytes.replace(end + 8, 12, std::string(12, '\xff'));
  std::FILE* out = std::fopen(host_path.c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror("WriteZip");
    std::abort();
  }
}

}  // namespace

void WriteZip(const std::string& host_path, const std::vector<ZipMember>& members, bool zip64) {
  archive* out = archive_write_new();
  Check(out, archive_write_set_format_zip(out));
  if (zip64) Check(out, archive_write_set_options(out, "zip:zip64"));
  Check(out, archive_write_open_filename(out, host_path.c_str()));
  for (const ZipMember& member : members) {
    const bool stored = member.kind == ZipMember::Kind::kStored;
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
      archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
    }
    Check(out, archive_write_header(out, entry));
    if (member.kind == ZipMember::Kind::kStored || member.kind == ZipMember::Kind::kDeflated) {
      if (archive_write_data(out, member.data.data(), member.data.size()) !=
          static_cast<la_ssize_t>(member.data.size())) {
        Check(out, ARCHIVE_FATAL);
      }
    }
    archive_entry_free(entry);
  }
  Check(out, archive_write_close(out));
  archive_write_free(out);
  if (zip64) LeaveEndRecordToZip64(host_path);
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
