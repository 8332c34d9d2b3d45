// The .MSG of a reply packet left waiting by an earlier run, which a test puts in
// OUTBOUND for the packer to send again: made with the QWK layout's own writer, as the
// tests that take it check what becomes of the waiting messages, not their blocks.
#ifndef TESTS_SUPPORT_WAITING_REP_H_
#define TESTS_SUPPORT_WAITING_REP_H_

#include <string>

#include "msgbase/qwk_format.h"

namespace support {

// Block 0 naming BLUEBBS and one message of conference 3 from ANNA AMALIA.
inline std::string WaitingBlueRepMsg(const std::string& to, const std::string& subject,
                                     const std::string& line) {
  msgbase::QwkMessage old;
  old.header.number = 3;
  old.header.conference = 3;
  old.to = to;
  old.from = "ANNA AMALIA";
  old.subject = subject;
  old.lines = {line};
  std::string block0 = "BLUEBBS";
  block0.resize(msgbase::kQwkBlock, ' ');
  return block0 + msgbase::WriteQwkMessage(old);
}

}  // namespace support

#endif  // TESTS_SUPPORT_WAITING_REP_H_
