// Printer jobs: collected in an unnamed file, then handed to the system's print spooler.
#ifndef PLATFORM_PRINT_SPOOLER_H_
#define PLATFORM_PRINT_SPOOLER_H_

namespace platform {

// A descriptor of a fresh, already unlinked file for one job; -1 when none can be made.
int OpenPrintJob();

// Hands the job's contents to `lp` (else `lpr`) from PATH and waits for it. False when
// neither is there or the spooler refuses the job. The descriptor stays open.
bool SpoolPrintJob(int job_fd);

}  // namespace platform

#endif  // PLATFORM_PRINT_SPOOLER_H_
