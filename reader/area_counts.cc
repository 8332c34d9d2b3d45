// Command G: every area with its message count and its unread count (the messages past its
// last-read mark), a page at a time; the areas with unread mail are marked. Enter picks the
// area under the cursor, or the area whose number was typed.
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

// Rows 3 to 22, the keys on row 24 and the typed number on row 25.
constexpr ListFrame kFrame{
    .rows = 20,
    .keys = "PgUp PgDn arrows Home End: move   Enter: pick   a number: that area   Esc: back"};
constexpr int kNameWidth = 48;
constexpr char kAnswer[] = "Area number: ";

std::string RightAligned(float number, int width) {
  const std::string digits = number < 0 ? "?" : msgbase::Digits(number);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                     ' ') +
         digits;
}

void DrawTop() {
  PutAt(1, 1, "Message areas: messages and unread (* unread mail)", 10, 0);
  PutAt(2, 1, Fitted("   Area Name" + std::string(kNameWidth - 4, ' ') + "  Messages   Unread", 79),
        15, 1);
}

// An area's row, the area counted the first time it is shown: a count is a folder read.
void DrawRow(ReaderState& state, int row, int area, bool under_cursor, std::vector<float>& counts) {
  float& count = counts[static_cast<std::size_t>(area - 1)];
  if (count < 0) {
    SetFileSlot(msgbase::kListingFile);
    count = msgbase::CountListing(state.root, AreaNumbered(state, area).folder);
  }
  const float mark = AreaNumbered(state, area).mark;
  const float unread = count > mark ? count - mark : 0;
  const int background = under_cursor ? 1 : 0;
  PutAt(row, 1, unread > 0 ? "*" : " ", 14, background);
  platform::SetEchoColour(15, background);
  platform::ScreenPut(RightAligned(static_cast<float>(area), 6) + " ");
  platform::SetEchoColour(unread > 0 ? 14 : 7, background);
  platform::ScreenPut(Fitted(AreaNumbered(state, area).name, kNameWidth));
  platform::SetEchoColour(7, background);
  platform::ScreenPut(RightAligned(count, 10) + RightAligned(unread, 9) + " ");
}

}  // namespace

void AreaCounts(ReaderState& state) {
  ListCursor cursor{.size = AreaCount(state), .rows = kFrame.rows};
  if (cursor.size == 0) return;
  PlaceCursor(cursor, static_cast<int>(state.current_area));
  std::vector<float> counts(static_cast<std::size_t>(cursor.size), -1);
  std::string typed;
  const auto act = [&state, &typed](ListCursor& cursor, const std::string& key, ListKey list_key) {
    if (list_key == ListKey::kEnter) {
      state.current_area =
          typed.empty() ? static_cast<float>(cursor.at) : ChosenArea(typed, cursor.size);
      CountCurrentArea(state);
      return ListStep::kBack;
    }
    if ((key == "\b" || key == "\x7f") && !typed.empty()) typed.pop_back();
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && typed.size() < 5) typed += key;
    return ListStep::kStay;
  };
  RunList(kFrame, cursor,
          {.top = [](const ListCursor&) { DrawTop(); },
           .item = [&state, &counts](
                       int row, int area,
                       bool under_cursor) { DrawRow(state, row, area, under_cursor, counts); },
           .bottom = [&typed] { PutAt(25, 1, kAnswer + typed, 15, 0); },
           .move = nullptr,
           .act = act});
}

}  // namespace reader
