// The lines of a bag text, read and written.
#include "msgbase/bag_grammar.h"

#include "platform/text_ops.h"

namespace msgbase {

BagLine KindOfBagLine(std::string_view line) {
  // The order of the tests does not matter, as no line can begin with two of these texts: they
  // already differ within the first four characters.
  if (line.starts_with(kAreaHeader)) return BagLine::kAreaHeader;
  if (line.starts_with(kEndLine)) return BagLine::kEnd;
  if (line.starts_with(kNumberLine)) return BagLine::kNumber;
  return BagLine::kText;
}

std::string AreaKeyword(std::string_view area_header_line) {
  // The line must have at least eight characters, or substr throws; check its kind first.
  return platform::TrimLeft(area_header_line.substr(kAreaHeader.size()));
}

std::array<std::string, kBagHeaderLines> BagHeadLines(const BagHeadTexts& texts) {
  std::array<std::string, kBagHeaderLines> lines;
  for (size_t k = 0; k < texts.size(); ++k) lines[k] = texts[k];
  lines.back() = std::string(79, '=');
  return lines;
}

std::string AreaHeaderLine(std::string_view area_name) {
  std::string line(kAreaHeader);
  line += ' ';
  line += area_name;
  return line;
}

std::string SectionRuleLine() { return std::string(79, '-'); }

std::string StuffedLine(std::string_view line) {
  // One blank is enough: "   Area:" then has its A in column 5, not 4, and matches no grammar
  // text.
  if (KindOfBagLine(line) == BagLine::kText) return std::string(line);
  std::string stuffed(" ");
  stuffed += line;
  return stuffed;
}

}  // namespace msgbase
