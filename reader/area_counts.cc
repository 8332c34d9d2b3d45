// Command G: every area with its message count and its unread count (the messages past its
// last-read mark), a page at a time; the areas with unread mail are marked. Enter picks the
// area under the cursor, or the area whose number was typed.
#include <set>
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

constexpr int kFirstRow = 3;
constexpr int kRows = 20;  // rows 3 to 22
constexpr int kNameWidth = 48;
constexpr char kKeysLine[] =
    "PgUp PgDn arrows Home End: move   Enter: pick   a number: that area   Esc: back";
constexpr char kAnswer[] = "Area number: ";
constexpr char kDroppedMark[] = " (dropped)";

std::string RightAligned(float number, int width) {
  const std::string digits = number < 0 ? "?" : msgbase::Digits(number);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                     ' ') +
         digits;
}

// The areas of the page, each counted the first time it is shown: a count is a folder read.
void DrawPage(ReaderState& state, const ListCursor& cursor, std::vector<float>& counts,
              const std::string& typed) {
  platform::ScreenBatch batch;
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  PutAt(1, 1, "Message areas: messages and unread (* unread mail)", 10, 0);
  PutAt(2, 1, Fitted("   Area Name" + std::string(kNameWidth - 4, ' ') + "  Messages   Unread", 79),
        15, 1);
  const std::set<std::string> dropped = DroppedFolders(state);
  for (int area = cursor.top; area < cursor.top + kRows && area <= cursor.size; ++area) {
    float& count = counts[static_cast<std::size_t>(area - 1)];
    if (count < 0) {
      SetFileSlot(msgbase::kListingFile);
      count = msgbase::CountListing(state.root, AreaNumbered(state, area).folder);
    }
    const float mark = AreaNumbered(state, area).mark;
    const float unread = count > mark ? count - mark : 0;
    const int background = area == cursor.at ? 1 : 0;
    const int row = kFirstRow + area - cursor.top;
    PutAt(row, 1, unread > 0 ? "*" : " ", 14, background);
    platform::SetEchoColour(15, background);
    platform::ScreenPut(RightAligned(static_cast<float>(area), 6) + " ");
    platform::SetEchoColour(unread > 0 ? 14 : 7, background);
    const std::string& name = AreaNumbered(state, area).name;
    platform::ScreenPut(dropped.contains(platform::Upper(AreaNumbered(state, area).folder))
                            ? Fitted(name, kNameWidth - static_cast<int>(sizeof kDroppedMark - 1)) +
                                  kDroppedMark
                            : Fitted(name, kNameWidth));
    platform::SetEchoColour(7, background);
    platform::ScreenPut(RightAligned(count, 10) + RightAligned(unread, 9) + " ");
  }
  PutAt(24, 1, kKeysLine, 11, 0);
  PutAt(25, 1, kAnswer + typed, 15, 0);
  platform::SetEchoColour(7, 0);
}

}  // namespace

void AreaCounts(ReaderState& state) {
  ListCursor cursor{.size = AreaCount(state), .rows = kRows};
  if (cursor.size == 0) return;
  PlaceCursor(cursor, static_cast<int>(state.current_area));
  std::vector<float> counts(static_cast<std::size_t>(cursor.size), -1);
  std::string typed;
  for (;;) {
    DrawPage(state, cursor, counts, typed);
    const std::string key = platform::WaitKey();
    const ListKey list_key = KeyOf(key);
    if (MoveCursor(cursor, list_key)) continue;
    if (list_key == ListKey::kBack) return;
    if (list_key == ListKey::kEnter) {
      state.current_area =
          typed.empty() ? static_cast<float>(cursor.at) : ChosenArea(typed, cursor.size);
      CountCurrentArea(state);
      return;
    }
    if (key == "x" || key == "X") ConferenceCommand(state, cursor.at);
    if ((key == "\b" || key == "\x7f") && !typed.empty()) typed.pop_back();
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && typed.size() < 5) typed += key;
  }
}

}  // namespace reader
