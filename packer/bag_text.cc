// Writing the bag text: six header lines of the packer's own, then per area an area header
// line, a rule and the messages, each from its number line to an END line.
#include <string>
#include <string_view>

#include "msgbase/bag_grammar.h"
#include "msgbase/message_file.h"
#include "packer/packer.h"

namespace packer {

std::string StuffedLine(std::string_view line) {
  const bool grammar = line.starts_with(msgbase::kAreaHeader) ||
                       line.starts_with(msgbase::kNumberLine) ||
                       line.starts_with(msgbase::kEndLine);
  // Appended, not " " + string: GCC 12 at -O3 wrongly reports an overlap there.
  return grammar ? std::string(" ").append(line) : std::string(line);
}

std::string BagHeader(const PackerState& state) {
  std::tm local{};
  localtime_r(&state.when, &local);
  const std::string lines[msgbase::kBagHeaderLines] = {
      "Mail bag " + state.bag + ".ZIP, packed by " + std::string(kProgram),
      "   From: " + state.user,
      " Packed: " + msgbase::DateAndTime(local),
      "Messages: " + std::to_string(state.messages),
      "   Areas: " + std::to_string(state.areas),
      std::string(79, '='),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteAreaHeader(PackerState& state, std::string_view area_name) {
  state.body.WriteLine(std::string(msgbase::kAreaHeader) + " " + std::string(area_name));
  state.body.WriteLine(std::string(79, '-'));  // read by nobody: the line after the header
}

void WriteMessage(PackerState& state, const std::vector<std::string>& lines) {
  state.body.WriteLine(lines[1]);
  for (size_t k = 2; k < lines.size(); ++k) state.body.WriteLine(StuffedLine(lines[k]));
  state.body.WriteLine(msgbase::kEndLine);
}

}  // namespace packer
