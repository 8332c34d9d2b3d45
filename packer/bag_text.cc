// Writing the bag text through the bag grammar's writing side: six head lines of the
// packer's own, then per area an area header line, a rule and the messages, each from its
// number line to an END line.
#include <string>
#include <string_view>

#include "msgbase/bag_grammar.h"
#include "msgbase/message_file.h"
#include "packer/packer.h"

namespace packer {

std::string BagHeader(const PackerState& state) {
  std::tm local{};
  localtime_r(&state.when, &local);
  const msgbase::BagHeadTexts texts = {
      "Mail bag " + msgbase::BagFileName(state.bag) + ", packed by " + std::string(kProgram),
      "   From: " + state.user,
      " Packed: " + msgbase::DateAndTime(local),
      "Messages: " + std::to_string(state.messages),
      "   Areas: " + std::to_string(state.areas),
  };
  std::string text;
  for (const std::string& line : msgbase::BagHeadLines(texts)) text += line + "\r\n";
  return text;
}

void WriteAreaHeader(PackerState& state, std::string_view area_name) {
  state.body.WriteLine(msgbase::AreaHeaderLine(area_name));
  state.body.WriteLine(msgbase::SectionRuleLine());
}

void WriteMessage(PackerState& state, const std::vector<std::string>& lines) {
  state.body.WriteLine(lines[1]);
  for (size_t k = 2; k < lines.size(); ++k) state.body.WriteLine(msgbase::StuffedLine(lines[k]));
  state.body.WriteLine(msgbase::kEndLine);
}

}  // namespace packer
