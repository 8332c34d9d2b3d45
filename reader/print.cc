// Command P: the current message sent line by line, unchanged, to the profile's printer
// device (a device name reaches the print spooler, any other name is a file).
#include <string>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

void PrintMessage(ReaderState& state) {
  if (Mark(state) == 0) return;  // no message read in this area yet

  platform::ConsoleWrite("Do you wish to print message #" + msgbase::Digits(Mark(state)) +
                         " out <Y/n>");
  const std::string key = platform::WaitKey();
  platform::ConsoleWriteLine(key);
  if (platform::Upper(key) == "N") return;  // every other key, Enter too, prints

  platform::TextChannel message;
  OpenNamed(message, msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state)));
  platform::TextChannel printer;
  printer.OpenOutput(state.printer);
  while (!message.AtEnd()) printer.WriteLine(message.ReadLine());
  message.Close();
  // A spooler that is missing or refuses the job is the printer prompt's device fault.
  printer.Close();
}

}  // namespace reader
