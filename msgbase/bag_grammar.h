// The grammar of a bag text, shared by the distributor that reads bag texts and the packer
// that writes them: six lines of any content, then area sections, each an area header line,
// one further line and messages, each from a number line to an END line.
#ifndef MSGBASE_BAG_GRAMMAR_H_
#define MSGBASE_BAG_GRAMMAR_H_

#include <string_view>

namespace msgbase {

inline constexpr int kBagHeaderLines = 6;
// Characters 1-8 of an area header line; the keyword follows, its leading blanks dropped.
inline constexpr std::string_view kAreaHeader = "   Area:";
// Characters 1-8 of a number line, line 2 of the message file it starts.
inline constexpr std::string_view kNumberLine = " Msg No:";
// 33 blanks and "*** END ***"; what follows the 44th character does not matter.
inline constexpr std::string_view kEndLine = "                                 *** END ***";
// Appended to the number line of every message that went through a mail bag.
inline constexpr std::string_view kMailed = "(Mailed)";

}  // namespace msgbase

#endif  // MSGBASE_BAG_GRAMMAR_H_
