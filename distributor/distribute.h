// The distributor: unpacks the mail bags of the inbound folder and files every message of
// every area section into the folder of the area the section names.
#ifndef DISTRIBUTOR_DISTRIBUTE_H_
#define DISTRIBUTOR_DISTRIBUTE_H_

namespace distributor {

enum class Ending {
  kRootNotSet,  // VEXOPATH empty or absent: nothing was read or changed
  kNoMailBags,  // the archiver found no mail bag: no total, no key wait
  kKeyWait,     // the total is shown; "Press any key to continue" waits for a key
};

// One run, on the console that is open. Installs the error handler, which reports a
// run-time error, asks for a key and ends the run with ProgramEnd{1}; the inbound folder
// then keeps its mail bags for the next run.
Ending Distribute();

}  // namespace distributor

#endif  // DISTRIBUTOR_DISTRIBUTE_H_
