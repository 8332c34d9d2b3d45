// The title screen's texts: a picture wiped in from both sides, a double-line box drawn
// clockwise, the box text, and the closing prompt. TitleScreen() (commands.h) shows them.
#ifndef READER_TITLE_SCREEN_H_
#define READER_TITLE_SCREEN_H_

#include <string>
#include <vector>

namespace reader {

// The 98 texts in the order they are written, each to be written as a line (the text, then
// CR LF), in code page 437 bytes. Every run of characters starts with a cursor placement,
// or with a restore of the position the text before saved, so the line ends disturb
// nothing. The last text sets the colour back to light grey on black.
std::vector<std::string> TitleTexts();

// The empty lines written after the texts: they bring the cursor to row 23.
inline constexpr int kTitleEmptyLines = 6;

// The closing prompt, written as it stands with no line end: 21 blanks, then "Please press
// any key to continue" in bright yellow on blue.
std::string TitlePrompt();

}  // namespace reader

#endif  // READER_TITLE_SCREEN_H_
