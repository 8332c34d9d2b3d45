// Command G: every area with the QWK board it files (none for the hub's areas), its message
// count and its unread count (the messages past its last-read mark), a page at a time; the
// areas with unread mail are marked, and a dropped conference's area is shown as dropped.
// Where the personal index holds an area as it is, its unread mail to the user is counted
// too, from the index alone: G reads no message for it.
// B groups each board's areas together and back; X gives the commands for the conference
// under the cursor. Enter picks the area under the cursor, or the area whose number was typed.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "msgbase/personal_index.h"
#include "msgbase/qwk_map.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {
namespace {

// Rows 3 to 22, the keys on row 24 and the typed number on row 25.
constexpr ListFrame kFrame{
    .rows = 20,
    .keys = "PgUp PgDn arrows Home End: move   Enter: pick   a number: that area   Esc: back"};
constexpr int kNameWidth = 39;
constexpr int kBoardWidth = 8;  // a QWK board id's longest
constexpr char kAnswer[] = "Area number: ";
constexpr char kDroppedMark[] = " (dropped)";
// The unread mail to the user, at the end of the row (columns 77 to 79), its heading shown
// only where some area has the count: the rows stay as they were without it.
constexpr char kToYouHeading[] = " You";
constexpr int kToYouWidth = 3;
constexpr std::size_t kToYouMost = 999;  // more shows as "1k+"

std::string RightAligned(float number, int width) {
  const std::string digits = number < 0 ? "?" : msgbase::Digits(number);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))),
                     ' ') +
         digits;
}

void DrawTop(bool by_board, bool to_you) {
  PutAt(1, 1,
        std::string("Message areas: messages and unread (* unread mail)") +
            (by_board ? ", by board" : ""),
        10, 0);
  PutAt(2, 1,
        Fitted("   Area " + Fitted("Name", kNameWidth + 1) + Fitted("Board", kBoardWidth) +
                   "  Messages   Unread" + (to_you ? kToYouHeading : ""),
               79),
        15, 1);
}

// The board of each area (areas[k] of area k + 1), "" for an area of no board.
std::vector<std::string> BoardsOf(const ReaderState& state) {
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  std::vector<std::string> boards;
  for (const msgbase::Area& area : state.areas) {
    const msgbase::QwkConferenceEntry* conference = msgbase::FindQwkFolder(map, area.folder);
    boards.push_back(conference == nullptr ? "" : conference->board);
  }
  return boards;
}

// The areas grouped by board: the hub's first, then each board's in the order of the ids,
// each group in number order.
std::vector<std::uint32_t> BoardOrder(const std::vector<std::string>& boards) {
  std::vector<std::uint32_t> order(boards.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k + 1);
  std::stable_sort(order.begin(), order.end(), [&boards](std::uint32_t a, std::uint32_t b) {
    return boards[a - 1] < boards[b - 1];
  });
  return order;
}

// Each area's numbers of mail to the user in the personal index, where it is current there.
using ToYou = std::vector<std::optional<std::vector<std::uint32_t>>>;

ToYou MailToYou(const ReaderState& state) {
  if (!platform::FileExists(msgbase::PersonalIndexPath(state.root)))
    return ToYou(state.areas.size());
  std::vector<std::string> folders;
  for (const msgbase::Area& area : state.areas) folders.push_back(area.folder);
  SetFileSlot(msgbase::kPersonalIndexFile);
  ToYou to_you;
  for (std::optional<msgbase::PersonalArea>& entry : msgbase::CurrentPersonalEntries(
           state.root, msgbase::PersonalScopes(state.root, state.user_name, folders))) {
    if (entry) {
      to_you.emplace_back(std::move(entry->numbers));
    } else {
      to_you.emplace_back();
    }
  }
  return to_you;
}

// The column of unread mail to the user: blank where there is none, or the index does not
// hold the area as it is.
std::string ToYouColumn(const std::optional<std::vector<std::uint32_t>>& numbers, float mark) {
  if (!numbers) return "";
  const auto read = std::partition_point(numbers->begin(), numbers->end(), [mark](std::uint32_t n) {
    return static_cast<float>(n) <= mark;
  });
  const auto unread = static_cast<std::size_t>(numbers->end() - read);
  if (unread == 0) return "";
  if (unread > kToYouMost) return "1k+";
  return RightAligned(static_cast<float>(unread), kToYouWidth);
}

// An area's row, the area counted the first time it is shown: a count is a folder read.
void DrawRow(ReaderState& state, int row, int area, bool under_cursor, std::vector<float>& counts,
             const std::string& board, const std::set<std::string>& dropped,
             const std::optional<std::vector<std::uint32_t>>& to_you) {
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
  const msgbase::Area& shown = AreaNumbered(state, area);
  platform::ScreenPut(
      (dropped.contains(platform::Upper(shown.folder))
           ? Fitted(shown.name, kNameWidth - static_cast<int>(sizeof kDroppedMark - 1)) +
                 kDroppedMark
           : Fitted(shown.name, kNameWidth)) +
      " ");
  platform::SetEchoColour(7, background);
  platform::ScreenPut(Fitted(board, kBoardWidth) + RightAligned(count, 10) +
                      RightAligned(unread, 9) + " ");
  const std::string mine = ToYouColumn(to_you, mark);
  if (!mine.empty()) {
    platform::SetEchoColour(14, background);
    platform::ScreenPut(mine);
  }
}

}  // namespace

void AreaCounts(ReaderState& state) {
  ListCursor cursor{.size = AreaCount(state), .rows = kFrame.rows};
  if (cursor.size == 0) return;
  PlaceCursor(cursor, static_cast<int>(state.current_area));
  std::vector<float> counts(static_cast<std::size_t>(cursor.size), -1);
  const std::vector<std::string> boards = BoardsOf(state);
  std::set<std::string> dropped = DroppedFolders(state);
  const ToYou to_you = MailToYou(state);
  const bool to_you_shown =
      std::any_of(to_you.begin(), to_you.end(), [&state, k = 0](const auto& numbers) mutable {
        return !ToYouColumn(numbers, AreaNumbered(state, ++k).mark).empty();
      });
  std::vector<std::uint32_t> order;  // empty: number order
  std::string typed;
  const auto act = [&](ListCursor& cursor, const std::string& key, ListKey list_key) {
    if (list_key == ListKey::kEnter) {
      state.current_area = typed.empty() ? static_cast<float>(NumberAt(order, cursor.at))
                                         : ChosenArea(typed, cursor.size);
      CountCurrentArea(state);
      return ListStep::kBack;
    }
    if (key == "b" || key == "B") {
      // The cursor stays on its area.
      const int area = NumberAt(order, cursor.at);
      order = order.empty() ? BoardOrder(boards) : std::vector<std::uint32_t>();
      PlaceCursor(cursor, ItemOf(order, area));
    }
    if (key == "x" || key == "X") {
      ConferenceCommand(state, NumberAt(order, cursor.at));
      dropped = DroppedFolders(state);
    }
    if ((key == "\b" || key == "\x7f") && !typed.empty()) typed.pop_back();
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && typed.size() < 5) typed += key;
    return ListStep::kStay;
  };
  RunList(
      kFrame, cursor,
      {.top = [&order, to_you_shown](const ListCursor&) { DrawTop(!order.empty(), to_you_shown); },
       .item =
           [&](int row, int item, bool under_cursor) {
             const int area = NumberAt(order, item);
             DrawRow(state, row, area, under_cursor, counts,
                     boards[static_cast<std::size_t>(area - 1)], dropped,
                     to_you[static_cast<std::size_t>(area - 1)]);
           },
       .bottom = [&typed] { PutAt(25, 1, kAnswer + typed, 15, 0); },
       .move = nullptr,
       .act = act});
}

}  // namespace reader
