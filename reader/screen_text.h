// Colour sequences and small screen routines the reader's commands share.
#ifndef READER_SCREEN_TEXT_H_
#define READER_SCREEN_TEXT_H_

#include <string>

namespace reader {

// Each sequence sets intensity, foreground and background together.
inline constexpr char kPlain[] = "\x1b[0;37;40m";         // light grey on black
inline constexpr char kGreen[] = "\x1b[1;32;40m";         // bright green on black
inline constexpr char kYellow[] = "\x1b[1;33;40m";        // bright yellow on black
inline constexpr char kYellowOnBlue[] = "\x1b[1;33;44m";  // bright yellow on blue
inline constexpr char kCyan[] = "\x1b[1;36;40m";          // bright cyan on black
inline constexpr char kGreenOnBlue[] = "\x1b[1;32;44m";   // bright green on blue
inline constexpr char kWhite[] = "\x1b[1;37;40m";         // bright white on black
inline constexpr char kMagenta[] = "\x1b[1;35;40m";       // bright magenta on black
inline constexpr char kRow24[] = "\x1b[24;1H";
inline constexpr char kEraseRow[] = "\x1b[K";

// The old name of platform::WaitKey(), which the commands call; kept until delete.cc
// calls that too.
std::string PollForKey();

// The More prompt: "More [Y/n]?", a key waited for (upper-cased, not echoed), row 24
// erased. False when the key was N: the listing stops.
bool MorePrompt();

}  // namespace reader

#endif  // READER_SCREEN_TEXT_H_
