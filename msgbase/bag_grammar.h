// The grammar of a bag text, shared by the distributor that reads bag texts and the packer
// that writes them: six head lines of any content, then area sections, each an area header
// line, one further line and messages, each from a number line to an END line. The reading
// side takes each line by its first characters; the writing side makes sure that no line
// of a message is taken for one of the grammar's own.
#ifndef MSGBASE_BAG_GRAMMAR_H_
#define MSGBASE_BAG_GRAMMAR_H_

#include <array>
#include <string>
#include <string_view>

#include "msgbase/message_file.h"  // kNumberLabel

namespace msgbase {

inline constexpr int kBagHeaderLines = 6;
// Characters 1-8 of an area header line; the keyword follows, its leading blanks dropped.
inline constexpr std::string_view kAreaHeader = "   Area:";
// Characters 1-8 of a number line, line 2 of the message file it starts.
inline constexpr std::string_view kNumberLine = kNumberLabel;
// 33 blanks and "*** END ***"; what follows the 44th character does not matter.
inline constexpr std::string_view kEndLine = "                                 *** END ***";
// Appended to the number line of every message that went through a mail bag.
inline constexpr std::string_view kMailed = "(Mailed)";

// Reading. What a line after the head lines is, by its first characters.
enum class BagLine { kAreaHeader, kNumber, kEnd, kText };
BagLine KindOfBagLine(std::string_view line);
// The keyword of an area header line: what follows its first eight characters, without
// leading blanks; the reader matches it exactly against the area names.
std::string AreaKeyword(std::string_view area_header_line);

// Writing. The six head lines: five lines of the writer's own and a rule of "=".
using BagHeadTexts = std::array<std::string, kBagHeaderLines - 1>;
std::array<std::string, kBagHeaderLines> BagHeadLines(const BagHeadTexts& texts);
// The area header line of an area (an empty name leaves the keyword for the user to write),
// and the line after it, which nobody reads.
std::string AreaHeaderLine(std::string_view area_name);
std::string SectionRuleLine();
// A message line other than its number line, as written: a line that the reading side would
// take for a grammar line gets one more leading blank.
std::string StuffedLine(std::string_view line);

}  // namespace msgbase

#endif  // MSGBASE_BAG_GRAMMAR_H_
