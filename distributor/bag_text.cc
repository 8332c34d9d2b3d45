// Reading a bag text: six lines of any content, then area sections, each an area header
// line, one further line and messages from a number line to an END line.
#include <string>
#include <string_view>

#include "distributor/state.h"
#include "msgbase/message_count.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/text_ops.h"

namespace distributor {

namespace {

constexpr std::string_view kAreaHeader = "   Area:";
constexpr std::string_view kNumberLine = " Msg No:";
// 33 blanks and "*** END ***"; what follows the 44th character does not matter.
constexpr std::string_view kEndLine = "                                 *** END ***";
constexpr std::string_view kMailed = "(Mailed)";
constexpr int kSkippedLines = 6;

// Writes the open message's buffer to its file and closes it.
void FileMessage(DistributorState& state) {
  for (const std::string& line : state.buffer) state.message.WriteLine(line);
  state.message.Close();
  state.message_open = false;
  state.buffer.clear();
}

// An area header line: the section it opens is matched against the area names, and the
// line after it is dropped unread (kept with an unfiled section).
void OpenSection(DistributorState& state, platform::TextChannel& bag, const std::string& line) {
  if (state.message_open) FileMessage(state);  // a message left open ends here
  state.unfiled.Close();
  state.in_section = true;
  const std::string keyword = platform::TrimLeft(platform::Mid(line, 9));
  state.matched = false;
  for (int k = 0; k < static_cast<int>(state.areas.size()); ++k) {
    if (state.areas[k].name == keyword) {
      state.matched = true;
      state.area = k;
      break;
    }
  }
  if (!state.matched) {
    platform::ConsoleWriteLine("Keyword " + keyword + " not found!");
    OpenUnfiled(state, "no area is named \"" + keyword + "\"");
    state.unfiled.WriteLine(line);
  }
  platform::ConsoleWriteLine("");
  platform::ConsoleWrite((state.matched ? state.areas[state.area].name : std::string()) + " ");
  if (state.matched) {
    state.area_count = msgbase::CountListing(state.root, state.areas[state.area].folder);
    state.folder_made = false;
  }
  if (bag.AtEnd()) return;
  const std::string dropped = bag.ReadLine();
  if (state.unfiled.IsOpen()) state.unfiled.WriteLine(dropped);
}

// A number line in a matched section: the message's file is created as the area's next
// message, and the line, marked as mailed, becomes its line 2.
void StartMessage(DistributorState& state, const std::string& line) {
  if (state.message_open) FileMessage(state);  // a message left open ends here
  state.area_count = state.area_count + 1;
  const std::string path =
      msgbase::MessagePath(state.root, state.areas[state.area].folder, state.area_count);
  platform::ConsoleWrite(".");
  state.total = state.total + 1;
  if (!state.folder_made) {
    const std::string folder = msgbase::AreaFolderPath(state.root, state.areas[state.area].folder);
    if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
    state.folder_made = true;
  }
  state.message.OpenOutput(path);
  state.message_open = true;
  state.last_created = path;
  state.buffer.clear();
  state.buffer.emplace_back();
  state.buffer.push_back(line.find(kMailed) == std::string::npos ? line + std::string(kMailed)
                                                                 : line);
}

// One line after the six skipped ones, by the first rule that applies.
void HandleLine(DistributorState& state, platform::TextChannel& bag, const std::string& line) {
  if (line.starts_with(kAreaHeader)) {
    OpenSection(state, bag, line);
  } else if (state.matched && line.starts_with(kEndLine)) {
    if (state.message_open) FileMessage(state);  // with no message open it ends nothing
  } else if (state.matched && line.starts_with(kNumberLine)) {
    StartMessage(state, line);
  } else if (state.matched) {
    // Lines between an END line and the next number line are not filed.
    if (state.message_open) state.buffer.push_back(line);
  } else if (state.unfiled.IsOpen()) {
    state.unfiled.WriteLine(line);
  } else if (!state.in_section && line.starts_with(kNumberLine)) {
    // A message before any area header line of the run: kept, with an area header line
    // for the user to complete.
    OpenUnfiled(state, "these messages came before any area header line");
    state.unfiled.WriteLine(std::string(kAreaHeader) + " ");
    state.unfiled.WriteLine("(write the area name behind \"Area:\" on the line above)");
    state.unfiled.WriteLine(line);
  }
}

}  // namespace

void ProcessBagText(DistributorState& state, const std::string& path) {
  platform::TextChannel bag;
  bag.OpenInput(path);
  state.bag_text = path;
  for (int k = 0; k < kSkippedLines && !bag.AtEnd(); ++k) bag.ReadLine();
  while (!bag.AtEnd()) HandleLine(state, bag, bag.ReadLine());
  // A message still open at the end of its bag text is filed as it stands.
  if (state.message_open) FileMessage(state);
  bag.Close();
}

}  // namespace distributor
