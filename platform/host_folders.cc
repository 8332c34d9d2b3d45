// Folders of the installation, absolute paths, and links.
#include "platform/host_folders.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace platform {

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the count it returns.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash);
}

std::string HelperProgramFolder() {
  const std::string own = RunningProgramFolder();
  // An unknown folder must stay empty: joined anyway, it would become /../libexec/rovik, a path
  // under the root.
  return own.empty() ? "" : own + "/../libexec/rovik";
}

std::string DataFolder() {
  const std::string own = RunningProgramFolder();
  return own.empty() ? "" : own + "/../share/rovik";
}

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::string(path);
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) {
    RaiseError(ErrorFromErrno(errno));
    return std::string(path);
  }
  std::string absolute = here;
  // Only the root directory ends in a slash already: "/" and "A" give "/A", while "/srv" and "A"
  // give "/srv/A".
  if (absolute.back() != '/') absolute += '/';
  return absolute + std::string(path);
}

void MakeLink(const std::string& target, std::string_view dos_path) {
  const std::string host = HostPath(dos_path);
  if (symlink(target.c_str(), host.c_str()) != 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  NoteNameAdded(host);
}

void RemoveMade(std::string_view dos_path) {
  const std::string host = HostPath(dos_path);
  // unlink takes files and links, a link without its target; rmdir then takes a folder, but only
  // an empty one. The kept names change only after a removal succeeded.
  if (unlink(host.c_str()) != 0 && rmdir(host.c_str()) != 0) return;
  NoteNameRemoved(host);
}

}  // namespace platform
