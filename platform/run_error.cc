// Run-time errors: the installed handler, the report without one, and the errno mapping.
#include "platform/run_error.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {
namespace {

ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

// Set while the handler runs: an error inside the handler itself cannot go back to it.
bool in_handler = false;

[[noreturn]] void ReportAndEnd(int code) {
  std::fprintf(stderr, "Run-time error %d\n", code);
  std::fflush(stderr);
  throw ProgramEnd{1};
}

}  // namespace

void InstallErrorHandler(ErrorHandler handler) { InstalledHandler() = std::move(handler); }

void RaiseError(int code) {
  ErrorHandler& handler = InstalledHandler();
  if (!handler || in_handler) ReportAndEnd(code);
  in_handler = true;
  struct Reset {
    ~Reset() { in_handler = false; }
  } reset;
  handler(code);
}

int ErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kPathFileAccess;
    case ENOMEM:
    case EAGAIN:  // no room for one more process
      return kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EEXIST:
      return kFileAlreadyExists;
    default:
      return kOtherFailure;
  }
}

}  // namespace platform
