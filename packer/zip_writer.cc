// The outgoing mail bag, written with libarchive onto a descriptor of our own, so that it
// is created new and synced before it counts as written.
#include "packer/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace packer {
namespace {

// Builds a ZIP in a newly created file and either leaves it complete and synced or removes it and
// raises a run-time error. The one-member call is a list of one passed to the general call, which
// opens the bodies before it creates the archive and then writes the members in order through
// libarchive. Failures travel as numbers, 0 meaning none, and are raised only once the descriptors
// are closed.
struct ArchiveFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The errno behind a failed archive call; a failure of libarchive's own is a device error.
int ArchiveFailure(archive* out) {
  // libarchive reports its own errors as a code that is not a positive errno, so only positive
  // codes are translated. The handle must still be alive here.
  const int code = archive_errno(out);
  return code > 0 ? platform::ErrorFromErrno(code) : platform::kOtherFailure;
}

// Writes the member; 0 when it went well, else the run-time error number.
int WriteMember(archive* out, std::string_view member_name, std::time_t when, std::string_view head,
                int body_fd) {
  // Zeroed so that a member without a body (body_fd -1) has size 0 and skips the read loop.
  struct stat body {};
  if (body_fd >= 0 && fstat(body_fd, &body) != 0) return platform::ErrorFromErrno(errno);
  std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), std::string(member_name).c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_mtime(entry.get(), when, 0);
  // The size goes into the header before any data, so it is fixed here: a 6-byte head and a
  // 200000-byte body give 200006.
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(head.size()) + body.st_size);
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return ArchiveFailure(out);
  if (archive_write_data(out, head.data(), head.size()) != static_cast<la_ssize_t>(head.size())) {
    return ArchiveFailure(out);
  }
  char buffer[1 << 16];
  la_int64_t left = body.st_size;
  while (left > 0) {
    // A 200000-byte body takes four reads when each is as full as it can be: three of 65536 bytes
    // and one of 3392.
    const ssize_t n = read(body_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return platform::ErrorFromErrno(errno);
    if (n == 0) return platform::kOtherFailure;  // the file became shorter while it was read
    if (archive_write_data(out, buffer, static_cast<size_t>(n)) != n) return ArchiveFailure(out);
    left -= n;
  }
  return 0;
}

}  // namespace

void WriteZipOfOneMember(std::string_view zip_dos_path, std::string_view member_name,
                         std::time_t when, std::string_view head, std::string_view body_dos_path) {
  WriteZipOfMembers(zip_dos_path, when, {{member_name, head, body_dos_path}});
}

void WriteZipOfMembers(std::string_view zip_dos_path, std::time_t when,
                       const std::vector<ZipMember>& members) {
  std::vector<int> body_fds;
  // Members without a body hold -1 here, which keeps body_fds[k] paired with members[k].
  const auto close_bodies = [&body_fds] {
    for (int body_fd : body_fds) {
      if (body_fd >= 0) close(body_fd);
    }
  };
  for (const ZipMember& member : members) {
    const int body_fd =
        member.body_dos_path.empty()
            ? -1
            : open(platform::HostPath(member.body_dos_path).c_str(), O_RDONLY | O_CLOEXEC);
    if (body_fd < 0 && !member.body_dos_path.empty()) {
      // Saved first, because close may overwrite errno.
      const int failure = errno;
      close_bodies();
      platform::RaiseError(platform::ErrorFromErrno(failure));
      return;
    }
    body_fds.push_back(body_fd);
  }
  const std::string host = platform::HostPath(zip_dos_path);
  // O_EXCL makes a taken name fail here, before the unlink below could touch the older file.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int failure = errno;
    close_bodies();
    platform::RaiseError(platform::ErrorFromErrno(failure));
    return;
  }
  int error = 0;
  {
    // The inner block frees the archive while fd is still open, since freeing an unclosed archive
    // may still write to it. libarchive does not close a descriptor it was handed, so that stays
    // with this function.
    std::unique_ptr<archive, ArchiveFree> out(archive_write_new());
    // The format and its options come before the open.
    if (archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(out.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(out.get(), 1) != ARCHIVE_OK ||
        archive_write_open_fd(out.get(), fd) != ARCHIVE_OK) {
      error = ArchiveFailure(out.get());
    }
    for (std::size_t k = 0; error == 0 && k < members.size(); ++k) {
      error = WriteMember(out.get(), members[k].name, when, members[k].head, body_fds[k]);
    }
    // Closing writes the ZIP's central directory, so an archive whose close failed is not
    // complete.
    if (error == 0 && archive_write_close(out.get()) != ARCHIVE_OK) {
      error = ArchiveFailure(out.get());
    }
  }
  close_bodies();
  if (error == 0 && fsync(fd) != 0) error = platform::ErrorFromErrno(errno);
  // close comes first in the condition so that it runs even after a failure, while the earliest
  // error is the one kept.
  if (close(fd) != 0 && error == 0) error = platform::ErrorFromErrno(errno);
  if (error != 0) {
    unlink(host.c_str());  // a short archive never stays under any name
    platform::RaiseError(error);
    return;
  }
  platform::NoteNameAdded(host);
}

}  // namespace packer
