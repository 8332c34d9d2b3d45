/*
 * Checks where a raised error ends up: in the innermost installed handler, or in a report on
 * standard error followed by a ProgramEnd exception. The handler is state shared by the whole
 * process, so each test installs its own through ScopedErrorHandler and relies on the scope's end
 * to remove it. Tests that expect a report capture standard error before raising, since the text
 * is written before the throw. The errno mapping is checked by a table.
 */
#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

TEST(RunErrorTest, HandlerReceivesTheNumberAndTheCallerGoesOn) {
  std::vector<int> seen;
  {
    ScopedErrorHandler handler([&seen](int code) { seen.push_back(code); });
    RaiseError(kFileNotFound);
    RaiseError(kBadFileMode);
  }
  EXPECT_EQ(seen, (std::vector<int>{53, 52}));
}

// An inner handler is in place for its scope only, also when the scope is left by a throw;
// the outer one gets the errors after it, and none is left once both are gone.
TEST(RunErrorTest, ScopedHandlerGivesBackTheOneBeforeIt) {
  std::vector<int> outer;
  std::vector<int> inner;
  {
    ScopedErrorHandler first([&outer](int code) { outer.push_back(code); });
    {
      ScopedErrorHandler second([&inner](int code) { inner.push_back(code); });
      RaiseError(kDiskFull);
    }
    RaiseError(kFileNotFound);
    try {
      // Unwinding destroys `throwing` before the catch block is entered, so `first` is back in
      // place for the next error. That error reaches it only because the throw also cleared the
      // flag that marks a running handler.
      ScopedErrorHandler throwing([](int) { throw ProgramEnd{3}; });
      RaiseError(kDeviceFault);
    } catch (const ProgramEnd&) {
    }
    RaiseError(kBadFileMode);
  }
  EXPECT_EQ(inner, (std::vector<int>{kDiskFull}));
  EXPECT_EQ(outer, (std::vector<int>{kFileNotFound, kBadFileMode}));
  testing::internal::CaptureStderr();
  EXPECT_THROW(RaiseError(kInputPastEnd), ProgramEnd);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error 62\n");
}

TEST(RunErrorTest, WithoutHandlerTheProgramEndsWithAReport) {
  testing::internal::CaptureStderr();
  int status = 0;
  try {
    RaiseError(kInputPastEnd);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error 62\n");
  EXPECT_EQ(status, 1);
}

TEST(RunErrorTest, ErrorInsideTheHandlerEndsTheProgram) {
  // The first error, 53, reaches the handler, and the 57 raised there is the one reported. The
  // report therefore names 57, and the ProgramEnd passes out through the handler to the outer
  // call.
  ScopedErrorHandler handler([](int) { RaiseError(kOtherFailure); });
  testing::internal::CaptureStderr();
  EXPECT_THROW(RaiseError(kFileNotFound), ProgramEnd);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error 57\n");
}

TEST(RunErrorTest, HostFailuresMapToTheProgramsNumbers) {
  const struct {
    int errno_value;
    int code;
  } cases[] = {
      {ENOENT, kFileNotFound},      {ENOTDIR, kPathNotFound}, {EACCES, kPathFileAccess},
      {EPERM, kPathFileAccess},     {ENOMEM, kOutOfMemory},   {ENOSPC, kDiskFull},
      {EEXIST, kFileAlreadyExists}, {EIO, kOtherFailure},     {EAGAIN, kOutOfMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(ErrorFromErrno(c.errno_value), c.code);
  }
}

}  // namespace
}  // namespace platform
