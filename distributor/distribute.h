// The distributor: unpacks the mail bags of the inbound folder and files every message of
// every area section into the folder of the area the section names.
#ifndef DISTRIBUTOR_DISTRIBUTE_H_
#define DISTRIBUTOR_DISTRIBUTE_H_

#include "platform/exit_status.h"

namespace distributor {

// The distributor's own exit status, beside those of platform/exit_status.h: the mail was
// filed, but something was kept in BADMAIL.
inline constexpr int kExitKeptMail = 3;

enum class Ending {
  kRootNotSet,  // VEXOPATH empty or absent: nothing was read or changed
  kBusy,        // another program writes the base: nothing was read or changed
  kNotABase,    // the root is no message base, or its lock cannot be taken: one line says why
  kNoMailBags,  // the archiver found no mail bag: no total, no key wait
  kKeyWait,     // the total is shown; "Press any key to continue" waits for a key
};

struct Result {
  Ending ending = Ending::kKeyWait;
  int status = platform::kExitDone;  // see platform/exit_status.h, or kExitKeptMail
};

// One run, on the console that is open. Installs the error handler, which reports a
// run-time error, undoes what the run filed, asks for a key and ends the run with
// ProgramEnd{kExitFailed}; the inbound folder then keeps its mail bags for the next run.
Result Distribute();

}  // namespace distributor

#endif  // DISTRIBUTOR_DISTRIBUTE_H_
