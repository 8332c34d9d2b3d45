// Command A: another area becomes current, by the number behind the letter, by the answer
// to the area prompt, or picked from the paged area list (which copy shares).
#include <cmath>
#include <string>
#include <string_view>

#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// A typed area number. A fraction is rounded to the nearest area, so the header never shows
// an area number with a decimal point.
float AreaNumberOf(std::string_view answer) { return std::round(msgbase::NumericValue(answer)); }

// Makes the area current and counts it; the count brings the number into 1..N.
void Select(ReaderState& state, float area) {
  state.current_area = area;
  CountCurrentArea(state);
}

}  // namespace

float ChosenArea(std::string_view answer, int areas) {
  const float area = AreaNumberOf(answer);
  if (area > static_cast<float>(areas)) return static_cast<float>(areas);
  if (area < 1) return 1;
  return area;
}

void AreaSelection(ReaderState& state) {
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  // A12 and A 12 name the area at once; a text without a number (the word AREA) gives 0,
  // which the count makes area 1.
  if (state.command_line.size() > 1) {
    Select(state, AreaNumberOf(platform::Mid(state.command_line, 2)));
    return;
  }

  platform::ConsoleWriteLine(std::string(kGreen) +
                             "Message Area :" + msgbase::NumberText(state.current_area) + " " +
                             " " + CurrentAreaName(state));
  platform::ConsoleWriteLine("");
  platform::ConsoleWrite(std::string(kWhite) + "Enter a number or CR for list :");
  platform::Locate(3, 32);
  std::string answer = platform::LineInput(platform::AfterEnter::kStay);
  platform::ConsoleWriteLine("");

  // An empty answer shows the list; an empty answer there leaves the area as it was,
  // without a recount.
  if (answer.empty()) answer = AreaList(state);
  if (!answer.empty()) Select(state, ChosenArea(answer, AreaCount(state)));
  platform::SetEchoColour(7, 0);
}

std::string AreaList(ReaderState& state) {
  // Area i stands on row i + 3: the first page holds areas 1 to 20 above the More prompt on
  // row 24, and after that the prompt comes every 24 areas, on the bottom row each time.
  const int areas = AreaCount(state);
  int i = 1;
  for (; i <= areas; ++i) {
    if ((i + 3) % 24 == 0 && !MorePrompt()) break;
    platform::ConsoleWrite(std::string(kYellowOnBlue) + msgbase::Digits(static_cast<float>(i)));
    platform::ConsoleWrite(std::string(kYellow) + " " + AreaNumbered(state, i).name);
    platform::ConsoleWriteLine(kPlain);
  }
  platform::ConsoleWriteLine("");

  // i is the area the list stopped before, or one past the last.
  if (i < 21) {
    platform::Locate(i + 3, 1);
  } else {
    platform::Locate(24, 1);
  }
  platform::SetEchoColour(15, 0);
  return platform::LineInput(platform::AfterEnter::kNewLine, "Choose a message area: ");
}

}  // namespace reader
