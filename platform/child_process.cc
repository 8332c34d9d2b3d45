// Host programs started directly, without a shell.
#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos_path.h"

namespace platform {

bool ChildRun::ExitedWithZero() const {
  // A fresh run holds status 0, which decodes as a normal exit with code 0, so both errno fields
  // must be ruled out first. A child ended by a signal fails WIFEXITED.
  return fork_errno == 0 && exec_errno == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildRun RunChild(const std::string& host_path, const std::vector<std::string>& argv, int in_fd,
                  int out_fd, int err_fd) {
  ChildRun run;
  // Everything the child needs is made before the fork: after it only async-signal-safe
  // calls are allowed.
  std::vector<char*> args;
  // These pointers borrow the strings in argv, so argv must stay unchanged until execv has used
  // them.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The child writes its exec failure here; a successful exec closes it empty.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    run.fork_errno = errno;
    return run;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    run.fork_errno = errno;
    close(report[0]);
    close(report[1]);
    return run;
  }
  if (pid == 0) {
    close(report[0]);
    const int targets[] = {in_fd, out_fd, err_fd};
    for (int target = 0; target < 3; ++target) {
      // The copy dup2 makes does not inherit close-on-exec, so a descriptor opened with O_CLOEXEC
      // still reaches the program under its standard number.
      if (targets[target] >= 0 && targets[target] != target) dup2(targets[target], target);
    }
    execv(host_path.c_str(), args.data());
    // Saved at once, because the write below may change errno.
    const int failure = errno;
    ssize_t ignored = write(report[1], &failure, sizeof failure);
    (void)ignored;
    // _exit skips exit handlers and the stdio buffers copied from the parent, which would
    // otherwise be flushed twice.
    _exit(127);
  }
  // The parent's write end must go before the read: while it is open, a successful exec would
  // never show as end of file and the read would block forever.
  close(report[1]);
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Zero bytes mean the exec succeeded; a whole int is the child's errno.
  if (got == static_cast<ssize_t>(sizeof failure)) run.exec_errno = failure;
  // Waits after a failed exec too, so no zombie is left.
  while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  ForgetFolderNames();  // the child may have changed any folder
  return run;
}

std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return folders;
  std::string_view rest = path;
  while (true) {
    const size_t colon = rest.find(':');
    // With no colon left, substr takes the whole rest, so the last folder is added before the loop
    // ends: "/bin::/usr" gives "/bin" and "/usr".
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

bool IsExecutableFile(const std::string& host_path) {
  struct stat st;
  // Folders usually pass X_OK as well, hence the regular file check.
  return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(host_path.c_str(), X_OK) == 0;
}

std::string FindOnPath(std::string_view name) {
  for (const std::string& folder : PathFolders()) {
    std::string candidate = folder + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace platform
