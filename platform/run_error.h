// Run-time errors: numbered failures of elementary operations, reported to the one
// handler the program installed.
#ifndef PLATFORM_RUN_ERROR_H_
#define PLATFORM_RUN_ERROR_H_

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The numbers the programs meet.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileMode = 52;  // the channel is not open
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyExists = 58;  // a rename onto a name that is taken
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;  // a name that cannot be written where it goes
inline constexpr int kInputPastEnd = 62;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kOtherFailure =
    57;  // device I/O error: any failure without a number of its own

// Thrown to end the program; main catches it, so every guard on the way out (raw mode,
// open files) is released before the process ends.
struct ProgramEnd {
  int status = 0;
};

using ErrorHandler = std::function<void(int code)>;

// The handler that every run-time error goes to while this object lives; the handler that
// was in place before (or none) is back when it ends, however the scope is left.
class ScopedErrorHandler {
 public:
  explicit ScopedErrorHandler(ErrorHandler handler);
  ~ScopedErrorHandler();
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  ErrorHandler previous_;
};

// Reports a failure. When the handler returns, the caller abandons the failed step and goes
// on with its next one, on the state the failure left. Without a handler the program ends
// with a report on standard error; an error raised while the handler runs does too.
// A function that raised and whose handler returned gives its empty result (an empty text,
// false, 0), except a channel's AtEnd, which gives true so that no reading loop runs on.
void RaiseError(int code);

// Where an operation is while it runs, so that an error it raises can be told with the file
// it was about: each platform operation on a file sets its path for as long as it runs, and
// a caller that reads a file of its own by line may set a finer place ("...\VEXODIR.BBS,
// line 7"). The innermost place counts. Places live on the stack: set one for a scope.
class ScopedErrorPlace {
 public:
  explicit ScopedErrorPlace(std::string_view place);
  ~ScopedErrorPlace();
  ScopedErrorPlace(const ScopedErrorPlace&) = delete;
  ScopedErrorPlace& operator=(const ScopedErrorPlace&) = delete;
  std::string_view place() const { return place_; }

 private:
  ScopedErrorPlace* outer_;
  std::string_view place_;
};

// The place of the last error raised; "" when it was raised where no place was set.
const std::string& LastErrorPlace();

// The name of a run-time error, as the batch programs report it ("Disk full" for 61);
// "Run-time error" for a number without a name of its own.
const char* ErrorName(int code);

// Maps an errno value to the run-time error number of the failed operation: the one place
// where host failures become the programs' numbers.
int ErrorFromErrno(int errno_value);

}  // namespace platform

#endif  // PLATFORM_RUN_ERROR_H_
