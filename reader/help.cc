// Command ?: the installation's help file on a screen of its own, until a key.
#include <string>

#include "msgbase/base_names.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {

void HelpScreen(ReaderState& state) {
  // Opened before anything is shown: a missing file is reported on the menu's screen.
  platform::TextChannel help;
  OpenNamed(help, msgbase::RootPath(state.root, msgbase::kHelpFile));
  // The user went on past a missing help file: there is nothing to show, back to the menu.
  if (!help.IsOpen()) return;

  platform::ClearScreen();
  platform::Locate(2, 1);
  platform::ConsoleWriteLine(std::string(kWhite) + platform::Blanks(28) + " Help Screen " +
                             kYellowOnBlue);
  platform::Locate(5, 1);
  // Written as they stand: colour sequences in the file take effect. No paging; a long file
  // scrolls its first lines away.
  while (!help.AtEnd()) platform::ConsoleWriteLine(help.ReadLine());
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine("");
  platform::ConsoleWrite(std::string(kWhite) + platform::Blanks(22) + "Enter any key to continue." +
                         kYellowOnBlue);
  platform::WaitKey();
  help.Close();
}

}  // namespace reader
