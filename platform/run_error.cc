// Run-time errors: the installed handler, the report without one, and the errno mapping.
#include "platform/run_error.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/exit_status.h"

namespace platform {
namespace {

// Keeps one process-wide error handler and a chain of places, and turns a raised number into a
// call of that handler or into the end of the program. Scoped objects put their handler or place
// in on construction and the former one back on destruction, so they must end in the reverse order
// of their creation. RaiseError records the innermost place first, then chooses between the
// handler and the final report.
ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

// Head of a list linked through outer_, whose nodes are the ScopedErrorPlace objects themselves;
// null when no place is set.
ScopedErrorPlace* innermost_place = nullptr;

std::string& LastPlace() {
  static std::string place;
  return place;
}

// Set while the handler runs: an error inside the handler itself cannot go back to it.
bool in_handler = false;

[[noreturn]] void ReportAndEnd(int code) {
  std::fprintf(stderr, "Run-time error %d\n", code);
  std::fflush(stderr);
  throw ProgramEnd{kExitFailed};
}

}  // namespace

ScopedErrorHandler::ScopedErrorHandler(ErrorHandler handler)
    : previous_(std::exchange(InstalledHandler(), std::move(handler))) {}

ScopedErrorHandler::~ScopedErrorHandler() { InstalledHandler() = std::move(previous_); }

// Only a view of the text is kept, so the caller's string must outlive this object.
ScopedErrorPlace::ScopedErrorPlace(std::string_view place)
    : outer_(std::exchange(innermost_place, this)), place_(place) {}

ScopedErrorPlace::~ScopedErrorPlace() { innermost_place = outer_; }

const std::string& LastErrorPlace() { return LastPlace(); }

void RaiseError(int code) {
  // Copied into a string of its own, since the place object is usually gone by the time
  // LastErrorPlace is read.
  LastPlace() = innermost_place != nullptr ? std::string(innermost_place->place()) : "";
  ErrorHandler& handler = InstalledHandler();
  if (!handler || in_handler) ReportAndEnd(code);
  in_handler = true;
  // A destructor clears the flag even when the handler leaves by an exception; a flag left set
  // would make the next error end the program.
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

const char* ErrorName(int code) {
  static const struct {
    int code;
    const char* name;
  } kNames[] = {
      {kIllegalFunctionCall, "Illegal function call"},
      {kOutOfMemory, "Out of memory"},
      {kBadFileMode, "Bad file mode"},
      {kFileNotFound, "File not found"},
      {kOtherFailure, "Device I/O error"},
      {kFileAlreadyExists, "File already exists"},
      {kDiskFull, "Disk full"},
      {kBadFileName, "Bad file name"},
      {kInputPastEnd, "Input past end of file"},
      {kPathFileAccess, "Path/File access error"},
      {kPathNotFound, "Path not found"},
  };
  // Numbers without an entry, such as kDeviceFault (25), fall through to the general text.
  for (const auto& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  return "Run-time error";
}

}  // namespace platform
