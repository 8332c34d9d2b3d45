// The exit statuses the programs share, for the scripts and schedulers that start them; a
// status only one program gives is that program's, and the manual pages list them all.
#ifndef PLATFORM_EXIT_STATUS_H_
#define PLATFORM_EXIT_STATUS_H_

namespace platform {

// The work is done: the mail filed or packed, or there was none; the reader ended by Q.
inline constexpr int kExitDone = 0;
// A run-time error ended the run, VEXOPATH is not set, the input ended, or the set-up
// refused its request.
inline constexpr int kExitFailed = 1;
// Arguments the program does not know.
inline constexpr int kExitUnknownArgument = 2;
// Another program is writing the base: nothing changed, try again later.
inline constexpr int kExitBaseBusy = 75;

}  // namespace platform

#endif  // PLATFORM_EXIT_STATUS_H_
