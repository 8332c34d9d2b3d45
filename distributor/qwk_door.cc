// What a filed packet says of how its board takes conference commands (TOREADER.EXT, the
// control name and types of DOOR.ID, the conferences of CONTROL.DAT), kept for the reader
// and the packer; and the drops a packet undoes: a conference that brings messages again
// is no longer shown as dropped.
#include <string>
#include <vector>

#include "distributor/state.h"
#include "msgbase/qwk_commands.h"
#include "msgbase/qwk_format.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace distributor {
namespace {

constexpr char kToReaderFile[] = "TOREADER.EXT";
constexpr char kDoorIdFile[] = "DOOR.ID";
constexpr std::size_t kMostDoorIdLines = 200;

}  // namespace

void KeepPacketFacts(DistributorState& state, const msgbase::QwkControl& control,
                     const std::string& unpacked, const std::vector<long>& per_conference) {
  msgbase::QwkPacketFacts facts;
  bool to_reader = false;
  for (const std::string& name : platform::FilesIn(unpacked)) {
    const std::string upper = platform::Upper(name);
    to_reader = to_reader || upper == kToReaderFile;
    if (upper != kDoorIdFile) continue;
    std::vector<std::string> lines;
    platform::TextChannel in;
    in.OpenInput(unpacked + "\\" + name);
    while (!in.AtEnd() && lines.size() < kMostDoorIdLines) lines.push_back(in.ReadLine());
    in.Close();
    msgbase::ReadQwkDoorId(lines, facts);
  }
  // What the packet is, not what its DOOR.ID might claim of it.
  facts.to_reader = to_reader;
  facts.conferences.clear();
  for (const msgbase::QwkConferenceName& conference : control.conferences) {
    facts.conferences.push_back(conference.number);
  }
  if (msgbase::LoadQwkPacketFacts(state.root, control.board_id) != facts) {
    msgbase::SaveQwkPacketFacts(state.root, control.board_id, facts);
  }
  std::vector<msgbase::QwkCommand> commands =
      msgbase::LoadQwkCommands(state.root, control.board_id);
  const std::size_t before = commands.size();
  std::erase_if(commands, [&per_conference](const msgbase::QwkCommand& command) {
    return command.kind == msgbase::QwkCommandKind::kDropped &&
           per_conference[command.conference] > 0;
  });
  if (commands.size() != before) msgbase::SaveQwkCommands(state.root, control.board_id, commands);
}

}  // namespace distributor
