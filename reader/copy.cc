// Command C: the current message copied, line by line and unchanged, into an area as its
// next message. A board's UTF-8 message stays UTF-8 in a board's area; the hub's areas
// get its nearest code page 437 form, and the user is told how many characters that took.
#include <optional>
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_side.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/utf8_text.h"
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

  const std::string source_path =
      msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
  platform::TextChannel source;
  OpenNamed(source, source_path);
  // The user went on past a source that is not there: nothing to copy, nothing created.
  if (!source.IsOpen()) return;
  const bool utf8 = TextOfMessage(state, CurrentFolder(state), source_path).utf8;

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
  const bool to_board = utf8 && IsBoardFolder(state, target_folder);
  std::size_t replaced = 0;
  platform::TextChannel copy;
  copy.OpenNew(path);
  std::vector<std::string> stored;  // lines 1 to 5 as read
  std::vector<std::string> copied;  // the same as written
  while (!source.AtEnd()) {
    const std::string line = source.ReadLine();
    std::string written = line;
    if (utf8 && !to_board) {
      const platform::Cp437Text cp437 = platform::Utf8ToCp437(line);
      written = cp437.text;
      replaced += cp437.replaced;
    }
    if (stored.size() < 5) {
      stored.push_back(line);
      copied.push_back(written);
    }
    copy.WriteLine(written);
  }

  platform::SetEchoColour(7, 0);
  source.Close();
  // The copy keeps the message's board flags in the area it goes to, on the disk before its
  // name is; one made code page 437 is no longer UTF-8, and its key is of the lines written.
  if (stored.size() == 5) {
    msgbase::CarryQwkSide(state.root, CurrentFolder(state),
                          msgbase::QwkSideKey(stored[1], stored[2], stored[3], stored[4]),
                          target_folder,
                          msgbase::QwkSideKey(copied[1], copied[2], copied[3], copied[4]),
                          utf8 ? std::optional<bool>(to_board) : std::nullopt);
  }
  copy.Close();
  if (replaced > 0) {
    platform::ConsoleWriteLine(std::string(kWhite) + std::to_string(replaced) +
                               (replaced == 1 ? " character" : " characters") +
                               " that code page 437 lacks became their closest form." + kPlain);
    platform::ConsoleWrite("Please press any key to continue..");
    platform::WaitKey();
  }
}

}  // namespace reader
