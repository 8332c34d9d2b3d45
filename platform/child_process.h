// Host programs started directly, without a shell: found on PATH, run, waited for.
#ifndef PLATFORM_CHILD_PROCESS_H_
#define PLATFORM_CHILD_PROCESS_H_

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a child program ran. fork_errno set: no process was made; exec_errno set: the process
// could not start the program; otherwise status holds what waitpid gave.
struct ChildRun {
  int fork_errno = 0;
  int exec_errno = 0;
  int status = 0;

  bool ExitedWithZero() const;
};

// Runs the program at host_path with argv (argv[0] included) and waits for it. The
// descriptors become the child's standard input, output and error; -1 keeps the parent's.
ChildRun RunChild(const std::string& host_path, const std::vector<std::string>& argv,
                  int in_fd = -1, int out_fd = -1, int err_fd = -1);

// The first executable regular file of that name in the folders of PATH; "" when none.
std::string FindOnPath(std::string_view name);

// Folders of PATH, in order; empty entries left out.
std::vector<std::string> PathFolders();

// True for a regular file the user may run.
bool IsExecutableFile(const std::string& host_path);

}  // namespace platform

#endif  // PLATFORM_CHILD_PROCESS_H_
