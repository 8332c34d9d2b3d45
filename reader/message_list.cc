// Command L: the current area's messages, one row each (number, From, To, Subject, date),
// a page at a time from the last-read mark, in number order or, with T, in thread order;
// Enter reads the message under the cursor, W saves it. Only the rows of the page shown are
// read.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/list_view.h"

namespace reader {
namespace {

constexpr int kNumberWidth = 6;
constexpr int kNameWidth = 15;
constexpr int kSubjectWidth = 31;
constexpr int kDateWidth = 8;
// Rows 3 to 23, the keys on row 24, the terminal's cursor on the row under the list's.
constexpr ListFrame kFrame{
    .rows = 21,
    .keys = "PgUp PgDn arrows Home End: move  Enter: read  T: threads  W: save  Esc: back",
    .cursor_on_item = true};

// The screen's colours: the user's own name as the scan shows it, killed messages dimmed.
constexpr int kOwnName = 14;
constexpr int kKilled = 8;

// The messages in thread order: each chain (one subject without its "Re:" prefixes) in
// the place of its first message, its messages in number order. Every message's header
// is read once; the order keeps one number per message.
std::vector<std::uint32_t> ThreadOrder(const ReaderState& state, int count) {
  std::vector<std::uint32_t> first(static_cast<std::size_t>(count) + 1);
  std::unordered_map<std::size_t, std::uint32_t> chains;
  for (int n = 1; n <= count; ++n) {
    const MessageHeader header = ReadHeader(state, CurrentFolder(state), static_cast<float>(n));
    const std::size_t key = std::hash<std::string>{}(ThreadSubject(header.subject));
    first[static_cast<std::size_t>(n)] =
        chains.try_emplace(key, static_cast<std::uint32_t>(n)).first->second;
  }
  std::vector<std::uint32_t> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    order[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
  std::stable_sort(order.begin(), order.end(),
                   [&first](std::uint32_t a, std::uint32_t b) { return first[a] < first[b]; });
  return order;
}

void PutName(const std::string& name, const ReaderState& state, int colour, int background,
             bool utf8) {
  platform::SetEchoColour(colour == kKilled || name != state.user_name ? colour : kOwnName,
                          background);
  platform::ScreenPut(Fitted(name, kNameWidth, utf8) + " ", TextCodeOf(utf8));
}

void DrawRow(const ReaderState& state, const PrivateMarks& marks, int row, int number,
             bool under_cursor) {
  const MessageHeader header = ReadHeader(state, CurrentFolder(state), static_cast<float>(number));
  const bool utf8 = header.present && IsUtf8Message(state, CurrentFolder(state), number);
  const int background = under_cursor ? 1 : 0;
  const int plain = header.killed ? kKilled : 7;
  const std::string digits = msgbase::Digits(static_cast<float>(number));
  PutAt(row, 1,
        std::string(
            static_cast<std::size_t>(std::max(0, kNumberWidth - static_cast<int>(digits.size()))),
            ' ') +
            digits + " ",
        header.killed ? kKilled : 15, background);
  PutName(header.from, state, plain, background, utf8);
  PutName(header.to, state, plain, background, utf8);
  platform::SetEchoColour(plain, background);
  const std::string mark = PrivateColumn(marks, header.side_key);
  const int subject_width = kSubjectWidth - (mark.empty() ? 0 : kPrivateColumns);
  platform::ScreenPut(
      Fitted(header.present ? header.subject : "(no file)", subject_width, utf8) + " ",
      TextCodeOf(utf8));
  if (!mark.empty()) platform::ScreenPut(mark + " ");
  platform::SetEchoColour(header.killed ? kKilled : 11, background);
  platform::ScreenPut(Fitted(header.date, kDateWidth));
}

void DrawTop(const ReaderState& state, const PrivateMarks& marks, const ListCursor& cursor,
             const std::vector<std::uint32_t>& order) {
  std::string title = "Area " + msgbase::Digits(state.current_area) + ": " +
                      CurrentAreaName(state) + ", " +
                      msgbase::Digits(static_cast<float>(cursor.size)) + " messages";
  if (!order.empty()) title += ", in thread order";
  PutAt(1, 1, Fitted(title, 79), 10, 0);
  PutAt(2, 1,
        Fitted("   No. " + Fitted("From", kNameWidth + 1) + Fitted("To", kNameWidth + 1) +
                   (marks.board ? Fitted("Subject", kSubjectWidth + 1 - kPrivateColumns) +
                                      Fitted(kPrivateMark, kPrivateColumns)
                                : Fitted("Subject", kSubjectWidth + 1)) +
                   "Date",
               79),
        15, 1);
  if (cursor.size == 0) PutAt(kFrame.first_row, 1, "No messages in this area.", 7, 0);
}

}  // namespace

void MessageList(ReaderState& state) {
  ListCursor cursor{.size = static_cast<int>(state.message_count), .rows = kFrame.rows};
  std::vector<std::uint32_t> order;  // empty: number order
  PlaceCursor(cursor, std::max(1, static_cast<int>(Mark(state))));
  // The side file is read once for the whole list.
  const PrivateMarks marks = LoadPrivateMarks(state, CurrentFolder(state));
  const auto act = [&state, &order](ListCursor& cursor, const std::string& key, ListKey list_key) {
    if (list_key == ListKey::kEnter && cursor.size > 0) {
      // Read as the next read reads: killed messages passed over, the mark left on the one
      // shown; back in the list, the cursor stands on it.
      Mark(state) = static_cast<float>(NumberAt(order, cursor.at) - 1);
      NextRead(state);
      PlaceCursor(cursor, ItemOf(order, std::max(1, static_cast<int>(Mark(state)))));
    } else if (platform::Upper(key) == "W" && cursor.size > 0) {
      // The message under the cursor saved as W at the menu saves the current one, asking
      // for the name; the mark and the command line stay as they were.
      const float mark = Mark(state);
      const std::string typed = state.typed_line;
      Mark(state) = static_cast<float>(NumberAt(order, cursor.at));
      state.typed_line = std::string(1, 'W');  // W alone: the name is asked for
      platform::SetEchoColour(7, 0);
      platform::ClearScreen();
      SaveMessage(state);
      Mark(state) = mark;
      state.typed_line = typed;
    } else if (platform::Upper(key) == "T" && cursor.size > 0) {
      const int message = NumberAt(order, cursor.at);
      if (order.empty()) {
        order = ThreadOrder(state, cursor.size);
      } else {
        order.clear();
      }
      PlaceCursor(cursor, ItemOf(order, message));
    }
    return ListStep::kStay;
  };
  RunList(kFrame, cursor,
          {.top = [&state, &marks,
                   &order](const ListCursor& cursor) { DrawTop(state, marks, cursor, order); },
           .item =
               [&state, &marks, &order](int row, int item, bool under_cursor) {
                 DrawRow(state, marks, row, NumberAt(order, item), under_cursor);
               },
           .bottom = nullptr,
           .move = nullptr,
           .act = act});
}

}  // namespace reader
