#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

TEST(RunErrorTest, HandlerReceivesTheNumberAndTheCallerGoesOn) {
  std::vector<int> seen;
  InstallErrorHandler([&seen](int code) { seen.push_back(code); });
  RaiseError(kFileNotFound);
  RaiseError(kBadFileMode);
  InstallErrorHandler(nullptr);
  EXPECT_EQ(seen, (std::vector<int>{53, 52}));
}

TEST(RunErrorTest, WithoutHandlerTheProgramEndsWithAReport) {
  InstallErrorHandler(nullptr);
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
  InstallErrorHandler([](int) { RaiseError(kOtherFailure); });
  testing::internal::CaptureStderr();
  EXPECT_THROW(RaiseError(kFileNotFound), ProgramEnd);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-time error 57\n");
  InstallErrorHandler(nullptr);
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
