// Printer jobs handed to lp or lpr, started directly.
#include "platform/print_spooler.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/child_process.h"

namespace platform {

int OpenPrintJob() {
  const char* tmp = getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/printjobXXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

bool SpoolPrintJob(int job_fd) {
  std::string spooler = FindOnPath("lp");
  if (spooler.empty()) spooler = FindOnPath("lpr");
  if (spooler.empty() || lseek(job_fd, 0, SEEK_SET) != 0) return false;
  // Its own report ("request id is ...") would land on the screen: its output goes nowhere.
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const ChildRun run = RunChild(spooler, {spooler}, job_fd, null_fd, null_fd);
  if (null_fd >= 0) close(null_fd);
  return run.ExitedWithZero();
}

}  // namespace platform
