// Command C: the current message copied, line by line and unchanged, into an area as its
// next message.
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_side.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {

void CopyMessage(ReaderState& state) {
  if (Mark(state) == 0) return;  // no message read in this area yet

  const std::string number = msgbase::Digits(Mark(state));
  platform::ClearScreen();
  platform::ConsoleWriteLine(std::string(kGreen) +
                             "FromMessage Area :" + msgbase::NumberText(state.current_area) + " " +
                             " " + CurrentAreaName(state));
  platform::ConsoleWriteLine("");
  platform::ConsoleWrite(std::string(kWhite) + "Which area do you wish to copy message #" + number +
                         " to? <CR> for list:");

  platform::TextChannel source;
  OpenNamed(source, msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state)));
  // The user went on past a source that is not there: nothing to copy, nothing created.
  if (!source.IsOpen()) return;

  platform::Locate(3, 60 + static_cast<int>(number.size()));
  std::string answer = platform::LineInput(platform::AfterEnter::kStay);
  platform::ConsoleWriteLine("");
  // An empty answer shows the list; an empty answer there gives 0, that is area 1.
  if (answer.empty()) answer = AreaList(state);
  const float target = ChosenArea(answer, AreaCount(state));
  const std::string& target_folder = AreaNumbered(state, static_cast<int>(target)).folder;

  SetFileSlot(msgbase::kListingFile);
  float count = msgbase::CountListing(state.root, target_folder);
  const std::string path = NextMessagePath(state, target_folder, count);
  platform::TextChannel copy;
  copy.OpenNew(path);
  std::vector<std::string> header;  // lines 1 to 5
  while (!source.AtEnd()) {
    const std::string line = source.ReadLine();
    if (header.size() < 5) header.push_back(line);
    copy.WriteLine(line);
  }

  platform::SetEchoColour(7, 0);
  source.Close();
  // The copy keeps the message's board flags in the area it goes to, on the disk before its
  // name is.
  if (header.size() == 5) {
    const std::string key = msgbase::QwkSideKey(header[1], header[2], header[3], header[4]);
    msgbase::CarryQwkSide(state.root, CurrentFolder(state), key, target_folder, key);
  }
  copy.Close();
}

}  // namespace reader
