// The user profile, USERID.BBS: user name, reserved line, editor, signature, printer.
#include "msgbase/base_names.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

void ReadProfile(ReaderState& state) {
  platform::TextChannel file;
  OpenNamed(file, msgbase::RootPath(state.root, msgbase::kProfileFile));
  state.user_name = file.ReadLine();
  state.reserved = file.ReadLine();
  state.editor_command = file.ReadLine();
  state.signature = file.ReadLine();
  state.printer = file.ReadLine();
  if (state.printer.empty()) state.printer = "LPT1";
  file.Close();
}

}  // namespace reader
