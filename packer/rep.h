// The reply packets of one run: the new mail of the areas that file a QWK board's
// conferences leaves in OUTBOUND\<board id>.REP, one per board, instead of the bag.
#ifndef PACKER_REP_H_
#define PACKER_REP_H_

#include <string>
#include <vector>

#include "msgbase/qwk_map.h"
#include "platform/text_file.h"

namespace packer {

// One board's REP being built: BBSID.MSG is written whole in a scratch file of the root
// (its block 0, the messages of a REP still waiting in OUTBOUND, then the new ones), then
// packed under a scratch name in OUTBOUND that gets the REP's name with the bag.
struct RepBoard {
  std::string id;         // upper case
  std::string user_name;  // as the board knows the user: the From of every message
  std::string body;       // root\MOLSKA$.Qnn: the .MSG being written
  platform::TextChannel channel;
  // root\MOLSKA$.Hnn: a HEADERS.DAT section for every message, written as they go; the REP
  // holds it once a message needs it (a field too long for its header field, a UTF-8
  // text) or the waiting REP had one, as a board refuses a message without a section then.
  std::string headers;
  platform::TextChannel headers_channel;
  bool needs_headers = false;
  long long offset = 0;  // the size of the .MSG so far: where the next header block lies
  int waiting = 0;       // messages of the REP that was waiting
  int messages = 0;      // new ones
  int commands = 0;      // conference commands sent: TODOOR.EXT lines or control messages
  std::string todoor;    // TODOOR.EXT, when the board takes it
  bool blocked = false;  // the waiting REP cannot be read: the board's mail stays for later
};

struct RepRun {
  msgbase::QwkMap map;
  std::vector<RepBoard> boards;
};

}  // namespace packer

#endif  // PACKER_REP_H_
